/*
 * Tunes a chroma key interactively from a sampled colour, through sliders, step buttons and a
 * colour swatch. SetAttributes must come first: it points the window at the manager to tune, saves
 * that manager's key and builds a second manager that keys a single pixel as a quick preview.
 * DoEvent then steers everything: while a shell slider moves only the preview is keyed, and on
 * release the change goes to the tuned manager and the key view redraws. The destructor either
 * keeps the tuned key or puts the saved one back, depending on fSaveOnClose.
 */
#include "chromakey/ColorTuning.h"

#include "chromakey/ChromaKeyView.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/ColorControl.h"
#include "foundation/Messages.h"
#include "imaging/Offscreen.h"

#include "base/CStr255_AC.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::function<void(KeyStep)>& StepObserver()
{
    // A function-local static is constructed on first use, so the observer may be set at any point
    // of start-up. The reference returned lets the setter assign through it.
    static std::function<void(KeyStep)> observer;
    return observer;
}

// A hold button's release.
constexpr EventNumber kButtonReleased = 105;

constexpr IDType kSwatch = MakeOSType("clor");
constexpr IDType kValue = MakeOSType("valu");
constexpr IDType kSave = MakeOSType("save");
constexpr IDType kRevert = MakeOSType("rvrt");

// The spill, transparency and detail sliders: each keys along its shell.
struct ShellSlider {
    IDType slider;
    // Held as a member pointer so that DoEvent can apply the same slider to the preview manager
    // during a drag and to the tuned manager on release.
    void (TShellKeyMgr2::*reshape)(float);
};
// The spill slider must stay first: DoEvent compares against the first entry to decide whether to
// start from the saved key and whether to switch the display mode.
constexpr ShellSlider kShellSliders[] = {
    { MakeOSType("scr1"), &TShellKeyMgr2::Reshape_for_spill_slider },
    { MakeOSType("scr2"), &TShellKeyMgr2::Reshape_for_trans_slider },
    { MakeOSType("scr3"), &TShellKeyMgr2::Reshape_for_detail_slider },
};

// The step sliders and the field showing each; the last value applied is
// the window's member `last`.
struct StepSlider {
    IDType slider;
    IDType field;
    KeyStep plus;
    KeyStep minus;
};
// The order matters: DoEvent pairs the first entry with fLastSpillStep, the second with
// fLastMatteStep and whatever remains with fLastDetailStep. A fourth entry would share the detail
// member.
constexpr StepSlider kStepSliders[] = {
    { MakeOSType("scr4"), MakeOSType("num4"), KeyStep::spillPlus, KeyStep::spillMinus },
    { MakeOSType("scr5"), MakeOSType("num5"), KeyStep::mattePlus, KeyStep::matteMinus },
    { MakeOSType("scr6"), MakeOSType("num6"), KeyStep::detailPlus, KeyStep::detailMinus },
};

// The plus and minus buttons: their counter and three nudges a press.
struct StepButton {
    IDType button;
    IDType counter;
    long change;
    KeyStep step;
};
constexpr StepButton kStepButtons[] = {
    { MakeOSType("spup"), MakeOSType("num1"), 1, KeyStep::spillPlus },
    { MakeOSType("spdo"), MakeOSType("num1"), -1, KeyStep::spillMinus },
    { MakeOSType("maup"), MakeOSType("num2"), 1, KeyStep::mattePlus },
    { MakeOSType("mado"), MakeOSType("num2"), -1, KeyStep::matteMinus },
    { MakeOSType("deup"), MakeOSType("num3"), 1, KeyStep::detailPlus },
    { MakeOSType("dedo"), MakeOSType("num3"), -1, KeyStep::detailMinus },
};
// The counter counts presses, not nudges: with the counter at 2, one press of a plus button shows
// 3 and nudges the key three times.
constexpr long kStepsPerPress = 3;

// Both ranges are used with either sign, so 0 is the middle position that ResetSliders returns to.
constexpr long kShellSliderRange = 32000;
constexpr long kStepSliderRange = 100;

