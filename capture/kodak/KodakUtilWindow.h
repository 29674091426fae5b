#pragma once
// The Kodak camera utilities window (view 2163), opened from the preview
// window's camera-settings command while the input is a tethered Kodak
// body. Its 'clok' button sets the body's clock to this computer's time
// after the operator confirms the date-and-time window (view 1096); its
// 'ok  ' button closes it. Nothing else it receives has an effect. Main
// thread only.

#include "framework/Window.h"

inline constexpr short kKodakUtilWindowID = 2163;
inline constexpr short kKodakDateTimeWindowID = 1096;

class TKodakUtilWindow : public TWindow {
public:
    TKodakUtilWindow();
    TKodakUtilWindow(const TKodakUtilWindow& other) = default;
    TKodakUtilWindow* Clone() const override { return new TKodakUtilWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Shows the date-and-time window with the current date and time; on
    // 'ok  ' each Kodak sub-handler of the current input handler that has
    // a body sets its clock.
    void SetCameraClock();
};

// The date-and-time window (view 1096): 'time' and 'date' show the
// computer's time; 'ok  ' and 'canc' end it.
class TKodakDateTimeWindow : public TWindow {
public:
    TKodakDateTimeWindow();
    TKodakDateTimeWindow(const TKodakDateTimeWindow& other) = default;
    TKodakDateTimeWindow* Clone() const override { return new TKodakDateTimeWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Puts the time and date of `secondsSince1904` into 'time' and 'date'.
    void ShowDateTime(unsigned long secondsSince1904);
};

extern const char* const ClassName_TKodakUtilWindow;
TView* _DefaultConstructor_TKodakUtilWindow();
extern const char* const ClassName_TKodakDateTimeWindow;
TView* _DefaultConstructor_TKodakDateTimeWindow();
