#include "preview/CIFilterColorAdjustViews.h"

#include "foundation/CurrentInputHandler.h"
#include "imaging/CGImageDrawing.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFile.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "preview/TPreviewImage.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/DependencyCount.h"
#include "files/FSRef.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <cmath>

namespace {

// One slider of the ten: its value and its range in hundredths.
struct CISlider {
    IDType id;
    double* value;
    long minimum;
    long maximum;
};

// In the order the sliders are set up.
const CISlider kCISliders[] = {
    { kCISaturationSliderID, &mySaturation, 50, 150 }, { kCIRedSliderID, &myRedness, 50, 150 },
    { kCIGreenSliderID, &myGreenness, 50, 150 },       { kCIBlueSliderID, &myBlueness, 50, 150 },
    { kCIBrightnessSliderID, &myBrightness, -50, 50 }, { kCIContrastSliderID, &myContrast, 50, 200 },
    { kCIHueSliderID, &myHue, -50, 50 },               { kCIExposureSliderID, &myExposure, -150, 150 },
    { kCISharpnessSliderID, &mySharpness, 0, 200 },    { kCIGammaSliderID, &myGamma, 50, 150 },
};

long Hundredths(double value) { return long(std::trunc(100.0 * value)); }

TSlider* SliderIn(const TView* view, IDType id) { return dynamic_cast<TSlider*>(view->FindSubView(id)); }

// The window's view, or the view's own subview when it is in no window yet.
TView* WindowView(const TView* view, IDType id)
{
    if (TWindow* window = view->GetWindow())
        return window->FindSubView(id);
    return view->FindSubView(id);
}

} // namespace

// ---- TCIFilterColorAdjustView ------------------------------------------------------------------

TCIFilterColorAdjustView::TCIFilterColorAdjustView(const TCIFilterColorAdjustView& other)
    : TView(other)
{
}

bool TCIFilterColorAdjustView::HasOwner() const { return fOwner && CountDependents(*this) > 0; }

void TCIFilterColorAdjustView::TellOwner(long changeCode)
{
    // The owner depends on this view: a destroyed owner took its
    // registration with it and hears nothing.
    if (HasOwner())
        Changed(changeCode, nullptr);
}

void TCIFilterColorAdjustView::SetOwnerView(TPreviewImage* owner)
{
    if (fOwner)
        RemoveDependent(fOwner);
    fOwner = owner;
    if (owner)
        AddDependent(owner);
    SetAllValues();
    TellOwner(kColorViewAttached);
}

void TCIFilterColorAdjustView::UpdateImage() { TellOwner(kCurrentColorValuesChanged); }

void TCIFilterColorAdjustView::SetAllValues()
{
    for (const CISlider& s : kCISliders)
        if (TSlider* slider = SliderIn(this, s.id))
            slider->SetValue(Hundredths(*s.value), true);
}

void TCIFilterColorAdjustView::ShowValuesInEffect()
{
    // A slider still stands for its value when the value is the one the
    // slider gave (as the 32-bit record holds it).
    for (const CISlider& s : kCISliders)
        if (TSlider* slider = SliderIn(this, s.id))
            if (float(*s.value) != float(double(slider->GetValue()) / 100.0))
                slider->SetValue(Hundredths(*s.value), true);
}

void TCIFilterColorAdjustView::ResetAllValues()
{
    ResetColorCorrectionValues();
    SetAllValues();
    UpdateImage();
}

void TCIFilterColorAdjustView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (auto* view = dynamic_cast<TView*>(source)) {
        if (view->GetIdentifier() == kCIResetButtonID) {
            ResetAllValues();
        } else if (auto* slider = dynamic_cast<TSlider*>(view)) {
            for (const CISlider& s : kCISliders)
                if (s.id == slider->GetIdentifier() && SliderIn(this, s.id) == slider) {
                    // A slider that still shows the value in effect (let go
                    // where it stood) changes nothing: read again, its
                    // hundredths would replace a value kept inside the
                    // record's limits.
                    if (float(*s.value) == float(double(slider->GetValue()) / 100.0)
                        || Hundredths(*s.value) == slider->GetValue())
                        break;
                    *s.value = double(slider->GetValue()) / 100.0;
                    // What the slider controls do after a change: the owner
                    // shows it.
                    UpdateImage();
                    ShowValuesInEffect();
                }
        }
    }
    TView::DoEvent(eventNumber, source, event);
}

