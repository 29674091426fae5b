// The numeric size window (view 1116): an object's bounds in each unit,
// conversions between the units and their minimums, kept proportions and the
// rectangle read back in points.

#include "layout/TObjectSizeWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/Fields.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "layout/TMyObject.h"

#include "base/FixMath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

const IDType kFieldIDs[] = { MakeOSType("xloc"), MakeOSType("yloc"), MakeOSType("hsiz"), MakeOSType("vsiz") };

struct ObjectSizeWindowTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        window = dynamic_cast<TObjectSizeWindow*>(NewTemplateWindow(TObjectSizeWindow::kViewID, nullptr));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window)
            window->Close();
    }

    TFloatText* Field(int i) const { return dynamic_cast<TFloatText*>(window->FindSubView(kFieldIDs[i])); }
    double Value(int i) const
    {
        double value = 0;
        Field(i)->GetValue(value);
        return value;
    }
    std::string Text(int i) const
    {
        CStr255_AC text;
        Field(i)->GetText(text);
        return text.ToUtf8();
    }
    std::array<std::string, 4> Texts() const { return { Text(0), Text(1), Text(2), Text(3) }; }
    // The operator chooses a unit in the popup.
    void ChooseUnit(short unit)
    {
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("unit")));
        popup->SetCurrentItem(unit, false);
        window->DoEvent(mPopupHit, popup, nullptr);
    }

    TObjectSizeWindow* window { nullptr };
};

// Left 72, top 36, 144 x 72 points.
const CLongRect_AC kBounds(72, 36, 216, 108);

TEST_F(ObjectSizeWindowTest, ShowsTheBoundsInEachUnitAndConvertsBetweenThem)
{
    struct Case {
        short unit;
        std::array<std::string, 4> texts;
    };
    const Case cases[] = {
        { 2, { "1", "0.5", "2", "1" } },
        { 3, { "2.54", "1.27", "5.08", "2.54" } },
        { 1, { "72", "36", "144", "72" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        window->SetObject(nullptr, false, c.unit, kBounds, 300);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(window->GetUnit(), c.unit);
    }
    // Through the popup, in every direction (pixels to inches last: the
    // pixel minimum of the width must not hold the inch value at 14).
    window->SetObject(nullptr, false, 2, kBounds, 72);
    for (short unit : { 3, 1, 2, 1, 3, 2 }) {
        SCOPED_TRACE(unit);
        ChooseUnit(unit);
        EXPECT_EQ(Texts(), cases[unit == 2 ? 0 : unit == 3 ? 1 : 2].texts);
        CLongRect_AC read;
        short resolution = 0;
        window->GetLayoutSize(read, resolution);
        EXPECT_EQ(read, kBounds);
        EXPECT_EQ(resolution, 72);
    }
}

TEST_F(ObjectSizeWindowTest, WidthAndHeightKeepTheUnitsMinimum)
{
    // A 10 x 10 point object: 0.14 inches, 0.35 centimetres, 10 pixels.
    struct Case {
        short unit;
        std::string minimum;
    };
    for (const Case& c : { Case { 1, "14" }, Case { 2, "0.19" }, Case { 3, "0.5" } }) {
        SCOPED_TRACE(c.unit);
        window->SetObject(nullptr, false, c.unit, CLongRect_AC(0, 0, 10, 10), 72);
        EXPECT_EQ(Text(2), c.minimum);
        EXPECT_EQ(Text(3), c.minimum);
        EXPECT_EQ(Text(0), "0"); // the position has no minimum
    }
}

TEST_F(ObjectSizeWindowTest, KeptProportionsFollowTheObjectWhenAFieldIsLeft)
{
    std::unique_ptr<TMyObject> object(TMyObject::New(CLongRect_AC(0, 0, Long2Fix(144), Long2Fix(72))));
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("cspp")));
    TView* linked = window->FindSubView(MakeOSType("prop"));

    window->SetObject(object.get(), true, 2, kBounds, 72);
    EXPECT_TRUE(box->IsOn());
    EXPECT_TRUE(linked->IsShown());
    Field(2)->SetValue(4, false);
    window->DoEvent(mResignedTarget, Field(2), nullptr);
    EXPECT_EQ(Text(3), "2");
    Field(3)->SetValue(0.5, false);
    window->DoEvent(mResignedTarget, Field(3), nullptr);
    EXPECT_EQ(Text(2), "1");

    // The operator turns the box off: the fields are free.
    box->SetState(false, false);
    window->DoEvent(mCheckBoxHit, box, nullptr);
    EXPECT_FALSE(linked->IsShown());
    Field(2)->SetValue(3, false);
    window->DoEvent(mResignedTarget, Field(2), nullptr);
    EXPECT_EQ(Text(3), "0.5");

    // An object without area has no ratio to keep.
    std::unique_ptr<TMyObject> flat(TMyObject::New(CLongRect_AC(0, 0, Long2Fix(144), 0)));
    window->SetObject(flat.get(), true, 1, CLongRect_AC(0, 0, 144, 20), 72);
    Field(2)->SetValue(200, false);
    window->DoEvent(mResignedTarget, Field(2), nullptr);
    EXPECT_EQ(Text(3), "20");
}

TEST_F(ObjectSizeWindowTest, TypedValuesAreReadBackInWholePoints)
{
    struct Case {
        short unit;
        const char* left;
        const char* width;
        CLongRect_AC bounds;
    };
    const Case cases[] = {
        { 3, "2.54", "1.27", CLongRect_AC(72, 0, 108, 28) },
        // Halves go away from zero.
        { 1, "72.5", "14.5", CLongRect_AC(73, 0, 88, 28) },
        { 2, "0.5", "0.25", CLongRect_AC(36, 0, 54, 28) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        window->SetObject(nullptr, false, c.unit, CLongRect_AC(0, 0, 28, 28), 72);
        // Typed, not yet checked by the field.
        Field(0)->SetText(CStr255_AC(c.left), false);
        Field(2)->SetText(CStr255_AC(c.width), false);
        CLongRect_AC read;
        short resolution = 0;
        window->GetLayoutSize(read, resolution);
        EXPECT_EQ(read, c.bounds);
    }
}

} // namespace
