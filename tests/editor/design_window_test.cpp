// The layout editor's frame: the page size dialog's units, new layouts from
// the main window's utilities popup, the design window on its screen with the
// editor's menus, clicks beside the page, opening template files (moved,
// deleted and cut ones among them), saving (the question, the save dialog,
// the warning, a write that fails half-way) and what the window shows.

#include "editor/EditorEntry.h"
#include "editor/TDesignWindow.h"
#include "editor/TLayoutSizeWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/Fields.h"
#include "foundation/ProgressIndicator.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "print/view/NodePages.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "files/FinderInfo.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "DesignWindowFixture.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using editortest::DesignFoldersTest;
using editortest::DesignWindows;
using editortest::SetEditorFileType;
using filetest::FolderSpec;
using filetest::ItemSpec;

// Taking the literal by reference to an array of five makes the compiler refuse a code that isn't
// exactly four characters plus the closing zero; shorter codes are padded with blanks, as in "ok
// ".
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

std::string Title(TWindow* window)
{
    return window->GetTitle().ToUtf8();
}

// A file that can't be opened reads as an empty string and not as an error, so callers check the
// size before they rely on the contents.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement; a
// caller may read or open it at once. An existing file is replaced, not appended to.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A template file as the Finder knows it: type 'tmpl', creator 'ZARe'.
void WriteTemplate(const std::string& folder, const std::string& name, const std::string& bytes)
{
    WriteAll(folder + "/" + name, bytes);
    SetEditorFileType(folder, name, kTemplateLayoutType);
}

// Tells whether this process still has a descriptor on the file, by following the links that Linux
// keeps in /proc/self/fd. The comparison is by text, so the path must be absolute and must not
// itself go through a symbolic link.
bool HoldsOpen(const std::string& path)
{
    const std::string folder = "/proc/self/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Descriptors can vanish while the folder is being walked, the iterator's own among them.
        // With the error code the call returns an empty path then, which matches nothing, instead
        // of throwing.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == path)
            return true;
    }
    return false;
}

// Object rectangles are held in fixed-point numbers with 16 fraction bits, so 72 points become 72
// * 65536. Page sizes given to SetViewSize are plain whole points and must not go through this.
CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// A layout file as the writer makes it: a page of `width` x `height` points
// with a background object of `colour` over each rectangle.
std::string LayoutBytes(long width, long height, const std::vector<CLongRect_AC>& backgrounds,
                        const CRGBColor_AC& colour)
{
    // A view without a window is enough to write a layout, so the bytes come from the same WriteTo
    // that saves a real one.
    TLayoutView view;
    view.SetViewSize(CLongPoint_AC(SInt32(width), SInt32(height)));
    for (const CLongRect_AC& r : backgrounds) {
        TBackColorObject* object = TBackColorObject::New(r);
        object->fColor = colour;
        view.AddObject(object);
    }
    CBufferStream_AC stream;
    view.WriteTo(&stream);
    // The size is passed along because the layout is binary: a string built from the pointer alone
    // would end at the first zero byte.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), std::size_t(stream.GetSize()));
}

// Drives the editor the way the main window does: ChooseUtility poses the popup's dialogs,
// responders set up beforehand answer them, and the tests then look at the design windows left
// open. The responders must exist before the call that poses a dialog, since that call returns
// after the dialog has been answered.
class DesignWindowTest : public DesignFoldersTest {
protected:
    DesignWindowTest()
        : DesignFoldersTest("design")
    {
    }

    void SetUp() override
    {
        DesignFoldersTest::SetUp();
        // A fatal failure inside the base class's SetUp leaves just that function, so it has to be
        // asked for here before the folders are used.
        if (HasFatalFailure())
            return;
        // The current version outlives a single test, so each one starts from 0 and doesn't depend
        // on what an earlier one loaded or saved.
        setCurrentLayoutVersion(0);
        // A folder beside the templates folder, for the test that a template is looked up by name
        // and not by the folder in its FSSpec.
        fOther = filetest::MakeFolders(fRoot + "/ELSEWHERE");
    }
    void TearDown() override
    {
        // The design windows go before the main window they may return to.
        CloseDesignWindows();
        // Null when the test never used the popup, which delete accepts. The base class goes last,
        // the reverse of SetUp.
        delete fMainWindow;
        DesignFoldersTest::TearDown();
    }

