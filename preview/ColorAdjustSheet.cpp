/*
 * Runs a colour-correction sheet whose sliders edit the global correction values (mySaturation,
 * myBrightness and so on) beside a picture rendered with them. Events reach the controller through
 * the window's next-handler link; it writes the value, announces the change to the application
 * itself and then sets the sliders from the values as they stand after that. The image view reads
 * the same globals and the shared mImage whenever it draws. Callers use controller() first, which
 * loads the window and finds its views, then beginSheetModalForWindow, which places and opens it
 * and fills the sliders. A TGenericUtilityWindow owns its controller from then on.
 */
#include "preview/ColorAdjustSheet.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/OffscreenCopying.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFilter.h"
#include "imaging/Offscreen.h"
#include "sittings/ImageProperties.h"

#include "base/MacException_AC.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imageio/CoreImage.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

// Holds one reference, which SetColorSheetImage releases when it puts another image here. Null
// means no picture, and the view then draws only its grey ground.
CGImageRef mImage = nullptr;
// Applied to the picture before it is scaled to the view, so it can carry a turn or a mirroring.
CGAffineTransform myCTM = CGAffineTransformIdentity;

namespace {

constexpr OSType kOwnCreator = MakeOSType("ZARe");
constexpr OSType kSelfEvent = MakeOSType("SELF");
constexpr const char* kAnnouncementText = "CancelOrder";
// Timeouts in ticks, sixtieths of a second. They count only for an event to another application:
// one sent to kOwnCreator takes the direct path, which does not use them.
constexpr long kSliderTimeout = 2;
constexpr long kCancelTimeout = 3;

// Callers write the new values before announcing, so that the command this sets off finds them in
// place.
void Announce(long timeoutTicks)
{
    mySendAppleEventWithDataStringNoReply(kOwnCreator, kSelfEvent, kSelfEvent, kAnnouncementText, timeoutTicks);
}

void AlertPanel(const char* title, const std::string& detail)
{
    NSLog("%s %s", title, detail.c_str());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(std::string(title) + "\n" + detail, "OK");
}

// "CIAttributeSliderMin" and "CIAttributeSliderMax" of one filter input.
void AttributeRange(const char* filterName, const char* input, double& minimum, double& maximum)
{
    // The range passed in is the fallback: it stays as it is when the filter cannot be made.
    std::unique_ptr<CIFilter> filter = CIFilter::filterWithName(filterName);
    if (!filter)
        return;
    const PlistValue attributes = filter->attributes().value(input);
    minimum = attributes.value(kCIAttributeSliderMin).toReal(minimum);
    maximum = attributes.value(kCIAttributeSliderMax).toReal(maximum);
}

void SetupSlider(TValueSlider* slider, double minimum, double maximum, double value)
{
    // An outlet is null when the window has no slider with its tag; setup then skips it.
    if (!slider)
        return;
    // The range has to be set before the value, because SetDoubleValue clamps to the range in
    // force: with 0 to 1 still set, a value of 1.5 would be stored as 1.
    slider->SetDoubleRange(minimum, maximum, true);
    slider->SetDoubleValue(value, true);
}

void SetupAttributeSlider(TValueSlider* slider, const char* filterName, const char* input, double value)
{
    double minimum = 0;
    double maximum = 1;
    AttributeRange(filterName, input, minimum, maximum);
    SetupSlider(slider, minimum, maximum, value);
}

// What a Cocoa text field shows for a float value.
std::string FieldText(double value)
{
    // Going through float with six significant digits drops the noise of the double: 1.0 shows as
    // "1" and 1.234567 as "1.23457".
    return QString::number(static_cast<float>(value), 'g', 6).toStdString();
}

CGRect BoundingBox(CGSize size, CGAffineTransform t)
{
    // All four corners are transformed because a turn can make a different corner the outermost
    // one. A 40 x 30 image under (x, y) -> (-y, x) gets a box with origin (-30, 0) and size 30 x
    // 40, so the origin is not always zero.
    const CGPoint corners[4] = { { 0, 0 }, { size.width, 0 }, { 0, size.height }, { size.width, size.height } };
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const CGPoint& corner : corners) {
        const CGPoint p = CGPointApplyAffineTransform(corner, t);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

void SetColorSheetImage(CGImageRef image)
{
    // The early return matters: releasing the image already held and then storing it again could
    // leave a dead pointer here.
    if (mImage == image)
        return;
    if (mImage)
        CGImageRelease(mImage);
    // Stored without a retain, so the caller hands over its own reference. Passing null just lets
    // go of the old image.
    mImage = image;
}

TView* FindViewWithTag(const TView* root, SInt32 tag)
{
    if (!root)
        return nullptr;
    // The search goes depth first and tests each child before what lies inside it, so the first
    // match in that order wins. The root's own tag is not tested.
    for (TView* view : root->GetSubViews()) {
        if (view->GetUserArea() == tag)
            return view;
        if (TView* found = FindViewWithTag(view, tag))
            return found;
    }
    return nullptr;
}

// ---- TValueSlider ---------------------------------------------------------------------------

TValueSlider::TValueSlider()
{
    // The control itself works in whole steps from 0 to kValueSliderSteps; the double range is
    // mapped onto them by PositionOf and GetDoubleValue.
    SetMinimum(0, false);
    SetMaximum(kValueSliderSteps, false);
}

long TValueSlider::PositionOf(double value) const
{
    const double span = fMaximumValue - fMinimumValue;
    // An empty or reversed range has no positions to spread over, and an empty one would divide by
    // zero. Otherwise the value's share of the range picks the step: 0.5 in a range of 0 to 2 lies
    // a quarter of the way along kValueSliderSteps.
    if (span <= 0)
        return 0;
    return std::lround((value - fMinimumValue) / span * kValueSliderSteps);
}

double TValueSlider::GetDoubleValue() const
{
    // While the knob stands where SetDoubleValue put it, the exact value is returned, not the one
    // its step stands for. The == comparisons in handleSlider and showValuesInEffect rely on this:
    // rounding to a step would otherwise look like a move.
    if (GetValue() == fPosition)
        return fDoubleValue;
    // Moved by the operator since the value was last set.
    return fMinimumValue + (fMaximumValue - fMinimumValue) * double(GetValue()) / kValueSliderSteps;
}

void TValueSlider::SetDoubleValue(double value, bool redraw)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a reversed range therefore yields the minimum.
    fDoubleValue = std::clamp(value, fMinimumValue, std::max(fMinimumValue, fMaximumValue));
    // Remembered so that GetDoubleValue can tell a later move by the operator from the position
    // set here.
    fPosition = PositionOf(fDoubleValue);
    SetValue(fPosition, redraw);
}

void TValueSlider::SetDoubleRange(double minimum, double maximum, bool redraw)
{
    fMinimumValue = minimum;
    fMaximumValue = maximum;
    // Sets the held value again so that it is clamped and the knob moves to its place in the new
    // range. The clamping lasts: 1.5 narrowed to a range of 0 to 1 becomes 1 and stays 1 if the
    // range is widened again.
    SetDoubleValue(fDoubleValue, redraw);
}

// ---- DialogController -----------------------------------------------------------------------

DialogController::~DialogController()
{
    // Deletes the window only while the controller still owns it. After the handover the window
    // deletes the controller, and deleting the window from here would destroy it twice. The
    // handler link is cut first so that the dying window no longer points at this object.
    if (fWindow && !fHandedOver) {
        TWindow* window = fWindow;
        fWindow = nullptr;
        window->SetNextHandler(nullptr);
        delete window;
    }
}

bool DialogController::loadWindow(short viewResource)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(viewResource, nullptr);
    } catch (const CMacException_AC& e) {
        // A resource that fails to load by exception ends as a plain false, the same as a null
        // window.
        NSLog("DialogController: %s", e.what());
        window = nullptr;
    }
    if (!window)
        return false;
    fWindow = window;
    // Events that the window does not handle itself pass on to the controller, which is how button
    // and slider hits reach DoEvent.
    fWindow->SetNextHandler(this);
    return true;
}

