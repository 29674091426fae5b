// The chroma-key windows: the test window loading its pictures, the key
// files written and read back, the defocus settings dialog, the default
// key, the junk-mask rectangle, and the zoomed editing window of a node
// with its OK and Cancel.

#include "KeyingTestSupport.h"

#include "chromakey/ChromaKeyView.h"
#include "chromakey/ChromaKeyWindows.h"
#include "chromakey/ExclusionMaskEditor.h"
#include "chromakey/KeyReshaping.h"
#include "foundation/AppFolders.h"
#include "foundation/Fields.h"
#include "foundation/FileIdentity.h"
#include "foundation/WalkPattern.h"
#include "imaging/OffscreenPicture.h"

#include "files/FinderInfo.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/OperatorClicks.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/GreenScreenFrame.h"

#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace keyingtest;

namespace {

constexpr short kToolWindowStandIn = 9119;  // a 'ckto' with 'shri', 'inwa', 'defo'
constexpr short kColourTuningStandIn = 9120; // a 'cotu'

// Gives the width in h and the height in v. Taking differences of the bounds keeps the result
// right for a world whose port does not start at 0, 0.
CLongPoint_AC SizeOf(GWorldPtr world)
{
    Rect r {};
    GetPortBounds(world, &r);
    return CLongPoint_AC(r.right - r.left, r.bottom - r.top);
}

// A view that is null or no TEditText fails the cast and leaves the text as constructed, so a
// missing field shows up as a failed comparison in the test.
std::string TextOf(TView* view)
{
    CStr255_AC text;
    if (auto* edit = dynamic_cast<TEditText*>(view))
        edit->GetText(text);
    return std::string(text.Bytes());
}

// The backing colour and the shells: what a key file must carry.
bool SameKey(const fixcoef& a, const fixcoef& b)
{
    // Compares exactly, without a tolerance: these tests follow a key that is copied or saved,
    // where the values must come through unchanged. The six members named here decide; a test that
    // needs the entire structure unchanged uses memcmp on it instead.
    return a.center_r == b.center_r && a.center_g == b.center_g && a.center_b == b.center_b
        && std::memcmp(a.l_in, b.l_in, sizeof a.l_in) == 0 && std::memcmp(a.l_mid, b.l_mid, sizeof a.l_mid) == 0
        && std::memcmp(a.l_out, b.l_out, sizeof a.l_out) == 0;
}

// Gives each test an application, a temporary key folder and saved copies of the globals that the
// tests overwrite. A test opens the window, gives it pictures and then works it through the ids of
// its buttons, reading results from fView, its key manager and the globals.
class ChromaKeyWindowsTest : public KeyingTest {
protected:
    void SetUp() override
    {
        KeyingTest::SetUp();
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterFrameworkViewClasses();
        RegisterOffscreenPictureClasses();
        RegisterChromaKeyViewClasses();
        RegisterChromaKeyWindowClasses();
        RegisterExclusionMaskEditorClasses();
        InitUFields();
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
        // These three globals outlive a test, and the tests write to them freely. TearDown puts
        // the saved values back so that one test's rectangle or folder does not reach the next.
        fSavedExclusion = gExclusionMaskRect;
        fSavedJunk = gJunkMaskRect;
        fSavedFolder = gChromaKeyItemsFolder;

        fFolderPath = vorltest::TestRoot() + "/VORL CHROMAKEY FOLDER";
        // No error if the folder is still there from an earlier test.
        std::filesystem::create_directories(fFolderPath);
        const FSSpec item = SpecOf(fFolderPath);
        gChromaKeyItemsFolder = item;
        // SpecOf names the folder as an item of its parent. Replacing parID with the folder's own
        // directory ID makes the spec point inside it, which is where the save dialog is expected
        // to start.
        gChromaKeyItemsFolder.parID = GetFolderDirID(item);
    }
    void TearDown() override
    {
        // Responders go first: the lambdas may have captured locals of a test that has already
        // returned, and closing the windows below must not reach them.
        SetModalResponder(nullptr);
        SetDisplayProvider(nullptr);
        // One at a time: closing a chroma-key window closes others.
        while (!GetWindowList().empty())
            GetWindowList().front()->Close();
        // The application goes after the last window has closed, so that closing still finds it in
        // place.
        fApp.reset();
        gExclusionMaskRect = fSavedExclusion;
        gJunkMaskRect = fSavedJunk;
        gChromaKeyItemsFolder = fSavedFolder;
        KeyingTest::TearDown();
    }

