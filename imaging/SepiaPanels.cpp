/*
 * Runs the two tint panels, which load their sliders from the global records and write them back
 * on 'appl' and again on destruction. DoPostCreate sets the slider ranges, keeps a copy of the
 * record in fCopy and shows it; Revert shows that copy again. Both panels share one announcer,
 * which is called on 'appl' alone, so closing a panel or taking the factory settings does not tell
 * the previews.
 */
#include "imaging/SepiaPanels.h"

#include "imaging/ColorSliders.h"
#include "prefs/PanelControls.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kOpacity = MakeOSType("opac");
constexpr IDType kApply = MakeOSType("appl");

void SetUpColourSliders(TView* panel)
{
    // A slider that is missing, or is not a TRangeControl, gives null from the cast and is passed
    // over.
    for (IDType id : { kColorRedSliderID, kColorGreenSliderID, kColorBlueSliderID })
        if (auto* slider = dynamic_cast<TRangeControl*>(panel->FindSubView(id))) {
            slider->SetMinimum(kTintSliderMinimum, false);
            slider->SetMaximum(kTintSliderMaximum, false);
        }
}

// Takes only red, green and blue from the panel; dark, light and gamma in the record stay as they
// were. The slider range of -99 to 99 fits SInt16 easily.
void ReadColours(const TView* panel, myImageColorAdjustInfo& tint)
{
    tint.red = static_cast<SInt16>(GetPanelValue(panel, kColorRedSliderID, tint.red));
    tint.green = static_cast<SInt16>(GetPanelValue(panel, kColorGreenSliderID, tint.green));
    tint.blue = static_cast<SInt16>(GetPanelValue(panel, kColorBlueSliderID, tint.blue));
}

SepiaSettingsAppliedAnnouncer gAnnounceSepiaSettings = nullptr;

// The sepia and old-time previews draw their images again.
void AnnounceNewTint()
{
    // The record has already been changed when this runs, so without an announcer the new tint is
    // kept and only the redraw is left out.
    if (!gAnnounceSepiaSettings) {
        NSLog("sepia panels: no announcer of applied sepia settings; the previews are not told");
        return;
    }
    gAnnounceSepiaSettings();
}

} // namespace

void setSepiaSettingsAppliedAnnouncer(SepiaSettingsAppliedAnnouncer announcer)
{
    gAnnounceSepiaSettings = announcer;
}

// ---- Sepia tone ----------------------------------------------------------------------------

TSepiatonePrefs::~TSepiatonePrefs()
{
    // Runs before the base class destructor, while the TPreferencesView part through which the
    // sliders are found still exists.
    ReadColorSliders(this, getMySepiatonePrefs()->colorAdjustInfo);
}

void TSepiatonePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The range is set before SetSettings, so that the values are shown on the scale from -99 to
    // 99.
    SetUpColourSliders(this);
    fCopy = *getMySepiatonePrefs();
    SetSettings(fCopy);
}

void TSepiatonePrefs::SetSettings(const tSepiatonePrefs& prefs)
{
    ShowColorSliders(this, prefs.colorAdjustInfo);
}

void TSepiatonePrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsEventFrom(source, kApply)) {
        // The record must hold the new colours before the announcement, since the previews draw in
        // answer to it. fCopy is left alone, so a later Revert shows the values from opening, not
        // those last applied.
        ReadColours(this, getMySepiatonePrefs()->colorAdjustInfo);
        AnnounceNewTint();
    } else if (eventNumber == mSliderHit) {
        ShowSliderValueBeside(source);
    } else {
        TPreferencesView::DoEvent(eventNumber, source, event);
    }
}

void TSepiatonePrefs::Revert()
{
    // Moves only the sliders; the record follows on the next 'appl' or when the panel is
    // destroyed.
    SetSettings(fCopy);
}

void TSepiatonePrefs::SetFactorySettings()
{
    // Changes the global record at once, without waiting for 'appl'; fCopy still holds the opening
    // values.
    setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs());
    SetSettings(*getMySepiatonePrefs());
}

// ---- Old-time photo ------------------------------------------------------------------------

TOldTimePhotoPrefs::~TOldTimePhotoPrefs()
{
    tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
    ReadColorSliders(this, prefs->colorAdjustInfo);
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
    ShowColorSliders(this, prefs.colorAdjustInfo);
    SetPanelValue(this, kOpacity, prefs.opacityValue);
    // The number beside the slider is a separate view, refreshed here because no mSliderHit has
    // come from the user.
    ShowSliderValueBeside(FindSubView(kOpacity));
}

void TOldTimePhotoPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsEventFrom(source, kApply)) {
        tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
        ReadColours(this, prefs->colorAdjustInfo);
        // Stored before the announcement, like the colours, so that one redraw can show both
        // changes.
        prefs->opacityValue = static_cast<SInt16>(GetPanelValue(this, kOpacity, prefs->opacityValue));
        AnnounceNewTint();
    } else if (eventNumber == mSliderHit) {
        ShowSliderValueBeside(source);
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