void DialogController::beginSheetModalForWindow(TWindow* parent, void*, void*, void* contextInfo)
{
    // The context is stored even when there is no window to open; the two unnamed pointers are
    // ignored.
    setContextData(contextInfo);
    if (!fWindow)
        return;
    // The handover happens once, also when the sheet is begun again. With a window of another
    // class there is none, and the controller's destructor stays responsible for the window.
    if (auto* window = dynamic_cast<TGenericUtilityWindow*>(fWindow); window && !fHandedOver) {
        window->AdoptController(this);
        fHandedOver = true;
    }
    // A sheet hangs from the top of its window's content, centred on it,
    // and stays on the screen.
    if (parent) {
        const CLongRect_AC over = parent->GetFrame();
        const CLongRect_AC screen = parent->GetScreenRect();
        const CLongRect_AC own = fWindow->GetFrame();
        // A sheet 400 wide over a window 800 wide at left 100 gets left 100 + (800 - 400) / 2 =
        // 300.
        long left = over.left + (over.Width() - own.Width()) / 2;
        // The outer max wins over the inner min, so a sheet wider than the screen starts at the
        // screen's left edge and runs over on the right. The top is limited in the same way.
        left = std::max<long>(screen.left, std::min<long>(left, screen.right - own.Width()));
        const long top = std::max<long>(screen.top, std::min<long>(over.top, screen.bottom - own.Height()));
        fWindow->SetFrame(CLongRect_AC(left, top, left + own.Width(), top + own.Height()), false);
    }
    fWindow->Open();
    // Filling the sliders here rather than on loading makes each opening show the values as they
    // are at that moment.
    setupAll();
}

