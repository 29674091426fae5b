/*
 * Runs the studio's script files, either later from the event loop or at once while the caller
 * waits, and brings the point-of-sale application forward. Posted and immediate runs meet in one
 * helper that applies the time limit and logs the result. The point-of-sale launch prefers its
 * script file and falls back to built-in steps when that file may not run.
 */
#include "foundation/AppleScripts.h"

#include "foundation/BundleScripts.h"
#include "foundation/CompanionApps.h"
#include "foundation/Messages.h"

#include "base/MacErrors.h"
#include "framework/Application.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {

constexpr OSType kPointOfSaleSignature = MakeOSType("FB3a");

// The default point-of-sale script, logged as its source when it stands in.
constexpr const char* kDefaultPointOfSaleScript = "tell application \"Tillwo\"\nactivate\nactivate\nend tell\n";

// How long the default script waits for a started point-of-sale application
// to come up before it asks it to come forward.
constexpr int kPointOfSaleStartWaitMs = 10000;

// Blocks until the script ends or the time limit passes. RunScriptFile repeats the permission
// checks, so a file changed since it was posted can still be turned down here, with -1.
int runNow(const std::string& path)
{
    std::string output;
    const int status = RunScriptFile(path, {}, kScriptTimeLimitMs, &output);
    NSLog("script [%s] ended with status %d", path.c_str(), status);
    if (!output.empty())
        NSLog("script [%s] output: %s", path.c_str(), output.c_str());
    return status;
}

// The default script: start the point-of-sale application when it does not
// run, wait until it is up, and bring it forward.
void runDefaultPointOfSaleScript()
{
    NSLog("testCocoaScript1 source:\n%s", kDefaultPointOfSaleScript);
    if (isAppRunning(kPointOfSaleSignature) == 0) {
        const OSErr launched = LaunchVorlRelatedApp(kVorlPointOfSaleApp);
        if (launched != noErr) {
            NSLog("testCocoaScript1: the point-of-sale application could not be started (%d)", launched);
            return;
        }
        // Polls every 20 ms for at most 10 seconds, on a steady clock so that a change of the
        // system time cannot stretch the wait. When the time runs out the activation is still
        // tried, and its result logged.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPointOfSaleStartWaitMs);
        while (isAppRunning(kPointOfSaleSignature) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const short result = MyBringApplicationToFront(kPointOfSaleSignature, MakeOSType("APPL"));
    if (result != noErr)
        NSLog("testCocoaScript1: error %d", result);
    else
        NSLog("testCocoaScript1: the point-of-sale application was activated");
}

} // namespace

TExecuteScriptCommand::TExecuteScriptCommand(const std::string& path)
    : TCommand(cNoCommand, nullptr, false, false, nullptr)
    , fPath(path)
{
}

void TExecuteScriptCommand::DoIt()
{
    runNow(fPath);
}

void ExecuteScript(CFSSpec_AC script)
{
    std::string path;
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone counts as present here and then
    // fails the check below, which shows the message instead of ending with a log line only.
    if (script.GetPOSIXPath(path) != noErr || ::lstat(path.c_str(), &st) != 0) {
        NSLog("ExecuteScript: no script [%s]", script.GetName().ToUtf8().c_str());
        return;
    }
    if (CheckScriptFile(path) != BundleScriptState::kFound || !IsExecutableFile(path)) {
        DisplayNormalMessage("Unble to execute script sucessfully!");
        return;
    }
    if (!gApplication) {
        runNow(path);
        return;
    }
    gApplication->PostCommand(new TExecuteScriptCommand(path));
}

int RunScriptAtOnce(CFSSpec_AC script)
{
    std::string path;
    struct stat st {};
    if (script.GetPOSIXPath(path) != noErr || ::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    // No check is needed here because runNow leads to one: a refused script gives -1, which stays
    // distinct from fnfErr (-43) and from exit statuses of 0 and up.
    return runNow(path);
}

std::string PointOfSaleLaunchScriptPath()
{
    return GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \xC6\x92/VORL SCRIPTS FOLDER \xC6\x92/LaunchPOS.txt";
}

void testCocoaScript1()
{
    const std::string path = PointOfSaleLaunchScriptPath();
    // Only a file that may not run leads to the default steps. A script that ran and failed has
    // its status logged and ends the work here.
    if (CheckScriptFile(path) == BundleScriptState::kFound && IsExecutableFile(path)) {
        NSLog("testCocoaScript1 source: [%s]", path.c_str());
        std::string output;
        const int status = RunScriptFile(path, {}, kScriptTimeLimitMs, &output);
        NSLog("testCocoaScript1: status %d", status);
        NSLog("testCocoaScript1: output [%s]", output.c_str());
        return;
    }
    runDefaultPointOfSaleScript();
}
