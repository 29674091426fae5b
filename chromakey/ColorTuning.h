#pragma once
// The colour tuning window ('cotu'): in fine-tune mode a click on the
// chroma-key view samples a colour, and this floating window shows it
// ('clor') with sliders and plus and minus buttons that widen or narrow the
// key's spill, transparency (matte) and detail around it. While a slider
// moves only a one-pixel copy of the sampled spot is keyed, so the window
// answers at once; at the release the whole picture is keyed again. 'save'
// keeps the tuned key; 'rvrt' and every other close bring back the key the
// window found at its first set-up.
//
// Also here: the scroll bar that takes the click activating its window and
// the icon radio that refuses clicks while the tuning window is open.
// Main thread only.

#include "chromakey/ShellKeyMgr.h"

#include "framework/Controls.h"
#include "framework/IconRadio.h"
#include "framework/Window.h"

#include <functional>

class TChromaKeyView;

// The view resource of the window, and its identifier.
inline constexpr short kColorTuningView = 2123;
inline constexpr IDType kColorTuningID = MakeOSType("cotu");

// One nudge of the key at the tuned colour.
enum class KeyStep { spillPlus, spillMinus, mattePlus, matteMinus, detailPlus, detailMinus };
// Called with every nudge the window applies to the tuned key (tests
// count them); null removes it.
void setKeyStepObserver(std::function<void(KeyStep)> observer);

class TColorTuningWindow : public TFloatWindow {
public:
    TColorTuningWindow() = default;
    // The settings only: a copy is bound to nothing.
    TColorTuningWindow(const TColorTuningWindow& other);
    // Reverts unless saved, leaves the tuned manager in fine tune and frees
    // the one-pixel manager with its worlds.
    ~TColorTuningWindow() override;
    TColorTuningWindow* Clone() const override { return new TColorTuningWindow(*this); }

    // Binds the window to `manager` and `view` and tunes on the sample
    // (red, green, blue 0..255) taken at image pixel `point`. The first
    // call keeps the manager's key for the revert.
    void SetAttributes(const pixeli* sample, TShellKeyMgr2* manager, TChromaKeyView* view, CLongPoint_AC point);
    // The six sliders and the three value fields to 0; the last step values
    // stay.
    void ResetSliders();
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    const RGBColor& GetTuneColor() const { return fTuneColor; }
    TShellKeyMgr2* GetPreviewManager() const { return fPreviewManager; }
    const fixcoef& GetSavedKey() const { return fSavedKey; }

private:
    // The manager's sample becomes the tune colour, then fine tune on it.
    static void TuneOn(TShellKeyMgr2* manager, const RGBColor& colour);
    // The one-pixel copy of the spot: true when the preview manager took it.
    bool PreparePreview();
    void ShowSwatch();
    // The number shown in field `id` below `root`, and showing one.
    static long FieldNumber(const TView* root, IDType id);
    static void ShowFieldNumber(const TView* root, IDType id, long value);
    // Applies `step` `times` times to the tuned manager.
    void ApplySteps(KeyStep step, long times);
    // The tuned manager reshaped, the view on the composite and redrawn.
    void ShowTunedKey(bool compositeFirst);
    void SetSlider(IDType id, long value);

    RGBColor fTuneColor { 0, 0, 0 };
    TShellKeyMgr2* fTunedManager { nullptr };
    TChromaKeyView* fKeyView { nullptr };
    fixcoef fSavedKey {};
    CLongPoint_AC fSamplePoint;
    TShellKeyMgr2* fPreviewManager { nullptr };
    // The preview's output world, made once and kept (InitializeNew takes
    // only the foreground and background).
    GWorldPtr fPreviewOutput { nullptr };
    bool fSaveOnClose { false };
    long fLastSpillStep { 0 };
    long fLastMatteStep { 0 };
    long fLastDetailStep { 0 };
};

// A scroll bar that acts on the click that activates its window (the
// framework hands that click to every view of the window it activates).
class TMyScrollbar : public TScrollBar {
public:
    TMyScrollbar() = default;
    TMyScrollbar(const TMyScrollbar&) = default;
    TMyScrollbar* Clone() const override { return new TMyScrollbar(*this); }
};

// An icon radio that refuses every click while the colour tuning window is
// open (a beep and a message); otherwise it switches and redraws the view
// that holds it.
class TMyIconRadio : public TIconRadio {
public:
    TMyIconRadio() = default;
    TMyIconRadio(const TMyIconRadio&) = default;
    TMyIconRadio* Clone() const override { return new TMyIconRadio(*this); }

    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;
};

void RegisterColorTuningClasses();
