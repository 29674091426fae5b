// The preview window's commands on the sitting's images and Command-Delete.

#include "PreviewWindowFixture.h"

#include "preview/PreviewImageCommands.h"
#include "preview/TPreviewImage.h"
#include "preview/TThumbNailWindow.h"
#include "prefs/PanelControls.h"
#include "app/Vorl2000Application.h"
#include "support/OperatorClicks.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "framework/Controls.h"
#include "files/Trash.h"
#include "framework/Events.h"

#include <fstream>

namespace {

using namespace prevwintest;

// Each test adds small solid JPEGs to the sitting, opens the preview window and drives a command
// through the window itself, the menu bar or a key event. The outcome is read back from the
// handler's file list and, for renaming and deleting, from the disk as well.
class PreviewImageCommands : public PreviewWindowTest {
protected:
    TImageFileObject* AddJPEG(const std::string& name) { return Add(name, SolidJPEG(60, 40, { 0, 0, 200 })); }
    // Images count from 1. The list is asked afresh on each call, so after a deletion the same
    // index can stand for another image.
    TImageFileObject* Image(long index) { return handler.GetFileList()->GetImage(index); }
    std::vector<std::string> Names()
    {
        // Names come back in list order, so comparing them checks order and count as well as
        // spelling.
        std::vector<std::string> names;
        for (long i = 1; i <= handler.GetFileList()->GetSize(); ++i)
            names.push_back(Utf8(Image(i)->GetFileName()));
        return names;
    }
};

TEST_F(PreviewImageCommands, RenamingTheMarkedImagesPutsTheNameInFront)
{
    AddJPEG("JONES_1.jpg");
    AddJPEG("SMITH_2.jpg");
    AddJPEG("BROWN_3.jpg");
    Image(1)->MarkImage(true);
    Image(2)->MarkImage(true);
    ASSERT_NE(Open(), nullptr);
    // The first three entries must leave every name alone and keep the marks, or the fourth round
    // would have nothing to rename. With "smith", JONES_1.jpg becomes SMITH_JONES_1.JPG, while
    // SMITH_2.jpg, also marked, keeps its name because the prefix is already there. BROWN_3.jpg is
    // not marked and stays out of it.
    for (const char* typed : { "", ".", "..", "smith" }) {
        SetModalResponder([typed](TWindow* dialog) {
            SetPanelText(dialog, MakeOSType("name"), CStr255_AC(typed));
            return MakeOSType("ok  ");
        });
        // The application enables the item while images are marked; the
        // window carries the command out.
        window->DoMenuCommand(cRenameMarkedImages);
    }
    EXPECT_EQ(Names(), (std::vector<std::string> { "SMITH_JONES_1.JPG", "SMITH_2.jpg", "BROWN_3.jpg" }));
    EXPECT_TRUE(filetest::Exists(sitting + "/SMITH_JONES_1.JPG"));
    EXPECT_FALSE(filetest::Exists(sitting + "/JONES_1.jpg"));
    // No "._" companion may be left behind under the old name either.
    EXPECT_FALSE(filetest::Exists(sitting + "/._JONES_1.jpg"));
}

TEST_F(PreviewImageCommands, MarkingARangeStartsAtTheFirstImageWhenNoneIsShown)
{
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" })
        AddJPEG(name);
    ASSERT_NE(Open(), nullptr);
    // The zeros are values the dialog must not offer, so the checks below fail if it never comes
    // up.
    long from = 0, to = 0, maximum = 0;
    SetModalResponder([&](TWindow* dialog) {
        // The proposed range has to be read before it is overwritten with 2 and 3 further down.
        from = GetPanelValue(dialog, MakeOSType("from"), 0);
        to = GetPanelValue(dialog, MakeOSType("toim"), 0);
        maximum = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("toim")))->GetMaximum();
        SetPanelValue(dialog, MakeOSType("from"), 2);
        SetPanelValue(dialog, MakeOSType("toim"), 3);
        return MakeOSType("ok  ");
    });
    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cMarkRange, &why)) << why;
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(maximum, 4);
    // Both ends belong to the range: 2 to 3 marks images 2 and 3, and leaves 1 and 4 unmarked.
    for (long i = 1; i <= 4; ++i)
        EXPECT_EQ(Image(i)->IsImageMarked(), i == 2 || i == 3) << i;
}

