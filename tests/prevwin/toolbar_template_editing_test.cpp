// The print toolbar's edit menu opens the template editor in the preview
// window's place: item 4 on the current canvas's template, item 5 on the
// chroma-key template of the page. Closing the editor brings the preview
// window back, its page read again from the template saved.

#include "prevwin/PreviewWindowFixture.h"
#include "dropview/DropPageFixture.h"
#include "editor/DesignWindowFixture.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "editor/TDesignWindow.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "layout/DropViewPlacing.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"
#include "preview/TPrintToolbarWindow.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/FinderInfo.h"
#include "framework/Application.h"
#include "framework/Controls.h"

#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <memory>

using namespace prevwintest;

namespace {

namespace fs = std::filesystem;
using droptest::InchBox;

using editortest::DesignWindows;
using editortest::SetEditorFileType;

class ToolbarTemplateEditing : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        application = std::make_unique<TApplication>();
        fSaved = { gTemplateFSSpec, gTemplateFSSpec2, gNodeFSSpec, getChromaKeyTemplateSubFolderName(),
                   getCurrentCanvas(), gProgressIndicator };
        gProgressIndicator = new TMyProgressIndicator;
        const std::string root = filetest::Scratch("toolbar editing");
        fs::remove_all(root);
        templates = filetest::MakeFolders(root + "/TEMPLATES FOLDER \xC6\x92");
        ck = filetest::MakeFolders(root + "/CHROMAKEY TEMPLATES FOLDER \xC6\x92");
        wedding = filetest::MakeFolders(ck + "/Wedding");
        gTemplateFSSpec = filetest::FolderSpec(templates);
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        gNodeFSSpec = filetest::FolderSpec(filetest::MakeFolders(root + "/NODES"));
        // A 4 x 6 inch chroma-key template with one keyed image, and a
        // template of one image for the canvas (printed as a page, mode 3).
        TImageObject* keyed = TImageObject::New(InchBox(1, 1, 2, 1.5));
        keyed->fDoComposite = true;
        droptest::WriteTemplate(wedding + "/A", { keyed }, 4, 6);
        SetEditorFileType(wedding, "A", MakeOSType("tmp2"));
        droptest::WriteTemplate(templates + "/Wallet", { TImageObject::New(InchBox(1, 1, 2, 2)) }, 4, 6);
        SetEditorFileType(templates, "Wallet", MakeOSType("tmpl"));
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("A");
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        setCKDefaultFolder(CStr255_AC("WEDDING"));
        canvas = getThePrinterCanvas(1)[0];
        canvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Wallet");
        canvas.templateInfo.templateMode1 = 3;
        preview->level = 3;
    }

    void TearDown() override
    {
        for (TDesignWindow* design : DesignWindows()) {
            design->GetLayoutView()->SetChanged(false);
            design->SetWindowToShowOnReturn(nullptr);
            design->Close();
        }
        PreviewWindowTest::TearDown();
        delete gProgressIndicator;
        gTemplateFSSpec = fSaved.templates;
        gTemplateFSSpec2 = fSaved.ck;
        gNodeFSSpec = fSaved.nodes;
        setChromaKeyTemplateSubFolderName(fSaved.subFolder);
        SetCurrentCanvas(fSaved.canvas);
        gProgressIndicator = fSaved.progress;
        application.reset();
    }

    // The preview window on the canvas of the test (opening it takes the
    // printer's current canvas).
    TPreviewImageWindow* OpenOnCanvas()
    {
        TPreviewImageWindow* opened = Open();
        SetCurrentCanvas(&canvas);
        return opened;
    }

    // The operator's choice of an item of the toolbar's edit menu; false
    // when it is greyed.
    bool ChooseEditItem(short item, std::string* why = nullptr)
    {
        auto* toolbar = dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar());
        EXPECT_NE(toolbar, nullptr);
        auto* popup = toolbar ? dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop6"))) : nullptr;
        EXPECT_NE(popup, nullptr);
        return popup && vorltest::ChoosePopupItem(popup, item, why);
    }

    TDesignWindow* OnlyDesignWindow() const
    {
        const std::vector<TDesignWindow*> open = DesignWindows();
        return open.size() == 1 ? open.front() : nullptr;
    }

    // The image objects of the page of `mode`.
    short KeyedImagesOnThePage(short mode) const
    {
        DropPageForLayout* page = window->GetDropPage(mode);
        return page ? page->GetNumberOfCertainObject(kImageObjectTag) : -1;
    }

    std::unique_ptr<TApplication> application;
    std::string templates, ck, wedding;
    tNewCanvasSizesVersion14 canvas;

