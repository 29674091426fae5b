// The numeric size command of a layout object, answered through the modal
// responder: a rectangle inside the page (edges touching) becomes the
// object's bounds with change 1000 before and after; one point beyond shows
// the message and asks again; Cancel changes nothing.

#include "layout/TObjectSizeWindow.h"
#include "layout/TMyObject.h"

#include "app/ViewClassRegistration.h"
#include "base/FixMath.h"
#include "foundation/Fields.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Four-character ids. "ok  " needs its two trailing blanks to fill the four places. The responder
// returns one of these ids as the button that was pressed.
const IDType kOK = MakeOSType("ok  ");
const IDType kCancel = MakeOSType("cncl");

// Records each change of an object with the object's bounds at that moment.
struct ChangeRecorder : MDependable_AC {
    // Reads the bounds inside the notification instead of after the command, so two changes with
    // the same code can be told apart as before and after. The cast is unchecked, so the recorder
    // may be attached to layout objects only.
    void DoUpdate(long code, MDependable_AC* changed, void*, CDependencySpace_AC*) override
    {
        CLongRect_AC bounds;
        static_cast<TLayoutObject*>(changed)->GetBounds(bounds);
        changes.push_back({ code, bounds });
    }
    struct Change {
        long code;
        CLongRect_AC bounds;
    };
    std::vector<Change> changes;
};

// Turns whole points into 16.16 fixed point edge by edge: 72 becomes 72 * 65536 = 4718592. Layout
// objects hold their bounds in this form.
CLongRect_AC Fixed(const CLongRect_AC& r)
{
    return CLongRect_AC(Long2Fix(r.left), Long2Fix(r.top), Long2Fix(r.right), Long2Fix(r.bottom));
}

// One answer of the window: what the operator enters, the button pressed.
struct Answer {
    // Only the position is entered. The width and height fields keep what the window put there, so
    // the fit depends on the start size of 144 x 72.
    double left, top;
    bool proportional;
    IDType press;
};

struct ObjectSizeDialogTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
    }
    // The responder captures the fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { SetModalResponder(nullptr); }

    // Answers the poses in order (the last answer repeats).
    void Answers(std::vector<Answer> answers)
    {
        // The answers are captured by value because the parameter is gone when the window is
        // posed. With two answers, poses 0, 1 and 2 pick entries 0, 1 and 1. The list must hold at
        // least one answer, or size() - 1 wraps round.
        SetModalResponder([this, answers](TWindow* window) -> IDType {
            const Answer& a = answers[std::min(poses, answers.size() - 1)];
            ++poses;
            auto* sizeWindow = dynamic_cast<TObjectSizeWindow*>(window);
            EXPECT_NE(sizeWindow, nullptr);
            // EXPECT does not leave the lambda, and ASSERT cannot be used where a value is
            // returned. Answering Cancel ends the question instead of going on with a null window.
            if (!sizeWindow)
                return kCancel;
            shownUnits.push_back(sizeWindow->GetUnit());
            auto field = [&](IDType id) { return dynamic_cast<TFloatText*>(window->FindSubView(id)); };
            field(MakeOSType("xloc"))->SetValue(a.left, false);
            field(MakeOSType("yloc"))->SetValue(a.top, false);
            dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("cspp")))->SetState(a.proportional, false);
            return a.press;
        });
    }

    std::size_t poses { 0 };
    std::vector<short> shownUnits;
    vorltest::RecordingAlertPresenter alerts;
};

