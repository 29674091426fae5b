// ColorSync over Little CMS: opening profiles from each kind of location,
// the default profiles (the display's without colord), the profile folders,
// matching through two-profile and concatenated worlds, and the ICC-based
// and CMYK colour spaces of Core Graphics.

#include "imageio/ColorSync.h"

#include "support/TestEnvironment.h"
#include "support/TestProfiles.h"

#include "base/MacMemory.h"
#include "files/Files.h"
#include "graphics/CoreGraphics.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using vorltest::MakeRGBProfile;
using vorltest::TestProfileOptions;
using vorltest::UserProfileFolder;
using vorltest::WriteProfileFile;

namespace {

// Profile bytes built in memory or fetched from the library go through the CM and CG calls, and
// the outcome is compared with those same bytes, with fixed values, or with a direct Little CMS
// transform. The world tests take their reference from a separate copy of the pixels, because
// matching overwrites the buffer it is given. A profile reference is closed by the test that
// obtained it, which may happen before or after its world is disposed. The bytes behind a location
// are kept alive until the profile opened from it has been closed.
CMProfileLocation PathLocation(const std::string& path)
{
    CMProfileLocation location;
    location.locType = cmPathBasedProfile;
    // strncpy fills the rest of the array with zeros when the path is shorter than the limit, so
    // such a path arrives terminated. A longer one is cut at one byte less than the array.
    std::strncpy(location.u.pathLoc.path, path.c_str(), sizeof location.u.pathLoc.path - 1);
    return location;
}

// Comparing these bytes tells whether two references hold the same profile without requiring them
// to be the same object. A failed copy is recorded but does not stop the caller, which goes on
// with whatever the vector then holds.
std::vector<unsigned char> ProfileBytes(CMProfileRef profile)
{
    std::vector<unsigned char> bytes;
    EXPECT_EQ(CMCopyProfileData(profile, &bytes), noErr);
    return bytes;
}

// Little CMS's own transform of `pixels` between two profiles' bytes.
void TransformWithLittleCMS(const std::vector<unsigned char>& from, const std::vector<unsigned char>& to,
    cmsUInt32Number format, void* pixels, cmsUInt32Number count, cmsUInt32Number intent = INTENT_PERCEPTUAL)
{
    cmsHPROFILE a = cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, format, b, format, intent, 0);
    // ASSERT_NE returns from this helper only, so the calling test continues with untransformed
    // pixels and its own comparisons then run against those.
    ASSERT_NE(t, nullptr);
    // Input and output are the same buffer. This works because both sides of the transform use one
    // format, so each pixel is written back over exactly the bytes it was read from.
    cmsDoTransform(t, pixels, pixels, count);
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
}

} // namespace

// One set of bytes is offered as a path, a file spec, a buffer and a handle, and a single loop
// demands identical answers from all four, so a difference between the kinds shows up under the
// trace of its locType.
TEST(ColorSyncProfiles, OpenFromEachLocationKindWithHeaderAndDescription)
{
    TestProfileOptions options;
    options.profileClass = 0x70727472; // 'prtr'
    options.description = "Studio Printer";
    const std::vector<unsigned char> bytes = MakeRGBProfile(options);
    const std::string path = WriteProfileFile(UserProfileFolder(), "printer.icc", bytes);

    std::vector<CMProfileLocation> locations;
    locations.push_back(PathLocation(path));
    CMProfileLocation file;
    file.locType = cmFileBasedProfile;
    ASSERT_EQ(PathToFSSpec(path, &file.u.fileLoc.fileSpec), noErr);
    locations.push_back(file);
    CMProfileLocation buffer;
    buffer.locType = cmBufferBasedProfile;
    // The location's pointer is not const, hence the cast. It points into the vector itself, which
    // therefore must not be resized or destroyed while the location is in use.
    buffer.u.bufferLoc.buffer = const_cast<unsigned char*>(bytes.data());
    buffer.u.bufferLoc.size = UInt32(bytes.size());
    locations.push_back(buffer);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    CMProfileLocation handle;
    handle.locType = cmHandleBasedProfile;
    handle.u.handleLoc.h = h;
    locations.push_back(handle);

    for (const CMProfileLocation& location : locations) {
        SCOPED_TRACE(location.locType);
        CMProfileRef profile = nullptr;
        ASSERT_EQ(CMOpenProfile(&profile, &location), noErr);
        CM2Header header {};
        ASSERT_EQ(CMGetProfileHeader(profile, &header), noErr);
        EXPECT_EQ(header.profileClass, cmOutputClass);
        EXPECT_EQ(header.dataColorSpace, cmRGBData);
        EXPECT_EQ(header.profileConnectionSpace, cmXYZData);
        EXPECT_EQ(header.renderingIntent, kPerceptual);
        // The size field of an ICC header counts the whole profile, header included, so it has to
        // equal the length of the vector.
        EXPECT_EQ(header.size, bytes.size());
        QString description;
        ASSERT_EQ(CMCopyProfileDescriptionString(profile, &description), noErr);
        EXPECT_EQ(description, QStringLiteral("Studio Printer"));
        EXPECT_EQ(ProfileBytes(profile), bytes);
        CMCloseProfile(profile);
    }
    // The handle location refers to this block without a copy made here, so it is disposed only
    // after the last profile has been opened, read and closed.
    DisposeHandle(h);
}

