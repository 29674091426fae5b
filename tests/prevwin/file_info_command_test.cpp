// The preview window's file-info command (1211), chosen in its Window menu:
// it opens the file-info window and fills it from the shown image.

#include "PreviewWindowFixture.h"

#include "preview/TPreviewImage.h"
#include "preview/TSelectImageWindow.h"

#include "framework/Controls.h"

#include <string>

namespace {

using namespace prevwintest;

TEST_F(PreviewWindowTest, FileInfoCommandShowsTheShownImagesNameAndSize)
{
    TImageFileObject* first = Add("A.JPG", SolidJPEG(30, 20, { 200, 0, 0 }));
    TImageFileObject* second = Add("B.JPG", SolidJPEG(300, 200, { 0, 200, 0 }));
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    auto* shown = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    ASSERT_NE(shown, nullptr);
    shown->PreviewImage(second, false);

    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cFileInfoWindow, &why)) << why;
    TFileInfoWindow* info = FindOpenFileInfoWindow();
    ASSERT_NE(info, nullptr);
    extras.push_back(info);
    EXPECT_TRUE(info->IsShown());
    CStr255_AC name;
    static_cast<TStaticText*>(info->FindSubView(MakeOSType("flnm")))->GetText(name);
    EXPECT_EQ(Utf8(name), "B.JPG");
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(MakeOSType("wdth")))->GetValue(), 300);
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(MakeOSType("hght")))->GetValue(), 200);

    // The open window is the one used again, refilled from the image now shown.
    shown->PreviewImage(first, false);
    ASSERT_TRUE(ChooseFromMenuBar(cFileInfoWindow, &why)) << why;
    EXPECT_EQ(FindOpenFileInfoWindow(), info);
    static_cast<TStaticText*>(info->FindSubView(MakeOSType("flnm")))->GetText(name);
    EXPECT_EQ(Utf8(name), "A.JPG");
}

} // namespace