// An 8-bit channel as a 16-bit one, in single precision as the colour was
// always converted.
unsigned short Widen(unsigned value)
{
    // Dividing by 255 and multiplying by 65535 maps the full range onto the full range: 0 stays 0,
    // 51 becomes 13107 and 255 becomes 65535. The fraction is cut off, not rounded.
    return static_cast<unsigned short>(std::trunc(float(value) / 255.0f * 65535.0f));
}

// A 1 x 1 world kept from purging.
GWorldPtr NewPixelWorld()
{
    Rect bounds { 0, 0, 1, 1 };
    GWorldPtr world = myNewGWorld(&bounds);
    if (world)
        LockPixels(GetGWorldPixMap(world));
    return world;
}

// The pixel at `point` of `from` into the 1 x 1 world `to`; false when
// either is missing or the point lies outside `from`.
bool CopySpot(GWorldPtr from, GWorldPtr to, CLongPoint_AC point)
{
    if (from == nullptr || to == nullptr)
        return false;
    Rect bounds {};
    GetPortBounds(from, &bounds);
    // Right and bottom are exclusive: in a world from 0 to 720 the last valid h is 719. The test
    // also has to come before the casts below, since a point inside the bounds is known to fit
    // into a short.
    if (point.h < bounds.left || point.v < bounds.top || point.h >= bounds.right || point.v >= bounds.bottom)
        return false;
    // Rect takes top and left first, so v stands before h; the rectangle covers exactly one pixel.
    const Rect source { short(point.v), short(point.h), short(point.v + 1), short(point.h + 1) };
    const Rect destination { 0, 0, 1, 1 };
    CopyBits(GetPortBitMapForCopyBits(from), GetPortBitMapForCopyBits(to), &source, &destination, srcCopy,
             nullptr);
    return true;
}

} // namespace

void setKeyStepObserver(std::function<void(KeyStep)> observer)
{
    // Replaces the previous observer. An empty function switches observing off, because ApplySteps
    // tests the observer before calling it.
    StepObserver() = std::move(observer);
}

// Only the base class is copied. The preview manager, its output world and the saved key stay
// behind, since the destructor frees what the window holds and two windows must not free the same
// things.
TColorTuningWindow::TColorTuningWindow(const TColorTuningWindow& other)
    : TFloatWindow(other)
{
}

// fPreviewManager doubles as the sign that fSavedKey is filled, because SetAttributes sets both
// together; without it there is nothing to restore. Operation mode 3 is set whether the key is
// kept or put back.
TColorTuningWindow::~TColorTuningWindow()
{
    // A window never set up found no key to go back to.
    if (fTunedManager && fPreviewManager) {
        if (!fSaveOnClose) {
            fTunedManager->SetParameters(fSavedKey);
            fTunedManager->SetReshaped(1);
            if (fKeyView)
                fKeyView->Refresh(false);
        }
        fTunedManager->SetOperationMode(3);
    }
    if (fPreviewManager) {
        // A failed InitializeNew leaves the foreground and background here.
        for (GWorldPtr world : { fPreviewManager->GetFGGWorldPtr(), fPreviewManager->GetBGGWorldPtr() })
            if (world)
                myDisposeGWorld(world, false);
        // The pointers are cleared before the delete so that the manager keeps none to a world
        // freed above, nor to the output world, which belongs to this window and is freed last.
        fPreviewManager->SetFGGWorldPtr(nullptr);
        fPreviewManager->SetBGGWorldPtr(nullptr);
        fPreviewManager->SetOutGWorldPtr(nullptr);
        delete fPreviewManager;
        fPreviewManager = nullptr;
    }
    fPreviewOutput = myDisposeGWorld(fPreviewOutput, false);
}

// Puts the colour into the manager's sample, sets the mode and only then reshapes, so that Reshape
// works on the new sample. It serves the tuned and the preview manager alike.
void TColorTuningWindow::TuneOn(TShellKeyMgr2* manager, const RGBColor& colour)
{
    *manager->GetSample() = pixeli { colour.red, colour.green, colour.blue, 0 };
    manager->SetOperationMode(3);
    manager->Reshape(0, 0, false);
}

