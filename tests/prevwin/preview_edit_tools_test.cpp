// The preview window's 'edit' button: the shown preview view opens its edit
// tool window.

#include "PreviewWindowFixture.h"

#include "dropview/ChromaKeyToolWindows.h"

#include "framework/Controls.h"
#include "framework/Events.h"

namespace {

using namespace prevwintest;

// The edit tool window opened here is a window of its own, so this fixture closes it apart from
// the preview window. Tests that fail halfway are covered too, because the tear-down looks the
// window up by identifier and keeps no pointer.
class PreviewEditTools : public PreviewWindowTest {
protected:
    void TearDown() override
    {
        // The tool window refers to the preview view and the preview window, so it goes before the
        // base class tears down.
        if (TWindow* tools = FindWindowWithIdentifier(kEditToolWindowID))
            tools->Close();
        PreviewWindowTest::TearDown();
    }
};

TEST_F(PreviewEditTools, EditOpensTheToolWindowForTheShownView)
{
    TImageFileObject* shown = Add("edit.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(4, true); // the mode that shows Edit over one picture
    auto* preview = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(4)->FindSubView(kPreviewImageViewID));
    ASSERT_NE(preview, nullptr);
    TView* edit = window->FindSubView(MakeOSType("edit"));
    ASSERT_NE(edit, nullptr);

    // Nothing shown yet: only the message.
    preview->ResetView();
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(edit, &why)) << why;
    EXPECT_EQ(FindWindowWithIdentifier(kEditToolWindowID), nullptr);
    // Copied once, so that both iterators of the search belong to the same list.
    const auto messages = alerts.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Please select an image to edit first"), messages.end());

    preview->PreviewImage(shown, false);
    // The same button again: only the picture now shown makes the difference.
    ASSERT_TRUE(vorltest::ClickControl(edit, &why)) << why;
    auto* tools = dynamic_cast<TNewCKToolWindow*>(FindWindowWithIdentifier(kEditToolWindowID));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_EQ(tools->GetViewToAdjust(), preview);
    EXPECT_EQ(tools->GetDropView(), window);
    EXPECT_TRUE(preview->IsEditing());
    EXPECT_FALSE(Shown(MakeOSType("pmod")));
    EXPECT_FALSE(tools->FindSubView(MakeOSType("anvw"))->IsShown());
}

} // namespace