TEST_F(ObjectSizeDialogTest, RectangleMustLieInsideThePage)
{
    // 144 x 72 points at (72, 36) on a page 576 wide and 720 high, in pixels.
    const CLongRect_AC start(72, 36, 216, 108);
    const CLongPoint_AC page(576, 720); // h width, v height
    const std::string refused = "That size does not fit on the page.";
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::size_t poses;
        std::size_t messages;
        CLongRect_AC result; // empty: unchanged
    };
    // The limits follow from the size 144 x 72: 432 + 144 = 576 and 648 + 72 = 720 just touch the
    // page, while 433 gives 577 and 649 gives 721. An answer that is neither OK nor Cancel poses
    // the window again without a message.
    const Case cases[] = {
        { "right and bottom edges on the page's", { { 432, 648, false, kOK } }, 1, 0, CLongRect_AC(432, 648, 576, 720) },
        { "one point right, then inside", { { 433, 36, false, kOK }, { 432, 36, false, kOK } }, 2, 1,
          CLongRect_AC(432, 36, 576, 108) },
        { "one point low, then cancelled", { { 72, 649, false, kOK }, { 72, 36, false, kCancel } }, 2, 1, CLongRect_AC() },
        { "left of the page", { { -1, 36, false, kOK }, { 0, 0, false, kCancel } }, 2, 1, CLongRect_AC() },
        { "cancelled with new values", { { 0, 0, false, kCancel } }, 1, 0, CLongRect_AC() },
        { "another answer asks again", { { 0, 0, false, MakeOSType("othr") }, { 0, 0, false, kOK } }, 2, 0,
          CLongRect_AC(0, 0, 144, 72) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        poses = 0;
        shownUnits.clear();
        std::unique_ptr<TMyObject> object(TMyObject::New(Fixed(start)));
        ChangeRecorder recorder;
        object->AddDependent(&recorder);
        // The presenter gathers alerts over the whole loop, so each case counts from where the
        // previous one stopped.
        const std::size_t alertsBefore = alerts.Alerts().size();
        Answers(c.answers);

        object->SetObjectSize(1, 0, page);

        EXPECT_EQ(poses, c.poses);
        EXPECT_EQ(shownUnits, std::vector<short>(c.poses, 1));
        ASSERT_EQ(alerts.Alerts().size(), alertsBefore + c.messages);
        for (std::size_t i = alertsBefore; i < alerts.Alerts().size(); ++i)
            EXPECT_EQ(alerts.Alerts()[i].params[0], refused);
        CLongRect_AC bounds;
        object->GetBounds(bounds);
        if (c.result.IsEmpty()) {
            EXPECT_EQ(bounds, Fixed(start));
            EXPECT_TRUE(recorder.changes.empty());
        } else {
            EXPECT_EQ(bounds, Fixed(c.result));
            // Must be an ASSERT, since the lines below index both entries.
            ASSERT_EQ(recorder.changes.size(), 2u);
            EXPECT_EQ(recorder.changes[0].code, 1000);
            EXPECT_EQ(recorder.changes[0].bounds, Fixed(start)); // before: the old area
            EXPECT_EQ(recorder.changes[1].code, 1000);
            EXPECT_EQ(recorder.changes[1].bounds, Fixed(c.result));
        }
        // The window is closed and freed however it ended.
        for (TWindow* w : GetWindowList())
            EXPECT_EQ(dynamic_cast<TObjectSizeWindow*>(w), nullptr);
    }
}

TEST_F(ObjectSizeDialogTest, KeepsTheProportionalChoiceOfOK)
{
    std::unique_ptr<TMyObject> object(TMyObject::New(Fixed(CLongRect_AC(0, 0, 72, 72))));
    // The object is 72 x 72 at the origin and stays there, so the proportional flag is what this
    // answer is about.
    Answers({ { 0, 0, true, kOK } });
    object->SetObjectSize(2, 0, CLongPoint_AC(576, 720));
    EXPECT_TRUE(object->IsProportional());
    EXPECT_EQ(shownUnits, std::vector<short> { 2 });

    // The same object is asked again with the box cleared. Cancel has to drop the box as well as
    // the numbers, so the flag from the first OK must still be set.
    Answers({ { 0, 0, false, kCancel } });
    object->SetObjectSize(2, 0, CLongPoint_AC(576, 720));
    EXPECT_TRUE(object->IsProportional());
}

} // namespace
