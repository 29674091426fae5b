/*
 * Shows the slide show's settings in a preferences panel and a configuration dialog, and moves
 * them between the controls and one process-wide record. The panel copies the record when it is
 * set up, fills its controls from it, and writes them back in its destructor. Its button opens the
 * dialog, which handles the grid, fitting, monitor and stamp fields and in turn opens an editor
 * for one stamp. Setup has to come first, since a flag set there lets the destructor write at all.
 * Small helpers convert between popup items and stored values.
 */
#include "dropview/TSlideShowPrefs.h"

#include "dropview/TExternalVideoPrefs.h"
#include "prefs/PanelControls.h"

#include "base/CClassRegistration_AC.h"
#include "framework/Controls.h"
#include "framework/ValidationFeedback.h"
#include "framework/ViewResources.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace {

constexpr short kTicksPerSecond = 60;

// The panel's controls.
constexpr IDType kDelay = MakeOSType("dlay");
constexpr IDType kShowControlWindow = MakeOSType("shsl");
constexpr IDType kMarkedImages = MakeOSType("ssma");
constexpr IDType kAutoStart = MakeOSType("ausl");
constexpr IDType kAutoStartSeconds = MakeOSType("ssid");
constexpr IDType kImageSize = MakeOSType("size");
constexpr IDType kNormalMode = MakeOSType("rad1");
constexpr IDType kExpertMode = MakeOSType("rad2");
constexpr IDType kKeyedPreview = MakeOSType("ckpr");
constexpr IDType kConfigure = MakeOSType("conf");

// The configuration dialog's controls.
constexpr IDType kJumpToLastSlide = MakeOSType("slas");
constexpr IDType kRows = MakeOSType("rows");
constexpr IDType kCols = MakeOSType("cols");
constexpr IDType kExternalMonitors = MakeOSType("sloe");
constexpr IDType kMainMonitor = MakeOSType("slom");
constexpr IDType kResizeMode = MakeOSType("resi");
constexpr IDType kUpsizeMode = MakeOSType("upsi");

// What a locked row disables, where the panel has it.
constexpr IDType kLockedControls[] = { kShowControlWindow, kAutoStart, kAutoStartSeconds, kDelay,
                                       kMarkedImages,      MakeOSType("enex"), kRows, kCols,
                                       kResizeMode,        kUpsizeMode, kImageSize, kJumpToLastSlide };

// The use box and the editor button of stamp n (1-5): 'use1', 'stp1' ...
IDType StampUseBox(short n)
{
    // The number is added to the code's last character, so 'use0' plus 3 is 'use3'. This gives a
    // digit only for n from 0 to 9.
    return MakeOSType("use0") + static_cast<IDType>(n);
}

IDType StampEditButton(short n)
{
    return MakeOSType("stp0") + static_cast<IDType>(n);
}

// The stamp a button 'stp1'..'stp5' edits, or 0.
short StampOfEditButton(TEventHandler* source)
{
    for (short n = 1; n <= 5; ++n)
        if (IsEventFrom(source, StampEditButton(n)))
            return n;
    return 0;
}

SInt16 ToInt16(long value)
{
    return static_cast<SInt16>(std::clamp<long>(value, -32768, 32767));
}

// 'dlay': item n shows n seconds. A delay outside the items shows the
// nearest one.
short DelayItem(const TView* panel, SInt16 delay)
{
    const auto* popup = dynamic_cast<const TPopup*>(panel->FindSubView(kDelay));
    // A missing or empty popup counts as one item, because std::clamp needs an upper bound that is
    // not below the lower one.
    const short items = popup ? std::max<short>(popup->GetNumberOfItems(), 1) : 1;
    // The division drops part seconds: 150 gives item 2. A delay of 30 gives 0 and is raised to
    // item 1, and with ten items 900 gives 15 and is lowered to 10.
    return static_cast<short>(std::clamp<int>(delay / kTicksPerSecond, 1, items));
}

SInt16 DelayOfItem(short item)
{
    // The product is taken as long and then limited: item 3 gives 180, while item 547 would give
    // 32820 and is stored as 32767.
    return ToInt16(long(item) * kTicksPerSecond);
}

