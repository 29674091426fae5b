/*
 * Lets the user change a Nikon body's settings from two windows. The control window looks up the
 * model handler once when it opens, fills its popups from the body and sends each choice back as
 * it is made; without a handler its controls are dimmed. The stored defaults are a separate
 * record, which SetAsDefault fills from the controls and writes out. The fine-tune window starts
 * from that record, and each slider change goes to both the body and the record. The tables below
 * tie view identifiers to capabilities and record fields, and the event code works through them.
 */
#include "capture/nikon/NikonCameraControlWindow.h"

#include "capture/nikon/NikonCameraSettings.h"
#include "capture/nikon/NikonCapabilities.h"
#include "capture/nikon/NikonModelHandlers.h"
#include "capture/nikon/NikonValueTables.h"
#include "capture/nikon/TNikonCameraHandler.h"

#include "sittings/CurrentCameraHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/ConsoleOutput.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cmath>
#include <cstring>

namespace {

constexpr IDType kFileTypeID = MakeOSType("type");
constexpr IDType kImageSizeID = MakeOSType("imsz");
constexpr IDType kShutterSpeedID = MakeOSType("shsp");
constexpr IDType kApertureID = MakeOSType("aper");
constexpr IDType kSensitivityID = MakeOSType("isos");
constexpr IDType kWhiteBalanceID = MakeOSType("whba");
constexpr IDType kExposureModeID = MakeOSType("expo");
constexpr IDType kExposureID = MakeOSType("exco");
constexpr IDType kExposureTextID = MakeOSType("rslt");
constexpr IDType kDefaultsID = MakeOSType("defa");
constexpr IDType kFineTuneID = MakeOSType("fine");
// The two trailing spaces belong to the identifier, which needs four characters.
constexpr IDType kOKID = MakeOSType("ok  ");
constexpr IDType kCancelID = MakeOSType("canc");

// The popups filled from the body when the window opens, in this order. The
// file type is asked as the compression type, which reads the file types.
constexpr struct {
    // White balance and exposure mode are not listed: their menus are not rebuilt from the body,
    // and SetSettings only selects the current item in them.
    IDType identifier;
    unsigned long cap;
} kFilledPopups[] = {
    { kImageSizeID, kNikonCapImageSize }, { kShutterSpeedID, kNikonCapShutterSpeed },
    { kApertureID, kNikonCapAperture },   { kSensitivityID, kNikonCapSensitivity },
    { kFileTypeID, kNikonCapCompressionType },
};

// The popups whose choice goes to the body as it is made.
constexpr struct {
    // The file type is left out because DoEvent sends it through ChangeFileType, which also needs
    // the raw flag.
    IDType identifier;
    unsigned long cap;
} kSettingPopups[] = {
    { kWhiteBalanceID, kNikonCapWhiteBalance }, { kExposureModeID, kNikonCapExposureMode },
    { kImageSizeID, kNikonCapImageSize },       { kShutterSpeedID, kNikonCapShutterSpeed },
    { kApertureID, kNikonCapAperture },         { kSensitivityID, kNikonCapSensitivity },
};

// The popups stored as defaults, with their fields of the record.
constexpr struct {
    IDType identifier;
    // A pointer to member, so that one loop can fill the whole record. What is stored is the
    // popup's item number, not its text.
    SInt16 tNikonCameraSettings::*field;
} kStoredPopups[] = {
    { kFileTypeID, &tNikonCameraSettings::fileType },         { kWhiteBalanceID, &tNikonCameraSettings::whiteBalance },
    { kExposureModeID, &tNikonCameraSettings::exposureMode }, { kImageSizeID, &tNikonCameraSettings::imageSize },
    { kShutterSpeedID, &tNikonCameraSettings::shutterSpeed }, { kApertureID, &tNikonCameraSettings::aperture },
    { kSensitivityID, &tNikonCameraSettings::isoSensitivity },
};

// The fine-tune presets: slider, number view and field of the record.
constexpr struct {
    IDType slider;
    // The view that shows the slider's value as a number; it is updated together with the slider.
    IDType number;
    SInt16 tNikonCameraSettings::*field;
} kFineTunePresets[] = {
    { MakeOSType("disu"), MakeOSType("rsl1"), &tNikonCameraSettings::fineTuneDirectSunlight },
    { MakeOSType("shad"), MakeOSType("rsl2"), &tNikonCameraSettings::fineTuneShade },
    { MakeOSType("clou"), MakeOSType("rsl3"), &tNikonCameraSettings::fineTuneCloudy },
    { MakeOSType("inca"), MakeOSType("rsl4"), &tNikonCameraSettings::fineTuneIncandescent },
    { MakeOSType("fluo"), MakeOSType("rsl5"), &tNikonCameraSettings::fineTuneFluorescent },
    { MakeOSType("flas"), MakeOSType("rsl6"), &tNikonCameraSettings::fineTuneFlash },
};

constexpr long kFineTuneMinimum = -3;
constexpr long kFineTuneMaximum = 3;

// The position the exposure control shows for the body's value: the value
// cut to two decimals (0.3333 is read as 0.33), matched exactly; 31 for any
// other value.
short ExposurePositionOf(float ev)
{
    // The range test must come before the cast, since converting a float that does not fit the
    // integer type is undefined. Such values, infinities and NaN are looked up as 99.0, which is
    // off the list.
    const float hundredths = ev * 100.0f;
    if (!std::isfinite(hundredths) || hundredths <= -32768.0f || hundredths >= 32768.0f)
        return getExposureShortValue2(99.0);
    // The cast cuts toward zero, also below it: -0.6667 becomes -66.67, then -66, and is looked up
    // as -0.66.
    const auto cut = static_cast<SInt16>(hundredths);
    return getExposureShortValue2(cut / 100.0);
}

// A null source, or one that is not a view, gives kNoIdentifier, which matches none of the
// controls.
IDType IdentifierOf(TEventHandler* source)
{
    const auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

} // namespace

const char* const ClassName_TNikonCameraControlWindow = "TNikonCameraControlWindow";
const char* const ClassName_TFineTuneWindow = "TFineTuneWindow";

TView* _DefaultConstructor_TNikonCameraControlWindow()
{
    // The new window is still bare: its controls are looked up and filled later, in DoPostCreate.
    return new TNikonCameraControlWindow;
}

TView* _DefaultConstructor_TFineTuneWindow()
{
    return new TFineTuneWindow;
}

// Null when the current camera handler is not a Nikon one, and also when that handler has no model
// handler yet. The pointer is borrowed, so callers test it and do not delete it.
TNikonBaseCameraHandler* getCurrentNikonModelHandler()
{
    auto* nikon = dynamic_cast<TNikonCameraHandler*>(getCurrentCameraHandler());
    return nikon ? nikon->GetModelHandler() : nullptr;
}

// ---- The control window ----

TNikonCameraControlWindow::TNikonCameraControlWindow()
    : TWindow(WindowKind::document)
{
}

void TNikonCameraControlWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // The pointer is kept for the window's lifetime and not looked up again, so the model handler
    // must outlive the window.
    fModelHandler = getCurrentNikonModelHandler();
    if (!fModelHandler) {
        NSLog("Nikon camera settings: there is no Nikon body to talk to");
        DisableControls();
        // With no body to ask, the text is taken from the slider's own value so that the two
        // agree.
        if (auto* exposure = dynamic_cast<TSlider*>(FindSubView(kExposureID)))
            ShowExposure(static_cast<short>(exposure->GetValue()));
        return;
    }
    for (const auto& popup : kFilledPopups)
        FillPopup(popup.identifier, popup.cap);
    SetSettings();
}