    // Opens the test window; fView is its chroma-key view.
    void OpenTestWindow()
    {
        // The window is looked up by its identifier afterwards, and the chroma-key view is its
        // subview 'tool'. Calling this again after the window has closed refreshes both pointers.
        TestChromaKey();
        fWindow = FindWindowWithIdentifier(MakeOSType("ckts"));
        ASSERT_TRUE(fWindow);
        fView = dynamic_cast<TChromaKeyView*>(fWindow->FindSubView(MakeOSType("tool")));
        ASSERT_TRUE(fView);
    }

    // The green-screen frame and a flat red background, given directly.
    void GiveImages(int width = 600, int height = 400)
    {
        // The frame is kept in a member because tests later ask it which pixels are backing, using
        // the same coordinates as the composite.
        fFrame = greenscreen::MakeFrame(width, height);
        GWorldPtr bg = NewWorld(width, height);
        // Opaque red in ARGB order. The frame's backing is green, so a keyed pixel and an unkeyed
        // one cannot be confused.
        FillWorld(bg, 0xFFFF0000);
        fView->SetBGImagePtr(bg, false);
        fView->SetFGImagePtr(WorldFromBytes(fFrame.argb, width, height), false);
    }

    // Takes a four-character literal, whose array has five elements with its terminating zero, and
    // turns it into the id.
    void Press(const char (&id)[5]) { Press(MakeOSType(id)); }
    // Sends the button's hit straight to its superview, as the control would after a click,
    // without going through the mouse. The handler has run when this returns, but commands it
    // posted still wait for RunPostedCommands.
    void Press(IDType id)
    {
        TView* source = fWindow->FindSubView(id);
        ASSERT_TRUE(source) << id;
        dynamic_cast<TView*>(source->GetSuperView())->DoEvent(mButtonHit, source, nullptr);
    }

    std::string WriteImage(const std::string& name, const imagefixtures::Bytes& bytes)
    {
        const std::string path = vorltest::TestRoot() + "/" + name;
        imagefixtures::WriteFile(path, bytes);
        return path;
    }

    // A 'TEXT' file of the chroma-key folder holding `bytes`.
    std::string WriteKeyFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = fFolderPath + "/" + name;
        vorltest::WriteFileBytes(path, bytes);
        FSSpec fileSpec = SpecOf(path);
        FInfo info {};
        // Reads the present Finder information first, so that setting the type and creator leaves
        // its other fields as they were.
        FSpGetFInfo(&fileSpec, &info);
        info.fdType = MakeOSType("TEXT");
        info.fdCreator = MakeOSType("ZARe");
        EXPECT_EQ(FSpSetFInfo(&fileSpec, &info), noErr);
        return path;
    }

    // Searches by identifier on every call and keeps no pointer, so it can be asked after the
    // window has been closed.
    bool WindowOpen(const char (&id)[5]) const { return FindWindowWithIdentifier(MakeOSType(id)) != nullptr; }

    std::unique_ptr<TApplication> fApp;
    // Neither pointer owns anything. Both are stale once the window closes, and a test that goes
    // on must open a window again before using them.
    TWindow* fWindow { nullptr };
    TChromaKeyView* fView { nullptr };
    greenscreen::Frame fFrame;
    std::string fFolderPath;

private:
    tJunkMaskStructure fSavedExclusion {};
    CRect_AC fSavedJunk;
    FSSpec fSavedFolder {};
};

