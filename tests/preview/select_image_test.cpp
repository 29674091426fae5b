// Fetching images of an earlier sitting (the select-image dialogue over a
// main images folder of sitting folders) and the file-info window, filled
// directly and by the preview view.

#include "preview/TSelectImageWindow.h"

#include "PreviewTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "prefs/GeneralPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "preview/TPreviewImage.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/Files.h"
#include "files/Folders.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/IconRadio.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using imagelisttest::RecordingDependent;

// The parameter is a reference to an array of five chars, so a literal that is not exactly four
// characters long does not compile.
IDType Id(const char (&s)[5]) { return MakeOSType(s); }

// One object plays both roles. SetUp installs it as the current input handler and as the current
// camera handler, so images fetched through either end up in the same file list.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

// Zero padding to four digits, 7 giving "IMG_0007.JPG", makes alphabetical order agree with
// numerical order for numbers up to 9999. Expected lists written in ascending numbers therefore
// match the sorted result of Found().
std::string Name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", number);
    return name;
}

struct Rgb {
    int r, g, b;
};

// All pixels get the same colour, so a cell can be sampled at its centre without caring how the
// picture was scaled. JPEG is lossy even at this quality, which is why the tests compare the
// channels with a tolerance.
imagefixtures::Bytes Solid(int width, int height, Rgb colour)
{
    imagefixtures::JPEGOptions options;
    options.quality = 95;
    options.pixel = [colour](int, int, unsigned char rgb[3]) {
        rgb[0] = static_cast<unsigned char>(colour.r);
        rgb[1] = static_cast<unsigned char>(colour.g);
        rgb[2] = static_cast<unsigned char>(colour.b);
    };
    return imagefixtures::MakeJPEG(width, height, options);
}

