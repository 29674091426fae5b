// Filling the drag-and-drop page: all and marked images, paging, reset and
// clear, the images in use, and captured images following the camera.

#include "DropPageFixture.h"

#include "sittings/ImageListTestSupport.h"

#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"
#include "layout/TNodeViewObject.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/CLongintList_AC.h"
#include "files/TFile.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

using namespace droptest;

namespace {

// Answers a small picture for every read; `failAfter` reads succeed, then none.
class PictureHandler : public imagelisttest::NamedImagesHandler {
public:
    // A refused read is not counted, so once the limit is reached later reads are refused too.
    // With failAfter 2 the reads at counts 0 and 1 succeed, and those from count 2 on return null.
    GWorldPtr GetPreviewImage() override
    {
        if (failAfter >= 0 && reads >= failAfter)
            return nullptr;
        ++reads;
        Rect bounds { 0, 0, 30, 40 };
        return myNewGWorld(&bounds);
    }
    // Thumbnails share the counter, so a thumbnail read also uses up one of the failAfter reads.
    GWorldPtr GetThumbnailImage() override { return GetPreviewImage(); }
    int reads { 0 };
    // A negative value means no limit.
    int failAfter { -1 };
};

// A page of four boxes over a handler whose image list the test fills itself. The tests either
// load pages directly or send the page the change notices through DoUpdate, then compare the image
// numbers in the boxes.
class DropPageFillingTest : public DropPageTest {
protected:
    void SetUp() override
    {
        DropPageTest::SetUp();
        // The preferences and the current canvas are global, so both are kept here before a test
        // changes them and put back in TearDown.
        fSavedPreview = *getMyPreviewPrefs();
        fSavedCanvas = getCurrentCanvas();
        // The global now points into this fixture. TearDown must set the old canvas again before
        // the fixture is destroyed, or the pointer would dangle.
        SetCurrentCanvas(&fCanvas);
        fImages = filetest::Scratch("Images");
        WriteTemplate(fTemplates + "/Four", { Image(0, 0, 1, 1), Image(1, 0, 1, 1), Image(0, 1, 1, 1), Image(1, 1, 1, 1) },
                      2, 2);
        fPage = NewPage();
        fPage->DrawViews(CRect_AC(0, 0, 288, 288), Named("Four"), false);
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        // The window exists only in tests that called InPreviewWindow. The page is taken out of it
        // before it closes.
        if (fWindow) {
            fWindow->RemoveSubView(fPage);
            fWindow->Close();
        }
        DropPageTest::TearDown();
        *getMyPreviewPrefs() = fSavedPreview;
        SetCurrentCanvas(fSavedCanvas);
    }

    // File names continue from the length of the list: with 6 images in it the next file is
    // IMG_7.jpg. After ClearFileList the names start at IMG_1.jpg again.
    void AddImages(int count)
    {
        for (int n = 0; n < count; ++n) {
            const std::string path
                = filetest::Touch(fImages + "/IMG_" + std::to_string(fHandler.GetFileList()->GetSize() + 1) + ".jpg");
            auto* file = new TFile();
            FSSpec fileSpec {};
            EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
            EXPECT_EQ(file->Specify(fileSpec), noErr);
            auto* image = new TImageFileObject();
            image->SetFile(file);
            fHandler.GetFileList()->InsertLast(image);
        }
    }
    // Image numbers start at 1, as in the boxes and in the expected values.
    TImageFileObject* ImageAt(long n) { return fHandler.GetFileList()->GetImage(n); }
    // Mode 3 fills from all images, mode 2 from the marked ones, and in mode 1 the paging calls do
    // nothing. The fixture's canvas is already the current one, so a change here counts from the
    // next load on.
    void Canvas(short mode, bool repeat)
    {
        fCanvas.templateInfo.templateMode1 = mode;
        fCanvas.templateInfo.repeatFiles = repeat ? 1 : 0;
    }
    // The image numbers the four nodes show; 0 for an empty node.
    std::vector<short> Shown() const
    {
        std::vector<short> shown;
        for (int n = 1; n <= 4; ++n) {
            TDropPreviewImage* node = Node(fPage, n);
            // A box missing from the page also gives 0, so the result cannot tell it from an empty
            // one.
            shown.push_back(node && node->GetImage() ? node->GetImageToPrint() : 0);
        }
        return shown;
    }
    // The page in a shown preview window, following the image list.
    void InPreviewWindow()
    {
        fWindow = new TWindow;
        fWindow->SetIdentifier(MakeOSType("prev"));
        fWindow->AddSubView(fPage);
        fWindow->Open();
        fHandler.SetStartSitting(true);
    }
    // Sends the two notices of a capture in their order: the arrival, then the insertion. The page
    // places an inserted image only after an arrival, so the insertion alone stands for an import.
    // The image must already be in the list.
    void Capture(long image)
    {
        fPage->DoUpdate(kNewCaptureArrived, nullptr, nullptr, nullptr);
        fPage->DoUpdate(kImageInserted, nullptr, ImageAt(image), nullptr);
    }