TEST_F(ChromaKeyWindowsTest, TestWindowLoadsPicturesScalesTheBackgroundAndKeepsThemOnABadFile)
{
    OpenTestWindow();
    vorltest::FileDialogResponder dialogs;

    // With neither picture loaded the background is asked for first; once it is there, the same
    // button asks for the foreground.
    Press("init");
    EXPECT_TRUE(Shown("Please Select BG Image"));

    dialogs.AnswerPath(WriteImage("background.jpg", imagefixtures::MakeJPEG(900, 600)));
    Press("butb");
    ASSERT_TRUE(fView->GetBackground());
    Press("init");
    EXPECT_TRUE(Shown("Please Select ForeGround Image"));

    // The background is scaled to the foreground that comes after it.
    dialogs.AnswerPath(WriteImage("foreground.jpg", imagefixtures::MakeJPEG(600, 400)));
    Press("butf");
    ASSERT_TRUE(fView->GetForeground());
    // The 900 x 600 background has come down to the foreground's 600 x 400, and the composite has
    // that size too, so all three can be walked with the same coordinates.
    for (GWorldPtr world : { fView->GetForeground(), fView->GetBackground(), fView->GetComposite() }) {
        EXPECT_EQ(SizeOf(world).h, 600);
        EXPECT_EQ(SizeOf(world).v, 400);
    }
    EXPECT_EQ(fView->GetKeyManager()->GetImageSizeX(), 600);
    for (IDType id : { MakeOSType("comp"), MakeOSType("fgim"), MakeOSType("bgim") })
        EXPECT_TRUE(dynamic_cast<TOffscreenPicture*>(fView->FindSubView(id))->GetOffscreen()) << id;

    // A later background of another size is scaled in; the manager keeps
    // its maps.
    dialogs.AnswerPath(WriteImage("wide.jpg", imagefixtures::MakeJPEG(900, 600)));
    Press("butb");
    EXPECT_EQ(SizeOf(fView->GetBackground()).h, 600);
    EXPECT_EQ(SizeOf(fView->GetBackground()).v, 400);

    // A file that is no image keeps the pictures; cancelling too.
    std::vector<unsigned char> text { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' };
    // The name ends in .jpg but the content is plain text, so the refusal has to come from reading
    // the file and not from its extension.
    vorltest::WriteFileBytes(vorltest::TestRoot() + "/x.jpg", text);
    // The pointer is kept to prove that the very same world stays in use after both attempts, and
    // not a new one of equal size.
    GWorldPtr foreground = fView->GetForeground();
    dialogs.AnswerPath(vorltest::TestRoot() + "/x.jpg");
    Press("butf");
    dialogs.AnswerCancel();
    Press("butf");
    EXPECT_EQ(fView->GetForeground(), foreground);
    EXPECT_EQ(SizeOf(fView->GetForeground()).h, 600);

    // A foreground of another size: a composite of its size, the background
    // follows, the manager starts anew.
    dialogs.AnswerPath(WriteImage("small.jpg", imagefixtures::MakeJPEG(300, 200)));
    Press("butf");
    EXPECT_EQ(SizeOf(fView->GetComposite()).h, 300);
    EXPECT_EQ(SizeOf(fView->GetBackground()).v, 200);
    EXPECT_EQ(fView->GetKeyManager()->GetImageSizeY(), 200);
}

TEST_F(ChromaKeyWindowsTest, KeyFilesAreWrittenBesideTheChromaKeyItemsUnlessCancelled)
{
    OpenTestWindow();
    vorltest::FileDialogResponder dialogs;
    // Without pictures nothing is asked.
    Press("wrky");
    EXPECT_TRUE(Shown("Please Select BG Image"));
    // The missing pictures are noticed before the file dialog, so no request has been recorded.
    EXPECT_TRUE(dialogs.Records().empty());

    GiveImages();
    struct Case {
        IDType button;
        const char* name;
        OSType creator;
    };
    // Both names end in a space, which is part of the file name: the paths built below must carry
    // it or the files are not found.
    for (const Case& c : { Case { MakeOSType("wrky"), "keyParameter.txt ", MakeOSType("ZARe") },
                           Case { MakeOSType("wrk2"), "keyParameter.word ", MakeOSType("MSWD") } }) {
        dialogs.AnswerSave();
        Press(c.button);
        const vorltest::FileDialogRecord& shown = dialogs.Records().back();
        EXPECT_EQ(shown.title.toStdString(), "Save Key Parameter");
        EXPECT_EQ(shown.startName.toStdString(), c.name);
        // Canonical paths are compared because the same folder may be reached through a symbolic
        // link and then be spelt differently.
        EXPECT_EQ(std::filesystem::canonical(shown.folder.toStdString()), std::filesystem::canonical(fFolderPath));
        const std::string path = fFolderPath + "/" + c.name;
        ASSERT_TRUE(std::filesystem::exists(path)) << c.name;
        FSSpec fileSpec = SpecOf(path);
        FInfo info {};
        ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
        EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
        EXPECT_EQ(info.fdCreator, c.creator);
    }
    // The first file has a fixed layout, so its size is known to the byte. The second is checked
    // just for having content.
    EXPECT_EQ(std::filesystem::file_size(fFolderPath + "/keyParameter.txt "), std::uintmax_t(kKeyParameterFileSize));
    EXPECT_GT(std::filesystem::file_size(fFolderPath + "/keyParameter.word "), 0u);

    dialogs.AnswerCancel();
    Press("wrky");
    // A search from position 0 matches only at the start of a name, so each name that does not
    // begin with "._" adds one. Companion files of that form are left out, and the two saved files
    // remain; the cancelled save must add none.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fFolderPath))
        files += entry.path().filename().string().rfind("._", 0) != 0;
    EXPECT_EQ(files, 2u); // no part file left either
}

TEST_F(ChromaKeyWindowsTest, ReadingAKeyFileTakesOnlyTheValuesItHoldsWhole)
{
    OpenTestWindow();
    GiveImages();
    TShellKeyMgr2* manager = fView->GetKeyManager();
    // Held by a unique_ptr, so the tool window is gone when the test returns, before TearDown
    // closes whatever is still in the window list.
    std::unique_ptr<TWindow> tools(NewTemplateWindow(kToolWindowStandIn, nullptr));
    tools->Open();

    // The whole file of a green key with defocus 12, inward, shrink 0.5 and
    // an oval exclusion shape.
    const fixcoef green = GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
    manager->SetParameters(green);
    manager->SetDefocusValues(12, 1, 0.5f);
    gExclusionMaskRect = tJunkMaskStructure { CRect_AC(6, 5, 8, 7), kMaskShapeOval };
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave();
    Press("wrky");
    const std::vector<unsigned char> whole = vorltest::ReadFileBytes(fFolderPath + "/keyParameter.txt ");
    ASSERT_EQ(long(whole.size()), kKeyParameterFileSize);
    std::vector<unsigned char> notFinite = whole;
    // Overwrites the sixth four-byte value of l_mid with bytes of 0xFF, which read as a float are
    // not a number. The length stays that of a good file, so the value alone must cause the
    // refusal.
    std::memset(&notFinite[offsetof(fixcoef, l_mid) + 5 * 4], 0xFF, 4);

    const fixcoef red = GreenKey(200, 30, 30);
    const tJunkMaskStructure before { CRect_AC(2, 1, 4, 3), kMaskShapeRect };
    struct Case {
        std::size_t length;
        bool nan;
        bool keyTaken;
        SInt16 defocus, inward;
        float shrink;
        tJunkMaskStructure exclusion;
    };
    const tJunkMaskStructure none {};
    const tJunkMaskStructure oval { CRect_AC(6, 5, 8, 7), kMaskShapeOval };
    // Each case reads a prefix of the file. 10864 bytes hold the key alone, 10872 add the defocus
    // values and 10884 the exclusion shape. At 10866 the two extra bytes give inward 1, while
    // defocus 3 and shrink 0.25 stay. Anything past the key also clears an exclusion shape that is
    // not there whole. At 10000 the key itself is cut, and with the NaN it is refused; both leave
    // everything as it was.
    const Case cases[] = {
        { 10864, false, true, 3, 0, 0.25f, before },
        { 10872, false, true, 12, 1, 0.5f, none },
        { 10884, false, true, 12, 1, 0.5f, oval },
        { 10866, false, true, 3, 1, 0.25f, none },
        { 10000, false, false, 3, 0, 0.25f, before },
        { 10884, true, false, 3, 0, 0.25f, before },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.nan ? " NaN" : ""));
        // Every case starts from the red key and from 3, 0 and 0.25, none of which the file holds,
        // so each value afterwards tells whether it was read or kept.
        manager->SetParameters(red);
        manager->SetDefocusValues(3, 0, 0.25f);
        // The globals are set beside the manager's own values because reading a file has to bring
        // both into step; both are checked below.
        gDefocusValue = 3;
        gInwardFlag = 0;
        gShrinkValue = 0.25f;
        gExclusionMaskRect = before;
        const std::vector<unsigned char>& source = c.nan ? notFinite : whole;
        // The counter gives every case its own file name, so no case can read bytes left by
        // another.
        const std::string path = WriteKeyFile("case" + std::to_string(n++) + ".txt",
                                              std::vector<unsigned char>(source.begin(), source.begin() + long(c.length)));
        dialogs.AnswerPath(path);
        Press("rdky");

        EXPECT_TRUE(SameKey(*manager->GetParameters(), c.keyTaken ? green : red));
        EXPECT_EQ(gDefocusValue, c.defocus);
        EXPECT_EQ(gInwardFlag, c.inward);
        EXPECT_EQ(gShrinkValue, c.shrink);
        EXPECT_EQ(std::memcmp(&gExclusionMaskRect, &c.exclusion, sizeof c.exclusion), 0);
        SInt16 defocus = 0, inward = 0;
        float shrink = 0;
        manager->GetDefocusValues(&defocus, &inward, &shrink);
        EXPECT_EQ(defocus, c.defocus);
        EXPECT_EQ(inward, c.inward);
        EXPECT_EQ(shrink, c.shrink);
        // After a complete read the open tool window must show the new values as well. 0.5 has an
        // exact binary form, so the comparison needs no tolerance.
        if (c.length == 10884 && !c.nan) {
            double shown = 0;
            dynamic_cast<TFloatText*>(tools->FindSubView(MakeOSType("shri")))->GetValue(shown);
            EXPECT_EQ(shown, 0.5);
            EXPECT_TRUE(dynamic_cast<TCheckBox*>(tools->FindSubView(MakeOSType("inwa")))->IsOn());
            EXPECT_EQ(dynamic_cast<TNumberText*>(tools->FindSubView(MakeOSType("defo")))->GetValue(), 12);
        }
    }
}

