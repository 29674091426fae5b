#pragma once
// The Output Canvases panel of the preferences window (view resource 1045):
// the operator picks a printer of menu 1008 in 'prtr', walks the 40 canvases
// of its table in 'size' (menu 1004, filled here) and edits the canvas shown
// in place: name, use, mirror, grey, sepia, old-time photo, dpi, print mode,
// pages, repeat, the minimum of marked images, the template link, and the
// printer's settings window for the canvas ('pset'). 'usep' is the printer's
// use flag. The controls reach the canvas when another canvas or printer is
// chosen and when the panel goes away (not while the preview window of a
// sitting is open: then only 'usep' is kept). Main thread only.
//
// The class also holds the stream form of one canvas (WriteTo/ReadFrom),
// which the preference store uses without a panel.

#include "prefs/PreferencePanel.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

class CStream_AC;
struct tNewCanvasSizesVersion14;
struct tSaveFilePref;

// The scratch texts of the panel: the canvas popup's title and the name
// field's text as they were when the field became the target, or after the
// last change typed ("a" and "b" at start-up).
extern CStr255_AC gTestText;
extern CStr255_AC gPopText;

// The canvas popup's text for a separator canvas (a name beginning "-").
inline constexpr const char* kCanvasSeparatorItemText = "\xA5 ---  Line Separator  --- \xA5"; // MacRoman bullets
inline constexpr const char* kUnlinkedTemplateText = "< Please Link A Template Definition >";
inline constexpr const char* kNotAValidFileText = "Not a valid File";

// The save-file setting of canvas n (0-40) of the floppy and USB printer
// (type 4); the sittings layer keeps that group and gives it at start-up.
using FloppySaveFileSettingSource = tSaveFilePref* (*)(short canvas);
void setFloppySaveFileSettingSource(FloppySaveFileSettingSource source);

class TPopup;

// Fills a canvas popup with the 40 canvases of the printer type's table, in
// table order (a separator canvas as kCanvasSeparatorItemText, greyed: it
// is no canvas to choose), and sets it
// back to the item it showed (1 when it had none), kept within 1 to 40.
// Nothing happens for a popup without a menu or a type without a table.
void FillCanvasPopup(TPopup* canvases, short printerType);

class TCanvasPrefs : public TPreferencesView {
public:
    TCanvasPrefs() = default;
    TCanvasPrefs(const TCanvasPrefs& other);
    // Unless the preview window of a sitting is open, the controls go into
    // the canvas shown; then 'usep' into the printer's use flag.
    ~TCanvasPrefs() override;
    TCanvasPrefs* Clone() const override { return new TCanvasPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Shows the current printer (type 1 when none is chosen) and its current
    // canvas when that canvas belongs to the printer's table, else canvas 1.
    void DoPostCreate(TDocument* itsDocument) override;
    // The factory canvases of the printer shown: from the factory preference
    // list, else from the printer's factory function (with the media or
    // print-to-file set records it owns); the printer offered again.
    void SetFactorySettings() override;
    void Revert() override { }
    void ViewsEnable(bool enable) override;

    // Fills the canvas popup with the 40 canvases of the printer of item
    // `item` of the printer popup, keeping its current item.
    void SetupCanvasMenu(short item);
    // Shows the canvas chosen in the popups.
    void SetSettings();
    // Stores the controls into the canvas shown.
    void GetSettings();

    tNewCanvasSizesVersion14* GetCanvas() const { return fCanvas; }
    short GetPrinterType() const { return fPrinterType; }

    // The stream form of one canvas (at most 176 bytes): the items in their
    // fixed order through the stream's filter, the link's name as 64 raw
    // bytes. Reading raises CMacException_AC(-50) for a string longer than 31
    // characters and turns every pageOrientation but 99 into 0. The third
    // argument is not used.
    static void WriteTo(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, short unused);
    static void ReadFrom(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, short unused);

private:
    // 'file' shows the link's name when the template is found in the
    // templates folder (which re-bases the link), else the unlinked text.
    void ShowTemplateLink();
    void ChooseTemplate();
    void OpenPrinterSettings();
    void StoreUsePrinter();

    tNewCanvasSizesVersion14* fCanvas { nullptr };
    SInt16 fPrinterItem { 0 };
    SInt16 fPrinterType { 0 };
};

void RegisterCanvasPrefsClasses();
