#include "imaging/SepiaPanels.h"

#include "app/CurrentInputHandler.h"
#include "prefs/PanelControls.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

#include <string>

namespace {

constexpr IDType kRed = MakeOSType("red ");
constexpr IDType kGreen = MakeOSType("gree");
constexpr IDType kBlue = MakeOSType("blue");
constexpr IDType kDark = MakeOSType("dark");
constexpr IDType kLight = MakeOSType("ligh");
constexpr IDType kGamma = MakeOSType("gamm");
constexpr IDType kOpacity = MakeOSType("opac");
constexpr IDType kApply = MakeOSType("appl");
constexpr IDType kValue = MakeOSType("valu");

void SetUpColourSliders(TView* panel)
{
    for (IDType id : { kRed, kGreen, kBlue })
        if (auto* slider = dynamic_cast<TRangeControl*>(panel->FindSubView(id))) {
            slider->SetMinimum(kTintSliderMinimum, false);
            slider->SetMaximum(kTintSliderMaximum, false);
        }
}

// The number beside a control shows its value.
void ShowValueBeside(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    TView* superView = view ? view->GetSuperView() : nullptr;
    if (!superView)
        return;
    const long value = GetPanelValue(superView, view->GetIdentifier(), 0);
    if (auto* number = dynamic_cast<TNumberText*>(superView->FindSubView(kValue)))
        number->SetValue(value, true);
    else
        SetPanelText(superView, kValue, CStr255_AC(std::to_string(value).c_str()));
}

void ShowTint(TView* panel, const myImageColorAdjustInfo& tint)
{
    SetPanelValue(panel, kRed, tint.red);
    SetPanelValue(panel, kGreen, tint.green);
    SetPanelValue(panel, kBlue, tint.blue);
    SetPanelValue(panel, kDark, tint.dark);
    SetPanelValue(panel, kLight, tint.light);
    SetPanelValue(panel, kGamma, tint.gamma);
    for (IDType id : { kRed, kGreen, kBlue, kDark, kLight, kGamma })
        ShowValueBeside(panel->FindSubView(id));
}

void ReadColours(const TView* panel, myImageColorAdjustInfo& tint)
{
    tint.red = static_cast<SInt16>(GetPanelValue(panel, kRed, tint.red));
    tint.green = static_cast<SInt16>(GetPanelValue(panel, kGreen, tint.green));
    tint.blue = static_cast<SInt16>(GetPanelValue(panel, kBlue, tint.blue));
}

void ReadTint(const TView* panel, myImageColorAdjustInfo& tint)
{
    ReadColours(panel, tint);
    tint.dark = static_cast<SInt16>(GetPanelValue(panel, kDark, tint.dark));
    tint.light = static_cast<SInt16>(GetPanelValue(panel, kLight, tint.light));
    tint.gamma = static_cast<SInt16>(GetPanelValue(panel, kGamma, tint.gamma));
}

// The sepia and old-time previews draw their images again.
void AnnounceNewTint()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        if (TImageFileList* list = handler->GetFileList())
            list->Changed(kSepiaSettingsApplied, nullptr);
}

bool IsFrom(TEventHandler* source, IDType id)
{
    auto* view = dynamic_cast<TView*>(source);
    return view && view->GetIdentifier() == id;
}

} // namespace

// ---- Sepia tone ----------------------------------------------------------------------------

TSepiatonePrefs::~TSepiatonePrefs()
{
    ReadTint(this, getMySepiatonePrefs()->colorAdjustInfo);
}

void TSepiatonePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    SetUpColourSliders(this);
    fCopy = *getMySepiatonePrefs();
    SetSettings(fCopy);
}

void TSepiatonePrefs::SetSettings(const tSepiatonePrefs& prefs)
{
    ShowTint(this, prefs.colorAdjustInfo);
}

void TSepiatonePrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsFrom(source, kApply)) {
        ReadColours(this, getMySepiatonePrefs()->colorAdjustInfo);
        AnnounceNewTint();
    } else if (eventNumber == mSliderHit) {
        ShowValueBeside(source);
    } else {
        TPreferencesView::DoEvent(eventNumber, source, event);
    }
}

void TSepiatonePrefs::Revert()
{
    SetSettings(fCopy);
}

void TSepiatonePrefs::SetFactorySettings()
{
    setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs());
    SetSettings(*getMySepiatonePrefs());
}

// ---- Old-time photo ------------------------------------------------------------------------

TOldTimePhotoPrefs::~TOldTimePhotoPrefs()
{
    tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
    ReadTint(this, prefs->colorAdjustInfo);
    prefs->opacityValue = static_cast<SInt16>(GetPanelValue(this, kOpacity, prefs->opacityValue));
}

void TOldTimePhotoPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    SetUpColourSliders(this);
    if (auto* opacity = dynamic_cast<TRangeControl*>(FindSubView(kOpacity))) {
        opacity->SetMinimum(0, false);
        opacity->SetMaximum(100, false);
    }
    fCopy = *getMyOldTimePhotoPrefs();
    SetSettings(fCopy);
}

void TOldTimePhotoPrefs::SetSettings(const tOldTimePhotoPrefs& prefs)
{
    ShowTint(this, prefs.colorAdjustInfo);
    SetPanelValue(this, kOpacity, prefs.opacityValue);
    ShowValueBeside(FindSubView(kOpacity));
}

void TOldTimePhotoPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsFrom(source, kApply)) {
        tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
        ReadColours(this, prefs->colorAdjustInfo);
        prefs->opacityValue = static_cast<SInt16>(GetPanelValue(this, kOpacity, prefs->opacityValue));
        AnnounceNewTint();
    } else if (eventNumber == mSliderHit) {
        ShowValueBeside(source);
    } else {
        TPreferencesView::DoEvent(eventNumber, source, event);
    }
}

void TOldTimePhotoPrefs::Revert()
{
    SetSettings(fCopy);
}

void TOldTimePhotoPrefs::SetFactorySettings()
{
    setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
    SetSettings(*getMyOldTimePhotoPrefs());
}

void RegisterSepiaPanelClasses()
{
    RegisterViewClass<TSepiatonePrefs>("TSepiatonePrefs");
    RegisterViewClass<TOldTimePhotoPrefs>("TOldTimePhotoPrefs");
}
