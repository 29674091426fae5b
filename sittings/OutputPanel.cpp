/*
 * Carries the output preferences between the group returned by getMyOutputPrefs() and the controls
 * of a panel, and runs the conversion dialog with some of the same control identifiers.
 * DoPostCreate takes a snapshot in fCopy and fills the controls; IsChanged and Revert work against
 * that snapshot, not against the group. The JPEG quality is written to the group while the slider
 * moves, and the destructor writes it again with the other fields. Factory settings reach the
 * group at once.
 */
#include "sittings/OutputPanel.h"

#include "prefs/PanelControls.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <string>

namespace {

constexpr IDType kQualitySlider = MakeOSType("scqu");
constexpr IDType kQuality = MakeOSType("qual");
constexpr IDType kQualityDialog = MakeOSType("siqd");
constexpr IDType kFileType = MakeOSType("type");
constexpr IDType kShowDialog = MakeOSType("show");
constexpr IDType kCrop = MakeOSType("crop");
constexpr IDType kWidth = MakeOSType("hsiz");
constexpr IDType kHeight = MakeOSType("vsiz");
constexpr IDType kSaveAllType = MakeOSType("typ1");
constexpr IDType kSaveAsType = MakeOSType("typ2");
constexpr IDType kCompositionType = MakeOSType("typ3");

// 'qual' shows a quality, as a number field or a text.
void ShowQuality(TView* panel, long quality)
{
    if (auto* number = dynamic_cast<TNumberText*>(panel->FindSubView(kQuality)))
        number->SetValue(quality, true);
    else
        SetPanelText(panel, kQuality, CStr255_AC(std::to_string(quality).c_str()));
}

// Compares on and off only, so a nonzero saved value counts as on: saved 2 with the box ticked
// gives true != true, no difference. The saved value also goes to the getter as the fallback, so a
// missing control does not count as changed.
bool SwitchDiffers(const TView* panel, IDType id, SInt16 saved)
{
    return GetPanelCheckBox(panel, id, saved != 0) != (saved != 0);
}

bool ValueDiffers(const TView* panel, IDType id, long saved)
{
    return GetPanelValue(panel, id, saved) != saved;
}

bool ItemDiffers(const TView* panel, IDType id, short saved)
{
    return GetPanelPopupItem(panel, id, saved) != saved;
}

} // namespace

// The body runs before the base class destructor, so the subviews can still be looked up. Each
// getter receives the field's present value as its fallback, so a field without a control, such as
// a missing 'siqd', keeps what it holds.
TOutputPreferences::~TOutputPreferences()
{
    tOutputPrefStruct* prefs = getMyOutputPrefs();
    prefs->jpegImageQuality = static_cast<SInt16>(GetPanelValue(this, kQualitySlider, prefs->jpegImageQuality));
    prefs->showQualityDLOGIfSavingAsJPEG = GetPanelSwitch(this, kQualityDialog, prefs->showQualityDLOGIfSavingAsJPEG);
    prefs->showDialogBeforeConverting = GetPanelSwitch(this, kShowDialog, prefs->showDialogBeforeConverting);
    prefs->doCropImage = GetPanelSwitch(this, kCrop, prefs->doCropImage);
    prefs->fileType = GetPanelPopupItem(this, kFileType, prefs->fileType);
    prefs->saveFileSize.h = static_cast<SInt16>(GetPanelValue(this, kWidth, prefs->saveFileSize.h));
    prefs->saveFileSize.v = static_cast<SInt16>(GetPanelValue(this, kHeight, prefs->saveFileSize.v));
    prefs->fileTypeForSaveAllTo = GetPanelPopupItem(this, kSaveAllType, prefs->fileTypeForSaveAllTo);
    prefs->fileTypeForSaveAs = GetPanelPopupItem(this, kSaveAsType, prefs->fileTypeForSaveAs);
    prefs->fileTypeForSaveCompositionAs = GetPanelPopupItem(this, kCompositionType, prefs->fileTypeForSaveCompositionAs);
}

void TOutputPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(kQualitySlider))) {
        // The range must be set before SetSettings puts the quality on the slider below.
        slider->SetMaximum(100, false);
        slider->SetMinimum(1, false);
    }
    // Nothing later in this class assigns fCopy, so it keeps the values from opening until the
    // panel goes away.
    fCopy = *getMyOutputPrefs();
    SetSettings(*getMyOutputPrefs());
}

