// Chroma-key templates in the layout editor: the entry dialog reached from
// the utilities window, the template dialog's chroma-key buttons, choosing
// an existing template in the picker, and naming a new one into its
// category (or among the plain templates) when it is saved.

#include "editor/CKTemplateGrids.h"
#include "editor/CKTemplateWindows.h"
#include "editor/EditorEntry.h"
#include "editor/TDesignWindow.h"

#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TemplateThumbnails.h"
#include "sittings/ThumbnailResources.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "files/FinderInfo.h"
#include "graphics/Pictures.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/PopupChoice.h"
#include "support/RecordingAlertPresenter.h"

#include "DesignWindowFixture.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using editortest::DesignWindows;
using editortest::SetEditorFileType;

// Takes exactly a four-character literal: the reference to an array of five counts the closing
// null, so a shorter or longer code doesn't compile. Short codes are filled out with spaces, as in
// "ok  ".
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

// The same code built from a string known only at run time. There is no length check, so the
// caller must pass at least four characters. The UInt8 casts keep a character above 127 from being
// sign-extended over the bytes to its left.
IDType IdOf(const std::string& code)
{
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

// The reverse of IdOf, highest byte first, so that failure messages show the code as it is written
// in the tests.
std::string IdText(IDType id)
{
    return std::string { char(id >> 24), char(id >> 16), char(id >> 8), char(id) };
}

// Clicks through the Qt widget behind the view, so the button's handlers run before this returns;
// Qt ignores the click if the button is disabled. A failed ASSERT leaves only this function, and
// the calling step carries on.
void Press(TWindow* window, IDType id)
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(id));
    ASSERT_NE(control, nullptr) << IdText(id);
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << IdText(id);
    button->click();
}

// The operator types into a field of the window.
void Type(TWindow* window, const char (&id)[5], const std::string& text)
{
    auto* field = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id)));
    auto* edit = field ? qobject_cast<QLineEdit*>(field->GetWidget()) : nullptr;
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromStdString(text));
    // Qt sends textEdited only for a user's typing, not for setText, so it is sent by hand to
    // reach handlers that listen for edits.
    emit edit->textEdited(edit->text());
}

