#pragma once
// The Canon camera settings window (view 2153): six popups that offer
// exactly the values the tethered body reports for its image quality, white
// balance, exposure compensation, shutter speed, aperture and ISO, each
// choice sent to the body at once, and 'defa', which stores the chosen codes
// as the Canon defaults. It talks to the body through the current camera
// handler when that is the Canon handler. Main thread only.

#include "devices/canon/CanonSDK.h"
#include "framework/Window.h"

#include "base/CStr255_AC.h"

class TMyCanonCameraHandler;
class TPopup;

inline constexpr short kCanonCameraControlWindowID = 2153;

// What BuildPopup answers when the popup shows no value of the body.
inline constexpr EdsError kCanonPopupEmpty = 222;

class TMyCanonCameraControlWindow : public TWindow {
public:
    TMyCanonCameraControlWindow();
    TMyCanonCameraControlWindow(const TMyCanonCameraControlWindow& other);
    ~TMyCanonCameraControlWindow() override;
    TMyCanonCameraControlWindow* Clone() const override { return new TMyCanonCameraControlWindow(*this); }

    // Takes the current camera handler and fills the six popups from the body.
    void DoPostCreate(TDocument* itsDocument) override;
    // A popup's choice goes to the body at once; 'defa' stores the defaults.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Fills `popup` with the texts of the body's allowed codes of the
    // property and chooses the body's current value (item 1 when it is not
    // among them): 0. kCanonPopupEmpty when the body offers none, and the
    // SDK's error after a failure; the popup then shows the dimmed "N/A...".
    EdsError BuildPopup(TPopup* popup, EdsPropertyID propertyID, EdsPropertyDesc* descriptor,
                        CStr255_AC (*valueToText)(long));
    // Stores the six chosen codes (and, with a handler, whether the body
    // needs the UI lock) as the Canon defaults, and writes them.
    void SetAsDefault();

    TMyCanonCameraHandler* GetHandler() const { return fHandler; }

    // One popup: its view, property, texts, stored field and setter.
    struct Setting;

private:
    const Setting* SettingOf(IDType identifier) const;
    // The code at the chosen item of a popup; false when it shows none.
    bool ChosenCode(IDType identifier, EdsUInt32& code) const;
    EdsPropertyDesc& DescriptorOf(int index);

    TMyCanonCameraHandler* fHandler { nullptr };
    // Aperture, shutter speed, ISO, image quality, exposure compensation,
    // white balance.
    EdsPropertyDesc fDescriptors[6] {};
};

extern const char* const ClassName_TMyCanonCameraControlWindow;
TView* _DefaultConstructor_TMyCanonCameraControlWindow();
