#pragma once
// The barcode-card import (the start-sitting folder naming 5 with the file
// kind): the card's pictures are collected in "VORL TEMP FOLDER" beside the
// application, the barcode companion ("Vorl-Barcode", 'barc') matches them
// with the scanned customer numbers, and the application's last step makes
// the sitting folder and copies the matched pictures into it.
//
// Window 8001 asks the operator to get the barcode unit ready before the
// card is searched; window 8002 ('bcwd') covers the screen while the
// companion works and ends when the application, on the companion's report,
// presses its 'but1' (the application's barcode event handling). Main
// thread only.

#include "capture/FindFlashCardWindow.h"

#include "files/Files.h"

class TDummyCameraHandler;

inline constexpr short kBarcodeStartWindowID = 8001;
inline constexpr short kBarcodeWaitWindowID = 8002;
inline constexpr char kBarcodeTempFolderName[] = "VORL TEMP FOLDER";

// The waiting windows of the import: while open they let pending events run
// on their idle calls (every 10 ticks), so the companion's events arrive;
// 'ok  ' brings the companion to the front, then ends the window as any of
// its buttons does.
class TCheck4AppleEventsWindow : public TCardWindow {
public:
    TCheck4AppleEventsWindow() = default;
    TCheck4AppleEventsWindow(const TCheck4AppleEventsWindow&) = default;
    TCheck4AppleEventsWindow* Clone() const override { return new TCheck4AppleEventsWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    bool DoIdle(IdlePhase phase) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

extern const char* const ClassName_TCheck4AppleEventsWindow;
TView* _DefaultConstructor_TCheck4AppleEventsWindow();

// What the application gives the import at start-up (the application's
// layer connections): the two flags the companion's report sets, and its
// last step (DoFinalStep: the sitting folder made and the matched pictures
// copied in; 0 on success). Without them the import refuses to start.
struct BarcodeImportConnections {
    short* done { nullptr };
    bool* aborted { nullptr };
    short (*finalStep)() { nullptr };
};
void setBarcodeImportConnections(const BarcodeImportConnections& connections);

// The input preferences' kind is 'file' and the start-sitting folder naming
// is 5.
bool isBarcodeCardImport();

// "VORL TEMP FOLDER" beside the application, made when missing, in folder-id
// form (its own id in parID); parID -9999 when it cannot be had.
FSSpec barcodeTempFolder();

// Before the card is searched: the temp folder made (or reused) and emptied,
// the flags cleared; a running companion is refused ("Barcode App is
// running; please quit it!"); window 8001 runs modally. 0 on its 'ok  ',
// -1 otherwise.
short prepareBarcodeCardImport();

// After the card was loaded into the temp folder: hands the folder to the
// companion, waits in window 8002 for its report and, unless it aborted,
// runs the application's last step and lists the sitting folder's pictures.
// Always -1: the sitting start ends here (the messages tell why when it
// failed).
short runBarcodeCardImport(TDummyCameraHandler& handler);
