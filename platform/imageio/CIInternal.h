#pragma once
// The insides of the Core Image stand-in: the recipe nodes that images share,
// the filter table and the renderer's entry point. Not for use outside
// platform/imageio.

#include "imageio/CoreImage.h"

#include <array>
#include <memory>
#include <vector>

namespace coreimage {

// One colour (point) operation on not premultiplied R, G, B, A floats.
struct PointOp {
    enum class Kind { ColorControls, Matrix, Gamma, Exposure, Hue, Cube };
    Kind kind { Kind::Matrix };
    // ColorControls: saturation, brightness, contrast. Gamma: power.
    // Exposure: the factor 2^EV. Hue: the 3 x 3 rotation, row by row.
    // Matrix: rows R, G, B, A (4 each) then the bias (4).
    std::array<float, 20> m {};
    // Cube: dimension and the dimension^3 R, G, B, A entries, red fastest.
    int cubeDimension { 0 };
    std::shared_ptr<const std::vector<float>> cube;
};

// A recipe step. Sources hold the pixels; the others hold their input.
struct Node {
    enum class Kind { Source, Point, Sharpen, Blur, Transform };
    Kind kind { Kind::Source };
    std::shared_ptr<const Node> input;
    CGRect extent {};

    // Source: the pixels and their layout. Bytes per pixel 4 (offsets of
    // R, G, B and A, -1 for none), 3 (R, G, B) or 1 (grey).
    const unsigned char* bytes { nullptr };
    size_t width { 0 };
    size_t height { 0 };
    size_t bytesPerRow { 0 };
    int bytesPerPixel { 4 };
    int offR { 0 };
    int offG { 1 };
    int offB { 2 };
    int offA { 3 };
    bool premultiplied { false };
    std::shared_ptr<CGImage> keep; // the image whose bytes these are (retained)

    PointOp op;            // Point
    float amount { 0 };    // Sharpen: the sharpness; Blur: the radius
    CGAffineTransform transform {}; // Transform
};

std::shared_ptr<const Node> MakeSource(const unsigned char* bytes, size_t width, size_t height, size_t bytesPerRow,
                                       int bytesPerPixel, int offR, int offG, int offB, int offA, bool premultiplied,
                                       CGImageRef keep);
std::shared_ptr<const Node> MakeStep(Node step, const std::shared_ptr<const Node>& input);

// Renders the area of `image` whose Core Image rectangle is (x, y, width,
// height) (whole pixels) into 8-bit pixels at `out` (rows top first,
// `rowBytes` apart) in the layout of `info` (a 32-bit layout of
// CGBitmapContextCreate). With `blend` the pixels are composited source-over
// onto what `out` holds; without, they replace it. `bands` 0 takes the
// scheduler's count.
void Render(const CIImage& image, long x, long y, long width, long height, unsigned char* out, size_t rowBytes,
            CGBitmapInfo info, bool blend, int bands);

} // namespace coreimage