void DialogController::dismisserHit(TView* sender)
{
    // Anything but the OK button, a null sender included, counts as Cancel. The choice is carried
    // out before the window check, so it takes effect even without a window.
    if (sender && sender->GetUserArea() == kDialogOKTag)
        doOKHit();
    else
        doCancelHit();
    if (!fWindow)
        return;
    // The window closes once the button's event is over; it takes the
    // controller with it.
    fWindow->Show(false, false);
    TWindow* window = fWindow;
    if (gApplication) {
        // Closing is posted because the button whose event is still running belongs to this
        // window; closing it here could destroy both the button and this controller in the middle
        // of the call.
        gApplication->PostCommand(new TCloseWindowCommand(window));
    } else {
        // Without an application there is no queue to post to. The controller may be gone after
        // this call, so no member may be used after it.
        window->Close();
    }
}

void DialogController::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // A source that is null or not a view leaves the cast null, and the event goes on along the
    // handler chain like every button other than OK and Cancel.
    if (eventNumber == mButtonHit && view
        && (view->GetUserArea() == kDialogOKTag || view->GetUserArea() == kDialogCancelTag)) {
        dismisserHit(view);
        return;
    }
    TEventHandler::DoEvent(eventNumber, source, event);
}

TGenericUtilityWindow::~TGenericUtilityWindow()
{
    // Both links to the controller are cut before it is deleted, so that the rest of the window's
    // destruction cannot reach a freed object. WindowGone comes before the delete, while the
    // controller can still be told.
    if (DialogController* controller = fController) {
        fController = nullptr;
        SetNextHandler(nullptr);
        controller->WindowGone();
        delete controller;
    }
}

// ---- GenericUtilityController ---------------------------------------------------------------

GenericUtilityController* GenericUtilityController::controller()
{
    const std::string nibName = std::string(kGenericUtilityDialogNibName) + ".nib";
    const std::string path
        = GetBundleResourcesPath() + "/views/" + std::to_string(kGenericUtilityDialogID) + ".json";
    // Looking for the file first lets a missing resource be told apart from one that exists but
    // does not load. The nib name serves only the messages; what gets loaded is the resource with
    // the dialog's number.
    if (!QFile::exists(QString::fromStdString(path))) {
        AlertPanel("Unable to Find The Required Nib File:", nibName);
        return nullptr;
    }
    auto* made = new GenericUtilityController;
    if (!made->loadWindow(kGenericUtilityDialogID)) {
        delete made;
        AlertPanel("Problem With Loading the Nib File:", nibName);
        return nullptr;
    }
    made->connectOutlets();
    // The caller owns the controller until beginSheetModalForWindow hands it to the window.
    return made;
}

void GenericUtilityController::connectOutlets()
{
    // Needs the loaded window. A tag that is missing, or that belongs to a view of another class,
    // leaves the outlet null, and the code that uses the outlets allows for that.
    auto slider = [this](SInt32 tag) { return dynamic_cast<TValueSlider*>(FindViewWithTag(fWindow, tag)); };
    mSaturationSlider = slider(kSaturationSliderTag);
    mBrightnessSlider = slider(kBrightnessSliderTag);
    mContrastSlider = slider(kContrastSliderTag);
    mHueSlider = slider(kHueSliderTag);
    mRedSlider = slider(kRedSliderTag);
    mGreenSlider = slider(kGreenSliderTag);
    mBlueSlider = slider(kBlueSliderTag);
    mSharpnessSlider = slider(kSharpnessSliderTag);
    mGammaSlider = slider(kGammaSliderTag);
    mExposureSlider = slider(kExposureSliderTag);
    mImageView = FindViewWithTag(fWindow, kImageViewTag);
}