// A click on the row of a list that lists `name`; false when none does.
bool ClickRowNaming(TChromakeyFolderContentsView2* list, const std::string& name)
{
    // Rows are numbered from 1, so the last one is CountFiles() itself and an empty list skips the
    // loop.
    for (long row = 1; row <= list->CountFiles(); ++row) {
        // The comparison minds case: the file "Garden" must be asked for as "GARDEN", the way the
        // list shows it.
        if (std::string(list->ListedName(row).Bytes()) != name)
            continue;
        // Aims at the middle of the row's second column, which keeps the click clear of the cell's
        // edges.
        CLongRect_AC r = list->GetCellRect(GridCell { short(row), 2 });
        CLongPoint_AC where((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Converts the point in place from the list's coordinates to the window's, which the click
        // helper expects.
        list->LocalToWindow(where);
        vorltest::ClickInWindow(list->GetWindow(), where);
        // Runs whatever commands the click posted, so that they are done before the step goes on
        // to press Open.
        gApplication->RunPostedCommands();
        return true;
    }
    return false;
}

// Each window posed is answered by the next step; once the steps are used
// up, by its Cancel (or Done) button. The identifiers of the windows posed
// are kept in order.
using Step = std::function<IDType(TWindow*)>;

// Only one may be alive at a time: the responder is global, and the destructor clears it instead
// of putting an earlier one back. Tests that need two scripts end the first in an inner block. The
// responder holds `this`, hence no copying.
class ScriptedDialogs {
public:
    explicit ScriptedDialogs(std::vector<Step> steps)
        : fSteps(std::move(steps))
    {
        SetModalResponder([this](TWindow* window) -> IDType {
            // Recorded before the step runs, so a window counts as posed even when its step fails.
            posed.push_back(window->GetIdentifier());
            // fNext moves on before the step is called, so a window posed from inside a step would
            // get the following step, not the same one again.
            if (fNext < fSteps.size())
                return fSteps[fNext++](window);
            // This fallback ends a dialog that asks again after a refused answer. A script of one
            // bad name therefore records two windows: the refused one and the cancelled one.
            const IDType end = window->FindSubView(Id("canc")) ? Id("canc") : Id("done");
            Press(window, end);
            return end;
        });
    }
    ~ScriptedDialogs() { SetModalResponder(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    std::vector<IDType> posed;

private:
    std::vector<Step> fSteps;
    std::size_t fNext { 0 };
};

// The code is converted here and kept by value, because the step runs later, from the responder.
// It returns the pressed button's identifier as the answer to the modal window.
Step PressStep(const char (&id)[5])
{
    const IDType control = Id(id);
    return [control](TWindow* window) {
        Press(window, control);
        return control;
    };
}

// The picker: `category` chosen, the row of `name` clicked (none for an
// empty name), then Open.
Step PickStep(const std::string& category, const std::string& name)
{
    // Both strings are captured by copy, since the step outlives the arguments it was made from.
    return [category, name](TWindow* picker) {
        vorltest::ChoosePopupItemByText(dynamic_cast<TPopup*>(picker->FindSubView(Id("fold"))), category);
        auto* list = dynamic_cast<TChromakeyFolderContentsView2*>(picker->FindSubView(Id("layo")));
        EXPECT_NE(list, nullptr);
        // An empty name leaves the list unclicked, which is how a test presses Open with nothing
        // chosen. EXPECT is used because gtest's ASSERT can't be used in a function that returns a
        // value.
        if (list && !name.empty())
            EXPECT_TRUE(ClickRowNaming(list, name)) << name << " is not listed in " << category;
        Press(picker, Id("ok  "));
        return Id("ok  ");
    };
}

// Window 2140: the name typed, the category chosen, into the category or
// among the templates, then Save.
Step NameStep(const std::string& name, const std::string& category, bool asTemplate = false)
{
    // An empty category leaves the popup at whatever the window chose itself. The category is set
    // before the destination button is pressed, and Save comes last because it ends the window.
    return [name, category, asTemplate](TWindow* window) {
        Type(window, "name", name);
        if (!category.empty())
            vorltest::ChoosePopupItemByText(dynamic_cast<TPopup*>(window->FindSubView(Id("fold"))), category);
        // Both literals have the same array type, so the conditional stays an array that Id
        // accepts; codes of different lengths would not compile here.
        Press(window, Id(asTemplate ? "temp" : "ckte"));
        Press(window, Id("ok  "));
        return Id("ok  ");
    };
}

// Whole points to the 16.16 fixed-point numbers that layout objects use: 72 becomes 72 x 65536 =
// 4718592. The order is left, top, right, bottom.
CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// A 10 x 8 inch chroma-key template of `backgrounds` blue boxes.
void WriteCKTemplate(const std::string& folder, const std::string& name, int backgrounds)
{
    CList_AC objects;
    for (int i = 0; i < backgrounds; ++i) {
        // Each box is 100 points square and sits 10 points further right and down than the one
        // before: the third runs from (20, 20) to (120, 120).
        TBackColorObject* object = TBackColorObject::New(Points(10 * i, 10 * i, 100 + 10 * i, 100 + 10 * i));
        object->fColor = CRGBColor_AC(0, 0, 65535);
        objects.InsertLast(object);
    }
    LayoutFileHeader header;
    header.version = 1101;
    // The page in points is inches times resolution: 10 x 72 = 720 wide and 8 x 72 = 576 high. The
    // fields are set separately and must agree.
    header.pageWidth = 720;
    header.pageHeight = 576;
    header.widthInches = 10;
    header.heightInches = 8;
    header.resolution = 72;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, objects);
    // The layout is built in memory and written in one go, in binary mode so no byte is
    // translated. The stream is a temporary that closes at the end of this statement, so the file
    // is complete before its Finder type is set below.
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    // The objects were made only to be written, so they are deleted here; the list counts from 1.
    for (long i = 1; i <= objects.GetSize(); ++i)
        delete static_cast<TLayoutObject*>(objects.At(i));
    SetEditorFileType(folder, name, kChromaKeyLayoutType);
}

// The record starts zeroed and the call's result is not looked at, so a lookup that fills nothing
// in gives type 0, which fails the comparisons with a layout type.
FInfo InfoOf(const std::string& folder, const std::string& name)
{
    const FSSpec file = filetest::ItemSpec(folder, name);
    FInfo info {};
    FSpGetFInfo(&file, &info);
    return info;
}

// The picture belongs to the caller and is released here; only whether there was one is passed on.
bool HasPreview(const std::string& folder, const std::string& name)
{
    PicHandle picture = GetThumbnailResourceFromFile(filetest::ItemSpec(folder, name), false);
    if (picture)
        KillPicture(picture);
    return picture != nullptr;
}

// Every test starts with two categories below its own scratch folder: Wedding, holding Beach (2
// boxes) and Garden (3 boxes), and an empty SPORTS. The differing counts let a test tell which
// template was opened.
class CKTemplateEditor : public editortest::DesignFoldersTest {
protected:
    CKTemplateEditor()
        : DesignFoldersTest("ck editor")
    {
    }

    void SetUp() override
    {
        DesignFoldersTest::SetUp();
        // A failed ASSERT in the base class returns only from the base's SetUp, so it has to be
        // checked for here before going on.
        if (HasFatalFailure())
            return;
        fApplication = std::make_unique<TApplication>();
        // These globals outlive the test, so their values are kept before they are pointed at the
        // test's folders and put back in TearDown.
        fSavedCK = gTemplateFSSpec2;
        fSavedOneUp = *getMyNewOneUpPrefs();
        ck = filetest::MakeFolders(fRoot + "/CHROMAKEY TEMPLATES FOLDER \xC6\x92");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        wedding = filetest::MakeFolders(ck + "/Wedding");
        sports = filetest::MakeFolders(ck + "/SPORTS");
        WriteCKTemplate(wedding, "Beach", 2);
        WriteCKTemplate(wedding, "Garden", 3);
        getMyNewOneUpPrefs()->defaultFolder = TemplatePascalStr<64>("WEDDING");
        // Cleared here and again in TearDown, so that a category chosen in one test does not carry
        // over into another.
        gLastCategory = TemplatePascalStr<32>();
    }

    // The order matters: the responder goes first, so no leftover script answers a window; the
    // windows close while the test's folders and application still exist; the globals are restored
    // next, and the application goes last.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (gUtilitiesWindow)
            gUtilitiesWindow->Close();
        DesignFoldersTest::TearDown();
        // At most as many closes as there were windows at the start, so a window that stays in the
        // list cannot keep the loop running for ever.
        for (std::size_t left = GetWindowList().size(); left > 0 && !GetWindowList().empty(); --left)
            GetWindowList().front()->Close();
        *getMyNewOneUpPrefs() = fSavedOneUp;
        gTemplateFSSpec2 = fSavedCK;
        gLastCategory = TemplatePascalStr<32>();
        fApplication.reset();
    }

    // The operator's click on a row of the utilities window.
    void ClickUtility(const std::string& id)
    {
        // The click leads to modal windows, so a ScriptedDialogs must already be in place when
        // this is called.
        OpenUtilitiesWindow();
        ASSERT_NE(gUtilitiesWindow, nullptr);
        if (!gUtilitiesWindow->IsShown())
            gUtilitiesWindow->Show(true, true);
        // Filled in by the click helper when it cannot click, and shown in the failure message.
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(gUtilitiesWindow->FindSubView(IdOf(id)), &why)) << id << ": " << why;
    }

    // Null for no design window and also for two or more, so a window left over from an earlier
    // step fails the test instead of being mistaken for the new one.
    TDesignWindow* OnlyDesignWindow() const
    {
        const std::vector<TDesignWindow*> open = DesignWindows();
        return open.size() == 1 ? open.front() : nullptr;
    }

    long ObjectsOf(TDesignWindow* design) const { return design->GetLayoutView()->GetLayoutObjects()->GetSize(); }

    // A new chroma-key template from dialog 1129, with one image object: its
    // design window.
    TDesignWindow* NewCKTemplateWithAnImage()
    {
        {
            // The inner block removes this script before returning, which leaves the responder
            // free for the caller's own.
            ScriptedDialogs dialogs({ PressStep("crnw"), PressStep("ok  ") });
            ClickUtility("chtp");
        }
        TDesignWindow* design = OnlyDesignWindow();
        // The image is 216 x 288 points, or 3 x 4 inches, placed one inch from the left and top.
        // If no window opened, null is returned for the caller to assert on.
        if (design)
            design->GetLayoutView()->AddObject(TImageObject::New(Points(72, 72, 288, 360)));
        return design;
    }

    // A pointer, so that TearDown decides when the application goes, after the last window has
    // closed.
    std::unique_ptr<TApplication> fApplication;
    // Collects alerts for the whole test and is not emptied between cases, so the loops below
    // compare message counts from before and after.
    vorltest::RecordingAlertPresenter alerts;
    std::string ck, wedding, sports;

private:
    FSSpec fSavedCK {};
    tNewOneUpPrefStruct fSavedOneUp;
};

// ---- The entry dialogs -----------------------------------------------------------------------

TEST_F(CKTemplateEditor, TheEntryDialogsOpenWhatTheirButtonsSay)
{
    struct Case {
        const char* utility;         // the row of the utilities window
        std::vector<Step> steps;     // the answers to the windows posed
        std::vector<IDType> posed;   // the windows posed, in order
        bool opens;                  // a new chroma-key template's design window
    };
    // An empty end to a script is not enough: each row answers every window it expects, and the
    // comparison of the posed list catches one too many or too few. The last row reaches the same
    // kind of window from the templates' entry dialog.
    const Case cases[] = {
        { "chtp", { PressStep("crnw"), PressStep("ok  ") }, { Id("cdlg"), Id("lsiz") }, true },
        { "chtp", { PressStep("crnw"), PressStep("canc") }, { Id("cdlg"), Id("lsiz") }, false },
        { "chtp", { PressStep("canc") }, { Id("cdlg") }, false },
        { "chtp", { PressStep("ckut"), PressStep("done") }, { Id("cdlg"), Id("ckut") }, false },
        { "tmpl", { PressStep("crtm"), PressStep("ok  ") }, { Id("tdlg"), Id("lsiz") }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IdText(c.posed.back()));
        ScriptedDialogs dialogs(c.steps);
        ClickUtility(c.utility);
        EXPECT_EQ(dialogs.posed, c.posed);
        TDesignWindow* design = OnlyDesignWindow();
        // Stops the test on a mismatch; after it, a null design means this row was meant to open
        // nothing.
        ASSERT_EQ(design != nullptr, c.opens);
        if (!design)
            continue;
        TLayoutView* view = design->GetLayoutView();
        EXPECT_EQ(design->GetIdentifier(), Id("tmpd"));
        EXPECT_EQ(view->GetLayoutType(), kChromaKeyLayoutType);
        // The size dialog was accepted untouched, so this is its own proposal: 10 x 8 inches at 72
        // points each.
        EXPECT_EQ(view->GetPageSize(), CLongPoint_AC(720, 576));
        EXPECT_TRUE(view->IsNewLayout());
        EXPECT_EQ(design->GetTitle().ToUtf8(), "CK Template Definition: Untitled [100%]");
        // Closed before the next row, because OnlyDesignWindow returns null once two are open.
        design->Close();
    }
}

// 'crtn' asks alert 1038 first; only its first button makes the previews.
TEST_F(CKTemplateEditor, RebuildingThePreviewsAsksFirst)
{
    // The refusal has to come first: previews made after answer 1 stay in the files, and the check
    // that answer 2 makes none would then fail.
    for (short answer : { 2, 1 }) {
        SCOPED_TRACE(answer);
        alerts.QueueAnswer(answer);
        ScriptedDialogs dialogs({ PressStep("crtn") });
        ClickUtility("chtp");
        ASSERT_FALSE(alerts.Alerts().empty());
        EXPECT_EQ(alerts.Alerts().back().alertID, 1038);
        EXPECT_EQ(HasPreview(wedding, "Beach"), answer == 1);
        EXPECT_EQ(HasPreview(wedding, "Garden"), answer == 1);
    }
}

// ---- Choosing an existing template -----------------------------------------------------------

TEST_F(CKTemplateEditor, ThePickerAsksUntilATemplateThatExistsIsChosen)
{
    for (const char* utility : { "chtp", "tmpl" }) {
        SCOPED_TRACE(utility);
        const std::size_t messagesBefore = filetest::Messages(alerts).size();
        // Written anew on each pass, since the pass before removed it.
        WriteCKTemplate(wedding, "Gone", 1);
        const IDType open = Id(std::string(utility) == "chtp" ? "opex" : "optm");
        const Step openExisting = [open](TWindow* window) {
            Press(window, open);
            return open;
        };
        // Listed when the picker was made, gone when it is chosen.
        const Step pickGone = [this](TWindow* picker) {
            // Removed while the picker is open, after its list was made, so the row can still be
            // clicked although the file is gone.
            fs::remove(wedding + "/Gone");
            return PickStep("WEDDING", "GONE")(picker);
        };
        // Four windows in all: the entry dialog, then the picker three times, for no choice, a
        // vanished file and a good choice. The two refusals together add just one message.
        ScriptedDialogs dialogs({ openExisting, PickStep("WEDDING", ""), pickGone, PickStep("WEDDING", "GARDEN") });
        ClickUtility(utility);
        EXPECT_EQ(dialogs.posed.size(), 4u);
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), messagesBefore + 1);
        EXPECT_EQ(messages.back(), "Please select a CK template to open!");
        TDesignWindow* design = OnlyDesignWindow();
        ASSERT_NE(design, nullptr);
        EXPECT_EQ(design->GetTitle().ToUtf8(), "CK Template Definition: Garden [100%]");
        EXPECT_EQ(design->GetLayoutView()->GetLayoutType(), kChromaKeyLayoutType);
        EXPECT_FALSE(design->GetLayoutView()->IsNewLayout());
        // Three boxes mean Garden; Beach would give 2 and Gone 1.
        EXPECT_EQ(ObjectsOf(design), 3);
        design->Close();
    }

    // Cancel in the picker opens nothing.
    ScriptedDialogs dialogs({ PressStep("opex"), PressStep("canc") });
    ClickUtility("chtp");
    EXPECT_EQ(dialogs.posed, (std::vector<IDType> { Id("cdlg"), Id("ckpk") }));
    EXPECT_TRUE(DesignWindows().empty());
}

