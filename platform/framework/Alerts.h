#pragma once
// Alerts of the application's resources (alerts.json) and the presenter that
// shows them. The framework binds a presenter of real alert windows; tests
// bind one that answers and records.

#include "base/MacTypes.h"

#include <array>
#include <string>

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows alert `alertID` with the parameter texts ^0..^3 (UTF-8) and
    // returns the item number of the button that dismissed it. Called on the
    // main thread. `cancelItem` is the caller's item that changes nothing:
    // an alert missing from the resources is logged, the operator is told
    // which alert is missing, and the answer is `cancelItem`.
    virtual short ShowAlert(short alertID, const std::string (&params)[4], short cancelItem) = 0;

    // Shows a platform alert panel with `message` and the single default
    // button `button`; may be called from any thread and blocks until the
    // operator answers (the panel itself runs on the main thread).
    virtual void ShowAlertPanel(const std::string& message, const std::string& button) = 0;
    // The panel with two buttons: the default `defaultButton` (item 1) and
    // `otherButton` (item 2, also what Escape answers), "YES" and "NO" for a
    // question. True when the operator chose the default button. Any thread;
    // blocks until answered. A presenter that cannot ask answers the other
    // button, which changes nothing.
    virtual bool ShowAlertPanel(const std::string& message, const std::string& defaultButton,
                                const std::string& otherButton);
};

// The presenter in force (nullptr when none is bound: alerts then answer
// their cancel item, or 1, and are logged as not shown; an alert missing from
// the resources answers the caller's cancel item).
AlertPresenter* GetAlertPresenter();
void SetAlertPresenter(AlertPresenter* presenter);

// Sets the alert parameters ^0..^3 (length-prefixed MacRoman; null = empty).
void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3);

// The current parameters, UTF-8.
std::array<std::string, 4> GetParamTexts();

// True on the thread that runs the interface: the Qt application's thread,
// or the process's first thread while there is no application.
bool IsGuiThread();

using ModalFilterUPP = bool (*)(void* dialog, void* event, short* itemHit);

// Shows a framework alert with the current parameters and returns the item
// number that dismissed it. `Alert` is the Toolbox form; both go through the
// presenter. Only the interface thread may call them (other threads use the
// presenter's alert panel).
// `cancelItem` is the caller's answer that changes nothing (Cancel, Skip,
// Stop …): it is what an alert missing from the resources answers, never an
// item that goes on. The forms without it take item 1 as that answer; an
// alert whose item 1 goes on must name its cancel item.
short MacAppAlert(short alertID, ModalFilterUPP filter, short cancelItem);
short MacAppAlert(short alertID, ModalFilterUPP filter);
short Alert(short alertID, ModalFilterUPP filter, short cancelItem);
short Alert(short alertID, ModalFilterUPP filter);
