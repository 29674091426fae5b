/*
 * Opens the modal media windows and keeps their controls in step with the entry being edited. An
 * open function names a view, an optional title and a set of control flags; PoseMediaWindow turns
 * these into two callbacks for PosePanelDialog, one that fills the controls and one that reads
 * them back. While a window is posed, its class's DoEvent handles OK and Cancel and refits the cut
 * controls when the media changes. Those events leave the entry alone, because choices live in the
 * controls until the read-back. The windows with cut sizes built in code share menu 1098 and
 * refill it on opening and on each media change.
 */
#include "printers/media/MediaSettingsWindows.h"

#include "prefs/PanelControls.h"

#include "foundation/MenuHelpers.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"

#include "base/CStr255_AC.h"

#include <cstddef>

namespace {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");
constexpr IDType kTurnOn = MakeOSType("turn");
constexpr IDType kMediaType = MakeOSType("type");
constexpr IDType kCutSwitch = MakeOSType("cuth");
constexpr IDType kCutChoice = MakeOSType("cut ");
constexpr IDType kCutMenu = MakeOSType("cutm");
constexpr IDType kPrintMode = MakeOSType("prmo");
constexpr IDType kRibbon = MakeOSType("ribb");
constexpr IDType kResize = MakeOSType("resi");
constexpr IDType kSurface = MakeOSType("surf");
constexpr IDType kLamination = MakeOSType("lami");
constexpr IDType kOrientation = MakeOSType("orie");
constexpr IDType kLandscape = MakeOSType("land");
constexpr IDType kPortrait = MakeOSType("port");
constexpr IDType kCutX = MakeOSType("cutX");
constexpr IDType kCutL = MakeOSType("cutL");
constexpr IDType kCutM = MakeOSType("cutM");
constexpr IDType kCutW = MakeOSType("cutW");
// The order is fixed by TMitsuMediaWindow::DoEvent, which pairs index i with media i + 2: 'cutX'
// belongs to media 2, 'cutL' to 3, 'cutM' to 4 and 'cutW' to 5.
constexpr IDType kMitsuCutPopups[] = { kCutX, kCutL, kCutM, kCutW };

// The views of the models.
constexpr short kUPDR100MediaView = 1800;
constexpr short kMitsubishi8000MediaView = 1801;
constexpr short kKodak6800MediaView = 1802;
constexpr short kKodak8500MediaView = 1804;
constexpr short kUPDR150MediaView = 1805;
constexpr short kMitsubishi9000MediaView = 1806;
constexpr short kCHCS1245MediaView = 1807;
constexpr short kCHCS9045MediaView = 1808;
constexpr short kMitsubishi3020MediaView = 1809;
constexpr short kNoritsuMediaView = 1814;
constexpr short kKodak9810MediaView = 1815;
constexpr short kUPCX1MediaView = 1816;
constexpr short kOlmecOP800MediaView = 1817;
constexpr short kUPCR10LMediaView = 1818;
constexpr short kCHCS2145MediaView = 1819;
constexpr short kUPGR700MediaView = 1821;
constexpr short kUPDR200MediaView = 1822;
constexpr short kMitsubishi9800MediaView = 1823;
constexpr short kMitsubishi3800MediaView = 1824;
constexpr short kDNPDS40MediaView = 1826;
constexpr short kCPD70DWMediaView = 1827;
constexpr short kDNPDSRX1MediaView = 1828;
constexpr short kCPK60DWMediaView = 1829;
constexpr short kCPD80DMediaView = 1830;
constexpr short kCPD90DMediaView = 1831;
constexpr short kQW410MediaView = 1832;

// Where the 8000 series shows the cut popup of the current media, and where
// the others wait, outside the window.
constexpr long kShownCutH = 17;
constexpr long kShownCutV = 61;
constexpr long kHiddenCutPlace = 300;

// Yields null for a null window, for an identifier the window does not hold and for a view that is
// not a TPopup, so callers need just one test.
TPopup* PopupOf(TView* window, IDType id)
{
    return window ? dynamic_cast<TPopup*>(window->FindSubView(id)) : nullptr;
}

// Gives a popup a menu of menus.json and shows `item` of it.
void SetPopupMenu(TView* window, IDType id, short menuID, short item)
{
    if (TPopup* popup = PopupOf(window, id)) {
        // The menu goes in before the item, because the item number counts within the new menu.
        popup->SetMenuID(menuID);
        popup->SetCurrentItem(item, true);
    }
}

// OK and Cancel end the modal pose with their identifiers.
bool DismissByButton(TWindow* window, EventNumber eventNumber, TEventHandler* source)
{
    // Only a button hit in a posing window can dismiss it. A false result means the event is still
    // unhandled, and the calling DoEvent has to carry on with it.
    if (eventNumber != mButtonHit || !window->IsPosing())
        return false;
    if (IsEventFrom(source, kOK)) {
        window->Dismiss(kOK);
        return true;
    }
    if (IsEventFrom(source, kCancel)) {
        window->Dismiss(kCancel);
        return true;
    }
    return false;
}

// The controls a model's window has beyond 'turn' and 'type'.
enum Control : unsigned {
    // The flags are or-ed into one mask. 'cuth', 'cut ' and 'cutm' all store into cutInHalf, and
    // 'surf' and 'lami' both store into surfaceIndex, so a window should set one flag of each
    // group; with two, the later read in ReadControls would win.
    kNone = 0,
    kHasCutSwitch = 1u << 0,  // 'cuth'
    kHasCutChoice = 1u << 1,  // 'cut ' (item - 1)
    kHasCutMenu = 1u << 2,    // 'cutm' (item)
    kHasPrintMode = 1u << 3,  // 'prmo'
    kHasRibbon = 1u << 4,     // 'ribb'
    kHasResize = 1u << 5,     // 'resi'
    kHasSurface = 1u << 6,    // 'surf'
    kHasLamination = 1u << 7, // 'lami'
    kHasOrientation = 1u << 8 // 'orie'
};

// Shows an entry in the window's controls.
void SetControls(TWindow* window, const tMediaTypePref& pref, unsigned controls)
{
    // The 'cutm' popup is left out here: PoseMediaWindow sets it after this call, once the menu
    // for the media is in place.
    SetPanelCheckBox(window, kTurnOn, pref.turnOn != 0);
    SetPanelPopupItem(window, kMediaType, pref.mediaType);
    if (controls & kHasCutSwitch)
        SetPanelCheckBox(window, kCutSwitch, pref.cutInHalf != 0);
    // The field counts from 0 and popup items from 1, so a stored 0 shows item 1 and a stored 2
    // shows item 3.
    if (controls & kHasCutChoice)
        SetPanelPopupItem(window, kCutChoice, static_cast<short>(pref.cutInHalf + 1));
    if (controls & kHasPrintMode)
        SetPanelPopupItem(window, kPrintMode, pref.printMode);
    if (controls & kHasRibbon)
        SetPanelPopupItem(window, kRibbon, pref.ribbonType);
    if (controls & kHasResize)
        SetPanelPopupItem(window, kResize, pref.resizeMethod);
    if (controls & kHasSurface)
        SetPanelPopupItem(window, kSurface, pref.surfaceIndex);
    if (controls & kHasLamination)
        SetPanelPopupItem(window, kLamination, pref.surfaceIndex);
    // Any value other than 1 shows as portrait, also an entry that still holds 0.
    if (controls & kHasOrientation)
        ChoosePanelRadio(window, pref.orientation == 1 ? kLandscape : kPortrait);
}

// Writes the window's controls into an entry.
void ReadControls(const TWindow* window, tMediaTypePref& pref, unsigned controls)
{
    // The fields are overwritten directly, so this may run only once the operator has accepted the
    // window.
    pref.turnOn = GetPanelSwitch(window, kTurnOn, pref.turnOn);
    pref.mediaType = GetPanelPopupItem(window, kMediaType, pref.mediaType);
    if (controls & kHasCutSwitch)
        pref.cutInHalf = GetPanelSwitch(window, kCutSwitch, pref.cutInHalf);
    // Undoes the shift made in SetControls: a stored 1 is passed in as item 2, and if the operator
    // picks item 3, the field becomes 2.
    if (controls & kHasCutChoice)
        pref.cutInHalf = static_cast<SInt16>(GetPanelPopupItem(window, kCutChoice, static_cast<short>(pref.cutInHalf + 1)) - 1);
    if (controls & kHasCutMenu)
        pref.cutInHalf = GetPanelPopupItem(window, kCutMenu, pref.cutInHalf);
    if (controls & kHasPrintMode)
        pref.printMode = GetPanelPopupItem(window, kPrintMode, pref.printMode);
    if (controls & kHasRibbon)
        pref.ribbonType = GetPanelPopupItem(window, kRibbon, pref.ribbonType);
    if (controls & kHasResize)
        pref.resizeMethod = GetPanelPopupItem(window, kResize, pref.resizeMethod);
    if (controls & kHasSurface)
        pref.surfaceIndex = GetPanelPopupItem(window, kSurface, pref.surfaceIndex);
    if (controls & kHasLamination)
        pref.surfaceIndex = GetPanelPopupItem(window, kLamination, pref.surfaceIndex);
    if (controls & kHasOrientation) {
        // With neither radio chosen, orientation keeps its value. An entry that came in as 0 and
        // was shown as portrait is stored as 2.
        const IDType chosen = GetPanelClusterChoice(window, kOrientation);
        if (chosen == kLandscape)
            pref.orientation = 1;
        else if (chosen == kPortrait)
            pref.orientation = 2;
    }
}

// The common open function: the view made, titled, prepared by `prepare`,
// the entry shown, posed; read back on OK; closed and freed in every case.
template <class Prepare>
void PoseMediaWindow(short viewID, const char* title, tMediaTypePref* pref, unsigned controls, Prepare prepare)
{
    // This check also covers the `prepare` functions, which read through the same pointer without
    // testing it; they run only further down.
    if (!pref)
        return;
    // Both lambdas capture by reference, so they are valid only while this call is running and
    // must not be kept beyond it.
    PosePanelDialog(
        viewID,
        [&](TWindow* window) {
            if (title)
                window->SetTitle(CStr255_AC(title));
            // `prepare` comes first because it may give a popup another menu, and SetControls then
            // selects items that count within that menu.
            prepare(window);
            SetControls(window, *pref, controls);
            // For the windows with built cut sizes this is the step that selects the stored cut,
            // since their `prepare` only fills the menu. For the 3800 and DNP windows it selects
            // the item that SetPopupMenu has already set.
            if (controls & kHasCutMenu)
                SetPanelPopupItem(window, kCutMenu, pref->cutInHalf);
        },
        [&](TWindow* window) { ReadControls(window, *pref, controls); });
}

// For models whose view needs no preparation: the empty lambda lets them share the template above.
void PoseMediaWindow(short viewID, const char* title, tMediaTypePref* pref, unsigned controls)
{
    PoseMediaWindow(viewID, title, pref, controls, [](TWindow*) { });
}

// Views 1824: the cut menu of the media and the entry pointer.
void Pose3800Window(const char* title, tMediaTypePref* pref)
{
    // The menu is chosen from the entry and not from the media popup, which does not show the
    // entry's media until SetControls runs. Media 2 gives menu 1083, media 1 gives 1084.
    PoseMediaWindow(kMitsubishi3800MediaView, title, pref, kHasCutMenu, [pref](TWindow* window) {
        if (auto* media = dynamic_cast<TMitsubishi3800MediaSettingsWindow*>(window))
            media->SetMediaPtr(pref);
        SetPopupMenu(window, kCutMenu, MediaCutMenuFor3800(pref->mediaType), pref->cutInHalf);
    });
}

// Views 1826 and 1828: cut menu 2048 + media.
void PoseDNPWindow(short viewID, const char* title, tMediaTypePref* pref)
{
    // An entry with media 3 gets menu 2051. The sum relies on the cut menus being numbered without
    // gaps in media order.
    PoseMediaWindow(viewID, title, pref, kHasCutMenu, [pref](TWindow* window) {
        SetPopupMenu(window, kCutMenu, static_cast<short>(kDNPCutMenuBase + pref->mediaType), pref->cutInHalf);
    });
}

// Views 1830-1832: the entry pointer, the cut sizes of the media and the
// media popup's menu.
void PoseBuiltCutWindow(short viewID, short mediaMenu, tMediaTypePref* pref)
{
    // The null title leaves the window with the title of its view.
    PoseMediaWindow(viewID, nullptr, pref, kHasCutMenu, [pref, mediaMenu](TWindow* window) {
        if (auto* media = dynamic_cast<TBuiltCutMediaWindow*>(window)) {
            media->SetMediaPtr(pref);
            // Fills menu 1098 for the stored media now, so that the stored cut has an item to
            // select when PoseMediaWindow comes to it.
            media->SetupForMediaType(pref->mediaType);
        }
        SetPopupMenu(window, kMediaType, mediaMenu, pref->mediaType);
    });
}

// The cut sizes of the models whose cut menu is built in code.
constexpr const char* kD80DMedia1[] = { "1-5x5", "1-5x7" };
// A size's place in its list is the item number kept in cutInHalf: for this list, 3 means "1-4x6".
// Reordering a list or inserting into it changes what stored entries mean; adding at the end does
// not.
constexpr const char* kD80DMedia2[] = { "1-6x6", "1-6x8", "1-4x6", "2-4x6" };
constexpr const char* kD90DMedia1[] = { "1-3.5x5" };
constexpr const char* kD90DMedia2[] = { "1-4x6", "2-2x6" };
constexpr const char* kD90DMedia3[] = { "1-5x5", "1-5x7" };
constexpr const char* kD90DMedia4[] = { "1-6x6", "1-6x8", "1-4x6", "2-4x6", "1-6x14", "1-6x20" };
constexpr const char* kD90DMedia5[] = { "1-6x6", "1-6x8", "1-6x8.5", "1-6x9" };
constexpr const char* kQW410Media1[] = { "4x4", "4x6" };
constexpr const char* kQW410Media2[] = { "4.5x4.5", "4.5x6", "4.5x8" };

// Takes the length from the array type, so the count follows the list when sizes are added:
// kD90DMedia4 gives 6. The returned pointer stays valid because the lists have static storage.
template <std::size_t N>
const char* const* Sizes(const char* const (&list)[N], int& count)
{
    count = static_cast<int>(N);
    return list;
}

} // namespace