// ---- Saving a new template -------------------------------------------------------------------

// Names that cannot be saved ask again: a name taken in the category (in
// any case) with "File already exists!", a name that is no file name
// without a word; a cancel saves nothing.
TEST_F(CKTemplateEditor, ANameIsAskedForAgainUntilItIsANewFileOfTheCategory)
{
    // The name is taken in SPORTS itself; the Beach in Wedding would not count, as the next test
    // shows by saving a BEACH.
    WriteCKTemplate(sports, "BEACH", 1);
    TDesignWindow* design = NewCKTemplateWithAnImage();
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    const std::vector<std::string> before = filetest::ItemsWithoutSidecars(fRoot);
    struct Case {
        const char* name;
        const char* message; // null: asked again without one
    };
    // The unusable names hold a path separator, the host's "/" or the Mac's ":", or are "..", or
    // empty. Joined to the category's path, "../X" would land in the folder above it.
    const Case cases[] = {
        { "BEACH", "File already exists!" },
        { "beach", "File already exists!" },
        { "../X", nullptr },
        { "A/B", nullptr },
        { "..:X", nullptr },
        { "..", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t messagesBefore = filetest::Messages(alerts).size();
        ScriptedDialogs dialogs({ NameStep(c.name, "SPORTS") }); // then Cancel
        // A cancelled save must leave the layout new and changed, so one design window serves all
        // the rows.
        EXPECT_EQ(view->SaveChanges(false, false), kLayoutSaveCancelled);
        EXPECT_EQ(dialogs.posed, (std::vector<IDType> { Id("sckt"), Id("sckt") }));
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), messagesBefore + (c.message ? 1 : 0));
        if (c.message)
            EXPECT_EQ(messages.back(), c.message);
        EXPECT_TRUE(view->IsNewLayout());
        EXPECT_TRUE(view->IsChanged());
        EXPECT_EQ(view->GetLayoutType(), kChromaKeyLayoutType);
    }
    // The whole scratch tree is compared, so a stray file in any folder below it is noticed, not
    // only one in SPORTS.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(fRoot), before);
    EXPECT_EQ(filetest::ItemsWithoutSidecars(sports), std::vector<std::string> { "BEACH" });
    EXPECT_FALSE(fs::exists(ck + "/X"));
}