TEST_F(PreviewImageCommands, TaggedImagesAreMarkedAndUnmarked)
{
    AddJPEG("t1.jpg");
    AddJPEG("t2.jpg");
    AddJPEG("t3.jpg");
    ASSERT_NE(Open(), nullptr);
    // The tag sits in an XML file with the image's base name. Both files are written after the
    // window opened, so the command has to pick up tags that appear later. Each temporary stream
    // closes at the end of its statement, which puts the text on disk before the command runs.
    std::ofstream(sitting + "/t2.xml") << "<x><marked>TRUE</marked></x>";
    std::ofstream(sitting + "/t3.xml") << "<x><marked>false</marked></x>";
    // Marked by hand although its tag says false. The count of 2 below is therefore t2 by its tag
    // plus t3 by hand; t1 has neither.
    Image(3)->MarkImage(true);
    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cMarkTaggedImages, &why)) << why;
    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 2);
    EXPECT_TRUE(Image(2)->IsImageMarked());
    ASSERT_TRUE(ChooseFromMenuBar(cUnmarkTaggedImages, &why)) << why;
    EXPECT_FALSE(Image(2)->IsImageMarked());
    EXPECT_TRUE(Image(3)->IsImageMarked()); // not tagged: left alone
}

TEST_F(PreviewImageCommands, EnablingFollowsTheImages)
{
    ASSERT_NE(Open(), nullptr);
    window->DoSetupMenus();
    EXPECT_TRUE(IsCommandEnabled(cCustomRotation));
    EXPECT_FALSE(IsCommandEnabled(cMarkRange));
    EXPECT_FALSE(IsCommandEnabled(cEmptyImageList));
    AddJPEG("one.jpg");
    // Enabling is worked out in DoSetupMenus, so it must run again after the list has changed.
    window->DoSetupMenus();
    EXPECT_TRUE(IsCommandEnabled(cMarkRange));
}

TEST_F(PreviewImageCommands, CommandDeleteTrashesTheShownImageWithoutAsking)
{
    AddJPEG("keep.jpg");
    // The image to delete is second in the list, so a command that took the first image instead of
    // the shown one would be caught.
    TImageFileObject* shown = AddJPEG("gone.jpg");
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID))->PreviewImage(shown, false);
    // Must exist before the key is sent, or an alert raised by the deletion would go unrecorded.
    vorltest::RecordingAlertPresenter alerts;
    TToolboxEvent key;
    key.fEventRecord.what = keyDown;
    // The low byte is the character code, 8 for backspace, and the next byte the virtual key code,
    // 0x33 for the Delete key; together 0x3308.
    key.fEventRecord.message = 8 | (0x33 << 8);
    key.fEventRecord.modifiers = cmdKey;
    window->DoCommandKeyEvent(&key);
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(Names(), std::vector<std::string> { "keep.jpg" });
    EXPECT_FALSE(filetest::Exists(sitting + "/gone.jpg"));
    // The file has to turn up in the trash, not merely vanish from the sitting.
    EXPECT_TRUE(filetest::Exists(HomeTrashPath() + "/files/gone.jpg"));
}

