// The filter object's colour profile: the soft-proof cube loaded into the
// colour-cube filter, the rendering in the profile's colour space, and the
// cube dropped again without a profile.

#include "imaging/ImageFilter.h"
#include "imaging/Profile.h"

#include "support/ImageBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CGImageRef Gradient(size_t width, size_t height)
{
    vorltest::RGBABytes bytes;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            bytes.insert(bytes.end(), { static_cast<unsigned char>(x * 255 / (width - 1)),
                                        static_cast<unsigned char>(y * 255 / (height - 1)), 90, 255 });
    return vorltest::MakeRGBAImage(bytes, width, height);
}

TEST(ImageFilterProfile, SoftProofCubeAndTheProfilesColourSpace)
{
    CGImageRef source = Gradient(16, 9);
    auto filter = ImageFilter::initWithImage(source);
    ASSERT_NE(filter, nullptr);
    ProfilePtr linear = Profile::profileWithLinearRGB();
    ASSERT_NE(linear, nullptr);
    filter->setProfile(linear);
    const CIFilter* cube = filter->colorCube();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(std::get<double>(cube->valueForKey(QStringLiteral("inputCubeDimension"))), 32.0);
    EXPECT_EQ(std::get<QByteArray>(cube->valueForKey(QStringLiteral("inputCubeData"))).size(), 32 * 32 * 32 * 4 * 4);

    // Linear RGB through its own cube: the colours come back (within the
    // cube's interpolation).
    const CIImage proofed = filter->imageWithTransform(CGAffineTransformIdentity);
    CGImageRef rendered = CIContext::context()->createCGImage(proofed, proofed.extent());
    ASSERT_NE(rendered, nullptr);
    const vorltest::RGBABytes in = vorltest::ImageBytes(source), out = vorltest::ImageBytes(rendered);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], in[i], 2) << i;
    CGImageRelease(rendered);

    // The rendering is made in the profile's colour space.
    CGImageRef image = filter->createCGImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(CGColorSpaceEqualToColorSpace(CGImageGetColorSpace(image), linear->colorspace()));
    CGImageRelease(image);

    filter->setProfile(nullptr);
    EXPECT_EQ(filter->colorCube(), nullptr);
    CGImageRelease(source);
}

} // namespace
