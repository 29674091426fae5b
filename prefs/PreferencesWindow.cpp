/*
 * Runs the preferences window: a list of groups on one side and, on the other, the single live
 * panel of the chosen group. A row's text is looked up as a constant, the constant picks the view
 * resource, and the new panel takes the place of the old one, which writes its controls into its
 * record while being freed. The list and the window share gLastSelectedPreference, which holds a
 * row and not a constant. PrepareView has to come before ApplyPreferenceRowLock, because the lock
 * acts on whatever panel is shown at that moment.
 */
#include "prefs/PreferencesWindow.h"

#include "prefs/SettingsPassword.h"

#include "foundation/EventPolling.h"
#include "foundation/Fields.h"
#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "prefs/ColorSyncPrefs.h"
#include "prefs/CurrentPrinter.h"
#include "system/Bundle.h"
#include "system/Gestalt.h"
#include "system/Log.h"

#include <vector>

namespace {

constexpr IDType kListID = MakeOSType("cate");
constexpr IDType kContainerID = MakeOSType("view");
constexpr IDType kTitleID = MakeOSType("text");
constexpr IDType kLockID = MakeOSType("lock");
constexpr IDType kRevertID = MakeOSType("rvrt");
constexpr IDType kFactoryID = MakeOSType("fact");
constexpr IDType kOKID = MakeOSType("ok  ");
constexpr IDType kCancelID = MakeOSType("canc");

// Where a panel lies in the container.
constexpr long kPanelLeft = 1;
constexpr long kPanelTop = 18;
// Rows that GetPositionInList looks through.
constexpr short kLastListRow = 52;
// The ColorSync version below which constant 17 cannot be reset.
constexpr long kColorSync2 = 0x200;

CStr255_AC RowText(short row)
{
    // The buffer starts as an empty string, so a row past the end of the string list comes back
    // empty; DoPostCreate relies on this to find the last row.
    Str255 entry { 0 };
    GetIndString(entry, kPreferenceRowsStringList, row);
    return CStr255_AC(entry);
}

// Holds a function and not a window, so each question gets the window as it is at that time.
MainControlWindowSource gMainControlWindow = nullptr;

TWindow* MainControlWindow()
{
    if (!gMainControlWindow) {
        NSLog("preferences window: no source of the main control window; taken as not shown");
        return nullptr;
    }
    return gMainControlWindow();
}

// An identifier that the panel does not contain is skipped, so a list may name controls that only
// some layouts have.
void DisableIn(TView* panel, std::initializer_list<IDType> ids)
{
    for (IDType id : ids)
        if (TView* view = panel->FindSubView(id))
            EnableControl(view, false);
}

// The events after which the panel checks for changes: buttons, check
// boxes, popups, radio buttons, sliders, floating-point fields that gave up
// the target with a valid value, and the text of an edit field changed by
// the operator (an icon's 7 is no edit).
bool CountsAsPanelChange(EventNumber eventNumber, TEventHandler* source)
{
    switch (eventNumber) {
    case mButtonHit:
    case mCheckBoxHit:
    case mPopupHit:
    case mRadioHit:
    case mSliderHit:
    case mFloatTextResigned:
        return true;
    case mEditTextHit:
        return dynamic_cast<TEditText*>(source) != nullptr;
    default:
        return false;
    }
}

// Scrolls the list's scroller so that the row shows (the list may hold more
// rows than its scroller shows).
void RevealRow(TPreferencesListView& list, short row, bool redraw)
{
    auto* scroller = dynamic_cast<TBarScroller*>(list.GetSuperView());
    if (!scroller)
        return;
    // The cell's rectangle is in the list's own coordinates and the scroller needs its own, hence
    // the shift by the list's frame: a cell top of 32 in a list whose frame top is 10 becomes 42.
    CLongRect_AC rect = list.GetCellRect(GridCell { row, 1 });
    rect.Offset(list.GetFrame().left, list.GetFrame().top);
    scroller->RevealRect(rect, redraw);
}

} // namespace

void setMainControlWindowSource(MainControlWindowSource source)
{
    gMainControlWindow = source;
}

// ---- The list ----------------------------------------------------------------------------

TPreferencesListView::TPreferencesListView(const TPreferencesListView& other)
    : TTextListView(other)
{
}

// Reads the string list directly and not the items given to SetItems, so it works before the rows
// are filled. The column is ignored.
CStr255_AC TPreferencesListView::GetText(GridCell cell) const
{
    return RowText(cell.row);
}

