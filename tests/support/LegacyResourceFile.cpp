/*
 * Creates preference files holding 'Pref' resources, reads single records back as raw bytes, and
 * runs the preferences object's own reading and writing against such a file. Each function opens
 * the file by path and closes it at the end of its normal course, so they can be called one after
 * another on the same path.
 */
#include "support/LegacyResourceFile.h"

#include "prefs/LegacyPreferences.h"

#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorltest {

namespace {

constexpr OSType kPref = MakeOSType("Pref");

} // namespace

// A failed ASSERT only returns from this function; the calling test goes on unless it checks for
// the failure.
void MakeLegacyFile(const std::string& path, const std::vector<std::pair<short, std::vector<unsigned char>>>& records)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FSSpec folder {};
    ASSERT_EQ(PathToFSSpec(std::filesystem::path(path).parent_path().string(), &folder), noErr);
    // The folder's spec names it within its parent, so the partial path must go through the
    // folder: for /a/b/prefs it is ":b:prefs", relative to /a.
    CStr255_AC partial(":");
    partial += folder.name;
    partial += ":";
    partial += std::filesystem::path(path).filename().string().c_str();
    FSSpec itemSpec {};
    // The file must not exist yet, so a second call with the same path fails here.
    ASSERT_EQ(FSMakeFSSpec(folder.vRefNum, folder.parID, partial, &itemSpec), fnfErr);
    ASSERT_EQ(FSpCreate(&itemSpec, MakeOSType("ZARe"), MakeOSType("pref"), smSystemScript), noErr);
    FSpCreateResFile(&itemSpec, MakeOSType("ZARe"), MakeOSType("pref"), 0);
    ASSERT_EQ(ResError(), noErr);
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    for (const auto& [id, bytes] : records) {
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
        // AddResource takes no file reference and uses the current resource file. The name is a
        // Pascal string, with its length 4 first.
        AddResource(h, kPref, id, reinterpret_cast<const unsigned char*>("\x04test"));
        ASSERT_EQ(ResError(), noErr);
    }
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
}

std::vector<unsigned char> ReadLegacyRecord(const std::string& path, short id)
{
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref == kResFileNotOpened)
        return {};
    std::vector<unsigned char> bytes;
    // Get1Resource searches the current file only. A missing record gives an empty vector, as does
    // a file that does not open.
    if (Handle h = Get1Resource(kPref, id)) {
        const auto* data = reinterpret_cast<const unsigned char*>(*h);
        bytes.assign(data, data + GetHandleSize(h));
        ReleaseResource(h);
    }
    CloseResFile(ref);
    return bytes;
}

void ReadLegacyPreferenceFile(const std::string& path)
{
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // ReadPrefs is given no file, so this one is made current first.
    UseResFile(ref);
    TVorl1000Preferences().ReadPrefs();
    CloseResFile(ref);
}

void WriteLegacyPreferenceFile(const std::string& path)
{
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    // EXPECT lets the function go on to close the file after a failed write.
    EXPECT_EQ(TVorl1000Preferences().WritePrefs(), noErr);
    CloseResFile(ref);
}

} // namespace vorltest
