#pragma once
// The current input handler's camera face, for the input type of the input
// preferences.

#include "foundation/CurrentInputHandler.h"

// The camera face for the input types 2, 3, 5, 6, 7, 10, 14, 15, 17 and 18
// (the input preference `input`); null for every other type.
TCameraHandler* getCurrentCameraHandler();
