// The image popup's list commands over a sitting of five images (each item
// as the operator's choice does it, the views' own items refused), editing a
// copy in the image editor, and a thumbnail dragged out of the strip onto
// the preview view.

#include "preview/ImagePopupMenu.h"

#include "PreviewTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"
#include "imaging/ColorCorrectionValues.h"
#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "preview/TPreviewImage.h"
#include "preview/TThumbNailWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/TAllFilesHandler.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/CompanionAppPeers.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedInput.h"

#include "files/Trash.h"
#include "framework/Application.h"
#include "foundation/DataDragger.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using imagelisttest::RecordingDependent;
using Call = std::pair<long, void*>;

// The answers a test can have the handler's colour balance give. Of the three, 'done' makes the
// popup report a change of the image, 'unkn' makes it show a message, and 'canc' does neither.
constexpr long kDone = long(MakeOSType("done"));
constexpr long kUnknown = long(MakeOSType("unkn"));
constexpr long kCancel = long(MakeOSType("canc"));
constexpr short kPreviewViewWindow = 9740; // 'file', and 'cpic' with 'pop9' and 'mark'

// The station's handler, whose colour balance answers what the test sets.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
public:
    // Notes the file that is current at the moment of the call, so a test can tell that the popup
    // selected the chosen image before it asked for the balance.
    long DoColorBalance() override
    {
        balanced.push_back(GetCurrentFile());
        return balanceAnswer;
    }
    long balanceAnswer { kCancel };
    std::vector<short> balanced;
};

// A plain mid-grey picture. Images made at the default size have the same pixels, so the tests
// tell them apart by file name and list position, not by content.
imagefixtures::Bytes GreyJPEG(int width = 24, int height = 16)
{
    imagefixtures::JPEGOptions options;
    options.pixel = [](int, int, unsigned char rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 128; };
    return imagefixtures::MakeJPEG(width, height, options);
}

// Reads the whole file unconverted. A file that cannot be opened gives an empty string, so a
// comparison means something only once the copy is known to exist.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImagePopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // The preferences must be saved before the lines below change them, or TearDown would put
        // the test's own settings back. The sitting folders are kept in a separate copy because
        // one test points the main folder elsewhere.
        saved.Save();
        savedFolders = *getMySittingDirectoryPrefs();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyInputPrefs()->useThumbNails = 0;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        ResetColorCorrectionValues();
        // The popup commands take only an item and an index, so they reach the image list through
        // the current handler. One object serves as both input and camera handler here.
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        for (int i = 1; i <= 5; ++i)
            previewtest::AddToSitting(handler, sitting, Name(i), GreyJPEG());
        // Attached only after the five images are in, so that nothing sent while they were added
        // gets into the record.
        handler.GetFileList()->AddDependent(&recorder);
    }
    void TearDown() override
    {
        // Taken away first: a responder holds a reference to a list local to the test body, which
        // is gone by now, and closing a window must not be able to call it.
        SetModalResponder(nullptr);
        // The windows close while the list still has its images and the handler is still current,
        // since the strip and the preview view show images from that list.
        for (TWindow* window : windows)
            window->Close();
        handler.ClearFileList();
        // Both globals point at a member of this fixture, so they are cleared before it is
        // destroyed.
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        *getMySittingDirectoryPrefs() = savedFolders;
        saved.Restore();
        ResetColorCorrectionValues();
    }

    // Name(3) is "IMG_1003.JPG".
    static std::string Name(int i) { return "IMG_" + std::to_string(1000 + i) + ".JPG"; }
    TImageFileObject* Image(long n) const { return handler.GetFileList()->GetImage(n); }
    // The file names in list order, counted from 1. Every entry must have an image object, because
    // each one is dereferenced.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (long i = 1; i <= handler.GetFileList()->GetSize(); ++i)
            names.push_back(Image(i)->GetFileName().ToUtf8());
        return names;
    }

    previewtest::SavedPreviewPrefs saved;
    tSittingDirectoryStruct savedFolders {};
    StationHandler handler;
    RecordingDependent recorder;
    vorltest::RecordingAlertPresenter alerts;
    std::string sitting;
    std::vector<TWindow*> windows;
};

// ---- The list commands --------------------------------------------------------------------------------