// OK has nothing left to do: the slider handlers have already written and announced each changed
// value.
void GenericUtilityController::doOKHit()
{
}

void GenericUtilityController::doCancelHit()
{
    // The sliders have changed the global values while the sheet was open, so Cancel has to act on
    // them. The announcement follows, so that its receiver finds the values as RestoreDefaults
    // leaves them.
    RestoreDefaults();
    Announce(kCancelTimeout);
}

void GenericUtilityController::updateSlidersTextField(TView* slider)
{
    // The cast also turns a null outlet into an early return, which is why the setup methods may
    // pass their sliders unchecked.
    auto* valueSlider = dynamic_cast<TValueSlider*>(slider);
    if (!valueSlider || !slider->GetSuperView())
        return;
    // A slider and its text field are paired by tag alone: the field's tag is the slider's plus
    // kSliderFieldTagOffset, and only views with the same parent are searched.
    const SInt32 tag = slider->GetUserArea() + kSliderFieldTagOffset;
    for (TView* sibling : slider->GetSuperView()->GetSubViews())
        if (sibling->GetUserArea() == tag)
            if (auto* field = dynamic_cast<TStaticText*>(sibling))
                field->SetText(CStr255_AC::FromUtf8(FieldText(valueSlider->GetDoubleValue())), true);
}

void GenericUtilityController::handleSlider(TView* sender, double& value)
{
    auto* slider = dynamic_cast<TValueSlider*>(sender);
    if (!slider)
        return;
    updateSlidersTextField(slider);
    const double moved = slider->GetDoubleValue();
    // A hit that leaves the value as it was is not announced, which spares the receiver needless
    // work.
    if (moved == value)
        return;
    value = moved;
    Announce(kSliderTimeout);
    // The command set off by the announcement may have changed the values, so the sliders are
    // compared with them once more.
    showValuesInEffect();
}

void GenericUtilityController::showValuesInEffect()
{
    const std::pair<TValueSlider*, double*> pairs[] = {
        { mSaturationSlider, &mySaturation }, { mBrightnessSlider, &myBrightness }, { mContrastSlider, &myContrast },
        { mHueSlider, &myHue },               { mRedSlider, &myRedness },           { mGreenSlider, &myGreenness },
        { mBlueSlider, &myBlueness },         { mSharpnessSlider, &mySharpness },   { mGammaSlider, &myGamma },
        { mExposureSlider, &myExposure },
    };
    for (const auto& [slider, value] : pairs) {
        // Only sliders that differ are touched. A value outside the range differs each time: with
        // exposure at 3 and a range of -2 to 2, the slider is set to 2, while the field is given
        // the value itself and shows "3".
        if (!slider || slider->GetDoubleValue() == *value)
            continue;
        slider->SetDoubleValue(*value, true);
        // The field tells the value itself, also one the slider cannot reach.
        if (TView* superView = slider->GetSuperView())
            for (TView* sibling : superView->GetSubViews())
                if (sibling->GetUserArea() == slider->GetUserArea() + kSliderFieldTagOffset)
                    if (auto* field = dynamic_cast<TStaticText*>(sibling))
                        field->SetText(CStr255_AC::FromUtf8(FieldText(*value)), true);
    }
}

void GenericUtilityController::handleSlider1(TView* sender) { handleSlider(sender, mySaturation); }
void GenericUtilityController::handleSliderBrightness(TView* sender) { handleSlider(sender, myBrightness); }
void GenericUtilityController::handleSliderContrast(TView* sender) { handleSlider(sender, myContrast); }
void GenericUtilityController::handleSliderHue(TView* sender) { handleSlider(sender, myHue); }
void GenericUtilityController::handleSliderRed(TView* sender) { handleSlider(sender, myRedness); }
void GenericUtilityController::handleSliderGreen(TView* sender) { handleSlider(sender, myGreenness); }
void GenericUtilityController::handleSliderBlue(TView* sender) { handleSlider(sender, myBlueness); }
void GenericUtilityController::handleSliderSharpness(TView* sender) { handleSlider(sender, mySharpness); }
void GenericUtilityController::handleSliderGamma(TView* sender) { handleSlider(sender, myGamma); }
void GenericUtilityController::handleSliderExposure(TView* sender) { handleSlider(sender, myExposure); }

