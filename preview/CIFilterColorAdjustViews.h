#pragma once
// Slider views over the ten current Core Image colour values, built from
// view resources by class name inside the tool windows.
//
// TCIFilterColorAdjustView: ten sliders in hundredths of the value ('satu',
// 'red ', 'gree', 'blue', 'brig', 'cont', 'hue ', 'expo', 'shrp', 'gamm')
// and a reset button 'rscs', bound to a preview view (its owner) which it
// tells 1359 (the values changed: store them with the image and redraw; also
// after every slider move) and 1362 (bound now). The owner is reached only
// through the dependency the binding registers, which the framework drops
// when either side is destroyed: a tool window that outlives its preview
// view never calls it.
//
// TMyCIFilterColorAdjustView: three sliders ('satu' 0..300, 'brgh'
// -100..100, 'cont' 25..400; they start at 100, 0 and 100 whatever the
// values are) for saturation, brightness and contrast, and the current
// image, corrected with all ten values, at a quarter of its size in the
// window's picture view 'pict'.
//
// Main thread only.

#include "framework/View.h"
#include "graphics/QDTypes.h"

class TPreviewImage;

inline constexpr IDType kCISaturationSliderID = MakeOSType("satu");
inline constexpr IDType kCIRedSliderID = MakeOSType("red ");
inline constexpr IDType kCIGreenSliderID = MakeOSType("gree");
inline constexpr IDType kCIBlueSliderID = MakeOSType("blue");
inline constexpr IDType kCIBrightnessSliderID = MakeOSType("brig");
inline constexpr IDType kCIContrastSliderID = MakeOSType("cont");
inline constexpr IDType kCIHueSliderID = MakeOSType("hue ");
inline constexpr IDType kCIExposureSliderID = MakeOSType("expo");
inline constexpr IDType kCISharpnessSliderID = MakeOSType("shrp");
inline constexpr IDType kCIGammaSliderID = MakeOSType("gamm");
inline constexpr IDType kCIResetButtonID = MakeOSType("rscs");
inline constexpr IDType kMyCIBrightnessSliderID = MakeOSType("brgh");
inline constexpr IDType kAdjustedPictureID = MakeOSType("pict");

class TCIFilterColorAdjustView : public TView {
public:
    TCIFilterColorAdjustView() = default;
    // The copy is bound to no owner.
    TCIFilterColorAdjustView(const TCIFilterColorAdjustView& other);
    ~TCIFilterColorAdjustView() override = default;
    TCIFilterColorAdjustView* Clone() const override { return new TCIFilterColorAdjustView(*this); }

    // Binds the owner (replacing an earlier one), sets the sliders from the
    // current values and tells the owner 1362.
    void SetOwnerView(TPreviewImage* owner);
    // Tells the owner 1359; nothing without one.
    void UpdateImage();
    // The sliders to 100 x the current values, truncated toward zero.
    void SetAllValues();
    // After the owner stored the values within its record's limits and read
    // them back: each slider whose value is no longer the current one is set
    // from the current one, as SetAllValues does.
    void ShowValuesInEffect();
    // The ten values neutral, the sliders from them, the owner told 1359.
    void ResetAllValues();
    // 'rscs' resets; a slider sets its value to the slider's / 100.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Ranges and values of the ten sliders.
    void DoPostCreate(TDocument* itsDocument) override;

    // Whether an owner is bound (and still exists).
    bool HasOwner() const;

private:
    void TellOwner(long changeCode);

    TPreviewImage* fOwner { nullptr }; // not owned; only a key for unbinding
};

class TMyCIFilterColorAdjustView : public TView {
public:
    TMyCIFilterColorAdjustView() = default;
    // The copy makes its own picture.
    TMyCIFilterColorAdjustView(const TMyCIFilterColorAdjustView& other);
    ~TMyCIFilterColorAdjustView() override;
    TMyCIFilterColorAdjustView* Clone() const override { return new TMyCIFilterColorAdjustView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // A slider that moved sets its value and shows the picture again.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The current file corrected with the ten current values, drawn at a
    // quarter of its size into the view's picture (made on first use, kept at
    // that size); null when the file cannot be read.
    GWorldPtr GetAdjustedImage();

private:
    void ShowAdjustedImage();

    GWorldPtr fAdjustedImage { nullptr };
    SInt16 fLastSaturation { 100 };
    SInt16 fLastContrast { 100 };
    SInt16 fLastBrightness { 0 };
};

void RegisterCIFilterColorAdjustViewClasses();
