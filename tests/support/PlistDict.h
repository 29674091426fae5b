#pragma once
// A property-list dictionary written inline: Dict({ { "key", value }, ... }),
// for the messages and answers tests build and compare.

#include "system/PlistValue.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace vorltest {

inline PlistValue Dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue dict = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        dict.insert(QString::fromUtf8(key), value);
    return dict;
}

} // namespace vorltest
