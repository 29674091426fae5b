// The start-sitting handler a sitting's start installs, its id and
// base-name windows, and the folder-name window's default.

#include "SittingStartTestSupport.h"

#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "prefs/PanelControls.h"
#include "sittings/FolderItems.h"
#include "sittings/SittingStartWindows.h"
#include "sittings/TStartSittingHandler.h"

#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using sittingstart::SittingStartTest;
using sittingstart::WindowAnswer;

// Runs the start-sitting handlers against scripted modal windows and checks the folders made, the
// start numbers, the base names and the resulting file names. A stub camera with a fixed base name
// and extension is installed as the current camera handler, and the tests read back from it the
// number a handler passed on. Windows are answered either from the list in fAnswers or by a
// responder function that inspects the window it is given. The preferences are shared state, so
// the fixture sets the ones it depends on before its tests run.
class RecordingCamera : public TCameraHandler {
public:
    TemplatePascalStr<32> GetExtension() override { return TemplatePascalStr<32>(".JPG"); }
    TemplatePascalStr<32> GetBaseName() override { return TemplatePascalStr<32>("CameraBase"); }
};

class StartSittingHandler : public SittingStartTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the camera and input settings
        // exist only while its environment does.
        SittingStartTest::SetUp();
        tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
        prefs->folderCreationStringOrder = 3;
        prefs->useCustomFolderName = 0;
        prefs->copyImagePref.doSittingFolderCopy = 1;
        prefs->copyImagePref.newName.type = 0;
        fSavedInput = getMyInputPrefs()->input;
        getMyInputPrefs()->input = 15; // a camera input: the camera handler counts
        setCurrentCameraHandler(&fCamera);
    }
    void TearDown() override
    {
        // The camera is a member of the fixture and dies with it, so the shared pointer has to be
        // cleared here or it would dangle after the test.
        setCurrentCameraHandler(nullptr);
        getMyInputPrefs()->input = fSavedInput;
        SittingStartTest::TearDown();
    }

    // Fills the 'ctnm' panel and closes the window with its OK button. Button and panel codes have
    // four characters, hence the two spaces after "ok".
    WindowAnswer FolderName(const std::string& name) { return { { { "ctnm", name } }, {}, "ok  " }; }

    // Lists a new file of the main images folder.
    void ListFile(const std::string& name)
    {
        // The file is really created on disk before it is listed, so the list entry refers to
        // something that exists.
        filetest::Touch(fMainPath + "/" + name);
        const tSittingDirectoryStruct* dirs = getMySittingDirectoryPrefs();
        fHandler.AddFileToList(makeFileInFolder(dirs->mainVRefNum, dirs->mainDirID, CStr31_AC(name.c_str())));
    }

    RecordingCamera fCamera;
    SInt16 fSavedInput { 0 };
};

TEST_F(StartSittingHandler, TheFactoryMakesTheServerCopyHandlerWithTheCamerasBaseName)
{
    std::unique_ptr<TStartSittingHandler> handler(createStartSittingHandler());
    // The factory hands back a base-class pointer that the caller owns; the cast shows which class
    // was really made.
    auto* custom = dynamic_cast<TCustomServerCopyHandler*>(handler.get());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(handler->GetBaseName().ToUtf8(), "CameraBase");
    EXPECT_EQ(handler->GetStartValue(), 1);
}