TEST_F(ChromaKeyWindowsTest, DefocusDialogSetsTheValuesOnlyOnOK)
{
    OpenTestWindow();
    GiveImages();
    TShellKeyMgr2* manager = fView->GetKeyManager();
    manager->SetDefocusValues(3, 0, 0.25f);
    gDefocusValue = 3;
    gInwardFlag = 0;
    gShrinkValue = 0.25f;

    // OK comes last because the starting values are set once, before the loop: the two dismissals
    // must leave 3, 0 and 0.25 for the next round to find.
    for (IDType answer : { MakeOSType("canc"), IDType(0), MakeOSType("ok  ") }) {
        std::string shown;
        // Stands in for the operator while the dialog is up. The shown text is read before new
        // values are entered, which proves that the dialog opened with the current shrink.
        SetModalResponder([&](TWindow* dialog) {
            shown = TextOf(dialog->FindSubView(MakeOSType("shri")));
            dynamic_cast<TFloatText*>(dialog->FindSubView(MakeOSType("shri")))->SetValue(0.5, false);
            dynamic_cast<TCheckBox*>(dialog->FindSubView(MakeOSType("inwa")))->SetState(true, false);
            dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("defo")))->SetValue(12, false);
            return answer;
        });
        // The engine's pass count is taken before the dialog, so that one more pass shows a new
        // keying after OK, and an equal count shows that a dismissal did no work.
        const long passes = manager->Engine().PassCount();
        Press("test");
        EXPECT_EQ(shown, "0.25");
        const bool ok = answer == MakeOSType("ok  ");
        EXPECT_EQ(gShrinkValue, ok ? 0.5f : 0.25f);
        EXPECT_EQ(gInwardFlag, ok ? 1 : 0);
        EXPECT_EQ(gDefocusValue, ok ? 12 : 3);
        SInt16 defocus = 0, inward = 0;
        float shrink = 0;
        manager->GetDefocusValues(&defocus, &inward, &shrink);
        EXPECT_EQ(defocus, ok ? 12 : 3);
        EXPECT_EQ(manager->Engine().PassCount(), passes + (ok ? 1 : 0)); // re-keyed
        EXPECT_FALSE(WindowOpen("dfcs"));
    }
}

