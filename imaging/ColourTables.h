#pragma once
// Red, green and blue bytes of 32-bit pixels (bytes alpha, red, green, blue
// in memory) through a 256-entry table each: with AVX-512 byte permutes
// where the processor has them (16 pixels per step, the tables held in
// registers), else one lookup per byte. Both ways give the same bytes.

#include <cstdint>

class ColourTables {
public:
    // tables[0] maps red, tables[1] green, tables[2] blue.
    explicit ColourTables(const unsigned char (*tables)[256]);

    // The colour bytes of `count` pixels of src through the tables into dst,
    // whose alpha bytes stay as they are. dst may be src.
    void Map(const unsigned char* src, unsigned char* dst, long count) const;

private:
    alignas(64) unsigned char fBytes[3][256];
    std::uint32_t fWords[3][256]; // the entries in place in a little-endian word
};

// Whether Map uses the byte permutes: the processor has them and they are
// not switched off (tests compare both ways).
bool ColourTablesVectorised();
void SetColourTablesVectorised(bool on);