    PictureHandler fHandler;
    // Declared after fHandler, which it refers to, so that it is destroyed first.
    imagelisttest::CurrentHandlerScope fScope { fHandler };
    tNewCanvasSizesVersion14 fCanvas {};
    TDropView* fPage { nullptr };
    TWindow* fWindow { nullptr };
    std::string fImages;
    tPreviewPrefStruct fSavedPreview {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

// ---- Filling ---------------------------------------------------------------------------------------

TEST_F(DropPageFillingTest, PagesFillFromAllOrFromTheMarkedImages)
{
    struct Case {
        const char* what;
        short canvas;
        bool repeat;
        int images;
        std::vector<int> statics;
        std::vector<int> marked; // empty: none
        // The page to load or, when backFrom is set, the page the step back must reach.
        short page;
        short backFrom;          // 0: LoadPage(page) straight
        std::vector<short> shown;
    };
    // Twelve marked images make three pages of four: 3 to 6, 7 to 10 and 11 to 14. Stepping back
    // from page 3 must therefore show 7 to 10.
    std::vector<int> threeToFourteen;
    for (int n = 3; n <= 14; ++n)
        threeToFourteen.push_back(n);
    // Page 3 of four boxes starts at image 2 * 4 + 1 = 9. Of ten images only 9 and 10 are left for
    // it, and the other two boxes stay empty or, with repeat, start over at 1 and 2.
    const Case cases[] = {
        { "all, page 1", 3, false, 10, {}, {}, 1, 0, { 1, 2, 3, 4 } },
        { "all, page 3", 3, false, 10, {}, {}, 3, 0, { 9, 10, 0, 0 } },
        { "all, page 3, repeat", 3, true, 10, {}, {}, 3, 0, { 9, 10, 1, 2 } },
        { "all, image 2 static", 3, false, 10, { 2 }, {}, 1, 0, { 1, 3, 4, 5 } },
        { "all, images 2 and 3 static", 3, false, 10, { 2, 3 }, {}, 1, 0, { 1, 3, 4, 5 } },
        { "marked, repeat, three marked", 2, true, 5, {}, { 2, 3, 5 }, 1, 0, { 2, 3, 5, 2 } },
        { "marked, back from page 3", 2, false, 14, {}, threeToFourteen, 2, 3, { 7, 8, 9, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New image objects for each case, so that no mark or static role carries over from the
        // case before.
        fHandler.ClearFileList();
        AddImages(c.images);
        for (int n : c.statics)
            ImageAt(n)->MarkAsStaticImage(short(n));
        for (int n : c.marked)
            ImageAt(n)->MarkImage(true);
        Canvas(c.canvas, c.repeat);
        // Clearing empties the boxes but leaves the page number and fNextMarkedFile as they are,
        // so the latter is set back by hand.
        fPage->ClearTemplate();
        fPage->fNextMarkedFile = 1;
        if (c.backFrom) {
            // The state of page 3 is set directly, without loading the pages before it.
            fPage->fCurrentPage = c.backFrom;
            fPage->fNextMarkedFile = 14;
            fPage->LoadPreviousPage();
            EXPECT_EQ(fPage->fCurrentPage, c.page);
        } else {
            fPage->LoadPage(c.page);
        }
        EXPECT_EQ(Shown(), c.shown);
    }
    // A page that is only partly filled is no reason to beep.
    EXPECT_EQ(SysBeepCount(), 0);
}

TEST_F(DropPageFillingTest, AMarkedCanvasWithoutMarksBeepsAndLeavesTheNodes)
{
    AddImages(6);
    Canvas(3, false);
    fPage->LoadPage(1);
    Canvas(2, false);
    // Page 2 is asked for so that a wrong fill would show: the boxes must still hold 1 to 4 from
    // the load before.
    fPage->LoadPage(2);
    EXPECT_EQ(SysBeepCount(), 1);
    ASSERT_EQ(fAlerts.Messages().size(), 1u);
    EXPECT_NE(fAlerts.Messages()[0].find("This canvas requires images to be marked"), std::string::npos);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 3, 4 }));
}

TEST_F(DropPageFillingTest, CommandPeriodAsksAndStopKeepsTheFilledNodes)
{
    AddImages(10);
    Canvas(3, false);
    // Answer 1 stops the fill and answer 2 lets it go on.
    for (short answer : { 1, 2 }) {
        SCOPED_TRACE(answer);
        // The first round leaves image 1 in its box, which must not count for the second.
        fPage->ClearTemplate();
        // A presenter for each round, so that its list of alerts starts empty.
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(answer);
        EventRecord key {};
        key.what = keyDown;
        // The character is in the low byte of the message and the key code in the byte above it.
        key.message = '.' | (kVK_ANSI_Period << 8);
        key.modifiers = cmdKey;
        // The key is queued before the load begins, and the fill finds it once the first box is
        // filled. That is why stopping leaves 1, 0, 0, 0 and not an empty page.
        PostEventRecord(key);
        fPage->LoadPage(1);
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1036);
        const std::vector<short> expected = answer == 1 ? std::vector<short> { 1, 0, 0, 0 } : std::vector<short> { 1, 2, 3, 4 };
        EXPECT_EQ(Shown(), expected);
    }
}

TEST_F(DropPageFillingTest, ANodeThatCannotLoadEndsTheFill)
{
    AddImages(10);
    Canvas(3, false);
    // Each box takes one read, so boxes 1 and 2 get their pictures and the read for box 3 fails.
    fHandler.failAfter = 2;
    fPage->LoadPage(1);
    EXPECT_EQ(Shown()[0], 1);
    EXPECT_EQ(Shown()[1], 2);
    EXPECT_EQ(Node(fPage, 3)->GetPreviewOffscreen(), nullptr);
    EXPECT_EQ(Node(fPage, 4)->GetImage(), nullptr) << "the fill ended at the third node";
}

// ---- Paging ----------------------------------------------------------------------------------------

TEST_F(DropPageFillingTest, PagingBeepsAtEitherEndAndDragAndDropWithoutMarksDoesNothing)
{
    AddImages(8);
    Canvas(3, false);
    fPage->FillAsDefault();
    EXPECT_EQ(fPage->fCurrentPage, 1);
    EXPECT_EQ(fPage->fFirstDragDone, 1);
    fPage->LoadPreviousPage();
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 3, 4 }));

    fPage->LoadNextPage();
    EXPECT_EQ(fPage->fCurrentPage, 2);
    EXPECT_EQ(Shown(), (std::vector<short> { 5, 6, 7, 8 }));
    fPage->LoadNextPage();
    EXPECT_EQ(SysBeepCount(), 2) << "page 3 would start past image 8";
    EXPECT_EQ(fPage->fCurrentPage, 2);
    EXPECT_EQ(Shown(), (std::vector<short> { 5, 6, 7, 8 }));

    // In mode 1 neither call beeps or turns the page, so the count stays at 2 and the page at 2.
    Canvas(1, false);
    fPage->LoadNextPage();
    fPage->LoadPreviousPage();
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_EQ(fPage->fCurrentPage, 2);

    // All images while some are marked: the pages follow the marked images.
    Canvas(3, false);
    for (int n : { 2, 4, 6, 7, 8 })
        ImageAt(n)->MarkImage(true);
    // From page 0 the next page is page 1, which takes the first four of the five marked images.
    fPage->fCurrentPage = 0;
    fPage->LoadNextPage();
    EXPECT_EQ(Shown(), (std::vector<short> { 2, 4, 6, 7 }));
    fPage->LoadNextPage();
    // Page 2 by all images (5 to 8), then the marked fill: the last marked image first.
    EXPECT_EQ(Shown(), (std::vector<short> { 8, 6, 7, 8 }));
    fPage->LoadNextPage();
    EXPECT_EQ(SysBeepCount(), 3) << "five marked images make two pages";
    fPage->LoadPreviousPage();
    EXPECT_EQ(Shown(), (std::vector<short> { 2, 4, 6, 7 }));
}

