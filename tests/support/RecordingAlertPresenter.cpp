#include "support/RecordingAlertPresenter.h"

#include "framework/AlertResources.h"

namespace vorltest {

RecordingAlertPresenter::RecordingAlertPresenter()
    : fPrevious(GetAlertPresenter())
{
    SetAlertPresenter(this);
}

RecordingAlertPresenter::~RecordingAlertPresenter() { SetAlertPresenter(fPrevious); }

void RecordingAlertPresenter::QueueAnswer(short item)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fAnswers.push_back(item);
}

std::vector<RecordingAlertPresenter::AlertCall> RecordingAlertPresenter::Alerts() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fAlerts;
}

std::vector<std::string> RecordingAlertPresenter::Messages() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<std::string> texts;
    for (const AlertCall& call : fAlerts)
        if (call.alertID == 1001)
            texts.push_back(call.params[0]);
    return texts;
}

std::vector<RecordingAlertPresenter::PanelCall> RecordingAlertPresenter::Panels() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fPanels;
}

short RecordingAlertPresenter::ShowAlert(short alertID, const std::string (&params)[4])
{
    std::lock_guard<std::mutex> lock(fMutex);
    fAlerts.push_back({ alertID, { params[0], params[1], params[2], params[3] } });
    if (!fAnswers.empty()) {
        short item = fAnswers.front();
        fAnswers.pop_front();
        return item;
    }
    AlertResource alert;
    if (GetAlertResource(alertID, alert) && alert.defaultItem != 0)
        return alert.defaultItem;
    return 1;
}

void RecordingAlertPresenter::ShowAlertPanel(const std::string& message, const std::string& button)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fPanels.push_back({ message, button, std::this_thread::get_id() });
}

} // namespace vorltest