void TCIFilterColorAdjustView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    for (const CISlider& s : kCISliders) {
        if (TSlider* slider = SliderIn(this, s.id)) {
            slider->SetMaximum(s.maximum, true);
            slider->SetMinimum(s.minimum, true);
            slider->SetValue(Hundredths(*s.value), true);
        }
    }
}

// ---- TMyCIFilterColorAdjustView ------------------------------------------------------------------

TMyCIFilterColorAdjustView::TMyCIFilterColorAdjustView(const TMyCIFilterColorAdjustView& other)
    : TView(other)
    , fLastSaturation(other.fLastSaturation)
    , fLastContrast(other.fLastContrast)
    , fLastBrightness(other.fLastBrightness)
{
}

TMyCIFilterColorAdjustView::~TMyCIFilterColorAdjustView()
{
    // The picture view only shows the world (it was told not to dispose of it).
    fAdjustedImage = myDisposeGWorld(fAdjustedImage, false);
}

void TMyCIFilterColorAdjustView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    struct Start {
        IDType id;
        long minimum, maximum, value;
    };
    for (const Start& s : { Start { kCISaturationSliderID, 0, 300, 100 }, Start { kMyCIBrightnessSliderID, -100, 100, 0 },
                            Start { kCIContrastSliderID, 25, 400, 100 } }) {
        if (TSlider* slider = SliderIn(this, s.id)) {
            slider->SetMaximum(s.maximum, true);
            slider->SetMinimum(s.minimum, true);
            slider->SetValue(s.value, true);
        }
    }
    fLastSaturation = 100;
    fLastContrast = 100;
    fLastBrightness = 0;
    if (auto* picture = dynamic_cast<TOffscreenPicture*>(WindowView(this, kAdjustedPictureID)))
        picture->SetDoDisposeOffscreen(false);
    ShowAdjustedImage();
}

void TMyCIFilterColorAdjustView::ShowAdjustedImage()
{
    GWorldPtr adjusted = GetAdjustedImage();
    if (auto* picture = dynamic_cast<TOffscreenPicture*>(WindowView(this, kAdjustedPictureID))) {
        picture->SetDoDisposeOffscreen(false);
        // The same world again: let go of it first so that the picture
        // shows the new pixels (it does not dispose of it).
        if (picture->GetOffscreen() == adjusted)
            picture->DisposeOffscreen();
        picture->SetOffscreen(adjusted);
    }
}

void TMyCIFilterColorAdjustView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    struct Watched {
        IDType id;
        SInt16* last;
        double* value;
    };
    bool changed = false;
    for (const Watched& w : { Watched { kCISaturationSliderID, &fLastSaturation, &mySaturation },
                              Watched { kMyCIBrightnessSliderID, &fLastBrightness, &myBrightness },
                              Watched { kCIContrastSliderID, &fLastContrast, &myContrast } }) {
        TSlider* slider = SliderIn(this, w.id);
        if (!slider || slider->GetValue() == *w.last)
            continue;
        *w.last = SInt16(slider->GetValue());
        *w.value = double(*w.last) / 100.0;
        changed = true;
    }
    if (changed)
        ShowAdjustedImage();
    TView::DoEvent(eventNumber, source, event);
}

GWorldPtr TMyCIFilterColorAdjustView::GetAdjustedImage()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return nullptr;
    FSSpec currentFile {};
    FSRef ref {};
    if (handler->GetCurrentFile(&currentFile) != 0 || FSpMakeFSRef(&currentFile, &ref) != noErr)
        return nullptr;
    CImageFile file(&ref);
    CGImageRef image = file.GetCurrentCGImageWithColorCorrection();
    if (!image)
        return nullptr;
    const long width = long(CGImageGetWidth(image)) / 4;
    const long height = long(CGImageGetHeight(image)) / 4;
    if (!fAdjustedImage) {
        Rect bounds { 0, 0, short(height), short(width) };
        fAdjustedImage = width > 0 && height > 0 ? myNewGWorld(&bounds) : nullptr;
    }
    if (!fAdjustedImage) {
        CGImageRelease(image);
        return nullptr;
    }
    // Takes over the reference.
    DrawCGImageToGWorld(image, fAdjustedImage, CGRectMake(0, 0, float(width), float(height)));
    return fAdjustedImage;
}

void RegisterCIFilterColorAdjustViewClasses()
{
    RegisterViewClass<TCIFilterColorAdjustView>("TCIFilterColorAdjustView");
    RegisterViewClass<TMyCIFilterColorAdjustView>("TMyCIFilterColorAdjustView");
}