TEST_F(ChromaKeyWindowsTest, DefaultLoadDefaultAndDone)
{
    OpenTestWindow();
    GiveImages();
    fView->GetKeyManager()->SetParameters(GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB));

    tChromaKeySettings stored;
    // The answer is queued before the button is pressed, because the alert comes up and is
    // answered within Press. Answer 1 stores nothing; answer 2 writes the current key as the
    // default.
    fAlerts.QueueAnswer(1);
    Press("dflt");
    EXPECT_FALSE(readDefaultChromaKeySettings(&stored));
    fAlerts.QueueAnswer(2);
    Press("dflt");
    ASSERT_TRUE(readDefaultChromaKeySettings(&stored));
    EXPECT_TRUE(SameKey(stored.coefficients, *fView->GetKeyManager()->GetParameters()));
    EXPECT_EQ(fAlerts.Alerts().back().alertID, kSetDefaultKeyAlert);

    Press("lddf");
    // The button posts a command, which runs here; until then the application has not performed
    // it.
    fApp->RunPostedCommands();
    ASSERT_TRUE(fApp->GetLastCommand());
    EXPECT_EQ(fApp->GetLastCommand()->GetCommandNumber(), cLoadDefaultCommand);

    Press("okay");
    // Still open straight after the button: the close is posted, so the window is not destroyed
    // while its own button's event is being handled.
    EXPECT_TRUE(WindowOpen("ckts"));
    fApp->RunPostedCommands();
    EXPECT_FALSE(WindowOpen("ckts"));
}