// Number mode 2: the photographer and card ids make the first number,
// kept below 100000; the base-name window proposes it and the camera gets
// what the operator left there.
TEST_F(StartSittingHandler, PhotographerAndCardIdsMakeTheStartValue)
{
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    prefs->copyImagePref.newName.imageNumNewNumberMode = 2;
    prefs->copyImagePref.doPrompt1 = 1;
    prefs->copyImagePref.doPrompt2 = 1;
    struct Case {
        long photographer, card, start;
    };
    // Both cases fit photographer times 10000 plus card times 100: 3 and 12 give 30000 + 1200 =
    // 31200, and 9 and 99 give 90000 + 9900 = 99900.
    for (const Case& c : { Case { 3, 12, 31200 }, Case { 9, 99, 99900 } }) {
        SCOPED_TRACE(c.start);
        long proposed = -1;
        // One responder serves all the windows. A 'num1' panel marks an id window, and its prompt
        // text tells photographer from card; a window without that panel is taken as the base-name
        // window.
        SetModalResponder([&](TWindow* window) -> IDType {
            if (window->FindSubView(MakeOSType("num1"))) {
                const bool photographer = window->FindSubView(MakeOSType("txt1")) != nullptr
                    && [&] {
                           CStr255_AC text;
                           GetPanelText(window, MakeOSType("txt1"), text);
                           return text.ToUtf8() == "Please Enter Your Photographer ID:";
                       }();
                SetPanelValue(window, MakeOSType("num1"), photographer ? c.photographer : c.card);
                return MakeOSType("okay");
            }
            proposed = GetPanelValue(window, MakeOSType("stno"), -1);
            SetPanelText(window, MakeOSType("bsnm"), CStr255_AC("Smith"));
            return MakeOSType("ok  ");
        });
        // A new handler for each case keeps the number of the first from carrying over into the
        // second.
        TCustomServerCopyHandler handler;
        // Called on the derived type, GetBaseName shows the window and returns the code of the
        // button that closed it. The name itself comes from the base-class version, which is why
        // the call below is qualified.
        EXPECT_EQ(handler.GetBaseName(), MakeOSType("ok  "));
        EXPECT_EQ(proposed, c.start);
        EXPECT_EQ(handler.GetStartValue(), c.start);
        EXPECT_EQ(fCamera.GetStartValue(), c.start);
        EXPECT_EQ(handler.TStartSittingHandler::GetBaseName().ToUtf8(), "Smith");
    }
}

TEST_F(StartSittingHandler, ACancelledIdWindowCancelsTheSitting)
{
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    prefs->copyImagePref.newName.imageNumNewNumberMode = 2;
    prefs->copyImagePref.doPrompt1 = 1;
    // The first answer names the folder and the second cancels the photographer id window.
    fAnswers = { FolderName("Smith"), { {}, {}, "canc" } };
    ListFile("a.jpg");
    TCustomServerCopyHandler handler;
    EXPECT_FALSE(handler.ProcessFunction1());
    EXPECT_EQ(fPosed.size(), 2u); // the folder's name, the photographer id
    // The folder is made before the ids are asked for, so it stays on disk after the cancel.
    EXPECT_TRUE(fs::is_directory(fMainPath + "/Smith"));
    // A cancel at this stage empties the image list, whereas a cancelled folder window leaves the
    // list alone with this same handler.
    EXPECT_EQ(fHandler.GetNumberOfFiles(), 0);
}

// Kinds 6 and 8 name the images without a window; kinds 4 and 5 ask nothing
// at all.
TEST_F(StartSittingHandler, SomeKindsShowNoBaseNameWindow)
{
    tBaseNameStruct* record = &getMyStartSittingPrefs()->copyImagePref.newName;
    struct Case {
        short kind;
        std::size_t nameLength;
    };
    // Only the length of the name is checked. Kind 8 ends with an empty name and the sitting still
    // starts.
    for (const Case& c : { Case { 6, 14 }, Case { 8, 0 }, Case { 4, 10 }, Case { 5, 10 } }) {
        SCOPED_TRACE(c.kind);
        record->type = c.kind;
        // The record of shown windows grows from pass to pass, so it is cleared to let the count
        // of one hold for each kind.
        fPosed.clear();
        // The kind is part of the folder name, so each pass makes a folder of its own under the
        // shared main folder.
        fAnswers = { FolderName("Kind " + std::to_string(c.kind)) };
        TCustomServerCopyHandler handler;
        ASSERT_TRUE(handler.ProcessFunction1());
        EXPECT_EQ(fPosed.size(), 1u); // the folder's name only
        EXPECT_EQ(handler.TStartSittingHandler::GetBaseName().Length(), c.nameLength);
        EXPECT_EQ(handler.GetStartValue(), 1);
    }
}