    // The main window's utilities popup, item `item` chosen while 'setu' is
    // held (the popup answers as 'setu' then).
    void ChooseUtility(short item)
    {
        // The main window is made on first use and kept, so a test can choose several items in
        // turn from the same popup.
        if (!fMainWindow)
            fMainWindow = NewTemplateWindow(1000, nullptr);
        auto* popup = dynamic_cast<TPopup*>(fMainWindow->FindSubView(Id("pop3")));
        // This leaves just the helper, not the calling test; the caller notices through the number
        // of design windows or posed dialogs.
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->IsItemEnabled(item));
        popup->SetIdentifier(Id("setu"));
        popup->SetCurrentItem(item, false);
        // The item is set without an event, so the hit is sent by hand, with the popup as its
        // source.
        fMainWindow->DoEvent(mPopupHit, popup, nullptr);
        // Without this the next call would look for 'pop3' in vain and fail at the check above.
        popup->SetIdentifier(Id("pop3"));
    }

    // Chooses the template item, answers "create new" and then accepts the proposed page size.
    // Gives null unless exactly one design window is open afterwards, so call it with none open
    // and check the result.
    TDesignWindow* NewTemplateFromUtilities()
    {
        vorltest::ModalResponderScope answers({ Id("crnw"), Id("ok  ") });
        ChooseUtility(4);
        const std::vector<TDesignWindow*> open = DesignWindows();
        return open.size() == 1 ? open.front() : nullptr;
    }

    std::string fOther;
    // Made by ChooseUtility when first needed and deleted in TearDown.
    TWindow* fMainWindow { nullptr };
    vorltest::RecordingAlertPresenter fAlerts;
};

// ---- Page size dialog ------------------------------------------------------------------------

TEST_F(DesignWindowTest, PageSizeDialogConvertsBetweenUnitsAndReadsPoints)
{
    struct Case {
        double value;    // entered in inches
        short newUnit;   // chosen in the width popup
        std::string shown;
        long points;     // GetLayoutSize's width
    };
    // Each value is entered in inches: 10 * 2.54 = 25.4 cm and 10 * 72 = 720 points; 8 * 72 = 576,
    // the same number in pixels and in points; 7.5 * 72 = 540. Changing the unit must alter the
    // number shown but not the size of the page.
    const Case cases[] = {
        { 10, kLayoutUnitCentimeters, "25.4", 720 },
        { 8, kLayoutUnitPixels, "576", 576 },
        { 7.5, kLayoutUnitInches, "7.5", 540 }, // the unit already shown: nothing changes
    };
    for (const Case& c : cases) {
        // A new dialog for each row, since the conversion starts from the unit shown before and
        // every row counts on inches.
        auto* window = dynamic_cast<TLayoutSizeWindow*>(NewTemplateWindow(TLayoutSizeWindow::kViewID, nullptr));
        ASSERT_NE(window, nullptr);
        auto* width = dynamic_cast<TFloatText*>(window->FindSubView(Id("hsiz")));
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(Id("hpop")));
        ASSERT_TRUE(width && popup);
        EXPECT_EQ(popup->GetCurrentItem(), kLayoutUnitInches);
        width->SetValue(c.value, false);
        popup->SetCurrentItem(c.newUnit, false);
        // The hit is what makes the window convert the number; setting the item alone leaves the
        // text as it was.
        window->DoEvent(mPopupHit, popup, nullptr);
        CStr255_AC text;
        width->GetText(text);
        EXPECT_EQ(text.ToUtf8(), c.shown) << c.value;
        EXPECT_EQ(window->GetWidthUnit(), c.newUnit);
        CLongPoint_AC size;
        // Starts at 0 so that the 72 expected below shows that GetLayoutSize filled it in.
        short resolution = 0;
        window->GetLayoutSize(size, resolution);
        EXPECT_EQ(size.h, c.points) << c.value;
        EXPECT_EQ(resolution, 72);
        window->Close();
    }

    // 20 cm is 566.93 points: 567; a height in pixels stays as it is.
    auto* window = dynamic_cast<TLayoutSizeWindow*>(NewTemplateWindow(TLayoutSizeWindow::kViewID, nullptr));
    // No hit is sent here, so 20 is not converted but read directly as centimeters: 20 / 2.54 * 72
    // = 566.93. Had it been taken for inches, the width would be 1440. Width and height have units
    // of their own, which is why the two popups differ.
    dynamic_cast<TPopup*>(window->FindSubView(Id("hpop")))->SetCurrentItem(kLayoutUnitCentimeters, false);
    dynamic_cast<TFloatText*>(window->FindSubView(Id("hsiz")))->SetValue(20, false);
    dynamic_cast<TPopup*>(window->FindSubView(Id("vpop")))->SetCurrentItem(kLayoutUnitPixels, false);
    dynamic_cast<TFloatText*>(window->FindSubView(Id("vsiz")))->SetValue(300, false);
    CLongPoint_AC size;
    short resolution = 0;
    window->GetLayoutSize(size, resolution);
    EXPECT_EQ(size, CLongPoint_AC(567, 300));
    window->Close();
}

