#pragma once
// The studio's scripts: compiled scripts of the scripts folder ("VORL
// SCRIPTS FOLDER ƒ") and the point-of-sale launch script "LaunchPOS.txt".
// Here a script is an executable file, run with an argument vector (no
// shell); one that the group or others may write, or that this user does not
// own, is refused (BundleScripts' one check).

#include "files/CFSSpec_AC.h"

#include "framework/Command.h"

#include <string>

// How long a script may run before it is ended (milliseconds).
inline constexpr int kScriptTimeLimitMs = 30000;

// The command that runs a script of the scripts folder from the event loop.
class TExecuteScriptCommand : public TCommand {
public:
    explicit TExecuteScriptCommand(const std::string& path);
    void DoIt() override;

private:
    std::string fPath;
};

// Runs the compiled script `script` after the current event (a posted
// command; at once when there is no application object): the caller learns
// nothing of its outcome. A missing file does nothing; a refused or
// non-executable one shows "Unble to execute script sucessfully!" and is not
// run.
void ExecuteScript(CFSSpec_AC script);

// Runs a script of the scripts folder at once and waits for it (at most
// kScriptTimeLimitMs): its exit status, -1 when it did not run or end
// normally; fnfErr when the file is missing. For the hand-offs that need the
// script to have run before they go on.
int RunScriptAtOnce(CFSSpec_AC script);

// "<application folder>/VORL MISCELLANEOUS FOLDER ƒ/VORL SCRIPTS FOLDER
// ƒ/LaunchPOS.txt".
std::string PointOfSaleLaunchScriptPath();

// Runs the point-of-sale launch script: when "LaunchPOS.txt" is an executable
// that passes the check, it is run and waited for (at most
// kScriptTimeLimitMs), and its exit status and output are logged. Otherwise
// the default script's work is done: the point-of-sale application ('FB3a')
// is started when it does not run and brought to the front. Nothing is shown
// to the operator.
void testCocoaScript1();