// Can be called again for each new sample: it makes only the worlds that are missing. After a
// successful InitializeNew the foreground and background are gone and are made anew, while the
// output world is reused.
bool TColorTuningWindow::PreparePreview()
{
    if (fPreviewManager->GetFGGWorldPtr() == nullptr)
        fPreviewManager->SetFGGWorldPtr(NewPixelWorld());
    if (fPreviewManager->GetBGGWorldPtr() == nullptr)
        fPreviewManager->SetBGGWorldPtr(NewPixelWorld());
    if (fPreviewOutput == nullptr)
        fPreviewOutput = NewPixelWorld();
    if (fPreviewManager->GetFGGWorldPtr() == nullptr || fPreviewManager->GetBGGWorldPtr() == nullptr
        || fPreviewOutput == nullptr)
        return false;
    // The same spot is taken from both pictures. A spot outside a picture is no failure here:
    // CopySpot then leaves the preview pixel alone.
    CopySpot(fTunedManager->GetFGGWorldPtr(), fPreviewManager->GetFGGWorldPtr(), fSamplePoint);
    CopySpot(fTunedManager->GetBGGWorldPtr(), fPreviewManager->GetBGGWorldPtr(), fSamplePoint);
    // On success the two worlds are the manager's to dispose of (and gone).
    return fPreviewManager->InitializeNew() == 0;
}

// May be called repeatedly on an open window, once for each sampled colour. A null sample or
// manager changes nothing, and a null view is allowed, because the uses of fKeyView test it first.
void TColorTuningWindow::SetAttributes(const pixeli* sample, TShellKeyMgr2* manager, TChromaKeyView* view,
                                       CLongPoint_AC point)
{
    if (sample == nullptr || manager == nullptr)
        return;
    fTunedManager = manager;
    fKeyView = view;
    // The limits have to be in place before ResetSliders sets the values further down.
    for (const ShellSlider& s : kShellSliders)
        if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(s.slider))) {
            slider->SetMinimum(-kShellSliderRange, false);
            slider->SetMaximum(kShellSliderRange, false);
        }
    for (const StepSlider& s : kStepSliders)
        if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(s.slider))) {
            slider->SetMinimum(-kStepSliderRange, false);
            slider->SetMaximum(kStepSliderRange, false);
        }
    fTuneColor = RGBColor { Widen(sample->r), Widen(sample->g), Widen(sample->b) };
    TuneOn(fTunedManager, fTuneColor);
    fSamplePoint = point;

    // Runs on the first call only, so a later sample does not overwrite the key that closing
    // without saving goes back to. The copy is taken after TuneOn has run on the tuned manager.
    if (fPreviewManager == nullptr) {
        fSavedKey = *fTunedManager->GetParameters();
        fPreviewManager = new TShellKeyMgr2;
        fPreviewManager->SetParameters(fSavedKey);
    }
    if (!PreparePreview()) {
        DisplayNormalMessage("Not enough memory availabe\xC9");
        return;
    }
    fPreviewManager->SetOutGWorldPtr(fPreviewOutput);
    // gUseDefocus is a global, so it is off just for the one-pixel preview and has to be on again
    // before a whole picture is keyed.
    gUseDefocus = false;
    fPreviewManager->DisplayImage();
    gUseDefocus = true;
    TuneOn(fPreviewManager, fTuneColor);
    ResetSliders();
    ShowSwatch();
}

void TColorTuningWindow::ShowSwatch()
{
    if (auto* swatch = dynamic_cast<TColorControl*>(FindSubView(kSwatch)))
        swatch->SetColor(fTuneColor);
}