TEST_F(StartSittingHandler, TheBaseNameWindowTakesWhatTheOperatorLeftAndNamesTheFiles)
{
    getMyStartSittingPrefs()->copyImagePref.newName.text4StandardType = CStr31_AC("Proposed");
    std::string shownName;
    // The 'ctnm' panel identifies the folder-name window; otherwise the base-name window is up,
    // and its proposed text is read before it is overwritten.
    SetModalResponder([&](TWindow* window) -> IDType {
        if (window->FindSubView(MakeOSType("ctnm"))) {
            SetPanelText(window, MakeOSType("ctnm"), CStr255_AC("Smith Family"));
            return MakeOSType("ok  ");
        }
        CStr255_AC text;
        GetPanelText(window, MakeOSType("bsnm"), text);
        shownName = text.ToUtf8();
        SetPanelText(window, MakeOSType("bsnm"), CStr255_AC("Smith"));
        SetPanelValue(window, MakeOSType("stno"), 123);
        return MakeOSType("ok  ");
    });
    TCustomServerCopyHandler handler;
    ASSERT_TRUE(handler.ProcessFunction1());
    EXPECT_EQ(shownName, "Proposed");
    EXPECT_EQ(fCamera.GetStartValue(), 123);
    CStr255_AC name;
    // The 7 passed in does not show in the result. The name is the base name, an underscore, the
    // start value 123 padded to four digits and the camera's extension.
    EXPECT_TRUE(handler.GetFileName(7, name));
    EXPECT_EQ(name.ToUtf8(), "Smith_0123.JPG");

    // Kind 0 with the prefix switch counts on from the images listed.
    getMyStartSittingPrefs()->copyImagePref.newName.usePrefixForFileName = 1;
    for (const char* file : { "a.jpg", "b.jpg", "c.jpg" })
        ListFile(file);
    ASSERT_EQ(fHandler.GetNumberOfFiles(), 3);
    // Three images are listed, so the number becomes 123 + 3 = 126, again whatever number is
    // passed in.
    EXPECT_TRUE(handler.GetFileName(7, name));
    EXPECT_EQ(name.ToUtf8(), "Smith_0126.JPG");
}

// A failed folder stops the sitting; the base handler also empties the
// image list, the server-copy handler leaves it.
TEST_F(StartSittingHandler, AFailedFolderStopsTheSitting)
{
    ListFile("a.jpg");
    fAnswers = { { {}, {}, "canc" } };
    TCustomServerCopyHandler custom;
    EXPECT_FALSE(custom.ProcessFunction1());
    // The image has to survive this first failure, since the base handler below needs something to
    // clear.
    EXPECT_EQ(fHandler.GetNumberOfFiles(), 1);

    fAnswers = { { {}, {}, "canc" } };
    TStartSittingHandler base;
    EXPECT_FALSE(base.ProcessFunction1());
    EXPECT_EQ(fHandler.GetNumberOfFiles(), 0);
    CStr255_AC name;
    EXPECT_FALSE(base.GetFileName(1, name));

    // The same base object is used again after its failure, which shows that a cancelled attempt
    // does not block a later one.
    fAnswers = { FolderName("Made") };
    EXPECT_TRUE(base.ProcessFunction1());
}

TEST_F(StartSittingHandler, TheIdWindowHoldsItsDigitsAndPrompt)
{
    struct Case {
        short maximum;
        short held;
        const char* prompt;
        const char* shown;
    };
    // A maximum of 2 is kept, while 5 and 0 both come back as 1. An empty prompt is replaced by
    // the general one.
    for (const Case& c : { Case { 2, 2, "Please Enter The PC-Card ID:", "Please Enter The PC-Card ID:" },
                           Case { 5, 1, "", "Please Enter Your ID Number" },
                           Case { 0, 1, "", "Please Enter Your ID Number" } }) {
        SCOPED_TRACE(c.maximum);
        std::string prompt;
        std::string note;
        short length = 0;
        SetModalResponder([&](TWindow* window) -> IDType {
            CStr255_AC text;
            GetPanelText(window, MakeOSType("txt1"), text);
            prompt = text.ToUtf8();
            GetPanelText(window, MakeOSType("txt2"), text);
            note = text.ToUtf8();
            length = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("num1")))->GetMaxLength();
            SetPanelValue(window, MakeOSType("num1"), 7);
            return MakeOSType("okay");
        });
        short value = 0;
        // The window function writes the digits it settled on back through this argument, so it
        // needs a variable of its own rather than the constant case.
        short maximum = c.maximum;
        EXPECT_EQ(GetStartSittingIDWindow(value, maximum, CStr255_AC(c.prompt)), MakeOSType("okay"));
        EXPECT_EQ(maximum, c.held);
        EXPECT_EQ(length, c.held);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(prompt, c.shown);
        EXPECT_EQ(note, "Note: Maximum of " + std::to_string(c.held) + " Digit(s).");
    }
    // With a cancel, the caller's value must stay as it was: 4 goes in and 4 is still there
    // afterwards.
    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    short value = 4;
    short maximum = 1;
    EXPECT_EQ(GetPhotographerIDWindow(value, maximum), MakeOSType("canc"));
    EXPECT_EQ(value, 4);
}