// ---- Images in use ---------------------------------------------------------------------------------

TEST_F(DropPageFillingTest, TheImagesInUseGoBackIntoTheNodesInOrder)
{
    AddImages(6);
    CLongintList_AC longer;
    // One number more than there are boxes: the fifth, image 2, finds no place.
    for (long n : { 6, 5, 4, 3, 2 })
        longer.Insert(n);
    fPage->SetCurrentImagesUsed(&longer);
    EXPECT_EQ(Shown(), (std::vector<short> { 6, 5, 4, 3 }));
    // The list returned belongs to the caller, who must delete it.
    std::unique_ptr<CLongintList_AC> used(fPage->GetCurrentImagesUsed());
    ASSERT_EQ(used->GetSize(), 4);
    for (long n = 1; n <= 4; ++n)
        EXPECT_EQ(used->At(n), 7 - n);

    CLongintList_AC beyond;
    // The list has six images, so number 9 does not exist and box 2 keeps image 5. Boxes 3 and 4
    // have no entry in this list and keep 4 and 3.
    for (long n : { 1, 9 })
        beyond.Insert(n);
    fPage->SetCurrentImagesUsed(&beyond);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 5, 4, 3 }));
}

// ---- Reset and clear -------------------------------------------------------------------------------

TEST_F(DropPageFillingTest, ResetAsksAndReturnsToTheFirstStateClearKeepsThePage)
{
    AddImages(10);
    Canvas(3, false);
    fPage->FillAsDefault();
    fPage->LoadNextPage();
    // Values that differ from the first state, so that the reset at the end can be seen to change
    // them.
    fPage->fNextMarkedFile = 5;
    fPage->fAutoFillNode = Node(fPage, 2);

    // Answer 2 declines the reset, and the boxes and the page number stay.
    fAlerts.QueueAnswer(2);
    fPage->ResetTemplate();
    EXPECT_EQ(Shown(), (std::vector<short> { 5, 6, 7, 8 }));
    EXPECT_EQ(fPage->fCurrentPage, 2);

    fPage->ClearTemplate();
    EXPECT_EQ(Shown(), (std::vector<short> { 0, 0, 0, 0 }));
    EXPECT_EQ(fPage->fCurrentPage, 2);
    EXPECT_EQ(fPage->fNextMarkedFile, 5);

    // Fills the boxes again so that the confirmed reset has something to empty.
    fPage->LoadPage(2);
    fAlerts.QueueAnswer(1);
    fPage->ResetTemplate();
    // Two resets gave two alerts, so the clear between them asked nothing.
    ASSERT_EQ(fAlerts.Alerts().size(), 2u);
    EXPECT_EQ(fAlerts.Alerts()[1].alertID, 1003);
    EXPECT_EQ(Shown(), (std::vector<short> { 0, 0, 0, 0 }));
    EXPECT_EQ(fPage->fCurrentPage, 0);
    EXPECT_EQ(fPage->fNextMarkedFile, 1);
    EXPECT_EQ(fPage->fFirstDragDone, 0);
    EXPECT_EQ(fPage->fAutoFillNode, nullptr);
}

