#pragma once
// The Nikon camera settings windows. The control window (view 2145) shows
// the body's file type, image size, shutter speed, aperture and ISO lists in
// popups filled from the body, its white balance and exposure mode, and its
// exposure compensation in thirds of an EV; each change goes to the body at
// once, and 'defa' stores the window's choices as the Nikon defaults. The
// fine-tune window (view 2146) sets the white-balance fine tuning of six
// presets, on the body and in the stored record at once.
//
// Both talk to the body through the model handler of the current Nikon
// camera handler. Without one (another input, the Nikon capture application,
// no body found) the controls are disabled and nothing is sent or stored.
// Main thread only.

#include "framework/Window.h"

class TNikonBaseCameraHandler;

inline constexpr short kNikonCameraControlWindowID = 2145;
inline constexpr short kNikonFineTuneWindowID = 2146;

// The model handler of the current camera handler when that is the Nikon
// handler and it found a body through a model handler; null otherwise.
TNikonBaseCameraHandler* getCurrentNikonModelHandler();

class TNikonCameraControlWindow : public TWindow {
public:
    TNikonCameraControlWindow();
    TNikonCameraControlWindow(const TNikonCameraControlWindow&) = default;
    ~TNikonCameraControlWindow() override = default;
    TNikonCameraControlWindow* Clone() const override { return new TNikonCameraControlWindow(*this); }

    // Takes the model handler and fills the popups from the body.
    void DoPostCreate(TDocument* itsDocument) override;
    // Shows the body's exposure compensation, white balance and exposure mode.
    void SetSettings();
    // A popup's choice goes to the body at once; the exposure control sends
    // its value when the mouse is released; 'defa' stores the defaults,
    // 'fine' opens the fine-tune window, 'ok  ' and 'canc' end the window.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Stores the current choices in the Nikon settings record and writes it.
    void SetAsDefault();
    // Poses the fine-tune window; two beeps when it cannot be made.
    void GoToFineTuneWindow();

    TNikonBaseCameraHandler* GetModelHandler() const { return fModelHandler; }

private:
    // Refills a popup's menu from the body's list and chooses its current
    // element.
    void FillPopup(IDType identifier, unsigned long cap);
    void ShowExposure(short position);
    void DisableControls();

    TNikonBaseCameraHandler* fModelHandler { nullptr }; // not owned
};

class TFineTuneWindow : public TWindow {
public:
    TFineTuneWindow();
    TFineTuneWindow(const TFineTuneWindow&) = default;
    ~TFineTuneWindow() override = default;
    TFineTuneWindow* Clone() const override { return new TFineTuneWindow(*this); }

    // Takes the model handler, gives the sliders the range -3 to 3 and shows
    // the stored values.
    void DoPostCreate(TDocument* itsDocument) override;
    // Each slider and its number show the record's value for the preset.
    void SetSettings();
    // A moved slider shows its value, sets the body's fine tuning and the
    // record's value at once (the defaults are written by 'defa' only).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TNikonBaseCameraHandler* GetModelHandler() const { return fModelHandler; }

private:
    TNikonBaseCameraHandler* fModelHandler { nullptr }; // not owned
};

extern const char* const ClassName_TNikonCameraControlWindow;
extern const char* const ClassName_TFineTuneWindow;
TView* _DefaultConstructor_TNikonCameraControlWindow();
TView* _DefaultConstructor_TFineTuneWindow();