// The table separates three outcomes: fnfErr for a path with nothing there, cmProfileError for
// data that can be reached but is no profile, and cmInvalidProfileLocation for a location that
// cannot name a profile at all, such as a folder or an empty path.
TEST(ColorSyncProfiles, LocationsThatCannotBeOpened)
{
    const std::string folder = UserProfileFolder();
    const std::string notProfile = folder + "/notes.icc";
    // 300 bytes is longer than the 128-byte ICC header, so the content and not a short length
    // makes this file unacceptable.
    vorltest::WriteFileBytes(notProfile, std::vector<unsigned char>(300, 'x'));
    std::vector<unsigned char> truncated = MakeRGBProfile({});
    // The cut at 100 bytes falls inside the 128-byte header, so not even the header is complete.
    truncated.resize(100);

    CMProfileLocation unknownKind;
    unknownKind.locType = 3;
    CMProfileLocation emptyPath = PathLocation("");
    CMProfileLocation nullBuffer;
    nullBuffer.locType = cmBufferBasedProfile;
    CMProfileLocation shortBuffer;
    shortBuffer.locType = cmBufferBasedProfile;
    shortBuffer.u.bufferLoc.buffer = truncated.data();
    shortBuffer.u.bufferLoc.size = UInt32(truncated.size());

    const struct {
        const char* what;
        CMProfileLocation location;
        OSErr expected;
    } cases[] = {
        { "missing file", PathLocation(folder + "/missing.icc"), fnfErr },
        { "not a profile", PathLocation(notProfile), cmProfileError },
        { "a folder", PathLocation(folder), cmInvalidProfileLocation },
        { "unknown location kind", unknownKind, cmInvalidProfileLocation },
        { "empty path", emptyPath, cmInvalidProfileLocation },
        { "null buffer", nullBuffer, cmInvalidProfileLocation },
        { "truncated bytes", shortBuffer, cmProfileError },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts as a non-null dummy, so the null check below passes only if
        // CMOpenProfile itself clears it on failure. The dummy must never be dereferenced or
        // closed.
        CMProfileRef profile = reinterpret_cast<CMProfileRef>(1);
        EXPECT_EQ(CMOpenProfile(&profile, &c.location), c.expected);
        EXPECT_EQ(profile, nullptr);
    }
}

TEST(ColorSyncProfiles, DefaultsAreSRGBAndTheDisplayIsSRGBWithoutColord)
{
    // No system bus: colord cannot answer.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1);
    // The application object is made after the bus address has been replaced, so that a system bus
    // connection opened from here on finds the dead socket. The variable stays set for the rest of
    // the process.
    vorltest::EnsureQtApplication();

    CMProfileRef sRGB = nullptr;
    ASSERT_EQ(CMGetDefaultProfileBySpace(cmSRGBData, &sRGB), noErr);
    CMProfileRef rgb = nullptr;
    ASSERT_EQ(CMGetDefaultProfileBySpace(cmRGBData, &rgb), noErr);
    CMProfileRef display = nullptr;
    ASSERT_EQ(CMGetDefaultProfileByUse(cmDisplayUse, &display), noErr);
    CM2Header header {};
    CMGetProfileHeader(sRGB, &header);
    // sRGB is asked for by its own selector, yet the header says plain RGB: sRGB is one particular
    // RGB profile, not a separate ICC data space.
    EXPECT_EQ(header.dataColorSpace, cmRGBData);
    EXPECT_EQ(ProfileBytes(rgb), ProfileBytes(sRGB));
    EXPECT_EQ(ProfileBytes(display), ProfileBytes(sRGB));

    CMProfileRef none = nullptr;
    EXPECT_EQ(CMGetDefaultProfileBySpace(cmCMYKData, &none), cmProfileNotFound);
    EXPECT_EQ(CMGetDefaultProfileByUse(MakeOSType("prtr"), &none), cmProfileNotFound);
    // Both failing calls were given the same variable, so one check shows that neither stored a
    // reference, and there is nothing to close for them.
    EXPECT_EQ(none, nullptr);
    CMCloseProfile(sRGB);
    CMCloseProfile(rgb);
    CMCloseProfile(display);
}

