// The preview window's commands on the sitting's images and Command-Delete.

#include "PreviewWindowFixture.h"

#include "preview/PreviewImageCommands.h"
#include "prefs/PanelControls.h"

#include "framework/Controls.h"
#include "files/Trash.h"
#include "framework/Events.h"

#include <fstream>

namespace {

using namespace prevwintest;

class PreviewImageCommands : public PreviewWindowTest {
protected:
    TImageFileObject* AddJPEG(const std::string& name) { return Add(name, SolidJPEG(60, 40, { 0, 0, 200 })); }
    TImageFileObject* Image(long index) { return handler.GetFileList()->GetImage(index); }
    std::vector<std::string> Names()
    {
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
    for (const char* typed : { "", ".", "..", "smith" }) {
        SetModalResponder([typed](TWindow* dialog) {
            SetPanelText(dialog, MakeOSType("name"), CStr255_AC(typed));
            return MakeOSType("ok  ");
        });
        window->DoMenuCommand(cRenameMarkedImages);
    }
    EXPECT_EQ(Names(), (std::vector<std::string> { "SMITH_JONES_1.JPG", "SMITH_2.jpg", "BROWN_3.jpg" }));
    EXPECT_TRUE(filetest::Exists(sitting + "/SMITH_JONES_1.JPG"));
    EXPECT_FALSE(filetest::Exists(sitting + "/JONES_1.jpg"));
    EXPECT_FALSE(filetest::Exists(sitting + "/._JONES_1.jpg"));
}

TEST_F(PreviewImageCommands, MarkingARangeStartsAtTheFirstImageWhenNoneIsShown)
{
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" })
        AddJPEG(name);
    ASSERT_NE(Open(), nullptr);
    long from = 0, to = 0, maximum = 0;
    SetModalResponder([&](TWindow* dialog) {
        from = GetPanelValue(dialog, MakeOSType("from"), 0);
        to = GetPanelValue(dialog, MakeOSType("toim"), 0);
        maximum = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("toim")))->GetMaximum();
        SetPanelValue(dialog, MakeOSType("from"), 2);
        SetPanelValue(dialog, MakeOSType("toim"), 3);
        return MakeOSType("ok  ");
    });
    window->DoMenuCommand(cMarkRange);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(maximum, 4);
    for (long i = 1; i <= 4; ++i)
        EXPECT_EQ(Image(i)->IsImageMarked(), i == 2 || i == 3) << i;
}

TEST_F(PreviewImageCommands, TaggedImagesAreMarkedAndUnmarked)
{
    AddJPEG("t1.jpg");
    AddJPEG("t2.jpg");
    AddJPEG("t3.jpg");
    ASSERT_NE(Open(), nullptr);
    std::ofstream(sitting + "/t2.xml") << "<x><marked>TRUE</marked></x>";
    std::ofstream(sitting + "/t3.xml") << "<x><marked>false</marked></x>";
    Image(3)->MarkImage(true);
    window->DoMenuCommand(cMarkTaggedImages);
    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 2);
    EXPECT_TRUE(Image(2)->IsImageMarked());
    window->DoMenuCommand(cUnmarkTaggedImages);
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
    window->DoSetupMenus();
    EXPECT_TRUE(IsCommandEnabled(cMarkRange));
}

TEST_F(PreviewImageCommands, CommandDeleteTrashesTheShownImageWithoutAsking)
{
    AddJPEG("keep.jpg");
    TImageFileObject* shown = AddJPEG("gone.jpg");
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID))->PreviewImage(shown, false);
    vorltest::RecordingAlertPresenter alerts;
    TToolboxEvent key;
    key.fEventRecord.what = keyDown;
    key.fEventRecord.message = 8 | (0x33 << 8);
    key.fEventRecord.modifiers = cmdKey;
    window->DoCommandKeyEvent(&key);
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(Names(), std::vector<std::string> { "keep.jpg" });
    EXPECT_FALSE(filetest::Exists(sitting + "/gone.jpg"));
    EXPECT_TRUE(filetest::Exists(HomeTrashPath() + "/files/gone.jpg"));
}

} // namespace
