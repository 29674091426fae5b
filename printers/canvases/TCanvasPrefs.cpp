/*
 * Edits the canvas records of a printer in place: fCanvas points into the chosen printer's table,
 * SetSettings loads the controls from it and GetSettings stores them back. A popup choice reaches
 * DoEvent, which stores into the old canvas, refills the canvas popup and then loads the new
 * canvas. That order matters, because loading moves fCanvas and overwrites the controls. The
 * printer's type number, found from its popup text, selects the canvas table, the factory function
 * and the settings window. The use flag belongs to the printer, so it travels separately through
 * gUsePrinter.
 */
#include "printers/canvases/TCanvasPrefs.h"

#include "printers/CDWritePrefs.h"
#include "printers/CDWriteWindows.h"
#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/PrintToFileSettingsWindow.h"
#include "printers/canvases/CanvasEditWindow.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/FactoryCanvases.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/media/MediaSettingsWindows.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PanelControls.h"
#include "prefs/PreferenceStore.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstring>

CStr255_AC gTestText("a");
CStr255_AC gPopText("b");

namespace {

constexpr IDType kPrinterPopup = MakeOSType("prtr");
constexpr IDType kCanvasPopup = MakeOSType("size");
constexpr IDType kName = MakeOSType("name");
// The trailing space is part of the identifier, since these codes are four characters long; "dpi "
// below is the same.
constexpr IDType kUseCanvas = MakeOSType("use ");
constexpr IDType kUsePrinter = MakeOSType("usep");
constexpr IDType kMirror = MakeOSType("mirr");
constexpr IDType kGrey = MakeOSType("colr");
constexpr IDType kResolution = MakeOSType("dpi ");
constexpr IDType kPrintMode = MakeOSType("prnt");
constexpr IDType kPages = MakeOSType("page");
constexpr IDType kRepeat = MakeOSType("rpea");
constexpr IDType kMarkedGroup = MakeOSType("view");
constexpr IDType kMinimumMarked = MakeOSType("minm");
constexpr IDType kLink = MakeOSType("link");
constexpr IDType kLinkedFile = MakeOSType("file");
constexpr IDType kSepia = MakeOSType("cpia");
constexpr IDType kOldTimePhoto = MakeOSType("otph");
// The button that opens the printer's settings window for the canvas.
constexpr IDType kPrinterSettingsButton = MakeOSType("pset");
// This control and the spooler folder and pass printing ones below may be absent from a panel, so
// the code asks PanelHasControl before it stores their values.
constexpr IDType kPriority = MakeOSType("prio");
constexpr IDType kPriorityLabel = MakeOSType("spst");
constexpr IDType kSpoolerFolder = MakeOSType("spfl");
constexpr IDType kPassPrinting = MakeOSType("pass");

constexpr unsigned long kPreviewWindowID = MakeOSType("prev");
constexpr OSType kTemplateFileType = MakeOSType("tmpl");
constexpr short kChooseTemplatePrompt = 5; // of string list 4112

// The print mode is stored as the popup's item number, so these two values are both items of
// 'prnt' and values of templateMode1.
constexpr short kMarkedImagesMode = 2;
constexpr short kAllImagesMode = 3;

// Null until the source is set; OpenPrinterSettings then opens nothing for type 4.
FloppySaveFileSettingSource gFloppySaveFileSetting = nullptr;

// Gives null for a null view, a missing subview and a subview of another class alike, so one test
// by the caller covers all three.
template <class T>
T* Find(const TView* view, IDType id)
{
    return view ? dynamic_cast<T*>(view->FindSubView(id)) : nullptr;
}

// A source that is not a view gives 0, which equals none of the control identifiers above, so
// DoEvent's comparisons simply fail for it.
IDType SourceID(TEventHandler* source)
{
    const auto* view = dynamic_cast<const TView*>(source);
    return view ? view->GetIdentifier() : 0;
}

// These eight types share one kind of settings record. The same numbers are listed in
// RunFactoryFunction and must be kept in step with this test.
bool IsPrintToFileSetPrinter(short type)
{
    return (type >= 25 && type <= 28) || (type >= 49 && type <= 52);
}

// Decides whether the settings button is shown. The ranges match what OpenPrinterSettings can
// open: 4 and 22 by their own branches, the print-to-file sets by theirs, and the remaining types
// by a case in OpenMediaWindow. A type added there needs adding here too, or its button stays
// hidden.
bool HasPrinterSettingsWindow(short type)
{
    return type == 4 || type == 9 || type == 11 || type == 15 || type == 16 || (type >= 21 && type <= 33)
        || (type >= 36 && type <= 58);
}

// The printer's name in the popup shows which type it is (names of list 4002).
short PrinterTypeOfItem(const TPopup* printers, short item)
{
    if (!printers)
        return 0;
    CStr255_AC name;
    printers->GetItemText(item, name);
    return GetPrinterTypeFromMenu(name);
}

// Index 1 is the first character of a Pascal string, as index 0 holds the length. The length test
// comes first so that an empty name counts as an ordinary canvas and no leftover byte is examined.
bool IsSeparatorCanvas(const tNewCanvasSizesVersion14& canvas)
{
    const CStr255_AC name(canvas.name);
    return name.Length() > 0 && name[1] == '-';
}

// The replacement text exists in the menus alone; the record keeps its own name, which is what the
// name field shows.
CStr255_AC CanvasItemText(const tNewCanvasSizesVersion14& canvas)
{
    if (IsSeparatorCanvas(canvas))
        return CStr255_AC(kCanvasSeparatorItemText);
    return CStr255_AC(canvas.name);
}

CStr255_AC LinkName(const tNewCanvasSizesVersion14& canvas)
{
    return CStr255_AC(canvas.templateInfo.templateFile.name);
}

// The factory function of a printer type and the records that belong to the
// printer; false for a type without one.
bool RunFactoryFunction(short type)
{
    switch (type) {
    case 1: doSony8800FactorySettings(); return true;
    case 2: doSony5500FactorySettings(); return true;
    case 3: doSony1500FactorySettings(); return true;
    case 4: doFloppyWriteFactorySettings(); return true;
    case 5: doKodak8600XLSFactorySettings(); return true;
    case 6: doKodakDS8650FactorySettings(); return true;
    case 7: doKodakDS8657FactorySettings(); return true;
    case 8: doOSPrintCenterFactorySettings(); return true;
    case 9:
        doSonyR150FactorySettings();
        setSonyDR150MediaTypePrefToFactoryDefaults(getMyUPDR150Prefs());
        return true;
    case 10: doSony8800dpi300FactorySettings(); return true;
    case 11:
        doMitsubishi9000FactorySettings();
        setMyMitsubishi9000MediaPrefToFactoryDefaults(getMyMitsubishi9000MediaPrefs());
        return true;
    case 12: doPictrography3000FactorySettings(); return true;
    case 13: doPictrography4000FactorySettings(); return true;
    case 15: doCHCS1245FactorySettings(); return true;
    case 16: doCHCS9045FactorySettings(); return true;
    case 17: doPrint2FileFactorySettings(); return true;
    case 18: doSonyD50FactorySettings(); return true;
    case 19: doFujiNC600FactorySettings(); return true;
    case 20: doPictrography3500FactorySettings(); return true;
    case 21:
        doSonyR100FactorySettings();
        setSonyDR100MediaTypePrefToFactoryDefaults(getMyUPDR100Prefs());
        return true;
    case 22: doCDWriteFactorySettings(); return true;
    case 23:
        doMitsubishiFactorySettings();
        setMyMitsubishiPrefToFactoryDefaults(getMyMitsubishiPrefs());
        return true;
    case 24:
        doKodak6800Settings();
        setMyKodak6800MediaPrefToFactoryDefaults(getMyKodak6800MediaPrefs());
        return true;
    case 25: case 26: case 27: case 28: case 49: case 50: case 51: case 52:
        doPrintToFileSetFactorySettings(type);
        setMyPrint2FileSetPrefToFactoryDefaults(getMyPrint2FileSetPref(type), type);
        return true;
    case 29:
        doKodak8500FactorySettings();
        setMyKodak8500MediaPrefToFactoryDefaults(getMyKodak8500MediaPrefs());
        return true;
    case 30: doNoritsuNetOrderFactorySettings(); return true;
    // Types 31, 32 and 36 overlap with others. Type 31 resets the media records of type 11 as well
    // as its own, while 32 and 36 share a factory function, told apart by its argument, but have
    // separate media records.
    case 31:
        doMitsubishi9550FactorySettings();
        setMyMitsubishi9000MediaPrefToFactoryDefaults(getMyMitsubishi9000MediaPrefs());
        setMyMitsubishi9550MediaPrefToFactoryDefaults(getMyMitsubishi9550MediaPrefs());
        return true;
    case 32:
        doMitsubishi3020FactorySettings(type);
        setMyMitsubishi3020MediaPrefToFactoryDefaults(getMyMitsubishi3020MediaPrefs());
        return true;
    case 36:
        doMitsubishi3020FactorySettings(type);
        setMyMitsubishi3020MediaPrefToFactoryDefaults(getMyMitsubishi3020DAUMediaPrefs());
        return true;
    case 33: doKodak9810FactorySettings(); return true;
    case 34: doSonyUPD75FactorySettings(); return true;
    case 37: doSonyCX1FactorySettings(); return true;
    case 38: doOlmecOP800FactorySettings(); return true;
    case 40: doCHCS2145FactorySettings(); return true;
    case 41: doSonyUPGR700FactorySettings(); return true;
    case 43:
        doMitsubishi9800FactorySettings();
        setMyMitsubishi9800MediaPrefToFactoryDefaults(getMyMitsubishi9800MediaPrefs());
        return true;
    default: return false;
    }
}

// The media window of a printer type on entry n of its set; false for a
// type without one.
bool OpenMediaWindow(short type, short n)
{
    // The null test must come before the indexing, since a set may be missing. The index n is used
    // as it is, without subtracting 1.
    auto entry = [n](tDefaultMediaTypePref* set) { return set ? &set->entries[n] : nullptr; };
    tMediaTypePref* pref = nullptr;
    void (*open)(tMediaTypePref*) = nullptr;
    switch (type) {
    case 9: pref = entry(getMyUPDR150Prefs()); open = goToUPDR150PrefSettingsWindow; break;
    case 21: pref = entry(getMyUPDR100Prefs()); open = goToUPDR1000PrefSettingsWindow; break;
    case 37: pref = entry(getMyUPCX1Prefs()); open = goToUPCX1PrefSettingsWindow; break;
    case 39: pref = entry(getMyUPCR10LPrefs()); open = goToUPCR10LPrefSettingsWindow; break;
    case 41: pref = entry(getMyUPGR700MediaPrefs()); open = goToSonyUPGR700PrefSettingsWindow; break;
    case 42: pref = entry(getMyUPDR200Prefs()); open = goToUPDR200PrefSettingsWindow; break;
    case 11: pref = entry(getMyMitsubishi9000MediaPrefs()); open = goToMitsubishi9000MediaSettingsWindow; break;
    case 31: pref = entry(getMyMitsubishi9550MediaPrefs()); open = goToMitsubishi9000MediaSettingsWindow; break;
    case 43: pref = entry(getMyMitsubishi9800MediaPrefs()); open = goToMitsubishi9800MediaSettingsWindow; break;
    case 44: pref = entry(getMyMitsubishi3800MediaPrefs()); open = goToMitsubishi3800MediaSettingsWindow; break;
    case 32: pref = entry(getMyMitsubishi3020MediaPrefs()); open = goToMitsubishi3020MediaSettingsWindow; break;
    case 36: pref = entry(getMyMitsubishi3020DAUMediaPrefs()); open = goToMitsubishi3020MediaSettingsWindow; break;
    case 47: pref = entry(getMyMitsubishiCPD70DWMediaPrefs()); open = goToMitsubishiCPD70DWMediaSettingsWindow; break;
    case 53: pref = entry(getMyMitsubishiCPK60DWMediaPrefs()); open = goToMitsubishiCPP60DWMediaSettingsWindow; break;
    case 56: pref = entry(getMyMitsubishiCPD80DMediaPrefs()); open = goToMitsubishiCPD80DMediaSettingsWindow; break;
    case 57: pref = entry(getMyMitsubishiCPD90DMediaPrefs()); open = goToMitsubishiCPD90DMediaSettingsWindow; break;
    case 15: pref = entry(getMyCHCS1245MediaPrefs()); open = goToCHCS1245MediaPrefSettingsWindow; break;
    case 16: pref = entry(getMyCHCS9045MediaPrefs()); open = goToCHCS9045MediaPrefSettingsWindow; break;
    case 40: pref = entry(getMyCHCS2145MediaPrefs()); open = goToCHCS2145MediaPrefSettingsWindow; break;
    case 24: pref = entry(getMyKodak6800MediaPrefs()); open = goToKodak6800MediaPrefSettingsWindow; break;
    case 29: pref = entry(getMyKodak8500MediaPrefs()); open = goToKodak8500MediaPrefSettingsWindow; break;
    case 33: pref = entry(getMyKodak9810MediaPrefs()); open = goToKodak9810MediaPrefSettingsWindow; break;
    case 30: pref = entry(getMyNoritsuMediaPrefs()); open = goToNoritsuMediaPrefSettingsWindow; break;
    case 38: pref = entry(getMyOlmecOP800MediaPrefs()); open = goToOlmecOP800MediaPrefSettingsWindow; break;
    case 45: pref = entry(getMyDNPDS40MediaPrefs()); open = goToDNPDS40MediaSettingsWindow; break;
    case 46: pref = entry(getMyDNPDS80MediaPrefs()); open = goToDNPDS80MediaSettingsWindow; break;
    case 48: pref = entry(getMyDNPDSRX1MediaPrefs()); open = goToDNPDSRX1MediaSettingsWindow; break;
    case 54: pref = entry(getMyDNPDS620MediaPrefs()); open = goToDNPDS620MediaSettingsWindow; break;
    case 55: pref = entry(getMyDNPDS820MediaPrefs()); open = goToDNPDS820MediaSettingsWindow; break;
    case 58: pref = entry(getMyDNPQW410MediaPrefs()); open = goToDNPQW410MediaSettingsWindow; break;
    // This set has a record type of its own, which fits neither pref nor open, so the window is
    // opened here directly.
    case 23:
        if (tMitsubishiPref* set = getMyMitsubishiPrefs())
            goToMitsubishiPrefSettingsWindow(&set->entries[n]);
        return true;
    default: return false;
    }
    if (pref && open)
        open(pref);
    return true;
}

} // namespace

