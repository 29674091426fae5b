// A file overlay in the layout editor: a frame with a transparent centre
// over a blue background shows the blue through its centre on screen.

#include "editor/EditorEntry.h"
#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "layout/CurrentCategory.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TLayoutView.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "files/FinderInfo.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Takes whole points and gives the fixed-point rectangle that the layout objects use, so the frame
// placed in the template and the frame looked for on screen come from the same four numbers.
CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

TEST(FileOverlayWindow, TheBackgroundShowsThroughTheFramesCentre)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    ASSERT_TRUE(LoadMenus());
    vorltest::RecordingAlertPresenter alerts;
    // One display of a known size makes the placing of the design window independent of the
    // machine that runs the test.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    // The folder specs and the progress indicator are globals shared with other tests, so their
    // values are kept here and put back at the end.
    const FSSpec savedTemplates = gTemplateFSSpec;
    const FSSpec savedGraphics = gOverlayFilesFSSpec;
    TMyProgressIndicator* savedProgress = gProgressIndicator;
    gProgressIndicator = new TMyProgressIndicator;

    const std::string root = filetest::Scratch("overlay-window");
    const std::string templates = filetest::MakeFolders(root + "/TEMPLATES");
    const std::string frames = filetest::MakeFolders(root + "/VORL GRAPHICS FOLDER \xC6\x92/FRAMES");
    gTemplateFSSpec = filetest::FolderSpec(templates);
    // "/FRAMES" is seven characters long; cutting it off leaves the graphics folder itself, under
    // which the category is a subfolder.
    gOverlayFilesFSSpec = filetest::FolderSpec(frames.substr(0, frames.size() - 7));

    QImage graphic(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < graphic.height(); ++y)
        for (int x = 0; x < graphic.width(); ++x) {
            // The opaque red border is 40 pixels wide and leaves a centre of 220 x 120 with alpha
            // 0. That centre is yellow underneath, so drawing that ignored the alpha would show
            // yellow and not pass for the blue background.
            const bool edge = x < 40 || y < 40 || x >= 260 || y >= 160;
            graphic.setPixel(x, y, edge ? qRgba(255, 0, 0, 255) : qRgba(255, 255, 0, 0));
        }
    ASSERT_TRUE(graphic.save(QString::fromStdString(frames + "/Frame.png"), "PNG"));

    // A 576 x 720 point template: a blue page and the frame at (144, 144).
    {
        TLayoutView layout;
        layout.SetViewSize(CLongPoint_AC(576, 720));
        TBackColorObject* background = TBackColorObject::New(Points(0, 0, 576, 720));
        // Colour components run to 65535, so this is full blue and must come out as 0x0000FF in
        // the captured image.
        background->fColor = CRGBColor_AC(0, 0, 65535);
        layout.AddObject(background);
        // 444 - 144 = 300 and 344 - 144 = 200, the size of the graphic, so a fraction of this
        // rectangle is the same fraction of the picture.
        TFileOverlayObject* frame = TFileOverlayObject::New(Points(144, 144, 444, 344));
        // The name is a counted string: the first byte holds the length, 9, and the nine
        // characters follow it.
        frame->fGraphicFile.name[0] = 9;
        std::memcpy(frame->fGraphicFile.name + 1, "Frame.png", 9);
        frame->fCategory = TemplatePascalStr<32>("FRAMES");
        layout.AddObject(frame);
        CBufferStream_AC stream;
        layout.WriteTo(&stream);
        vorltest::WriteFileBytes(templates + "/Framed",
                                 std::vector<unsigned char>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()));
        const FSSpec file = filetest::ItemSpec(templates, "Framed");
        FInfo info {};
        info.fdType = kTemplateLayoutType;
        info.fdCreator = MakeOSType("ZARe");
        FSpSetFInfo(&file, &info);
    }

    gotoTemplateEditor(kTemplateLayoutType, filetest::ItemSpec(templates, "Framed"), nullptr);
    TDesignWindow* design = nullptr;
    // The window is recognised by its dynamic type; if several matched, the last in the list would
    // be taken.
    for (TWindow* window : GetWindowList())
        if (auto* found = dynamic_cast<TDesignWindow*>(window))
            design = found;
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    ASSERT_NE(view, nullptr);
    design->UpdateWindow();
    const QImage image = design->GetSurface()->grab().toImage();
    const std::string png = vorltest::TestRoot() + "/overlay-design-window.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    std::cout << "design window: " << png << std::endl;

    // The frame's place on screen: its real rectangle in the view's scale.
    CLongRect_AC place = Points(144, 144, 444, 344);
    // The rectangle is converted in place: from here on it holds view coordinates, no longer
    // layout points.
    view->Real2ViewRect(place);
    const CLongRect_AC frameInWindow = view->GetFrameInWindow();
    const CLongPoint_AC origin(frameInWindow.left, frameInWindow.top);
    // Takes a position as fractions of the frame, adds the view's origin in the window, and masks
    // off the alpha so that just red, green and blue are compared.
    auto colour = [&](double fx, double fy) {
        const int x = int(origin.h + place.left + fx * (place.right - place.left));
        const int y = int(origin.v + place.top + fy * (place.bottom - place.top));
        return image.pixel(x, y) & 0xFFFFFF;
    };
    EXPECT_EQ(colour(0.5, 0.5), 0x0000FFu) << "the blue shows through the centre";
    // 0.05 of 300 is 15 and, on the next line, 0.08 of 200 is 16; both lie inside the 40-pixel
    // border.
    EXPECT_EQ(colour(0.05, 0.5), 0xFF0000u) << "the frame is drawn";
    EXPECT_EQ(colour(0.5, 0.08), 0xFF0000u);

    // Clearing the changed mark first lets the window close without unsaved changes.
    view->SetChanged(false);
    design->Close();
    // The test's own indicator is deleted before the saved pointer replaces it, since nothing
    // would refer to it afterwards.
    delete gProgressIndicator;
    gProgressIndicator = savedProgress;
    gTemplateFSSpec = savedTemplates;
    gOverlayFilesFSSpec = savedGraphics;
    setCurrentCategory(TemplatePascalStr<32>());
    SetDisplayProvider(nullptr);
    DeleteMenu(10);
    DeleteMenu(13);
}

} // namespace
