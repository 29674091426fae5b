// The settings windows of the background colour object (1131) and the
// attribute object (1135): placement at the top right of the screen, the
// colour swatch and picker, Apply and Revert, and the one settings window a
// layout view keeps.

#include "layout/TAttributeObject.h"
#include "layout/TAttributeSettingsWindow.h"
#include "layout/TBackColorObject.h"
#include "layout/TBackColorSettingsWindow.h"
#include "layout/TLayoutView.h"

#include "app/ViewClassRegistration.h"
#include "base/FixMath.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"

#include "support/ColorPickerResponder.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The main display does not start at (0, 0).
const CLongRect_AC kScreen(100, 40, 1380, 1064);
const CLongRect_AC kObjectBounds(0, 0, Long2Fix(576), Long2Fix(720));

struct CodeRecorder : MDependable_AC {
    void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override { codes.push_back(code); }
    std::vector<long> codes;
};

struct SettingsWindowsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { kScreen }; });
    }
    void TearDown() override
    {
        for (TWindow* w : GetWindowList())
            if (dynamic_cast<TSettingsWindow*>(w))
                w->Close();
        SetDisplayProvider(nullptr);
    }

    template <class W>
    W* OpenFor(TLayoutObject* object, OSType tag, TView* ownerView = nullptr)
    {
        object->SetObjectSettings(ownerView ? ownerView : &owner);
        return dynamic_cast<W*>(FindWindowWithIdentifier(tag));
    }
    static void Press(TWindow* window, IDType id)
    {
        auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(id));
        ASSERT_NE(control, nullptr) << id;
        auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static void ClickSwatch(TWindow* window)
    {
        TView* swatch = window->FindSubView(MakeOSType("clor"));
        CLongPoint_AC where(2, 2);
        swatch->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }

    TView owner; // stands for the layout view
};

std::tuple<int, int, int> Rgb(const RGBColor& c)
{
    return { c.red, c.green, c.blue };
}

TEST_F(SettingsWindowsTest, OpenAtTheTopRightOfTheirScreenForTheirOwner)
{
    std::unique_ptr<TBackColorObject> background(TBackColorObject::New(kObjectBounds));
    std::unique_ptr<TAttributeObject> attributes(TAttributeObject::New(kObjectBounds));
    struct Case {
        TLayoutObject* object;
        OSType tag;
        CLongPoint_AC size; // of the view resource
    };
    for (const Case& c : { Case { background.get(), MakeOSType("bkco"), CLongPoint_AC(220, 132) },
                           Case { attributes.get(), MakeOSType("attr"), CLongPoint_AC(300, 176) } }) {
        SCOPED_TRACE(c.tag);
        auto* window = OpenFor<TSettingsWindow>(c.object, c.tag);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_TRUE(window->IsFloating());
        EXPECT_EQ(window->GetOwnerView(), &owner);
        EXPECT_EQ(window->GetFrame(), CLongRect_AC(1380 - c.size.h, 55, 1380, 55 + c.size.v));
        window->Close(); // as the layout view closes it before the next object's window opens
    }
}

TEST_F(SettingsWindowsTest, BackgroundColourIsPickedOnTheSwatchAndApplied)
{
    std::unique_ptr<TBackColorObject> object(TBackColorObject::New(kObjectBounds));
    const RGBColor start { 0x1000, 0x2000, 0x3000 };
    const RGBColor green { 0, 65535, 0 };
    object->fColor = start;
    CodeRecorder recorder;
    object->AddDependent(&recorder);
    auto* window = OpenFor<TBackColorSettingsWindow>(object.get(), MakeOSType("bkco"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rgb(window->GetWorkingColor()), Rgb(start));

    {
        vorltest::ColorPickerResponder cancel(std::nullopt);
        ClickSwatch(window);
        ASSERT_EQ(cancel.Pickers().size(), 1u);
        EXPECT_EQ(cancel.Pickers()[0].prompt, "Pick color");
        EXPECT_EQ(cancel.Pickers()[0].where.h, 100);
        EXPECT_EQ(cancel.Pickers()[0].where.v, 100);
        EXPECT_EQ(Rgb(cancel.Pickers()[0].start), Rgb(start));
    }
    EXPECT_EQ(Rgb(window->GetWorkingColor()), Rgb(start));
    {
        vorltest::ColorPickerResponder pick(green);
        ClickSwatch(window);
        ASSERT_EQ(pick.Pickers().size(), 1u);
    }
    EXPECT_EQ(Rgb(window->GetWorkingColor()), Rgb(green));
    // The swatch shows the working colour.
    window->UpdateWindow();
    const CLongRect_AC swatch = window->FindSubView(MakeOSType("clor"))->GetFrameInWindow();
    const QImage shown = window->GetSurfaceImage();
    EXPECT_EQ(shown.pixel((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2), qRgb(0, 255, 0));

    // Nothing reaches the object before Apply; Revert does nothing.
    Press(window, MakeOSType("rvrt"));
    EXPECT_EQ(Rgb(object->fColor), Rgb(start));
    EXPECT_TRUE(recorder.codes.empty());

    dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("notp")))->SetState(true, false);
    Press(window, MakeOSType("appl"));
    EXPECT_EQ(Rgb(object->fColor), Rgb(green));
    EXPECT_EQ(object->fNotpFlag, 1);
    EXPECT_EQ(recorder.codes, std::vector<long> { 1000 });
    EXPECT_TRUE(window->IsVisible()); // Apply leaves the window open
}