void GenericUtilityController::setupSaturation()
{
    SetupAttributeSlider(mSaturationSlider, "CIColorControls", "inputSaturation", mySaturation);
    updateSlidersTextField(mSaturationSlider);
}

void GenericUtilityController::setupBrightness()
{
    SetupAttributeSlider(mBrightnessSlider, "CIColorControls", "inputBrightness", myBrightness);
    updateSlidersTextField(mBrightnessSlider);
}

void GenericUtilityController::setupContrast()
{
    SetupAttributeSlider(mContrastSlider, "CIColorControls", "inputContrast", myContrast);
    updateSlidersTextField(mContrastSlider);
}

void GenericUtilityController::setupRGB()
{
    // The colour sliders have a fixed range, not one read from a filter; 1 stands at the middle of
    // 0 to 2.
    SetupSlider(mRedSlider, 0.0, 2.0, myRedness);
    SetupSlider(mGreenSlider, 0.0, 2.0, myGreenness);
    SetupSlider(mBlueSlider, 0.0, 2.0, myBlueness);
    updateSlidersTextField(mRedSlider);
    updateSlidersTextField(mGreenSlider);
    updateSlidersTextField(mBlueSlider);
}

void GenericUtilityController::setupSharpness()
{
    SetupAttributeSlider(mSharpnessSlider, "CISharpenLuminance", "inputSharpness", mySharpness);
    updateSlidersTextField(mSharpnessSlider);
}

void GenericUtilityController::setupGamma()
{
    SetupAttributeSlider(mGammaSlider, "CIGammaAdjust", "inputPower", myGamma);
    updateSlidersTextField(mGammaSlider);
}

void GenericUtilityController::setupExposure()
{
    // Zero lies at the middle of this range, as it does for hue.
    SetupSlider(mExposureSlider, -2.0, 2.0, myExposure);
    updateSlidersTextField(mExposureSlider);
}

void GenericUtilityController::setupHue()
{
    SetupSlider(mHueSlider, -1.0, 1.0, myHue);
    updateSlidersTextField(mHueSlider);
}

void GenericUtilityController::setupAll()
{
    setupSaturation();
    setupBrightness();
    setupContrast();
    setupRGB();
    setupSharpness();
    setupGamma();
    setupExposure();
    setupHue();
    // The picture follows the values (the sheet's own operations do not ask it to).
    if (mImageView)
        mImageView->ForceRedraw();
}

void GenericUtilityController::handleDefaultButton()
{
    ResetColorCorrectionValues();
    setupAll();
    // Announced only after the values and sliders are set, and followed by showValuesInEffect in
    // case the command changed a value. The same order holds for the button that loads the
    // defaults.
    Announce(kSliderTimeout);
    showValuesInEffect();
}

void GenericUtilityController::handleLoadDefaultsButton()
{
    SetDefaultFromPrefs();
    setupAll();
    Announce(kSliderTimeout);
    showValuesInEffect();
}

void GenericUtilityController::handleSetAsDefaultButton() { SetNewColorDefaults(true); }

void GenericUtilityController::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    if (view && eventNumber == mSliderHit) {
        switch (view->GetUserArea()) {
        case kSaturationSliderTag: handleSlider1(view); break;
        case kBrightnessSliderTag: handleSliderBrightness(view); break;
        case kContrastSliderTag: handleSliderContrast(view); break;
        case kHueSliderTag: handleSliderHue(view); break;
        case kRedSliderTag: handleSliderRed(view); break;
        case kGreenSliderTag: handleSliderGreen(view); break;
        case kBlueSliderTag: handleSliderBlue(view); break;
        case kSharpnessSliderTag: handleSliderSharpness(view); break;
        case kGammaSliderTag: handleSliderGamma(view); break;
        case kExposureSliderTag: handleSliderExposure(view); break;
        // A slider with an unknown tag goes to the base class and returns without a redraw, since
        // no value here changed.
        default: DialogController::DoEvent(eventNumber, source, event); return;
        }
        // The picture is redrawn after the handler has written the value, as the view reads the
        // globals when it draws.
        if (mImageView)
            mImageView->ForceRedraw();
        return;
    }
    if (view && eventNumber == mButtonHit) {
        switch (view->GetUserArea()) {
        case kDefaultButtonTag: handleDefaultButton(); return;
        case kLoadDefaultsButtonTag: handleLoadDefaultsButton(); return;
        case kSetAsDefaultButtonTag: handleSetAsDefaultButton(); return;
        // OK and Cancel end up here and fall through to DialogController, which dismisses the
        // sheet.
        default: break;
        }
    }
    DialogController::DoEvent(eventNumber, source, event);
}