// ---- New layouts and the window ----------------------------------------------------------------

TEST_F(DesignWindowTest, UtilitiesPopupOpensNewTemplatesAndNodesOfTheDefaultSize)
{
    // One choice in the popup: the answers go to the dialogs in the order they are posed, and the
    // fields after `opens` count only when a window is expected.
    struct Case {
        short item;
        std::vector<IDType> answers;
        bool opens;
        OSType kind;
        CLongPoint_AC page; // h width, v height
        IDType identifier;
        const char* title;
    };
    // The default template is 720 x 576 points (10 x 8 inches), the default node 360 x 504 (5 x 7
    // inches). The last two rows cancel at the size dialog and at the first dialog.
    const Case cases[] = {
        { 4, { Id("crnw"), Id("ok  ") }, true, kTemplateLayoutType, CLongPoint_AC(720, 576), Id("tmpd"),
          "Template Definition: Untitled [100%]" },
        { 3, { Id("crnw"), Id("ok  ") }, true, kNodeLayoutType, CLongPoint_AC(360, 504), Id("nodd"),
          "Node Definition: Untitled [100%]" },
        { 4, { Id("crnw"), Id("canc") }, false, 0, {}, 0, "" },
        { 3, { Id("canc") }, false, 0, {}, 0, "" },
    };
    for (const Case& c : cases) {
        vorltest::ModalResponderScope answers(c.answers);
        ChooseUtility(c.item);
        // Every answer must have been used and no further dialog posed: cancelling the first
        // dialog must not bring up the page size.
        EXPECT_EQ(answers.Posed().size(), c.answers.size());
        const std::vector<TDesignWindow*> open = DesignWindows();
        ASSERT_EQ(open.size(), c.opens ? 1u : 0u) << c.item;
        if (!c.opens)
            continue;
        TLayoutView* view = open.front()->GetLayoutView();
        EXPECT_EQ(open.front()->GetIdentifier(), c.identifier);
        EXPECT_EQ(view->GetLayoutType(), c.kind);
        EXPECT_EQ(view->GetPageSize(), c.page);
        EXPECT_EQ(view->GetResolution(), 72);
        EXPECT_TRUE(view->IsNewLayout());
        EXPECT_EQ(Title(open.front()), c.title);
        // The next row counts the open design windows from none.
        open.front()->Close();
    }
}