private:
    struct {
        FSSpec templates, ck, nodes;
        CStr255_AC subFolder;
        tNewCanvasSizesVersion14* canvas;
        TMyProgressIndicator* progress;
    } fSaved {};
};

// Item 5 in mode 5: the drop page's tool window closes and the preview
// window gives way to the editor on WEDDING/A, to come back when it closes
// with its page drawn from the template as saved.
TEST_F(ToolbarTemplateEditing, TheChromaKeyTemplateIsEditedInThePreviewsPlace)
{
    vorltest::StderrCapture log;
    ASSERT_NE(OpenOnCanvas(), nullptr);
    std::string why;
    EXPECT_FALSE(ChooseEditItem(5, &why)) << "a page without a chroma-key template";
    window->DoModeChange(5, true);
    ASSERT_EQ(KeyedImagesOnThePage(5), 1);
    TWindow* tools = Floating("ckto");

    ASSERT_TRUE(ChooseEditItem(5, &why)) << why;
    EXPECT_FALSE(IsOpen(tools));
    EXPECT_FALSE(window->IsShown());
    TDesignWindow* design = OnlyDesignWindow();
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->GetTitle().ToUtf8(), "CK Template Definition: A [100%]");
    EXPECT_EQ(design->GetWindowToShowOnReturn(), window);
    TLayoutView* view = design->GetLayoutView();
    EXPECT_EQ(view->GetLayoutType(), MakeOSType("tmp2"));
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 1);

    view->AddObject(TImageObject::New(InchBox(1, 3, 2, 1.5)));
    EXPECT_EQ(view->SaveChanges(false, false), kLayoutSaved);
    design->Close();
    EXPECT_TRUE(DesignWindows().empty());
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(KeyedImagesOnThePage(5), 2) << "the page is drawn again from the template saved";
    EXPECT_FALSE(gReloadTemplate);
    EXPECT_EQ(filetest::ItemsWithoutSidecars(wedding), std::vector<std::string> { "A" });
    EXPECT_EQ(log.Text().find("not available"), std::string::npos) << log.Text();
}

// Item 4 in mode 3 opens the canvas's template as a template; saved and
// closed, the preview window comes back with its page read again from it;
// closed unchanged, the page stays as it was.
TEST_F(ToolbarTemplateEditing, TheCanvassTemplateIsEditedAndThePageFollowsItsSave)
{
    ASSERT_NE(OpenOnCanvas(), nullptr);
    window->DoModeChange(3, true);
    ASSERT_EQ(KeyedImagesOnThePage(3), 1);
    std::string why;
    ASSERT_TRUE(ChooseEditItem(4, &why)) << why;
    TDesignWindow* design = OnlyDesignWindow();
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->GetTitle().ToUtf8(), "Template Definition: Wallet [100%]");
    EXPECT_EQ(design->GetLayoutView()->GetLayoutType(), MakeOSType("tmpl"));
    EXPECT_EQ(design->GetWindowToShowOnReturn(), window);
    EXPECT_FALSE(window->IsShown());

    design->GetLayoutView()->AddObject(TImageObject::New(InchBox(1, 3.5, 2, 2)));
    EXPECT_EQ(design->GetLayoutView()->SaveChanges(false, false), kLayoutSaved);
    design->Close();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(KeyedImagesOnThePage(3), 2);

    ASSERT_TRUE(ChooseEditItem(4, &why)) << why;
    ASSERT_NE(OnlyDesignWindow(), nullptr);
    OnlyDesignWindow()->Close();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(KeyedImagesOnThePage(3), 2);
}

// A template file that is gone (the canvas's for item 4, the page's for
// item 5) is said and opens nothing.
TEST_F(ToolbarTemplateEditing, AMissingTemplateFileOpensNothing)
{
    ASSERT_NE(OpenOnCanvas(), nullptr);
    window->DoModeChange(5, true);
    fs::remove(templates + "/Wallet");
    fs::remove(wedding + "/A");
    for (short item : { 4, 5 }) {
        SCOPED_TRACE(item);
        const std::size_t before = filetest::Messages(alerts).size();
        std::string why;
        ASSERT_TRUE(ChooseEditItem(item, &why)) << why;
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back(), "The template file could not be found.");
        EXPECT_TRUE(DesignWindows().empty());
        EXPECT_TRUE(window->IsShown());
    }
}

} // namespace
