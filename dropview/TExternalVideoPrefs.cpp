/*
 * Shows the process-wide external video record in a preferences panel and edits its four stamps in
 * a second window. DoPostCreate takes a copy of the record for Revert and IsChanged, then
 * SetSettings fills the controls. Most edits stay in the controls, and the background colour in a
 * field, until the panel's destructor writes them to the record. Stamp edits and factory settings
 * go to the record at once. The stamp window works on a stamp handed to it: ShowStamp fills its
 * controls and ReadStamp stores them again.
 */
#include "dropview/TExternalVideoPrefs.h"

#include "layout/TNewFontStyleSettingsView.h"
#include "prefs/PanelControls.h"

#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"

#include <cstring>

namespace {

constexpr IDType kUseMonitors = MakeOSType("useA");
constexpr IDType kMatchOrientation = MakeOSType("useB");
constexpr IDType kPreviewOnMonitors = MakeOSType("prex");
constexpr IDType kRotationPopup = MakeOSType("rota");
constexpr IDType kShiftPopup = MakeOSType("mode");
constexpr IDType kSwatch = MakeOSType("clor");
constexpr IDType kMonitorGroups[] = { MakeOSType("clsA"), MakeOSType("cls1"), MakeOSType("cls2") };
// Kept out of kMonitorGroups, so the 'useA' switch leaves it alone and only ViewsEnable enables or
// disables it.
constexpr IDType kLockedGroup = MakeOSType("cls3");
// The id arrays count from 0 while the record's stamps and labels are used from 1, so stamp k goes
// with kStampUse[k - 1]: stamp 4 has the box 'use4' at index 3.
constexpr IDType kStampUse[] = { MakeOSType("use1"), MakeOSType("use2"), MakeOSType("use3"), MakeOSType("use4") };
constexpr IDType kStampEdit[] = { MakeOSType("stp1"), MakeOSType("stp2"), MakeOSType("stp3"), MakeOSType("stp4") };
constexpr IDType kLabels[] = { MakeOSType("lab1"), MakeOSType("lab2"), MakeOSType("lab3"), MakeOSType("lab4"),
                               MakeOSType("lab5") };

// The stamp editor's controls.
constexpr IDType kStampType = MakeOSType("stmp");
constexpr IDType kRelativeToMonitor = MakeOSType("rlmo");
constexpr IDType kHideExtension = MakeOSType("hiex");
constexpr IDType kAlignToTop = MakeOSType("top ");
constexpr IDType kUseStamp = MakeOSType("use ");
constexpr IDType kStyleView = MakeOSType("frmt");

// 'rota' of the panel: item 1 clockwise (2), item 2 anticlockwise (1),
// item 3 never (3).
short RotationModeItem(SInt16 mode)
{
    return mode == 2 ? 1 : mode == 1 ? 2 : 3;
}

// Undoes RotationModeItem for modes 1 to 3: mode 2 shows as item 1 and item 1 reads back as 2. A
// mode outside that range, such as 0, shows as item 3 and reads back as 3.
SInt16 RotationModeOfItem(short item)
{
    return item == 1 ? 2 : item == 2 ? 1 : 3;
}

// Limits a shift direction to 1-3, with 1 for anything else: 0 and 4 both give 1. The test is made
// on the long, before narrowing, so 65538 gives 1 and not the 2 its low 16 bits would hold.
SInt16 ShiftDirection(long value)
{
    return value >= 1 && value <= 3 ? SInt16(value) : 1;
}

CStr255_AC Label(const Str255 label)
{
    return CStr255_AC(label);
}

// Stores a Pascal string: the length byte and the characters, so a name of 7 characters copies 8
// bytes. The longest, 255, fills the 256 bytes of a Str255 exactly. Clearing first leaves nothing
// of a longer earlier name behind the new one.
void StoreLabel(Str255 label, const CStr255_AC& text)
{
    std::memset(label, 0, sizeof(Str255));
    std::memcpy(label, text.Data(), std::size_t(text.Length()) + 1);
}

} // namespace