// ---- ImageView ------------------------------------------------------------------------------

long ImageView::displayID() const
{
    TWindow* window = GetWindow();
    if (!window)
        return 0;
    const CLongRect_AC screen = window->GetScreenRect();
    const std::vector<CLongRect_AC> displays = GetDisplayRects();
    // Displays are numbered from 1 in the order of the list, and the window's screen is recognised
    // by having exactly the same rectangle. Without a match the first display is assumed; 0 is
    // kept for a view without a window.
    for (size_t i = 0; i < displays.size(); ++i)
        if (displays[i] == screen)
            return long(i + 1);
    return 1;
}

CGAffineTransform ImageView::imageTransformToFitView(CGSize bounds) const
{
    if (!mImage)
        return myCTM;
    const CGSize imageSize { CGFloat(CGImageGetWidth(mImage)), CGFloat(CGImageGetHeight(mImage)) };
    const CGRect box = BoundingBox(imageSize, myCTM);
    // Leaves 10 units free on each side once the picture is centred.
    const CGFloat insetWidth = bounds.width - 20;
    const CGFloat insetHeight = bounds.height - 20;
    // An empty box cannot be scaled to fit, and the division below would have a zero divisor.
    if (box.size.width <= 0 || box.size.height <= 0)
        return myCTM;
    // The tighter direction decides, so the proportions are kept. An 800 x 600 image in a 420 x
    // 220 view gives min(400 / 800, 200 / 600) = 1/3 and is drawn about 267 x 200. Small images
    // are enlarged by the same rule.
    const CGFloat scale = std::min(insetWidth / box.size.width, insetHeight / box.size.height);
    // The scale comes after myCTM, so any shift in myCTM is scaled along with the picture.
    return CGAffineTransformConcat(myCTM, CGAffineTransformMakeScale(scale, scale));
}

void ImageView::drawImage(CGContextRef context, CGSize bounds)
{
    if (!mImage)
        return;
    // Each drawing starts again from the uncorrected mImage, so corrections do not pile up from
    // one redraw to the next.
    std::unique_ptr<ImageFilter> mFilteredImage = ImageFilter::initWithImage(mImage);
    if (!mFilteredImage)
        return;
    mFilteredImage->setSaturation(mySaturation);
    mFilteredImage->setBrightness(myBrightness);
    mFilteredImage->setContrast(myContrast);
    mFilteredImage->setSharpness(float(mySharpness));
    mFilteredImage->setGamma(float(myGamma));
    mFilteredImage->setExposure(float(myExposure));
    mFilteredImage->setHue(float(myHue));
    mFilteredImage->setAllColor();
    CGImageRef rendered = mFilteredImage->createCGImage();
    if (!rendered)
        return;
    const CGSize imageSize { CGFloat(CGImageGetWidth(mImage)), CGFloat(CGImageGetHeight(mImage)) };
    CGAffineTransform transform = imageTransformToFitView(bounds);
    // With a 40 x 30 image turned to a box of 30 x 40 at (-30, 0) and a view of 80 x 100, the
    // scale is 2 and this box is 60 x 80 at (-60, 0). The shift is then 10 + 60 = 70 across and 10
    // upward, which puts the picture at 10 to 70 and 10 to 90.
    const CGRect box = BoundingBox(imageSize, transform);
    // Centred: the box's own origin is taken out as well, so that an
    // orientation that turns the image into negative coordinates still lands
    // inside the view.
    transform.tx += (bounds.width - box.size.width) / 2 - box.origin.x;
    transform.ty += (bounds.height - box.size.height) / 2 - box.origin.y;
    CGContextSaveGState(context);
    CGContextConcatCTM(context, transform);
    CGContextSetInterpolationQuality(context, kCGInterpolationNone);
    // The rectangle has the size of mImage, for which the transform was worked out, whatever size
    // the rendered image has.
    CGContextDrawImage(context, CGRectMake(0, 0, imageSize.width, imageSize.height), rendered);
    CGContextRestoreGState(context);
    CGImageRelease(rendered);
}

