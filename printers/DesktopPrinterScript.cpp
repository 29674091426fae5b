/*
 * Builds the file spec of a script in the scripts folder and hands it to ExecuteScript, but only
 * while the preference switch is nonzero.
 */
#include "printers/DesktopPrinterScript.h"

#include "printers/ChooserPrefs.h"

#include "foundation/AppFolders.h"
#include "foundation/AppleScripts.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

void doScript_ToggleDeskTopPrinters()
{
    if (getMyChooserPrefs()->doToggleChooserPrinters == 0)
        return;
    FSSpec script {};
    FSMakeFSSpec(gScriptFolder.vRefNum, gScriptFolder.parID, CStr255_AC("toggleChooserScript").Data(), &script);
    ExecuteScript(CFSSpec_AC(script));
}