TEST(ColorSyncProfiles, IterationReportsProfilesOfTheUserFolderWithPathAndUnicodeName)
{
    const std::string folder = UserProfileFolder();
    TestProfileOptions a;
    a.description = "Alpha Display";
    WriteProfileFile(folder, "a.icc", MakeRGBProfile(a));
    TestProfileOptions b;
    b.description = "Beta Printer";
    b.profileClass = 0x70727472;
    WriteProfileFile(folder + "/vendor", "b.icc", MakeRGBProfile(b));
    // In name order readme.txt falls between a.icc and vendor. If it were reported it would take
    // index 1, where the checks below expect b.icc.
    vorltest::WriteFileBytes(folder + "/readme.txt", std::vector<unsigned char>(200, 'r'));

    // Each callback's data is copied into this struct, so the checks can run after the iteration
    // has ended without touching the iterator's own record.
    struct Seen {
        std::string path;
        OSType profileClass;
        std::u16string name;
        unsigned long count;
    };
    std::vector<Seen> seen;
    UInt32 count = 0;
    // The lambda captures nothing, because it has to convert to a plain function pointer. The
    // vector reaches it through refCon instead.
    const OSErr error = CMIterateColorSyncFolder(
        [](CMProfileIterateData* data, void* refCon) -> OSErr {
            EXPECT_EQ(data->location.locType, cmPathBasedProfile);
            static_cast<std::vector<Seen>*>(refCon)->push_back({ data->location.u.pathLoc.path,
                data->header.profileClass, std::u16string(data->uniCodeName, data->uniCodeName + data->uniCodeNameCount),
                data->uniCodeNameCount });
            return noErr;
        },
        nullptr, &count, &seen);
    ASSERT_EQ(error, noErr);
    // The reported count must equal the number of callbacks. The total itself is not fixed, since
    // folders beyond the user's may contribute profiles, which is why only the first two entries
    // are examined.
    EXPECT_EQ(count, seen.size());
    // The user's folder comes first, in name order, sub-folders included.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, folder + "/a.icc");
    // The name's count includes the terminating zero: "Alpha Display" has 13 characters, so 14
    // units are expected.
    EXPECT_EQ(seen[0].name, std::u16string(u"Alpha Display") + char16_t(0));
    EXPECT_EQ(seen[1].path, folder + "/vendor/b.icc");
    EXPECT_EQ(seen[1].profileClass, cmOutputClass);

    // A callback's error stops the iteration.
    int calls = 0;
    // The count pointer may be null when the caller does not need it. The callback's -1 must come
    // back unchanged as the result.
    EXPECT_EQ(CMIterateColorSyncFolder([](CMProfileIterateData*, void* refCon) -> OSErr {
        ++*static_cast<int*>(refCon);
        return -1;
    }, nullptr, nullptr, &calls), -1);
    // At least two profiles were found above, so a single call proves that the iteration stopped
    // early and did not merely run out of profiles.
    EXPECT_EQ(calls, 1);
}