// A test starts with the sittings Smith and Jones, both holding images 1 to 30, and with an empty
// current sitting. A test that closes its window must also set the pointer to null, or TearDown
// closes it a second time.
class SelectImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // The preferences are shared structures reached through pointers, so the copies have to be
        // taken before the defaults below overwrite them. TearDown writes the copies back.
        saved.Save();
        savedSelect = *getMySelectImagePrefs();
        savedFolders = *getMySittingDirectoryPrefs();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        setMySelectImagePrefToFactoryDefaults(getMySelectImagePrefs());
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        // The recorder listens to the station's own list, not to the list of the dialogue's
        // window. It therefore sees what arrives in the sitting, not what the search finds.
        handler.GetFileList()->AddDependent(&recorder);

        main = filetest::Scratch("Main Images");
        // Both sittings use the same numbers, so a search through all sub-folders meets two files
        // for one number while a search in a named folder meets one.
        for (const char* sitting : { "Smith", "Jones" }) {
            fs::create_directories(main + "/" + sitting);
            for (int i = 1; i <= 30; ++i)
                vorltest::WriteFileBytes(main + "/" + sitting + "/" + Name(i), imagefixtures::MakeJPEG(30, 20, {}));
        }
        // The main folder is stored in two forms. This first one is the folder's own ID, which
        // FolderSpec delivers in parID.
        const FSSpec byId = filetest::FolderSpec(main);
        tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
        folders->mainVRefNum = byId.vRefNum;
        folders->mainDirID = byId.parID;
        // The second form names the folder inside its parent, so here parID is the ID of the
        // parent and the name has to equal the last part of the scratch path.
        const FSSpec parent = filetest::FolderSpec(fs::path(main).parent_path().string());
        folders->mainImagesFolder.vRefNum = parent.vRefNum;
        folders->mainImagesFolder.parID = parent.parID;
        folders->mainImagesFolder.name = CStr63_AC("Main Images");
    }
    void TearDown() override
    {
        // The responders of the tests capture local variables by reference, and those are gone
        // once the test body has returned. The responder is removed before the window is closed so
        // that no dialogue can reach them.
        SetModalResponder(nullptr);
        // Still set if a test ended early, for instance at a failed ASSERT, or left its window
        // open on purpose.
        if (window)
            window->Close();
        // The list is emptied while the handler is still the current one and the recorder still
        // exists.
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        *getMySelectImagePrefs() = savedSelect;
        *getMySittingDirectoryPrefs() = savedFolders;
        // This global remembers the folder typed last and is not part of the saved preferences. A
        // fetch leaves "Smith" in it, which would otherwise carry over to the next test.
        gLastFolderName = TemplatePascalStr<32>();
        saved.Restore();
        SetDisplayProvider(nullptr);
    }

    // The window is stored in the fixture so that the helpers below can reach it and TearDown can
    // close it. If the template does not yield this class, the cast gives null, which is reported
    // as a failure without stopping the test.
    TSelectImageWindow* Make()
    {
        window = dynamic_cast<TSelectImageWindow*>(NewTemplateWindow(kSelectImageWindowResource, nullptr));
        EXPECT_NE(window, nullptr);
        return window;
    }
    FSSpec MainById() const { return filetest::FolderSpec(main); }

    // The names of the images the window's own list holds.
    std::vector<std::string> Found() const
    {
        // The names are sorted, so this tells which images were found but not in which order.
        // Tests about the order read the list themselves.
        std::vector<std::string> names;
        TImageFileList* list = window->GetOwnHandler()->GetFileList();
        for (long i = 1; i <= list->GetSize(); ++i)
            names.push_back(std::string(list->GetImage(i)->GetFile()->GetName().Bytes()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // The index is added to the last character of the ID: 'icn0' plus 3 is 'icn3'. This works for
    // cells 1 to 9. The result is null if the view is missing or is not an icon check box.
    TIconCheckBox* Cell(int i) const
    {
        return dynamic_cast<TIconCheckBox*>(window->FindSubView(MakeOSType("icn0") + IDType(i)));
    }
    std::string CellText(int i) const
    {
        // Same numbering as for the cells, 'txt0' plus 2 being 'txt2'. The cast below is
        // unchecked, so the cell must exist in the layout shown.
        const IDType id = MakeOSType("txt0") + IDType(i);
        CStr255_AC text;
        static_cast<TStaticText*>(window->FindSubView(id))->GetText(text);
        return std::string(text.Bytes());
    }

    previewtest::SavedPreviewPrefs saved;
    tSelectImagePrefStruct savedSelect;
    tSittingDirectoryStruct savedFolders;
    StationHandler handler;
    RecordingDependent recorder;
    std::string main;
    // Null whenever no window is open that TearDown would have to close.
    TSelectImageWindow* window { nullptr };
};

TEST_F(SelectImage, TheSearchLooksForTheNeighboursByTheLayout)
{
    // Brown has a gap: image 0, then 5 and 6. Image 0 lies next to 1, which lets a case show that
    // the search does not go down to it.
    fs::create_directories(main + "/Brown");
    for (int i : { 0, 5, 6 })
        vorltest::WriteFileBytes(main + "/Brown/" + Name(i), imagefixtures::MakeJPEG(30, 20, {}));
    struct Case {
        const char* name;
        short layout;
        bool allFolders;
        const char* folder;
        long image;
        std::vector<int> found;
        std::vector<const char*> removed; // from every sitting folder first
    };
    // Layout 3 looks two numbers to either side: 12 gives 10 to 14, while 5 in Brown gives 5 and 6
    // because 3, 4 and 7 do not exist. Layout 2 looks one to either side, so 30 gives 29 and 30.
    // With one cell and all sub-folders, 13 exists in both sittings but is taken once.
    const std::vector<Case> cases = {
        { "layout 3, image 12", 3, false, "Smith", 12, { 10, 11, 12, 13, 14 }, {} },
        { "layout 3 never looks below 1", 3, false, "Brown", 1, {}, {} },
        { "layout 3 in a folder of two", 3, false, "Brown", 5, { 5, 6 }, {} },
        { "layout 1, sub-folders, 11 and 12 missing: 13", 1, true, "", 12, { 13 }, { "0011", "0012" } },
        { "layout 2 keeps its neighbours", 2, false, "Jones", 30, { 29, 30 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The removals last for the cases that follow. The case after them asks for image 30 and
        // does not touch 11 or 12.
        for (const char* number : c.removed)
            for (const char* sitting : { "Smith", "Jones" })
                fs::remove(main + "/" + sitting + "/IMG_" + number + ".JPG");
        getMySelectImagePrefs()->layoutChoice = c.layout;
        getMySelectImagePrefs()->searchInAllSubFolders = c.allFolders;
        // A new presenter for each case, so that its messages belong to this case alone.
        vorltest::RecordingAlertPresenter alerts;
        Make();
        const bool shown = window->SetImageToShowSpecs(MainById(), c.image, TemplatePascalStr<32>(c.folder));
        std::vector<std::string> expected;
        for (int i : c.found)
            expected.push_back(Name(i));
        EXPECT_EQ(Found(), expected);
        // The return value and the alert go together: something found means true and silence,
        // nothing found means false and a message.
        EXPECT_EQ(shown, !c.found.empty());
        EXPECT_EQ(alerts.Messages().empty(), !c.found.empty());
        window->Close();
        window = nullptr;
    }
}

// Through every sub-folder the grid takes the image's files in walk order
// (folders sorted by name, depth first), then each neighbour's in turn, below
// the image before above it, until the grid is full: a neighbour's files stop
// where the grid fills.
TEST_F(SelectImage, TheSearchThroughSubFoldersKeepsTheOrderOfTheNeighbours)
{
    // A third image 11, one level deeper. Its place before Jones/IMG_0011.JPG shows that a
    // folder's sub-folders are walked before its own files.
    fs::create_directories(main + "/Jones/Extra");
    vorltest::WriteFileBytes(main + "/Jones/Extra/" + Name(11), imagefixtures::MakeJPEG(30, 20, {}));
    struct Case {
        const char* name;
        short layout;
        long image;
        std::vector<std::string> found; // in the list's order
    };
    // Layout 5 has nine cells: two files of 12, three of 11, two of 10 and two of 9 make nine, so
    // nothing above 12 gets in. Layout 2 has three: two files of 12 leave room for one of the
    // three 11s. For image 1 there is nothing below, so 1 to 4 give eight files and one file of 5
    // takes the last cell.
    const std::vector<Case> cases = {
        { "layout 5, image 12: 8 fills the grid", 5, 12,
          { "Jones/IMG_0012.JPG", "Smith/IMG_0012.JPG", "Jones/Extra/IMG_0011.JPG", "Jones/IMG_0011.JPG",
            "Smith/IMG_0011.JPG", "Jones/IMG_0010.JPG", "Smith/IMG_0010.JPG", "Jones/IMG_0009.JPG",
            "Smith/IMG_0009.JPG" } },
        { "layout 2, image 12: the first 11 fills the grid", 2, 12,
          { "Jones/IMG_0012.JPG", "Smith/IMG_0012.JPG", "Jones/Extra/IMG_0011.JPG" } },
        { "layout 5, image 1: nothing below, then above", 5, 1,
          { "Jones/IMG_0001.JPG", "Smith/IMG_0001.JPG", "Jones/IMG_0002.JPG", "Smith/IMG_0002.JPG",
            "Jones/IMG_0003.JPG", "Smith/IMG_0003.JPG", "Jones/IMG_0004.JPG", "Smith/IMG_0004.JPG",
            "Jones/IMG_0005.JPG" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getMySelectImagePrefs()->layoutChoice = c.layout;
        getMySelectImagePrefs()->searchInAllSubFolders = 1;
        Make();
        ASSERT_TRUE(window->SetImageToShowSpecs(MainById(), c.image, TemplatePascalStr<32>()));
        std::vector<std::string> found;
        TImageFileList* list = window->GetOwnHandler()->GetFileList();
        for (long i = 1; i <= list->GetSize(); ++i) {
            std::string path;
            FSSpecToPath(list->GetImage(i)->GetFile()->GetFileSpec(), path);
            // The same file name occurs in several folders, so the comparison needs the path
            // relative to the main folder.
            found.push_back(fs::path(path).lexically_relative(main).string());
        }
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(window->GetNumberOfImagesFound(), short(c.found.size()));
        window->Close();
        window = nullptr;
    }
}

TEST_F(SelectImage, CellsBeyondTheImagesFoundAreDimmedAndTheFirstIsChecked)
{
    fs::create_directories(main + "/Brown");
    // Two images for the five cells of layout 3, which leaves cells 3 to 5 without one.
    for (int i : { 5, 6 })
        vorltest::WriteFileBytes(main + "/Brown/" + Name(i), imagefixtures::MakeJPEG(30, 20, {}));
    getMySelectImagePrefs()->layoutChoice = 3;
    Make();
    ASSERT_TRUE(window->SetImageToShowSpecs(MainById(), 5, TemplatePascalStr<32>("Brown")));
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Cell(i), nullptr);
        EXPECT_EQ(Cell(i)->IsDimmed(), i > 2);
        EXPECT_EQ(Cell(i)->IsViewEnabled(), i <= 2);
        EXPECT_EQ(Cell(i)->IsOn(), i == 1);
        // The picture ID is set for the empty cells too; what they lack is the picture behind it,
        // as the last check of this test shows for cell 3.
        EXPECT_EQ(Cell(i)->GetContentKind(), TIconCheckBox::kPictureContent);
        EXPECT_EQ(Cell(i)->GetContentID(), kCellPictureBase + i);
    }
    EXPECT_EQ(CellText(1), Name(5));
    EXPECT_EQ(CellText(2), Name(6));
    EXPECT_EQ(CellText(3), "");
    auto* view = dynamic_cast<TSelectImageView*>(window->FindSubView(Id("slvw")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSelectedItem(), Cell(1));
    EXPECT_EQ(view->GetNumberOfImages(), 2);
    // The thumbnails fit the cell less 15 pixels each way (215 x 150).
    PicHandle first = GetPicture(kCellPictureBase + 1);
    ASSERT_NE(first, nullptr);
    Rect bounds {};
    QDGetPictureBounds(first, &bounds);
    // A 30 x 20 image scaled to the free width of 200 is 133 high, which is within the 135
    // available. The width is the limit, so it is checked exactly.
    EXPECT_EQ(bounds.right - bounds.left, 200);
    EXPECT_LE(bounds.bottom - bounds.top, 135);
    EXPECT_EQ(GetPicture(kCellPictureBase + 3), nullptr);
}

// The thumbnail file is kept from one dialogue to the next, without the last
// one's thumbnails; one that cannot be read is made anew.
TEST_F(SelectImage, EachDialogueShowsOnlyItsOwnThumbnails)
{
    fs::create_directories(main + "/Brown");
    fs::create_directories(main + "/Green");
    for (int i = 5; i <= 9; ++i)
        vorltest::WriteFileBytes(main + "/Brown/" + Name(i), imagefixtures::MakeJPEG(30, 20, {}));
    // These images are 60 x 20, so their thumbnails are 200 x 67 where those of Brown are 200 x
    // 133. The height alone tells which sitting a thumbnail came from.
    for (int i : { 1, 2 })
        vorltest::WriteFileBytes(main + "/Green/" + Name(i), imagefixtures::MakeJPEG(60, 20, {}));
    getMySelectImagePrefs()->layoutChoice = 3;
    // The "._" file beside the thumbnail file carries its resources, so overwriting it damages
    // them.
    const std::string sidecar = StandardFolderPath(kPreferencesFolderType) + "/._Icon Resource File";
    // A missing picture counts as height 0, so one table can express both the size and the absence
    // of a thumbnail.
    const auto heightOf = [](short id) {
        PicHandle picture = GetPicture(id);
        Rect bounds {};
        if (picture)
            QDGetPictureBounds(picture, &bounds);
        return picture ? bounds.bottom - bounds.top : 0;
    };
    struct Round {
        const char* name;
        bool damaged;          // the file's resources unreadable before the dialogue
        const char* sitting;
        long image;
        std::vector<int> heights; // of the thumbnails 8001 ... 8005 (0: none)
    };
    // The order of the rounds matters. Five thumbnails come first, so that a leftover in the
    // second round would show as 133 in cells 3 to 5 where 0 is expected. The third round expects
    // the full five again in spite of the damage.
    const Round rounds[] = {
        { "five of the first sitting", false, "Brown", 7, { 133, 133, 133, 133, 133 } },
        { "two of the second", false, "Green", 1, { 67, 67, 0, 0, 0 } },
        { "a damaged file", true, "Brown", 7, { 133, 133, 133, 133, 133 } },
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        if (round.damaged)
            vorltest::WriteFileBytes(sidecar, { 'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'r', 'k' });
        Make();
        ASSERT_TRUE(window->SetImageToShowSpecs(MainById(), round.image, TemplatePascalStr<32>(round.sitting)));
        // The exact heights are 133.3 and 66.7, so a difference of one pixel is allowed for
        // rounding.
        for (int cell = 1; cell <= 5; ++cell)
            EXPECT_NEAR(heightOf(short(kCellPictureBase + cell)), round.heights[std::size_t(cell - 1)], 1) << cell;
        window->Close();
        window = nullptr;
    }
}

TEST_F(SelectImage, TheDialogueRefusesCustomerOrderModeAndNamesWhatItCannotFind)
{
    struct Case {
        const char* name;
        bool customerOrder;
        const char* folderName;
        std::vector<IDType> answers;
        bool result;
        const char* message;
    };
    // Smith still has 11 and 13. The last case nevertheless expects image 12 to be reported as
    // missing, so with this layout the neighbours do not stand in for it here.
    fs::remove(main + "/Smith/" + Name(12));
    getMySelectImagePrefs()->layoutChoice = 1;
    // The answers are given one per dialogue. The empty name stops at the folder dialogue after
    // one OK, while the missing image needs an OK for the folder and another for the number.
    const Case cases[] = {
        { "customer-order mode", true, "Smith", {}, false, "Prompt for Images is not supported in Customer order Mode…" },
        { "an empty folder name", false, "", { Id("ok  ") }, true, "Folder name can not be an empty string!" },
        { "image 12 is nowhere", false, "Smith", { Id("ok  "), Id("ok  ") }, true,
          "Cannot Find Your Image:\rFolder ID: Smith\rImage ID: 12" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getMyInputPrefs()->enableCustomerOrderMode = c.customerOrder;
        std::size_t posed = 0;
        // One responder serves both dialogues by filling whichever field it finds. When the
        // scripted answers are used up it replies "done", so a dialogue posed again after the
        // message is not confirmed again with the same input.
        SetModalResponder([&](TWindow* dialog) {
            if (auto* folder = dynamic_cast<TEditText*>(dialog->FindSubView(Id("fldr"))))
                folder->SetText(CStr255_AC(c.folderName), false);
            if (auto* number = dynamic_cast<TNumberText*>(dialog->FindSubView(Id("imag"))))
                number->SetValue(12, false);
            return posed < c.answers.size() ? c.answers[posed++] : Id("done");
        });
        vorltest::RecordingAlertPresenter alerts;
        // True does not mean that an image was fetched: the two cases that fail on their input
        // also return true and leave the sitting empty. Only the refused mode gives false.
        EXPECT_EQ(gotoSelectImageWindow(), c.result);
        const std::vector<std::string> messages = alerts.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    }
}

TEST_F(SelectImage, OKMovesTheCheckedImagesIntoTheSittingAndShowsTheLast)
{
    getMySelectImagePrefs()->layoutChoice = 3;
    getMySelectImagePrefs()->autoPreview = 1;
    getMyPreviewPrefs()->zoomImageOnLoad = 1;
    // Kept to prove that the grid was posed. The window is gone once the call returns, so the
    // pointer is compared with null and not followed.
    TSelectImageWindow* posedWindow = nullptr;
    std::vector<std::string> texts;
    // The dialogues are told apart by their fields: one with 'fldr' asks for the folder, one with
    // 'imag' for the number, and what remains is taken to be the image grid.
    SetModalResponder([&](TWindow* dialog) {
        if (auto* folder = dynamic_cast<TEditText*>(dialog->FindSubView(Id("fldr")))) {
            folder->SetText(CStr255_AC("Smith"), false);
            return Id("ok  ");
        }
        if (auto* number = dynamic_cast<TNumberText*>(dialog->FindSubView(Id("imag")))) {
            number->SetValue(12, false);
            return Id("ok  ");
        }
        posedWindow = dynamic_cast<TSelectImageWindow*>(dialog);
        // Cell and CellText work through the fixture's pointer, so it is lent to this window for
        // the moment. It is null again before the answer, which keeps TearDown from closing a
        // window that the call itself disposes of.
        window = posedWindow;
        for (int i = 1; i <= 5; ++i)
            texts.push_back(CellText(i));
        // Cell 1 is already checked when the grid opens. Checking cell 3 as well selects images 12
        // and 11.
        Cell(3)->SetState(true, false);
        window = nullptr;
        return Id("ok  ");
    });
    ASSERT_TRUE(gotoSelectImageWindow());
    ASSERT_NE(posedWindow, nullptr);
    // Within one folder the requested image comes first and its neighbours follow in ascending
    // order: 10, 11, 13, 14. The search through sub-folders differs in going from the nearest
    // neighbour outwards.
    EXPECT_EQ(texts, (std::vector<std::string> { Name(12), Name(10), Name(11), Name(13), Name(14) }));
    ASSERT_EQ(handler.GetNumberOfFiles(), 2);
    TImageFileList* list = handler.GetFileList();
    // The sitting receives the images in the order of the cells, so 12 stands before 11.
    EXPECT_EQ(std::string(list->GetImage(1)->GetFile()->GetName().Bytes()), Name(12));
    EXPECT_EQ(std::string(list->GetImage(2)->GetFile()->GetName().Bytes()), Name(11));
    EXPECT_EQ(std::string(gLastFolderName.Bytes()), "Smith");
    // After the two insertions: 1343 and 1335 with the last image.
    std::vector<std::pair<long, void*>> shown;
    // The recorder holds the notices of the insertions as well, so the two of interest are picked
    // out in the order they came.
    for (const auto& call : recorder.calls)
        if (call.first == 1343 || call.first == 1335)
            shown.push_back(call);
    // Both notices come once and carry the second image. The first one inserted is not announced
    // this way.
    EXPECT_EQ(shown, (std::vector<std::pair<long, void*>> { { 1343, list->GetImage(2) }, { 1335, list->GetImage(2) } }));
}

TEST_F(SelectImage, TheGridShowsTheImagesAndFramesTheFirstCellInRed)
{
    // Colour i belongs to file 10 + i, so image 12 is blue. Two of these colours differ by at
    // least 200 in some channel, far more than the tolerance of 40, so a swapped cell cannot pass.
    const Rgb colours[] = { { 255, 0, 0 }, { 0, 200, 0 }, { 0, 0, 255 }, { 255, 255, 0 }, { 0, 255, 255 } };
    fs::create_directories(main + "/Colours");
    for (int i = 0; i < 5; ++i)
        vorltest::WriteFileBytes(main + "/Colours/" + Name(10 + i), Solid(60, 40, colours[i]));
    getMySelectImagePrefs()->layoutChoice = 3;
    Make();
    ASSERT_TRUE(window->SetImageToShowSpecs(MainById(), 12, TemplatePascalStr<32>("Colours")));
    window->Show(true, false);
    window->ForceRedraw();
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    surface.save("/tmp/select_image_window.png");

    // The extent is in the cell's own coordinates. LocalToWindow converts the rectangle in place
    // to window coordinates, which are the ones the surface image is sampled with.
    const auto centre = [&](int cell) {
        CLongRect_AC frame = Cell(cell)->GetExtent();
        Cell(cell)->LocalToWindow(frame);
        return QPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    };
    // The cells hold 12, 10, 11, 13, 14: their colours in that order.
    const int order[] = { 2, 0, 1, 3, 4 };
    // For cell 1, order[0] is 2, the colour of file 12; for cell 2, order[1] is 0, the colour of
    // file 10.
    for (int cell = 1; cell <= 5; ++cell) {
        SCOPED_TRACE(cell);
        const QRgb pixel = surface.pixel(centre(cell));
        const Rgb want = colours[order[cell - 1]];
        EXPECT_NEAR(qRed(pixel), want.r, 40);
        EXPECT_NEAR(qGreen(pixel), want.g, 40);
        EXPECT_NEAR(qBlue(pixel), want.b, 40);
    }
    // The red frame stands just outside cell 1, not around cell 2.
    const auto frameLeftOf = [&](int cell) {
        // Three pixels left of the cell at half its height is where the frame's left side runs.
        CLongRect_AC frame = Cell(cell)->GetExtent();
        Cell(cell)->LocalToWindow(frame);
        return surface.pixel(frame.left - 3, (frame.top + frame.bottom) / 2);
    };
    EXPECT_EQ(qRed(frameLeftOf(1)), 255);
    EXPECT_EQ(qGreen(frameLeftOf(1)), 0);
    // Without this check a red background, or a frame around all cells, would pass as well.
    EXPECT_NE(frameLeftOf(2), frameLeftOf(1));
}

// The grid is filled without drawing cell by cell: a hidden window is not
// drawn at all until it is shown, a window on screen shows the filled grid
// as soon as the fill returns. Either way the operator sees the same grid.
TEST_F(SelectImage, TheFilledGridIsDrawnOnceWhenTheWindowIsShown)
{
    // Files 11, 12 and 13 are red, green and blue. With 12 requested, cell 1 must be green, cell 2
    // red and cell 3 blue.
    const Rgb colours[] = { { 255, 0, 0 }, { 0, 200, 0 }, { 0, 0, 255 } };
    fs::create_directories(main + "/Colours");
    for (int i = 0; i < 3; ++i)
        vorltest::WriteFileBytes(main + "/Colours/" + Name(11 + i), Solid(60, 40, colours[i]));
    getMySelectImagePrefs()->layoutChoice = 2;
    for (const bool shownFirst : { false, true }) {
        SCOPED_TRACE(shownFirst ? "shown before the fill" : "hidden during the fill");
        Make();
        if (shownFirst) {
            window->Show(true, false);
            // Nothing may be waiting to be drawn before the fill, so that the check after it
            // speaks about the fill alone.
            ASSERT_FALSE(window->HasInvalidArea());
        }
        ASSERT_TRUE(window->SetImageToShowSpecs(MainById(), 12, TemplatePascalStr<32>("Colours")));
        if (!shownFirst) {
            EXPECT_TRUE(window->GetSurfaceImage().isNull()); // nothing drawn yet
            window->Show(true, false);
        }
        // No redraw or update is requested here, unlike in the test before. The window must have
        // drawn itself by now, either in the fill or in Show.
        EXPECT_FALSE(window->HasInvalidArea());
        const QImage surface = window->GetSurfaceImage();
        ASSERT_FALSE(surface.isNull());
        // The cells hold 12, 11, 13; cell 1 framed in red.
        const int order[] = { 1, 0, 2 };
        for (int cell = 1; cell <= 3; ++cell) {
            SCOPED_TRACE(cell);
            CLongRect_AC frame = Cell(cell)->GetExtent();
            Cell(cell)->LocalToWindow(frame);
            const QRgb pixel = surface.pixel((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
            const Rgb want = colours[order[cell - 1]];
            EXPECT_NEAR(qRed(pixel), want.r, 40);
            EXPECT_NEAR(qGreen(pixel), want.g, 40);
            EXPECT_NEAR(qBlue(pixel), want.b, 40);
        }
        CLongRect_AC first = Cell(1)->GetExtent();
        Cell(1)->LocalToWindow(first);
        const QRgb frameColour = surface.pixel(first.left - 3, (first.top + first.bottom) / 2);
        EXPECT_EQ(qRed(frameColour), 255);
        EXPECT_EQ(qGreen(frameColour), 0);
        EXPECT_TRUE(Cell(1)->IsOn());
        window->Close();
        window = nullptr;
    }
}

// ---- The file-info window ------------------------------------------------------------------

TEST_F(SelectImage, FileInfoNamesTheRotationAndKeepsItForOtherAngles)
{
    TFileInfoWindow* info = GetFileInfoWindow();
    ASSERT_NE(info, nullptr);
    const auto rotationText = [&] {
        CStr255_AC text;
        static_cast<TStaticText*>(info->FindSubView(Id("rost")))->GetText(text);
        return text.ToUtf8();
    };
    struct Case {
        float rotation;
        const char* text;
    };
    // The cases build on each other because the window keeps its text for an angle it does not
    // know: 45 still shows the "90° CCW" set by 270. After that, 90.5 has to change the text,
    // which proves that it is treated as 90 and not as an unknown angle.
    for (const Case& c : { Case { 0, "No Rotation" }, Case { 90, "90° CW" }, Case { 180, "180°" },
                           Case { 270, "90° CCW" }, Case { 45, "90° CCW" }, Case { 90.5f, "90° CW" } }) {
        SCOPED_TRACE(c.rotation);
        info->SetFileInfo(CStr255_AC("IMG_0001.JPG"), CPoint_AC(3000, 2000), c.rotation);
        EXPECT_EQ(rotationText(), c.text);
    }
    // The point holds the width first, then the height.
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(Id("wdth")))->GetValue(), 3000);
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(Id("hght")))->GetValue(), 2000);
    info->Close();
}

TEST_F(SelectImage, ThePreviewViewFillsTheOpenFileInfoWindow)
{
    const std::string sitting = filetest::Scratch("Sitting");
    // Two images of different size, so the values shown later can only come from the one that is
    // previewed.
    previewtest::AddToSitting(handler, sitting, "IMG_0001.JPG", imagefixtures::MakeJPEG(30, 20, {}));
    TImageFileObject* image
        = previewtest::AddToSitting(handler, sitting, "IMG_0002.JPG", imagefixtures::MakeJPEG(3000, 2000, {}));
    image->SetRotation(90);
    TFileInfoWindow* info = GetFileInfoWindow();
    ASSERT_NE(info, nullptr);
    // Opened before the preview view does anything, since it is an open window that the view is
    // expected to fill.
    info->Open();
    TWindow* preview = NewTemplateWindow(9740, nullptr);
    ASSERT_NE(preview, nullptr);
    auto* view = dynamic_cast<TPreviewImage*>(preview->FindSubView(Id("cpic")));
    ASSERT_NE(view, nullptr);
    const auto text = [&](const char (&id)[5]) {
        CStr255_AC value;
        static_cast<TStaticText*>(info->FindSubView(MakeOSType(id)))->GetText(value);
        return value.ToUtf8();
    };

    // No image has been previewed yet, so the view must write the placeholder name and a width of
    // zero.
    view->SetFileSpecs();
    EXPECT_EQ(text("flnm"), "No Image");
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(Id("wdth")))->GetValue(), 0);

    view->PreviewImage(image, false);
    EXPECT_EQ(text("flnm"), "IMG_0002.JPG");
    // The image is turned by 90 degrees, yet 3000 x 2000 is expected: the size is that of the
    // file, and the turn appears in the rotation text alone.
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(Id("wdth")))->GetValue(), 3000);
    EXPECT_EQ(static_cast<TNumberText*>(info->FindSubView(Id("hght")))->GetValue(), 2000);
    EXPECT_EQ(text("rost"), "90° CW");
    preview->Close();
    info->Close();
}

} // namespace
