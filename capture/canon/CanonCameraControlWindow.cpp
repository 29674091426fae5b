/*
 * Fills the window's popups with the codes the camera body reports, sends a chosen code back to
 * the body and stores the choices as defaults. One table row per popup ties together its view,
 * property, text function, stored field and setter, so the same code serves all six. BuildPopup
 * keeps the reported codes in the descriptor with the same index as the row, and appends the items
 * in the same order. ChosenCode relies on that match to turn a popup item back into a code, both
 * for DoEvent and for SetAsDefault.
 */
#include "capture/canon/CanonCameraControlWindow.h"

#include "capture/canon/CanonCameraSettings.h"
#include "capture/canon/CanonValueTexts.h"
#include "capture/canon/TMyCanonCameraHandler.h"

#include "sittings/CurrentCameraHandler.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "system/ConsoleOutput.h"

#include <algorithm>
#include <cstring>

// One popup of the window: its view, the property it sets, the texts of its
// codes, its field of the stored defaults and its setter.
struct TMyCanonCameraControlWindow::Setting {
    IDType identifier;
    EdsPropertyID property;
    CStr255_AC (*valueToText)(long);
    UInt32 tCanonCameraSettings::*field;
    // Used only in the log line of SetAsDefault.
    const char* fieldName;
    EdsError (TMyCanonCameraHandler::*set)(EdsUInt32);
};

namespace {

constexpr IDType kDefaultsButtonID = MakeOSType("defa");
constexpr char kNotAvailable[] = "N/A...";

using Setting = TMyCanonCameraControlWindow::Setting;

// In the order of the window's descriptors.
const Setting kSettings[] = {
    { MakeOSType("aper"), kEdsPropID_Av, getApertureStringFromValue, &tCanonCameraSettings::aperture, "aperture",
      &TMyCanonCameraHandler::SetAperture },
    { MakeOSType("shut"), kEdsPropID_Tv, getShutterSpeedStringFromValue, &tCanonCameraSettings::shutterSpeed,
      "shutterSpeed", &TMyCanonCameraHandler::SetShutterSpeed },
    { MakeOSType("isos"), kEdsPropID_ISOSpeed, getISOStringFromValue, &tCanonCameraSettings::ISO, "ISO",
      &TMyCanonCameraHandler::SetISO },
    { MakeOSType("size"), kEdsPropID_ImageQuality, getImageQualityFromValue, &tCanonCameraSettings::fileType,
      "fileType", &TMyCanonCameraHandler::SetImageQuality },
    { MakeOSType("expo"), kEdsPropID_ExposureCompensation, getExposureCompensationFromValue,
      &tCanonCameraSettings::EVValue, "EVValue", &TMyCanonCameraHandler::SetExposureCompensation },
    { MakeOSType("whbl"), kEdsPropID_WhiteBalance, getWhiteBalanceStringFromValue,
      &tCanonCameraSettings::whiteBalance, "whiteBalance", &TMyCanonCameraHandler::SetWhiteBalance },
};
constexpr int kSettingCount = 6;
// A row's index also selects its entry in fDescriptors, which the class declares with six
// elements, so a new row needs that array enlarged as well.
static_assert(sizeof kSettings / sizeof kSettings[0] == kSettingCount);

// The order in which the popups are filled.
constexpr int kBuildOrder[] = { 5, 3, 0, 1, 2, 4 };
// Index of the 'size' row in kSettings; it must follow that row if the table is reordered, because
// DoPostCreate uses it to pick the popup that gets a second try.
constexpr int kQualityIndex = 3;

const Setting* Settings()
{
    return kSettings;
}

// Leaves a single disabled item. That item still counts as current item 1, so BuildPopup clears
// the descriptor before calling this, and ChosenCode then finds no code behind it.
void ShowNotAvailable(TPopup* popup)
{
    popup->DeleteAllItems();
    popup->AppendItem(CStr255_AC(kNotAvailable));
    popup->SetItemEnabled(1, false);
    popup->SetCurrentItem(1, false);
    popup->DimState(true, true);
}

} // namespace

const char* const ClassName_TMyCanonCameraControlWindow = "TMyCanonCameraControlWindow";

TView* _DefaultConstructor_TMyCanonCameraControlWindow()
{
    return new TMyCanonCameraControlWindow;
}

TMyCanonCameraControlWindow::TMyCanonCameraControlWindow()
    : TWindow(WindowKind::document)
{
}

TMyCanonCameraControlWindow::TMyCanonCameraControlWindow(const TMyCanonCameraControlWindow& other)
    : TWindow(other)
    , fHandler(other.fHandler)
{
    // The descriptors go with the copy so that its popup items can still be turned into codes. The
    // handler pointer is shared, and neither window deletes it.
    std::memcpy(fDescriptors, other.fDescriptors, sizeof fDescriptors);
}

TMyCanonCameraControlWindow::~TMyCanonCameraControlWindow() = default;

EdsPropertyDesc& TMyCanonCameraControlWindow::DescriptorOf(int index)
{
    return fDescriptors[index];
}

// Returns a pointer into kSettings itself, never to a copy, because ChosenCode subtracts the
// table's start from it to get the index. Null means the view is not one of the popups.
const TMyCanonCameraControlWindow::Setting* TMyCanonCameraControlWindow::SettingOf(IDType identifier) const
{
    for (int i = 0; i < kSettingCount; ++i)
        if (Settings()[i].identifier == identifier)
            return &Settings()[i];
    return nullptr;
}

void TMyCanonCameraControlWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // The cast gives null when the current handler is not the Canon one; BuildPopup then shows
    // each popup as not available.
    fHandler = dynamic_cast<TMyCanonCameraHandler*>(getCurrentCameraHandler());
    for (const int index : kBuildOrder) {
        const Setting& setting = kSettings[index];
        auto* popup = dynamic_cast<TPopup*>(FindSubView(setting.identifier));
        if (!popup)
            continue;
        const EdsError result = BuildPopup(popup, setting.property, &fDescriptors[index], setting.valueToText);
        // Bodies without the quality list give it as the older property.
        if (index == kQualityIndex && result == kCanonPopupEmpty)
            BuildPopup(popup, kEdsPropID_ImageQualityLegacy, &fDescriptors[index], setting.valueToText);
    }
}

EdsError TMyCanonCameraControlWindow::BuildPopup(TPopup* popup, EdsPropertyID propertyID, EdsPropertyDesc* descriptor,
                                                 CStr255_AC (*valueToText)(long))
{
    LogToStandardOutput("BuildPopup: property 0x%04x\n", unsigned(propertyID));
    if (!popup || !descriptor)
        return kEdsErr_InvalidPointer;
    *descriptor = EdsPropertyDesc {};
    // Fetched again on each build, so the popup and the later calls in DoEvent use the handler
    // that is current now.
    fHandler = dynamic_cast<TMyCanonCameraHandler*>(getCurrentCameraHandler());
    const EdsError err = fHandler ? fHandler->GetPropertyItems(propertyID, descriptor) : kEdsErr_InternalError;
    if (err != kEdsErr_OK || descriptor->numElements <= 0) {
        if (err != kEdsErr_OK)
            LogToStandardOutput("BuildPopup: error 0x%04x for property 0x%04x\n", unsigned(err), unsigned(propertyID));
        *descriptor = EdsPropertyDesc {};
        ShowNotAvailable(popup);
        // A failed query and an empty list give the same answer, so either one makes DoPostCreate
        // try the older quality property.
        return kCanonPopupEmpty;
    }
    // The reported count is capped at the descriptor's capacity; ChosenCode applies the same cap,
    // so items and codes cover the same range.
    const int count = std::min(descriptor->numElements, kEdsPropertyDescCodes);
    popup->DeleteAllItems();
    for (int i = 0; i < count; ++i)
        popup->AppendItem(valueToText(long(descriptor->propDesc[i])));
    EdsUInt32 current = 0xFFFFFFFF;
    // Popup items count from 1 and codes from 0. With codes 0x48, 0x50, 0x58 and a current value
    // of 0x50, the match is at i = 1 and item 2 is chosen. Item 1 stays chosen when the value
    // cannot be read or is not in the list.
    short chosen = 1;
    if (fHandler->GetProperty(propertyID, 0, &current) == kEdsErr_OK) {
        for (int i = 0; i < count; ++i)
            if (EdsUInt32(descriptor->propDesc[i]) == current) {
                chosen = short(i + 1);
                break;
            }
    }
    // Undoes the dimming that ShowNotAvailable may have left from an earlier build.
    popup->DimState(false, false);
    popup->SetCurrentItem(chosen, true);
    return kEdsErr_OK;
}

bool TMyCanonCameraControlWindow::ChosenCode(IDType identifier, EdsUInt32& code) const
{
    const Setting* setting = SettingOf(identifier);
    auto* popup = dynamic_cast<TPopup*>(FindSubView(identifier));
    if (!setting || !popup)
        return false;
    // The distance from the table's start is the row index: the 'isos' row gives 2, hence
    // fDescriptors[2].
    const EdsPropertyDesc& descriptor = fDescriptors[setting - Settings()];
    const int item = popup->GetCurrentItem();
    // Rejects a popup with no current item, and also the "N/A..." item, since 1 is greater than
    // the cleared descriptor's count of 0.
    if (item < 1 || item > std::min(descriptor.numElements, kEdsPropertyDescCodes))
        return false;
    code = EdsUInt32(descriptor.propDesc[item - 1]);
    return true;
}

void TMyCanonCameraControlWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (auto* view = dynamic_cast<TView*>(source)) {
        const IDType identifier = view->GetIdentifier();
        if (identifier == kDefaultsButtonID) {
            SetAsDefault();
            return;
        }
        const Setting* setting = SettingOf(identifier);
        EdsUInt32 code = 0;
        // If there is no handler or no code behind the item, the event goes on to TWindow like any
        // other.
        if (setting && eventNumber == mPopupHit && fHandler && ChosenCode(identifier, code)) {
            (fHandler->*setting->set)(code);
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TMyCanonCameraControlWindow::SetAsDefault()
{
    tCanonCameraSettings* stored = getMyCanonCameraSettings();
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& setting = kSettings[i];
        EdsUInt32 code = 0;
        if (!ChosenCode(setting.identifier, code))
            continue; // a popup without the body's values leaves its default
        stored->*setting.field = code;
        LogToStandardOutput("getMyCanonCameraSettings()->%s = 0x%04x\n", setting.fieldName, unsigned(code));
    }
    // Without a handler the flag stored earlier is kept, as there is no body to ask.
    if (fHandler)
        stored->legacyCameraFlag = fHandler->NeedsUILock() ? kCanonLegacyCameraFlag : 0;
    // Comes last, so that the codes and the flag are written together.
    myWriteCanonCameraPref(true);
}
