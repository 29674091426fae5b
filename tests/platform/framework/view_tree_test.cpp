// Views as plain objects: the tree, identifiers, copies, coordinates, the
// chain events travel up, and the notifications native widgets follow.

#include "framework/Adorner.h"
#include "framework/Control.h"
#include "framework/View.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests views as ordinary objects, with no Qt application set up. Heap-made views pass to their
// superview through AddSubView and are freed with it, while the roots live on the stack. Frames
// are relative to the superview, so window coordinates are sums of origins along the way up.
// RecordingHandler ends an event chain and WatchingView logs state changes, which lets the last
// tests compare exactly what arrived.
TView* MakeView(IDType id, CLongRect_AC frame)
{
    auto* view = new TView;
    view->SetIdentifier(id);
    view->SetFrame(frame, false);
    return view;
}

// Keeps the number and source of each event and does not forward it, so the chain ends here.
struct RecordingHandler : TEventHandler {
    struct Seen {
        EventNumber number;
        TEventHandler* source;
    };
    std::vector<Seen> seen;
    void DoEvent(EventNumber number, TEventHandler* source, TEvent*) override { seen.push_back({ number, source }); }
};

// Keeps notifications in order, so a missing, repeated or misplaced one shows up in the
// comparison.
struct WatchingView : TView {
    std::vector<ViewChange> changes;
    void ViewStateChanged(ViewChange what) override { changes.push_back(what); }
};

} // namespace

