// Images tagged with an ICC profile matched to the working space (sRGB):
// through the profile as Little CMS renders it, alpha kept; left alone when
// the profile renders as sRGB does; and matched where drawing puts them into
// a context of another space, not into one of their own.

#include "graphics/CoreGraphics.h"
#include "graphics/WorkingSpace.h"

#include "support/TestProfiles.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

using Colour = std::array<int, 3>;

const std::vector<Colour> kColours { { 60, 190, 70 }, { 200, 40, 40 }, { 90, 150, 210 }, { 128, 128, 128 } };

QByteArray Bytes(const std::vector<unsigned char>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray AdobeRGB()
{
    return Bytes(vorltest::MakeRGBProfile({ 0x6D6E7472, 2.2, true, "Adobe RGB (1998)" }));
}

// Little CMS's own sRGB profile, as a file would carry it.
QByteArray SRGB()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

Colour ThroughLittleCMS(const QByteArray& profile, const Colour& c)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, sRGB, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const unsigned char in[3] = { UInt8(c[0]), UInt8(c[1]), UInt8(c[2]) };
    unsigned char out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(sRGB);
    cmsCloseProfile(source);
    return { out[0], out[1], out[2] };
}

// A row of the colours, A, R, G, B in memory, alpha 255 and 128 in turn,
// in the profile's space. The bytes must outlive the image.
CGImageRef Tagged(const QByteArray& profile, std::vector<UInt8>& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < kColours.size(); ++i)
        bytes.insert(bytes.end(), { UInt8(i % 2 ? 128 : 255), UInt8(kColours[i][0]), UInt8(kColours[i][1]),
                                    UInt8(kColours[i][2]) });
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateWithICCProfile(profile);
    CGImageRef image = CGImageCreate(kColours.size(), 1, 8, 32, bytes.size(), space, kCGImageAlphaFirst, provider,
        nullptr, false, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

int Distance(const UInt8* argb, const Colour& c)
{
    return std::max({ std::abs(argb[1] - c[0]), std::abs(argb[2] - c[1]), std::abs(argb[3] - c[2]) });
}

} // namespace

TEST(WorkingSpace, AnAdobeRGBImageIsMatchedToSRGBWithItsAlphaAndAnSRGBOneIsLeftAlone)
{
    const QByteArray adobe = AdobeRGB();
    std::vector<UInt8> bytes;
    CGImageRef image = Tagged(adobe, bytes);
    ASSERT_NE(image, nullptr);
    CGImageRef matched = CGImageCreateCopyMatchedToWorkingSpace(image);
    ASSERT_NE(matched, image);
    EXPECT_TRUE(CGColorSpaceCopyICCProfile(CGImageGetColorSpace(matched)).isEmpty()) << "device RGB";
    EXPECT_EQ(CGImageGetAlphaInfo(matched), kCGImageAlphaFirst);
    const auto* out = static_cast<const UInt8*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(matched)));
    for (std::size_t i = 0; i < kColours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i * 4], bytes[i * 4]) << "alpha";
        EXPECT_LE(Distance(out + i * 4, ThroughLittleCMS(adobe, kColours[i])), 1);
        if (kColours[i][0] != kColours[i][1])
            EXPECT_GE(Distance(out + i * 4, kColours[i]), 10) << "a colour worth matching";
    }
    CGImageRelease(matched);
    CGImageRelease(image);

    image = Tagged(SRGB(), bytes);
    matched = CGImageCreateCopyMatchedToWorkingSpace(image);
    EXPECT_EQ(matched, image);
    CGImageRelease(matched);
    CGImageRelease(image);
}

TEST(WorkingSpace, DrawingMatchesIntoAnotherSpaceOnly)
{
    const QByteArray adobe = AdobeRGB();
    std::vector<UInt8> bytes;
    CGImageRef image = Tagged(adobe, bytes);
    const std::size_t n = kColours.size();
    CGColorSpaceRef device = CGColorSpaceCreateDeviceRGB();
    CGColorSpaceRef own = CGImageGetColorSpace(image);
    for (CGColorSpaceRef space : { device, own }) {
        SCOPED_TRACE(space == device ? "device RGB" : "the image's own space");
        std::vector<UInt8> pixels(n * 4, 0);
        CGContextRef context = CGBitmapContextCreate(pixels.data(), n, 1, 8, n * 4, space, kCGImageAlphaNoneSkipFirst);
        ASSERT_NE(context, nullptr);
        CGContextDrawImage(context, CGRect { { 0, 0 }, { CGFloat(n), 1 } }, image);
        CGContextRelease(context);
        // The opaque pixels (even places): the half-transparent ones blend with black.
        for (std::size_t i = 0; i < n; i += 2) {
            const Colour want = space == device ? ThroughLittleCMS(adobe, kColours[i]) : kColours[i];
            EXPECT_LE(Distance(pixels.data() + i * 4, want), 1) << i;
        }
    }
    CGColorSpaceRelease(device);
    CGImageRelease(image);
}