TEST_F(DesignWindowTest, FillsItsScreenAndBringsTheEditorMenusWhileOpen)
{
    TDesignWindow* design = NewTemplateFromUtilities();
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->GetFrame(), CLongRect_AC(1, 20, 1040, 1024));
    // Every tool of the window has its hover help (thirteen in the list;
    // the window has ten of them).
    EXPECT_EQ(design->GetBehaviors().size(), 10u);
    // Reads the menu bar afresh at each call, so the same check serves while the window is open
    // and after it has closed.
    auto inBar = [](short id) {
        const std::vector<short> bar = GetMenuBarIDs();
        return std::find(bar.begin(), bar.end(), id) != bar.end();
    };
    EXPECT_TRUE(inBar(10) && inBar(13));

    // A click in the grey beside the page deselects every object.
    TLayoutView* view = design->GetLayoutView();
    TBackColorObject* object = TBackColorObject::New(Points(0, 0, 100, 100));
    view->AddObject(object);
    view->SelectObject(object, true, false);
    // Without a selection to begin with, the check after the click would pass whatever the click
    // did.
    ASSERT_TRUE(view->IsAnyObjectSelected());
    auto* scroller = dynamic_cast<TInfoScroller*>(design->FindSubView(Id("scrl")));
    ASSERT_NE(scroller, nullptr);
    const CLongRect_AC page = view->GetFrameInWindow();
    // 20 units right of the page's right edge and 20 below its top, in window coordinates. The
    // check that follows makes sure the point still lies in the scroller, as a click elsewhere
    // would prove nothing about the grey.
    CLongPoint_AC beside(page.right + 20, page.top + 20);
    ASSERT_TRUE(scroller->GetFrameInWindow().Contains(beside));
    design->HandleMouseDown(beside, nullptr, CPoint_AC(2, 2), kSingleClick);
    EXPECT_FALSE(view->IsAnyObjectSelected());

    // Adding the object marked the layout as changed; with the mark left on, Close would ask
    // whether to save.
    view->SetChanged(false);
    design->Close();
    EXPECT_TRUE(DesignWindows().empty());
    EXPECT_FALSE(inBar(10) || inBar(13));
}

// ---- Opening -------------------------------------------------------------------------------------

TEST_F(DesignWindowTest, OpensTemplatesByNameInTheTemplatesFolder)
{
    // Two backgrounds, so the object count below shows that the reader went on past the first
    // record.
    const std::string bytes = LayoutBytes(576, 720, { Points(0, 0, 576, 720), Points(72, 72, 144, 144) },
                                          CRGBColor_AC(0, 0, 65535));
    WriteTemplate(fTemplates, "Party", bytes);

    // Chosen in the open-file dialog of the template dialog.
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(fTemplates + "/Party");
        vorltest::ModalResponderScope answers(Id("opex"));
        ChooseUtility(4);
        ASSERT_EQ(files.Records().size(), 1u);
        // The dialog must start in the templates folder, not just return a file from it.
        EXPECT_EQ(files.Records()[0].folder.toStdString(), fTemplates);
    }
    ASSERT_EQ(DesignWindows().size(), 1u);
    TLayoutView* view = DesignWindows().front()->GetLayoutView();
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 2);
    EXPECT_EQ(view->GetPageSize(), CLongPoint_AC(576, 720));
    EXPECT_FALSE(view->IsNewLayout());
    EXPECT_FALSE(view->IsChanged()) << "a layout just read has nothing to save";
    EXPECT_EQ(Title(DesignWindows().front()), "Template Definition: Party [100%]");
    // The progress window is hidden after loading but not destroyed, so its texts can still be
    // read here.
    EXPECT_EQ(gProgressIndicator->GetWindowID(), kLoadingProgressWindowID);
    TWindow* progress = gProgressIndicator->GetProgressWindow();
    auto text = [progress](const char (&id)[5]) {
        CStr255_AC t;
        dynamic_cast<TStaticText*>(progress->FindSubView(Id(id)))->GetText(t);
        return t.ToUtf8();
    };
    EXPECT_EQ(text("titl"), "Loading Layout File\u2026");
    EXPECT_EQ(text("txt1"), "Party");
    EXPECT_FALSE(progress->IsShown());
    // Checked while the design window is still open: the file must be released once it is read,
    // not when the window closes.
    EXPECT_FALSE(HoldsOpen(fTemplates + "/Party"));
    DesignWindows().front()->Close();

    // An FSSpec of another folder: the file of that name in the templates folder.
    gotoTemplateEditor(kTemplateLayoutType, ItemSpec(fOther, "Party"), nullptr);
    ASSERT_EQ(DesignWindows().size(), 1u);
    // No "Party" was put in the other folder, so a window opens just because the name is found
    // among the templates. The parent ID shows that the layout also remembers that folder, where a
    // later save belongs.
    const SInt32 openedFolder = DesignWindows().front()->GetLayoutView()->GetLayoutSpec().parID;
    const SInt32 templatesFolder = FolderSpec(fTemplates).parID;
    EXPECT_EQ(openedFolder, templatesFolder);
    DesignWindows().front()->Close();

    // Deleted after it was chosen: the message, the silent failure, no window.
    const std::size_t messages = filetest::Messages(fAlerts).size();
    try {
        gotoTemplateEditor(kTemplateLayoutType, ItemSpec(fTemplates, "Gone"), nullptr);
        // Records the failure and goes on; it doesn't throw, so the handler below can't mistake it
        // for the expected exception.
        ADD_FAILURE() << "no failure";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), 0);
    }
    ASSERT_EQ(filetest::Messages(fAlerts).size(), messages + 1);
    EXPECT_EQ(filetest::Messages(fAlerts).back(), "The template file could not be found.");
    EXPECT_TRUE(DesignWindows().empty());
}

