#pragma once
// Image files read back with the libraries themselves (libtiff, libpng,
// libjpeg-turbo), not with the code under test: size, resolution and the
// pixels as 0xRRGGBB words, top row first.

#include <cstdint>
#include <string>
#include <vector>

namespace vorltest {

struct DecodedImage {
    int width { 0 };
    int height { 0 };
    double xDpi { 0 };
    double yDpi { 0 };
    std::vector<uint32_t> rgb; // width x height, 0xRRGGBB
    int minAlpha { 255 };      // the lowest alpha of a file that has one
    std::string error;         // empty when the file was read
    bool ok() const { return error.empty(); }
    uint32_t At(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

DecodedImage DecodeTIFF(const std::string& path);
DecodedImage DecodePNG(const std::string& path);
DecodedImage DecodeJPEG(const std::string& path);

} // namespace vorltest
