// The application object: idle by frequency, posted commands after the
// current event, dependencies, the one-deep undo, and the target chain.

#include "framework/Application.h"
#include "framework/Behavior.h"
#include "framework/Command.h"

#include "support/TestEnvironment.h"

#include "base/Ticks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The clock of these tests. Time passes only when a test adds to it, so the idle counts are exact.
// It is a global because the clock function captures nothing.
UInt32 gTicks = 0;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        gTicks = 1000;
        SetTickClock([] { return gTicks; });
    }
    void TearDown() override { SetTickClock(nullptr); }

    // Each test gets a new application, so handlers, posted commands and the command kept for undo
    // do not carry over.
    TApplication app;
};

class IdleCounter : public TEventHandler {
public:
    using TEventHandler::TEventHandler;
    int idles { 0 };
    bool DoIdle(IdlePhase phase) override
    {
        // Other idle phases are left out, so the count is of the regular calls only.
        if (phase == idleContinue)
            ++idles;
        return false;
    }
};

TEST_F(AppTest, IdleRunsByFrequencyOfInjectedTicks)
{
    IdleCounter every30(&app);
    every30.SetIdleFreq(30);
    IdleCounter never(&app); // default frequency: no idle
    IdleCounter disabled(&app);
    disabled.SetIdleFreq(1);
    // At frequency 1 it would otherwise be due on each of the 60 ticks; being disabled outweighs
    // the frequency.
    disabled.SetEnable(false);

    for (int i = 0; i < 60; ++i) { // one second of ticks
        ++gTicks;
        app.IdleTick();
    }
    // 60 ticks at a frequency of 30 give 2 calls.
    EXPECT_EQ(every30.idles, 2);
    EXPECT_EQ(never.idles, 0);
    EXPECT_EQ(disabled.idles, 0);
}

TEST_F(AppTest, IdleReachesBehaviours)
{
    IdleCounter owner(&app);
    class IdleBehavior : public TBehavior {
    public:
        int idles { 0 };
        bool DoIdle(IdlePhase) override { return ++idles, false; }
    };
    auto* behavior = new IdleBehavior;
    // The behaviour idles by its own frequency, 60 / 15 = 4 times. Its owner keeps the default,
    // which gets no idle calls.
    behavior->SetIdleFreq(15);
    owner.AddBehavior(behavior);
    for (int i = 0; i < 60; ++i) {
        ++gTicks;
        app.IdleTick();
    }
    EXPECT_EQ(behavior->idles, 4);
}

TEST_F(AppTest, HandlerDestroyedDuringIdleIsNotCalled)
{
    struct Killer : TEventHandler {
        TEventHandler* victim { nullptr };
        bool DoIdle(IdlePhase) override
        {
            // The pointer is cleared after the delete because this runs again on the second tick,
            // where deleting null does nothing.
            delete victim;
            victim = nullptr;
            return false;
        }
    };
    Killer killer;
    killer.SetIdleFreq(1);
    // Created with new because the killer deletes it. It is set up after the killer, so it is
    // still waiting for its turn in the pass when it disappears.
    auto* victim = new IdleCounter(&app);
    victim->SetIdleFreq(1);
    killer.victim = victim;
    IdleCounter after(&app); // registered after the victim: still reached
    after.SetIdleFreq(1);
    ++gTicks;
    app.IdleTick(); // must not touch the deleted handler
    ++gTicks;
    app.IdleTick();
    EXPECT_EQ(killer.victim, nullptr);
    // Called on both ticks: removing a handler in the middle of a pass must not make the pass skip
    // the ones behind it.
    EXPECT_EQ(after.idles, 2);
}

// Commands and events write to this one list, so their order relative to each other can be
// checked. Tests clear it before use.
std::vector<std::string> gLog;

class LogCommand : public TCommand {
public:
    // The priority is set during construction, since PostCommand uses it to place the command in
    // the queue.
    LogCommand(std::string name, short priority = 0)
        : TCommand(1311, gApplication, false, false, nullptr)
        , fName(std::move(name))
    {
        SetPriority(priority);
    }
    void DoIt() override { gLog.push_back(fName); }

private:
    std::string fName;
};

class PostingObject : public QObject {
public:
    // Posts two commands in the middle of handling an event. If PostCommand ran them at once,
    // their names would come before "event ends".
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        gLog.push_back("event begins");
        gApplication->PostCommand(new LogCommand("first"));
        gApplication->PostCommand(new LogCommand("second"));
        gLog.push_back("event ends");
        return true;
    }
};

TEST_F(AppTest, PostedCommandsRunAfterTheCurrentEventInOrder)
{
    // Once started, the application runs posted commands from the Qt event loop. The next test
    // does not start it and calls RunPostedCommands itself.
    app.Start();
    gLog.clear();
    PostingObject object;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    // This pass delivers the user event, which posts the commands; the second pass gives them
    // another chance to run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const std::vector<std::string> expected = { "event begins", "event ends", "first", "second" };
    EXPECT_EQ(gLog, expected);
}

TEST_F(AppTest, PostedCommandsKeepPriorityThenPostingOrder)
{
    gLog.clear();
    app.PostCommand(new LogCommand("a"));
    app.PostCommand(new LogCommand("high", 5));
    app.PostCommand(new LogCommand("b"));
    // "high" has priority 5 and overtakes "a", which was posted earlier. The two with priority 0
    // keep their order.
    app.RunPostedCommands();
    const std::vector<std::string> expected = { "high", "a", "b" };
    EXPECT_EQ(gLog, expected);
}

class Dependent : public TObject {
public:
    int calls { 0 };
    long lastCode { 0 };
    void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override
    {
        ++calls;
        lastCode = code;
    }
};

TEST_F(AppTest, ChangedReachesEachDependentOnceSynchronously)
{
    TObject source;
    Dependent a, b;
    source.AddDependent(&a);
    source.AddDependent(&b);
    source.AddDependent(&a); // twice: still called once
    int object = 0;
    // The checks follow directly, with no event loop in between, so the dependents must have been
    // called before Changed returns.
    source.Changed(1320, &object);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.lastCode, 1320);
}

class UndoableCommand : public TCommand {
public:
    // The counter is held by reference because undo and redo change it long after DoIt. The object
    // passed as notify receives the done and undone codes.
    UndoableCommand(int& value, TObject* notify)
        : TCommand(1301, gApplication, true, true, notify)
        , fValue(value)
    {
    }
    void DoIt() override { fValue += 1; }
    void UndoIt() override { fValue -= 1; }
    void RedoIt() override { fValue += 1; }

private:
    int& fValue;
};

TEST_F(AppTest, OneDeepUndo)
{
    int value = 0;
    Dependent document;
    app.PerformCommand(new UndoableCommand(value, &document));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(document.lastCode, cCommandDone);
    // The same menu command works as a toggle: the first time it undoes, and with nothing done in
    // between, the next time it redoes.
    app.DispatchMenuCommand(cUndo);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(document.lastCode, cCommandUndone);
    app.DispatchMenuCommand(cUndo); // redo
    EXPECT_EQ(value, 1);
    // A second undoable command replaces the first: undo reaches only it.
    app.PerformCommand(new UndoableCommand(value, &document));
    EXPECT_EQ(value, 2);
    // Takes back the second command's step only, from 2 to 1.
    app.UndoLastCommand();
    EXPECT_EQ(value, 1);
}

} // namespace
