// The step-wise tasks: the levels a task passes through pass by pass, pause
// and resume from the progress view's button, abort, the error level, and
// the counter that moves at most once per 61 ticks.

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/TaskClasses.h"
#include "base/Ticks.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"
#include "system/SysBeep.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the steps it runs.
struct RecordingTask : TResizeTaskClass {
    // Each override notes its name and then runs the inherited step, so the levels move as they do
    // without the recording.
    void TaskInitialize() override { steps.push_back("initialize"); TResizeTaskClass::TaskInitialize(); }
    void TaskStart() override { steps.push_back("start"); TResizeTaskClass::TaskStart(); }
    void TaskLoop() override { steps.push_back("loop"); TResizeTaskClass::TaskLoop(); }
    void TaskComplete() override { steps.push_back("complete"); TResizeTaskClass::TaskComplete(); }
    void AbortTask() override { steps.push_back("abort"); TResizeTaskClass::AbortTask(); }
    void PauseTask() override { steps.push_back("pause"); TResizeTaskClass::PauseTask(); }
    void ResumeTask() override { steps.push_back("resume"); TResizeTaskClass::ResumeTask(); }
    // Answers the last step and empties the list, so a pass that ran no step gives "" and not the
    // step of the pass before. If a pass ran several steps, only the last one shows.
    std::string LastStep()
    {
        std::string last = steps.empty() ? "" : steps.back();
        steps.clear();
        return last;
    }
    std::vector<std::string> steps;
};

// A task whose loop finishes: the unthreaded form runs to the end in one call.
struct FinishingTask : dummyTaskClass {
    void TaskLoop() override
    {
        dummyTaskClass::TaskLoop();
        // The inherited loop leaves the task at level 2 pass after pass, so an unthreaded run
        // would go on looping. Level 7 lets it finish.
        SetTaskLevel(7);
    }
};

// Builds the real progress view inside a window, so the tests read the texts and press the buttons
// an operator would see.
struct TasksTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::UseTestResources();
        fWindow = std::make_unique<TWindow>();
        fWindow->SetFrame(CLongRect_AC(20, 20, 560, 140), false);
        // The cast gives null if the resource holds another kind of view. The fatal check after it
        // then keeps the test body from running with a null fView.
        fView = dynamic_cast<TProgressView2*>(DoCreateViews(nullptr, fWindow.get(), 3100));
        ASSERT_NE(fView, nullptr);
        fWindow->Show(true, true);
        // Comes last in the setup, so only beeps of the task itself are counted.
        ResetSysBeepCount();
    }
    // The counter test installs a clock that reads one of its local variables. Taking it out here
    // keeps later tests from calling it once that variable is gone.
    void TearDown() override { SetTickClock(nullptr); }

    // Takes exactly four characters: the array type counts the terminator, so an id of another
    // length does not compile. "(none)" tells a missing view from one whose text is empty.
    std::string Text(const char (&id)[5])
    {
        auto* text = dynamic_cast<TStaticText*>(fView->FindSubView(MakeOSType(id)));
        if (!text)
            return "(none)";
        CStr255_AC shown;
        text->GetText(shown);
        return shown.ToUtf8();
    }

    std::unique_ptr<TWindow> fWindow;
    TProgressView2* fView { nullptr };
};

TEST_F(TasksTest, ThreadedTaskPassesThroughItsLevelsWithPauseResumeAndAbort)
{
    // What happens just before the pass. Pausing and resuming are one and the same click: the
    // button pauses a running task and resumes a paused one, so the table uses pause for both.
    enum class Before { nothing, pause, abort };
    struct Pass {
        Before before;
        SInt16 level;      // after the pass
        const char* step;  // the step the pass ran
        const char* txt2;  // the status text after it
    };
    // The task starts at level -1. The first pass only moves it to 0 without running a step;
    // initialising gives 1, starting gives 2, and the loop then stays at 2 until something is
    // requested.
    const Pass passes[] = {
        { Before::nothing, 0, "", "" },
        { Before::nothing, 1, "initialize", "" },
        { Before::nothing, 2, "start", "Starting up task…" },
        { Before::nothing, 2, "loop", "Starting up task…" },
        { Before::pause, 8, "pause", "Pausing…" },
        { Before::nothing, 8, "pause", "Pausing…" }, // while paused it runs again at every pass
        { Before::pause, 2, "resume", "Resuming…" },  // 9, then back to the level before the pause
        { Before::nothing, 2, "loop", "Resuming…" },
        { Before::abort, 7, "abort", "Aborting… Please Wait…" }, // 10, then 7
        { Before::nothing, 7, "", "Aborting… Please Wait…" },  // complete: returns at once
    };
    RecordingTask task;
    task.SetProgressView(fView);
    // Threaded means one call of RunTask makes one pass and returns, which lets the table check
    // the state after each.
    EXPECT_TRUE(task.SetTaskIsThreaded(1));
    EXPECT_TRUE(task.SetTaskIsEnabled(1));
    for (std::size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(i);
        const Pass& pass = passes[i];
        // Clicks the native button instead of calling the task, so the way from the button through
        // the view to the task is tested too.
        if (pass.before == Before::pause)
            qobject_cast<QAbstractButton*>(dynamic_cast<TButton*>(fView->FindSubView(MakeOSType("paus")))->GetWidget())
                ->click();
        if (pass.before == Before::abort)
            task.SetAbortRequested(true);
        task.RunTask();
        EXPECT_EQ(task.GetTaskLevel(), pass.level);
        EXPECT_EQ(task.LastStep(), pass.step);
        EXPECT_EQ(Text("txt2"), pass.txt2);
        EXPECT_FALSE(fView->fPauseRequested); // the filter step takes the request
    }
    // Finishing by abort also clears the enabled state, so the task must be enabled anew before it
    // could run.
    EXPECT_TRUE(task.GetTaskIsComplete());
    EXPECT_FALSE(task.GetTaskIsEnabled());
    EXPECT_EQ(SysBeepCount(), 1); // the abort's one beep
}