void TColorTuningWindow::SetSlider(IDType id, long value)
{
    auto* slider = dynamic_cast<TRangeControl*>(FindSubView(id));
    if (slider == nullptr)
        return;
    slider->SetValue(value, true);
    // The shell sliders share one field identifier, so the search starts at the slider's own
    // superview; starting at the window could not tell the three fields apart. The step sliders
    // have numbered fields instead, which are not written here.
    if (slider->GetSuperView())
        for (const ShellSlider& s : kShellSliders)
            if (s.slider == id)
                ShowFieldNumber(slider->GetSuperView(), kValue, value);
}

void TColorTuningWindow::ResetSliders()
{
    for (const ShellSlider& s : kShellSliders)
        SetSlider(s.slider, 0);
    for (const StepSlider& s : kStepSliders)
        SetSlider(s.slider, 0);
}

// A missing field and a text that does not start with a number both count as 0, so a counter can
// start out empty.
long TColorTuningWindow::FieldNumber(const TView* root, IDType id)
{
    auto* text = dynamic_cast<TStaticText*>(root->FindSubView(id));
    if (text == nullptr)
        return 0;
    CStr255_AC shown;
    text->GetText(shown);
    return std::strtol(std::string(shown.Bytes()).c_str(), nullptr, 10);
}

void TColorTuningWindow::ShowFieldNumber(const TView* root, IDType id, long value)
{
    if (auto* text = dynamic_cast<TStaticText*>(root->FindSubView(id)))
        text->SetText(CStr255_AC(std::to_string(value).c_str()), true);
}

// Needs a tuned manager; DoEvent returns early when there is none. A count of zero or less does
// nothing, and the observer hears of each nudge after it has been applied.
void TColorTuningWindow::ApplySteps(KeyStep step, long times)
{
    using Nudge = void (TShellKeyMgr2::*)();
    // Indexed by the value of KeyStep, so this order must match the order of the enumerators;
    // changing one without the other applies the wrong nudge.
    static constexpr Nudge kNudges[] = {
        &TShellKeyMgr2::SpillPlus,  &TShellKeyMgr2::SpillMinus,  &TShellKeyMgr2::MattePlus,
        &TShellKeyMgr2::MatteMinus, &TShellKeyMgr2::DetailPlus, &TShellKeyMgr2::DetailMinus,
    };
    for (long i = 0; i < times; ++i) {
        (fTunedManager->*kNudges[int(step)])();
        if (StepObserver())
            StepObserver()(step);
    }
}

// The manager is flagged as reshaped even when there is no view to refresh. The display mode is
// switched before the refresh so that the picture is drawn in the new mode.
void TColorTuningWindow::ShowTunedKey(bool compositeFirst)
{
    fTunedManager->SetReshaped(1);
    if (fKeyView == nullptr)
        return;
    if (compositeFirst)
        fKeyView->SwitchDisplayMode(0);
    fKeyView->Refresh(false);
}

