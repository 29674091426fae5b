// View resources: windows built from views/<number>.json, the class registry
// and the errors of resources that cannot be built.

#include "base/MacErrors.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Checks that JSON view resources turn into live view trees and that faulty ones fail with an
// error naming the place. Most tests write their resource with WriteView and then build it through
// NewTemplateWindow or DoCreateViews; 9990 is used without being written here. BuildError turns
// the thrown exception into a value, so one loop can run a whole table of bad resources. Each test
// makes sure of the Qt application before it builds anything.
std::string WriteView(short id, const std::string& json)
{
    std::string path = vorltest::UseTestResources() + "/views/" + std::to_string(id) + ".json";
    // A link to a view of the source tree is replaced, never written through.
    std::filesystem::remove(path);
    std::ofstream(path) << json;
    return path;
}

// The error of building resource `id`; 0 when it builds.
CMacException_AC BuildError(short id)
{
    try {
        // The smart pointer frees the window at once when the build succeeds, since only the error
        // matters here.
        std::unique_ptr<TWindow> window(NewTemplateWindow(id, nullptr));
    } catch (const CMacException_AC& e) {
        return e;
    }
    return CMacException_AC(0);
}

} // namespace

TEST(ViewResources, BuildsTheWindowWithItsViewsIdsAndFrames)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    std::unique_ptr<TWindow> window(NewTemplateWindow(9990, nullptr));
    EXPECT_EQ(window->GetIdentifier(), MakeOSType("test"));
    EXPECT_EQ(window->GetTitle(), "Controls");
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(120, 120, 540, 370));
    EXPECT_FALSE(window->IsShown());

    TView* rad2 = window->FindSubView(MakeOSType("rad2"));
    // The cast proves that the registry made the class named in the resource and not just a plain
    // TView.
    ASSERT_NE(dynamic_cast<TRadio*>(rad2), nullptr);
    EXPECT_EQ(rad2->GetFrame(), CLongRect_AC(12, 52, 162, 76));
    EXPECT_EQ(rad2->GetSuperView(), window->FindSubView(MakeOSType("clus")));
    // A computed identifier.
    TView* quantity = window->FindSubView(MakeOSType("qnt0") + 2);
    ASSERT_NE(dynamic_cast<TNumberText*>(quantity), nullptr);
    // MakeOSType packs four characters into an integer with the last one lowest, so 'qnt0' plus 2
    // is 'qnt2'.
    EXPECT_EQ(quantity, window->FindSubView(MakeOSType("qnt2")));

    TView* text = window->FindSubView(MakeOSType("stat"));
    EXPECT_EQ(text->GetUserArea(), 7);
    EXPECT_EQ(text->GetFont(), (ViewFont { 3, 12, 1 }));
}