// Serves both the opening of the window and a later change of media, so the two cannot disagree.
// Only media 2 has its own menu; 0, 1, 3 and the rest get 1084.
short MediaCutMenuFor3800(short mediaType)
{
    return mediaType == 2 ? kMediaCutMenuForMedia2 : kMediaCutMenuOtherMedia;
}

// ---- Window classes -------------------------------------------------------------------

void TMediaSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // An event that dismissed the window stops here and is not passed on to TWindow.
    if (!DismissByButton(this, eventNumber, source))
        TWindow::DoEvent(eventNumber, source, event);
}

void TMitsubishi3800MediaSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissByButton(this, eventNumber, source))
        return;
    if (IsEventFrom(source, kMediaType)) {
        // The cut goes back to item 1, because the item chosen in the old menu may mean another
        // size in the new one or not exist there.
        SetPopupMenu(this, kCutMenu, MediaCutMenuFor3800(GetPanelPopupItem(this, kMediaType, 1)), 1);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TDNPDS40MediaSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissByButton(this, eventNumber, source))
        return;
    // The event number is not tested, so whatever the media popup sends refits the cut menu and
    // ends here.
    if (IsEventFrom(source, kMediaType)) {
        // Follows the same numbering as PoseDNPWindow: choosing media 2 brings up menu 2050 with
        // its first item.
        SetPopupMenu(this, kCutMenu, static_cast<short>(kDNPCutMenuBase + GetPanelPopupItem(this, kMediaType, 1)), 1);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TBuiltCutMediaWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissByButton(this, eventNumber, source))
        return;
    if (IsEventFrom(source, kMediaType)) {
        // The order matters: the menu is refilled for the new media first, and only then is its
        // first item selected.
        SetupForMediaType(GetPanelPopupItem(this, kMediaType, 0));
        SetPanelPopupItem(this, kCutMenu, 1);
        // The item number may be 1 before and after while its text differs, as on the QW410, where
        // going from media 1 to 2 turns "4x4" into "4.5x4.5". The explicit redraw brings the new
        // text to the screen.
        if (TView* cut = FindSubView(kCutMenu))
            cut->ForceRedraw();
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TBuiltCutMediaWindow::SetupForMediaType(short media)
{
    // Looks for the menu among those present, then once more after LoadMenus succeeds, and creates
    // it only if both lookups fail.
    MenuRef menu = GetMenuHandle(kBuiltCutSizeMenu);
    if (!menu && LoadMenus())
        menu = GetMenuHandle(kBuiltCutSizeMenu);
    if (!menu) {
        const CStr255_AC title("Cut");
        menu = NewMenu(kBuiltCutSizeMenu, title);
    }
    // The menu outlives a single fill, so the sizes of the previous media or window have to go
    // first. Deleting item 1 each time works because the remaining items move up.
    while (CountMenuItems(menu) > 0)
        DeleteMenuItem(menu, 1);
    int count = 0;
    // For a media without sizes, count is 0 and the pointer null; the loop then never reads it and
    // the menu stays empty.
    const char* const* sizes = CutSizes(media, count);
    for (int i = 0; i < count; ++i) {
        CStr255_AC text(sizes[i]);
        myAppendMenu(menu, text, true);
    }
    // The popup shows the menu as it now stands.
    if (TPopup* popup = PopupOf(this, kCutMenu))
        popup->SetMenuID(kBuiltCutSizeMenu);
}

const char* const* TMitsuCPD80DMediaWindow::CutSizes(short media, int& count) const
{
    // Cleared before the switch so that the null result of the default case comes with a count of
    // 0, which SetupForMediaType depends on.
    count = 0;
    switch (media) {
    case 1: return Sizes(kD80DMedia1, count);
    case 2: return Sizes(kD80DMedia2, count);
    default: return nullptr;
    }
}

// Media 1 to 5 offer 1, 2, 2, 6 and 4 sizes; any other number offers none.
const char* const* TMitsuCPD90DMediaWindow::CutSizes(short media, int& count) const
{
    count = 0;
    switch (media) {
    case 1: return Sizes(kD90DMedia1, count);
    case 2: return Sizes(kD90DMedia2, count);
    case 3: return Sizes(kD90DMedia3, count);
    case 4: return Sizes(kD90DMedia4, count);
    case 5: return Sizes(kD90DMedia5, count);
    default: return nullptr;
    }
}

// Media 0 is treated as media 1, so an entry without a media still opens with "4x4" and "4x6" in
// its cut menu.
const char* const* TDNPQW410MediaWindow::CutSizes(short media, int& count) const
{
    count = 0;
    switch (media) {
    case 0:
    case 1: return Sizes(kQW410Media1, count);
    case 2: return Sizes(kQW410Media2, count);
    default: return nullptr;
    }
}

// Sets all four popups, also those waiting outside the window, so that one brought in by a later
// media change is already in the right state.
void TMitsuMediaWindow::DimCutPopups()
{
    const bool on = GetPanelCheckBox(this, kCutSwitch, false);
    for (IDType id : kMitsuCutPopups)
        EnablePanelControl(this, id, on);
}

void TMitsuMediaWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissByButton(this, eventNumber, source))
        return;
    if (IsEventFrom(source, kMediaType)) {
        const short media = GetPanelPopupItem(this, kMediaType, 0);
        // A number outside 1 to 5 leaves the popups where they are.
        if (media >= 1 && media <= 5) {
            for (int i = 0; i < 4; ++i) {
                if (TView* popup = FindSubView(kMitsuCutPopups[i])) {
                    // With media 3, index 1 matches and 'cutL' moves to (17, 61) while the other
                    // three go to (300, 300). Media 1 matches no index, so all four are hidden.
                    if (media == i + 2)
                        popup->Locate(kShownCutH, kShownCutV, true);
                    else
                        popup->Locate(kHiddenCutPlace, kHiddenCutPlace, true);
                }
            }
        }
        return;
    }
    if (IsEventFrom(source, kCutSwitch)) {
        DimCutPopups();
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// TBuiltCutMediaWindow is absent because its pure virtual CutSizes makes it abstract; its three
// subclasses are registered instead. A new window class needs its own line here.
void RegisterMediaSettingsWindowClasses()
{
    RegisterViewClass<TMediaSettingsWindow>("TMediaSettingsWindow");
    RegisterViewClass<TMitsubishi3800MediaSettingsWindow>("TMitsubishi3800MediaSettingsWindow");
    RegisterViewClass<TDNPDS40MediaSettingsWindow>("TDNPDS40MediaSettingsWindow");
    RegisterViewClass<TMitsuCPD80DMediaWindow>("TMitsuCPD80DMediaWindow");
    RegisterViewClass<TMitsuCPD90DMediaWindow>("TMitsuCPD90DMediaWindow");
    RegisterViewClass<TDNPQW410MediaWindow>("TDNPQW410MediaWindow");
    RegisterViewClass<TMitsuMediaWindow>("TMitsuMediaWindow");
}

// ---- Open functions ------------------------------------------------------------------

void goToUPDR1000PrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kUPDR100MediaView, nullptr, pref, kHasCutSwitch);
}