// ---- TExternalVideoPrefs ----------------------------------------------------------------

TExternalVideoPrefs::~TExternalVideoPrefs()
{
    // A panel that never went through DoPostCreate has controls that were not filled from the
    // record, and writing them back would overwrite the settings.
    if (!fMade)
        return;
    tExternalVideoPrefStruct& p = *getMyExternalVideoPref();
    p.doRotationMode = RotationModeOfItem(GetPanelPopupItem(this, kRotationPopup, RotationModeItem(p.doRotationMode)));
    p.useExternalVideoMonitors = GetPanelSwitch(this, kUseMonitors, p.useExternalVideoMonitors);
    p.doMatchOrientation = GetPanelSwitch(this, kMatchOrientation, p.doMatchOrientation);
    p.previewOnExternalMonitorsOnly = GetPanelSwitch(this, kPreviewOnMonitors, p.previewOnExternalMonitorsOnly);
    // Only the use flags are read here; a stamp's type, style and rotation were already stored by
    // the stamp editor.
    for (int k = 1; k <= 4; ++k)
        p.stamps[k].use = GetPanelSwitch(this, kStampUse[k - 1], p.stamps[k].use);
    p.doShiftImageDirection = ShiftDirection(GetPanelPopupItem(this, kShiftPopup, p.doShiftImageDirection));
    for (int k = 1; k <= 5; ++k) {
        CStr255_AC text;
        // A name that can't be read from the panel leaves the stored one as it is.
        if (GetPanelText(this, kLabels[k - 1], text))
            StoreLabel(p.labels[k], text);
    }
    p.backColor = fBackColor;
}

void TExternalVideoPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The copy is taken before SetSettings runs, because that call may repair values in the record
    // it is given.
    fSaved = *getMyExternalVideoPref();
    fBackColor = fSaved.backColor;
    fMade = true;
    SetSettings(getMyExternalVideoPref());
}

bool TExternalVideoPrefs::SetSettings(tExternalVideoPrefStruct* p)
{
    if (!p)
        return false;
    const tExternalVideoPrefStruct& global = *getMyExternalVideoPref();
    SetPanelPopupItem(this, kRotationPopup, RotationModeItem(p->doRotationMode));
    SetPanelCheckBox(this, kUseMonitors, p->useExternalVideoMonitors != 0);
    SetPanelCheckBox(this, kMatchOrientation, p->doMatchOrientation != 0);
    SetPanelCheckBox(this, kPreviewOnMonitors, p->previewOnExternalMonitorsOnly != 0);
    for (int k = 1; k <= 4; ++k) {
        auto* box = dynamic_cast<TCheckBox*>(FindSubView(kStampUse[k - 1]));
        if (!box)
            continue;
        box->SetState(global.stamps[k].use != 0, true);
        // The repair goes into the record passed in, before GetStampString needs the type for the
        // box's title. A stamp whose box is missing is skipped, and its type stays as it was.
        if (p->stamps[k].type < 1)
            p->stamps[k].type = kStampFileName;
        box->SetText(GetStampString(p->stamps[k].type), true);
    }
    p->doShiftImageDirection = ShiftDirection(p->doShiftImageDirection);
    SetPanelPopupItem(this, kShiftPopup, p->doShiftImageDirection);
    // The names shown are p's, so that Revert after the factory settings
    // brings back the names the panel opened with.
    for (int k = 1; k <= 5; ++k)
        SetPanelText(this, kLabels[k - 1], Label(p->labels[k]));
    // Brings the dependent controls in line with the value just shown; DoEvent does the same when
    // the switch is clicked.
    EnableMonitorControls(p->useExternalVideoMonitors != 0);
    return true;
}

void TExternalVideoPrefs::EnableMonitorControls(bool enable)
{
    for (IDType id : kMonitorGroups)
        EnablePanelControl(this, id, enable);
}

void TExternalVideoPrefs::SetFactorySettings()
{
    // The record itself is reset, not just the controls. fSaved is left alone, so Revert can still
    // show the values the panel opened with.
    setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
    SetSettings(getMyExternalVideoPref());
}

