#pragma once
// What the application does with the Apple events of its companions (the
// numbers of Resources/scripting.json); the barcode application's answers
// during a sitting start set gAbortOperation and gBarcodeAppDone.

class TAppleEvent;
class TWindow;

// True for numbers 1801 to 1809 (whatever it then does); false for any
// other number, which it ignores.
bool DoHandleDoScriptCommandFromBarcodeApp(long number, TAppleEvent* event);

// The front window of the application (floating windows aside), or null.
TWindow* GetFrontAppWindow();
