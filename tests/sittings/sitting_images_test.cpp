// Working on a sitting's images through the input handler: taking them out
// (off the list, to the trash, deleted), marks, finding and ordering,
// rotation, renaming in the rename window, the group-photo and yearbook
// roles, and the menu commands with their enabling.

#include "ImageListTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "imaging/Offscreen.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "sittings/ImageProperties.h"
#include "sittings/SittingImageCommands.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "files/Trash.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::ListedNames;
using imagelisttest::NamedImagesHandler;
using imagelisttest::RecordingDependent;
using Names = std::vector<std::string>;

const IDType kOK = MakeOSType("ok  ");
const IDType kCancel = MakeOSType("canc");

// Takes every file it is given; reads a full-size picture of 20 x 10 unless
// told to fail; records the files dropped from the subclass's own lists.
class PictureHandler : public NamedImagesHandler {
public:
    // Every file the tests add is an image (Kodak raw files too).
    bool IsValidFile(TFile* file) override { return file != nullptr; }
    GWorldPtr GetFullSizeImage() override
    {
        ++fullSizeReads;
        if (fullSizeFails)
            return nullptr;
        Rect bounds { 0, 0, 10, 20 };
        return myNewGWorld(&bounds);
    }
    void RemoveFromOtherLists(TFile* file) override { dropped.push_back(file); }

    bool fullSizeFails { false };
    int fullSizeReads { 0 };
    std::vector<TFile*> dropped;
};

// The modal windows answer through `respond` while it lives.
class Responder {
public:
    explicit Responder(std::function<IDType(TWindow*)> respond)
    {
        SetModalResponder([this, respond](TWindow* window) {
            posed.push_back(window->GetIdentifier());
            return respond(window);
        });
    }
    ~Responder() { SetModalResponder(nullptr); }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    std::vector<IDType> posed;
};

// A folder whose items can be neither deleted nor moved while this lives:
// read-only for a user, immutable for root (whom permissions do not stop).
class FrozenFolder {
public:
    explicit FrozenFolder(const std::string& path)
        : fPath(path)
    {
        if (::geteuid() != 0) {
            fFrozen = ::chmod(path.c_str(), 0555) == 0;
            return;
        }
        fFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fFd >= 0 && ::ioctl(fFd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            fFrozen = ::ioctl(fFd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~FrozenFolder()
    {
        if (fFd >= 0) {
            int flags = 0;
            if (::ioctl(fFd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fFd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fFd);
        } else {
            ::chmod(fPath.c_str(), 0755);
        }
    }
    FrozenFolder(const FrozenFolder&) = delete;
    FrozenFolder& operator=(const FrozenFolder&) = delete;
    bool Frozen() const { return fFrozen; }

private:
    std::string fPath;
    int fFd { -1 };
    bool fFrozen { false };
};

class SittingImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        savedInput = *getMyInputPrefs();
        getMyInputPrefs()->autoLoadImageProperties = 0;
        getMyInputPrefs()->autoMarkNewImages = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyInputPrefs()->useMetaData4Rotation = 0;
        getMyInputPrefs()->rotation = 3;
        folder = filetest::Scratch("sitting");
        handler.GetFileList()->AddDependent(&dependent);
    }
    void TearDown() override
    {
        handler.GetFileList()->RemoveDependent(&dependent);
        *getMyInputPrefs() = savedInput;
    }

    // A file made through the file layer (so the catalog sees it at once).
    void Create(const std::string& name, const std::string& in = {})
    {
        const std::string where = in.empty() ? folder : in;
        const FSSpec fileSpec = filetest::ItemSpec(where, name);
        ASSERT_EQ(FSpCreate(&fileSpec, MakeOSType("ZARe"), MakeOSType("JPEG"), 0), noErr) << name;
    }
    // Files made and listed in this order.
    void Add(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            Create(name);
            handler.AddFileToList(filetest::ItemSpec(folder, name));
        }
        dependent.calls.clear();
    }
    TImageFileObject* Image(long index) { return handler.GetFileList()->GetImage(index); }
    bool Exists(const std::string& name) const { return filetest::Exists(folder + "/" + name); }
    long Size() { return handler.GetFileList()->GetSize(); }

    tInputPrefs savedInput {};
    std::string folder;
    PictureHandler handler;
    CurrentHandlerScope scope { handler };
    RecordingDependent dependent;
    vorltest::RecordingAlertPresenter alerts;
};

// ---- Taking images out --------------------------------------------------------------------------------

TEST_F(SittingImages, DeletingMarkedImagesAsksFromTheLastAndStopsAskingOnAnswer3)
{
    Add({ "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg" });
    for (long i : { 2, 4, 6 }) {
        Image(i)->MarkImage(true);
        Create("p" + std::to_string(i) + ".jpg.i");
    }
    ::chmod((folder + "/p4.jpg.i").c_str(), 0444); // locked
    alerts.QueueAnswer(2);
    alerts.QueueAnswer(3);
    handler.DeleteMarkedImages(kDeleteMarkedImagesCommand);

    const auto shown = alerts.Alerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].alertID, 1046);
    EXPECT_EQ(shown[0].params[0], "p6.jpg");
    EXPECT_EQ(shown[1].params[0], "p4.jpg");
    EXPECT_EQ(ListedNames(handler), (Names { "p1.jpg", "p3.jpg", "p5.jpg" }));
    for (const char* gone : { "p2.jpg", "p2.jpg.i", "p4.jpg", "p4.jpg.i", "p6.jpg", "p6.jpg.i" })
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_EQ(dependent.Count(kImageAboutToBeRemoved), 3);
    EXPECT_EQ(dependent.Count(kImageRemovedAndFreed), 3);
    EXPECT_EQ(handler.dropped.size(), 3u);
}