void TNikonCameraControlWindow::FillPopup(IDType identifier, unsigned long cap)
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(identifier));
    if (!popup || !fModelHandler)
        return;
    // This has to come first: it rebuilds the menu from the body's list and returns the item to
    // select, and that number only makes sense against the new menu.
    const short index = fModelHandler->CreateCameraSettingPopup(cap);
    // The popup shows its menu as the body's list left it.
    if (popup->GetMenuID() != 0)
        popup->SetMenuID(popup->GetMenuID());
    popup->SetCurrentItem(index, true);
}

void TNikonCameraControlWindow::DisableControls()
{
    // The menus of the body's lists may still hold an earlier body's.
    for (const auto& filled : kFilledPopups)
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(filled.identifier)))
            popup->DeleteAllItems();
    // OK and Cancel are not in this list, so the window can still be closed without a body.
    for (const IDType identifier : { kFileTypeID, kImageSizeID, kShutterSpeedID, kApertureID, kSensitivityID,
                                     kWhiteBalanceID, kExposureModeID, kExposureID, kDefaultsID, kFineTuneID })
        if (auto* control = dynamic_cast<TControl*>(FindSubView(identifier)))
            control->DimState(true, true);
}

// Takes a position in the exposure list, not an EV value; callers with an EV convert it through
// ExposurePositionOf first.
void TNikonCameraControlWindow::ShowExposure(short position)
{
    if (auto* text = dynamic_cast<TStaticText*>(FindSubView(kExposureTextID)))
        text->SetText(getExposureStringFromPosition(position), true);
}

