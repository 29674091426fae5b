/*
 * Keeps two 8-by-8 patterns of marching ants, each with a walk pattern that marks the pixels to
 * flip for one step. InitUWalkPattern must run before RotateAnts, as rotating zeroed patterns
 * leaves them zero.
 */
#include "foundation/WalkPattern.h"

#include <string_view>

Pattern gSelectionAnts {};
Pattern gWalkSelectionAnts {};
Pattern gFeedBackAnts {};
Pattern gWalkFeedBackAnts {};

namespace {

// Eight bytes from sixteen hexadecimal digits.
void PatternFromHex(std::string_view hex, Pattern& pattern)
{
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    for (int i = 0; i < 8; ++i)
        pattern.pat[i] = static_cast<UInt8>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
}

} // namespace

unsigned char ROLB(unsigned char b)
{
    return static_cast<unsigned char>((b << 1) | (b >> 7));
}

unsigned char RORB(unsigned char b)
{
    return static_cast<unsigned char>((b >> 1) | (b << 7));
}

unsigned char BXOR(unsigned char a, unsigned char b)
{
    return static_cast<unsigned char>(a ^ b);
}

void MakeWalkPattern(const Pattern& ants, Pattern& walk)
{
    // Sets each bit that differs from its left neighbour, wrapping round: 0x0F gives 0x1E, then
    // 0x11, then 0x88.
    for (int i = 0; i < 8; ++i)
        walk.pat[i] = RORB(BXOR(ROLB(ants.pat[i]), ants.pat[i]));
}

void InitUWalkPattern()
{
    PatternFromHex("0F1E3C78F0E1C387", gSelectionAnts);
    MakeWalkPattern(gSelectionAnts, gWalkSelectionAnts);
    PatternFromHex("77DDBBEE77DDBBEE", gFeedBackAnts);
    MakeWalkPattern(gFeedBackAnts, gWalkFeedBackAnts);
}

void RotateAnts()
{
    // Ants and walk turn together, so the new walk is the old ants XOR the new: 0x0F becomes 0x1E
    // and 0x88 becomes 0x11. Eight calls restore the start.
    for (int i = 0; i < 8; ++i) {
        gFeedBackAnts.pat[i] = ROLB(gFeedBackAnts.pat[i]);
        gWalkFeedBackAnts.pat[i] = ROLB(gWalkFeedBackAnts.pat[i]);
        gSelectionAnts.pat[i] = ROLB(gSelectionAnts.pat[i]);
        gWalkSelectionAnts.pat[i] = ROLB(gWalkSelectionAnts.pat[i]);
    }
}