TEST(ViewTree, FindSubViewByIdentifierAndComputedIdentifier)
{
    TView root;
    root.SetIdentifier(MakeOSType("root"));
    TView* group = MakeView(MakeOSType("grp "), CLongRect_AC(0, 0, 100, 100));
    root.AddSubView(group);
    for (int i = 0; i < 3; ++i)
        group->AddSubView(MakeView(MakeOSType("qnt0") + IDType(i), CLongRect_AC(0, 10 * i, 50, 10 * i + 10)));
    // A second view with an identifier already used comes after the first.
    TView* duplicate = MakeView(MakeOSType("qnt1"), CLongRect_AC(0, 0, 5, 5));
    root.AddSubView(duplicate);

    // The search includes the view it starts from, goes depth first and returns the first match.
    // An unknown identifier and kNoIdentifier both give null.
    const struct {
        IDType id;
        TView* expected;
    } cases[] = {
        { MakeOSType("root"), &root },
        { MakeOSType("grp "), group },
        { MakeOSType("qnt0") + 2, group->GetSubViews()[2] },
        { MakeOSType("qnt1"), group->GetSubViews()[1] }, // depth first: inside the group first
        { MakeOSType("nope"), nullptr },
        { kNoIdentifier, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(root.FindSubView(c.id), c.expected) << std::hex << c.id;
    EXPECT_EQ(group->FindSubView(MakeOSType("root")), nullptr) << "only downwards";
    EXPECT_EQ(group->GetSubViews()[2]->GetIdentifier(), MakeOSType("qnt2"));
}

TEST(ViewTree, CloneHasTheSameFieldsButNoPlaceInTheTree)
{
    TView root;
    TView* view = MakeView(MakeOSType("ok  "), CLongRect_AC(5, 6, 45, 26));
    root.AddSubView(view);
    view->AddSubView(MakeView(MakeOSType("sub "), CLongRect_AC(0, 0, 1, 1)));
    view->SetUserArea(-77);
    view->SetFont(ViewFont { 3, 9, 1 });
    view->Show(false, false);
    view->ViewEnable(false, false);
    auto* owned = new TAdorner(MakeOSType("fram"));
    TAdorner shared(MakeOSType("shar"));
    // The flag says whether the view owns the adorner. The heap one is handed over; the one on the
    // stack must not be freed by the view.
    view->AddAdorner(owned, true);
    view->AddAdorner(&shared, false);

    // The copy has no superview to free it, so the test deletes it itself.
    TView* copy = view->Clone();
    EXPECT_EQ(copy->GetIdentifier(), MakeOSType("ok  "));
    EXPECT_EQ(copy->GetFrame(), CLongRect_AC(5, 6, 45, 26));
    EXPECT_EQ(copy->GetUserArea(), -77);
    EXPECT_EQ(copy->GetFont(), (ViewFont { 3, 9, 1 }));
    EXPECT_FALSE(copy->IsShown());
    EXPECT_FALSE(copy->IsViewEnabled());
    EXPECT_EQ(copy->GetSuperView(), nullptr);
    EXPECT_EQ(copy->GetNextHandler(), nullptr) << "events of the copy must not reach the original's superview";
    EXPECT_EQ(copy->CountSubViews(), 0);
    ASSERT_NE(copy->FindAdorner(MakeOSType("fram")), nullptr);
    EXPECT_NE(copy->FindAdorner(MakeOSType("fram")), owned) << "an owned adorner is cloned";
    EXPECT_EQ(copy->FindAdorner(MakeOSType("shar")), &shared);
    delete copy;
    // Freeing the copy takes only its own cloned adorner and leaves the original's in place.
    EXPECT_EQ(view->FindAdorner(MakeOSType("fram")), owned);
    // The stack adorner is destroyed before root and its views, so it must come off the list while
    // it still exists.
    view->DeleteAdorner(&shared);
}

TEST(ViewTree, ControlCloneKeepsDimAndHilite)
{
    TControl control;
    control.SetIdentifier(MakeOSType("butn"));
    // Both states are set away from a fresh control's values, so a copy that lost them would fail
    // the checks.
    control.DimState(true, false);
    control.HiliteState(true, false);
    TControl* copy = control.Clone();
    EXPECT_TRUE(copy->IsDimmed());
    EXPECT_TRUE(copy->IsHilited());
    EXPECT_EQ(copy->GetIdentifier(), MakeOSType("butn"));
    delete copy;
}

TEST(ViewTree, FreeingAViewFreesItsSubviewsAndLeavesItsSuperview)
{
    TView root;
    TView* a = MakeView(MakeOSType("a   "), CLongRect_AC(0, 0, 10, 10));
    TView* b = MakeView(MakeOSType("b   "), CLongRect_AC(0, 0, 10, 10));
    root.AddSubView(a);
    root.AddSubView(b);
    a->AddSubView(MakeView(MakeOSType("a1  "), CLongRect_AC(0, 0, 1, 1)));
    // The view must unlink itself from root as it goes; otherwise root would keep a dangling
    // pointer and free it again.
    delete a;
    ASSERT_EQ(root.CountSubViews(), 1);
    EXPECT_EQ(root.GetSubViews()[0], b);
    EXPECT_EQ(root.FindSubView(MakeOSType("a1  ")), nullptr);

    // Moving a view to another superview takes it out of the first.
    TView other;
    // Adding b elsewhere must also remove it from root. If both listed it, b would be freed twice
    // when the two go out of scope.
    other.AddSubView(b);
    EXPECT_EQ(root.CountSubViews(), 0);
    EXPECT_EQ(b->GetSuperView(), &other);
    EXPECT_EQ(b->GetNextHandler(), &other);
}

TEST(ViewTree, CoordinatesThroughNestedViews)
{
    TWindow window;
    window.SetFrame(CLongRect_AC(100, 50, 400, 250), false);
    TView* outer = MakeView(MakeOSType("outr"), CLongRect_AC(10, 20, 110, 70));
    window.AddSubView(outer);
    TView* inner = MakeView(MakeOSType("innr"), CLongRect_AC(80, 5, 180, 25)); // sticks out of outer
    outer->AddSubView(inner);

    CLongPoint_AC p(3, 4);
    inner->LocalToWindow(p);
    // Origins add up on the way out: 3 + 80 + 10 is 93 and 4 + 5 + 20 is 29. The window's own
    // (100, 50) is not added.
    EXPECT_EQ(p, CLongPoint_AC(93, 29));
    inner->WindowToLocal(p);
    EXPECT_EQ(p, CLongPoint_AC(3, 4));

    EXPECT_EQ(inner->GetFrameInWindow(), CLongRect_AC(90, 25, 190, 45));
    // The outer view spans 10 to 110 across, so inner's right edge is cut from 190 to 110; its
    // height fits within 20 to 70.
    EXPECT_EQ(inner->GetVisibleRectInWindow(), CLongRect_AC(90, 25, 110, 45)) << "clipped by the superview";
    EXPECT_EQ(window.GetFrameInWindow(), CLongRect_AC(0, 0, 300, 200)) << "a window's local coordinates are its content's";
    EXPECT_FALSE(inner->IsVisible()) << "the window is hidden";
    // This asks only about the views inside the window, so the hidden window does not count, but
    // hiding outer does.
    EXPECT_TRUE(inner->IsShownInWindow());
    outer->Show(false, false);
    EXPECT_FALSE(inner->IsShownInWindow());
    EXPECT_EQ(inner->GetWindow(), &window);
    EXPECT_EQ(window.GetWindow(), &window);
}

TEST(ViewTree, EventsTravelUpToTheWindowAndItsNextHandler)
{
    // Declared before the window, so it is still alive when the window that points to it is
    // destroyed.
    RecordingHandler application;
    TWindow window;
    window.SetNextHandler(&application);
    TView* group = MakeView(MakeOSType("grp "), CLongRect_AC(0, 0, 50, 50));
    window.AddSubView(group);
    auto* button = new TControl;
    button->SetIdentifier(MakeOSType("butn"));
    group->AddSubView(button);

    button->DoEvent(mButtonHit, button, nullptr);
    ASSERT_EQ(application.seen.size(), 1u);
    EXPECT_EQ(application.seen[0].number, mButtonHit);
    // The source stays the button although group and window passed the event on.
    EXPECT_EQ(application.seen[0].source, button);
}

TEST(ViewTree, NativeWidgetNotificationsReachTheWholeSubtree)
{
    TView root;
    auto* parent = new WatchingView;
    auto* child = new WatchingView;
    parent->AddSubView(child);
    root.AddSubView(parent);
    // Building the tree may already have caused notifications; clearing both lists leaves only the
    // changes made below.
    parent->changes.clear();
    child->changes.clear();

    parent->Show(false, false);
    parent->ViewEnable(false, false);
    parent->SetFrame(CLongRect_AC(1, 1, 2, 2), false);
    parent->Show(false, false); // no change, no notification
    const std::vector<ViewChange> expected { ViewChange::shown, ViewChange::enabled, ViewChange::frame };
    EXPECT_EQ(parent->changes, expected);
    // The child's own fields never change, yet it is told each time, because a native widget has
    // to follow its ancestors' state too.
    EXPECT_EQ(child->changes, expected);
    EXPECT_FALSE(child->IsVisible());
    // The child's own flags stay set; only the answers that take its superviews into account, such
    // as IsVisible, turn false.
    EXPECT_TRUE(child->IsShown());
    EXPECT_FALSE(child->IsEnabledInWindow());
    EXPECT_TRUE(child->IsViewEnabled());
    EXPECT_FALSE(parent->IsEnabled()) << "the handler state follows ViewEnable";
}
