// The tracker's opt-in feedback cycle (two feedback calls a step around
// TrackMouse, press and release saying the mouse moved) and the commands of
// a view or window that goes away.

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Tracker.h"
#include "framework/View.h"
#include "framework/Window.h"

#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrackerCycle, FeedbackOffBeforeAndOnAfterEachTrackMouse)
{
    vorltest::EnsureQtApplication();
    struct Recording : TTracker {
        Recording()
            : TTracker(cNoCommand, nullptr, false, false, nullptr, nullptr, nullptr, CLongPoint_AC(5, 5))
        {
            SetFeedbackCycle(true);
        }
        TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC&, bool moved) override
        {
            log += "M" + std::to_string(int(phase)) + (moved ? "*" : "") + " ";
            return this;
        }
        void TrackFeedback(TrackPhase phase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                           bool moved, bool on) override
        {
            log += std::string(on ? "F+" : "F-") + std::to_string(int(phase)) + (moved ? "*" : "") + " ";
        }
        std::string log;
    } tracker;
    // Down at (5, 5); at (9, 5) from tick 4; released at tick 8.
    vorltest::ScriptedInput input(
        vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(5, 5), 8, 4, vorltest::GlobalPoint(9, 5)));
    tracker.DoIt();
    const std::string& log = tracker.log;
    EXPECT_EQ(log.rfind("M0 F+0* ", 0), 0u) << log;
    EXPECT_NE(log.find("F-1* M1* F+1* "), std::string::npos) << "the step that moved: " << log;
    EXPECT_NE(log.find("F-1 M1 F+1 "), std::string::npos) << "a still step: " << log;
    EXPECT_EQ(log.substr(log.size() - 8), "F-2* M2 ") << log;
}

TEST(CommandsOfAContext, GoWithTheViewOrWindowThatIsTheirContext)
{
    vorltest::EnsureQtApplication();
    TApplication app;
    struct Counted : TCommand {
        Counted(TEventHandler* context, int* freed)
            : TCommand(1302, context, true, true, nullptr)
            , fFreed(freed)
        {
        }
        ~Counted() override { ++*fFreed; }
        void Commit() override { ++committed; }
        int* fFreed;
        int committed { 0 };
    };
    int freed = 0;

    // A plain view: its last command is committed and freed, a posted one freed unrun.
    auto* view = new TView;
    app.PerformCommand(new Counted(view, &freed));
    app.PostCommand(new Counted(view, &freed));
    TView other;
    app.PostCommand(new Counted(&other, &freed));
    delete view;
    EXPECT_EQ(app.GetLastCommand(), nullptr);
    EXPECT_EQ(freed, 2);
    app.RunPostedCommands(); // the other view's command runs
    EXPECT_NE(app.GetLastCommand(), nullptr);

    // A window: the commands of its views go while they are whole.
    auto* window = new TWindow;
    auto* inner = new TView;
    window->AddSubView(inner);
    app.PerformCommand(new Counted(inner, &freed));
    EXPECT_EQ(freed, 3) << "the other view's command was committed by the new one";
    delete window;
    EXPECT_EQ(app.GetLastCommand(), nullptr);
    EXPECT_EQ(freed, 4);
}

} // namespace
