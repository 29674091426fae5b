#pragma once
// PackBits, the run-length code of QuickDraw's packed pixel rows: a count
// byte n of 0..127 is followed by n + 1 literal items, a count of -1..-127 by
// one item repeated 1 - n times; -128 is skipped. Items are bytes, or 16-bit
// words for 16-bit direct pixels.

#include "base/MacTypes.h"

#include <cstddef>
#include <vector>

// Unpacks all of [src, srcEnd) into dst, which holds `capacity` bytes, and
// gives the number of bytes produced. `itemSize` is 1 or 2. False when a code
// is cut off by the end of the input or would write past the capacity.
bool UnpackBits(const UInt8* src, const UInt8* srcEnd, UInt8* dst, std::size_t capacity, std::size_t& produced,
    int itemSize = 1);

// Appends the packed form of `count` bytes to out (items of one byte).
void PackBits(const UInt8* src, std::size_t count, std::vector<UInt8>& out);