void setFloppySaveFileSettingSource(FloppySaveFileSettingSource source)
{
    gFloppySaveFileSetting = source;
}

// ---- TCanvasPrefs ----------------------------------------------------------------------------

TCanvasPrefs::TCanvasPrefs(const TCanvasPrefs& other)
    : TPreferencesView(other)
    , fCanvas(other.fCanvas)
    , fPrinterItem(other.fPrinterItem)
    , fPrinterType(other.fPrinterType)
{
}

// Both stores read the panel's controls, so they belong in this body, which runs before the base
// class destructor.
TCanvasPrefs::~TCanvasPrefs()
{
    if (!FindWindowWithIdentifier(kPreviewWindowID))
        GetSettings();
    StoreUsePrinter();
}

// Writes to the flag of fPrinterType, so it must run before SetupCanvasMenu moves that field to a
// newly chosen printer. The range test keeps type 0, the value before a printer is shown, out of
// the array. The control test matters because a missing box reads as off and would clear the flag.
void TCanvasPrefs::StoreUsePrinter()
{
    if (fPrinterType > 0 && fPrinterType < kUsePrinterFlagCount && PanelHasControl(this, kUsePrinter))
        gUsePrinter[fPrinterType] = GetPanelCheckBox(this, kUsePrinter, false) ? 1 : 0;
}

void TCanvasPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fPrinterItem = 1;
    // The global itself is corrected, not just a local copy, so code that reads it later also sees
    // type 1.
    if (gPrinterType <= 0 || gPrinterType > kLastPrinterTypeNumber)
        gPrinterType = 1;

    if (auto* printers = Find<TPopup>(this, kPrinterPopup)) {
        CStr255_AC name;
        GetStringFromPrinterType(gPrinterType, name);
        // Item numbers and type numbers are linked only by the printer's name, so the item is
        // searched by text. Without a match fPrinterItem stays 1.
        for (short item = 1; item <= printers->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            printers->GetItemText(item, text);
            if (text == name) {
                printers->SetCurrentItem(item, false);
                fPrinterItem = item;
                break;
            }
        }
    }
    // Must come before the canvas is looked up below, because this call sets fPrinterType and
    // fills the popup whose item is then chosen.
    SetupCanvasMenu(fPrinterItem);

    // The current canvas when it lies in the table shown (its table index is
    // its item: the popup lists all 40), else the first canvas. A current
    // canvas of another printer, or a separator, never leaves the popup
    // without a choice.
    if (auto* canvases = Find<TPopup>(this, kCanvasPopup)) {
        short item = 1;
        const tNewCanvasSizesVersion14* table = HasCanvasTable(fPrinterType) ? getThePrinterCanvas(fPrinterType) : nullptr;
        const tNewCanvasSizesVersion14* current = getCurrentCanvas();
        // Worked example: a current canvas at table + 4 gives item 5. The address table + 40 is
        // already past the end and leaves item 1.
        if (table && current && current >= table && current < table + kCanvasesPerTable)
            item = static_cast<short>(current - table + 1);
        canvases->SetCurrentItem(item, false);
    }
    // SetSettings reads the popup item just set and points fCanvas at that canvas, which
    // ShowTemplateLink then needs.
    SetSettings();
    ShowTemplateLink();
}