short TPreferencesListView::GetPrefFromItemText(const CStr255_AC& text)
{
    return GetPreferenceConstantFromLabel(text);
}

short TPreferencesListView::GetPositionInList(const CStr255_AC& text)
{
    for (short row = 1; row <= kLastListRow; ++row)
        if (RowText(row) == text)
            return row;
    return 0;
}

void TPreferencesListView::DoPostCreate(TDocument* itsDocument)
{
    TTextListView::DoPostCreate(itsDocument);
    fPrefView = nullptr;

    std::vector<CStr255_AC> rows;
    // The bound keeps the short counter from overflowing should no empty entry turn up.
    for (short row = 1; row < 0x7FFF; ++row) {
        CStr255_AC text = RowText(row);
        if (text.Length() == 0)
            break;
        rows.push_back(text);
    }
    SetItems(rows);

    const CStr255_AC text = GetText(GridCell { gLastSelectedPreference, 1 });
    PrepareView(GetPrefFromItemText(text));
    ApplyPreferenceRowLock(this, gLastSelectedPreference);
    const short position = GetPositionInList(text);
    // If the remembered row lies past the end, its text is empty and the search can stop at the
    // first empty entry: with 20 filled rows it gives 21, which this test turns away, so nothing
    // is selected.
    if (position > 0 && position <= GetNumberOfRows()) {
        SelectCell(GridCell { position, 1 }, false, true, true);
        RevealRow(*this, position, false);
    }

    // Cleared after the first panel is built, so a flag set during that building does not survive.
    // Counting starts at type 1; entry 0 is left alone.
    for (short type = 1; type <= kLastPrinterTypeNumber; ++type)
        gCanvasChanged[type] = 0;
}

void TPreferencesListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) == inCell && cell.row != gLastSelectedPreference) {
        SelectCell(cell, false, true, true);
        gLastSelectedPreference = cell.row;
        // A missing event counts as a single click. In a double click on one row, the first click
        // has already made it the last chosen row, so the second never enters this block.
        if (!event || event->GetClickCount() == 1) {
            PrepareView(GetPrefFromItemText(GetText(cell)));
            ApplyPreferenceRowLock(this, cell.row);
        }
    }
    // The grid's own handling: a double click is an event of the list, not
    // the Return key that would dismiss the window.
    TGridView::DoMouseCommand(where, event, hysteresis);
}

void TPreferencesListView::FreePrefView()
{
    if (!fPrefView)
        return;
    TPreferencesView* panel = fPrefView;
    // The pointer is cleared before the panel is freed, so code that runs during its destruction
    // and asks GetPrefView gets null and not a half-destroyed panel. The container is fetched
    // before the removal, while the panel is still inside it.
    fPrefView = nullptr;
    TView* container = panel->GetSuperView();
    if (container)
        container->RemoveSubView(panel);
    panel->Free(); // the panel writes its controls into its group's record
    if (container)
        container->ForceRedraw();
}

void TPreferencesListView::PrepareView(short constant)
{
    // The old panel goes first, even when no new one can be made, so its values reach the record
    // before anything is built, including a rebuild of the same group. Every early exit below
    // leaves fPrefView null and the title and factory button as they were.
    FreePrefView();
    TWindow* window = GetWindow();
    TView* container = window ? window->FindSubView(kContainerID) : nullptr;
    if (!container)
        return;

    TView* created = nullptr;
    try {
        created = DoCreateViews(nullptr, container, kPreferencePanelBaseID + constant);
    } catch (const CMacException_AC& e) {
        // Constant 0 already names the empty panel, so trying again would only fail in the same
        // way; errors other than a missing resource are passed on to the caller.
        if (constant == 0 || e.GetError() != resNotFound)
            throw;
        // A group without a panel of its own shows the empty panel.
        NSLog("preferences window: no panel for group %d (%s)", constant, e.what());
        created = DoCreateViews(nullptr, container, kPreferencePanelBaseID);
    }
    fPrefView = dynamic_cast<TPreferencesView*>(created);
    if (!fPrefView) {
        NSLog("preferences window: view %d is no preference panel", kPreferencePanelBaseID + constant);
        // A view of the wrong class was already placed in the container, so it is taken out and
        // freed here; fPrefView does not refer to it.
        if (created) {
            container->RemoveSubView(created);
            created->Free();
        }
        return;
    }
    fPrefView->Locate(kPanelLeft, kPanelTop, true);

    // The button is enabled explicitly because DisableViews may have switched it off for the group
    // shown before.
    if (checkIfOptionAvailable(constant))
        EnableControl(window->FindSubView(kFactoryID), true);
    else
        DisableViews(constant);

    if (auto* title = dynamic_cast<TStaticText*>(window->FindSubView(kTitleID)))
        title->SetText(GetPreferenceLabel(constant), true);
}