TEST_F(ImagePopup, TheViewsOwnItemsAndIndexesOutsideTheListAreLeftToTheCaller)
{
    for (short item : { 7, 8, 9, 10, 21, 22, 25, 26, 27, 29 })
        EXPECT_FALSE(DoImagePopupMenuChoice(item, 2)) << item;
    // The list runs from 1 to 5, so these are the nearest indexes outside it on either side.
    for (short index : { 0, 6 })
        EXPECT_FALSE(DoImagePopupMenuChoice(kPopupMarkImage, index)) << index;
    EXPECT_FALSE(DoImagePopupMenuChoice(41, 2)) << "an item nobody handles";
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(Image(2)->IsImageMarked());

    // A place in the list without an image object counts as handled.
    handler.GetFileList()->InsertLast(nullptr);
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupMarkImage, 6));
    // The empty entry goes again before TearDown. As the record is checked after this, neither the
    // insertion nor the removal may have reached the dependent.
    handler.GetFileList()->AtDelete(6);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ImagePopup, MarkTogglesAndColourBalanceAnswersByTheHandlersResult)
{
    TImageFileObject* image = Image(2);
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupMarkImage, 2));
    EXPECT_TRUE(image->IsImageMarked());
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupMarkImage, 2));
    EXPECT_FALSE(image->IsImageMarked());
    // Taking the mark off sends the same change as setting it, and comparing the whole record
    // shows that nothing else was sent.
    EXPECT_EQ(recorder.calls, (std::vector<Call> { { 1341, image }, { 1341, image } }));

    struct Case {
        long answer;
        std::vector<std::string> messages;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        { kUnknown, { "Color Balance not supported for this Image File!" }, {} },
        { kDone, {}, { { 1325, image } } },
        { kCancel, {}, {} },
    };
    for (const Case& c : cases) {
        // A new presenter for each case starts without messages, so the comparison below sees only
        // what this answer brought up.
        vorltest::RecordingAlertPresenter messages;
        // The two marking changes above, and then each case's own, would otherwise count towards
        // the next case.
        recorder.calls.clear();
        handler.balanced.clear();
        handler.balanceAnswer = c.answer;
        EXPECT_TRUE(DoImagePopupMenuChoice(kPopupColorBalance, 2));
        EXPECT_EQ(handler.balanced, std::vector<short> { 2 }) << "the image is the handler's current one";
        EXPECT_EQ(filetest::Messages(messages), c.messages);
        EXPECT_EQ(recorder.calls, c.calls);
    }
}

TEST_F(ImagePopup, MovingAndTakingImagesOutGoThroughTheHandler)
{
    // The order becomes 3, 1, 2, 4, 5, so position 1 in the move to the bottom is image 3 again.
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupMoveToTop, 3));
    EXPECT_EQ(Order()[0], Name(3));
    EXPECT_EQ(recorder.Count(1073), 1);
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupMoveToBottom, 1));
    EXPECT_EQ(Order().back(), Name(3));
    EXPECT_EQ(recorder.Count(1075), 1);
    // Now 1, 2, 4, 5, 3.

    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupRemoveImage, 1));
    // Removing takes the image off the list but leaves its file on disk. The later images move up
    // each time, which is why position 1 means image 1, then 2, then 4.
    EXPECT_TRUE(fs::exists(sitting + "/" + Name(1)));
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupMoveToTrash, 1)); // image 2
    EXPECT_FALSE(fs::exists(sitting + "/" + Name(2)));
    EXPECT_TRUE(fs::exists(HomeTrashPath() + "/files/" + Name(2)));

    // Deleting asks first, and the alert comes up inside the menu call, so the answer has to be
    // waiting beforehand.
    alerts.QueueAnswer(2); // "Delete"
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupDeleteImage, 1)); // image 4
    // Stops the test here if no alert came, since the next line reads the last one.
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, 1045);
    EXPECT_FALSE(fs::exists(sitting + "/" + Name(4)));
    EXPECT_EQ(Order(), (std::vector<std::string> { Name(5), Name(3) }));
}