// The work runs in stages: button releases, then slider movement, then, once the mouse is up, the
// final effect of the control. From that point the source's identifier chooses the branch, not the
// event number. Before SetAttributes has supplied a manager, events go straight to the base class.
void TColorTuningWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* sourceView = dynamic_cast<TView*>(source);
    const IDType id = sourceView ? sourceView->GetIdentifier() : kNoIdentifier;
    if (fTunedManager == nullptr) {
        TFloatWindow::DoEvent(eventNumber, source, event);
        return;
    }
    // Sources that are not range controls yield 0; the branches that use the value belong to
    // slider identifiers.
    const long value = sourceView && dynamic_cast<TRangeControl*>(sourceView)
        ? static_cast<TRangeControl*>(sourceView)->GetValue()
        : 0;

    // A plus or minus button let go.
    if (eventNumber == kButtonReleased) {
        for (const StepButton& b : kStepButtons)
            if (b.button == id) {
                ShowFieldNumber(this, b.counter, FieldNumber(this, b.counter) + b.change);
                ApplySteps(b.step, kStepsPerPress);
            }
        ShowTunedKey(true);
    }

    // A shell slider moving: only the one-pixel preview is keyed.
    const ShellSlider* shell = nullptr;
    for (const ShellSlider& s : kShellSliders)
        if (s.slider == id)
            shell = &s;
    // Keying one pixel is cheap enough to repeat for each movement, and the tuned manager's key is
    // not touched until the release.
    if (eventNumber == mSliderHit && shell) {
        if (sourceView->GetSuperView())
            ShowFieldNumber(sourceView->GetSuperView(), kValue, value);
        if (fPreviewManager) {
            gUseDefocus = false;
            (fPreviewManager->*shell->reshape)(float(value));
            fPreviewManager->SetReshaped(1);
            fPreviewManager->DisplayImage();
            gUseDefocus = true;
        }
        ForceRedraw();
    }

    // The whole picture waits for the release.
    if (StillDown())
        return;

    // Applied with the value at release, so the positions passed on the way never reach the tuned
    // manager.
    if (shell) {
        // Transparency and detail work from the key of the first set-up;
        // spill from the current one.
        if (shell != &kShellSliders[0])
            fTunedManager->SetParameters(fSavedKey);
        (fTunedManager->*shell->reshape)(float(value));
        if (TView* swatch = FindSubView(kSwatch))
            swatch->ForceRedraw();
        ShowTunedKey(shell == &kShellSliders[0]);
        return;
    }
    for (const StepSlider& s : kStepSliders) {
        if (s.slider != id)
            continue;
        // A reference, so that storing the value at the end updates the window's member itself.
        long& last = id == kStepSliders[0].slider ? fLastSpillStep
            : id == kStepSliders[1].slider        ? fLastMatteStep
                                                  : fLastDetailStep;
        ShowFieldNumber(this, s.field, value);
        // The nudges are relative, so only the distance from the last applied value is sent: going
        // from 10 to 25 gives 15 plus steps, and going back to 20 gives 5 minus steps. An
        // unchanged value gives none.
        const long difference = value - last;
        if (difference > 0)
            ApplySteps(s.plus, difference);
        else if (difference < 0)
            ApplySteps(s.minus, -difference);
        last = value;
        ShowTunedKey(true);
        return;
    }
    if (id == kSwatch) {
        // The picker works on a copy, so a cancelled choice leaves the tuning colour and the
        // sliders as they were.
        RGBColor picked = fTuneColor;
        if (!PickColor(Point { 100, 100 }, picked))
            return;
        fTuneColor = picked;
        ShowSwatch();
        // The shell sliders go back to the middle because the new colour starts new shells; the
        // step sliders keep their positions.
        for (const ShellSlider& s : kShellSliders)
            SetSlider(s.slider, 0);
        TuneOn(fTunedManager, fTuneColor);
        return;
    }
    if (id == kSave || id == kRevert) {
        // Both buttons only record the choice and post the close; the destructor acts on it, so it
        // must be set before the window goes.
        fSaveOnClose = id == kSave;
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        return;
    }
    // Button releases and slider movements count as handled and stop here; other events that
    // matched no control above go on to the base class.
    if (eventNumber != kButtonReleased && eventNumber != mSliderHit)
        TFloatWindow::DoEvent(eventNumber, source, event);
}

// ---- The scroll bar and the icon radio ------------------------------------------------------------

bool TMyIconRadio::HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                                   EMouseDownType type)
{
    // While a colour tuning window is open the click is refused but reported as handled, so the
    // radio keeps its state and the base class never sees the click.
    if (FindWindowWithIdentifier(kColorTuningID)) {
        SysBeep(1);
        DisplayNormalMessage("Please close Color Tuning window first\xC9");
        return true;
    }
    const bool handled = TIconRadio::HandleMouseDown(point, event, hysteresis, type);
    // The superview is redrawn after the base class has handled the click, so it shows the new
    // choice.
    if (TView* super = GetSuperView())
        super->ForceRedraw();
    return handled;
}

void RegisterColorTuningClasses()
{
    RegisterViewClass<TColorTuningWindow>("TColorTuningWindow");
    RegisterViewClass<TMyScrollbar>("TMyScrollbar");
    RegisterViewClass<TMyIconRadio>("TMyIconRadio");
}
