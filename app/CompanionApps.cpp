/*
 * Reaches companion programs and documents from the application: sends an event, selects a window,
 * looks up a running companion and opens files through the workspace. The manual goes through the
 * general file opener, which turns each FSSpec into a path and then a file URL. Errors come back
 * as codes, while a manual that cannot be opened is also reported to the operator.
 */
#include "app/CompanionApps.h"

#include "foundation/Messages.h"

#include "base/MacErrors.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "system/Workspace.h"

#include <QUrl>
#include <QWidget>

#include <sys/stat.h>

short mySendDummyEvent(unsigned long id)
{
    return SendAppleEvent(MakeOSType("barc"), MakeOSType("ZARe"), static_cast<OSType>(id), PlistValue::Dictionary(), false, 0);
}

short MyBringApplicationToFront(unsigned long creator, unsigned long)
{
    // For 'ZARe' the first shown window of this program is selected, and the answer is noErr even
    // when none is shown.
    if (creator == MakeOSType("ZARe")) {
        const std::vector<TWindow*> windows = GetWindowList();
        for (TWindow* window : windows) {
            if (window->IsShown()) {
                window->Select();
                return noErr;
            }
        }
        return noErr;
    }
    return RunningCompanionBusName(static_cast<OSType>(creator)).empty() ? procNotFound : noErr;
}

OSErr FinderLaunch(long count, FSSpec* files)
{
    if (count <= 0 || !files)
        return paramErr;
    OSErr result = noErr;
    // A failure does not stop the loop. If the second and third of three files fail, both are
    // still tried and the second one's error is returned.
    for (long i = 0; i < count; ++i) {
        std::string path;
        OSErr error = FSSpecToPath(files[i], path);
        if (error == noErr && !WorkspaceOpenURL(QUrl::fromLocalFile(QString::fromStdString(path)).toString()))
            error = -1;
        if (error != noErr && result == noErr)
            result = error;
    }
    return result;
}

bool LaunchVorlOperationManual()
{
    const std::string path = GetApplicationFolderPath() + "/VORL Operations Manual/VORL Manual.pdf";
    struct stat st {};
    FSSpec manual {};
    // Only a regular file counts as the manual, so a folder of that name is reported as not found.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || PathToFSSpec(path, &manual) != noErr) {
        SysBeep(1);
        SysBeep(1);
        DisplayNormalMessage("Sorry - Unable To Find:\r'~\\VORL Operations Manual\\VORL Manual.pdf'!");
        return false;
    }
    if (FinderLaunch(1, &manual) != noErr) {
        SysBeep(1);
        SysBeep(1);
        DisplayNormalMessage("Sorry - Problem with Opening:\r'~\\VORL Operations Manual\\VORL Manual.pdf'!");
        return false;
    }
    return true;
}
