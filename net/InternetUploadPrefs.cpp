/*
 * Keeps the one live record of upload settings and hands out its address, so all callers work on
 * the same memory. Registration gives the preference store the callbacks to reach, reset and
 * validate it. The location id and its text are separate fields and have to change together.
 */
#include "net/InternetUploadPrefs.h"

#include "prefs/PreferenceGroups.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr SInt16 kUploadFolderAliasID = 4500;
constexpr SInt16 kDefaultLocationID = 9999;

tInternetUploadPrefs gInternetUploadPrefs;

} // namespace

tInternetUploadPrefs* getMyInternetUploadPrefs()
{
    return &gInternetUploadPrefs;
}

bool setMyInternetUploadPrefToFactoryDefaults(tInternetUploadPrefs* prefs)
{
    if (!prefs)
        return false;
    // Clears padding and reserved bytes too, so it has to come before the assignments.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->uploadFolder.vRefNum = kUnsetDirID;
    prefs->uploadFolder.parID = kUnsetDirID;
    prefs->uploadFolder.aliasID = kUploadFolderAliasID;
    prefs->uploadFolder.firstFlag = 1;
    prefs->uploadAccount = CStr31_AC("qvi");
    prefs->locationIDString = CStr31_AC("9999");
    prefs->locationID = kDefaultLocationID;
    prefs->uploadImageSize = { 480, 640 };
    return true;
}

void validateInternetUploadPrefs(tInternetUploadPrefs* prefs)
{
    // Only 0 is replaced; a negative id stays as it is.
    if (!prefs || prefs->locationID != 0)
        return;
    prefs->locationID = kDefaultLocationID;
    prefs->locationIDString = CStr31_AC("9999");
}

CStr31_AC getLocationIDString(bool withPrefix)
{
    char text[16];
    // Pads to four digits: 7 gives "0007" or "L0007". The longest SInt16 text, "L-32768", fits the
    // buffer.
    std::snprintf(text, sizeof text, withPrefix ? "L%04i" : "%04i", int(gInternetUploadPrefs.locationID));
    return CStr31_AC(text);
}

void RegisterInternetUploadPreferenceGroups()
{
    // No user-defaults key: the group lives in memory and in the legacy
    // file, whose import validates it.
    tPreferenceGroup upload;
    upload.name = "tInternetUploadPrefs";
    upload.record = [] { return static_cast<void*>(getMyInternetUploadPrefs()); };
    upload.recordSize = sizeof(tInternetUploadPrefs);
    upload.setToFactoryDefaults = [] { return setMyInternetUploadPrefToFactoryDefaults(getMyInternetUploadPrefs()); };
    upload.factoryStep = "setMyInternetUploadPrefToFactoryDefaults";
    upload.validateLegacyImport = [] { validateInternetUploadPrefs(getMyInternetUploadPrefs()); };
    RegisterPreferenceGroup(upload);
}
