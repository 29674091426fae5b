// Images of the Core Image stand-in: sources over Core Graphics images or
// caller bytes, and the recipe steps laid over them.

#include "imageio/CIInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace coreimage {

namespace {

// Far beyond any picture; keeps every size inside the renderer's integers.
constexpr size_t kMaxSide = 1u << 20;

} // namespace

// Describes pixels without copying them. With `keep` the node holds the image that owns the bytes;
// without it the caller must keep the bytes alive and in place for as long as any image built on
// this node may be rendered.
std::shared_ptr<const Node> MakeSource(const unsigned char* bytes, size_t width, size_t height, size_t bytesPerRow,
                                       int bytesPerPixel, int offR, int offG, int offB, int offA, bool premultiplied,
                                       CGImageRef keep)
{
    if (!bytes || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // A row must hold all its pixels: 100 pixels of 4 bytes need at least 400. The side limit
    // checked above keeps this product from overflowing.
    if (bytesPerRow < width * size_t(bytesPerPixel))
        return nullptr;
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Source;
    node->bytes = bytes;
    node->width = width;
    node->height = height;
    node->bytesPerRow = bytesPerRow;
    node->bytesPerPixel = bytesPerPixel;
    node->offR = offR, node->offG = offG, node->offB = offB, node->offA = offA;
    node->premultiplied = premultiplied;
    node->extent = CGRectMake(0, 0, CGFloat(width), CGFloat(height));
    // The retain is paired with the release in the deleter, which runs when the last holder lets
    // go. Steps share their input node, so a whole chain of filters keeps the image alive.
    if (keep)
        node->keep = std::shared_ptr<CGImage>(CGImageRetain(keep), [](CGImage* image) { CGImageRelease(image); });
    return node;
}

std::shared_ptr<const Node> MakeStep(Node step, const std::shared_ptr<const Node>& input)
{
    // A nil input gives a nil result, so a failure early in a chain passes through the later
    // steps.
    if (!input)
        return nullptr;
    step.input = input;
    // A transform brings its own extent; the other steps take over their input's. Blur therefore
    // does not grow the image, and the renderer relies on this when all stages of a plan share one
    // width and height.
    if (step.kind != Node::Kind::Transform)
        step.extent = input->extent;
    return std::make_shared<Node>(std::move(step));
}

} // namespace coreimage

using coreimage::MakeSource;
using coreimage::Node;

CIImage CIImage::imageWithCGImage(CGImageRef image)
{
    if (!image || CGImageGetBitsPerComponent(image) != 8)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    const size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
    const size_t rowBytes = CGImageGetBytesPerRow(image);
    const CGColorSpaceModel model = CGColorSpaceGetModel(CGImageGetColorSpace(image));
    const size_t bitsPerPixel = CGImageGetBitsPerPixel(image);
    // Grey has one byte per pixel, so R, G and B share offset 0, and -1 marks the missing alpha,
    // which is rendered as opaque.
    if (model == kCGColorSpaceModelMonochrome && bitsPerPixel == 8)
        return CIImage(MakeSource(bytes, width, height, rowBytes, 1, 0, 0, 0, -1, false, image));
    if (model == kCGColorSpaceModelRGB && bitsPerPixel == 24)
        return CIImage(MakeSource(bytes, width, height, rowBytes, 3, 0, 1, 2, -1, false, image));
    if (model != kCGColorSpaceModelRGB || bitsPerPixel != 32)
        return {};
    // Used only to turn the bitmap info into byte offsets; this first node does not retain the
    // image, which is why a second one is made from it below.
    CIImage wrapped = imageWithBitmapData(bytes, rowBytes, width, height, CGImageGetBitmapInfo(image));
    if (!wrapped)
        return {};
    // The same layout, now keeping the image alive.
    const Node& n = *wrapped.node();
    return CIImage(MakeSource(n.bytes, n.width, n.height, n.bytesPerRow, 4, n.offR, n.offG, n.offB, n.offA,
                              n.premultiplied, image));
}

