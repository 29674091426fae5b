#pragma once
// Offscreen worlds as pictures.

#include "graphics/QDTypes.h"

// A picture of the whole world at `dpi` (its frame the world's bounds at 72
// dpi, its resolution dpi, one 32-bit copy of the pixels), owned by the
// caller; null for a null world or when memory runs out.
PicHandle Offscreen2PicHandle(GWorldPtr world, short dpi);
