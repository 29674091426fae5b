#pragma once
// The registry of companion applications (Resources/companions.json): each
// has a signature (empty for those that are known by name only), a bundle
// name and the session-bus name it owns while it runs. Its executable is
// "<application folder>/<name>.app/<name>".
//
// The registry is what inbound messages are checked against: a message that
// claims to come from a companion is taken only from the connection that
// currently owns that companion's bus name.

#include "base/MacTypes.h"

#include <functional>
#include <string>
#include <vector>

// A process of the platform's process list: here a running companion (or this
// application), its serial number the process id of the connection that owns
// its bus name.
struct ProcessSerialNumber {
    UInt32 highLongOfPSN { 0 };
    UInt32 lowLongOfPSN { 0 };
};

struct CompanionApp {
    OSType signature { 0 }; // 0: known by name only
    std::string name;       // bundle name without ".app"
    std::string busName;    // as written in the registry (see CompanionBusName)
    // Further names its process goes by ("processNames", optional), besides
    // the bundle name.
    std::vector<std::string> processNames;
};

// The registry, read from the bundle's resources (again after the bundle's
// caches were reset). An invalid file is logged and gives an empty registry.
const std::vector<CompanionApp>& GetCompanionApps();
std::vector<const CompanionApp*> FindCompanionsBySignature(OSType signature);
// The companion whose bundle name is `name`, with or without ".app".
const CompanionApp* FindCompanionByName(const std::string& name);

// "<application folder>/<name>.app/<name>".
std::string CompanionExecutablePath(const CompanionApp& app);

// Whether the process `pid` may speak for the companion `app`: this
// application's own process, a process running the installed companion's
// executable (CompanionExecutablePath, links resolved), or a process this
// application started (RememberStartedProcess) that still runs the program it
// was started with. Anything else is refused; each refused process is logged
// once.
bool IsCompanionProcess(long pid, const CompanionApp& app);
// Records a process this application started from `executable`.
void RememberStartedProcess(long pid, const std::string& executable);

// The bus names actually used: the registry's (or this application's own,
// from CFBundleIdentifier) followed by the suffix tests set, so that tests
// running side by side on one session bus do not meet.
std::string CompanionBusName(const CompanionApp& app);
std::string OwnBusName();
void SetMessagingBusNameSuffix(const std::string& suffix);
std::string MessagingBusNameSuffix();

// Starting an application bundle of the application folder's kind
// ("<folder>/<name>.app", its executable "<name>" inside), detached, with an
// argument vector. An application started hidden gets the single argument
// kHiddenLaunchArgument: it opens no window and does not take the front.
inline constexpr const char* kHiddenLaunchArgument = "--hidden";

// Starts the bundle's executable: fnfErr (-43) when the bundle or its
// executable is missing, resNotFound (-192) when the executable is not a
// runnable file, memFullErr (-108) when the system has no room for the
// process, ioErr otherwise. noErr when the process started.
OSErr LaunchApplicationBundle(const std::string& bundlePath, bool hidden);

// Tests replace what starts the executable (null restores the real start);
// the launcher is called with the executable's path once the bundle was
// found, and answers as LaunchApplicationBundle does.
using ApplicationStarter = std::function<OSErr(const std::string& executable, bool hidden)>;
void SetApplicationStarter(ApplicationStarter starter);

// Starts an executable file that is not a bundle (an application the operator
// chose), detached, with `arguments` as its argument vector (argv[1..]). The
// codes of LaunchApplicationBundle: fnfErr when it is missing, resNotFound
// when it is not a runnable file.
OSErr StartApplicationExecutable(const std::string& executable, const std::vector<std::string>& arguments);