TEST_F(ChromaKeyWindowsTest, JunkRectangleKeepsThePhotographInsideAndClosesTheWindow)
{
    // The window closes at the end of each round whichever way the editor was left, so every round
    // opens it and sets up the key afresh.
    for (bool ok : { true, false }) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        OpenTestWindow();
        GiveImages();
        fView->GetKeyManager()->SetDefocusValues(0, 0, 0.0f);
        fView->GetKeyManager()->SetParameters(GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB));
        fView->GetKeyManager()->SetReshaped(1);
        fView->Refresh(false);
        // Emptied in each round, so that a rectangle from the OK round cannot pass for a result of
        // Cancel.
        gJunkMaskRect = CRect_AC();

        // Floating windows made after the chroma-key window: all but the
        // video monitor and slide show are hidden while the editor is up.
        std::vector<std::unique_ptr<TWindow>> floaters;
        for (IDType id : { MakeOSType("vdeo"), MakeOSType("slwd"), MakeOSType("othr") }) {
            floaters.push_back(std::make_unique<TFloatWindow>());
            floaters.back()->SetIdentifier(id);
            floaters.back()->SetFrame(CLongRect_AC(0, 0, 50, 50), false);
            floaters.back()->Open();
        }
        // Both start as false, so the checks after Press fail if the editor never came up and the
        // responder never ran.
        bool videoShown = false, otherHidden = false;
        // Runs while the editor is up, the one time at which the hidden and shown floating windows
        // can be told apart.
        SetModalResponder([&](TWindow* window) -> IDType {
            videoShown = floaters[0]->IsShown() && floaters[1]->IsShown();
            otherHidden = !floaters[2]->IsShown();
            auto* picture = dynamic_cast<TCompositeMaskPicture*>(window->FindSubView(MakeOSType("view")));
            if (picture == nullptr)
                return 0;
            // 100 x 80 image pixels at (200, 40).
            const CLongPoint_AC o = picture->GetImageOrigin();
            // The scale is image pixels per view pixel, so image distances are divided by it and
            // added to the picture's origin. At a scale of 1.5, image column 200 becomes 133 after
            // truncation, which is 199.5 back in the image; hence the tolerance of 1 below.
            const float s = picture->GetScale();
            picture->SetSelection(CLongRect_AC(o.h + long(200 / s), o.v + long(40 / s), o.h + long(300 / s),
                                               o.v + long(120 / s)));
            return ok ? MakeOSType("ok  ") : IDType(0);
        });
        Press("rdrw");
        // The responder refers to locals of this round, so it is removed before they go out of
        // scope.
        SetModalResponder(nullptr);
        EXPECT_TRUE(videoShown);
        EXPECT_TRUE(otherHidden);
        EXPECT_TRUE(floaters[2]->IsShown());

        // Backing pixels: the photograph's green inside the rectangle, the
        // red background outside it.
        GWorldPtr comp = fView->GetComposite();
        // Backing pixels nearer than 8 to an edge are left out, since blends there have neither
        // the plain backing colour nor the plain background.
        const std::vector<bool> farBacking = greenscreen::AwayFromEdges(fFrame, 8, [](float c) { return c == 0.0f; });
        int insideGreen = 0, inside = 0, outsideRed = 0, outside = 0;
        for (int y = 2; y < 398; y += 3)
            for (int x = 2; x < 598; x += 3) {
                if (!farBacking[fFrame.Index(x, y)])
                    continue;
                const UInt32 rgb = PixelAt(comp, x, y) & 0xFFFFFF;
                // Two pixels in from the rectangle of 200 to 300 by 40 to 120, to allow for the
                // rounding of the selection. The outside test keeps five pixels or more away, and
                // what lies between counts for neither.
                if (x >= 202 && x < 298 && y >= 42 && y < 118) {
                    ++inside;
                    // Mostly green and little red. The flat background is 0xFF0000 and fails both
                    // halves, so after Cancel the count must be exactly 0.
                    insideGreen += (rgb >> 8 & 0xFF) > 120 && (rgb >> 16) < 100;
                } else if (x < 195 || x > 305 || y > 125) {
                    ++outside;
                    outsideRed += rgb == 0xFF0000;
                }
            }
        // Guards the comparisons below against passing on an empty or tiny sample.
        ASSERT_GT(inside, 50);
        ASSERT_GT(outside, 1000);
        EXPECT_EQ(insideGreen, ok ? inside : 0);
        EXPECT_GT(outsideRed, outside * 99 / 100);
        EXPECT_EQ(fView->GetKeyManager()->GetDoExternalMask(), ok ? 1 : 0);
        if (ok) {
            // The global holds image pixels, not view coordinates: left at 200, and bottom at 40 +
            // 80 = 120.
            EXPECT_NEAR(gJunkMaskRect.left, 200, 1);
            EXPECT_NEAR(gJunkMaskRect.bottom, 120, 1);
            EXPECT_EQ(gForeGroundSize.h, 600);
        }

        EXPECT_TRUE(WindowOpen("ckts"));
        fApp->RunPostedCommands();
        EXPECT_FALSE(WindowOpen("ckts"));
        floaters.clear();
    }
}

