// Colour profiles as objects: the built-in linear RGB profile, the default
// profiles given to untagged images, the listing of installed profiles, the
// iteration name and the soft-proof cube.

#include "imaging/Profile.h"

#include "system/AutoreleasePool.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"
#include "support/TestProfiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using vorltest::MakeRGBProfile;
using vorltest::TestProfileOptions;
using vorltest::UserProfileFolder;
using vorltest::WriteProfileFile;

namespace {

CGImageRef UntaggedRGBImage(CGColorSpaceRef space)
{
    // The array is static because the data provider does not copy it and is given no release
    // callback: the bytes must last as long as the image does.
    static unsigned char pixels[2 * 2 * 4] = { 0, 10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 1, 2, 3 };
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, sizeof pixels, nullptr);
    // Two pixels of 32 bits make a row of 8 bytes. The first byte of each pixel is skipped, so the
    // zeros in the array are padding and not a colour.
    CGImageRef image = CGImageCreate(2, 2, 8, 32, 8, space, kCGImageAlphaNoneSkipFirst, provider, nullptr, true,
        kCGRenderingIntentDefault);
    // The image keeps its own hold on the provider, so it can be released here. The caller has to
    // release the image.
    CGDataProviderRelease(provider);
    return image;
}

} // namespace

TEST(Profiles, BuiltInLinearRGBProfileOpensInLittleCMSAsDescribed)
{
    const std::vector<unsigned char>& bytes = LinearRGBProfileBytes();
    ASSERT_EQ(bytes.size(), 544u);
    // Little CMS reads the bytes as an independent judge; the program's own Profile class is tried
    // on the same profile further down.
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(cmsGetProfileVersion(h), 2.2, 1e-9);
    EXPECT_EQ(cmsGetDeviceClass(h), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(h), cmsSigXYZData);
    EXPECT_EQ(cmsGetHeaderRenderingIntent(h), 0u);
    EXPECT_EQ(cmsGetTagCount(h), 10);
    // The three colorants add up to the white point of the profile space, D50: X is 0.45427 +
    // 0.35332 + 0.15662 = 0.96421, and Y comes to about 1.
    const struct {
        cmsTagSignature tag;
        double x, y, z;
    } colours[] = {
        { cmsSigRedColorantTag, 0.45427, 0.24263, 0.01482 },
        { cmsSigGreenColorantTag, 0.35332, 0.67441, 0.09042 },
        { cmsSigBlueColorantTag, 0.15662, 0.08336, 0.71953 },
    };
    for (const auto& c : colours) {
        // What cmsReadTag returns belongs to the profile, so it is not freed here and must not be
        // used after cmsCloseProfile.
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, c.tag));
        ASSERT_NE(xyz, nullptr);
        EXPECT_NEAR(xyz->X, c.x, 1e-4);
        EXPECT_NEAR(xyz->Y, c.y, 1e-4);
        EXPECT_NEAR(xyz->Z, c.z, 1e-4);
    }
    // The white point reads back through the adaptation matrix: D50.
    EXPECT_TRUE(cmsIsTag(h, cmsSigMediaWhitePointTag));
    EXPECT_TRUE(cmsIsTag(h, cmsSigChromaticAdaptationTag));
    const auto* chad = static_cast<const cmsFloat64Number*>(cmsReadTag(h, cmsSigChromaticAdaptationTag));
    ASSERT_NE(chad, nullptr);
    // The matrix is nine numbers row by row, so 0 and 8 are the first and last of its diagonal.
    EXPECT_NEAR(chad[0], 1.04788, 1e-4);
    EXPECT_NEAR(chad[8], 0.75165, 1e-4);
    for (cmsTagSignature trc : { cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag }) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, trc));
        ASSERT_NE(curve, nullptr);
        // An estimated exponent of 1 means a straight line, which is what makes the profile
        // linear.
        EXPECT_NEAR(cmsEstimateGamma(curve, 0.01), 1.0, 1e-3);
    }
    wchar_t description[64] = {};
    cmsGetProfileInfo(h, cmsInfoDescription, "en", "US", description, sizeof description);
    EXPECT_EQ(std::wstring(description), L"Linear RGB Profile");
    cmsCloseProfile(h);

    ProfilePtr linear = Profile::profileWithLinearRGB();
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->classType(), cmDisplayClass);
    EXPECT_EQ(linear->spaceType(), cmRGBData);
    // The profile lives in memory and not in a file, which is why its path is null below.
    EXPECT_EQ(linear->location().locType, cmBufferBasedProfile);
    EXPECT_EQ(linear->description(), QStringLiteral("Linear RGB Profile"));
    EXPECT_TRUE(linear->path().isNull());
}