// A template named and saved into SPORTS is a chroma-key template there:
// listed with its preview in the picker's SPORTS, opened again as saved.
TEST_F(CKTemplateEditor, ANewTemplateIsFiledInItsCategoryAndOpensAgain)
{
    TDesignWindow* design = NewCKTemplateWithAnImage();
    ASSERT_NE(design, nullptr);
    {
        // Two responders share the work: this one answers the question whether to save on closing,
        // the script answers the naming window that follows.
        vorltest::FileDialogResponder questions;
        questions.AnswerButton("Save");
        ScriptedDialogs dialogs({ NameStep("BEACH", "SPORTS") });
        design->Close();
        // One window only: the name was accepted at once, though Wedding already has a Beach.
        EXPECT_EQ(dialogs.posed, std::vector<IDType> { Id("sckt") });
    }
    EXPECT_TRUE(DesignWindows().empty());
    ASSERT_EQ(filetest::ItemsWithoutSidecars(sports), std::vector<std::string> { "BEACH" });
    const FInfo info = InfoOf(sports, "BEACH");
    EXPECT_EQ(info.fdType, kChromaKeyLayoutType);
    EXPECT_EQ(info.fdCreator, Id("ZARe"));
    EXPECT_TRUE(HasPreview(sports, "BEACH"));
    EXPECT_TRUE(filetest::ItemsWithoutSidecars(fTemplates).empty());
    for (const auto& alert : alerts.Alerts())
        EXPECT_NE(alert.alertID, 1037) << "a chroma-key template offers no template preferences";

    // Listed in SPORTS with its preview, and opened with the objects saved.
    bool listedWithPreview = false;
    // The second step inspects the picker while it is open, then hands over to PickStep to make
    // the choice. Its captures are references, so listedWithPreview is declared before the script.
    ScriptedDialogs dialogs({ PressStep("opex"), [&](TWindow* picker) {
                                 vorltest::ChoosePopupItemByText(dynamic_cast<TPopup*>(picker->FindSubView(Id("fold"))),
                                                                 "SPORTS");
                                 auto* list = dynamic_cast<TChromakeyFolderContentsView2*>(picker->FindSubView(Id("layo")));
                                 if (list && list->CountFiles() == 1 && std::string(list->ListedName(1).Bytes()) == "BEACH") {
                                     // Column 1 of the row holds the preview, while ClickRowNaming
                                     // clicks in column 2. The handle is the caller's to release.
                                     PicHandle shown = list->GetPictureHandle(GridCell { 1, 1 });
                                     listedWithPreview = shown != nullptr;
                                     if (shown)
                                         KillPicture(shown);
                                 }
                                 return PickStep("SPORTS", "BEACH")(picker);
                             } });
    ClickUtility("chtp");
    EXPECT_TRUE(listedWithPreview);
    TDesignWindow* again = OnlyDesignWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTitle().ToUtf8(), "CK Template Definition: BEACH [100%]");
    // Asserted, not just expected, because the next check reads the first object.
    ASSERT_EQ(ObjectsOf(again), 1);
    EXPECT_EQ(static_cast<TLayoutObject*>(again->GetLayoutView()->GetLayoutObjects()->At(1))->fObjectType,
              kImageObjectTag);
}