// Works without PoseMediaWindow because the record is of another type, with a separate cut field
// for each of the four popups.
void goToMitsubishiPrefSettingsWindow(tMitsubishiMediaPref* pref)
{
    if (!pref)
        return;
    PosePanelDialog(
        kMitsubishi8000MediaView,
        [pref](TWindow* window) {
            SetPanelCheckBox(window, kTurnOn, pref->turnOn != 0);
            SetPanelPopupItem(window, kMediaType, pref->mediaType);
            SetPanelCheckBox(window, kCutSwitch, pref->cutInHalf != 0);
            SetPanelPopupItem(window, kCutX, pref->cutX);
            SetPanelPopupItem(window, kCutL, pref->cutL);
            SetPanelPopupItem(window, kCutM, pref->cutM);
            SetPanelPopupItem(window, kCutW, pref->cutW);
            if (auto* media = dynamic_cast<TMitsuMediaWindow*>(window)) {
                // Reads the cut switch back from its control, so it has to follow the line that
                // sets the switch.
                media->DimCutPopups();
                TEvent event;
                // Sends the window a popup hit as if the operator had chosen the media, so DoEvent
                // places the matching cut popup. The media item must be set beforehand, since
                // DoEvent reads it from the control.
                media->DoEvent(mPopupHit, window->FindSubView(kMediaType), &event);
            }
        },
        [pref](TWindow* window) {
            pref->turnOn = GetPanelSwitch(window, kTurnOn, pref->turnOn);
            pref->mediaType = GetPanelPopupItem(window, kMediaType, pref->mediaType);
            pref->cutInHalf = GetPanelSwitch(window, kCutSwitch, pref->cutInHalf);
            // All four cuts are read back, whichever popup is in view, so each media keeps its own
            // choice.
            pref->cutX = GetPanelPopupItem(window, kCutX, pref->cutX);
            pref->cutL = GetPanelPopupItem(window, kCutL, pref->cutL);
            pref->cutM = GetPanelPopupItem(window, kCutM, pref->cutM);
            pref->cutW = GetPanelPopupItem(window, kCutW, pref->cutW);
        });
}