TEST_F(ImagePopup, RenameAndTheSavesAskOrCopyAsTheirItemsSay)
{
    std::vector<IDType> posed;
    // Answers each modal window at once and notes which one it was. The cancel leaves image 2 with
    // its old name, which the saves below rely on.
    SetModalResponder([&](TWindow* window) -> IDType {
        posed.push_back(window->GetIdentifier());
        return MakeOSType("canc");
    });
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupRename, 2));
    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("renm") });

    // Outside a sitting the sitting folder takes nothing.
    const std::string mainImages = filetest::Scratch("Main Images");
    tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    const FSSpec main = filetest::FolderSpec(mainImages);
    // Points the main folder of the live preferences at an empty scratch folder. TearDown puts the
    // saved folders back.
    folders->mainVRefNum = main.vRefNum;
    folders->mainDirID = main.parID;
    ASSERT_FALSE(handler.IsStartSitting());
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupSaveToSittingFolder, 2));
    EXPECT_EQ(filetest::ItemsWithoutSidecars(mainImages), std::vector<std::string> {});
    EXPECT_EQ(filetest::ItemsWithoutSidecars(sitting).size(), 5u);

    // Unlike the sitting folder item above, this one copies into the main folder even when no
    // sitting has been started, and the copy is the same byte for byte.
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupSaveToSittingDirectory, 2));
    EXPECT_EQ(filetest::ItemsWithoutSidecars(mainImages), std::vector<std::string> { Name(2) });
    EXPECT_EQ(Bytes(mainImages + "/" + Name(2)), Bytes(sitting + "/" + Name(2)));

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupSaveAs, 2));
    ASSERT_EQ(dialogs.Records().size(), 1u);
    // The prompt identifies the dialog as the one for saving, and the single record shows it was
    // asked for once.
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), filetest::ListText(kNavPromptList, 40));
}

TEST_F(ImagePopup, GroupPhotoAsksItsNumberAndSpecialImageTakesTheRole)
{
    TImageFileObject* image = Image(3);
    std::vector<IDType> posed;
    SetModalResponder([&](TWindow* window) -> IDType {
        posed.push_back(window->GetIdentifier());
        // Fills in the number panel before the dialog is accepted. This entry is what makes the
        // image static below.
        SetPanelValue(window, MakeOSType("stat"), 1);
        return MakeOSType("ok  ");
    });
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupGroupPhoto, 3));
    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("grph") });
    EXPECT_TRUE(image->IsStaticImage());
    EXPECT_GE(recorder.Count(1341), 1);
    // More than one change may be sent along the way; what is fixed is that the last one is about
    // this image.
    EXPECT_EQ(recorder.calls.back(), (Call { 1341, image }));

    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupSpecialImage, 4));
    EXPECT_TRUE(Image(4)->IsSpecialImage());
}

// ---- Editing a copy ------------------------------------------------------------------------------------

TEST_F(ImagePopup, EditACopyHandsTheEditorACopyWithTheImagesPropertiesBesideTheImage)
{
    vorltest::CompanionAppPeers peers;
    const std::string tools = filetest::Scratch("Applications");
    peers.InstallTool(tools + "/PhotoFix");
    gImageEditorFolder = filetest::FolderSpec(filetest::Scratch("VORL IMAGE EDITOR FOLDER"));
    ASSERT_TRUE(writeAliasFile(filetest::ItemSpec(tools, "PhotoFix"), 1));

    getMyInputPrefs()->autoLoadImageProperties = 1; // the image keeps its 'Pref' 5000
    previewtest::AddToSitting(handler, sitting, "IMG_0001.JPG", GreyJPEG(40, 30));
    TImageFileObject* image = Image(6);
    tImageProperties properties {};
    properties.rotation = 90;
    savePropertiesToFile(image->GetFile(), &properties);
    // The file holds 90 while the image in memory holds 270, so the checks can tell the two
    // sources apart: the copy must carry the file's 90.
    image->SetRotation(270);
    // Set to a third value, so that the 270 read from the handler later can only have come from
    // the image during the command.
    handler.SetRotationFloat(0);

    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupEditACopy, 6));
    const std::string copy = sitting + "/IMG_0001 copy.JPG";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(Bytes(copy), Bytes(sitting + "/IMG_0001.JPG"));
    tImageProperties copied {};
    ASSERT_TRUE(loadPropertiesFromFile(filetest::ItemSpec(sitting, "IMG_0001 copy.JPG"), &copied));
    EXPECT_EQ(copied.rotation, 90);
    EXPECT_EQ(handler.GetRotation(), 270);
    // The editor starts as a program of its own, so its start has to be waited for before its
    // arguments are read. The copy's path must be the only one.
    ASSERT_TRUE(peers.WaitForStarts("PhotoFix", 1));
    EXPECT_EQ(peers.Starts("PhotoFix"), (std::vector<std::vector<std::string>> { { copy } }));

    // Calls the function directly for a second copy. "IMG_0001 copy.JPG" is taken by now, so the
    // new name gets a number.
    convertFileAndJump2ImageEditor(image);
    EXPECT_TRUE(fs::exists(sitting + "/IMG_0001 copy 1.JPG"));
    ASSERT_TRUE(peers.WaitForStarts("PhotoFix", 2));

    // The file has gone: no copy, no editor.
    fs::remove(sitting + "/IMG_0001.JPG");
    const std::size_t before = filetest::ItemsWithoutSidecars(sitting).size();
    convertFileAndJump2ImageEditor(image);
    EXPECT_EQ(filetest::ItemsWithoutSidecars(sitting).size(), before);
    EXPECT_EQ(peers.Starts("PhotoFix").size(), 2u);
}