TEST(ColorSyncWorlds, PixMapMatchEqualsLittleCMSAndLeavesAlpha)
{
    const std::vector<unsigned char> wide = MakeRGBProfile({ .widePrimaries = true, .description = "Wide" });
    CMProfileRef source = nullptr;
    ASSERT_EQ(CMGetDefaultProfileBySpace(cmSRGBData, &source), noErr);
    CMProfileRef destination = nullptr;
    ASSERT_EQ(CMOpenProfileFromData(&destination, wide.data(), UInt32(wide.size())), noErr);
    CMWorldRef world = nullptr;
    ASSERT_EQ(NCWNewColorWorld(&world, source, destination), noErr);
    // The bytes are fetched while the source is still open, because the reference transform needs
    // them after both profiles have been closed.
    const std::vector<unsigned char> sRGB = ProfileBytes(source);
    CMCloseProfile(source);
    CMCloseProfile(destination); // the world keeps its own references

    // 5 x 3 pixels in rows of 32 bytes (padding must stay untouched).
    std::vector<unsigned char> pixels(32 * 3, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // A row has 20 bytes of pixels and 12 of padding, and each pixel is laid out as alpha,
            // red, green, blue. For x = 4, y = 2 the offset is 64 + 16 = 80.
            unsigned char* p = &pixels[y * 32 + x * 4];
            p[0] = UInt8(x * 50 + y);
            p[1] = UInt8(x * 60);
            p[2] = UInt8(255 - y * 70);
            p[3] = UInt8(x * 17 + y * 90);
        }
    // The reference is transformed row by row, 5 pixels at a time. One run over the whole buffer
    // would take the padding for pixels.
    std::vector<unsigned char> expected = pixels;
    for (int y = 0; y < 3; ++y)
        TransformWithLittleCMS(sRGB, wide, TYPE_ARGB_8, &expected[y * 32], 5);

    PixMap pixMap;
    pixMap.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    pixMap.rowBytes = 32;
    // The rectangle gives 13 - 10 = 3 rows and 25 - 20 = 5 columns. Its origin is deliberately not
    // zero: baseAddr still addresses the top left pixel, so 10 and 20 must not be added as an
    // offset.
    pixMap.bounds = { 10, 20, 13, 25 }; // top, left, bottom, right
    const std::vector<unsigned char> before = pixels;
    ASSERT_EQ(CWMatchPixMap(world, &pixMap, nullptr, nullptr), noErr);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t x = (i % 32) / 4;
        // Within a row, bytes 0 to 19 give columns 0 to 4 and bytes 20 to 31 give 5 to 7, the
        // padding. As 32 is a multiple of 4, i % 4 == 0 finds the alpha byte in every row. These
        // bytes must match exactly, while colours may differ by one rounding step.
        if (x >= 5 || i % 4 == 0)
            EXPECT_EQ(pixels[i], before[i]) << "byte " << i; // alpha and padding
        else
            EXPECT_NEAR(pixels[i], expected[i], 1) << "byte " << i;
    }
    CWDisposeColorWorld(world);
}

// After one successful match, copies of the same bitmap are each spoiled in a single field, so
// each refusal can be put down to that field.
TEST(ColorSyncWorlds, BitmapsOf48BitsAndLayoutsThatDoNotSuitTheWorld)
{
    const std::vector<unsigned char> wide = MakeRGBProfile({ .widePrimaries = true });
    CMProfileRef source = nullptr;
    CMGetDefaultProfileBySpace(cmSRGBData, &source);
    CMProfileRef destination = nullptr;
    CMOpenProfileFromData(&destination, wide.data(), UInt32(wide.size()));
    CMWorldRef world = nullptr;
    ASSERT_EQ(NCWNewColorWorld(&world, source, destination), noErr);

    std::vector<UInt16> pixels { 0, 0, 0, 65535, 65535, 65535, 40000, 20000, 1000, 123, 45678, 9 };
    std::vector<UInt16> expected = pixels;
    // The 12 values are 4 pixels without padding between the rows, so the reference can convert
    // them in one run.
    TransformWithLittleCMS(ProfileBytes(source), wide, TYPE_RGB_16, expected.data(), 4);
    CMBitmap bitmap;
    bitmap.image = reinterpret_cast<char*>(pixels.data());
    bitmap.width = 2;
    bitmap.height = 2;
    // Two pixels of three 16-bit components take 2 * 3 * 2 = 12 bytes, the smallest row that holds
    // them.
    bitmap.rowBytes = 12;
    bitmap.pixelSize = 48;
    bitmap.space = cmRGB48Space;
    ASSERT_EQ(CWMatchBitmap(world, &bitmap, nullptr, nullptr, nullptr), noErr);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_NEAR(pixels[i], expected[i], 1) << i;

    CMBitmap lab = bitmap;
    // Lab has the same 48-bit pixel size, so the layout still fits. The refusal comes from the
    // world, whose source profile is RGB.
    lab.space = cmLAB48Space;
    EXPECT_EQ(CWMatchBitmap(world, &lab, nullptr, nullptr, nullptr), cmInvalidSrcMap);
    CMBitmap unknown = bitmap;
    unknown.space = 0x1234;
    EXPECT_EQ(CWMatchBitmap(world, &unknown, nullptr, nullptr, nullptr), cmInvalidSrcMap);
    CMBitmap narrowRows = bitmap;
    // One byte below the 12 that a row needs. This is a bad parameter, not a space that does not
    // suit the world, hence the different error.
    narrowRows.rowBytes = 11;
    EXPECT_EQ(CWMatchBitmap(world, &narrowRows, nullptr, nullptr, nullptr), paramErr);
    EXPECT_EQ(CWMatchBitmap(nullptr, &bitmap, nullptr, nullptr, nullptr), paramErr);
    CWDisposeColorWorld(world);
    CMCloseProfile(source);
    CMCloseProfile(destination);
}