void FillCanvasPopup(TPopup* canvases, short printerType)
{
    if (!canvases || canvases->GetMenuID() < 1)
        return;
    // Read before the items are deleted, since the popup is the one place that holds the choice.
    // The table is also tested before the deletion, so a type without a table leaves the popup's
    // contents alone.
    const short kept = canvases->GetNumberOfItems() > 0 ? canvases->GetCurrentItem() : 1;
    const tNewCanvasSizesVersion14* table = getThePrinterCanvas(printerType);
    if (!table)
        return;
    canvases->DeleteAllItems();
    for (short n = 1; n <= kCanvasesPerTable; ++n)
        canvases->AppendItem(CanvasItemText(table[n - 1]));
    // A separator canvas is a line between canvases, not one to choose.
    for (short n = 1; n <= kCanvasesPerTable; ++n)
        canvases->SetItemEnabled(n, !IsSeparatorCanvas(table[n - 1]));
    // The kept number is set even when the canvas at that place is a separator; greying an item
    // does not move the choice.
    canvases->SetCurrentItem(std::clamp<short>(kept, 1, kCanvasesPerTable), true);
}

// Fills the popup and, when it is loaded, the menu kPanelCanvasMenu with the same texts in the
// same order. It does not touch fCanvas, so between this call and SetSettings the panel still
// edits the former canvas.
void TCanvasPrefs::SetupCanvasMenu(short item)
{
    auto* printers = Find<TPopup>(this, kPrinterPopup);
    auto* canvases = Find<TPopup>(this, kCanvasPopup);
    if (!printers || !canvases || canvases->GetMenuID() == 0)
        return;
    const short kept = canvases->GetNumberOfItems() > 0 ? canvases->GetCurrentItem() : 1;
    const short type = PrinterTypeOfItem(printers, item);
    // Leaving here keeps the former fPrinterType and the former items, so the two still agree.
    if (!HasCanvasTable(type))
        return;
    fPrinterType = type;
    const tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
    canvases->DeleteAllItems();
    MenuRef menu = GetMenuHandle(kPanelCanvasMenu);
    if (menu)
        DeleteAllMenuItems(menu);
    for (short n = 1; n <= kCanvasesPerTable; ++n) {
        const CStr255_AC text = CanvasItemText(table[n - 1]);
        canvases->AppendItem(text);
        if (menu) {
            // A placeholder first: AppendMenu reads its text as item syntax.
            AppendMenu(menu, CStr255_AC(" "));
            // Item n exists because the menu was emptied first and one item was appended per pass.
            // Setting the text this way keeps a name such as "4/6" whole, where AppendMenu would
            // take the slash as the start of a keyboard equivalent.
            SetMenuItemText(menu, n, text);
        }
    }
    setCanvasChanged(type, true);
    if (canvases->GetNumberOfItems() > 0)
        canvases->SetCurrentItem(kept, true);
}

