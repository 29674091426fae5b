/*
 * Stands in for the alert presenter during a test. The constructor binds the object, the show
 * methods log their arguments and answer at once, and the getters return copies of the logs. One
 * mutex guards the logs and the answer queue, so alerts may come from several threads. Alerts and
 * two-button panels draw on the same queue, so answers have to be queued in the order the code
 * under test asks.
 */
#include "support/RecordingAlertPresenter.h"

#include "framework/AlertResources.h"
#include "support/FrameworkResponders.h"
#include "system/Bundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include <gtest/gtest.h>

namespace vorltest {

RecordingAlertPresenter::RecordingAlertPresenter()
    : fPrevious(GetAlertPresenter())
{
    SetAlertPresenter(this);
}

// Puts back what was bound at construction, so nested presenters must go in the reverse order of
// their making.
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

short RecordingAlertPresenter::ShowAlert(short alertID, const std::string (&params)[4], short cancelItem)
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Logged before the lookup, so an alert missing from the resources still shows up in Alerts().
    fAlerts.push_back({ alertID, { params[0], params[1], params[2], params[3] }, cancelItem });
    AlertResource alert;
    // A missing alert returns before the queue is touched: a queued answer stays for the next
    // alert.
    if (!GetAlertResource(alertID, alert)) {
        ADD_FAILURE() << "alert " << alertID << " is not in the resources (alerts.json); text: " << params[0];
        return cancelItem;
    }
    if (!fAnswers.empty()) {
        short item = fAnswers.front();
        fAnswers.pop_front();
        return item;
    }
    // A default item of 0 counts as none and gives 1.
    return alert.defaultItem != 0 ? alert.defaultItem : 1;
}

void RecordingAlertPresenter::ShowAlertPanel(const std::string& message, const std::string& button)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fPanels.push_back({ message, button, std::this_thread::get_id(), std::string() });
}

bool RecordingAlertPresenter::ShowAlertPanel(const std::string& message, const std::string& defaultButton,
                                             const std::string& otherButton)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fPanels.push_back({ message, defaultButton, std::this_thread::get_id(), otherButton });
    short answer = 1;
    if (!fAnswers.empty()) {
        answer = fAnswers.front();
        fAnswers.pop_front();
    }
    // Any queued number other than 1 counts as the other button.
    return answer == 1;
}

void UseTestResourcesWithoutAlert(short alertID)
{
    const std::string path = UseTestResources() + "/alerts.json";
    QFile in(QString::fromStdString(path));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path;
    QJsonObject alerts = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    ASSERT_TRUE(alerts.contains(QString::number(alertID))) << "alert " << alertID << " is not in the resources";
    alerts.remove(QString::number(alertID));
    // Unlinking first makes the write below create a new file; opening the link for writing would
    // change the file it points to.
    std::filesystem::remove(path); // a link to the source tree's file
    QFile out(QString::fromStdString(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path;
    out.write(QJsonDocument(alerts).toJson());
    out.close();
    ResetBundleCaches();
}

} // namespace vorltest