// ---- Following the camera --------------------------------------------------------------------------

TEST_F(DropPageFillingTest, CapturedImagesGoToTheNextBox)
{
    getMyPreviewPrefs()->enablePointAndShoot = 1;
    getMyPreviewPrefs()->findNextEmptyBox = 0;
    AddImages(8);
    InPreviewWindow();

    Capture(1);
    Capture(2);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 0, 0 }));
    Node(fPage, 3)->fSelected = true;
    Capture(3);
    Capture(4);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 4, 0 })) << "the selected node takes both";
    // A selected box would go on taking each capture in place of the next one.
    Node(fPage, 3)->fSelected = false;

    // An import is not a capture.
    fPage->DoUpdate(kImageInserted, nullptr, ImageAt(5), nullptr);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 4, 0 }));

    // Nothing while the progress window shows, and the change is not recorded.
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, 9003, CStr255_AC("Busy"), 0);
    ASSERT_TRUE(progress->IsVisible());
    fPage->DoUpdate(kNewCaptureArrived, nullptr, nullptr, nullptr);
    fPage->DoUpdate(kImageInserted, nullptr, ImageAt(6), nullptr);
    progress->Stop();
    // The arrival was recorded even while the window showed, but the insertion after it was not,
    // or the last change would be kImageInserted.
    EXPECT_EQ(fPage->GetLastChange(), kNewCaptureArrived);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 4, 0 }));

    // The next empty box, wrapping; every box filled: two beeps.
    getMyPreviewPrefs()->findNextEmptyBox = 1;
    // The search starts behind this box. Box 4 is empty too, yet image 7 goes to box 1. From there
    // boxes 2 and 3 are full, so image 8 goes to box 4.
    fPage->fAutoFillNode = Node(fPage, 4);
    Node(fPage, 4)->ResetView();
    Node(fPage, 1)->ResetView();
    Capture(7);
    EXPECT_EQ(Shown(), (std::vector<short> { 7, 2, 4, 0 })) << "wrapped to the first";
    Capture(8);
    EXPECT_EQ(Shown(), (std::vector<short> { 7, 2, 4, 8 }));
    ResetSysBeepCount();
    Capture(5);
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_EQ(Shown(), (std::vector<short> { 7, 2, 4, 8 }));
}