// The order of the tests matters: the named groups are settled first, and the rest depend on the
// main window. With that window hidden or absent, constant 3 gives false, while 17 with a recent
// enough ColorSync falls through to the last line and gives true.
bool TPreferencesListView::checkIfOptionAvailable(short constant)
{
    if (constant == kPrefConstantSittingFolders)
        return true;
    if (constant == kPrefConstantColorSync) {
        long version = 0;
        if (Gestalt(gestaltColorMatchingVersion, &version) != noErr || version < kColorSync2) {
            // Asking has a side effect: without a usable ColorSync, colour matching is also
            // switched off in the group's record.
            if (tColorSyncPrefs* prefs = getMyColorSyncPrefs())
                prefs->doUseColorMatching = 0;
            return false;
        }
    }
    if (constant == kPrefConstantOutputCanvases)
        return FindWindowWithIdentifier(MakeOSType("prev")) == nullptr;
    if (TWindow* main = MainControlWindow(); main && main->IsShown())
        return true;
    return constant > 3;
}

// Groups without a case here keep their controls live and lose only the factory button.
void TPreferencesListView::DisableViews(short constant)
{
    if (!fPrefView)
        return;
    switch (constant) {
    case kPrefConstantInput:
        DisableIn(fPrefView, { MakeOSType("type"), MakeOSType("cnam"), MakeOSType("atlo") });
        break;
    case 3:
        DisableIn(fPrefView, { MakeOSType("cls1"), MakeOSType("cls2"), MakeOSType("cls3"), MakeOSType("vlnm") });
        break;
    case kPrefConstantOutputCanvases:
        DisableIn(fPrefView, { MakeOSType("name"), MakeOSType("use "), MakeOSType("usep"), MakeOSType("prtr"),
                               MakeOSType("size"), MakeOSType("mirr"), MakeOSType("colr"), MakeOSType("page"),
                               MakeOSType("prnt"), MakeOSType("rpea"), MakeOSType("link"), MakeOSType("dpi "),
                               MakeOSType("minm"), MakeOSType("cpia") });
        if (TView* dash = fPrefView->FindSubView(MakeOSType("dash")))
            EnableSubViews(dash, false);
        break;
    default:
        break;
    }
    if (TWindow* window = GetWindow())
        EnableControl(window->FindSubView(kFactoryID), false);
}

namespace {

// The controls that ask for the password themselves before they change
// anything (the general panel's password switch and Change Password…): they
// stay live on a locked panel.
bool AsksForThePassword(const TView* view)
{
    const IDType id = view->GetIdentifier();
    return id == MakeOSType("enpw") || id == MakeOSType("chpw");
}

// Every other control of a locked panel dimmed and every other view of it
// disabled, whatever the panel's own ViewsEnable leaves live: a locked group
// changes only after the password opened it (which rebuilds the panel).
void LockPanelViews(TView* view)
{
    // Skipping a password control skips its subviews too. For the other views the walk goes down
    // through controls and plain views alike, so a control nested in a cluster is also reached.
    for (TView* sub : view->GetSubViews()) {
        if (AsksForThePassword(sub))
            continue;
        if (dynamic_cast<TControl*>(sub))
            EnableControl(sub, false);
        else
            sub->ViewEnable(false, false);
        LockPanelViews(sub);
    }
}

} // namespace

// Works in one direction only: a locked row has its views disabled, but an unlocked one gets none
// of them enabled again. To open a panel, rebuild it with PrepareView first and then call this.
// The picture is set even when no panel is shown.
void ApplyPreferenceRowLock(TPreferencesListView* list, short row)
{
    const bool locked = IsPreferenceRowLocked(row);
    TWindow* window = list ? list->GetWindow() : nullptr;
    if (window) {
        if (auto* picture = dynamic_cast<TPicture*>(window->FindSubView(kLockID)))
            picture->SetPictureID(locked ? kLockedPictureID : kUnlockedPictureID, true);
    }
    if (TPreferencesView* panel = list ? list->GetPrefView() : nullptr) {
        panel->Lock(locked);
        if (locked) {
            // LockPanelViews runs second so that it has the last word over whatever the panel's
            // own ViewsEnable decides.
            panel->ViewsEnable(false);
            LockPanelViews(panel);
            panel->ForceRedraw();
        }
    }
}