TEST(ColorSyncWorlds, ConcatenationThroughAProfilesGamutAndItsLookupTexture)
{
    // A gamma-1 profile, then itself through its own gamut, then itself
    // back to its device space: the identity.
    const std::vector<unsigned char> linear = MakeRGBProfile({ .gamma = 1.0, .description = "Linear" });
    CMProfileRef lin = nullptr;
    CMOpenProfileFromData(&lin, linear.data(), UInt32(linear.size()));

    // The set is built, turned into a world, sampled on an 8 x 8 x 8 grid and disposed, with only
    // the texel data left for the caller. The assertions inside leave the lambda, not the test.
    auto texture = [&](CMProfileRef middle, std::vector<unsigned char>& data) {
        // The specs are an array at the end of the set, so the storage is sized for three entries
        // and not with sizeof. The vector owns the memory and must outlive the use of set.
        std::vector<unsigned char> storage(NCMConcatProfileSetSize(3));
        auto* set = reinterpret_cast<NCMConcatProfileSet*>(storage.data());
        set->cmm = kDefaultCMMSignature;
        set->flags = 0xA0000;
        set->flagsMask = 0xFFFFFFFF;
        set->profileCount = 3;
        NCMConcatProfileSpec* entries = set->profileSpecs;
        // The order of the entries is the path of a colour: device values to the connection space,
        // through the middle profile within that space, and back to device values.
        entries[0] = { kUseProfileIntent, kDeviceToPCS, lin };
        entries[1] = { kUseProfileIntent, kPCSToPCS, middle };
        entries[2] = { kUseProfileIntent, kPCSToDevice, lin };
        CMWorldRef world = nullptr;
        ASSERT_EQ(NCWConcatColorWorld(&world, set, nullptr, nullptr), noErr);
        data.assign(8 * 8 * 8 * 4, 0);
        // The grid needs 8 * 8 * 8 * 4 = 2048 bytes. A size of 2047 must be refused, and the exact
        // size accepted.
        EXPECT_EQ(CWFillLookupTexture(world, 8, 0, UInt32(data.size()) - 1, data.data()), paramErr);
        ASSERT_EQ(CWFillLookupTexture(world, 8, 0, UInt32(data.size()), data.data()), noErr);
        CWDisposeColorWorld(world);
    };
    std::vector<unsigned char> identity;
    texture(lin, identity);
    for (int b = 0; b < 8; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r) {
                // Red varies fastest and blue slowest. For b = 1, g = 2, r = 3 the texel starts at
                // ((8 + 2) * 8 + 3) * 4 = 332.
                const unsigned char* texel = &identity[((b * 8 + g) * 8 + r) * 4];
                // Grid step r stands for r / 7 of full scale: 3 gives 109.3, and 7 gives 255. The
                // tolerance covers the rounding to bytes.
                EXPECT_NEAR(texel[0], r * 255 / 7.0, 1);
                EXPECT_NEAR(texel[1], g * 255 / 7.0, 1);
                EXPECT_NEAR(texel[2], b * 255 / 7.0, 1);
                // The buffer was filled with zeros, so 255 shows that the fill writes the fourth
                // byte too.
                EXPECT_EQ(texel[3], 255);
            }
    CMCloseProfile(lin);
}