TEST(ViewResources, ResourcesThatCannotBeBuiltAreErrorsNamingTheResource)
{
    vorltest::EnsureQtApplication();
    // The numeric cases include 2147483648, one more than a signed 32-bit integer can hold, as
    // well as values only a double can carry.
    struct Case {
        short id;
        const char* json;
        // A piece the message must contain, not the whole message.
        const char* mentions;
    } cases[] = {
        { 9981, R"({ "class": "TWindow", "subviews": [ { "class": "TButton", "id": "ok  ", "txet": "OK" } ] })",
            "views/9981.json, view 'ok  ' (TButton): unknown key \"txet\"" },
        { 9982, R"({ "class": "TWindow", "subviews": [ { "class": "TNoSuchView" } ] })",
            "views/9982.json, view (TNoSuchView): the class TNoSuchView is not registered" },
        { 9983, R"({ "class": "TWindow", "id": "toolong" })", "views/9983.json" },
        { 9984, R"({ "class": "TWindow", "frame": [1, 2, 3] })", "\"frame\"" },
        { 9985, R"({ "class": "TButton" })", "views/9985.json: the root view is not a window" },
        { 9986, R"({ "class": "TWindow", "subviews": [ { "class": "TPopup", "items": ["a"], "current": 2 } ] })",
            "\"current\"" },
        { 9987, R"({ "class": "TWindow", )", "views/9987.json: not a JSON object" },
        { 9988, R"({ "class": "TWindow", "font": { "face": ["heavy"] } })", "unknown face" },
        { 9989, R"({ "class": "TWindow", "subviews": [ { "class": "TStaticText", "visible": "yes" } ] })",
            "\"visible\" must be true or false" },
        // Numbers far outside any integer are refused, never converted.
        { 9971, R"({ "class": "TWindow", "subviews": [ { "class": "TStaticText", "id": "stat", "userArea": 1e300 } ] })",
            "views/9971.json, view 'stat' (TStaticText): \"userArea\" must be a 32-bit integer" },
        { 9972, R"({ "class": "TWindow", "subviews": [ { "class": "TStaticText", "id": "stat", "frame": [1e300, 0, 10, 10] } ] })",
            "views/9972.json, view 'stat' (TStaticText): \"frame\"" },
        { 9973, R"({ "class": "TWindow", "id": "wind", "font": { "size": -1e300 } })",
            "views/9973.json, view 'wind' (TWindow): \"font\" \"size\"" },
        { 9974, R"({ "class": "TWindow", "subviews": [ { "class": "TStaticText", "userArea": 2147483648 } ] })",
            "\"userArea\" must be a 32-bit integer" },
        { 9975, R"({ "class": "TWindow", "id": "dlg ", "behaviors": ["TNoSuchBehavior"] })",
            "views/9975.json, view 'dlg ' (TWindow): the behavior class TNoSuchBehavior is not registered" },
    };
    for (const Case& c : cases) {
        WriteView(c.id, c.json);
        CMacException_AC error = BuildError(c.id);
        // Every bad resource yields the same error code, so the text checked next is what tells
        // the faults apart.
        EXPECT_EQ(error.GetError(), kViewResourceErr) << c.json;
        EXPECT_NE(error.GetMessage().find(c.mentions), std::string::npos) << error.GetMessage();
    }
    // No case writes 9979. An absent resource has its own code, distinct from one that exists but
    // cannot be built.
    EXPECT_EQ(BuildError(9979).GetError(), resNotFound);
}

TEST(ViewResources, DoCreateViewsBuildsIntoASuperviewAndCallsDoPostCreateBottomUp)
{
    vorltest::EnsureQtApplication();
    // Static because a member function of a local struct cannot use the enclosing function's
    // automatic variables.
    static std::vector<IDType> order;
    struct TOrderView : TView {
        // Returns the derived type, so a copy keeps the DoPostCreate that records.
        TOrderView* Clone() const override { return new TOrderView(*this); }
        void DoPostCreate(TDocument*) override { order.push_back(GetIdentifier()); }
    };
    // Has to come before the build: a class name that is not registered is refused, as case 9982
    // shows.
    RegisterViewClass<TOrderView>("TOrderView");
    WriteView(9978, R"({ "class": "TOrderView", "id": "outr", "frame": [0, 0, 100, 100],
        "subviews": [ { "class": "TOrderView", "id": "innr" }, { "class": "TOrderView", "id": "nxt " } ] })");
    TWindow window;
    // The views are built into the window, which frees its subviews, so root is not deleted here.
    TView* root = DoCreateViews(nullptr, &window, 9978);
    EXPECT_EQ(root->GetSuperView(), &window);
    // Children come first, in the order of the resource, and the parent last. A parent's
    // DoPostCreate can therefore rely on its subviews being finished.
    EXPECT_EQ(order, (std::vector<IDType> { MakeOSType("innr"), MakeOSType("nxt "), MakeOSType("outr") }));
    EXPECT_EQ(RegisteredViewTypeName("TOrderView"), typeid(TOrderView).name());
}