TEST(Profiles, UntaggedImagesTakeTheDefaultRGBProfile)
{
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef untagged = UntaggedRGBImage(rgb);
    ASSERT_NE(untagged, nullptr);

    // No "DefaultRGBProfile": the image itself, with a reference for the caller.
    CGImageRef same = CGImageCreateCopyWithDefaultSpace(untagged);
    EXPECT_EQ(same, untagged);
    // This drops only the reference that the call added; untagged itself is still needed until the
    // end of the test.
    CGImageRelease(same);
    EXPECT_EQ(CGImageCreateCopyWithDefaultSpace(nullptr), nullptr);

    // With it set to an RGB profile: the same pixels in that profile's space.
    const std::vector<unsigned char> wide = MakeRGBProfile({ .widePrimaries = true, .description = "Wide" });
    const std::string path = WriteProfileFile(vorltest::TestRoot() + "/profiles", "wide.icc", wide);
    UserDefaults::standardUserDefaults().setObject(PlistValue(QString::fromStdString(path)),
        QStringLiteral("DefaultRGBProfile"));
    CGImageRef tagged = CGImageCreateCopyWithDefaultSpace(untagged);
    ASSERT_NE(tagged, untagged);
    // The space must give back the very bytes of the file, not an equivalent profile built anew.
    const QByteArray profile = CGColorSpaceCopyICCProfile(CGImageGetColorSpace(tagged));
    EXPECT_EQ(profile, QByteArray(reinterpret_cast<const char*>(wide.data()), qsizetype(wide.size())));
    EXPECT_EQ(CGImageGetWidth(tagged), 2u);
    EXPECT_EQ(CGImageGetBitmapInfo(tagged), CGImageGetBitmapInfo(untagged));

    // An image that has its own profile is left as it is.
    CGImageRef again = CGImageCreateCopyWithDefaultSpace(tagged);
    EXPECT_EQ(again, tagged);
    CGImageRelease(again);

    // A default that names no profile leaves untagged images alone too.
    UserDefaults::standardUserDefaults().setObject(PlistValue("/nonexistent/none.icc"), QStringLiteral("DefaultRGBProfile"));
    CGImageRef unchanged = CGImageCreateCopyWithDefaultSpace(untagged);
    EXPECT_EQ(unchanged, untagged);
    CGImageRelease(unchanged);

    CGImageRelease(tagged);
    CGImageRelease(untagged);
    CGColorSpaceRelease(rgb);
}

TEST(Profiles, ListingWithSpaceKeepsDescribedDisplayAndPrinterProfiles)
{
    // A folder of its own lets the loops below pick out these five from whatever other profiles
    // are installed. It lies inside the user's folder, so the listing has to look into subfolders.
    const std::string folder = UserProfileFolder() + "/listing";
    // A profile is listed when its class is display or printer and it has a description. The third
    // case fails for want of a description alone, the last two because of their class.
    const struct {
        const char* file;
        std::uint32_t profileClass;
        const char* description;
        bool listed;
    } cases[] = {
        { "display.icc", 0x6D6E7472, "Studio Display", true },
        { "printer.icc", 0x70727472, "Dye Sub", true },
        { "nodesc.icc", 0x6D6E7472, nullptr, false },
        { "scanner.icc", 0x73636E72, "Flatbed", false },
        { "abstract.icc", 0x61627374, "Warm Look", false },
    };
    for (const auto& c : cases) {
        TestProfileOptions options;
        options.profileClass = c.profileClass;
        options.description = c.description;
        WriteProfileFile(folder, c.file, MakeRGBProfile(options));
    }

    std::vector<std::string> all, listed;
    for (const ProfilePtr& p : Profile::arrayOfAllProfiles())
        if (p->path().startsWith(QString::fromStdString(folder)))
            all.push_back(std::filesystem::path(p->path().toStdString()).filename().string());
    for (const ProfilePtr& p : Profile::arrayOfAllProfilesWithSpace(cmRGBData))
        if (p->path().startsWith(QString::fromStdString(folder)))
            listed.push_back(std::filesystem::path(p->path().toStdString()).filename().string());
    // The names come out in alphabetical order though they were written in another, so the order
    // is part of what is checked.
    EXPECT_EQ(all, (std::vector<std::string> { "abstract.icc", "display.icc", "nodesc.icc", "printer.icc", "scanner.icc" }));
    EXPECT_EQ(listed, (std::vector<std::string> { "display.icc", "printer.icc" }));
}