TEST_F(DropPageFillingTest, APrintedMarkedPageStepsBackAndOnlyPointAndShootFollows)
{
    // With this preference off the page ignores even a complete capture.
    getMyPreviewPrefs()->enablePointAndShoot = 0;
    AddImages(2);
    InPreviewWindow();
    Capture(1);
    EXPECT_EQ(Shown(), (std::vector<short> { 0, 0, 0, 0 }));

    // The step back goes from page 2 to page 1 but not below 0.
    for (short start : { 2, 0 }) {
        fPage->fCurrentPage = start;
        fPage->DoUpdate(1350, nullptr, fPage, nullptr);
        EXPECT_EQ(fPage->fCurrentPage, start ? start - 1 : 0);
    }
    fPage->fCurrentPage = 2;
    fPage->DoUpdate(1350, nullptr, nullptr, nullptr);
    EXPECT_EQ(fPage->fCurrentPage, 2) << "another page's";
}

} // namespace

// Two nested nodes numbered 1 and 2, two image places each: page p shows
// the marked images 2p - 1, 2p - 1, 2p and 2p; a numbered node whose marked
// image does not exist stays empty.
TEST_F(DropPageFillingTest, NumberedNestedNodesShowTheirMarkedImagesPageByPage)
{
    // The folder of the nested templates is global. It is put back before the first assertion,
    // because a failed ASSERT leaves the test at once.
    const FSSpec savedNodes = gNodeFSSpec;
    gNodeFSSpec = gTemplateFSSpec;
    WriteTemplate(fTemplates + "/Pair", { Image(0, 0, 0.5, 1), Image(0.5, 0, 0.5, 1) }, 1, 1);
    std::vector<TLayoutObject*> nodes;
    for (short mark : { 1, 2 }) {
        auto* node = new TNodeViewObject;
        // The nodes lie side by side, one inch wide each: number 1 at 0 and number 2 at 1 inch.
        node->INodeViewObject(InchBox(mark - 1.0, 0, 1, 1), Named("Pair"), nullptr);
        node->SetConstants();
        node->fMarkIndex = mark;
        nodes.push_back(node);
    }
    WriteTemplate(fTemplates + "/Numbered", nodes, 2, 1);
    fPage->DrawViews(CRect_AC(0, 0, 288, 144), Named("Numbered"), false);
    gNodeFSSpec = savedNodes;
    ASSERT_EQ(fPage->GetNumberNodes(), 4);

    AddImages(8);
    for (int n : { 2, 3, 5, 6, 8 })
        ImageAt(n)->MarkImage(true);
    Canvas(2, false);
    // The marked images in order are 2, 3, 5, 6 and 8. On page 2 node 1 takes the third, 5, and
    // node 2 the fourth, 6. On page 3 node 2 would need a sixth, so its two places show 0.
    const struct {
        short page;
        std::vector<short> shown;
    } cases[] = {
        { 1, { 2, 2, 3, 3 } },
        { 2, { 5, 5, 6, 6 } },
        { 3, { 8, 8, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Without this the empty places of page 3 could still show image 6 from page 2.
        fPage->ClearTemplate();
        fPage->LoadPage(c.page);
        EXPECT_EQ(Shown(), c.shown);
    }
}