// Loads the controls from the record that the two popups point to. Control values not yet stored
// are lost here, so a caller that wants to keep them runs GetSettings first.
void TCanvasPrefs::SetSettings()
{
    auto* printers = Find<TPopup>(this, kPrinterPopup);
    auto* canvases = Find<TPopup>(this, kCanvasPopup);
    if (!printers || !canvases)
        return;
    const short type = PrinterTypeOfItem(printers, printers->GetCurrentItem());
    if (!HasCanvasTable(type))
        return;
    const short index = canvases->GetCurrentItem();
    // Guards the index below: items count from 1 and the table from 0, so item 40 is table[39].
    if (index < 1 || index > kCanvasesPerTable)
        return;
    fPrinterType = type;
    // From here on GetSettings writes to this canvas, whatever the popups show later, until
    // SetSettings runs again.
    fCanvas = &getThePrinterCanvas(type)[index - 1];
    const tNewCanvasSizesVersion14& canvas = *fCanvas;
    const templateInfo& info = canvas.templateInfo;

    SetPanelText(this, kName, CStr255_AC(canvas.name));
    SetPanelCheckBox(this, kUseCanvas, canvas.useCanvas != 0);
    SetPanelCheckBox(this, kUsePrinter, type < kUsePrinterFlagCount && gUsePrinter[type] != 0);
    SetPanelCheckBox(this, kMirror, canvas.isMirror != 0);
    // The sense is reversed: the box says grey and the field says colour, so isColorPrint 0 shows
    // as ticked. GetSettings reverses it again.
    SetPanelCheckBox(this, kGrey, canvas.isColorPrint == 0);
    SetPanelValue(this, kResolution, info.dpi);
    SetPanelPopupItem(this, kPrintMode, info.templateMode1);
    // Pages are stored from 0 and popup items count from 1, so a stored 0 shows as item 1 and a
    // stored 2 as item 3. The print mode above needs no such shift.
    SetPanelPopupItem(this, kPages, static_cast<short>(info.doMultiplePages + 1));
    SetPanelCheckBox(this, kRepeat, info.repeatFiles != 0);
    const short mode = info.templateMode1;
    // Mode 2 shows the marked group and the repeat box, mode 3 the repeat box alone, and other
    // modes neither.
    ShowPanelControl(this, kMarkedGroup, mode == kMarkedImagesMode);
    ShowPanelControl(this, kRepeat, mode == kMarkedImagesMode || mode == kAllImagesMode);
    if (mode == kMarkedImagesMode)
        SetPanelValue(this, kMinimumMarked, info.minNumOfMarkedRequired);
    if (auto* button = Find<TView>(this, kPrinterSettingsButton)) {
        button->Show(HasPrinterSettingsWindow(type), true);
        // The enclosing view is redrawn because a button that was just hidden no longer paints the
        // area it covered.
        if (TView* enclosing = button->GetSuperView())
            enclosing->ForceRedraw();
    }
    // Both boxes are derived from the single canvasType value, which may also hold an arrangement
    // code; in that case neither is ticked.
    SetPanelCheckBox(this, kSepia, canvas.canvasType == kSepiaCanvasType);
    SetPanelCheckBox(this, kOldTimePhoto, canvas.canvasType == kOldTimePhotoCanvasType);
    if (PanelHasControl(this, kPriority)) {
        const bool shown = IsPrintToFileSetPrinter(type);
        ShowPanelControl(this, kPriority, shown);
        ShowPanelControl(this, kPriorityLabel, shown);
        // The value is loaded even when the popup is hidden. GetSettings tests whether the control
        // exists, not whether it is shown, so a hidden popup must hold this canvas's priority or
        // another canvas's would be stored.
        SetPanelPopupItem(this, kPriority, static_cast<short>(info.printPriority + 1));
    }
    // A stored folder below 2 shows as item 1, and the next store writes 1 back, so a record that
    // held 0 holds 1 after it has been shown and stored.
    if (PanelHasControl(this, kSpoolerFolder))
        SetPanelPopupItem(this, kSpoolerFolder, info.spoolerFolder > 1 ? info.spoolerFolder : 1);
    SetPanelCheckBox(this, kPassPrinting, info.pageOrientation == kCanvasPassPrinting);
}