// Edit > Rotate Images… with the preview window in front, chosen from the menu
// and answered by clicks: the shown image is drawn turned at once and its
// thumbnail follows. The picture is 60 x 40, red on the left, blue on the
// right, so its size shows a quarter turn and its top-left corner the side.
class RotateImagesFromTheMenu : public PreviewImageCommands {
protected:
    void TearDown() override
    {
        if (window && IsOpen(window))
            window->Close(); // before the application goes
        window = nullptr;
        PreviewImageCommands::TearDown();
    }
    static imagefixtures::Bytes RedLeftBlueRight()
    {
        imagefixtures::JPEGOptions options;
        // Columns 0 to 29 are red and 30 to 59 blue, whatever the row. 230 against 0 leaves a wide
        // margin around the threshold of 128 used when the pixel is read back, so JPEG loss does
        // not matter.
        options.pixel = [](int x, int, unsigned char rgb[3]) {
            rgb[0] = x < 30 ? 230 : 0;
            rgb[1] = 0;
            rgb[2] = x < 30 ? 0 : 230;
        };
        return imagefixtures::MakeJPEG(60, 40, options);
    }
    TPreviewImage* ShownView() const
    {
        return dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    }
    // The operator answers the dialog: a click on each choice, then on Rotate.
    void Rotate(const char (&selection)[5], const char (&turn)[5])
    {
        bool posed = false;
        SetModalResponder([&](TWindow* dialog) -> IDType {
            // Stays false if no dialog came up or a different one did; checked after the command
            // returns.
            posed = dialog->FindSubView(MakeOSType("curi")) != nullptr;
            // The order counts: both choices must be set before the click on "ok  " ends the
            // dialog.
            for (IDType id : { MakeOSType(selection), MakeOSType(turn), MakeOSType("ok  ") }) {
                std::string why;
                EXPECT_TRUE(vorltest::ClickControl(dialog->FindSubView(id), &why)) << why;
            }
            return MakeOSType("canc"); // unless the click on Rotate ended the dialog
        });
        // The menu command goes to the window in front.
        window->Select();
        std::string why;
        EXPECT_TRUE(vorltest::ChooseCommand(cCustomRotation, &why)) << why;
        // The responder above refers to locals of this call, so it is replaced before they go out
        // of scope.
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        EXPECT_TRUE(posed);
    }
    struct Shown {
        // A size of zero means there was no offscreen picture, which the tests rule out before
        // comparing width and height.
        int width { 0 }, height { 0 };
        bool redTopLeft { false };
    };
    Shown ShownPicture() const
    {
        Shown shown;
        GWorldPtr world = ShownView()->GetPreviewOffscreen();
        if (!world)
            return shown;
        Rect bounds {};
        GetPortBounds(world, &bounds);
        shown.width = bounds.right - bounds.left;
        shown.height = bounds.bottom - bounds.top;
        PixMapHandle pixels = GetGWorldPixMap(world);
        // Points at the pixel two columns in and two rows down, at four bytes a pixel, which keeps
        // clear of the very edge. Rows are stepped by the pixmap's row bytes, since a row may be
        // longer than its visible pixels.
        const auto* corner = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pixels)) + 4 * 2
            + 2 * GetPixRowBytes(pixels);
        // Byte 1 is red and byte 3 blue. The red half gives about 230 and 0, hence true; the blue
        // half gives the reverse.
        shown.redTopLeft = corner[1] > 128 && corner[3] < 128; // A R G B
        return shown;
    }

    TVorl2000Application application; // the menu bar, serving the window in front
};

