#pragma once
// Shows the application's alerts (alerts.json) as Qt message boxes, and the
// platform alert panel on the main thread for callers on other threads.

#include "framework/Alerts.h"

class QtAlertPresenter : public AlertPresenter {
public:
    short ShowAlert(short alertID, const std::string (&params)[4]) override;
    void ShowAlertPanel(const std::string& message, const std::string& button) override;
};