// Writes to fCanvas and not to the canvas the popup shows, which lets DoEvent store the old canvas
// after the popup has already moved. Most reads pass the stored value as the fallback, so a
// control the panel lacks leaves its field's meaning unchanged. Before a canvas has been shown
// there is nothing to store into.
void TCanvasPrefs::GetSettings()
{
    if (!fCanvas)
        return;
    tNewCanvasSizesVersion14& canvas = *fCanvas;
    templateInfo& info = canvas.templateInfo;
    CStr255_AC name;
    if (GetPanelText(this, kName, name))
        CopyCanvasString(canvas.name, name); // its first 31 characters
    else
        CopyCanvasString(canvas.name, CStr255_AC());
    canvas.useCanvas = GetPanelCheckBox(this, kUseCanvas, canvas.useCanvas != 0) ? 1 : 0;
    canvas.isMirror = GetPanelCheckBox(this, kMirror, canvas.isMirror != 0) ? 1 : 0;
    canvas.isColorPrint = GetPanelCheckBox(this, kGrey, canvas.isColorPrint == 0) ? 0 : 1;
    info.dpi = static_cast<SInt16>(GetPanelValue(this, kResolution, info.dpi));
    // The mode is read first because it decides whether the minimum is stored. The test uses the
    // mode now in the popup, not the one in the record; with a mode other than 2 the record keeps
    // its former minimum.
    const short mode = GetPanelPopupItem(this, kPrintMode, info.templateMode1);
    if (mode == kMarkedImagesMode)
        info.minNumOfMarkedRequired = static_cast<SInt16>(GetPanelValue(this, kMinimumMarked, info.minNumOfMarkedRequired));
    info.templateMode1 = mode;
    // Undoes the shift made for display: item 3 is stored as 2. The fallback is shifted by one as
    // well, so a missing popup gives back the stored number.
    info.doMultiplePages = static_cast<SInt16>(GetPanelPopupItem(this, kPages, info.doMultiplePages + 1) - 1);
    info.repeatFiles = GetPanelCheckBox(this, kRepeat, info.repeatFiles != 0) ? 1 : 0;
    // The arrangement code stays unless a tone is switched. A missing box
    // counts as off.
    canvas.canvasType = CanvasTypeWithTones(canvas.canvasType, GetPanelCheckBox(this, kSepia, false),
                                            GetPanelCheckBox(this, kOldTimePhoto, false));
    if (PanelHasControl(this, kPriority))
        info.printPriority = static_cast<SInt16>(GetPanelPopupItem(this, kPriority, info.printPriority + 1) - 1);
    if (PanelHasControl(this, kSpoolerFolder))
        info.spoolerFolder = GetPanelPopupItem(this, kSpoolerFolder, info.spoolerFolder);
    // With the box present the field takes one of two values, so any other orientation in the
    // record becomes 0 when the box is off. Without the box the field is left alone.
    if (PanelHasControl(this, kPassPrinting))
        info.pageOrientation = GetPanelCheckBox(this, kPassPrinting, false) ? kCanvasPassPrinting : 0;
}

