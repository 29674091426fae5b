#pragma once
// Red, green and blue bytes of 32-bit pixels (bytes alpha, red, green, blue
// in memory) through a 256-entry table each: with AVX-512 byte permutes
// where the processor has them (16 pixels per step, the tables held in
// registers), else one lookup per byte; or each pixel's grey level through
// them (sepia toning in one pass). Both ways give the same bytes.

#include <cstdint>

// The grey level of a colour, in single precision summed red, blue, green:
// each product is rounded to a float and so is each sum, and the level is
// the sum's whole part (at most 255: the three weights add up to just below
// 1). Computed rather than looked up, so that a row's pixels go through in
// vector registers.
inline unsigned GreyLevel(unsigned red, unsigned green, unsigned blue)
{
    float sum = 0.3f * float(int(red));
    sum += 0.11f * float(int(blue));
    sum += 0.59f * float(int(green));
    return unsigned(int(sum));
}

// The same of a pixel's four bytes (alpha, red, green, blue) loaded as one
// little-endian word.
inline unsigned GreyLevelOfWord(std::uint32_t pixel)
{
    return GreyLevel((pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF, pixel >> 24);
}

class ColourTables {
public:
    // tables[0] maps red, tables[1] green, tables[2] blue.
    explicit ColourTables(const unsigned char (*tables)[256]);

    // The colour bytes of `count` pixels of src through the tables into dst,
    // whose alpha bytes stay as they are. dst may be src.
    void Map(const unsigned char* src, unsigned char* dst, long count) const;

    // The grey level of each of `count` pixels of src through the tables
    // into dst (red byte tables[0][level], green tables[1][level], blue
    // tables[2][level]), whose alpha bytes stay as they are: grey and a
    // tone in one pass, the same bytes as making src grey and then Map.
    // dst may be src.
    void MapGreyLevels(const unsigned char* src, unsigned char* dst, long count) const;

private:
    alignas(64) unsigned char fBytes[3][256];
    std::uint32_t fWords[3][256]; // the entries in place in a little-endian word
    alignas(64) std::uint32_t fTones[256]; // the three entries of one level in their places
};

// Whether Map uses the byte permutes: the processor has them and they are
// not switched off (tests compare both ways).
bool ColourTablesVectorised();
void SetColourTablesVectorised(bool on);