TEST_F(DesignWindowTest, FileCutInItsSecondRecordOpensNothingAndLeavesNothingOpen)
{
    const std::string whole = LayoutBytes(576, 720, { Points(0, 0, 576, 720), Points(72, 72, 144, 144) },
                                          CRGBColor_AC(0, 0, 65535));
    // Ten bytes short, the file breaks off inside the last of its two records, after the first
    // object has already been read. That object, the window and the open file all have to be given
    // up on the way out.
    WriteTemplate(fTemplates, "Cut", whole.substr(0, whole.size() - 10));
    const std::size_t windows = GetWindowList().size();
    EXPECT_THROW(gotoTemplateEditor(kTemplateLayoutType, ItemSpec(fTemplates, "Cut"), nullptr), CMacException_AC);
    EXPECT_TRUE(DesignWindows().empty());
    EXPECT_FALSE(HoldsOpen(fTemplates + "/Cut"));
    // The progress window may not exist at all, so the pointer is tested first.
    EXPECT_FALSE(gProgressIndicator->GetProgressWindow() && gProgressIndicator->GetProgressWindow()->IsShown());
    // The progress window is the only window made on the way that stays.
    EXPECT_LE(GetWindowList().size(), windows + 1);
}

// ---- Saving -------------------------------------------------------------------------------------

TEST_F(DesignWindowTest, ClosingAChangedNewTemplateAsksToSave)
{
    TDesignWindow* design = NewTemplateFromUtilities();
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    TBackColorObject* object = TBackColorObject::New(Points(0, 0, 720, 576));
    object->fColor = CRGBColor_AC(0, 0, 65535);
    view->AddObject(object);
    // A layout that isn't marked as changed would close without the question this test is about.
    ASSERT_TRUE(view->IsChanged());

    // Cancel: the silent failure, the window stays.
    {
        vorltest::FileDialogResponder files;
        files.AnswerButton("Cancel");
        try {
            // Close reports a cancel by throwing, which is how the caller learns that the window
            // is still there; an error of 0 means that no message is due.
            design->Close();
            ADD_FAILURE() << "closed";
        } catch (const CMacException_AC& e) {
            EXPECT_EQ(e.GetError(), 0);
        }
        ASSERT_EQ(files.Records().size(), 1u);
        EXPECT_NE(files.Records()[0].prompt.indexOf("Untitled"), -1);
    }
    ASSERT_EQ(DesignWindows().size(), 1u);
    // Sets the mark again so that the next question is posed whatever the cancelled close left
    // behind.
    view->SetChanged(true);

    // Don't Save: -2, nothing written.
    {
        vorltest::FileDialogResponder files;
        files.AnswerButton(QString::fromUtf8("Don\u2019t Save"));
        // Called on the view and not through Close, so the window stays open for the third answer.
        EXPECT_EQ(view->SaveChanges(true, false), kLayoutNotSaved);
    }
    EXPECT_TRUE(std::filesystem::is_empty(fTemplates));

    // Saved through the save dialog: version 1103, the new title, the warning.
    {
        vorltest::FileDialogResponder files;
        // Two dialogs follow each other: the question is answered with the button, then the save
        // dialog with folder and name. Records()[1] below is therefore the save dialog.
        files.AnswerButton("Save");
        files.AnswerSave(0, fTemplates, QStringLiteral("Beach"));
        design->Close();
        ASSERT_EQ(files.Records().size(), 2u);
        EXPECT_EQ(files.Records()[1].folder.toStdString(), fTemplates);
    }
    EXPECT_TRUE(DesignWindows().empty());
    const std::string saved = ReadAll(fTemplates + "/Beach");
    ASSERT_GE(saved.size(), 4u);
    SInt32 version = 0;
    CBufferStream_AC stream(saved.data(), long(saved.size()));
    ASSERT_EQ(ReadLayoutFileVersion(&stream, version), kLayoutFileRead);
    EXPECT_EQ(version, 1103);
    const std::vector<std::string> messages = filetest::Messages(fAlerts);
    // The template holds just a background, no image box, so saving must succeed and still warn.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "WARNING: There Is No Image Object On This Template!"),
              messages.end());
    // The new template offers the preferences (answered "Not Now").
    const auto alerts = fAlerts.Alerts();
    EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(), [](const auto& a) { return a.alertID == 1037; }));
}