void TCanvasPrefs::ShowTemplateLink()
{
    if (!fCanvas) {
        SetPanelText(this, kLinkedFile, CStr255_AC(kUnlinkedTemplateText));
        return;
    }
    // A reference and not a copy, so that the new location found by the check below lands in the
    // canvas record.
    FSSpec& link = fCanvas->templateInfo.templateFile;
    if (IsExistingTemplateFile(&link))
        SetPanelText(this, kLinkedFile, LinkName(*fCanvas));
    else
        SetPanelText(this, kLinkedFile, CStr255_AC(kUnlinkedTemplateText));
}

// The base class handles the event first. Then one event may pass several of the tests below,
// which are not exclusive: a choice in the print mode popup, for instance, runs the full store and
// reload and then the marked group test.
void TCanvasPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    const IDType from = SourceID(source);
    auto* canvases = Find<TPopup>(this, kCanvasPopup);
    auto* nameField = Find<TEditText>(this, kName);

    // The canvas popup follows the name as it is typed.
    if (from == kName && canvases && nameField) {
        // Takes the starting texts when the field becomes the target, so that merely entering the
        // field does not count as a change.
        if (eventNumber == mBecameTarget) {
            canvases->GetItemText(canvases->GetCurrentItem(), gPopText);
            nameField->GetText(gTestText);
            SysBeep(1);
        } else {
            CStr255_AC text;
            nameField->GetText(text);
            // With "4x6" remembered, typing to "4x6b" relabels the item once; later events with
            // the same text change nothing. Only the popup is altered here, and the record
            // receives the name at the next GetSettings.
            if (!(text == gTestText)) {
                canvases->SetItemText(canvases->GetCurrentItem(), text);
                canvases->ForceRedraw();
                gTestText = text;
            }
        }
    }

    if (eventNumber == mPopupHit) {
        auto* printers = Find<TPopup>(this, kPrinterPopup);
        // Choosing the same printer again leaves the handler at once. Going on would send the
        // panel back to canvas 1.
        if (from == kPrinterPopup && printers && printers->GetCurrentItem() == fPrinterItem)
            return;
        // Must precede the refill: fPrinterType and the 'usep' box still belong to the printer
        // being left.
        StoreUsePrinter();
        if (from == kPrinterPopup && printers) {
            // SetupCanvasMenu keeps the popup's current item, so a new printer would otherwise
            // open at the former printer's canvas number.
            if (canvases)
                canvases->SetCurrentItem(1, false);
            fPrinterItem = printers->GetCurrentItem();
        }
        // fCanvas has not moved yet. Going from canvas 7 of one printer to another printer, the
        // controls go into canvas 7 of the first, although the popup already says 1. Storing
        // before the refill also lets the new item texts include a name just edited.
        GetSettings();
        if (printers)
            SetupCanvasMenu(printers->GetCurrentItem());
        SetSettings();
        if (canvases)
            canvases->ForceRedraw();
    }
    if (from == kPrintMode)
        ShowPanelControl(this, kMarkedGroup, GetPanelPopupItem(this, kPrintMode, 1) == kMarkedImagesMode);
    if (from == kLink && eventNumber == mButtonHit)
        ChooseTemplate();
    if (from == kPrinterSettingsButton && eventNumber == mButtonHit)
        OpenPrinterSettings();
    // Comes last because a popup choice may have moved fCanvas to a canvas with another link.
    if (eventNumber == mPopupHit || eventNumber == mClusterHit)
        ShowTemplateLink();
}

