#pragma once
// Naming the files the CD and flash outputs write, and the windows of their
// save-file settings: the settings window of one canvas (view resource
// 1294, class TCDWritePrefWindow), posed modally, and the small CD-write
// window TCDWriteWindow that redraws itself whole when activated or
// clicked. Main thread only.

#include "printers/CDWritePrefs.h"

#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"
#include "framework/Window.h"

struct tNewCanvasSizesVersion14;

inline constexpr short kSaveFileSettingsWindowID = 1294;
// The destinations of a CD item (the 'path' pop-up of printer type 22).
inline constexpr short kCDDestinationMenuID = 1120;
// The longest name (without extension) given to a file on a CD or card.
inline constexpr unsigned char kMaxCDWriteNameLength = 23;

// The file name, without extension, of a file written for `canvas` with the
// setting `pref`, by its naming method: 1 the base name, 2 the canvas's
// name, 3 the current image's file name without extension, 4 the canvas's
// name, "_" and the current image's name without extension, 5 the date and
// time ("YYYYMMDD_" and hours without a leading zero, minutes, seconds);
// any other the base name. Cut to its first 23 bytes. Empty for a null
// setting.
CStr255_AC getCDWriteName(const tNewCanvasSizesVersion14* canvas, const tSaveFilePref* pref);

// Edits `pref` in the settings window, posed modally; the record changes
// only when the window is dismissed with 'ok  '. For printer type 22 the
// destination pop-up takes menu 1120. True when the record was changed
// ('ok  '), false on a cancel or when the window cannot be made.
bool goToSaveFilePrefSettingsWindow(tSaveFilePref* pref, short printerType);

// The settings window: a file type chosen in 'frmt' puts its extension into
// 'exte' and shows the rendering group 'vw02' only for types other than 1
// (copy the file); event 26 applies the same rule to the current type; a
// naming method chosen in 'nmtp' shows the base-name group 'view' only for
// method 1.
class TCDWritePrefWindow : public TWindow {
public:
    TCDWritePrefWindow() = default;
    TCDWritePrefWindow(const TCDWritePrefWindow&) = default;
    TCDWritePrefWindow* Clone() const override { return new TCDWritePrefWindow(*this); }

    void DoEvent(EventNumber number, TEventHandler* source, TEvent* event) override;
};

class TCDWriteWindow : public TAlignWindow {
public:
    TCDWriteWindow() = default;
    TCDWriteWindow(const TCDWriteWindow&) = default;
    TCDWriteWindow* Clone() const override { return new TCDWriteWindow(*this); }

    void Activate(bool entering) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

void RegisterCDWriteWindowClasses();