// ---- A thumbnail dropped on the preview view ---------------------------------------------------------------

class ThumbnailDrop : public ImagePopup {
protected:
    void SetUp() override
    {
        // The base comes first, because the strip needs the current handler and its five images.
        ImagePopup::SetUp();
        TWindow* strip = NewTemplateWindow(kThumbNailWindowResource, nullptr);
        ASSERT_NE(strip, nullptr);
        windows.push_back(strip);
        strip->Show(true, false);
        thumbnails = dynamic_cast<TThumbNailWindow*>(strip)->GetStrip();
        // The strip is told how many thumbnails there are before the views for 1 to 5 are made.
        thumbnails->SetNumberOfThumbNails(handler.GetNumberOfFiles());
        thumbnails->CreateThumbNailViews(1, handler.GetNumberOfFiles(), true);

        TWindow* window = NewTemplateWindow(kPreviewViewWindow, nullptr);
        ASSERT_NE(window, nullptr);
        windows.push_back(window);
        window->Locate(40, 400, false);
        window->Show(true, false);
        view = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        ASSERT_NE(view, nullptr);
        // Drops whatever opening the windows sent, so the first recorded call in a test belongs to
        // the drag.
        recorder.calls.clear();
    }

    // Thumbnail `n` pressed, held and let go over the middle of the preview view.
    void Drag(long n)
    {
        TView* picture = thumbnails->GetCell(n)->FindSubView(kThumbNailPictureID);
        CLongPoint_AC from(10, 10);
        ViewToGlobalPt(picture, from);
        CLongPoint_AC to(view->GetExtent().Width() / 2, view->GetExtent().Height() / 2);
        ViewToGlobalPt(view, to);
        // Has to stay alive through the mouse command, which follows the pointer from the
        // thumbnail to the preview view while it tracks the drag.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(from.h, from.v), 400, 200,
                                                                      vorltest::GlobalPoint(to.h, to.v)));
        TToolboxEvent event;
        event.fEventRecord.what = mouseDown;
        event.fEventRecord.where = vorltest::GlobalPoint(from.h, from.v);
        CLongPoint_AC where(10, 10);
        picture->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        // The drag leaves work behind as posted commands. Running them here lets a test check the
        // view as soon as Drag returns.
        app.RunPostedCommands();
    }

    TApplication app;
    // Both views belong to the windows opened in SetUp, so these pointers hold only until TearDown
    // closes them.
    TN_UPThumbNailView* thumbnails { nullptr };
    TPreviewImage* view { nullptr };
};

TEST_F(ThumbnailDrop, ADraggedThumbnailIsShownAfterTheDropChangeAndZoomsWhenAsked)
{
    getMyPreviewPrefs()->zoomImageOnLoad = 1;
    std::vector<IDType> posed;
    // Cancels the zoom window as soon as it appears, so the drag can finish, and counts it.
    SetModalResponder([&](TWindow* window) -> IDType {
        posed.push_back(window->GetIdentifier());
        return MakeOSType("canc");
    });
    Drag(2);
    EXPECT_EQ(view->GetImage(), Image(2));
    ASSERT_FALSE(recorder.calls.empty());
    // The drop announces itself with this change, which names no image, ahead of any other.
    EXPECT_EQ(recorder.calls.front(), (Call { 1343, nullptr }));
    EXPECT_EQ(posed.size(), 1u) << "the zoom on load shows the dropped image";
    // The name's category (after its only underscore) names no folder; away
    // from a chroma-key page that is not told.
    EXPECT_TRUE(filetest::Messages(alerts).empty());
}

TEST_F(ThumbnailDrop, ANameWithoutCategoryIsStillShown)
{
    previewtest::AddToSitting(handler, sitting, "Portrait.jpg", GreyJPEG());
    thumbnails->SetNumberOfThumbNails(handler.GetNumberOfFiles());
    // Adds only what is missing: with five views there already, it makes number 6 alone.
    thumbnails->CreateThumbNailViews(short(thumbnails->GetSubViews().size() + 1), handler.GetNumberOfFiles(), true);
    // Drag uses the cell without a check, so the test stops here if it was not made.
    ASSERT_NE(thumbnails->GetCell(6), nullptr);
    Drag(6);
    EXPECT_EQ(view->GetImage(), Image(6));
    EXPECT_TRUE(filetest::Messages(alerts).empty());
}

} // namespace
