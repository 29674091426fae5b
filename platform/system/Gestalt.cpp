/*
 * Answers system queries with constants chosen by selector, without looking at the real system
 * except for one log line. Both public functions write that line first through LogRealSystemOnce,
 * which call_once keeps to a single entry even with several threads.
 */
#include "system/Gestalt.h"

#include "base/MacErrors.h"
#include "system/Log.h"

#include <mutex>
#include <sys/utsname.h>

namespace {

void LogRealSystemOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        utsname u {};
        if (::uname(&u) == 0)
            NSLog("system: %s %s %s %s (answering as Mac OS X 10.14.6)", u.sysname, u.release, u.version, u.machine);
        else
            NSLog("system: unknown (answering as Mac OS X 10.14.6)");
    });
}

} // namespace

OSErr Gestalt(OSType selector, long* response)
{
    LogRealSystemOnce();
    if (!response)
        return paramErr;
    switch (selector) {
    // The packed form has one hexadecimal digit for the minor version, so 0x1050 reads as 10.5.0;
    // the separate selectors below answer 10, 14 and 6.
    case gestaltSystemVersion:
        *response = 0x1050;
        return noErr;
    case gestaltSystemVersionMajor:
        *response = 10;
        return noErr;
    case gestaltSystemVersionMinor:
        *response = 14;
        return noErr;
    case gestaltSystemVersionBugFix:
        *response = 6;
        return noErr;
    case gestaltQuickTime:
        *response = 0x07608000; // QuickTime 7.6.8
        return noErr;
    case gestaltColorMatchingVersion:
        *response = 0x0450; // ColorSync 4.5
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}

QString operatingSystemVersionString()
{
    LogRealSystemOnce();
    return QStringLiteral("Version 10.14.6");
}