TEST_F(DesignWindowTest, SavingRetitlesAndAFailedWriteLeavesTheOldFile)
{
    TDesignWindow* design = NewTemplateFromUtilities();
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    // Twenty objects bring the file above 200 bytes, well past the limit of 100 set below, so the
    // second write breaks off in the middle and not at its end.
    for (int i = 0; i < 20; ++i)
        view->AddObject(TBackColorObject::New(Points(i, i, 100 + i, 100 + i)));
    view->doSave(ItemSpec(fTemplates, "Kept"));
    EXPECT_EQ(Title(design), "Template Definition: Kept [100%]");
    EXPECT_FALSE(view->IsNewLayout());
    EXPECT_FALSE(view->IsChanged());
    const std::string before = ReadAll(fTemplates + "/Kept");
    ASSERT_GT(before.size(), 200u);

    // Every write past the first 100 bytes of a file fails (EFBIG).
    view->AddObject(TBackColorObject::New(Points(5, 5, 50, 50)));
    // The limit holds for the whole process, so the old value is kept and put back before any
    // result is checked. An assertion that returned early in between would leave later tests, and
    // test output sent to a file, under the limit.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. Ignored, it lets the write fail with EFBIG, which
    // the saving code can turn into an exception.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Just the soft limit is lowered: a process without privileges could not raise the hard limit
    // again.
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        view->doSave(ItemSpec(fTemplates, "Kept"));
    } catch (const CMacException_AC&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    // The failed save must leave the earlier file byte for byte as it was, and the layout still
    // marked as changed so that it can be saved again.
    EXPECT_EQ(ReadAll(fTemplates + "/Kept"), before);
    EXPECT_TRUE(view->IsChanged());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(fTemplates))
        left.push_back(entry.path().filename().string());
    // rfind from position 0 tests for a beginning, so any name that starts with ".Kept" counts as
    // a leftover.
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind(".Kept", 0) == 0; }),
              0)
        << "a temporary file was left behind";
}

TEST(LayoutNames, MessagesNameTheLayoutByItsKind)
{
    // The kind alone decides the text: "Party" is passed in but appears in none of the results.
    // Chroma key layouts and a kind that isn't a layout at all share the general wording.
    const std::pair<OSType, const char*> cases[] = {
        { kTemplateLayoutType, "This Template" }, { kNodeLayoutType, "This Node" },
        { kChromaKeyLayoutType, "This Layout" }, { MakeOSType("TEXT"), "This Layout" } };
    for (const auto& [kind, text] : cases) {
        CStr255_AC out;
        GetLayoutNameErrorString(kind, CStr255_AC("Party"), out);
        EXPECT_EQ(out.ToUtf8(), text);
    }
}

// ---- On screen -------------------------------------------------------------------------------------

