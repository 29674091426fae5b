#pragma once
// Switching the desktop printer before a canvas goes through the system
// print path: the script "toggleChooserScript" of the scripts folder.

// When the system-printer preference doToggleChooserPrinters is on, runs
// "toggleChooserScript" of the scripts folder (ExecuteScript: after the
// current event); otherwise does nothing.
void doScript_ToggleDeskTopPrinters();