// Reads the body, not the stored defaults, so the window opens on what the camera is set to now.
void TNikonCameraControlWindow::SetSettings()
{
    if (!fModelHandler)
        return;
    const short position = ExposurePositionOf(fModelHandler->GetExposureCompensation());
    // A value off the list (31) pins the control at its end; the text shows
    // that value's 5.00 EV.
    if (auto* exposure = dynamic_cast<TSlider*>(FindSubView(kExposureID)))
        exposure->SetValue(position, true);
    ShowExposure(position);
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kWhiteBalanceID)))
        popup->SetCurrentItem(fModelHandler->GetCameraSetting(kNikonCapWhiteBalance), true);
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kExposureModeID)))
        popup->SetCurrentItem(fModelHandler->GetCameraSetting(kNikonCapExposureMode), true);
}

void TNikonCameraControlWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType identifier = IdentifierOf(source);
    // Without a body the window's own handling is skipped, but the event still reaches the base
    // class and the closing test at the end.
    if (fModelHandler && identifier != kNoIdentifier) {
        if (identifier == kExposureID && eventNumber == mSliderHit) {
            auto* exposure = dynamic_cast<TSlider*>(source);
            const auto position = static_cast<short>(exposure ? exposure->GetValue() : 0);
            // The file type has to be tested before the general popup case, which would otherwise
            // take the hit and find no entry for it in kSettingPopups. The popup variable declared
            // in this condition stays in scope for the branches that follow.
            ShowExposure(position);
            // While the thumb is dragged only the text follows; the body
            // gets the value when the button is let go.
            if (!Button())
                fModelHandler->SetExposureCompensation(getExposureFloatValue(position));
        } else if (auto* popup = dynamic_cast<TPopup*>(source); popup && identifier == kFileTypeID
                   && eventNumber == mPopupHit) {
            CStr255_AC name;
            popup->GetItemText(popup->GetCurrentItem(), name);
            LogToStandardOutput("Item Name = %s\n", name.ToUtf8().c_str());
            short raw = 0;
            // Only the start of the text is compared, and case counts: an item reading "RAW +
            // Basic" sets the flag, one reading "Basic" leaves it 0.
            if (name.Bytes().starts_with("RAW")) {
                LogToStandardOutput("RawFileType = NEF");
                raw = 1;
            }
            fModelHandler->ChangeFileType(popup->GetCurrentItem(), raw);
            // The body's image sizes can change with the file type.
            FillPopup(kImageSizeID, kNikonCapImageSize);
        } else if (popup && eventNumber == mPopupHit) {
            // A popup without an entry in the table sends nothing to the body.
            for (const auto& setting : kSettingPopups)
                if (setting.identifier == identifier)
                    fModelHandler->ChangeCameraSetting(setting.cap, popup->GetCurrentItem());
        } else if (identifier == kDefaultsID && eventNumber == mButtonHit) {
            SetAsDefault();
        } else if (identifier == kFineTuneID && eventNumber == mButtonHit) {
            GoToFineTuneWindow();
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
    // OK and Cancel close the window alike, since choices have gone to the body by now. The
    // identifier passed on tells the two apart.
    if (eventNumber == mButtonHit && (identifier == kOKID || identifier == kCancelID))
        Dismiss(identifier);
}

void TNikonCameraControlWindow::SetAsDefault()
{
    LogToStandardOutput("TNikonCameraControlWindow::SetAsDefault");
    if (!fModelHandler)
        return;
    // The values come from the controls as they stand, with no call to the body. The fine-tune
    // fields are not touched here; TFineTuneWindow sets them in the record.
    tNikonCameraSettings* stored = getMyNikonCameraSettings();
    for (const auto& setting : kStoredPopups) {
        auto* popup = dynamic_cast<TPopup*>(FindSubView(setting.identifier));
        // A popup the body left without items keeps the stored choice.
        if (popup && popup->GetNumberOfItems() > 0)
            stored->*setting.field = popup->GetCurrentItem();
    }
    if (auto* exposure = dynamic_cast<TSlider*>(FindSubView(kExposureID)))
        stored->exposureCompensation = getExposureFloatValue(static_cast<short>(exposure->GetValue()));
    // Written once, after all fields are set, so that the defaults are saved as one set.
    myWriteNikonCameraPref(true);
}

void TNikonCameraControlWindow::GoToFineTuneWindow()
{
    TWindow* window = nullptr;
    // Failure can arrive as an exception or as a null window. Both end in the two beeps below, and
    // the control window stays usable.
    try {
        window = NewTemplateWindow(kNikonFineTuneWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("Nikon fine-tune window %d cannot be made (%s)", int(kNikonFineTuneWindowID), e.what());
    }
    if (!window) {
        SysBeep(1);
        SysBeep(1);
        return;
    }
    // The call returns once the window's DoEvent has dismissed it; the window still exists then
    // and has to be closed here.
    window->PoseModally();
    window->Close();
}

// ---- The fine-tune window ----

TFineTuneWindow::TFineTuneWindow()
    : TWindow(WindowKind::document)
{
}

void TFineTuneWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fModelHandler = getCurrentNikonModelHandler();
    for (const auto& preset : kFineTunePresets) {
        auto* slider = dynamic_cast<TSlider*>(FindSubView(preset.slider));
        if (!slider)
            continue;
        // The range is set before SetSettings puts the values in, so that a stored value such as
        // -3 is not held to whatever range the slider had before.
        slider->SetMinimum(kFineTuneMinimum, false);
        slider->SetMaximum(kFineTuneMaximum, false);
        // Without a body the sliders are dimmed, yet SetSettings still shows the stored values in
        // them.
        if (!fModelHandler)
            slider->DimState(true, false);
    }
    SetSettings();
}

// Unlike the control window's method of the same name, this one reads the stored record and does
// not ask the body.
void TFineTuneWindow::SetSettings()
{
    const tNikonCameraSettings& stored = *getMyNikonCameraSettings();
    for (const auto& preset : kFineTunePresets) {
        if (auto* slider = dynamic_cast<TSlider*>(FindSubView(preset.slider)))
            slider->SetValue(stored.*preset.field, true);
        if (auto* number = dynamic_cast<TNumberText*>(FindSubView(preset.number)))
            number->SetValue(stored.*preset.field, true);
    }
}

void TFineTuneWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType identifier = IdentifierOf(source);
    // Button() is not asked here, unlike for the exposure slider, so each slider hit goes to the
    // body at once.
    if (eventNumber == mSliderHit && fModelHandler) {
        for (const auto& preset : kFineTunePresets) {
            if (preset.slider != identifier)
                continue;
            auto* slider = dynamic_cast<TSlider*>(source);
            if (!slider)
                break;
            const long value = slider->GetValue();
            // The number view is looked for beside the slider, in the view that holds both. If it
            // is not there, the value is still sent and stored.
            TView* superView = slider->GetSuperView();
            if (auto* number = dynamic_cast<TNumberText*>(superView ? superView->FindSubView(preset.number) : nullptr))
                number->SetValue(value, true);
            fModelHandler->FineTuneWhiteBalance(identifier, value);
            // The cast loses nothing, as the slider runs only from -3 to 3. The change is made to
            // the record in memory; this window does not write the preferences itself.
            getMyNikonCameraSettings()->*preset.field = static_cast<SInt16>(value);
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
    // Both buttons only dismiss the window: by now the slider changes are in the body and in the
    // record, and Cancel does not take them back.
    if (eventNumber == mButtonHit && (identifier == kOKID || identifier == kCancelID))
        Dismiss(identifier);
}
