/*
 * Builds the names of written files and edits one save-file setting in a modal window.
 * goToSaveFilePrefSettingsWindow makes the window, FillWindow copies the setting into its
 * controls, and ReadWindow copies them back only after 'ok  '. While the window is posed, DoEvent
 * keeps the extension and the two optional groups in step with the pop-ups. Controls are looked up
 * by identifier and type, and a missing one is passed over, so its field keeps its value.
 * FillWindow and ReadWindow must therefore translate each field in opposite ways.
 */
#include "printers/CDWriteWindows.h"

#include "printers/PrintToFilePrefs.h"
#include "printers/canvases/CanvasRecord.h"

#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kForceOrientation = MakeOSType("foor");
constexpr IDType kNameType = MakeOSType("nmtp");
constexpr IDType kOrientationCluster = MakeOSType("clus");
constexpr IDType kLandscape = MakeOSType("land");
constexpr IDType kPortrait = MakeOSType("port");
constexpr IDType kRotation = MakeOSType("rota");
constexpr IDType kFileType = MakeOSType("frmt");
constexpr IDType kDestination = MakeOSType("path");
constexpr IDType kBaseName = MakeOSType("bsnm");
constexpr IDType kExtension = MakeOSType("exte");
constexpr IDType kRenderGroup = MakeOSType("vw02");
constexpr IDType kBaseNameGroup = MakeOSType("view");
constexpr EventNumber kBecameTarget = 26;
constexpr short kCopyFileType = 1;
constexpr short kBaseNameMethod = 1;
constexpr short kCDPrinterType = 22;

// Null both when no subview has the identifier and when it is of another class, so callers test a
// single result.
template <typename T>
T* Find(TView* window, IDType id)
{
    return dynamic_cast<T*>(window->FindSubView(id));
}

// A missing pop-up gives 0, the same as no chosen item; ReadWindow takes 0 as "leave the field
// alone".
short PopupItem(TView* window, IDType id)
{
    const TPopup* popup = Find<TPopup>(window, id);
    return popup ? popup->GetCurrentItem() : 0;
}

void ShowGroup(TView* window, IDType id, bool shown)
{
    if (TView* group = window->FindSubView(id))
        group->Show(shown, true);
}

// The rendering group shows for every type but the copy of the file.
void ShowRenderGroupForType(TView* window, short fileType)
{
    ShowGroup(window, kRenderGroup, fileType != kCopyFileType);
}

void SetEditText(TView* window, IDType id, const CStr31_AC& text)
{
    if (auto* field = Find<TEditText>(window, id))
        field->SetText(CStr255_AC(text), false);
}

// The field's text cut to 31 bytes; `current` when the field is missing.
CStr31_AC EditText(TView* window, IDType id, const CStr31_AC& current)
{
    const TEditText* field = Find<TEditText>(window, id);
    if (!field)
        return current;
    CStr255_AC text;
    field->GetText(text);
    return CStr31_AC(text);
}

void FillWindow(TView* window, const tSaveFilePref& pref)
{
    if (auto* box = Find<TCheckBox>(window, kForceOrientation))
        box->SetState(pref.forceOrientation != 0, false);
    if (auto* popup = Find<TPopup>(window, kNameType))
        popup->SetCurrentItem(pref.nameType, false);
    // Only 1 counts as landscape. An orientation of 0 shows as portrait and is stored as 2 after
    // 'ok  '.
    const bool landscape = pref.orientation == 1;
    if (auto* radio = Find<TRadio>(window, kLandscape))
        radio->SetState(landscape, false);
    if (auto* radio = Find<TRadio>(window, kPortrait))
        radio->SetState(!landscape, false);
    // The cluster is told the choice as well, so that it agrees with the two radio buttons set
    // above.
    if (auto* cluster = Find<TCluster>(window, kOrientationCluster))
        cluster->SetCurrentChoice(landscape ? kLandscape : kPortrait);
    // The menu's order is the reverse of the stored values: rotation 2 is item 1, and rotation 1
    // is item 2. Any other value also shows item 2 and comes back as 1.
    if (auto* popup = Find<TPopup>(window, kRotation))
        popup->SetCurrentItem(pref.rotation == 2 ? 1 : 2, false);
    if (auto* popup = Find<TPopup>(window, kFileType))
        popup->SetCurrentItem(pref.saveFileType, false);
    if (auto* popup = Find<TPopup>(window, kDestination))
        popup->SetCurrentItem(pref.fileSavePath, false);
    SetEditText(window, kBaseName, pref.baseName);
    SetEditText(window, kExtension, pref.extension);
    // The groups are set from the record here, so the window opens in the right state before any
    // event arrives.
    ShowRenderGroupForType(window, pref.saveFileType);
    ShowGroup(window, kBaseNameGroup, pref.nameType == kBaseNameMethod);
}