void TOutputPreferences::SetSettings(const tOutputPrefStruct& prefs)
{
    SetPanelValue(this, kQualitySlider, prefs.jpegImageQuality);
    ShowQuality(this, prefs.jpegImageQuality);
    SetPanelCheckBox(this, kQualityDialog, prefs.showQualityDLOGIfSavingAsJPEG != 0);
    SetPanelCheckBox(this, kShowDialog, prefs.showDialogBeforeConverting != 0);
    SetPanelCheckBox(this, kCrop, prefs.doCropImage != 0);
    SetPanelPopupItem(this, kFileType, prefs.fileType);
    SetPanelPopupItem(this, kSaveAllType, prefs.fileTypeForSaveAllTo);
    SetPanelPopupItem(this, kSaveAsType, prefs.fileTypeForSaveAs);
    SetPanelPopupItem(this, kCompositionType, prefs.fileTypeForSaveCompositionAs);
    SetPanelValue(this, kWidth, prefs.saveFileSize.h);
    SetPanelValue(this, kHeight, prefs.saveFileSize.v);
}

void TOutputPreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The quality is stored before the base class sees the event, so a handler further on reads
    // the new value from the group. After a move from 80 to 60 the group holds 60 while fCopy
    // still holds 80.
    if (eventNumber == mSliderHit && IsEventFrom(source, kQualitySlider)) {
        tOutputPrefStruct* prefs = getMyOutputPrefs();
        prefs->jpegImageQuality = static_cast<SInt16>(GetPanelValue(this, kQualitySlider, prefs->jpegImageQuality));
        ShowQuality(this, prefs->jpegImageQuality);
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

// Looks at the controls and not at the group: the group's quality already follows the slider, so a
// comparison with it would miss that change. A control moved and put back counts as unchanged.
bool TOutputPreferences::IsChanged()
{
    return ValueDiffers(this, kQualitySlider, fCopy.jpegImageQuality)
        || SwitchDiffers(this, kQualityDialog, fCopy.showQualityDLOGIfSavingAsJPEG)
        || ItemDiffers(this, kFileType, fCopy.fileType) || ItemDiffers(this, kSaveAllType, fCopy.fileTypeForSaveAllTo)
        || ItemDiffers(this, kSaveAsType, fCopy.fileTypeForSaveAs)
        || ItemDiffers(this, kCompositionType, fCopy.fileTypeForSaveCompositionAs)
        || SwitchDiffers(this, kShowDialog, fCopy.showDialogBeforeConverting)
        || SwitchDiffers(this, kCrop, fCopy.doCropImage) || ValueDiffers(this, kHeight, fCopy.saveFileSize.v)
        || ValueDiffers(this, kWidth, fCopy.saveFileSize.h);
}

// Sets only the controls; the group gets the old values when the destructor reads them back.
void TOutputPreferences::Revert()
{
    SetSettings(fCopy);
}

// Resets the group first and then shows it. fCopy is left alone, so Revert can still undo this and
// IsChanged reports the difference.
void TOutputPreferences::SetFactorySettings()
{
    setMyOutputPrefToFactoryDefaults(getMyOutputPrefs());
    SetSettings(*getMyOutputPrefs());
}

void TOutputPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kQualitySlider, kQualityDialog, kFileType, kCrop, kWidth, kHeight, kShowDialog })
        EnablePanelControl(this, id, enable);
    // These three popups follow the enable state only in a view that has 'type'; without it they
    // stay as they are.
    if (PanelHasControl(this, kFileType))
        for (IDType id : { kSaveAllType, kSaveAsType, kCompositionType })
            EnablePanelControl(this, id, enable);
}

bool getFileTypeAndCropSettings(short& type, CPoint_AC& size, bool& crop)
{
    if (getMyOutputPrefs()->showDialogBeforeConverting == 0)
        return true;
    // The three references are both input and output: the first function fills the window from
    // them, the second reads the controls back with the present values as fallbacks.
    return PosePanelDialog(
        kConversionWindowID,
        [&](TWindow* window) {
            SetPanelPopupItem(window, kFileType, type);
            SetPanelCheckBox(window, kCrop, crop);
            SetPanelValue(window, kWidth, size.h);
            SetPanelValue(window, kHeight, size.v);
        },
        [&](TWindow* window) {
            crop = GetPanelCheckBox(window, kCrop, crop);
            type = GetPanelPopupItem(window, kFileType, type);
            size.h = static_cast<SInt16>(GetPanelValue(window, kWidth, size.h));
            size.v = static_cast<SInt16>(GetPanelValue(window, kHeight, size.v));
        });
}

void RegisterOutputPanelClasses()
{
    RegisterViewClass<TOutputPreferences>("TOutputPreferences");
}