TEST_F(DesignWindowTest, ShowsTheBluePageTheInfoViewAndTheToolIcons)
{
    WriteTemplate(fTemplates, "Blue", LayoutBytes(576, 720, { Points(0, 0, 576, 720) }, CRGBColor_AC(0, 0, 65535)));
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(fTemplates + "/Blue");
        vorltest::ModalResponderScope answers(Id("opex"));
        ChooseUtility(4);
    }
    ASSERT_EQ(DesignWindows().size(), 1u);
    TDesignWindow* design = DesignWindows().front();
    // Draws what is pending, so that the image shows the finished window.
    design->UpdateWindow();
    const QImage image = design->GetSurface()->grab().toImage();
    const std::string png = vorltest::TestRoot() + "/design-window.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    std::cout << "design window: " << png << std::endl;

    // Takes the pixel at the middle of a rectangle and masks off the alpha byte. Window
    // coordinates serve directly as image coordinates, which holds while the image has one pixel
    // per unit.
    auto colour = [&image](const CLongRect_AC& r) { return image.pixel(int((r.left + r.right) / 2), int((r.top + r.bottom) / 2)) & 0xFFFFFF; };
    TLayoutView* view = design->GetLayoutView();
    EXPECT_EQ(colour(view->GetFrameInWindow()), 0x0000FFu) << "the page is blue";
    const CLongRect_AC info = design->FindSubView(Id("info"))->GetFrameInWindow();
    const CLongRect_AC bar = design->FindSubView(Id("hsbr"))->GetFrameInWindow();
    const CLongRect_AC scroller = design->FindSubView(Id("scrl"))->GetFrameInWindow();
    // The info view fills the strip left of the horizontal scroll bar, directly below the
    // scroller, and is 120 wide.
    EXPECT_EQ(info.right, bar.left);
    EXPECT_EQ(info.top, bar.top);
    EXPECT_EQ(info.top, scroller.bottom);
    EXPECT_EQ(info.right - info.left, 120);
    // Each tool button shows its icon: dark pixels inside it.
    for (IDType tool : { Id("mous"), Id("zoom"), Id("text"), Id("imag"), Id("stmp"), Id("edtx"), Id("node"),
                         Id("fovl"), Id("bkco") }) {
        const CLongRect_AC r = design->FindSubView(tool)->GetFrameInWindow();
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        // A dark pixel is one with a grey value under 128; more than ten are asked for, so a few
        // stray pixels don't pass for an icon.
        EXPECT_GT(dark, 10) << tool;
    }
}