// ---- The window ----------------------------------------------------------------------------

TPreferencesWindow::TPreferencesWindow()
    : TWindow(WindowKind::modal)
{
}

// Null when the window holds no such list, so callers test the result before using it.
TPreferencesListView* TPreferencesWindow::GetList() const
{
    return dynamic_cast<TPreferencesListView*>(FindSubView(kListID));
}

void TPreferencesWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    TPreferencesListView* list = GetList();
    TPreferencesView* panel = list ? list->GetPrefView() : nullptr;

    // OK and Cancel return at once; the base class does not see these events and the panel is not
    // checked for changes.
    if (eventNumber == mButtonHit && (id == kOKID || id == kCancelID)) {
        Dismiss(id);
        return;
    }
    if (panel && id == kFactoryID)
        panel->SetFactorySettings();
    else if (panel && id == kRevertID)
        panel->Revert();

    TWindow::DoEvent(eventNumber, source, event);

    if (CountsAsPanelChange(eventNumber, source)) {
        // The panel may be a new one: a button of the panel can rebuild it.
        if (TPreferencesView* shown = list ? list->GetPrefView() : nullptr)
            shown->CheckIfChanged();
    }
    // Choosing a radio button also changes its neighbours, so the view around it is redrawn and
    // not just the button.
    if (view && eventNumber == mCheckBoxHit)
        view->ForceRedraw();
    else if (view && eventNumber == mRadioHit && view->GetSuperView())
        view->GetSuperView()->ForceRedraw();

    if (id == kLockID && eventNumber == mClick && list) {
        auto* picture = dynamic_cast<TPicture*>(view);
        if (getValidPassword() == 1 && picture) {
            // The picture shown serves as the current state: a locked picture gives the unlocked
            // one, and the row's flag is then stored as false.
            const short now = picture->GetPictureID() == kLockedPictureID ? kUnlockedPictureID : kLockedPictureID;
            picture->SetPictureID(now, true);
            SetPreferenceRowLocked(gLastSelectedPreference, now == kLockedPictureID);
            if (!WriteSettingsLocks(true))
                NSLog("The group's lock could not be written to disk now; the next save of the preferences writes it");
        }
        // Runs whether or not the password was accepted. After an unlock the rebuild is what
        // brings the controls back to life, since applying the lock flag only disables.
        list->PrepareView(
            TPreferencesListView::GetPrefFromItemText(list->GetText(GridCell { gLastSelectedPreference, 1 })));
        ApplyPreferenceRowLock(list, gLastSelectedPreference);
    }
}

void TPreferencesWindow::DoMenuCommand(CommandNumber command)
{
    TPreferencesListView* list = command == cShowPreferencePanel ? GetList() : nullptr;
    if (!list) {
        TWindow::DoMenuCommand(command);
        return;
    }
    const GridCell cell { gLastSelectedPreference, 1 };
    list->PrepareView(TPreferencesListView::GetPrefFromItemText(list->GetText(cell)));
    ApplyPreferenceRowLock(list, gLastSelectedPreference);
    if (TView* container = FindSubView(kContainerID)) {
        // The redraw is requested and then carried out at once, before the list selection below
        // changes.
        container->ForceRedraw();
        container->Update();
    }
    // The remembered row may lie outside the filled rows, in which case the selection stays as it
    // is.
    if (list->IsValidCell(cell)) {
        list->SelectCell(cell, false, true, true);
        RevealRow(*list, cell.row, true);
    }
}

void TPreferencesWindow::Activate(bool entering)
{
    if (!entering)
        return;
    Focus();
    InvalidRect(GetExtent());
}

// ---- Registration ------------------------------------------------------------------------------

void RegisterPreferencesWindowClasses()
{
    RegisterViewClass<TPreferencesWindow>("TPreferencesWindow");
    RegisterViewClass<TPreferencesListView>("TPreferencesListView");
    // PrepareView accepts only panels of this class or of one derived from it.
    RegisterViewClass<TPreferencesView>("TPreferencesView");
}
