// The colour profiles of the Kodak development, made with Little CMS and put
// into the ColorSync profiles folder only where no file of that name exists.

#include "devices/kodak/KodakLibraries.h"

#include "base/AtomicFile.h"
#include "base/MacErrors.h"
#include "files/Files.h"
#include "files/Folders.h"

#include <cerrno>
#include <lcms2.h>
#include <sys/stat.h>
#include <vector>

namespace {

enum class ProfileKind { kSRGB, kLab };

struct KodakProfile {
    const char* fileName;
    ProfileKind kind;
    const char* description;
};

constexpr KodakProfile kKodakProfiles[] = {
    { "DCSRGB.icm", ProfileKind::kSRGB, "DCS RGB" },
    { "lab8_mft2.icm", ProfileKind::kLab, "Lab" },
    { "DCSPortraitLook.icm", ProfileKind::kSRGB, "Portrait" },
    { "DCSProductLook.icm", ProfileKind::kSRGB, "Product" },
};

bool ProfileBytes(const KodakProfile& profile, std::vector<unsigned char>& out)
{
    cmsHPROFILE handle = profile.kind == ProfileKind::kLab ? cmsCreateLab2Profile(nullptr) : cmsCreate_sRGBProfile();
    if (!handle)
        return false;
    bool ok = false;
    if (cmsMLU* text = cmsMLUalloc(nullptr, 1)) {
        ok = cmsMLUsetASCII(text, "en", "US", profile.description)
            && cmsWriteTag(handle, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    cmsUInt32Number size = 0;
    ok = ok && cmsSaveProfileToMem(handle, nullptr, &size) && size > 0;
    if (ok) {
        out.resize(size);
        ok = cmsSaveProfileToMem(handle, out.data(), &size);
    }
    cmsCloseProfile(handle);
    return ok;
}

// Writes the file under a temporary name and moves it into place only if the
// name is still free.
OSErr WriteIfAbsent(const std::string& path, const std::vector<unsigned char>& bytes)
{
    AtomicFileReplacement file(path);
    if (file.ok() && file.Write(bytes.data(), bytes.size()) && file.Commit(0644, RenameNoReplace))
        return noErr;
    return file.error() == EEXIST ? OSErr(noErr) : ErrnoToOSErr(file.error());
}

} // namespace

OSErr EnsureKodakProfiles()
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (OSErr err = FindFolder(kOnSystemDisk, kColorSyncProfilesFolderType, kCreateFolder, &vRefNum, &dirID))
        return err;
    const std::string folder = StandardFolderPath(kColorSyncProfilesFolderType);
    OSErr result = noErr;
    for (const KodakProfile& profile : kKodakProfiles) {
        const std::string path = folder + "/" + profile.fileName;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0)
            continue; // the studio's own file of that name stays
        std::vector<unsigned char> bytes;
        OSErr err = ProfileBytes(profile, bytes) ? WriteIfAbsent(path, bytes) : OSErr(ioErr);
        if (result == noErr)
            result = err;
    }
    return result;
}