void ImageView::Draw(const CLongRect_AC&)
{
    if (!Focus())
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // The view's port and device are noted before the offscreen work, because the copy needs them
    // as its target.
    GetGWorld(&port, &device);
    const CLongRect_AC extent = GetExtent();
    if (extent.IsEmpty())
        return;
    // The picture is made in a world of the view's size, origin at the
    // bottom left as the view's own drawing has it, then copied in.
    Rect bounds { 0, 0, short(extent.Height()), short(extent.Width()) };
    GWorldPtr world = myNewGWorld(&bounds);
    if (!world)
        return;
    CGContextRef context = nullptr;
    if (QDBeginCGContext(world, &context) == noErr && context) {
        CGContextSetRGBFillColor(context, 0.75, 0.75, 0.75, 1.0);
        CGContextFillRect(context, CGRectMake(0, 0, extent.Width(), extent.Height()));
        drawImage(context, CGSize { CGFloat(extent.Width()), CGFloat(extent.Height()) });
        // The context is flushed and ended before the copy, so that all drawing has reached the
        // world's pixels by then.
        CGContextFlush(context);
        QDEndCGContext(world, &context);
    }
    SetGWorld(port, device);
    Rect dst = extent.ToRect();
    CopyWorldBits(world, port, &dst);
    SetGWorld(port, device);
    myDisposeGWorld(world, false);
}

// ---- The announcement -----------------------------------------------------------------------

long mySendAppleEventWithDataStringNoReply(unsigned long targetCreator, unsigned long eventClass,
                                           unsigned long eventID, const char* text, long timeoutTicks)
{
    // Zero means no target, and nothing is sent. The result is 0 on every path; failures appear
    // only in the log.
    if (targetCreator == 0)
        return 0;
    PlistValue parameters = PlistValue::Dictionary();
    if (text) {
        NSLog("Has paramData");
        // Four dashes are the Apple event key for the direct object, where a receiver looks for
        // the main parameter.
        parameters.insert("----", PlistValue(text));
    } else {
        NSLog("Has NO paramData");
    }
    if (targetCreator != kOwnCreator) {
        PlistValue reply;
        const OSErr err = SendAppleEvent(OSType(targetCreator), OSType(eventClass), OSType(eventID), parameters,
                                         true, timeoutTicks, &reply);
        if (err != noErr)
            NSLog("AESendMessage returned anErr = [%i] = [0x%04x]\n", int(err), unsigned(err) & 0xFFFF);
        return 0;
    }
    // To ourselves: straight into the script-command path, as the event
    // from the bus would arrive.
    const long command = ScriptCommandForEvent(OSType(eventClass), OSType(eventID));
    if (command < 0 || !gApplication) {
        // Logs the standard code for an event that nobody handles; 0xF954 is -1708 in 16 bits
        // (65536 - 1708 = 63828).
        NSLog("AESendMessage returned anErr = [%i] = [0x%04x]\n", -1708, 0xF954);
        return 0;
    }
    // Both objects live on the heap because the command may run after this function has returned.
    auto* event = new TAppleEvent(OSType(eventClass), OSType(eventID), kOwnCreator, parameters);
    auto* reply = new TAppleEvent;
    // Freed once the command has run, also when it waits for a synchronous
    // loop to end.
    event->SetCompletion([event, reply] {
        delete reply;
        delete event;
    });
    // Must come after SetCompletion and be the last use of both pointers: the command may run, and
    // free them, within this call.
    gApplication->ReceiveScriptCommand(command, event, reply);
    return 0;
}

// Has to run before controller() loads the window, since view resources name their classes by
// these strings.
void RegisterColorAdjustSheetClasses()
{
    RegisterViewClass<TGenericUtilityWindow>("TGenericUtilityWindow");
    RegisterViewClass<TValueSlider>("TValueSlider");
    RegisterViewClass<ImageView>("ImageView");
}
