#pragma once
// TColorAdjustView: the classic colour-adjust panel. Six sliders 'red ',
// 'gree', 'blue', 'dark', 'ligh', 'gamm' (each -32 to 32, 0 meaning
// unchanged) edit the view's myImageColorAdjustInfo; beside each slider, in
// the slider's own superview, a field 'valu' shows its value. 'rscs' resets
// the six values (and the image's own settings) and 'appl' applies them.
//
// What is adjusted, and how, is the subclass's: the four hooks below. In
// preview mode 4 (the entertainment mode) every slider move applies the
// values at once without the progress window; in the other modes only
// 'appl' and 'rscs' apply them, under the progress window ("Applying Color
// Settings").
//
// Main thread only.

#include "imaging/ColorSliders.h"
#include "prefs/myImageColorAdjustInfo.h"

#include "framework/View.h"
#include "graphics/QDTypes.h"

inline constexpr IDType kColorResetButtonID = MakeOSType("rscs");
inline constexpr IDType kColorApplyButtonID = MakeOSType("appl");
inline constexpr long kColorSliderMinimum = -32;
inline constexpr long kColorSliderMaximum = 32;

class TColorAdjustView : public TView {
public:
    TColorAdjustView() = default;
    TColorAdjustView(const TColorAdjustView&) = default;
    ~TColorAdjustView() override = default;
    TColorAdjustView* Clone() const override { return new TColorAdjustView(*this); }

    // Reads the settings of the image being edited into the view's record
    // and sets the six sliders from it.
    void StartColorAdjustSession();
    // Reads the six sliders into the record and applies it
    // (DrawWithNewSettings); nothing when there is nothing to adjust. With
    // showProgress under the progress window.
    void CalculateNewValues(bool showProgress);
    // All six values 0, and the sliders from them.
    void ResetAllScrollbars();
    // Event 14 (a slider moved), 'rscs' and 'appl'.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Every slider's range -32 .. 32.
    void DoPostCreate(TDocument* itsDocument) override;

    // The record the sliders edit.
    const myImageColorAdjustInfo& GetColorSettings() const { return fColorSettings; }

    // ---- The hooks of the subclasses -------------------------------------------------
    // Fills `settings` with those of the image being edited and answers the
    // offscreen to adjust (not owned by the caller), or null when there is
    // nothing to adjust. Null here.
    virtual GWorldPtr GetOffscreenAndColorSettings(myImageColorAdjustInfo* settings);
    // A new unadjusted copy of the image (the caller owns it), or null. Null here.
    virtual GWorldPtr GetOriginalImage();
    // Applies the view's record to the image and redraws it. Nothing here.
    virtual void DrawWithNewSettings() { }
    // Resets the image's own settings. Nothing here.
    virtual void ResetValuesForOffscreen() { }

protected:
    myImageColorAdjustInfo fColorSettings {};
};
