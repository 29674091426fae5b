#include "framework/Timer.h"

#include "base/MacDates.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

// The Qt timer that looks at the date. It is deleted later, not at once: the
// timer may be destroyed from its own action, inside the Qt timer's signal.
struct NSTimer::Poll {
    QPointer<QTimer> timer;
    ~Poll()
    {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};

NSTimer::NSTimer(std::time_t fireDate, std::time_t interval, bool repeats, Action action)
    : fFireDate(fireDate)
    , fInterval(std::max<std::time_t>(interval, 0))
    , fRepeats(repeats && interval >= 1)
    , fAction(std::move(action))
    , fPoll(std::make_unique<Poll>())
    , fAlive(std::make_shared<bool>(true))
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        fPoll->timer = new QTimer(app);
        fPoll->timer->setSingleShot(true);
        fPoll->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(fPoll->timer, &QTimer::timeout, fPoll->timer, [this] { Check(); });
    }
    Schedule();
}

NSTimer::~NSTimer()
{
    *fAlive = false;
}

void NSTimer::Schedule()
{
    if (!fValid || !fPoll->timer)
        return;
    const std::time_t wait = fFireDate - CurrentWallTime();
    fPoll->timer->start(wait <= 0 ? 0 : int(std::min<std::time_t>(wait, 1) * 1000));
}

void NSTimer::Check()
{
    if (!fValid)
        return;
    if (CurrentWallTime() >= fFireDate) {
        fire();
        return;
    }
    Schedule();
}

void NSTimer::fire()
{
    if (!fValid)
        return;
    if (fRepeats) {
        const std::time_t now = CurrentWallTime();
        do
            fFireDate += fInterval;
        while (fFireDate <= now);
    } else {
        invalidate();
    }
    // The action may delete the timer: nothing of it is touched afterwards
    // unless it still lives.
    const std::shared_ptr<bool> alive = fAlive;
    const Action action = fAction;
    if (action)
        action(this);
    if (*alive)
        Schedule();
}

void NSTimer::invalidate()
{
    fValid = false;
    if (fPoll->timer)
        fPoll->timer->stop();
}