// Adds a node: a key manager with its own foreground, background and output, edited through the
// zoomed window. The window has a key manager of its own, so the tests can compare the edited key
// with the node's before and after the window closes.
class ZoomedWindowTest : public ChromaKeyWindowsTest {
protected:
    void SetUp() override
    {
        ChromaKeyWindowsTest::SetUp();
        // A single display of 1400 x 900 fixes the size of the window, whatever screen the tests
        // run on.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1400, 900) }; });
        // The node: the green-screen frame over blue, keyed with a key that
        // does not know the backing yet.
        fFrame = greenscreen::MakeFrame(300, 200);
        fNodeForeground = WorldFromBytes(fFrame.argb, 300, 200);
        fNodeBackground = NewWorld(300, 200);
        FillWorld(fNodeBackground, 0xFF0000FF);
        fNodeOutput = NewWorld(300, 200);
        // Both input pictures are given before Initialize, and the output world after it; the
        // first DisplayImage comes once all are in place.
        fNode.SetFGGWorldPtr(fNodeForeground);
        fNode.SetBGGWorldPtr(fNodeBackground);
        ASSERT_EQ(fNode.Initialize(), 0);
        fNode.SetOutGWorldPtr(fNodeOutput);
        fNode.SetDefocusValues(0, 0, 0.0f);
        fNode.SetReshaped(1);
        fNode.DisplayImage();
        // A copy by value, the baseline for telling whether the node's key was touched.
        fNodeKey = *fNode.GetParameters();
    }
    void TearDown() override
    {
        // The windows must close first, as they were given the node and its background; the worlds
        // can be disposed of after that.
        ChromaKeyWindowsTest::TearDown();
        for (GWorldPtr w : { fNodeForeground, fNodeBackground, fNodeOutput })
            myDisposeGWorld(w, false);
    }

    // Opens the zoomed window on a full-size copy of the node's picture.
    void OpenZoomedWindow(GWorldPtr full)
    {
        TestChromaKey2(full, fNodeBackground, &fNode, nullptr, 0);
        fWindow = FindWindowWithIdentifier(MakeOSType("ckzm"));
        ASSERT_TRUE(fWindow);
        fView = dynamic_cast<TChromaKeyView*>(fWindow->FindSubView(MakeOSType("tool")));
        ASSERT_TRUE(fView);
    }

    // The operator's backing click on 'comp', at a point of its own
    // coordinates: through the window's surface, past the scroller around it.
    void ClickComp(int h, int v)
    {
        TView* comp = fView->FindSubView(MakeOSType("comp"));
        CLongPoint_AC where(h, v);
        // Converts the point in place from the view's coordinates to the window's, so the click is
        // delivered as a real one would be. The commands it posts run before this returns.
        comp->LocalToWindow(where);
        vorltest::ClickInWindow(fWindow, where);
        fApp->RunPostedCommands();
    }

    TShellKeyMgr2 fNode;
    fixcoef fNodeKey {};
    GWorldPtr fNodeForeground { nullptr };
    GWorldPtr fNodeBackground { nullptr };
    GWorldPtr fNodeOutput { nullptr };
};