TEST(CoreGraphicsColorSpaces, ICCBasedAndCMYKSpacesAndImageCopies)
{
    const std::vector<unsigned char> bytes = MakeRGBProfile({ .widePrimaries = true });
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    CGColorSpaceRef icc = CGColorSpaceCreateWithICCProfile(data);
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(CGColorSpaceGetModel(icc), kCGColorSpaceModelRGB);
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(icc), 3u);
    EXPECT_EQ(CGColorSpaceCopyICCProfile(icc), data);
    EXPECT_EQ(CGColorSpaceCreateWithICCProfile(QByteArray("not a profile")), nullptr);

    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGColorSpaceRef rgb2 = CGColorSpaceCreateDeviceRGB();
    CGColorSpaceRef cmyk = CGColorSpaceCreateDeviceCMYK();
    CGColorSpaceRef icc2 = CGColorSpaceCreateWithICCProfile(data);
    EXPECT_TRUE(CGColorSpaceEqualToColorSpace(rgb, rgb2));
    // Two spaces made separately from the same data compare equal, so equality goes by content and
    // not by reference.
    EXPECT_TRUE(CGColorSpaceEqualToColorSpace(icc, icc2));
    EXPECT_FALSE(CGColorSpaceEqualToColorSpace(rgb, icc));
    EXPECT_FALSE(CGColorSpaceEqualToColorSpace(rgb, cmyk));
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(cmyk), 4u);
    // A device space has no profile to hand out, and reports that with empty data instead of an
    // error.
    EXPECT_TRUE(CGColorSpaceCopyICCProfile(rgb).isEmpty());

    // A CMYK image (C, M, Y, K bytes) is drawn as the ink leaves it.
    unsigned char cmykPixels[8] = { 0, 255, 255, 0, 0, 0, 0, 128 };
    // No release callback is given because the pixels are a local array. They have to stay in
    // place until the image has been drawn.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, cmykPixels, sizeof cmykPixels, nullptr);
    CGImageRef cmykImage = CGImageCreate(2, 1, 8, 32, 8, cmyk, kCGImageAlphaNone, provider, nullptr, false,
        kCGRenderingIntentDefault);
    ASSERT_NE(cmykImage, nullptr);
    unsigned char out[8] = {};
    // With the alpha skipped and placed first, bytes 0 and 4 carry no colour. The first pixel's
    // red, green and blue are at 1 to 3 and the second's at 5 to 7.
    CGContextRef context = CGBitmapContextCreate(out, 2, 1, 8, 8, rgb, kCGImageAlphaNoneSkipFirst);
    CGContextDrawImage(context, CGRect { { 0, 0 }, { 2, 1 } }, cmykImage);
    CGContextRelease(context);
    EXPECT_EQ(out[1], 255); // red
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
    // Without coloured ink only black counts: 255 - 128 = 127 in each channel. The first pixel has
    // full magenta and yellow and no cyan or black, which leaves pure red.
    EXPECT_NEAR(out[5], 127, 1); // half black
    EXPECT_NEAR(out[6], 127, 1);
    EXPECT_NEAR(out[7], 127, 1);

    // A copy in another space of the same model shares the pixels.
    unsigned char rgbPixels[6] = { 1, 2, 3, 4, 5, 6 };
    CGDataProviderRef rgbProvider = CGDataProviderCreateWithData(nullptr, rgbPixels, sizeof rgbPixels, nullptr);
    CGImageRef image = CGImageCreate(2, 1, 8, 24, 6, rgb, kCGImageAlphaNone, rgbProvider, nullptr, true,
        kCGRenderingIntentDefault);
    CGImageRef tagged = CGImageCreateCopyWithColorSpace(image, icc);
    ASSERT_NE(tagged, nullptr);
    // The copy must hold the very space that was passed in, so references are compared here and
    // not contents.
    EXPECT_EQ(CGImageGetColorSpace(tagged), icc);
    EXPECT_EQ(CGImageGetWidth(tagged), 2u);
    EXPECT_EQ(CGImageGetBitsPerPixel(tagged), 24u);
    // The pixels have three components of 8 bits, while CMYK needs four, so retagging across
    // models yields null.
    EXPECT_EQ(CGImageCreateCopyWithColorSpace(image, cmyk), nullptr);
    EXPECT_EQ(CGImageCreateCopyWithColorSpace(nullptr, icc), nullptr);

    CGImageRelease(tagged);
    CGImageRelease(image);
    CGImageRelease(cmykImage);
    CGDataProviderRelease(rgbProvider);
    CGDataProviderRelease(provider);
    for (CGColorSpaceRef space : { icc, icc2, rgb, rgb2, cmyk })
        CGColorSpaceRelease(space);
}
