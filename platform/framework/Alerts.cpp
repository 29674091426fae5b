#include "framework/Alerts.h"

#include "base/MacRoman.h"
#include "framework/AlertResources.h"
#include "system/Log.h"

#include <atomic>

namespace {
std::atomic<AlertPresenter*> gPresenter { nullptr };
std::string gParams[4];

std::string FromPascal(ConstStr255Param p)
{
    if (!p)
        return {};
    return MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
}
} // namespace

AlertPresenter* GetAlertPresenter() { return gPresenter.load(); }
void SetAlertPresenter(AlertPresenter* presenter) { gPresenter.store(presenter); }

void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3)
{
    gParams[0] = FromPascal(p0);
    gParams[1] = FromPascal(p1);
    gParams[2] = FromPascal(p2);
    gParams[3] = FromPascal(p3);
}

const std::string (&GetParamTexts())[4] { return gParams; }

// The presenter's alert window handles its own keys and clicks; a caller's
// filter procedure has no Toolbox events to look at here.
short MacAppAlert(short alertID, ModalFilterUPP /*filter*/)
{
    if (AlertPresenter* presenter = GetAlertPresenter())
        return presenter->ShowAlert(alertID, gParams);
    NSLog("alert %d not shown: %s", alertID, gParams[0].c_str());
    AlertResource alert;
    if (GetAlertResource(alertID, alert) && alert.cancelItem != 0)
        return alert.cancelItem;
    return 1;
}

short Alert(short alertID, ModalFilterUPP filter) { return MacAppAlert(alertID, filter); }