// Wraps the caller's 32-bit pixels without taking ownership. The renderer also calls this with a
// single pixel to work out the layout of its output, so the offsets set here govern writing as
// well as reading.
CIImage CIImage::imageWithBitmapData(const void* data, size_t bytesPerRow, size_t width, size_t height,
                                     CGBitmapInfo bitmapInfo)
{
    int offR = 0, offG = 1, offB = 2, offA = 3;
    const CGBitmapInfo order = bitmapInfo & kCGBitmapByteOrderMask;
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big && order != kCGBitmapByteOrder32Little)
        return {};
    // Any flag besides alpha and byte order, such as float components, would mean pixels that are
    // not plain 8-bit ones.
    if (bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask))
        return {};
    const auto alpha = CGImageAlphaInfo(bitmapInfo & kCGBitmapAlphaInfoMask);
    switch (alpha) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaLast:
    case kCGImageAlphaNoneSkipLast:
        break;
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaFirst:
    case kCGImageAlphaNoneSkipFirst:
        offA = 0, offR = 1, offG = 2, offB = 3;
        break;
    default:
        return {};
    }
    // Little-endian order reverses the four bytes of each pixel. Alpha first, at A 0, R 1, G 2, B
    // 3, turns into A 3, R 2, G 1, B 0: B, G, R, A in memory.
    if (order == kCGBitmapByteOrder32Little)
        offR = 3 - offR, offG = 3 - offG, offB = 3 - offB, offA = 3 - offA;
    const bool skip = alpha == kCGImageAlphaNoneSkipLast || alpha == kCGImageAlphaNoneSkipFirst;
    const bool premultiplied = alpha == kCGImageAlphaPremultipliedLast || alpha == kCGImageAlphaPremultipliedFirst;
    return CIImage(MakeSource(static_cast<const unsigned char*>(data), width, height, bytesPerRow, 4, offR, offG,
                              offB, skip ? -1 : offA, premultiplied, nullptr));
}

CGRect CIImage::extent() const
{
    return fNode ? fNode->extent : CGRect {};
}

// Records the transform as a step of its own and works out its extent; the pixels are resampled
// only at rendering. A quarter turn (a 0, b 1, c -1, d 0) takes a 100 x 50 image at the origin to
// the extent (-50, 0, 50, 100).
CIImage CIImage::imageByApplyingTransform(const CGAffineTransform& transform) const
{
    if (!fNode)
        return {};
    Node step;
    step.kind = Node::Kind::Transform;
    step.transform = transform;
    // The bounding box of the moved extent, out to whole pixels.
    const CGRect e = fNode->extent;
    // The limits start inside out, so the first corner replaces all four.
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of the counter picks the right edge and bit 1 the top one, which visits all four
        // corners. Rotation or mirroring can make any of them the outermost.
        const double x = e.origin.x + ((corner & 1) ? e.size.width : 0);
        const double y = e.origin.y + ((corner & 2) ? e.size.height : 0);
        const double tx = transform.a * x + transform.c * y + transform.tx;
        const double ty = transform.b * x + transform.d * y + transform.ty;
        minX = std::min(minX, tx), maxX = std::max(maxX, tx);
        minY = std::min(minY, ty), maxY = std::max(maxY, ty);
    }
    // Rounding first keeps a transform that lands on whole pixels from
    // growing the box by float dust.
    auto snap = [](double v) { return std::abs(v - std::round(v)) < 1e-3 ? std::round(v) : v; };
    // Lower edges go down and upper edges up, so partly covered pixels stay inside. An edge at
    // 100.4 becomes 101, while one at 100.0004 snaps to 100 first and adds no column.
    minX = std::floor(snap(minX)), minY = std::floor(snap(minY));
    maxX = std::ceil(snap(maxX)), maxY = std::ceil(snap(maxY));
    step.extent = CGRectMake(CGFloat(minX), CGFloat(minY), CGFloat(maxX - minX), CGFloat(maxY - minY));
    return CIImage(coreimage::MakeStep(std::move(step), fNode));
}