// The link goes into the record at once, while the name and the use box change only in the
// controls and reach the record at the next GetSettings, which cuts the name to 31 characters.
void TCanvasPrefs::ChooseTemplate()
{
    if (!fCanvas)
        return;
    FSSpec chosen {};
    // Only the volume and folder are given, so the dialog is handed the templates location without
    // a file name.
    chosen.vRefNum = gTemplateFSSpec.vRefNum;
    chosen.parID = gTemplateFSSpec.parID;
    // Any result but noErr, such as a cancelled dialog, leaves the canvas and the controls as they
    // were.
    if (MyChooseFile(&chosen, kTemplateFileType, kChooseTemplatePrompt) != noErr)
        return;
    fCanvas->templateInfo.templateFile = chosen;
    const CStr255_AC name(chosen.name);
    SetPanelText(this, kName, name);
    if (auto* field = Find<TEditText>(this, kName))
        field->BecomeTarget();
    if (auto* canvases = Find<TPopup>(this, kCanvasPopup)) {
        canvases->SetItemText(canvases->GetCurrentItem(), name);
        canvases->ForceRedraw();
    }
    // The check can change the location in the spec it is given, so it gets a copy and the record
    // keeps the file as chosen. A failed check shows the message but does not take the link back.
    FSSpec inTemplates = chosen;
    if (IsExistingTemplateFile(&inTemplates))
        SetPanelCheckBox(this, kUseCanvas, true);
    else
        DisplayNormalMessage(kNotAValidFileText);
    SetPanelText(this, kLinkedFile, CStr255_AC(fCanvas->templateInfo.templateFile.name));
}

// The settings sets are indexed by the popup item itself, while the canvas table is indexed by
// item minus 1: with item 5 shown, fCanvas is table[4] and the settings are entries[5]. Index 40
// can occur, so a set needs 41 entries. Types 4, 22 and the print-to-file sets are handled first,
// as OpenMediaWindow has no case for them.
void TCanvasPrefs::OpenPrinterSettings()
{
    const auto* printers = Find<TPopup>(this, kPrinterPopup);
    const auto* canvases = Find<TPopup>(this, kCanvasPopup);
    if (!printers || !canvases)
        return;
    const short type = PrinterTypeOfItem(printers, printers->GetCurrentItem());
    const short n = canvases->GetCurrentItem();
    if (n < 0 || n > kCanvasesPerTable)
        return;
    if (type == 4) {
        if (tSaveFilePref* pref = gFloppySaveFileSetting ? gFloppySaveFileSetting(n) : nullptr)
            goToSaveFilePrefSettingsWindow(pref, type);
        return;
    }
    if (type == 22) {
        if (tCDWritePrefs* prefs = getMyCDWritePrefs())
            goToSaveFilePrefSettingsWindow(&prefs->items[n], type);
        return;
    }
    if (IsPrintToFileSetPrinter(type)) {
        if (tPrint2FileSetPref* set = getMyPrint2FileSetPref(type))
            goToPrint2FileItemPrefSettingsWindow(&set->entries[n]);
        return;
    }
    OpenMediaWindow(type, n);
}

// The factory function runs only when the default preference file supplies no canvases for this
// type.
void TCanvasPrefs::SetFactorySettings()
{
    const auto* printers = Find<TPopup>(this, kPrinterPopup);
    if (!printers)
        return;
    const short item = printers->GetCurrentItem();
    const short type = PrinterTypeOfItem(printers, item);
    if (!CopyPrinterCanvasesFromDefaultPrefFile(type))
        RunFactoryFunction(type);
    if (type > 0 && type < kUsePrinterFlagCount)
        gUsePrinter[type] = 1;
    SetupCanvasMenu(item);
    // GetSettings is deliberately absent from this path: it would write the old control values
    // over the factory canvas. Loading also ticks 'usep' from the flag set above.
    SetSettings();
    if (auto* canvases = Find<TPopup>(this, kCanvasPopup))
        canvases->ForceRedraw();
    ShowTemplateLink();
}

// The printer and canvas popups are not in this list, so the loop leaves them as the base class
// call set them.
void TCanvasPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kName, kUseCanvas, kUsePrinter, kMirror, kGrey, kResolution, kPrintMode, kPages, kRepeat,
                       kMinimumMarked, kLink, kSepia })
        EnablePanelControl(this, id, enable);
}

// Registers the panel together with the canvas edit and print-to-file settings windows, so one
// call covers the three.
void RegisterCanvasPrefsClasses()
{
    RegisterViewClass<TCanvasPrefs>("TCanvasPrefs");
    RegisterCanvasEditWindowClass();
    RegisterPrintToFileSettingsWindowClass();
}