void TExternalVideoPrefs::Revert()
{
    // Changes the controls only; the rotation, switches, shift direction and names reach the
    // record when the panel is destroyed.
    SetSettings(&fSaved);
}

bool TExternalVideoPrefs::IsChanged()
{
    const tExternalVideoPrefStruct& s = fSaved;
    // The popup gives an item number, which must be turned back into a mode before comparing:
    // saved mode 2 is item 1, and comparing these directly would report a change.
    if (RotationModeOfItem(GetPanelPopupItem(this, kRotationPopup, RotationModeItem(s.doRotationMode)))
            != s.doRotationMode
        || GetPanelSwitch(this, kUseMonitors, s.useExternalVideoMonitors) != s.useExternalVideoMonitors
        || GetPanelSwitch(this, kPreviewOnMonitors, s.previewOnExternalMonitorsOnly) != s.previewOnExternalMonitorsOnly
        || GetPanelSwitch(this, kMatchOrientation, s.doMatchOrientation) != s.doMatchOrientation
        || GetPanelPopupItem(this, kShiftPopup, s.doShiftImageDirection) != s.doShiftImageDirection)
        return true;
    for (int k = 1; k <= 3; ++k) {
        CStr255_AC text;
        // A name that can't be read counts as unchanged.
        if (GetPanelText(this, kLabels[k - 1], text) && !(text == Label(s.labels[k])))
            return true;
    }
    return false;
}

void TExternalVideoPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kUseMonitors, kMonitorGroups[0], kMonitorGroups[1], kMonitorGroups[2], kLockedGroup, kLabels[0],
                       kLabels[1], kLabels[2] })
        EnablePanelControl(this, id, enable);
}

void TExternalVideoPrefs::Draw(const CLongRect_AC& area)
{
    TPreferencesView::Draw(area);
    TView* swatch = FindSubView(kSwatch);
    // The swatch must be focused before painting, since the rectangle is its own extent. If it
    // can't be, nothing is painted.
    if (!swatch || !swatch->Focus())
        return;
    const Rect r = swatch->GetExtent().ToRect();
    RGBForeColor(&fBackColor);
    PaintRect(&r);
    // The foreground colour belongs to the port and would tint later drawing, so black is put
    // back; the focus then returns to the panel.
    ForeColor(blackColor);
    Focus();
}

void TExternalVideoPrefs::PickBackColor()
{
    // When no colour is picked nothing is redrawn. A picked colour stays in fBackColor until the
    // destructor stores it.
    if (!PickSwatchColor(fBackColor))
        return;
    if (TView* swatch = FindSubView(kSwatch))
        swatch->ForceRedraw();
    ForceRedraw();
}

void TExternalVideoPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    bool handled = false;
    // A click on a stamp button ends here and isn't passed to the base class. A click on 'useA' is
    // passed on after its groups have been updated, and the swatch is looked at last, after the
    // base class had the event.
    for (int k = 1; k <= 4 && !handled; ++k)
        if (IsEventFrom(source, kStampEdit[k - 1])) {
            GotoVideoMonitorStampWindow(short(k));
            handled = true;
        }
    if (!handled && IsEventFrom(source, kUseMonitors))
        EnableMonitorControls(GetPanelCheckBox(this, kUseMonitors, true));
    if (!handled)
        TPreferencesView::DoEvent(eventNumber, source, event);
    if (IsEventFrom(source, kSwatch))
        PickBackColor();
}

