// What a person sees of a transparent overlay in the template design
// window: a PNG frame with soft inner edges over a photo-coloured background
// object, the frame's edge blending into the colour beneath; compared with a
// golden image of the window surface (VORL_UPDATE_GOLDEN=1 writes it).

#include "layout/LayoutFile.h"
#include "layout/OverlayFiles.h"
#include "layout/TBackColorObject.h"
#include "layout/TLayoutView.h"
#include "layout/TTransparentOverlayObject.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"

#include "base/FixMath.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "layout/WindowGolden.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr short kLayoutWindowID = 9943;
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

// A 200 x 200 dark green frame: opaque for 20 pixels, fading out over the
// next 30, transparent inside.
void WriteSoftFrame(const std::string& path)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const int depth = std::min({ x, y, 199 - x, 199 - y });
            const int alpha = depth < 20 ? 255 : depth < 50 ? 255 * (50 - depth) / 30 : 0;
            image.setPixel(x, y, qRgba(20, 90, 40, alpha));
        }
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

TEST(TransparentOverlayWindow, SoftFrameOverAPhotoColour)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    ASSERT_TRUE(LoadMenus());
    ResetLayoutRecordClasses();
    const FSSpec savedGraphics = gOverlayFilesFSSpec;
    const std::string graphics = filetest::MakeFolders(filetest::Scratch("tran-window") + "/" + kGraphicsFolder);
    WriteSoftFrame(filetest::MakeFolders(graphics + "/FRAMES") + "/Soft.png");
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);

    std::unique_ptr<TWindow> window(NewTemplateWindow(kLayoutWindowID, nullptr));
    auto* view = dynamic_cast<TLayoutView*>(window->FindSubView(MakeOSType("layv")));
    ASSERT_NE(view, nullptr);
    view->SetViewSize(CLongPoint_AC(576, 720));
    TBackColorObject* photo = TBackColorObject::New(CLongRect_AC(X2Fix(20), X2Fix(20), X2Fix(220), X2Fix(220)));
    photo->SetConstants();
    photo->fColor = CRGBColor_AC(0xD8D8, 0xA0A0, 0x7878); // a skin tone
    view->AddObject(photo);
    TTransparentOverlayObject* frame
        = TTransparentOverlayObject::New(CLongRect_AC(X2Fix(20), X2Fix(20), X2Fix(220), X2Fix(220)));
    frame->SetConstants();
    frame->fGraphicFile.name[0] = 8;
    std::memcpy(frame->fGraphicFile.name + 1, "Soft.png", 8);
    frame->fCategory = TemplatePascalStr<32>("FRAMES");
    view->AddObject(frame);
    window->Show(true, true);
    window->ForceRedraw();
    window->UpdateWindow();

    const QImage surface = window->GetSurfaceImage().copy(0, 0, 260, 260).convertToFormat(QImage::Format_RGB32);
    // Where the page lies in the window: the background object's colour
    // shows in the frame's transparent middle.
    int left = -1, top = -1;
    for (int y = 0; y < surface.height() && left < 0; ++y)
        for (int x = 0; x < surface.width(); ++x)
            if ((surface.pixel(x, y) & 0xFFFFFF) == 0x145A28) {
                left = x;
                top = y;
                break;
            }
    ASSERT_GE(left, 0) << "the frame's opaque edge is shown";
    EXPECT_EQ(surface.pixel(left + 100, top + 100) & 0xFFFFFF, 0xD8A078u) << "the photo colour in the middle";
    // Half way through the fade (35 pixels in): half frame, half photo.
    const QRgb blend = surface.pixel(left + 35, top + 100);
    EXPECT_NEAR(qRed(blend), (20 + 0xD8) / 2, 6);
    EXPECT_NEAR(qGreen(blend), (90 + 0xA0) / 2, 6);
    EXPECT_NEAR(qBlue(blend), (40 + 0x78) / 2, 6);

    layouttest::ExpectGoldenSurface(surface, "transparent-overlay-window.png");

    window.reset();
    DeleteMenu(10);
    DeleteMenu(13);
    ResetLayoutRecordClasses();
    gOverlayFilesFSSpec = savedGraphics;
}

} // namespace