TEST(Profiles, IterationNameIsCutAtThirtySixCharacters)
{
    const std::u16string fifty(50, u'n');
    std::vector<UniChar> name(fifty.begin(), fifty.end());
    // Fifty letters and a closing zero make 51 units, the first count in the table.
    name.push_back(0);
    const struct {
        unsigned long count;
        int expected; // -1: no name kept (read from the profile)
    } cases[] = { { 51, 36 }, { 11, 10 }, { 1, -1 } };
    // The count includes the closing zero, so 51 means 50 letters, cut to 36, and 11 means 10. In
    // that case the unit dropped is a letter, so the count decides and not a search for zero. A
    // count of 1 leaves no letters.
    for (const auto& c : cases) {
        CMProfileIterateData data;
        data.header.profileClass = cmOutputClass;
        data.header.dataColorSpace = cmRGBData;
        data.location.locType = cmPathBasedProfile;
        // No file has this path, so class, space and description can only come from the iteration
        // data.
        std::strcpy(data.location.u.pathLoc.path, "/nonexistent/x.icc");
        data.uniCodeName = name.data();
        data.uniCodeNameCount = c.count;
        ProfilePtr profile = Profile::profileWithIterateData(&data);
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->classType(), cmOutputClass);
        EXPECT_EQ(profile->spaceType(), cmRGBData);
        EXPECT_EQ(profile->path(), QStringLiteral("/nonexistent/x.icc"));
        if (c.expected >= 0)
            EXPECT_EQ(profile->description(), QString(c.expected, QLatin1Char('n')));
        else
            EXPECT_EQ(profile->description(), QStringLiteral("")); // cannot be opened
    }
}

TEST(Profiles, SoftProofCubeOfTheLinearProfileIsTheIdentity)
{
    ProfilePtr linear = Profile::profileWithLinearRGB();
    ASSERT_NE(linear, nullptr);
    const QByteArray data = linear->dataForCISoftproofTextureWithGridSize(32);
    // The cube has 32 * 32 * 32 = 32768 texels of four floats, 131072 in all.
    ASSERT_EQ(data.size(), qsizetype(131072 * sizeof(float)));
    const auto* cube = reinterpret_cast<const float*>(data.constData());
    for (int b = 0; b < 32; ++b)
        for (int g = 0; g < 32; ++g)
            for (int r = 0; r < 32; ++r) {
                // Red runs fastest and blue slowest. For r = 1, g = 2, b = 3 the texel number is
                // (3 * 32 + 2) * 32 + 1 = 3137, so its first float is number 12548.
                const float* texel = cube + ((b * 32 + g) * 32 + r) * 4;
                // Dividing by 31 and not 32 puts the ends of the grid at exactly 0 and 1. The
                // tolerance is one step of an 8-bit channel.
                ASSERT_NEAR(texel[0], r / 31.0, 1.0 / 255 + 1e-6) << r << " " << g << " " << b;
                ASSERT_NEAR(texel[1], g / 31.0, 1.0 / 255 + 1e-6);
                ASSERT_NEAR(texel[2], b / 31.0, 1.0 / 255 + 1e-6);
                ASSERT_EQ(texel[3], 1.0f);
            }

    // A profile that cannot be opened gives zeros of the same size.
    ProfilePtr empty = Profile::profileWithPath(QString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->colorspace(), nullptr);
    const QByteArray zeros = empty->dataForCISoftproofTextureWithGridSize(4);
    EXPECT_EQ(zeros, QByteArray(4 * 4 * 4 * 4 * sizeof(float), '\0'));
}

TEST(Profiles, GenericRGBIsSRGBKeptInTheUserFolderAndComparedByPath)
{
    ProfilePtr generic = Profile::profileWithGenericRGB();
    ASSERT_NE(generic, nullptr);
    const QString path = QString::fromStdString(UserProfileFolder() + "/Generic RGB Profile.icc");
    EXPECT_EQ(generic->path(), path);
    // Asking for the generic profile is enough to have its file in the user's folder.
    EXPECT_TRUE(std::filesystem::exists(path.toStdString()));
    EXPECT_EQ(generic->classType(), cmDisplayClass);
    EXPECT_EQ(generic->spaceType(), cmRGBData);
    ASSERT_NE(generic->colorspace(), nullptr);
    EXPECT_EQ(CGColorSpaceGetModel(generic->colorspace()), kCGColorSpaceModelRGB);

    ProfilePtr byPath = Profile::profileWithPath(path);
    ASSERT_NE(byPath, nullptr);
    // Two separate objects are equal because their paths are the same.
    EXPECT_TRUE(generic->isEqual(byPath.get()));
    ProfilePtr linear = Profile::profileWithLinearRGB();
    EXPECT_FALSE(generic->isEqual(linear.get()));
    // Both come from the same built-in bytes and still do not compare equal, so equality cannot be
    // used to recognise the linear profile.
    EXPECT_FALSE(linear->isEqual(Profile::profileWithLinearRGB().get())); // no path to compare
    EXPECT_EQ(Profile::profileWithPath(QStringLiteral("/nonexistent/p.icc")), nullptr);
}
