#pragma once
// Image files made for the readers' tests and benchmarks with the libraries
// themselves (libjpeg-turbo, libpng, libtiff, Exiv2), not with the code
// under test. Pixels follow a smooth pattern: red grows left to right,
// green top to bottom, blue is their mean, so any point can be checked.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imagefixtures {

using Bytes = std::vector<unsigned char>;

// The pattern's colour at (x, y) of a width x height image.
void PatternRGB(int x, int y, int width, int height, unsigned char rgb[3]);

enum class JPEGColor { kRGB, kGray, kCMYK };
struct JPEGOptions {
    int quality { 90 };
    JPEGColor color { JPEGColor::kRGB };
    bool subsample420 { true };
    int densityUnit { 0 }; // 1: dots per inch
    int xDensity { 1 };
    int yDensity { 1 };
    Bytes iccProfile;      // written as APP2 markers
    int noise { 0 };       // +- this much grain on every sample, as a photograph has
    // The colour of each pixel instead of the pattern (before the grain).
    std::function<void(int x, int y, unsigned char rgb[3])> pixel;
};
Bytes MakeJPEG(int width, int height, const JPEGOptions& options = {});
// A JPEG of one colour, at the options' quality.
Bytes MakeSolidJPEG(int width, int height, unsigned char red, unsigned char green, unsigned char blue,
                    JPEGOptions options = {});

enum class PNGKind { kRGB, kRGBA, kPaletteWithTRNS, kGray };
// RGBA: alpha grows left to right. Palette: 4 colours, index 0 transparent.
Bytes MakePNG(int width, int height, PNGKind kind, int bitDepth = 8);

// An RGB TIFF of 8 or 16 bits per sample (through a temporary file).
Bytes MakeTIFF(int width, int height, int bitsPerSample, const std::string& scratchPath);

struct DNGOptions {
    std::string make { "Canon" };
    std::string model { "Test DNG" };
    // The linear camera values of a pixel (16 bits each); unset: the pattern.
    std::function<void(int x, int y, std::uint16_t rgb[3])> pixel;
    std::uint32_t whiteLevel { 65535 };
};
// A DNG of 16-bit Bayer data (RGGB) of the pattern, written with libtiff.
Bytes MakeDNG(int width, int height, const std::string& scratchPath, const DNGOptions& options = {});

struct ExifOptions {
    int orientation { 0 };        // 0: no tag
    std::string dateTimeOriginal; // empty: no tag
    Bytes thumbnail;              // JPEG bytes; empty: none
};
// The image with an EXIF block written by Exiv2.
Bytes WithExif(const Bytes& image, const ExifOptions& options);

// A minimal valid sRGB-like ICC profile header and tag table (for tests that
// check the bytes travel; no colour is computed from it).
Bytes SmallICCProfile();

void WriteFile(const std::string& path, const Bytes& bytes);

} // namespace imagefixtures
