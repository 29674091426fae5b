// Posted menu commands reach DoMenuCommand of their target on the next pass
// of the event loop, in posting order, whatever their delay.

#include "foundation/PostedCommands.h"

#include "framework/Application.h"
#include "framework/View.h"

#include "support/TestEnvironment.h"

#include "base/Ticks.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records command numbers in the order they arrive, so one vector shows the sequence across the
// application and a view. Each test clears it before posting. The first test lets Qt's event loop
// deliver the queue, while the second drains it directly with RunPostedCommands.
std::vector<long> gCommands;

class RecordingApp : public TApplication {
public:
    void DoMenuCommand(CommandNumber command) override { gCommands.push_back(command); }
};

TEST(PostedCommands, RunOnTheNextPassInPostingOrder)
{
    vorltest::EnsureQtApplication();
    // The clock stays at 500 throughout, so the delay of 120 given to 1312 cannot have run out
    // when it is delivered.
    UInt32 ticks = 500;
    SetTickClock([&ticks] { return ticks; });
    RecordingApp app;
    app.Start();
    gCommands.clear();
    auto* first = new TPostMenuCommand(1311, 0);
    EXPECT_EQ(first->GetCreationTime(), 500u);
    EXPECT_FALSE(first->CanUndo());
    EXPECT_EQ(first->GetContext(), &app);
    app.PostCommand(first);
    app.PostCommand(new TPostMenuCommand(1312, 120)); // the delay does not hold it back
    app.PostCommand(new TPostMenuCommand(1313, 0));
    EXPECT_TRUE(gCommands.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(gCommands, (std::vector<long> { 1311, 1312, 1313 }));
    // The clock lambda refers to the local ticks, so it must be removed before the test returns.
    SetTickClock(nullptr);
}

TEST(PostedCommands, ViewVariantReachesItsView)
{
    vorltest::EnsureQtApplication();
    RecordingApp app;
    gCommands.clear();
    class RecordingView : public TView {
    public:
        // Negating the number marks the view as receiver: 1197 is recorded as -1197.
        void DoMenuCommand(CommandNumber command) override { gCommands.push_back(-command); }
    } view;
    app.PostCommand(new TPostViewMenuCommand(&view, 1197, 30));
    app.PostCommand(new TPostMenuCommand(1000, 0));
    app.RunPostedCommands();
    EXPECT_EQ(gCommands, (std::vector<long> { -1197, 1000 }));
}

} // namespace
