#include "framework/Alerts.h"

#include "base/MacRoman.h"
#include "framework/AlertResources.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <algorithm>
#include <cassert>
#include <mutex>
#include <unistd.h>

namespace {
std::atomic<AlertPresenter*> gPresenter { nullptr };
std::mutex gParamsMutex;
std::string gParams[4];

std::string FromPascal(ConstStr255Param p)
{
    if (!p)
        return {};
    return MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
}
} // namespace

bool AlertPresenter::ShowAlertPanel(const std::string& message, const std::string& defaultButton,
                                    const std::string& otherButton)
{
    NSLog("alert panel not shown (this presenter asks no questions), answered \"%s\": %s", otherButton.c_str(),
          message.c_str());
    (void)defaultButton;
    return false;
}

AlertPresenter* GetAlertPresenter() { return gPresenter.load(); }
void SetAlertPresenter(AlertPresenter* presenter) { gPresenter.store(presenter); }

void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3)
{
    std::string texts[4] = { FromPascal(p0), FromPascal(p1), FromPascal(p2), FromPascal(p3) };
    std::lock_guard lock(gParamsMutex);
    for (int i = 0; i < 4; ++i)
        gParams[i] = std::move(texts[i]);
}

std::array<std::string, 4> GetParamTexts()
{
    std::lock_guard lock(gParamsMutex);
    return { gParams[0], gParams[1], gParams[2], gParams[3] };
}

bool IsGuiThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return ::gettid() == ::getpid();
}

// The presenter's alert window handles its own keys and clicks; a caller's
// filter procedure has no Toolbox events to look at here.
short MacAppAlert(short alertID, ModalFilterUPP /*filter*/, short cancelItem)
{
    std::string params[4];
    {
        std::lock_guard lock(gParamsMutex);
        std::copy(std::begin(gParams), std::end(gParams), params);
    }
    const bool onGuiThread = IsGuiThread();
    assert(onGuiThread && "alerts are shown from the interface thread only");
    AlertPresenter* presenter = onGuiThread ? GetAlertPresenter() : nullptr;
    if (presenter)
        return presenter->ShowAlert(alertID, params, cancelItem);
    if (onGuiThread)
        NSLog("alert %d not shown: %s", alertID, params[0].c_str());
    else
        NSLog("alert %d not shown (called off the interface thread): %s", alertID, params[0].c_str());
    AlertResource alert;
    if (!GetAlertResource(alertID, alert))
        return cancelItem;
    return alert.cancelItem != 0 ? alert.cancelItem : 1;
}

short MacAppAlert(short alertID, ModalFilterUPP filter) { return MacAppAlert(alertID, filter, 1); }

short Alert(short alertID, ModalFilterUPP filter, short cancelItem) { return MacAppAlert(alertID, filter, cancelItem); }

short Alert(short alertID, ModalFilterUPP filter) { return MacAppAlert(alertID, filter, 1); }