void ReadWindow(TView* window, tSaveFilePref& pref)
{
    if (const auto* box = Find<TCheckBox>(window, kForceOrientation))
        pref.forceOrientation = box->IsOn() ? 1 : 0;
    if (const short item = PopupItem(window, kNameType))
        pref.nameType = item;
    // The landscape button alone decides; portrait is taken as its opposite and is not read.
    if (const auto* radio = Find<TRadio>(window, kLandscape))
        pref.orientation = radio->IsOn() ? 1 : 2;
    // Undoes the reversal in FillWindow: item 1 is stored as 2, item 2 as 1. Without it each 'ok
    // ' would flip the direction.
    if (const short item = PopupItem(window, kRotation))
        pref.rotation = item == 1 ? 2 : 1;
    if (const short item = PopupItem(window, kFileType))
        pref.saveFileType = item;
    if (const short item = PopupItem(window, kDestination))
        pref.fileSavePath = item;
    // The field's own value goes in as the fallback, so a missing text field leaves it as it was.
    pref.baseName = EditText(window, kBaseName, pref.baseName);
    pref.extension = EditText(window, kExtension, pref.extension);
}

} // namespace

// A null canvas counts as one with an empty name. With canvas "4x6" and image "Smith01", method 4
// gives "4x6_Smith01"; without the canvas it gives "_Smith01".
CStr255_AC getCDWriteName(const tNewCanvasSizesVersion14* canvas, const tSaveFilePref* pref)
{
    if (!pref)
        return CStr255_AC();
    const CStr255_AC canvasName = canvas ? CStr255_AC(canvas->name) : CStr255_AC();
    CStr255_AC name;
    switch (pref->nameType) {
    case 2:
        name = canvasName;
        break;
    case 3:
        name = CurrentImageBaseName();
        break;
    case 4:
        name = canvasName;
        name += "_";
        name += CurrentImageBaseName();
        break;
    case 5:
        name = DateAndTimeName();
        break;
    default:
        name = CStr255_AC(pref->baseName);
        break;
    }
    // Byte 0 of a Pascal string is its length, so lowering it cuts the name: one of 30 bytes keeps
    // its first 23. The extension is not part of this count.
    if (name.Length() > kMaxCDWriteNameLength)
        name.Data()[0] = kMaxCDWriteNameLength;
    return name;
}

bool goToSaveFilePrefSettingsWindow(tSaveFilePref* pref, short printerType)
{
    if (!pref)
        return false;
    TWindow* window = nullptr;
    try {
        // An exception and a null window end the same way, with false and the record untouched.
        window = NewTemplateWindow(kSaveFileSettingsWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("the save-file settings window cannot be made (%s)", e.what());
        return false;
    }
    if (!window)
        return false;
    // The menu is exchanged before FillWindow, so that the stored destination is selected among
    // the CD's items and not in the menu being replaced. If the menu is missing this is logged,
    // and the window still opens.
    if (printerType == kCDPrinterType)
        if (auto* popup = Find<TPopup>(window, kDestination); popup && !popup->SetMenuID(kCDDestinationMenuID))
            NSLog("the CD destinations (menu %d) are missing", kCDDestinationMenuID);
    FillWindow(window, *pref);
    const IDType answer = window->PoseModally();
    const bool ok = answer == kOK;
    // The controls must be read before Close, while the window still exists.
    if (ok)
        ReadWindow(window, *pref);
    // A window closed while posed has freed itself (answer 0).
    if (answer != kNoIdentifier)
        window->Close();
    return ok;
}

// The file type pop-up is tested first, so an event from it takes that branch even if its number
// is 26. Every event then goes on to TWindow, handled here or not.
void TCDWritePrefWindow::DoEvent(EventNumber number, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<const TView*>(source);
    const IDType from = view ? view->GetIdentifier() : kNoIdentifier;
    if (from == kFileType) {
        const short type = PopupItem(this, kFileType);
        // Replaces whatever extension was typed; one typed after the type was chosen stays.
        if (auto* field = Find<TEditText>(this, kExtension))
            field->SetText(getExtensionFromFileType(type), true);
        ShowRenderGroupForType(this, type);
    } else if (number == kBecameTarget) {
        ShowRenderGroupForType(this, PopupItem(this, kFileType));
    } else if (from == kNameType) {
        // Only the group's visibility changes. The base name in the hidden field is still read on
        // 'ok  ' and so is kept for a later return to method 1.
        ShowGroup(this, kBaseNameGroup, PopupItem(this, kNameType) == kBaseNameMethod);
    }
    TWindow::DoEvent(number, source, event);
}

void TCDWriteWindow::Activate(bool entering)
{
    // The base class acts first, so the redraw shows the window in its new state. Deactivation
    // asks for no redraw.
    TAlignWindow::Activate(entering);
    if (entering)
        ForceRedraw();
}

void TCDWriteWindow::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // The redraw waits until the base class has handled the click, so that it shows what the click
    // changed.
    TAlignWindow::DoMouseCommand(where, event, hysteresis);
    ForceRedraw();
}

// Ties the class names to the C++ classes, so this has to run before a window of either class is
// made from a view resource.
void RegisterCDWriteWindowClasses()
{
    RegisterViewClass<TCDWritePrefWindow>("TCDWritePrefWindow");
    RegisterViewClass<TCDWriteWindow>("TCDWriteWindow");
}
