#pragma once
// The colour-adjust sheet: a window (view resource 2164, the dialog
// "GenericUtilityDialog") in which the operator edits the ten current Core
// Image colour values with sliders over a picture of the selected image.
// "Defaults" puts the neutral values, "Load Defaults" the stored defaults,
// "Set as Default" stores the current values as the defaults; OK keeps the
// edited values and Cancel puts back the ones of the image's stored record
// (tmpColorSettings). Each change is announced to the application itself
// ('SELF'/'SELF' with the text "CancelOrder"), whose script command redraws
// the preview with the new values.
//
// The opener fills mImage, myCTM and tmpColorSettings, then begins the
// sheet; the window is application-modal and the opener goes on at once.
// The controller belongs to its window from then on and goes with it.
//
// Sliders and their value fields are found by tag (the view's user area):
// the field beside a slider, in the same superview, has the slider's tag
// plus 50. The OK button has tag 1.
//
// Main thread only.

#include "framework/Controls.h"
#include "framework/EventHandler.h"
#include "framework/View.h"
#include "framework/Window.h"
#include "graphics/CoreGraphics.h"

inline constexpr short kGenericUtilityDialogID = 2164;
inline constexpr const char* kGenericUtilityDialogNibName = "GenericUtilityDialog";

// Tags of the dialog's controls.
enum : SInt32 {
    kDialogOKTag = 1,
    kDialogCancelTag = 2,
    kSaturationSliderTag = 10,
    kBrightnessSliderTag = 11,
    kContrastSliderTag = 12,
    kHueSliderTag = 13,
    kRedSliderTag = 14,
    kGreenSliderTag = 15,
    kBlueSliderTag = 16,
    kSharpnessSliderTag = 17,
    kGammaSliderTag = 18,
    kExposureSliderTag = 19,
    kSliderFieldTagOffset = 50,
    kDefaultButtonTag = 30,
    kLoadDefaultsButtonTag = 31,
    kSetAsDefaultButtonTag = 32,
    kImageViewTag = 40,
};

// The picture's image (the selected file at half size; owned here) and that
// file's orientation transform.
extern CGImageRef mImage;
extern CGAffineTransform myCTM;
// Gives mImage a new image (the reference is taken over; the old one released).
void SetColorSheetImage(CGImageRef image);

// The view whose user area is `tag`, searched in `root` and below; null when none.
TView* FindViewWithTag(const TView* root, SInt32 tag);

// A slider of real values, as the Cocoa sliders hold them. The native
// control moves in kValueSliderSteps steps between the minimum and the
// maximum; a value set in code is kept exactly until the operator moves it.
class TValueSlider : public TSlider {
public:
    static constexpr long kValueSliderSteps = 1000;

    TValueSlider();
    TValueSlider(const TValueSlider&) = default;
    TValueSlider* Clone() const override { return new TValueSlider(*this); }

    double GetDoubleValue() const;
    // Clamped into the minimum .. maximum.
    void SetDoubleValue(double value, bool redraw);
    double GetDoubleMinimum() const { return fMinimumValue; }
    double GetDoubleMaximum() const { return fMaximumValue; }
    void SetDoubleRange(double minimum, double maximum, bool redraw);

private:
    long PositionOf(double value) const;

    double fMinimumValue { 0 };
    double fMaximumValue { 1 };
    double fDoubleValue { 0 };
    long fPosition { 0 };
};

// A window controller with OK and Cancel.
class DialogController : public TEventHandler {
public:
    // Frees a window that was never handed over by beginSheet.
    ~DialogController() override;

    TWindow* window() const { return fWindow; }
    void setContextData(void* data) { contextData = data; }
    void* getContextData() const { return contextData; }

    // Keeps the context, shows the window in front (application-modal, the
    // caller goes on at once; with a parent window it hangs from the top of
    // the parent's content, centred on it, on the screen) and hands the
    // controller to it, then setupAll.
    void beginSheetModalForWindow(TWindow* parent, void* delegate, void* didEndSelector, void* contextInfo);
    // Tag 1: doOKHit, any other: doCancelHit; then the window goes.
    void dismisserHit(TView* sender);
    virtual void doOKHit() { }
    virtual void doCancelHit() { }
    virtual void setupAll() { }