TEST_F(SittingImages, CancellingTheFirstQuestionDeletesNothing)
{
    Add({ "a.jpg", "b.jpg" });
    const struct {
        long command;
        short alert;
    } cases[] = { { kDeleteMarkedImagesCommand, 1046 }, { kDeleteUnmarkedImagesCommand, 1047 }, { kDeleteAllImagesCommand, 1077 } };
    Image(1)->MarkImage(true);
    for (const auto& c : cases) {
        alerts.QueueAnswer(1);
        handler.DeleteMarkedImages(c.command);
        ASSERT_FALSE(alerts.Alerts().empty());
        EXPECT_EQ(alerts.Alerts().back().alertID, c.alert) << c.command;
    }
    EXPECT_EQ(alerts.Alerts().size(), 3u);
    EXPECT_EQ(Size(), 2);
    EXPECT_TRUE(Exists("a.jpg") && Exists("b.jpg"));
    EXPECT_TRUE(dependent.calls.empty());
}

TEST_F(SittingImages, AnImageInThePreviewIsAskedAboutFirst)
{
    Add({ "shown.jpg", "other.jpg" });
    Image(1)->SetInPreview(true);
    alerts.QueueAnswer(1);
    EXPECT_FALSE(handler.DeleteImage(1, true));
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1014);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "shown.jpg");
    EXPECT_EQ(Size(), 2);

    alerts.QueueAnswer(2);
    alerts.QueueAnswer(2);
    EXPECT_TRUE(handler.DeleteImage(1, true));
    ASSERT_EQ(alerts.Alerts().size(), 3u);
    EXPECT_EQ(alerts.Alerts()[2].alertID, 1045);
    EXPECT_EQ(ListedNames(handler), Names { "other.jpg" });
    EXPECT_FALSE(Exists("shown.jpg"));
    EXPECT_EQ(handler.CheckIfDelete(5, 1045), 1); // beyond the list: cancel, no question
    EXPECT_EQ(alerts.Alerts().size(), 3u);
}