// Two nodes of one framed-photo node file (an image box with a red band at
// its top and a green band at its bottom, 1 x 2 inches), the second turned
// a quarter to the right. The template still holds them at 1 x 1 inch (the
// node file has grown since): the first drawing renders the previews, takes
// the node page's size and shows both whole, the turned one on its side.
TEST_F(DesignWindowTest, ShowsNodePreviewsUprightAndTurned)
{
    setNodePageServices(PrintNodePageServices());
    // The services are global. A destructor removes them even when an assertion leaves the test
    // early, so that later tests don't render nodes by accident.
    struct ServicesScope {
        ~ServicesScope() { setNodePageServices(NodePageServices {}); }
    } services;
    auto band = [](long top, long bottom, const CRGBColor_AC& colour) {
        TBackColorObject* object = TBackColorObject::New(Points(0, top, 72, bottom));
        object->fColor = colour;
        return object;
    };
    {
        CList_AC objects;
        objects.InsertLast(TImageObject::New(Points(0, 0, 72, 144)));
        objects.InsertLast(band(0, 24, CRGBColor_AC(65535, 0, 0)));
        objects.InsertLast(band(120, 144, CRGBColor_AC(0, 65535, 0)));
        // The node page is 72 x 144 points, which is 1 x 2 inches at 72 points per inch; the 300
        // is a resolution of its own and doesn't enter into that size.
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        header.pageWidth = 72;
        header.pageHeight = 144;
        header.widthInches = 1;
        header.heightInches = 2;
        header.resolution = 300;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, objects);
        // The list holds plain pointers and counts from 1, so the objects are deleted one by one,
        // after they have been written.
        for (long i = 1; i <= objects.GetSize(); ++i)
            delete static_cast<TLayoutObject*>(objects.At(i));
        WriteAll(fNodes + "/Framed",
                 std::string(reinterpret_cast<const char*>(stream.GetBuffer()), std::size_t(stream.GetSize())));
    }
    {
        TLayoutView page;
        page.SetViewSize(CLongPoint_AC(576, 720));
        TBackColorObject* white = TBackColorObject::New(Points(0, 0, 576, 720));
        white->fColor = CRGBColor_AC(65535, 65535, 65535);
        page.AddObject(white);
        // The name is a Pascal string: the length 6 in the first byte, then the letters without a
        // closing zero. Volume and folder stay 0, so the node can be found by its name alone.
        FSSpec file {};
        file.name[0] = 6;
        std::memcpy(file.name + 1, "Framed", 6);
        auto* upright = new TNodeViewObject;
        upright->INodeViewObject(Points(72, 72, 144, 144), file, nullptr);
        upright->SetTransparent(false);
        page.AddObject(upright);
        auto* turned = new TNodeViewObject;
        // Both nodes are stored as 72 x 72 squares, so any other size seen later comes from the
        // node file.
        turned->INodeViewObject(Points(288, 72, 360, 144), file, nullptr);
        turned->fRotation = kNodeQuarterTurnRight;
        page.AddObject(turned);
        CBufferStream_AC stream;
        page.WriteTo(&stream);
        WriteTemplate(fTemplates, "Nodes",
                      std::string(reinterpret_cast<const char*>(stream.GetBuffer()), std::size_t(stream.GetSize())));
    }
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(fTemplates + "/Nodes");
        vorltest::ModalResponderScope answers(Id("opex"));
        ChooseUtility(4);
    }
    ASSERT_EQ(DesignWindows().size(), 1u);
    TDesignWindow* design = DesignWindows().front();
    // This drawing renders the previews and resizes the nodes, so it has to come before the image
    // is taken and before the bounds are read.
    design->UpdateWindow();
    const QImage image = design->GetSurface()->grab().toImage();
    const std::string png = "/tmp/design-window-nodes.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    std::cout << "design window with nodes: " << png << std::endl;

    std::vector<CLongRect_AC> nodes;
    CList_AC* objects = design->GetLayoutView()->GetLayoutObjects();
    for (long i = 1; i <= objects->GetSize(); ++i)
        if (auto* node = dynamic_cast<TNodeViewObject*>(static_cast<TLayoutObject*>(objects->At(i))))
            nodes.push_back(node->fBounds);
    // The top left corners stay put. Upright, the height grows to 144: 72 + 144 = 216. Turned, the
    // sides are exchanged: 288 + 144 = 432 across and 72 + 72 = 144 down.
    EXPECT_EQ(nodes, (std::vector<CLongRect_AC> { Points(72, 72, 144, 216), Points(288, 72, 432, 144) }));

    const CLongRect_AC frame = design->GetLayoutView()->GetFrameInWindow();
    // Page points to image pixels: at 100% a point is a pixel, counted from the page's corner in
    // the window.
    auto at = [&](long h, long v) { return image.pixel(int(frame.left + h), int(frame.top + v)) & 0xFFFFFF; };
    // Upright, 72 x 144 at (72, 72): red on top, green at the bottom.
    EXPECT_EQ(at(108, 84), 0xFF0000u);
    // The green band covers 120 to 144 of the node, so 192 to 216 on the page, and 204 is its
    // middle; likewise 84 lies in the middle of the red band from 72 to 96.
    EXPECT_EQ(at(108, 204), 0x00FF00u);
    // Turned, 144 x 72 at (288, 72): the top band now stands on the right.
    EXPECT_EQ(at(420, 108), 0xFF0000u);
    // After the quarter turn to the right the node's bottom is on the left: green from 288 to 312
    // with its middle at 300, red from 408 to 432 with its middle at 420. A turn to the left would
    // exchange the two colours.
    EXPECT_EQ(at(300, 108), 0x00FF00u);
    // Below the turned node the page is white.
    EXPECT_EQ(at(360, 180), 0xFFFFFFu);
}

} // namespace
