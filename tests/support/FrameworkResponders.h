#pragma once
// Test seams of the framework's windows and alerts.
//
// - UseTestResources: a Resources folder of this test process holding the
//   application's resources plus the test view resources of
//   tests/fixtures/views (so the shipped resources hold no test window).
// - ModalResponderScope: PoseModally answers by pressing a control: the
//   control with the given identifier is clicked (its event reaches the
//   window) and PoseModally returns the identifier.
// - AlertResponder: answers the real (Qt) alerts and alert panels by pressing
//   the button of an item number, and records what each alert showed.

#include "framework/View.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <string>
#include <vector>

class QTimer;
class TWindow;

namespace vorltest {

// Makes "<test root>/Resources" (once) and points the bundle at it. Answers
// its path; a test may add files to its folders (views/, pictures/, icons/ …).
std::string UseTestResources();

class ModalResponderScope {
public:
    explicit ModalResponderScope(IDType pressControl);
    // One control for each window posed, in order; the last one answers
    // every window posed after them.
    explicit ModalResponderScope(std::vector<IDType> pressControls);
    ~ModalResponderScope();
    ModalResponderScope(const ModalResponderScope&) = delete;
    ModalResponderScope& operator=(const ModalResponderScope&) = delete;

    // The windows posed so far.
    const std::vector<TWindow*>& Posed() const { return fPosed; }

private:
    std::vector<IDType> fPresses;
    std::vector<TWindow*> fPosed;
};

class AlertResponder {
public:
    struct Shown {
        QString text;        // the alert's text as shown
        QString informativeText; // the text below it (alerts built in code)
        QStringList buttons; // button texts in order
        short pressed { 0 }; // the item pressed
    };

    AlertResponder();
    ~AlertResponder();
    AlertResponder(const AlertResponder&) = delete;
    AlertResponder& operator=(const AlertResponder&) = delete;

    // The next alert is answered with `item` (in the order queued); with no
    // answer queued, with its default button.
    void QueueAnswer(short item);
    const std::vector<Shown>& Alerts() const { return fShown; }

private:
    void Poll();
    QTimer* fTimer { nullptr };
    std::deque<short> fAnswers;
    std::vector<Shown> fShown;
};

} // namespace vorltest