TEST_F(SettingsWindowsTest, AttributeWindowShowsAndAppliesTheSettings)
{
    std::unique_ptr<TAttributeObject> object(TAttributeObject::New(kObjectBounds));
    CodeRecorder recorder;
    object->AddDependent(&recorder);
    auto export_ = [&](const char* key) { return object->CreateObjectDictionary(CRect_AC()).value(key).toString(); };

    // A new object (fitting method 0) applied unchanged still resizes to fit.
    auto* window = OpenFor<TAttributeSettingsWindow>(object.get(), MakeOSType("attr"));
    ASSERT_NE(window, nullptr);
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("rsze")));
    Press(window, MakeOSType("appl"));
    EXPECT_EQ(export_("ckTemplateResizeMethod"), "resizeTofit");
    EXPECT_EQ(export_("saveCKTemplateAsIs"), "NO");

    popup->SetCurrentItem(1, false);
    dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("asis")))->SetState(true, false);
    dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("orig")))->SetState(true, false);
    Press(window, MakeOSType("rvrt"));
    EXPECT_EQ(export_("ckTemplateResizeMethod"), "resizeTofit");
    Press(window, MakeOSType("appl"));
    EXPECT_EQ(export_("ckTemplateResizeMethod"), "crop");
    EXPECT_EQ(export_("saveCKTemplateAsIs"), "YES");
    EXPECT_EQ(export_("saveOriginalAsIs"), "YES");
    EXPECT_EQ(export_("saveScaledOriginalForWeb"), "NO");
    EXPECT_EQ(object->fSaveOriginalAsIs, 1);
    EXPECT_EQ(recorder.codes, (std::vector<long> { 1000, 1000 }));
    window->Close();

    // Opened again, the window shows what the object holds.
    object->fSaveScaledOriginalForWeb = 1;
    object->fSaveCKTemplateAsIs = 0;
    window = OpenFor<TAttributeSettingsWindow>(object.get(), MakeOSType("attr"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("rsze")))->GetCurrentItem(), 1);
    const std::pair<IDType, bool> boxes[] = { { MakeOSType("asis"), false }, { MakeOSType("igno"), true },
                                              { MakeOSType("orig"), true } };
    for (const auto& [id, on] : boxes)
        EXPECT_EQ(dynamic_cast<TCheckBox*>(window->FindSubView(id))->IsOn(), on) << id;
}

TEST_F(SettingsWindowsTest, LayoutViewKeepsOneSettingsWindowAndClosesItWithItsObject)
{
    vorltest::UseTestResources();
    ASSERT_TRUE(LoadMenus()); // the view installs its menus
    std::unique_ptr<TWindow> layoutWindow(NewTemplateWindow(9943, nullptr)); // a scroller with a layout view
    auto* view = dynamic_cast<TLayoutView*>(layoutWindow->FindSubView(MakeOSType("layv")));
    ASSERT_NE(view, nullptr);
    view->SetViewSize(CLongPoint_AC(576, 720));
    TBackColorObject* background = TBackColorObject::New(kObjectBounds);
    TAttributeObject* attributes = TAttributeObject::New(kObjectBounds);
    view->AddObject(background);
    view->AddObject(attributes);
    view->SetChanged(false);

    // Apply marks the layout changed through the view.
    auto* colourWindow = OpenFor<TBackColorSettingsWindow>(background, MakeOSType("bkco"), view);
    ASSERT_NE(colourWindow, nullptr);
    EXPECT_EQ(view->GetObjectSettingsWindow(), colourWindow);
    EXPECT_EQ(colourWindow->GetOwnerView(), view);
    {
        vorltest::ColorPickerResponder pick(RGBColor { 0, 0, 65535 });
        ClickSwatch(colourWindow);
    }
    Press(colourWindow, MakeOSType("rvrt"));
    EXPECT_FALSE(view->IsChanged());
    Press(colourWindow, MakeOSType("appl"));
    EXPECT_EQ(background->fColor.blue, 65535);
    EXPECT_TRUE(view->IsChanged());

    // Another object's settings take the place of the open window.
    attributes->SetObjectSettings(view);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("bkco")), nullptr);
    TWindow* attributeWindow = FindWindowWithIdentifier(MakeOSType("attr"));
    ASSERT_NE(attributeWindow, nullptr);
    EXPECT_EQ(view->GetObjectSettingsWindow(), attributeWindow);
    // Closed by the operator, it is no longer the view's.
    attributeWindow->Close();
    EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr);

    // Deleting an object closes the settings window of its kind only.
    background->SetObjectSettings(view);
    view->DelObject(attributes);
    EXPECT_NE(FindWindowWithIdentifier(MakeOSType("bkco")), nullptr);
    view->DelObject(background);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("bkco")), nullptr);
    EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr);
    delete attributes;

    // The view goes with an open settings window: the window goes too.
    view->AddObject(background);
    background->SetObjectSettings(view);
    ASSERT_NE(FindWindowWithIdentifier(MakeOSType("bkco")), nullptr);
    layoutWindow.reset();
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("bkco")), nullptr);
    DeleteMenu(10);
    DeleteMenu(13);
}

} // namespace