TEST_F(SittingImages, MovingToTheTrashTakesTheOrderFileAlong)
{
    Add({ "t1.jpg", "t2.jpg" });
    Create("t1.jpg.i");
    EXPECT_TRUE(handler.MoveImageToTrash(1, false));
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(ListedNames(handler), Names { "t2.jpg" });
    EXPECT_FALSE(Exists("t1.jpg"));
    EXPECT_FALSE(Exists("t1.jpg.i"));
    const std::string trash = HomeTrashPath();
    for (const char* name : { "t1.jpg", "t1.jpg.i" }) {
        EXPECT_TRUE(filetest::Exists(trash + "/files/" + name)) << name;
        EXPECT_TRUE(filetest::Exists(trash + "/info/" + std::string(name) + ".trashinfo")) << name;
    }
    EXPECT_TRUE(filetest::Exists(trash + "/files/._t1.jpg")); // the Finder info went along
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { kImageAboutToBeRemoved, kImageRemovedAndFreed }));
}

TEST_F(SittingImages, AFileThatCannotGoStaysListedAndIsNamed)
{
    Add({ "kept.jpg" });
    bool deleted = true, trashed = true;
    {
        FrozenFolder frozen(folder);
        if (!frozen.Frozen())
            GTEST_SKIP() << "the folder cannot be made unchangeable here";
        deleted = handler.DeleteImage(1, false);
        trashed = handler.MoveImageToTrash(1, false);
    }
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(trashed);
    EXPECT_EQ(ListedNames(handler), Names { "kept.jpg" });
    EXPECT_TRUE(Exists("kept.jpg"));
    const auto messages = filetest::Messages(alerts);
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages)
        EXPECT_NE(message.find("kept.jpg"), std::string::npos) << message;
    EXPECT_TRUE(dependent.calls.empty());
}

TEST_F(SittingImages, RemovingFromTheListKeepsTheFiles)
{
    Add({ "r1.jpg", "r2.jpg", "r3.jpg" });
    std::vector<void*> order { Image(3), Image(2), Image(1) };
    handler.RemoveAllImages();
    ASSERT_EQ(dependent.calls.size(), 7u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dependent.calls[2 * i].first, kImageAboutToBeRemoved);
        EXPECT_EQ(dependent.calls[2 * i].second, order[i]); // the last image first
        EXPECT_EQ(dependent.calls[2 * i + 1].first, kImageRemovedByRemoveAll);
    }
    EXPECT_EQ(dependent.calls[6].first, kMarksChanged);
    EXPECT_EQ(Size(), 0);
    EXPECT_TRUE(Exists("r1.jpg") && Exists("r2.jpg") && Exists("r3.jpg"));

    // An image without a file object stays and nothing is said.
    auto* bare = new TImageFileObject();
    handler.GetFileList()->Insert(bare);
    dependent.calls.clear();
    handler.RemoveImageFromList(1);
    EXPECT_EQ(Size(), 1);
    EXPECT_TRUE(dependent.calls.empty());
}

TEST_F(SittingImages, RemovingMarkedOrUnmarkedImages)
{
    Add({ "m1.jpg", "m2.jpg", "m3.jpg" });
    Image(2)->MarkImage(true);
    handler.RemoveMarkedImages(kRemoveUnmarkedImagesCommand);
    EXPECT_EQ(ListedNames(handler), Names { "m2.jpg" });
    handler.RemoveMarkedImages(kRemoveMarkedImagesCommand);
    EXPECT_EQ(Size(), 0);
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_TRUE(Exists("m1.jpg") && Exists("m2.jpg") && Exists("m3.jpg"));
}

// ---- Marks, finding, order -----------------------------------------------------------------------------

TEST_F(SittingImages, MarkingAllSparesGroupPhotos)
{
    Add({ "g1.jpg", "g2.jpg", "g3.jpg" });
    Image(2)->MarkAsStaticImage(4); // a number given: the role only
    handler.MarkAllImages(true, true);
    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 2);
    EXPECT_FALSE(Image(2)->IsImageMarked());
    EXPECT_EQ(dependent.Count(kMarksChanged), 3);
    EXPECT_EQ(dependent.Count(kImageMarkOrTagChanged), 3);

    Image(2)->MarkImage(true);
    dependent.calls.clear();
    handler.MarkAllImages(false, false);
    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 0);
    EXPECT_TRUE(dependent.calls.empty());

    handler.MarkRange(true, 2, 3, false);
    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 1); // image 2 is a group photo
    EXPECT_TRUE(Image(3)->IsImageMarked());
}

