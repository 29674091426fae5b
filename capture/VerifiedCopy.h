#pragma once
// The verified copy is the foundation's (one routine for every copy of a
// picture); the capture code keeps including it from here.

#include "foundation/VerifiedCopy.h"