void TExternalVideoPrefs::GotoVideoMonitorStampWindow(short stamp)
{
    if (stamp < 1 || stamp > 4)
        return;
    tMonitorStamp& s = getMyExternalVideoPref()->stamps[stamp];
    auto* useBox = dynamic_cast<TCheckBox*>(FindSubView(kStampUse[stamp - 1]));
    // The box may hold a click that the record doesn't have yet. Storing it first makes the editor
    // open with what the panel shows.
    if (useBox)
        s.use = useBox->IsOn() ? 1 : 0;
    PosePanelDialog(
        kVideoMonitorStampWindowID,
        [&](TWindow* window) {
            if (auto* editor = dynamic_cast<TVideoMonitorStampWindow*>(window))
                editor->ShowStamp(s);
        },
        [&](TWindow* window) {
            if (auto* editor = dynamic_cast<TVideoMonitorStampWindow*>(window))
                editor->ReadStamp(s);
        });
    // The editor can change both the use flag and the type, so the box takes its state and title
    // from the stamp again. After a cancelled dialog this shows the state stored above.
    if (useBox) {
        useBox->SetState(s.use != 0, true);
        useBox->SetText(GetStampString(s.type), true);
    }
}

// ---- TVideoMonitorStampWindow ------------------------------------------------------------

TVideoMonitorStampWindow::~TVideoMonitorStampWindow() = default;

// This mapping differs from the panel's, although both popups have the id 'rota': rotation 2 is
// item 2, 1 is item 3, and any other value is item 1. RotationOfItem gives 3 for item 1, so a
// stored 0 comes back as 3.
short TVideoMonitorStampWindow::RotationItem(short rotation)
{
    return rotation == 2 ? 2 : rotation == 1 ? 3 : 1;
}

short TVideoMonitorStampWindow::RotationOfItem(short item)
{
    return item == 2 ? 2 : item == 3 ? 1 : 3;
}

void TVideoMonitorStampWindow::ShowStamp(const tMonitorStamp& stamp)
{
    SetPanelPopupItem(this, kStampType, stamp.type);
    SetPanelCheckBox(this, kRelativeToMonitor, stamp.relativeToMonitor != 0);
    SetPanelCheckBox(this, kHideExtension, stamp.hideExtension != 0);
    SetPanelCheckBox(this, kAlignToTop, stamp.alignToTop != 0);
    SetPanelCheckBox(this, kUseStamp, stamp.use != 0);
    SetPanelPopupItem(this, kRotationPopup, RotationItem(stamp.rotation));
    if (auto* style = dynamic_cast<TNewFontStyleSettingsView*>(FindSubView(kStyleView)))
        style->SetStyleInfo(stamp.textStyle);
    // Must follow the setting of the type popup, because visibility is decided from the item the
    // popup now shows.
    ShowPanelControl(this, kHideExtension, GetPanelPopupItem(this, kStampType, 0) == kStampFileName);
}

void TVideoMonitorStampWindow::ReadStamp(tMonitorStamp& stamp) const
{
    // Without a style view the stamp keeps its text style.
    if (auto* style = dynamic_cast<TNewFontStyleSettingsView*>(FindSubView(kStyleView)))
        stamp.textStyle = style->GetStyleInfo();
    stamp.type = GetPanelPopupItem(this, kStampType, stamp.type);
    stamp.relativeToMonitor = GetPanelSwitch(this, kRelativeToMonitor, stamp.relativeToMonitor);
    stamp.hideExtension = GetPanelSwitch(this, kHideExtension, stamp.hideExtension);
    stamp.use = GetPanelSwitch(this, kUseStamp, stamp.use);
    stamp.alignToTop = GetPanelSwitch(this, kAlignToTop, stamp.alignToTop);
    stamp.rotation = RotationOfItem(GetPanelPopupItem(this, kRotationPopup, RotationItem(stamp.rotation)));
}

void TVideoMonitorStampWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Keeps the extension switch in step while the operator changes the type; the stamp itself
    // changes only in ReadStamp. The event goes on to the window in either case.
    if (IsEventFrom(source, kStampType))
        ShowPanelControl(this, kHideExtension, GetPanelPopupItem(this, kStampType, 0) == kStampFileName);
    TWindow::DoEvent(eventNumber, source, event);
}

void RegisterExternalVideoPrefsClasses()
{
    RegisterViewClass<TExternalVideoPrefs>("TExternalVideoPrefs");
    RegisterViewClass<TVideoMonitorStampWindow>("TVideoMonitorStampWindow");
}