TEST_F(SittingImages, FirstMarkedImageOfAPage)
{
    Add({ "f1.jpg", "f2.jpg", "f3.jpg", "f4.jpg", "f5.jpg", "f6.jpg", "f7.jpg" });
    const struct {
        int marked;
        short expected;
    } cases[] = { { 6, 5 }, { 4, -1 }, { 5, 5 } };
    for (const auto& c : cases) {
        handler.MarkAllImages(false, false);
        handler.MarkRange(true, 1, short(c.marked), false);
        EXPECT_EQ(handler.FindFirstMarkedFileForPage(4, 2), c.expected) << c.marked;
    }
    EXPECT_EQ(handler.FindFirstMarkedFileForPage(4, 1), 1);
}

TEST_F(SittingImages, FindingByNameAndNumber)
{
    Add({ "IMG_12.JPG", "IMG_1.JPG", "Studio_0123.jpg" });
    const struct {
        const char* name;
        short expected;
    } cases[] = { { "img_1", 1 }, { "IMG_1.", 2 }, { "studio", 3 }, { "nothing", -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(handler.FindImageName(CStr255_AC(c.name)), c.expected) << c.name;
    EXPECT_EQ(handler.FindImageSpecialNumber(123), 3);
    EXPECT_EQ(handler.FindImageSpecialNumber(999), -1);
}

TEST_F(SittingImages, MovingToTopAndBottomAndRetiling)
{
    Add({ "a.jpg", "b.jpg", "c.jpg" });
    for (short index : { short(0), short(4), short(-1) }) {
        handler.MoveToTop(index);
        handler.MoveToBottom(index);
    }
    EXPECT_EQ(ListedNames(handler), (Names { "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_TRUE(dependent.calls.empty());

    handler.MoveToBottom(1);
    EXPECT_EQ(ListedNames(handler), (Names { "b.jpg", "c.jpg", "a.jpg" }));
    ASSERT_EQ(dependent.calls.size(), 1u);
    EXPECT_EQ(dependent.calls[0].first, kImageMovedToBottom);
    handler.MoveToTop(3);
    EXPECT_EQ(ListedNames(handler), (Names { "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(dependent.calls.back().first, kImageMovedToTop);

    handler.MoveToTop(3);
    handler.RetileImages();
    EXPECT_EQ(ListedNames(handler), (Names { "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(dependent.calls.back().first, kImageListResorted);
}

TEST_F(SittingImages, SortingByDatabaseFieldsLeavesTheStandingKeys)
{
    Add({ "c.jpg", "a.jpg", "b.jpg" });
    short presetFirst = 0, presetSecond = 0;
    {
        Responder responder([&](TWindow* window) {
            presetFirst = GetPanelPopupItem(window, MakeOSType("fld1"), 0);
            presetSecond = GetPanelPopupItem(window, MakeOSType("fld2"), 0);
            return kOK;
        });
        handler.SortByDbField();
        ASSERT_EQ(responder.posed.size(), 1u);
    }
    EXPECT_EQ(presetFirst, 3);
    EXPECT_EQ(presetSecond, 2);
    EXPECT_EQ(handler.GetFileList()->GetSortField1(), kSortStanding);
    EXPECT_EQ(handler.GetFileList()->GetSortField2(), kSortStanding);
    EXPECT_EQ(dependent.Codes(), std::vector<long> { kImageListResorted });
    MenuRef fields = GetMenuHandle(1064);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(CountMenuItems(fields), 20);
    Str255 label;
    GetMenuItemText(fields, 20, label);
    EXPECT_EQ(filetest::Name(label), "Label 20");

    handler.RetileImages(); // the standing order again
    EXPECT_EQ(ListedNames(handler), (Names { "a.jpg", "b.jpg", "c.jpg" }));

    dependent.calls.clear();
    Responder cancel([](TWindow*) { return kCancel; });
    handler.SortByDbField();
    EXPECT_TRUE(dependent.calls.empty());
}

// ---- Rotation ---------------------------------------------------------------------------------------------

TEST_F(SittingImages, RotationCommands)
{
    Add({ "turn.jpg" });
    TImageFileObject* image = Image(1);
    const struct {
        float from;
        long command;
        short code;
        float expected;
    } cases[] = {
        { 270, kRotateCounterClockwise, 3, 180 }, { 270, kRotateHalfTurn, 3, 90 }, { 0, kRotateClockwise, 3, 90 },
        { 90, kRotateToDefault, 1, 270 },         { 90, kRotateToDefault, 3, 0 },  { 90, kRotateToDefault, 7, 90 },
        { 180, 4242, 3, 180 },
    };
    for (const auto& c : cases) {
        getMyInputPrefs()->rotation = c.code;
        image->SetRotation(c.from);
        image->Rotate(c.command);
        EXPECT_EQ(image->GetRotation(), c.expected) << c.from << " " << c.command;
    }
    EXPECT_TRUE(dependent.calls.empty());
}

TEST_F(SittingImages, RotationIsWrittenOnlyIntoExistingPropertyRecords)
{
    Add({ "with.jpg", "without.jpg" });
    getMyInputPrefs()->autoLoadImageProperties = 1;
    tImageProperties props {};
    props.rotation = 0;
    props.zoom = 7;
    savePropertiesToFile(Image(1)->GetFile(), &props);
    Image(1)->SetRotation(0);
    Image(1)->Rotate(kRotateClockwise);
    Image(2)->Rotate(kRotateClockwise);
    tImageProperties read {};
    ASSERT_TRUE(loadPropertiesFromFile(Image(1)->GetFile(), &read));
    EXPECT_EQ(read.rotation, 90);
    EXPECT_EQ(read.zoom, 7);
    EXPECT_FALSE(loadPropertiesFromFile(Image(2)->GetFile(), &read));
}

TEST_F(SittingImages, CustomRotationOfTheMarkedImages)
{
    Add({ "c1.jpg", "c2.jpg", "c3.jpg" });
    IDType preset = 0;
    auto turnMarkedByHalf = [&](TWindow* window) {
        preset = GetPanelClusterChoice(window, MakeOSType("sele"));
        ChoosePanelRadio(window, MakeOSType("mari"));
        ChoosePanelRadio(window, MakeOSType(" 180"));
        return kOK;
    };
    {
        Responder responder(turnMarkedByHalf);
        handler.CustomRotation(1);
    }
    EXPECT_EQ(preset, MakeOSType("alli")); // nothing marked
    EXPECT_TRUE(dependent.calls.empty());  // and so nothing to turn

    Image(2)->MarkImage(true);
    {
        Responder responder(turnMarkedByHalf);
        handler.CustomRotation(1);
    }
    EXPECT_EQ(preset, MakeOSType("mari"));
    EXPECT_EQ(Image(1)->GetRotation(), 0);
    EXPECT_EQ(Image(2)->GetRotation(), 180);
    EXPECT_EQ(Image(3)->GetRotation(), 0);
    ASSERT_EQ(dependent.calls.size(), 1u);
    EXPECT_EQ(dependent.calls[0], (std::pair<long, void*>(kImageRotated, Image(2))));

    dependent.calls.clear();
    {
        Responder responder([](TWindow* window) {
            ChoosePanelRadio(window, MakeOSType("curi"));
            return kOK;
        });
        handler.CustomRotation(0); // no such image
        handler.CustomRotation(4);
        handler.CustomRotation(3);
    }
    EXPECT_EQ(Image(3)->GetRotation(), 180);
    EXPECT_EQ(dependent.calls.size(), 1u);
    {
        Responder responder([](TWindow*) { return kCancel; });
        handler.CustomRotation(1);
    }
    EXPECT_EQ(Image(1)->GetRotation(), 0);
}

// ---- The rename window ------------------------------------------------------------------------------------

class RenameWindow : public SittingImages {
protected:
    // Each window posed types the next name and answers OK; past the last
    // name it answers Cancel.
    std::string Rename(long index, std::vector<std::string> names)
    {
        std::size_t next = 0;
        Responder responder([&](TWindow* window) {
            if (next >= names.size())
                return kCancel;
            SetPanelText(window, MakeOSType("name"), CStr255_AC::FromUtf8(names[next++]));
            return kOK;
        });
        Image(index)->RenameFile();
        posed = responder.posed.size();
        return Image(index)->GetFileName().ToUtf8();
    }
    std::size_t posed { 0 };
};

TEST_F(RenameWindow, KodakRawNamesKeepTheirExtension)
{
    Add({ "raw1.dcr", "raw2.DCR" });
    EXPECT_EQ(Rename(1, { "portrait" }), "portrait.DCR");
    EXPECT_EQ(Rename(2, { "portrait.dcr" }), "portrait.dcr");
    EXPECT_TRUE(Exists("portrait.DCR") && Exists("portrait.dcr"));
}

TEST_F(RenameWindow, ATakenOrUnusableNameIsReportedAndAskedAgain)
{
    Add({ "one.jpg", "two.jpg" });
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        { "two.jpg", "Duplicate File Name…" },
        { "..", "An error occurred while renaming the file" },
        { ".", "An error occurred while renaming the file" },
        { "", "An error occurred while renaming the file" },
    };
    for (const auto& c : cases) {
        const std::size_t before = filetest::Messages(alerts).size();
        EXPECT_EQ(Rename(1, { c.typed }), "one.jpg") << c.typed;
        EXPECT_EQ(posed, 2u) << c.typed; // posed again, then cancelled
        const auto messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), before + 1) << c.typed;
        EXPECT_EQ(messages.back(), c.message);
    }
    EXPECT_TRUE(dependent.calls.empty());
    EXPECT_EQ(filetest::ItemsWithoutSidecars(folder), (Names { "one.jpg", "two.jpg" }));
}

TEST_F(RenameWindow, ASlashStaysInsideTheOneName)
{
    Add({ "s.jpg" });
    EXPECT_EQ(Rename(1, { "../up.jpg" }), "../up.jpg");
    EXPECT_EQ(posed, 1u);
    EXPECT_FALSE(filetest::Exists(folder + "/../up.jpg")); // nothing above the folder
    EXPECT_EQ(filetest::ItemsWithoutSidecars(folder).size(), 1u);
    EXPECT_FALSE(Exists("s.jpg"));
}

TEST_F(RenameWindow, TheOrderFileFollowsAndTheWindowKeepsItsFrame)
{
    Add({ "X.jpg" });
    Create("X.jpg.info");
    const CLongRect_AC moved(40, 50, 420, 200);
    {
        Responder responder([&](TWindow* window) {
            window->SetFrame(moved, false);
            SetPanelText(window, MakeOSType("name"), CStr255_AC("Y.jpg"));
            return kOK;
        });
        Image(1)->RenameFile();
    }
    EXPECT_EQ(Image(1)->GetFileName().ToUtf8(), "Y.jpg");
    EXPECT_EQ(filetest::ItemsWithoutSidecars(folder), (Names { "Y.jpg", "Y.jpg.i" }));
    EXPECT_EQ(dependent.Codes(), std::vector<long> { kImageMarkOrTagChanged });
    CLongRect_AC reopened;
    CStr255_AC shownName;
    {
        Responder responder([&](TWindow* window) {
            reopened = window->GetFrame();
            GetPanelText(window, MakeOSType("curn"), shownName);
            return kCancel;
        });
        Image(1)->RenameFile();
    }
    EXPECT_EQ(reopened.left, gRenameWindowFrame.left);
    EXPECT_EQ(reopened.top, gRenameWindowFrame.top);
    EXPECT_EQ(reopened.right - reopened.left, moved.right - moved.left);
    EXPECT_EQ(shownName.ToUtf8(), "Y.jpg");
    EXPECT_EQ(dependent.calls.size(), 1u); // cancelling says nothing
    gRenameWindowFrame = CLongRect_AC();
}

// ---- Group photos and the yearbook image -------------------------------------------------------------

class GroupPhotos : public SittingImages {
protected:
    void SetUp() override
    {
        SittingImages::SetUp();
        savedApp = { appvRefNum, appDirID };
        const FSSpec app = filetest::FolderSpec(filetest::Scratch("Application"));
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
    }
    void TearDown() override
    {
        appvRefNum = savedApp.first;
        appDirID = savedApp.second;
        SittingImages::TearDown();
    }
    std::pair<short, long> savedApp;
    // Window 1184 answers `answer` with the number `number`.
    void Mark(long index, long number, IDType answer = MakeOSType("ok  "))
    {
        Responder responder([&](TWindow* window) {
            SetPanelValue(window, MakeOSType("stat"), number);
            return answer;
        });
        Image(index)->MarkAsStaticImage(0);
    }
    // The files of the folder named as group photo 2 written here.
    Names Written()
    {
        Names names;
        for (const std::string& name : filetest::ItemsWithoutSidecars(folder))
            if (name.rfind("Group Photo 2 ", 0) == 0 && name != "Group Photo 2 99.JPG ")
                names.push_back(name);
        return names;
    }
};

TEST_F(GroupPhotos, AskedNumberMovesTheRoleAndReplacesTheFilesOfThatNumber)
{
    Add({ "a.jpg", "GROUP PHOTO 2 1234.JPG" });
    Create("Group Photo 2 99.JPG ");
    Create("Group Photo 20 5.JPG ");
    TImageFileObject* other = Image(2);
    ASSERT_TRUE(other->IsStaticImage());
    TImageFileObject* image = Image(1);
    Mark(1, 2);
    EXPECT_TRUE(image->IsStaticImage());
    EXPECT_EQ(image->GetStaticNumber(), 2);
    EXPECT_EQ(ListedNames(handler), Names { "a.jpg" }); // the other group-photo file left the list
    ASSERT_GE(dependent.calls.size(), 1u);
    EXPECT_EQ(dependent.calls[0], (std::pair<long, void*>(kImageMarkOrTagChanged, other)));
    EXPECT_TRUE(Exists("GROUP PHOTO 2 1234.JPG")); // its file stays
    EXPECT_FALSE(Exists("Group Photo 2 99.JPG "));
    EXPECT_TRUE(Exists("Group Photo 20 5.JPG "));
    const Names written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].substr(written[0].size() - 5), ".JPG ");
    std::ifstream jpeg(folder + "/" + written[0], std::ios::binary);
    unsigned char start[2] {};
    jpeg.read(reinterpret_cast<char*>(start), 2);
    EXPECT_EQ(start[0], 0xFF);
    EXPECT_EQ(start[1], 0xD8);
    EXPECT_TRUE(filetest::Exists(folder)); // no temporary left
    for (const std::string& name : filetest::ItemsWithoutSidecars(folder))
        EXPECT_EQ(name.find("part"), std::string::npos) << name;

    EXPECT_TRUE(filetest::Exists(filetest::Scratch("Application") + "/VORL GRAPHICS FOLDER \u0192/GROUP PHOTO FILES"));
    EXPECT_TRUE(filetest::Messages(alerts).empty());

    Image(1)->MarkAsStaticImage(0); // on a group photo: only cleared, the file stays
    EXPECT_FALSE(image->IsStaticImage());
    EXPECT_EQ(Written().size(), 1u);
}

TEST_F(GroupPhotos, AFailedReadWritesNothingAndCancelChangesNothing)
{
    Add({ "a.jpg" });
    Create("Group Photo 2 99.JPG ");
    Mark(1, 2, kCancel);
    EXPECT_FALSE(Image(1)->IsStaticImage());
    EXPECT_EQ(handler.fullSizeReads, 0);

    handler.fullSizeFails = true;
    Mark(1, 2);
    EXPECT_TRUE(Image(1)->IsStaticImage());
    EXPECT_EQ(handler.fullSizeReads, 1);
    EXPECT_TRUE(Exists("Group Photo 2 99.JPG "));
    EXPECT_TRUE(Written().empty());
}

TEST_F(GroupPhotos, TheYearbookImageMovesWithinTheCustomer)
{
    Add({ "SMITH_1.jpg", "SMITH_2.jpg" });
    Image(1)->MarkAsSpecialImage(true);
    dependent.calls.clear();
    Image(2)->MarkAsSpecialImage(true);
    EXPECT_FALSE(Image(1)->IsSpecialImage());
    EXPECT_TRUE(Image(2)->IsSpecialImage());
    EXPECT_EQ(dependent.calls,
              (std::vector<std::pair<long, void*>> { { kImageMarkOrTagChanged, Image(1) }, { kImageMarkOrTagChanged, Image(2) } }));
    EXPECT_EQ(getYearbookPhotoFileName(Image(2)->GetFile()->GetFileSpec()).ToUtf8(), "SMITH_2.jpg");

    Image(2)->MarkAsSpecialImage(true); // taken away: the empty name
    EXPECT_FALSE(Image(2)->IsSpecialImage());
    EXPECT_EQ(getYearbookPhotoFileName(Image(2)->GetFile()->GetFileSpec()).Length(), 0);
}

TEST_F(GroupPhotos, SpecialWithoutRecordingLeavesTheInfoFileAlone)
{
    Add({ "JONES_1.jpg" });
    Image(1)->MarkAsSpecialImage(false);
    EXPECT_TRUE(Image(1)->IsSpecialImage());
    EXPECT_FALSE(Exists("JONES.info"));
    EXPECT_EQ(dependent.Codes(), std::vector<long> { kImageMarkOrTagChanged });
}

// ---- Commands ------------------------------------------------------------------------------------------------

TEST_F(SittingImages, CommandsAndTheirEnabling)
{
    ASSERT_TRUE(LoadMenus()); // the items the commands are enabled on
    Add({ "e1.jpg", "e2.jpg" });
    auto enabled = [&](long command) {
        SetupSittingImageCommands(&handler);
        return IsCommandEnabled(command);
    };
    EXPECT_TRUE(enabled(kMarkAllImagesCommand));
    EXPECT_TRUE(enabled(kRetileImagesCommand));
    EXPECT_FALSE(enabled(kUnmarkAllImagesCommand));
    EXPECT_FALSE(enabled(kDeleteMarkedImagesCommand));
    EXPECT_FALSE(enabled(kRenameMarkedImagesCommand));
    EXPECT_FALSE(enabled(kDeleteUnmarkedImagesCommand));
    EXPECT_TRUE(enabled(kDeleteAllImagesCommand));
    EXPECT_TRUE(DoSittingImageCommand(&handler, kMarkAllImagesCommand));
    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 2);
    EXPECT_FALSE(enabled(kDeleteUnmarkedImagesCommand)); // all marked
    EXPECT_FALSE(enabled(kRemoveUnmarkedImagesCommand));
    EXPECT_TRUE(enabled(kRemoveMarkedImagesCommand));
    EXPECT_TRUE(enabled(kRenameMarkedImagesCommand));
    Image(1)->MarkImage(false);
    EXPECT_TRUE(enabled(kDeleteUnmarkedImagesCommand));

    EXPECT_TRUE(DoSittingImageCommand(&handler, kRemoveUnmarkedImagesCommand));
    EXPECT_EQ(ListedNames(handler), Names { "e2.jpg" });
    EXPECT_FALSE(DoSittingImageCommand(&handler, 1189)); // not ours
    EXPECT_FALSE(DoSittingImageCommand(nullptr, kMarkAllImagesCommand));
}

} // namespace
