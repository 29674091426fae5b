// The drag-and-drop tool window (view 1204): its first panel, the panel
// popup's rules, what selecting a node shows in it, its place below the
// strip windows, its information panel, and the tools it gives the page.

#include "DropNodeFixture.h"

#include "dropview/TDragAndDropToolWindow.h"
#include "imaging/OffscreenPicture.h"

#include "framework/Menus.h"

using namespace droptest;

namespace {

// Packs four characters into one value with the first in the top byte. Each passes through UInt8
// before it is shifted, so a character above 127 is not sign-extended over the bytes beside it.
// The code must hold at least four characters.
IDType Id(const char* code)
{
    return IDType(UInt8(code[0])) << 24 | IDType(UInt8(code[1])) << 16 | IDType(UInt8(code[2])) << 8 | UInt8(code[3]);
}

std::string MenuItem(short menuID, short item)
{
    // A Pascal string: text[0] holds the length and the characters start at text + 1. Zeroing it
    // first makes the result an empty string if no text is written.
    Str255 text {};
    GetMenuItemText(GetMenu(menuID), item, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Opens the tool window through the page, as the program does, and finds the panel popup inside
// it. The tests then choose panels with Choose and read the outcome from the popup, from
// GetLastPanel and from the panels' positions. Both pointers are borrowed from the page's window
// and are not deleted here.
class DropToolWindowTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fPage->ShowToolWindow();
        fTools = dynamic_cast<TDragAndDropToolWindow*>(fPage->fToolWindow);
        ASSERT_NE(fTools, nullptr);
        fPanels = dynamic_cast<TPopup*>(fTools->FindSubView(kToolPanelPopupID));
        ASSERT_NE(fPanels, nullptr);
    }
    void Choose(short item)
    {
        // Setting the item is only half of a choice: the popup's event is handed to the tool
        // window by hand, and that is what makes it change panels.
        fPanels->SetCurrentItem(item, false);
        fTools->DoEvent(mPopupHit, fPanels, nullptr);
    }
    // Where a panel stands: at the place of 'dflt' when shown.
    bool PanelShown(const char* id) const
    {
        const TView* panel = fTools->FindSubView(Id(id));
        const TView* place = fTools->FindSubView(MakeOSType("dflt"));
        // Only the top left corner is compared, so panels of different sizes can share the place.
        // A missing panel counts as not shown.
        return panel && place && panel->GetFrame().left == place->GetFrame().left
            && panel->GetFrame().top == place->GetFrame().top;
    }
    TDragAndDropToolWindow* fTools { nullptr };
    TPopup* fPanels { nullptr };
};

TEST_F(DropToolWindowTest, PanelsFollowThePopupAndHidingGoesBackToTheFirst)
{
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("ddtw")), fTools);
    EXPECT_EQ(fTools->GetDropView(), fPage);
    EXPECT_EQ(fTools->GetLastPanel(), 2);
    EXPECT_EQ(fPanels->GetCurrentItem(), 2);
    EXPECT_TRUE(PanelShown("zmsh"));
    EXPECT_FALSE(PanelShown("ndin"));
    // The colour and keying panels are there.
    EXPECT_TRUE(fPanels->IsItemEnabled(5));
    EXPECT_TRUE(fPanels->IsItemEnabled(7));

    // A node without an image: only the information panel.
    TDropPreviewImage* empty = NewNode(CRect_AC(0, 0, 100, 100));
    // The field is set directly because SetSelected would switch the panel by itself, and the
    // refusal in Choose could then not be told apart.
    empty->fSelected = true;
    Choose(4);
    // Asked for panel 4, the popup falls back to item 1, while the last panel stays 2 and its view
    // keeps its place.
    EXPECT_EQ(fPanels->GetCurrentItem(), 1);
    EXPECT_EQ(fTools->GetLastPanel(), 2);
    EXPECT_TRUE(PanelShown("zmsh"));
    // Left selected, this node would hold the next choices to the information panel too.
    empty->fSelected = false;

    // The panel already shown: nothing, the colour-tuning window stays open.
    auto* tuning = new TWindow;
    tuning->SetIdentifier(MakeOSType("cotu"));
    // The popup stands at 1 here, but the last panel is still 2, so this choice counts as the
    // panel already shown.
    Choose(2);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("cotu")), tuning);
    // Another panel closes it.
    Choose(6);
    // The window is looked up again by its identifier; the old pointer must not be used once the
    // choice has closed it.
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("cotu")), nullptr);
    EXPECT_TRUE(PanelShown("rota"));
    EXPECT_FALSE(PanelShown("zmsh"));

    // Hidden on a panel, shown again on the first.
    fTools->Show(false, false);
    EXPECT_EQ(fTools->GetLastPanel(), 1);
    fPage->ShowToolWindow();
    EXPECT_TRUE(fTools->IsShown());
    EXPECT_EQ(fPanels->GetCurrentItem(), 1);
    EXPECT_TRUE(PanelShown("ndin"));
}