// 'size': item 1 full size (0), 2 preview (1), 3 thumbnail (2).
short ImageSizeItem(SInt16 imageSize)
{
    // A stored value other than 1 or 2 shows as full size, so the popup has a valid item even for
    // an unexpected number.
    return imageSize == 1 ? 2 : imageSize == 2 ? 3 : 1;
}

SInt16 ImageSizeOfItem(short item)
{
    return item == 2 ? 1 : item == 3 ? 2 : 0;
}

} // namespace

// ---- TSlideShowPrefs ---------------------------------------------------------------------------

TSlideShowPrefs::~TSlideShowPrefs()
{
    // A panel destroyed before DoPostCreate ran has controls that were never filled, and storing
    // them would overwrite the record with whatever they hold.
    if (!fMade)
        return;
    tSlideShowPrefStruct& p = *getMySlideShowPrefs();
    // The popup is read with a fixed fallback of 1, so without this test a panel lacking the
    // control would store one second. The switches below need no test because they pass the
    // record's own value as the fallback.
    if (PanelHasControl(this, kDelay))
        p.delay = DelayOfItem(GetPanelPopupItem(this, kDelay, 1));
    p.showSlideControlWindow = GetPanelSwitch(this, kShowControlWindow, p.showSlideControlWindow);
    p.slideShowOfMarkedImages = GetPanelSwitch(this, kMarkedImages, p.slideShowOfMarkedImages);
    p.autoStartSlideShow = GetPanelSwitch(this, kAutoStart, p.autoStartSlideShow);
    p.autoStartSeconds = ToInt16(GetPanelValue(this, kAutoStartSeconds, p.autoStartSeconds));
    if (PanelHasControl(this, kImageSize))
        p.imageSize = ImageSizeOfItem(GetPanelPopupItem(this, kImageSize, 1));
    if (PanelHasControl(this, kExpertMode))
        p.enableExpertMode = IsPanelRadioOn(this, kExpertMode) ? 1 : 0;
    p.showCKImagePreview = GetPanelSwitch(this, kKeyedPreview, p.showCKImagePreview);
}

void TSlideShowPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fSaved = *getMySlideShowPrefs();
    fMade = true;
    SetSettings(getMySlideShowPrefs());
}

void TSlideShowPrefs::SetSettings(const tSlideShowPrefStruct* record)
{
    if (!record)
        return;
    SetPanelPopupItem(this, kDelay, DelayItem(this, record->delay));
    SetPanelCheckBox(this, kShowControlWindow, record->showSlideControlWindow != 0);
    SetPanelCheckBox(this, kMarkedImages, record->slideShowOfMarkedImages != 0);
    SetPanelCheckBox(this, kAutoStart, record->autoStartSlideShow != 0);
    SetPanelValue(this, kAutoStartSeconds, record->autoStartSeconds);
    SetPanelPopupItem(this, kImageSize, ImageSizeItem(record->imageSize));
    ChoosePanelRadio(this, record->enableExpertMode != 0 ? kExpertMode : kNormalMode);
    SetPanelCheckBox(this, kKeyedPreview, record->showCKImagePreview != 0);
    // Revert and the factory settings change the mode without an event of
    // the panel's own.
    EnableConfigureButton();
}

void TSlideShowPrefs::EnableConfigureButton()
{
    EnablePanelControl(this, kConfigure, IsPanelRadioOn(this, kExpertMode));
}

void TSlideShowPrefs::SetFactorySettings()
{
    // The defaults go into the process-wide record at once, but fSaved keeps the earlier values,
    // so a later Revert still brings those back into the controls.
    setMySlideShowPrefToFactoryDefaults(getMySlideShowPrefs());
    SetSettings(getMySlideShowPrefs());
}

void TSlideShowPrefs::Revert()
{
    // Only the controls change here; the record receives the reverted values when the destructor
    // reads the controls.
    SetSettings(&fSaved);
}