TEST_F(ZoomedWindowTest, WorkImagesAreTheCentreOfTheForegroundScaledToFitComp)
{
    // Red, green, blue thirds: the centre square is all green.
    GWorldPtr full = NewWorld(3000, 2000);
    FillWorld(full, 0xFF00FF00);
    // Columns 500 to 2499 stay green: exactly the centred 2000 x 2000 square of a 3000 x 2000
    // picture.
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x)
            if (x < 500 || x >= 2500)
                SetPixel(full, x, y, x < 500 ? 0xFFFF0000 : 0xFF0000FF);
    // The square background sets the proportions of the work images. In a 'comp' of 800 x 600 the
    // largest square is 600 x 600, which is the size expected below.
    GWorldPtr square = NewWorld(1500, 1500);
    FillWorld(square, 0xFF808080);
    myDisposeGWorld(fNodeBackground, false);
    // The fixture's member takes over the new background, so TearDown disposes of it with the
    // others.
    fNodeBackground = square;

    OpenZoomedWindow(full);
    EXPECT_EQ(fWindow->GetFrame().right - fWindow->GetFrame().left, 1400);
    EXPECT_EQ(fWindow->GetFrame().bottom - fWindow->GetFrame().top, 900);
    for (GWorldPtr world : { fView->GetForeground(), fView->GetBackground(), fView->GetComposite() }) {
        EXPECT_EQ(SizeOf(world).h, 600);
        EXPECT_EQ(SizeOf(world).v, 600);
    }
    const CLongRect_AC scroller = fView->FindSubView(MakeOSType("scrl"))->GetFrame();
    EXPECT_EQ(scroller.right - scroller.left, 600);
    EXPECT_EQ(scroller.bottom - scroller.top, 600);
    // The corners are the sharp test. One work pixel covers about 3.3 pixels of the full picture,
    // so a crop a few pixels off to the side would bring red or blue into a corner.
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 599, 0 }, std::pair { 0, 599 }, std::pair { 599, 599 },
                         std::pair { 300, 300 } })
        EXPECT_EQ(PixelAt(fView->GetForeground(), x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
    // The pictures show the work images themselves.
    EXPECT_EQ(dynamic_cast<TOffscreenPicture*>(fView->FindSubView(MakeOSType("fgim")))->GetOffscreen(),
              fView->GetForeground());
    EXPECT_EQ(dynamic_cast<TOffscreenPicture*>(fView->FindSubView(MakeOSType("bgim")))->GetOffscreen(),
              fView->GetBackground());
}

TEST_F(ZoomedWindowTest, OKHandsTheEditedKeyToTheNodeCancelLeavesItAlone)
{
    const std::vector<bool> farBacking = greenscreen::AwayFromEdges(fFrame, 6, [](float c) { return c == 0.0f; });
    int bx = -1, by = -1;
    // Finds the first usable backing pixel away from the top and left borders. The index runs row
    // by row: 9050 would be column 50 in row 30. With no such pixel bx stays -1, and the assertion
    // stops the test.
    for (int i = 0; i < 300 * 200 && bx < 0; ++i)
        if (farBacking[std::size_t(i)] && i % 300 > 20 && i / 300 > 20) {
            bx = i % 300;
            by = i / 300;
        }
    ASSERT_GE(bx, 0);

    // Cancel goes first because OK changes the node's key for good, and the Cancel round compares
    // it with the one saved in SetUp.
    for (bool ok : { false, true }) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        GWorldPtr full = myDuplicateGWorld(fNodeForeground);
        OpenZoomedWindow(full);
        // Opened by hand so that the checks below can see the zoomed window take its tool windows
        // with it when it closes.
        for (short view : { kColourTuningStandIn, kToolWindowStandIn })
            NewTemplateWindow(view, nullptr)->Open();

        // The work images fill 'comp' (800 x 600) with the node's proportions.
        const double scale = double(SizeOf(fView->GetForeground()).h) / 300.0;
        EXPECT_EQ(SizeOf(fView->GetForeground()).h, 800);
        // Half a pixel is added to aim at the middle of the enlarged pixel and not at its border:
        // column 50 becomes int(50.5 x 2.67) = 134.
        const int wx = int((bx + 0.5) * scale), wy = int((by + 0.5) * scale);
        ClickComp(wx, wy);
        EXPECT_EQ(PixelAt(fView->GetComposite(), wx, wy) & 0xFFFFFF, 0x0000FFu);
        if (ok) {
            // Draws the window first, so that the surface image shows the composite after the
            // click. The picture is also saved to the output folder for viewing.
            fWindow->UpdateWindow();
            const QImage seen = fWindow->GetSurfaceImage();
            const std::string folder = std::string(VORL_BINARY_DIR) + "/keying-test-output";
            std::filesystem::create_directories(folder);
            seen.save(QString::fromStdString(folder + "/chromakey-zoomed-window.png"));
            // 'comp' centres the picture in its extent.
            const CLongRect_AC comp = fView->FindSubView(MakeOSType("comp"))->GetFrameInWindow();
            // In a view 600 high a picture of 533 leaves 67 rows, so it starts 33 rows down.
            const int top = int(comp.top) + (int(comp.bottom - comp.top) - SizeOf(fView->GetComposite()).v) / 2;
            EXPECT_EQ(seen.pixel(int(comp.left) + wx, top + wy) & 0xFFFFFF, 0x0000FFu);
        }
        // Copied by value before the window closes, because the comparison with the node's key
        // comes after the window and its view are gone.
        const fixcoef edited = *fView->GetKeyManager()->GetParameters();
        // The click must have changed the key, or the checks after OK and Cancel would prove
        // nothing.
        ASSERT_FALSE(SameKey(edited, fNodeKey));

        fAlerts.QueueAnswer(1);
        Press(ok ? "oka1" : "canc");
        fApp->RunPostedCommands();
        EXPECT_FALSE(WindowOpen("ckzm"));
        EXPECT_FALSE(WindowOpen("ckto"));
        EXPECT_FALSE(WindowOpen("cotu"));
        tChromaKeySettings stored;
        EXPECT_FALSE(readDefaultChromaKeySettings(&stored)); // answered 1: no default
        if (ok) {
            EXPECT_TRUE(SameKey(*fNode.GetParameters(), edited));
            EXPECT_EQ(fAlerts.Alerts().back().alertID, kSetDefaultKeyAlert);
            // The node's own picture is re-keyed: its backing shows blue.
            EXPECT_EQ(PixelAt(fNodeOutput, bx, by) & 0xFFFFFF, 0x0000FFu);
        } else {
            // After Cancel the entire structure must be unchanged byte for byte, a stricter test
            // than SameKey, and no alert may have asked about a default.
            EXPECT_EQ(std::memcmp(fNode.GetParameters(), &fNodeKey, sizeof fNodeKey), 0);
            EXPECT_TRUE(fAlerts.Alerts().empty());
        }
    }
}

} // namespace
