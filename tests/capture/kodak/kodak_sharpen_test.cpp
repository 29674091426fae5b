// The sharpening library on 48-bit Lab data, and the profiles the Kodak
// development relies on.

#include "KodakTestPicture.h"

#include "files/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <lcms2.h>
#include <vector>

namespace {

// The edge falls between columns 11 and 12, so columns 0 and 23 each lie eleven pixels from it.
// The tests expect those outer columns to stay unchanged, so a narrower picture or a larger radius
// needs that distance checked again.
constexpr int kWidth = 24, kHeight = 6;
// Both levels keep well away from 0 and 65535, so an overshoot below 20000 or above 40000 can show
// in 16 bits instead of being clipped.
constexpr UInt16 kDark = 20000, kLight = 40000;

// A vertical step edge in L; a and b carry their own constant values.
std::vector<UInt16> StepEdge()
{
    std::vector<UInt16> lab(std::size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Samples are interleaved row by row, three to a pixel: column 12 of row 1 starts at
            // (1 * 24 + 12) * 3 = 108.
            UInt16* p = &lab[(std::size_t(y) * kWidth + x) * 3];
            p[0] = x < kWidth / 2 ? kDark : kLight;
            p[1] = 30000;
            p[2] = 35000;
        }
    return lab;
}

// Sharpens the buffer in place through the loaded library, as the
// development does: filter, buffer sizes, strip rectangle, strip.
void Sharpen(std::vector<UInt16>& lab, SInt32 radius, SInt32 amount, SInt32 threshold)
{
    KPDCSharpenProcs_struct procs;
    // A failed ASSERT returns from this helper only. The calling test goes on with whatever the
    // buffer holds, so its own expectations may fail as well.
    ASSERT_EQ(KPDCSharpenLoader_Load(kKodakSharpenLibraryName, &procs), noErr);
    KPDCSharpenRef library = nullptr;
    ASSERT_EQ(procs.InitializeLibrary(0, &library), 0);
    ASSERT_NE(library, nullptr);
    // The height comes before the width in this initialiser; swapping them would describe a
    // picture 6 wide and 24 high.
    const KPDCRect rect { 0, 0, kHeight, kWidth };
    KPDCSharpenFilter filter = nullptr;
    ASSERT_EQ(procs.CreateSharpenFilter(library, &filter, &rect, 2, radius, amount, threshold, 1), 0);
    UInt32 sizes[3] = {};
    ASSERT_EQ(procs.GetBufferSizes(filter, &rect, &sizes[0], &sizes[1], &sizes[2]), 0);
    // The second size is a byte count. The extra element covers a remainder, since 10 bytes give 2
    // + 1 floats, and it keeps the vector from being empty when the size is 0.
    std::vector<float> scratch(sizes[1] / sizeof(float) + 1);
    KPDCRect strip;
    ASSERT_EQ(procs.SetStripRects(filter, &rect, &strip), 0);
    // The layout points into the vector's storage, so lab must not grow or be reallocated before
    // SharpenStrip returns.
    const KPDCPixelLayout layout = kodaktest::InterleavedLayout(lab.data(), kWidth, kHeight);
    // The same layout is source and destination, which makes the sharpening work in place. From
    // here on the checks are EXPECT, so a failing strip still lets the filter, the library and the
    // loaded code be released, in that order.
    EXPECT_EQ(procs.SharpenStrip(filter, scratch.data(), &strip, &layout, &layout), 0);
    EXPECT_EQ(procs.ReleaseFilter(&filter), 0);
    EXPECT_EQ(procs.TerminateLibrary(&library), 0);
    // Unloading comes last because the calls above go through function pointers that belong to the
    // loaded library.
    EXPECT_EQ(KPDCSharpen_Unload(&procs), noErr);
}

TEST(KodakSharpen, StepEdgeOvershootsOnBothSidesAndLeavesColourAlone)
{
    std::vector<UInt16> lab = StepEdge();
    Sharpen(lab, 10, 50, 0);
    for (int y = 0; y < kHeight; ++y) {
        const UInt16* row = &lab[std::size_t(y) * kWidth * 3];
        // Sample 33 is the L of column 11, the last dark one, and sample 36 the L of column 12,
        // the first light one. Sharpening has to push them apart, darker on one side and lighter
        // on the other.
        EXPECT_LT(row[(kWidth / 2 - 1) * 3], kDark) << y;
        EXPECT_GT(row[(kWidth / 2) * 3], kLight) << y;
        // Far from the edge nothing moves.
        EXPECT_EQ(row[0], kDark);
        EXPECT_EQ(row[(kWidth - 1) * 3], kLight);
        // The a and b samples are compared exactly in every column, the two beside the edge
        // included, because a change leaking out of L would show there first.
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(row[x * 3 + 1], 30000);
            EXPECT_EQ(row[x * 3 + 2], 35000);
        }
    }
}