void goToKodak6800MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kKodak6800MediaView, nullptr, pref, kNone);
}

void goToKodak8500MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kKodak8500MediaView, "Kodak 8500 Media Options", pref, kNone);
}

void goToUPDR150PrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kUPDR150MediaView, nullptr, pref, kHasCutSwitch);
}

void goToMitsubishi9000MediaSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kMitsubishi9000MediaView, nullptr, pref, kHasCutSwitch);
}

void goToCHCS1245MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kCHCS1245MediaView, nullptr, pref, kHasPrintMode);
}

void goToCHCS9045MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kCHCS9045MediaView, nullptr, pref, kNone);
}

void goToMitsubishi3020MediaSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kMitsubishi3020MediaView, "Mitsubishi 3020 Media", pref, kHasCutSwitch);
}

void goToNoritsuMediaPrefSettingsWindow(tMediaTypePref* pref)
{
    // The only window with resize, surface and orientation controls.
    PoseMediaWindow(kNoritsuMediaView, nullptr, pref, kHasResize | kHasCutSwitch | kHasOrientation | kHasSurface);
}

void goToKodak9810MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kKodak9810MediaView, "Kodak 9810 Media Options", pref, kHasRibbon | kHasCutSwitch);
}

void goToUPCX1PrefSettingsWindow(tMediaTypePref* pref)
{
    // The cut is a popup here and not a switch, so cutInHalf holds the item number less one.
    PoseMediaWindow(kUPCX1MediaView, nullptr, pref, kHasCutChoice);
}