    // The window's controls: buttons with tags 1 and 2 dismiss.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Called by the window as it goes: the controller does not touch it again.
    void WindowGone() { fWindow = nullptr; }

protected:
    DialogController() = default;
    // Builds the window from its view resource; false when that fails.
    bool loadWindow(short viewResource);

    TWindow* fWindow { nullptr };
    void* contextData { nullptr };
    bool fHandedOver { false };
};

class GenericUtilityController : public DialogController {
public:
    // The controller with its window loaded, or null after the operator was
    // told that the dialog is missing or cannot be built. The caller owns it
    // until beginSheetModalForWindow.
    static GenericUtilityController* controller();

    void doOKHit() override;
    void doCancelHit() override;
    void setupAll() override;

    void handleSlider1(TView* sender);
    void handleSliderBrightness(TView* sender);
    void handleSliderContrast(TView* sender);
    void handleSliderHue(TView* sender);
    void handleSliderRed(TView* sender);
    void handleSliderGreen(TView* sender);
    void handleSliderBlue(TView* sender);
    void handleSliderSharpness(TView* sender);
    void handleSliderGamma(TView* sender);
    void handleSliderExposure(TView* sender);
    // The field with the slider's tag + 50 in its superview shows its value.
    void updateSlidersTextField(TView* slider);

    void setupSaturation();
    void setupBrightness();
    void setupContrast();
    void setupRGB();
    void setupSharpness();
    void setupGamma();
    void setupExposure();
    void setupHue();

    void handleDefaultButton();
    void handleLoadDefaultsButton();
    void handleSetAsDefaultButton();

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TValueSlider* mSaturationSlider { nullptr };
    TValueSlider* mBrightnessSlider { nullptr };
    TValueSlider* mContrastSlider { nullptr };
    TValueSlider* mHueSlider { nullptr };
    TValueSlider* mRedSlider { nullptr };
    TValueSlider* mGreenSlider { nullptr };
    TValueSlider* mBlueSlider { nullptr };
    TValueSlider* mSharpnessSlider { nullptr };
    TValueSlider* mGammaSlider { nullptr };
    TValueSlider* mExposureSlider { nullptr };
    TView* mImageView { nullptr };

private:
    GenericUtilityController() = default;
    void connectOutlets();
    // Reads the slider into `value`; a changed value is stored and announced.
    void handleSlider(TView* sender, double& value);
    // After an announcement: the preview showing an image stored the values
    // within its record's limits and read them back. Each slider and field
    // whose value is no longer the current one shows the current one.
    void showValuesInEffect();
};

// The window of the sheet: it owns the controller once the sheet began.
class TGenericUtilityWindow : public TWindow {
public:
    TGenericUtilityWindow()
        : TWindow(WindowKind::modal)
    {
    }
    // The copy has no controller.
    TGenericUtilityWindow(const TGenericUtilityWindow& other)
        : TWindow(other)
    {
    }
    ~TGenericUtilityWindow() override;
    TGenericUtilityWindow* Clone() const override { return new TGenericUtilityWindow(*this); }

    void AdoptController(DialogController* controller) { fController = controller; }
    DialogController* GetController() const { return fController; }

private:
    DialogController* fController { nullptr };
};

// The picture: mImage through the ten current values, fitted and centred
// over a grey ground.
class ImageView : public TView {
public:
    ImageView() = default;
    ImageView(const ImageView&) = default;
    ImageView* Clone() const override { return new ImageView(*this); }

    void Draw(const CLongRect_AC& area) override;
    bool isOpaque() const { return true; }
    // The number of the display that shows the window (1 the main one); 0
    // without a window.
    long displayID() const;
    // Draws into a bottom-left-origin context of the view's size.
    void drawImage(CGContextRef context, CGSize bounds);
    // myCTM followed by the scaling that fits the image into the bounds
    // inset by 10 on every side.
    CGAffineTransform imageTransformToFitView(CGSize bounds) const;
    void drawCIImage() { }
    void viewDidEndLiveResize() { }
    void newScreenProfile() { }
};

// Sends an event with a text as its direct parameter. To this application
// ('ZARe') it goes in process through the script-command path; to another,
// over the bus. Always 0; failures are logged.
long mySendAppleEventWithDataStringNoReply(unsigned long targetCreator, unsigned long eventClass,
                                           unsigned long eventID, const char* text, long timeoutTicks);

void RegisterColorAdjustSheetClasses();