TEST_F(DropToolWindowTest, SelectingANodeSetsThePanelAndTheResizeMode)
{
    auto* resize = dynamic_cast<TPopup*>(fTools->FindSubView(MakeOSType("resi")));
    ASSERT_NE(resize, nullptr);
    // The fixture leaves the window on panel 2, which is also what the first selection must give.
    // Starting from panel 1 makes the change visible.
    fTools->Show(false, false); // on panel 1 now
    fPage->ShowToolWindow();

    // The last argument is the resize mode that the popup 'resi' must show: 2 for this node, 1 for
    // the empty one below.
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 100, 100), 2);
    node->LoadImage(NewImage("selected.jpg"), false);
    node->SetSelected(true);
    EXPECT_EQ(fPanels->GetCurrentItem(), 2);
    EXPECT_EQ(fTools->GetLastPanel(), 2);
    EXPECT_EQ(resize->GetCurrentItem(), 2);
    EXPECT_EQ(fTools->GetSelectedView(), node);

    node->SetSelected(false);
    TDropPreviewImage* empty = NewNode(CRect_AC(200, 0, 300, 100), 1);
    empty->SetSelected(true);
    EXPECT_EQ(fPanels->GetCurrentItem(), 1);
    EXPECT_EQ(resize->GetCurrentItem(), 1);
}

TEST_F(DropToolWindowTest, TheWindowStandsBelowTheThumbnailsAndThePrintToolbar)
{
    getMyPreviewPrefs()->thumbnailSize = 2;
    getMyPreviewPrefs()->level = 1;
    // The preferences are set while the window is already open, and nothing updates it before the
    // offset is read. In full: 238 + 222 = 460.
    EXPECT_EQ(fTools->GetOffset(), CPoint_AC(0, 460)); // 162 + 76, then 225 - 3
}

TEST_F(DropToolWindowTest, TheInformationPanelShowsTheNodeAndItsImage)
{
    ASSERT_TRUE(LoadMenus());
    const std::string sitting = fImages + "/Sitting";
    std::filesystem::create_directories(sitting);
    TImageFileObject* image = NewImage("Sitting/IMG_1.JPG");
    // The size is set by hand, so the width and height fields are checked against 3000 and 2000,
    // whatever the image file holds.
    image->SetFileSize(CPoint_AC(3000, 2000));
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 100, 100));
    node->SetNodeFileName(reinterpret_cast<const unsigned char*>("\006Node A"));
    node->LoadImage(image, false);
    // Marks the node as selected without the work of SetSelected, so the explicit UpdateInfo is
    // what fills the panel.
    node->fSelected = true;
    fTools->UpdateInfo();

    auto text = [&](const char* id) {
        CStr255_AC value;
        // A field that is missing, or of another class, gives an empty string, so the comparison
        // fails instead of the test crashing.
        if (auto* field = dynamic_cast<TStaticText*>(fTools->FindSubView(Id(id))))
            field->GetText(value);
        return value.ToUtf8();
    };
    EXPECT_EQ(text("ndfl"), "Node A");
    EXPECT_EQ(text("imfl"), "IMG_1.JPG");
    EXPECT_EQ(text("path"), "Sitting");
    EXPECT_EQ(text("widt"), "3000");
    EXPECT_EQ(text("heig"), "2000");
    EXPECT_EQ(MenuItem(2017, 1), "IMG_1.JPG");
    EXPECT_EQ(MenuItem(2017, 2), "Sitting");
    EXPECT_GE(CountMenuItems(GetMenu(2017)), 3);
    auto* thumbnail = dynamic_cast<TOffscreenPicture*>(fTools->FindSubView(MakeOSType("ofsc")));
    ASSERT_NE(thumbnail, nullptr);
    // Either outcome is accepted, as long as the panel agrees with the node: a picture when it has
    // a thumbnail, none when it has not.
    if (node->GetThumbNailImage()) {
        EXPECT_NE(thumbnail->GetOffscreen(), nullptr);
        EXPECT_NE(thumbnail->GetOffscreen(), node->GetThumbNailImage()) << "a copy of its own";
    } else {
        EXPECT_EQ(thumbnail->GetOffscreen(), nullptr);
    }
}

TEST_F(DropToolWindowTest, ThePanelChoosesThePagesTool)
{
    const std::pair<short, OSType> cases[] = {
        { 2, kZoomShiftTool }, { 3, kMoveTool },    { 4, kZoomTool },
        { 5, kColorAdjustTool }, { 7, kKeyingTool }, { 1, kPointerTool },
    };
    for (const auto& [item, tool] : cases) {
        // No event is sent here, unlike in Choose: the page's tool follows the popup's item alone.
        fPanels->SetCurrentItem(item, false);
        EXPECT_EQ(fPage->GetCurrentTool(), tool) << item;
    }
    fTools->Show(false, false);
    // Item 2 gave kZoomShiftTool while the window was open; hidden, the same item must leave the
    // page with the pointer.
    fPanels->SetCurrentItem(2, false);
    EXPECT_EQ(fPage->GetCurrentTool(), kPointerTool) << "hidden";
}

} // namespace