void goToOlmecOP800MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kOlmecOP800MediaView, nullptr, pref, kHasCutChoice);
}

void goToUPCR10LPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kUPCR10LMediaView, nullptr, pref, kHasCutChoice);
}

void goToCHCS2145MediaPrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kCHCS2145MediaView, nullptr, pref, kHasPrintMode);
}

void goToSonyUPGR700PrefSettingsWindow(tMediaTypePref* pref)
{
    // The lamination choice is stored in surfaceIndex, as the record is used without a separate
    // lamination field here.
    PoseMediaWindow(kUPGR700MediaView, nullptr, pref, kHasCutChoice | kHasLamination);
}

void goToUPDR200PrefSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kUPDR200MediaView, nullptr, pref, kHasCutSwitch);
}

void goToMitsubishi9800MediaSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kMitsubishi9800MediaView, nullptr, pref, kHasCutSwitch);
}

void goToMitsubishi3800MediaSettingsWindow(tMediaTypePref* pref)
{
    // This and the two DNP functions below pose the same view with the same cut menus; only the
    // title differs.
    Pose3800Window(nullptr, pref);
}

void goToDNPDS80MediaSettingsWindow(tMediaTypePref* pref)
{
    Pose3800Window("DNP DS-80 Media", pref);
}

void goToDNPDS820MediaSettingsWindow(tMediaTypePref* pref)
{
    Pose3800Window("DNP DS-820 Media", pref);
}

