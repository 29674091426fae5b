// A print whose template holds a file overlay that follows the current
// category, with the category asked for: the operator's choice in the prompt
// is the category the overlay prints from; the category current before the
// print is current again afterwards; a cancel prints nothing.

#include "RequestTestSupport.h"

#include "editor/GraphicsFolderPrefs.h"
#include "layout/CurrentCategory.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TImageObject.h"

#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "prefs/CurrentPrinter.h"
#include "support/FrameworkResponders.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <QComboBox>
#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

using namespace jobtest;

namespace {

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

class OverlayCategoryPrompt : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        ASSERT_TRUE(LoadMenus());
        fSavedGraphics = gOverlayFilesFSSpec;
        fSavedPrefs = *getMySelectOverlayfolderPrefs();
        graphics = filetest::MakeFolders(vorltest::TestRoot() + "/App/" + kGraphicsFolder);
        for (const char* category : { "FRAMES", "BEACH" }) {
            const std::string folder = filetest::MakeFolders(graphics + "/" + category);
            QImage image(12, 12, QImage::Format_ARGB32);
            image.fill(qRgba(255, 0, 0, 128));
            ASSERT_TRUE(image.save(QString::fromStdString(folder + "/Frame.png"), "PNG"));
        }
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        setMySelectOverlayfolderPrefToFactoryDefaults(getMySelectOverlayfolderPrefs());
        getMyPrintingPrefs()->doPromptForFileOverlay = 1;
        getMyPrintingPrefs()->doPromptForEditableText = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        setMyPrinterType(9);
        WriteOverlaidTemplate(fTemplatesPath() + "/Overlaid");
        LinkTemplate(canvas, "Overlaid");
        setCurrentCategory(TemplatePascalStr<32>("FRAMES"));
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        setCurrentCategory(TemplatePascalStr<32>());
        *getMySelectOverlayfolderPrefs() = fSavedPrefs;
        gOverlayFilesFSSpec = fSavedGraphics;
        RequestFixture::TearDown();
    }

    std::string fTemplatesPath() const { return fTemplates->Path(); }

    // One image place and a page-size overlay of FRAMES/Frame.png that
    // follows the current category (kind 2).
    static void WriteOverlaidTemplate(const std::string& path)
    {
        std::unique_ptr<TImageObject> box(TImageObject::New(CLongRect_AC(X2Fix(10), X2Fix(36), X2Fix(80), X2Fix(200))));
        std::unique_ptr<TFileOverlayObject> overlay(
            TFileOverlayObject::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(360), X2Fix(504))));
        overlay->fGraphicFile.name[0] = 9;
        std::memcpy(overlay->fGraphicFile.name + 1, "Frame.png", 9);
        overlay->fCategory = TemplatePascalStr<32>("FRAMES");
        overlay->fOverlayKind = 2;
        CList_AC objects;
        objects.InsertLast(box.get());
        objects.InsertLast(overlay.get());
        WriteTemplateFile(path, objects);
    }

    short PrintCanvas()
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, 9);
        request.SetImageNumberToPrint(2);
        return request.Print();
    }

    // The category the job's file overlay was written with.
    std::string JobOverlayCategory(const std::string& name)
    {
        const auto job = ReadJob(name);
        EXPECT_TRUE(job.ok) << job.error;
        const auto found = std::find_if(job.objects.begin(), job.objects.end(),
                                        [](const vorltest::JobObjectRecord& r) { return r.tag == MakeOSType("fovl"); });
        if (found == job.objects.end() || found->descriptor.size() < 262)
            return "(none)";
        return std::string(reinterpret_cast<const char*>(&found->descriptor[231]), found->descriptor[230]);
    }

    std::string graphics;

private:
    FSSpec fSavedGraphics {};
    tSelectOverlayfolderPrefStruct fSavedPrefs;
};

TEST_F(OverlayCategoryPrompt, TheOverlayPrintsFromTheCategoryChosenAndTheOneBeforeComesBack)
{
    int posed = 0;
    SetModalResponder([&](TWindow* window) -> IDType {
        ++posed;
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("fold")));
        if (!popup)
            return MakeOSType("canc");
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            popup->GetItemText(item, text);
            if (text == CStr255_AC("BEACH")) {
                auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
                combo->setCurrentIndex(item - 1);
                emit combo->activated(item - 1);
            }
        }
        return MakeOSType("ok  ");
    });
    EXPECT_EQ(PrintCanvas(), 0);
    EXPECT_EQ(posed, 1);
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(JobOverlayCategory(names[0]), "BEACH");
    EXPECT_TRUE(fs::exists(spooler + "/" + kGraphicsFolder + "/BEACH/Frame.png"));
    EXPECT_EQ(std::string(getCurrentCategory().Bytes()), "FRAMES");
}

TEST_F(OverlayCategoryPrompt, ACancelPrintsNothing)
{
    vorltest::ModalResponderScope cancel(MakeOSType("canc"));
    EXPECT_EQ(PrintCanvas(), -1);
    EXPECT_EQ(cancel.Posed().size(), 1u);
    EXPECT_TRUE(Names(jobs).empty());
}

TEST_F(OverlayCategoryPrompt, ATemplateWithoutAFileOverlayAsksNothing)
{
    LinkTemplate(canvas, "Sheet");
    vorltest::ModalResponderScope cancel(MakeOSType("canc"));
    EXPECT_EQ(PrintCanvas(), 0);
    EXPECT_TRUE(cancel.Posed().empty());
    EXPECT_EQ(Names(jobs).size(), 1u);
}

} // namespace
