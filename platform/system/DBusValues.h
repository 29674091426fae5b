#pragma once
// Property-list values on the bus: a{sv} dictionaries, av arrays, strings,
// 64-bit integers, doubles, booleans and byte arrays. Received values are
// checked while they are converted: nesting, counts and sizes are limited,
// and a type that a property list cannot hold refuses the whole value.

#include "PlistValue.h"

#include <QVariant>

QVariant PlistToDBus(const PlistValue& value);
// False (and `out` null) when the value is not one a property list can hold
// or exceeds the limits.
bool DBusToPlist(const QVariant& value, PlistValue& out);