// With 'temp' on the layout becomes a plain template in the templates folder,
// with the template thumbnail, and the template preferences are offered.
TEST_F(CKTemplateEditor, SavedAmongTheTemplatesItBecomesATemplate)
{
    TDesignWindow* design = NewCKTemplateWithAnImage();
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    // SPORTS is chosen as well, to show that 'temp' overrides the category: the file must appear
    // in the templates folder and SPORTS stay empty.
    ScriptedDialogs dialogs({ NameStep("Party", "SPORTS", true) });
    EXPECT_EQ(view->SaveChanges(false, false), kLayoutSaved);
    ASSERT_EQ(filetest::ItemsWithoutSidecars(fTemplates), std::vector<std::string> { "Party" });
    EXPECT_TRUE(filetest::ItemsWithoutSidecars(sports).empty());
    EXPECT_EQ(InfoOf(fTemplates, "Party").fdType, kTemplateLayoutType);
    // The open layout changes type along with the file, and its window title loses the "CK".
    EXPECT_EQ(view->GetLayoutType(), kTemplateLayoutType);
    EXPECT_FALSE(view->IsNewLayout());
    EXPECT_EQ(design->GetTitle().ToUtf8(), "Template Definition: Party [100%]");
    PicHandle thumbnail = getThumbnailFromTemplateFile(filetest::ItemSpec(fTemplates, "Party"));
    EXPECT_NE(thumbnail, nullptr);
    if (thumbnail)
        KillPicture(thumbnail);
    // Looks through all the alerts, so the offer may come at any point among them.
    bool offered = false;
    for (const auto& alert : alerts.Alerts())
        offered = offered || alert.alertID == 1037;
    EXPECT_TRUE(offered);
}

} // namespace
