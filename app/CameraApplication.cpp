/*
 * Starts the application whose alias file lies in a given folder, with the operator's choice as a
 * second chance. One helper does both launch attempts, and the chooser between them hands over its
 * result only through the folder, which the second attempt reads afresh.
 */
#include "app/CameraApplication.h"

#include "capture/InputPanel.h"
#include "foundation/AppFolders.h"
#include "foundation/CompanionApps.h"

#include "base/CStr255_AC.h"
#include "base/MacErrors.h"
#include "system/Log.h"

namespace {

constexpr std::size_t kCameraAppNameLength = 20;

// Step 1: the first visible file of the folder, resolved as an alias file and
// launched. `empty` tells that the folder held no visible file.
short launchRemembered(const FSSpec& folder, bool show, bool& empty)
{
    FSSpec aliasFile {};
    const unsigned long creator = getFSSpecOfFirstFileInDir(folder, &aliasFile);
    empty = creator == MakeOSType("????") || creator == static_cast<unsigned long>(-1);
    if (empty)
        return fnfErr;
    const FSSpec target = AliasFileToFSSpec(aliasFile);
    const short result = LaunchApplicationByFSSpec(target, false, show);
    NSLog("myJumpToApp: launching the camera application \"%s\": %d", CStr255_AC(target.name).ToUtf8().c_str(), result);
    return result;
}

} // namespace

short myJumpToApp(FSSpec* folder, bool show)
{
    if (!folder)
        return paramErr;
    bool empty = false;
    short result = launchRemembered(*folder, show, empty);
    if (result == noErr)
        return noErr;
    // An empty folder gives fnfErr rather than resNotFound, so the flag is tested too. Any other
    // launch error goes straight back without asking the operator.
    if (!empty && result != resNotFound)
        return result;
    CStr255_AC chosenName;
    // On a cancel, result still holds the error of the first attempt.
    if (!ChooseCameraApplication(FSSpec {}, kCameraAppNameLength, chosenName))
        return result;
    return launchRemembered(*folder, show, empty);
}