bool TSlideShowPrefs::IsChanged()
{
    // The mode and the chroma-key switch do not count.
    const tSlideShowPrefStruct& s = fSaved;
    // The switches, the seconds and the image size pass the saved value as the fallback, so a
    // control the panel lacks counts as unchanged. The image size relies on the item being the
    // stored value plus one: a saved 2 is compared with item 3.
    return (PanelHasControl(this, kDelay) && DelayOfItem(GetPanelPopupItem(this, kDelay, 1)) != s.delay)
        || GetPanelSwitch(this, kShowControlWindow, s.showSlideControlWindow) != s.showSlideControlWindow
        || GetPanelSwitch(this, kMarkedImages, s.slideShowOfMarkedImages) != s.slideShowOfMarkedImages
        || GetPanelSwitch(this, kAutoStart, s.autoStartSlideShow) != s.autoStartSlideShow
        || GetPanelPopupItem(this, kImageSize, short(s.imageSize + 1)) != s.imageSize + 1
        || GetPanelValue(this, kAutoStartSeconds, s.autoStartSeconds) != s.autoStartSeconds;
}

void TSlideShowPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : kLockedControls)
        EnablePanelControl(this, id, enable);
}

void TSlideShowPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    if (IsEventFrom(source, kConfigure))
        GotoFullScreenSlideShowMode();
    // The event may have been a click on a mode button, so the button's state is worked out again
    // after each event rather than by telling events apart.
    EnableConfigureButton();
}

void TSlideShowPrefs::GotoFullScreenSlideShowMode()
{
    // The first function fills the dialog and the second stores it. Both check the class, so a
    // window of another class is neither filled nor read.
    PosePanelDialog(
        kConfigureSlideShowWindowID,
        [](TWindow* window) {
            if (auto* dialog = dynamic_cast<TConfigureSlideShowWindow*>(window))
                dialog->ShowSettings();
        },
        [](TWindow* window) {
            if (auto* dialog = dynamic_cast<TConfigureSlideShowWindow*>(window))
                dialog->StoreSettings();
        });
}

// ---- TConfigureSlideShowWindow ------------------------------------------------------------------

TConfigureSlideShowWindow::~TConfigureSlideShowWindow() = default;

void TConfigureSlideShowWindow::ShowSettings()
{
    tSlideShowPrefStruct& p = *getMySlideShowPrefs();
    SetPanelCheckBox(this, kJumpToLastSlide, p.jumpToLastSlide != 0);
    // A grid takes no more cells than the screen shows at a useful size.
    short rows = 1, cols = 1;
    SlideShowGridLimits(&rows, &cols);
    for (const auto& [id, most] : { std::pair { kRows, rows }, std::pair { kCols, cols } })
        if (auto* field = dynamic_cast<TNumberText*>(FindSubView(id))) {
            field->SetMinimum(1);
            field->SetMaximum(most);
        }
    SetPanelValue(this, kRows, p.rows);
    SetPanelValue(this, kCols, p.cols);
    ChoosePanelRadio(this, p.slideShowOnExternalMonitor != 0 ? kExternalMonitors : kMainMonitor);
    SetPanelPopupItem(this, kResizeMode, p.resizeMode);
    SetPanelPopupItem(this, kUpsizeMode, p.resizeModeForUpsizing);
    for (short n = 1; n <= 5; ++n) {
        tMonitorStamp& stamp = p.stamps[n];
        auto* box = dynamic_cast<TCheckBox*>(FindSubView(StampUseBox(n)));
        if (box)
            box->SetState(stamp.use != 0, true);
        // This changes the record itself, not just the display, and so stays even if the dialog is
        // cancelled. It has to precede GetStampString, which is given the type.
        if (stamp.type < 1)
            stamp.type = kStampFileName;
        if (box)
            box->SetText(GetStampString(stamp.type), true);
    }
    EnableJumpToLastSlide();
}