TEST(KodakSharpen, NoAmountOrTheHighestThresholdLeavesTheBuffer)
{
    const struct {
        SInt32 radius, amount, threshold;
    } cases[] = { { 10, 0, 0 }, { 20, 100, 255 }, { 0, 0, 0 } };
    for (const auto& c : cases) {
        std::vector<UInt16> lab = StepEdge();
        Sharpen(lab, c.radius, c.amount, c.threshold);
        // The whole buffer is compared with a freshly made edge, so a change of a single unit in
        // any sample fails the case.
        EXPECT_EQ(lab, StepEdge()) << c.radius << " " << c.amount << " " << c.threshold;
    }
}

TEST(KodakSharpen, ParametersOutOfRangeAreRefused)
{
    KPDCSharpenProcs_struct procs;
    ASSERT_EQ(KPDCSharpenLoader_Load(kKodakSharpenLibraryName, &procs), noErr);
    KPDCSharpenRef library = nullptr;
    ASSERT_EQ(procs.InitializeLibrary(0, &library), 0);
    const KPDCRect rect { 0, 0, kHeight, kWidth };
    KPDCSharpenFilter filter = nullptr;
    // Each call puts one parameter one step above the largest value that the test before this one
    // uses with success (20, 100 and 255) and keeps the other two in range, so a refusal can be
    // put down to that one parameter.
    EXPECT_NE(procs.CreateSharpenFilter(library, &filter, &rect, 2, 21, 50, 0, 1), 0);
    EXPECT_NE(procs.CreateSharpenFilter(library, &filter, &rect, 2, 10, 101, 0, 1), 0);
    EXPECT_NE(procs.CreateSharpenFilter(library, &filter, &rect, 2, 10, 50, 256, 1), 0);
    // A refused creation must leave the pointer null, which is why no filter is released before
    // the library is terminated.
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(procs.TerminateLibrary(&library), 0);
    EXPECT_EQ(KPDCSharpen_Unload(&procs), noErr);
}

std::string Description(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return "(unreadable)";
    // The buffer starts zeroed, so the returned text is terminated even if no description is
    // written into it.
    char text[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(profile);
    return text;
}

TEST(KodakProfiles, WrittenOnFirstUseAndNeverReplaced)
{
    const std::string folder = StandardFolderPath(kColorSyncProfilesFolderType);
    std::filesystem::create_directories(folder);
    const std::vector<unsigned char> studio { 's', 't', 'u', 'd', 'i', 'o' };
    // Six bytes that are no profile at all stand in for the studio's own file, so any rewriting of
    // it shows in the byte comparison below.
    vorltest::WriteFileBytes(folder + "/DCSPortraitLook.icm", studio);

    KPDCProcs_struct procs;
    // Loading, initialising and terminating the library is all the use made of it here, and the
    // profiles checked below must exist after that alone.
    ASSERT_EQ(KPDCLoader_Load(kKodakProBackLibraryName, &procs), noErr);
    KPDCRef library = nullptr;
    ASSERT_EQ(procs.KPDCInitialize(0, &library), 0);
    EXPECT_EQ(procs.KPDCTerminate(library), 0);
    EXPECT_EQ(KPDCLoader_Unload(&procs), noErr);

    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/DCSPortraitLook.icm"), studio);
    EXPECT_EQ(Description(folder + "/DCSProductLook.icm"), "Product");
    EXPECT_FALSE(Description(folder + "/DCSRGB.icm").empty());
    cmsHPROFILE lab = cmsOpenProfileFromFile((folder + "/lab8_mft2.icm").c_str(), "r");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(cmsGetColorSpace(lab), cmsSigLabData);
    cmsCloseProfile(lab);
    cmsHPROFILE rgb = cmsOpenProfileFromFile((folder + "/DCSRGB.icm").c_str(), "r");
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(cmsGetColorSpace(rgb), cmsSigRgbData);
    cmsCloseProfile(rgb);

    // Without the studio's file, the portrait look is ours.
    std::filesystem::remove(folder + "/DCSPortraitLook.icm");
    // The other profiles are already in the folder at this point, so this call has only the
    // removed portrait look to put back.
    ASSERT_EQ(EnsureKodakProfiles(), noErr);
    EXPECT_EQ(Description(folder + "/DCSPortraitLook.icm"), "Portrait");
    // No temporary files are left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

} // namespace