TEST_F(RotateImagesFromTheMenu, TheShownImageAndItsThumbnailTurn)
{
    TImageFileObject* first = Add("first.jpg", RedLeftBlueRight());
    TImageFileObject* other = Add("other.jpg", RedLeftBlueRight());
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    ShownView()->PreviewImage(first, false);
    ASSERT_EQ(first->GetOrientation(), 1); // wider than tall
    {
        // The starting point for the steps below: upright, wide and red on the left.
        const Shown shown = ShownPicture();
        ASSERT_GT(shown.width, shown.height);
        ASSERT_TRUE(shown.redTopLeft);
    }

    // The turns add up, so the steps depend on their order. The first image goes 0 + 90 = 90, then
    // 90 + 180 = 270, then 270 + 90 = 360, which is 0 again. The other one moves only in the last
    // step, from 0 to 90.
    const struct {
        const char* what;
        char selection[5];
        char turn[5];
        float first, other;
        bool wide; // the shown picture wider than tall
        bool redTopLeft;
    } steps[] = {
        // A quarter turn clockwise puts the red left half on top.
        { "current 90 CW", "curi", "90CW", 90, 0, false, true },
        // Half a turn more: red at the bottom.
        { "current 180", "curi", " 180", 270, 0, false, false },
        // All images a quarter turn: the shown one is upright again.
        { "all 90 CW", "alli", "90CW", 0, 90, true, true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Rotate(step.selection, step.turn);
        EXPECT_EQ(first->GetRotation(), step.first);
        EXPECT_EQ(other->GetRotation(), step.other);
        const Shown shown = ShownPicture();
        ASSERT_GT(shown.width, 0);
        EXPECT_EQ(shown.width > shown.height, step.wide);
        EXPECT_EQ(shown.redTopLeft, step.redTopLeft);
        // The view keeps a rotation of its own, which must agree with the image's after each turn.
        EXPECT_EQ(ShownView()->GetRotation(), step.first);
        EXPECT_EQ(ShownView()->GetImage(), first);
        // Orientation follows the turned picture: 1 while it is wide, 2 once a quarter turn makes
        // it 40 x 60.
        EXPECT_EQ(first->GetOrientation(), step.wide ? 1 : 2);
        EXPECT_EQ(other->GetOrientation(), step.other == 90 ? 2 : 1);
    }
}

// A turn chosen from the shown image's thumbnail popup: the preview shows
// the image turned at once, without a click on the thumbnail.
TEST_F(RotateImagesFromTheMenu, TheThumbnailPopupsTurnShowsInThePreviewAtOnce)
{
    TImageFileObject* first = Add("first.jpg", RedLeftBlueRight());
    Add("other.jpg", RedLeftBlueRight());
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    window->SetNumberOfFiles(2); // the sitting's strip
    ShownView()->PreviewImage(first, false);
    auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_NE(thumbnails->GetStrip(), nullptr);
    // Cell 1 belongs to the first image, the one being shown. Its popup is fetched once and used
    // for all three turns, so the cell has to outlive each of them.
    TView* cell = thumbnails->GetStrip()->GetCell(1);
    ASSERT_NE(cell, nullptr);
    auto* popup = dynamic_cast<TPopup*>(cell->FindSubView(kThumbNailPopupID));
    ASSERT_NE(popup, nullptr);

    // These turns add up as well: 90, then 90 + 180 = 270, then 270 + 270 = 540, which is 180. At
    // 180 the picture is wide again but upside down, with red on the right, so its top-left corner
    // is blue.
    const struct {
        short item;
        float rotation;
        bool wide;
        bool redTopLeft;
    } steps[] = {
        { kPopupRotate90, 90, false, true },
        { kPopupRotate180, 270, false, false },
        { kPopupRotate270, 180, true, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        std::string why;
        // Stops the test on failure, because the later rotations build on this one.
        ASSERT_TRUE(vorltest::ChoosePopupItem(popup, step.item, &why)) << why;
        EXPECT_EQ(first->GetRotation(), step.rotation);
        // PreviewImage is not called again after the popup, so the view must have redrawn on its
        // own.
        EXPECT_EQ(ShownView()->GetImage(), first);
        EXPECT_EQ(ShownView()->GetRotation(), step.rotation);
        const Shown shown = ShownPicture();
        ASSERT_GT(shown.width, 0);
        EXPECT_EQ(shown.width > shown.height, step.wide);
        EXPECT_EQ(shown.redTopLeft, step.redTopLeft);
    }
}

} // namespace
