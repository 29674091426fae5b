#pragma once
// Shows the application's alerts (alerts.json) as Qt message boxes, and the
// platform alert panel on the main thread for callers on other threads.

#include "framework/Alerts.h"

// Each button of a shown alert carries its item number in this Qt property
// (the panel's single button is item 1); the test responders press buttons
// by it and mark an alert they answered with the second.
inline constexpr const char* kAlertItemProperty = "alertItem";
inline constexpr const char* kAlertAnsweredProperty = "alertAnswered";

class QtAlertPresenter : public AlertPresenter {
public:
    // An alert missing from the resources is logged and shown as a plain
    // error panel naming its number; the answer is then `cancelItem`.
    short ShowAlert(short alertID, const std::string (&params)[4], short cancelItem) override;
    void ShowAlertPanel(const std::string& message, const std::string& button) override;
    bool ShowAlertPanel(const std::string& message, const std::string& defaultButton,
                        const std::string& otherButton) override;
};
