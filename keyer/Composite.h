#pragma once
// The last step of a keying pass: the keyed foreground over the background by
// its matte, and a grey picture of the matte.

#include "keyer/KeyCoef.h"

int doComposite(const pixeli* keyed, const pixeli* bg, pixeli* composite, pixeli* matte, int width, int height);
