/*
 * Builds small RGB ICC profiles in memory with Little CMS and puts them on disk for tests. The
 * bytes from the maker go to the writer, usually with the per-test user profile folder as
 * destination.
 */
#include "support/TestProfiles.h"

#include "support/TestEnvironment.h"

#include "files/Folders.h"

#include <lcms2.h>

#include <filesystem>

namespace vorltest {

std::vector<unsigned char> MakeRGBProfile(const TestProfileOptions& options)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = options.widePrimaries
        ? cmsCIExyYTRIPLE { { 0.64, 0.33, 1 }, { 0.21, 0.71, 1 }, { 0.15, 0.06, 1 } }
        : cmsCIExyYTRIPLE { { 0.64, 0.33, 1 }, { 0.30, 0.60, 1 }, { 0.15, 0.06, 1 } };
    // One curve serves all three channels; the profile holds its own copy, so it can be freed at
    // once.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, options.gamma);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetDeviceClass(profile, cmsProfileClassSignature(options.profileClass));
    // Set before the description is written, because Little CMS picks that tag's type by profile
    // version: below 4 it is the older text description.
    cmsSetProfileVersion(profile, 2.1);
    if (options.description) {
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", options.description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    } else {
        // Writing null deletes the tag, here the default description that cmsCreateRGBProfile
        // added.
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, nullptr);
    }
    cmsUInt32Number size = 0;
    // With no buffer this call only reports the size needed; the second one fills the vector.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::string WriteProfileFile(const std::string& folder, const std::string& name, const std::vector<unsigned char>& bytes)
{
    // An output stream creates no missing folders, so this must come first.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    WriteFileBytes(path, bytes);
    return path;
}

std::string UserProfileFolder()
{
    const std::string folder = StandardFolderPath(kColorSyncProfilesFolderType);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace vorltest