TEST_F(TasksTest, ThreadedTaskThatIsNotEnabledRunsNoStep)
{
    RecordingTask task;
    task.SetProgressView(fView);
    task.SetTaskIsThreaded(1);
    EXPECT_FALSE(task.SetTaskIsEnabled(2)); // only 1 is true
    for (int i = 0; i < 3; ++i)
        task.RunTask();
    // Still the level from before the first pass: a task that is not enabled does not even take
    // the empty step to 0.
    EXPECT_EQ(task.GetTaskLevel(), -1);
    EXPECT_TRUE(task.steps.empty());
}

TEST_F(TasksTest, AnErrorParksTheTaskAtElevenAndRunTaskReturnsThreadedOrNot)
{
    for (bool threaded : { true, false }) {
        SCOPED_TRACE(threaded);
        // This task has no progress view, so its loop step and the error handling also have to do
        // without one.
        RecordingTask task;
        task.SetTaskIsThreaded(threaded ? 1 : 0);
        task.SetTaskIsEnabled(1);
        // Enters at the loop level directly, without the initialise and start passes.
        task.SetTaskLevel(2);
        task.SetTaskError(-43);
        task.RunTask(); // an unthreaded task used to loop here without end
        EXPECT_EQ(task.GetTaskLevel(), 11);
        EXPECT_EQ(task.LastStep(), "loop");
        // A second call runs no step and leaves the level alone. Level 11 is a standstill and not
        // an end, so the task does not count as complete.
        task.RunTask();
        EXPECT_EQ(task.GetTaskLevel(), 11);
        EXPECT_TRUE(task.steps.empty());
        EXPECT_FALSE(task.GetTaskIsComplete());
    }
}

TEST_F(TasksTest, UnthreadedTaskRunsToTheEndInOneCall)
{
    FinishingTask task;
    task.SetProgressView(fView);
    task.SetTaskIsEnabled(1);
    task.RunTask();
    // Steps are repeated inside the one call until the loop sets 7, and the run ends at 12. The
    // aborted threaded task above stays at 7 instead.
    EXPECT_EQ(task.GetTaskLevel(), 12);
    EXPECT_TRUE(task.GetTaskIsComplete());
    EXPECT_FALSE(task.GetTaskIsEnabled());
    EXPECT_EQ(Text("txt2"), "Task Completed 100%…");
    EXPECT_EQ(SysBeepCount(), 2);
}

TEST_F(TasksTest, CounterTextMovesAtMostOncePer61Ticks)
{
    UInt32 now = 1000;
    // The clock holds a reference to now, so assigning now below moves the time the task sees.
    SetTickClock([&now] { return now; });
    dummyTaskClass task;
    task.SetProgressView(fView);
    task.SetTaskIsThreaded(1);
    task.SetTaskIsEnabled(1);
    for (int i = 0; i < 3; ++i)
        task.RunTask(); // created, initialised at tick 1000, started
    ASSERT_EQ(task.GetTaskLevel(), 2);
    // The text before the first count, which the steps marked nullptr must still show.
    const std::string before = Text("txt1");
    struct Step {
        UInt32 tick;
        int loops; // passes at this tick
        const char* txt1;
    };
    // Counted from tick 1000: at 1060 only 60 ticks have passed, at 1061 it is 61 and the text
    // becomes "1". The wait then restarts at 1061, so 1121 is too early and 1122 gives "2". At
    // 1400, 278 ticks later, the text still moves by one, to "3"; missed counts are not caught up,
    // and 1461 gives "4".
    const Step steps[] = {
        { 1000, 5, nullptr }, { 1060, 20, nullptr }, { 1061, 3, "1" }, { 1100, 50, "1" },
        { 1121, 1, "1" },     { 1122, 4, "2" },      { 1400, 9, "3" }, { 1460, 2, "3" }, { 1461, 1, "4" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        now = step.tick;
        for (int i = 0; i < step.loops; ++i)
            task.RunTask();
        EXPECT_EQ(Text("txt1"), step.txt1 ? step.txt1 : before);
    }
    // Counts the moves of the text, not the passes: the table makes 95 passes.
    EXPECT_EQ(task.GetLoopCount(), 4u);
}

} // namespace