void goToDNPDS40MediaSettingsWindow(tMediaTypePref* pref)
{
    PoseDNPWindow(kDNPDS40MediaView, nullptr, pref);
}

void goToDNPDS620MediaSettingsWindow(tMediaTypePref* pref)
{
    // A DS620 entry without a media starts on the first one (kept even
    // when the window is cancelled).
    if (pref && pref->mediaType == 0)
        pref->mediaType = 1;
    // With the media at 1 the cut menu is 2049; a media of 0 would have asked for the base number
    // 2048 itself. A null entry gets through to PoseMediaWindow, which opens nothing.
    PoseDNPWindow(kDNPDS40MediaView, "DNP DS-620 Media", pref);
}

void goToMitsubishiCPD70DWMediaSettingsWindow(tMediaTypePref* pref)
{
    // The media popup needs menu 1092 before SetControls selects the stored media in it.
    PoseMediaWindow(kCPD70DWMediaView, nullptr, pref, kHasCutChoice, [pref](TWindow* window) {
        SetPopupMenu(window, kMediaType, kCPD70DWMediaMenu, pref->mediaType);
    });
}

void goToDNPDSRX1MediaSettingsWindow(tMediaTypePref* pref)
{
    PoseDNPWindow(kDNPDSRX1MediaView, "DNP DS-RX1 Media", pref);
}

void goToMitsubishiCPP60DWMediaSettingsWindow(tMediaTypePref* pref)
{
    PoseMediaWindow(kCPK60DWMediaView, nullptr, pref, kHasCutChoice);
}

void goToMitsubishiCPD80DMediaSettingsWindow(tMediaTypePref* pref)
{
    // The media menu has to match the CutSizes of the view's window class, since a media number
    // unknown there leaves the cut menu empty.
    PoseBuiltCutWindow(kCPD80DMediaView, kCPD80DMediaMenu, pref);
}

void goToMitsubishiCPD90DMediaSettingsWindow(tMediaTypePref* pref)
{
    PoseBuiltCutWindow(kCPD90DMediaView, kCPD90DMediaMenu, pref);
}

void goToDNPQW410MediaSettingsWindow(tMediaTypePref* pref)
{
    PoseBuiltCutWindow(kQW410MediaView, kQW410MediaMenu, pref);
}
