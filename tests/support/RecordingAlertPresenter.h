#pragma once
// A test presenter of alerts: records every alert and alert panel and
// answers alerts from a queue of item numbers (when the queue is empty, with
// the alert's default item from alerts.json, else 1). An alert that is not in
// the resources fails the test and answers the caller's cancel item, as the
// real presenter does. It is bound while it lives and gives the previous
// presenter back when it goes.

#include "framework/Alerts.h"

#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorltest {

class RecordingAlertPresenter : public AlertPresenter {
public:
    struct AlertCall {
        short alertID { 0 };
        std::array<std::string, 4> params;
        short cancelItem { 0 }; // the caller's cancel item
    };
    struct PanelCall {
        std::string message;
        std::string button;
        std::thread::id thread;
        std::string otherButton; // the two-button panel's second button, else empty
    };

    RecordingAlertPresenter();
    ~RecordingAlertPresenter() override;
    RecordingAlertPresenter(const RecordingAlertPresenter&) = delete;
    RecordingAlertPresenter& operator=(const RecordingAlertPresenter&) = delete;

    // The next alert answers `item` (answers are used in the order queued).
    void QueueAnswer(short item);

    std::vector<AlertCall> Alerts() const;
    // The message texts of alert 1001 shown so far.
    std::vector<std::string> Messages() const;
    std::vector<PanelCall> Panels() const;

    short ShowAlert(short alertID, const std::string (&params)[4], short cancelItem) override;
    void ShowAlertPanel(const std::string& message, const std::string& button) override;
    // Answers the two-button panel from the same queue: 1 the default
    // button, 2 the other; with the queue empty, the default button.
    bool ShowAlertPanel(const std::string& message, const std::string& defaultButton,
                        const std::string& otherButton) override;

private:
    AlertPresenter* fPrevious { nullptr };
    mutable std::mutex fMutex;
    std::deque<short> fAnswers;
    std::vector<AlertCall> fAlerts;
    std::vector<PanelCall> fPanels;
};

// Points the bundle at the test's Resources folder (UseTestResources) with
// alert `alertID` taken out of its alerts.json, for tests of what a missing
// alert does.
void UseTestResourcesWithoutAlert(short alertID);

} // namespace vorltest