TEST(BaseNameWindow, TheStartingNumberIsHeldToSixDigits)
{
    TBaseNameWindow window;
    EXPECT_EQ(window.GetStartingNumber(), 1);
    // A negative number becomes 1 and one above 999999 is cut to that limit, but 0 is kept and not
    // raised to 1.
    for (auto [given, held] : { std::pair { 1234L, 1234L }, { -5L, 1L }, { 1500000L, 999999L }, { 0L, 0L } }) {
        window.SetStartingNumber(given);
        EXPECT_EQ(window.GetStartingNumber(), held) << given;
    }
}

// 'defa' of the folder-name window puts in the default name, 'defb' of the
// base-name window the starting number.
TEST_F(StartSittingHandler, TheDefaultButtonsFillTheirFields)
{
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    TWindow* folderWindow = NewTemplateWindow(kCreateSittingFolderWindowID, nullptr);
    ASSERT_NE(dynamic_cast<TCreateSittingFolderWindow*>(folderWindow), nullptr);
    TView* defa = folderWindow->FindSubView(MakeOSType("defa"));
    ASSERT_NE(defa, nullptr);
    CStr255_AC text;
    // The hit is sent straight to the window with the button as its source, so no modal loop is
    // needed. The fixture has set the folder-name choice to 0, which gives "Customer Name" here.
    folderWindow->DoEvent(mButtonHit, defa, nullptr);
    GetPanelText(folderWindow, MakeOSType("ctnm"), text);
    EXPECT_EQ(text.ToUtf8(), "Customer Name");

    prefs->useCustomFolderName = 1;
    prefs->useText4FolderName = 1;
    prefs->useDate4FolderName = 0;
    prefs->useLocationID4FolderName = 0;
    prefs->text4CustomFolderName = CStr31_AC("Composed");
    // The preferences changed while the window was open, so the second hit shows that the default
    // is formed at the click and replaces the text already in the panel.
    folderWindow->DoEvent(mButtonHit, defa, nullptr);
    GetPanelText(folderWindow, MakeOSType("ctnm"), text);
    EXPECT_EQ(text.ToUtf8(), "Composed");
    EXPECT_EQ(FormDefaultSittingFolderName().ToUtf8(), "Composed");
    folderWindow->Close();

    prefs->copyImagePref.newName.text4StandardType = CStr31_AC("Base");
    auto* baseWindow = dynamic_cast<TBaseNameWindow*>(NewTemplateWindow(kSittingBaseNameWindowID, nullptr));
    ASSERT_NE(baseWindow, nullptr);
    // The number is given to the window first, because 'defb' fills 'stno' from what the window
    // holds.
    baseWindow->SetStartingNumber(42);
    baseWindow->DoEvent(mButtonHit, baseWindow->FindSubView(MakeOSType("defa")), nullptr);
    baseWindow->DoEvent(mButtonHit, baseWindow->FindSubView(MakeOSType("defb")), nullptr);
    GetPanelText(baseWindow, MakeOSType("bsnm"), text);
    EXPECT_EQ(text.ToUtf8(), "Base");
    EXPECT_EQ(GetPanelValue(baseWindow, MakeOSType("stno"), -1), 42);
    baseWindow->Close();
}

} // namespace

TEST_F(StartSittingHandler, TheConfiguredSubFoldersAreMadeInTheNewSittingFolder)
{
    tCopyImagesPref& copy = getMyStartSittingPrefs()->copyImagePref;
    // A subfolder needs its switch as well as its name: the second has both and is made, the
    // fourth has a name but is switched off and must not appear.
    copy.createSubFolder = 1;
    copy.createSubFolder2 = 1;
    copy.subFolder2 = CStr31_AC("Extras");
    copy.createSubFolder4 = 0;
    copy.subFolder4 = CStr31_AC("Left Out");
    // The base kind set by the fixture shows a base-name window, so a second answer has to follow
    // the folder's name.
    fAnswers = { FolderName("Jones"), { { { "bsnm", "Jones" } }, {}, "ok  " } };
    TCustomServerCopyHandler handler;
    ASSERT_TRUE(handler.ProcessFunction1());
    std::vector<std::string> made;
    // Paths are taken relative to the main folder, so "Jones/Extras" also proves that the
    // subfolder lies inside the new sitting folder and not beside it.
    for (const auto& entry : fs::recursive_directory_iterator(fMainPath))
        if (entry.is_directory())
            made.push_back(fs::relative(entry.path(), fMainPath).string());
    EXPECT_NE(std::find(made.begin(), made.end(), "Jones/Extras"), made.end()) << ::testing::PrintToString(made);
    EXPECT_EQ(std::find(made.begin(), made.end(), "Jones/Left Out"), made.end());
}