void TConfigureSlideShowWindow::StoreSettings() const
{
    tSlideShowPrefStruct& p = *getMySlideShowPrefs();
    p.jumpToLastSlide = GetPanelSwitch(this, kJumpToLastSlide, p.jumpToLastSlide);
    if (PanelHasControl(this, kExternalMonitors))
        p.slideShowOnExternalMonitor = IsPanelRadioOn(this, kExternalMonitors) ? 1 : 0;
    p.rows = ToInt16(GetPanelValue(this, kRows, p.rows));
    p.cols = ToInt16(GetPanelValue(this, kCols, p.cols));
    p.resizeMode = GetPanelPopupItem(this, kResizeMode, p.resizeMode);
    p.resizeModeForUpsizing = GetPanelPopupItem(this, kUpsizeMode, p.resizeModeForUpsizing);
    // Stamp 5's use changes only through its stamp editor.
    for (short n = 1; n <= 4; ++n)
        p.stamps[n].use = GetPanelSwitch(this, StampUseBox(n), p.stamps[n].use);
    // Showing on external monitors implies the expert mode, so the record cannot leave here with
    // the first but not the second.
    if (p.slideShowOnExternalMonitor)
        p.enableExpertMode = 1;
}

void TConfigureSlideShowWindow::EnableJumpToLastSlide()
{
    EnablePanelControl(this, kJumpToLastSlide, IsPanelRadioOn(this, kMainMonitor));
}

void TConfigureSlideShowWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // OK and Cancel end the dialog; OK is refused while a grid field holds
    // a number out of its range.
    if (eventNumber == mButtonHit && IsPosing())
        if (auto* button = dynamic_cast<TView*>(source); button && button->GetWindow() == this) {
            // The fields are checked in the order rows, cols, and the first error returns before
            // Dismiss, so the dialog stays open. Cancel skips the check.
            const IDType id = button->GetIdentifier();
            if (id == MakeOSType("ok  "))
                for (IDType grid : { kRows, kCols })
                    if (auto* field = dynamic_cast<TNumberText*>(FindSubView(grid)))
                        if (const long error = field->GetValidationError(); error != 0) {
                            ValidationFailed(*field, error);
                            return;
                        }
            if (id == MakeOSType("ok  ") || id == MakeOSType("canc"))
                Dismiss(id);
        }
    TWindow::DoEvent(eventNumber, source, event);
    if (const short stamp = StampOfEditButton(source))
        GotoSlideShowStampWindow(stamp);
    // The monitor radios may have just changed; the switch follows them after each event that gets
    // this far.
    EnableJumpToLastSlide();
}

void TConfigureSlideShowWindow::GotoSlideShowStampWindow(short stampIndex)
{
    if (stampIndex < 1 || stampIndex > 5)
        return;
    tMonitorStamp& stamp = getMySlideShowPrefs()->stamps[stampIndex];
    auto* useBox = dynamic_cast<TCheckBox*>(FindSubView(StampUseBox(stampIndex)));
    // The box's current state goes into the record first, so that ShowStamp receives what the
    // dialog shows.
    if (useBox)
        stamp.use = useBox->IsOn() ? 1 : 0;
    // Both functions hold the stamp by reference, so a confirmed edit lands in the process-wide
    // record directly and cancelling the configuration dialog afterwards does not undo it.
    PosePanelDialog(
        kVideoMonitorStampWindowID,
        [&stamp](TWindow* window) {
            if (auto* editor = dynamic_cast<TVideoMonitorStampWindow*>(window))
                editor->ShowStamp(stamp);
        },
        [&stamp](TWindow* window) {
            if (auto* editor = dynamic_cast<TVideoMonitorStampWindow*>(window))
                editor->ReadStamp(stamp);
        });
    if (useBox) {
        useBox->SetState(stamp.use != 0, true);
        useBox->SetText(GetStampString(stamp.type), true);
    }
}

// ---- Registration -------------------------------------------------------------------------------

namespace {

MStreamable_AC* NewSlideShowPrefObject()
{
    return new TSlideShowPrefObject;
}

} // namespace

void RegisterSlideShowPrefsClasses()
{
    RegisterViewClass<TSlideShowPrefs>("TSlideShowPrefs");
    RegisterViewClass<TConfigureSlideShowWindow>("TConfigureSlideShowWindow");
    CClassRegistration_AC::RegisterClass_AC("TSlideShowPrefObject", NewSlideShowPrefObject,
                                            typeid(TSlideShowPrefObject).name());
}
