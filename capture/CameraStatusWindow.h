#pragma once
// The camera status window ('cams', view 1211): the small floating window
// that shows, during a sitting, what the capture side is doing: a status
// text ('stat'), a status icon ('icn1') and, for tethered cameras (input
// types 7, 17 and 18), a grab button ('grab'). It follows the current input
// handler's image list as a dependent (registered on its first Open) and
// shows the change codes broadcast there; change 1375 gives the newest image
// its final file name. Main thread only.

#include "framework/Window.h"

inline constexpr short kCameraStatusWindowID = 1211;
inline constexpr IDType kCameraWindowIdentifier = MakeOSType("cams");
// The status icons: ready, and busy or attention.
inline constexpr short kCameraReadyIcon = 1210;
inline constexpr short kCameraBusyIcon = 1211;
// A captured image has been saved: it takes its final name.
inline constexpr long kCapturedImageSaved = 1375;

class TStaticText;

class TCameraStatusWindow : public TWindow {
public:
    TCameraStatusWindow();
    TCameraStatusWindow(const TCameraStatusWindow& other);
    ~TCameraStatusWindow() override;
    TCameraStatusWindow* Clone() const override { return new TCameraStatusWindow(*this); }

    // Text and icon from the current input handler; the grab button only for
    // the tethered input types; the station's title with the advanced
    // preference doNewStuff.
    void DoPostCreate(TDocument* itsDocument) override;
    // The first call registers the window with the input handler's image list.
    void Open() override;
    // 'grab' calls the current camera handler's GrabImage.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;

    long GetLastChangeCode() const { return fLastChange; }
    bool IsRegistered() const { return fRegistered; }

private:
    void ShowHandlerStatus();
    void ShowStatus(bool red, short icon, const CStr255_AC& text);

    TStaticText* fStatusText { nullptr };
    bool fRegistered { false };
    long fLastChange { 0 };
};

extern const char* const ClassName_TCameraStatusWindow;
TView* _DefaultConstructor_TCameraStatusWindow();
