#include "foundation/CompanionApps.h"

#include "foundation/VorlRunning.h"
#include "foundation/Messages.h"

#include "base/MacErrors.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Companions.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "system/Workspace.h"

#include <QUrl>
#include <QWidget>

#include <sys/stat.h>

short LaunchApplicationByFSSpec(FSSpec app, bool showMessages, bool show)
{
    // An application whose folder cannot be found is a file not found.
    std::string path;
    const OSErr pathResult = FSSpecToPath(app, path);
    const OSErr result = pathResult == noErr || pathResult == fnfErr ? LaunchApplicationBundle(path, !show) : OSErr(fnfErr);
    if (showMessages && result != noErr && result != -49) {
        switch (result) {
        case memFullErr:
            DisplayNormalMessage(CStr255_AC::FromUtf8("Not enough Memory Available to Start Application…").Data());
            break;
        case fnfErr:
        case resNotFound:
            DisplayNormalMessage(CStr255_AC::FromUtf8("Could not launch Application because file not found…").Data());
            break;
        default: {
            CStr255_AC number;
            NumToString(result, number);
            DisplayNormalMessage(CStr255_AC("Could not launch Application because an Error occurred   ").Data(), number.Data());
            break;
        }
        }
    }
    return result;
}

short isAppRunning(unsigned long creator)
{
    const OSType signature = static_cast<OSType>(creator);
    if (signature == MakeOSType("ZARe"))
        return isVorlRunning() ? 2 : 1;
    return static_cast<short>(RunningCompanionBusNames(signature).size());
}

short mySendDummyEvent(unsigned long id)
{
    return SendAppleEvent(MakeOSType("barc"), MakeOSType("ZARe"), static_cast<OSType>(id), PlistValue::Dictionary(), false, 0);
}

short MyBringApplicationToFront(unsigned long creator, unsigned long)
{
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
