// Template thumbnails: the picture a template stores when it is saved, read
// back for the canvas chooser, the Finder preview of chroma-key templates,
// and the passes that make them again for every template of a folder.

#include "editor/EditorEntry.h"
#include "editor/TemplateThumbnailPasses.h"
#include "layout/TemplateThumbnails.h"
#include "print/view/TemplatePageDrawing.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TLayoutView.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/FinderInfo.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "imageio/FilePreview.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The file types tell the passes what to do with a file: the first is a plain template, the second
// a chroma-key one, and the third a node, which gets no picture.
constexpr OSType kTemplate = MakeOSType("tmpl");
constexpr OSType kChromaKey = MakeOSType("tmp2");
constexpr OSType kNode = MakeOSType("trpr");
// Written as 0xRRGGBB, the form PixelAt returns.
constexpr UInt32 kBlue = 0x0000FF;
constexpr UInt32 kWhite = 0xFFFFFF;

// The folder must exist, because its directory ID is looked up on disk. The name stays empty, so
// that a file name can be filled in later.
FSSpec FolderSpec(const std::string& path)
{
    FSSpec item {};
    PathToFSSpec(path, &item);
    return FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), { 0 } };
}

// The item of the path, which need not exist (its folder does).
FSSpec Item(const std::string& path)
{
    // Only the parent folder is resolved on disk and the name is copied in afterwards. This is
    // what lets a test name a file that is not there. The length has to fit the single byte before
    // the characters.
    const fs::path p(path);
    FSSpec item = FolderSpec(p.parent_path().string());
    const std::string name = p.filename().string();
    item.name[0] = UInt8(name.size());
    std::memcpy(item.name + 1, name.data(), name.size());
    return item;
}

// The colour (0xRRGGBB) of a pixel of the world.
UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    // Pixels are four bytes each, with the colour in the last three. Rows are stepped by the
    // pixmap's row bytes, which may be more than the width times four.
    const UInt8* px = base + y * GetPixRowBytes(pm) + x * 4;
    return (UInt32(px[1]) << 16) | (UInt32(px[2]) << 8) | px[3];
}

// The drawing of a template's page counted, and a stop request made at each
// one when asked.
int gDrawn = 0;
// These are globals because the drawer is a plain function that receives nothing but the file.
// SetUp clears them for each test.
bool gRequestStop = false;
long gMaximumSeen = 0;
bool gIndeterminateSeen = false;
std::string gTitleSeen;

// Takes a four-character view id as a string literal. The result is empty if there is no
// indicator, no window or no such text view, so a missing title shows up as a failed comparison.
std::string ProgressText(const char (&id)[5])
{
    TProgressWindow* window = gProgressIndicator ? gProgressIndicator->GetProgressWindow() : nullptr;
    auto* view = window ? dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType(id))) : nullptr;
    CStr255_AC text;
    if (view)
        view->GetText(text);
    return text.ToUtf8();
}

// Called in the middle of a save or a pass, which is the moment when the progress window is up and
// can be looked at. The real drawer still makes the page, so the stored pictures are genuine.
GWorldPtr CountingDrawer(FSSpec file)
{
    ++gDrawn;
    if (gProgressIndicator) {
        // Does what a stop request by the user does. The code that runs the pass notices it after
        // this template.
        if (gRequestStop)
            gProgressIndicator->fCancelled = true;
        if (TProgressWindow* window = gProgressIndicator->GetProgressWindow())
        {
            gMaximumSeen = window->GetProgressBar()->GetMaximum();
            gIndeterminateSeen = window->GetProgressBar()->IsIndeterminate();
        }
        gTitleSeen = ProgressText("titl");
    }
    return DrawTemplatePageForThumbnail(file);
}

// Points the program at two empty template folders below the test root and puts the counting
// drawer in front of the real one. The static helpers write layouts and read back what was stored
// in them.
class TemplateThumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        fSavedTemplates = gTemplateFSSpec;
        fSavedChromaKey = gTemplateFSSpec2;
        templates = vorltest::TestRoot() + "/thumbs/templates";
        chromaKey = vorltest::TestRoot() + "/thumbs/ck templates";
        fs::create_directories(templates);
        fs::create_directories(chromaKey);
        gTemplateFSSpec = FolderSpec(templates);
        gTemplateFSSpec2 = FolderSpec(chromaKey);
        gDrawn = 0;
        gRequestStop = false;
        gMaximumSeen = 0;
        gIndeterminateSeen = false;
        gTitleSeen.clear();
        fSavedDrawer = setTemplatePageDrawer(CountingDrawer);
    }
    void TearDown() override
    {
        setTemplatePageDrawer(fSavedDrawer);
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedChromaKey;
    }

    // A layout file of a 576 x 720 point page filled blue, of the type.
    static Bytes WriteLayout(const std::string& path, OSType type)
    {
        CList_AC objects;
        TBackColorObject* page = TBackColorObject::New(
            CLongRect_AC(Long2Fix(0), Long2Fix(0), Long2Fix(576), Long2Fix(720)));
        page->fColor = CRGBColor_AC(0, 0, 65535);
        page->SetConstants();
        objects.InsertLast(page);
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        header.pageHeight = 720;
        // 576 by 720 points at 72 to the inch, which agrees with the 8 by 10 inches given below.
        header.pageWidth = 576;
        header.widthInches = 8.0f;
        header.heightInches = 10.0f;
        header.resolution = 72;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, objects);
        // Deleted by hand, and only after the list has been written, since the list still points
        // to it until then.
        delete page;
        const Bytes bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
        vorltest::WriteFileBytes(path, bytes);
        // The type is set last, because the file has to exist before it can have Finder
        // information.
        SetType(path, type, false);
        // Returned so that a test can check later that the data fork was left as it was written.
        return bytes;
    }
    static void SetType(const std::string& path, OSType type, bool invisible)
    {
        const FSSpec file = Item(path);
        FInfo info {};
        // The present information is read first, so that flags set earlier survive the change of
        // type. The invisible bit can be set here but not cleared.
        FSpGetFInfo(&file, &info);
        info.fdType = type;
        info.fdCreator = MakeOSType("ZARe");
        if (invisible)
            info.fdFlags |= kIsInvisible;
        FSpSetFInfo(&file, &info);
    }

    // The picture resource of the file (the caller kills it), or null.
    static PicHandle StoredPicture(const std::string& path, short id, bool* named = nullptr)
    {
        const FSSpec file = Item(path);
        // The current resource file is global state. It is remembered here and put back after the
        // file is closed.
        const SInt16 previous = CurResFile();
        const SInt16 ref = FSpOpenResFile(&file, fsRdPerm);
        // The open fails for a missing file as well as for one without a resource fork. Both count
        // as having no picture.
        if (ref == -1)
            return nullptr;
        UseResFile(ref);
        // Searches the current file only, so a picture of the same id in another open resource
        // file cannot be taken for this one.
        Handle resource = Get1Resource(MakeOSType("PICT"), id);
        if (resource && named)
            *named = GetNamedResource(MakeOSType("PICT"), CStr255_AC("Thumbnail").Data()) == resource;
        if (resource)
            DetachResource(resource);
        CloseResFile(ref);
        UseResFile(previous);
        return reinterpret_cast<PicHandle>(resource);
    }
    static bool HasThumbnail(const std::string& path)
    {
        PicHandle picture = StoredPicture(path, kTemplateThumbnailID);
        if (picture)
            KillPicture(picture);
        return picture != nullptr;
    }
    // The preview the file's 'pnot' 0 names, or null.
    static PicHandle Preview(const std::string& path)
    {
        const FSSpec file = Item(path);
        const SInt16 previous = CurResFile();
        const SInt16 ref = FSpOpenResFile(&file, fsRdPerm);
        if (ref == -1)
            return nullptr;
        UseResFile(ref);
        PicHandle picture = nullptr;
        if (Handle record = Get1Resource(kPreviewRecordType, 0)) {
            const auto* bytes = reinterpret_cast<const UInt8*>(*record);
            // The record holds the id of its picture in bytes 10 and 11, high byte first.
            const short id = short((bytes[10] << 8) | bytes[11]);
            if (Handle preview = Get1Resource(MakeOSType("PICT"), id)) {
                DetachResource(preview);
                picture = reinterpret_cast<PicHandle>(preview);
            }
        }
        CloseResFile(ref);
        UseResFile(previous);
        return picture;
    }
    static UInt16 FinderFlags(const std::string& path)
    {
        const FSSpec file = Item(path);
        FInfo info {};
        FSpGetFInfo(&file, &info);
        return info.fdFlags;
    }

    std::string templates, chromaKey;

private:
    FSSpec fSavedTemplates {};
    TemplatePageDrawer fSavedDrawer { nullptr };
    FSSpec fSavedChromaKey {};
};

// Saving a template stores its thumbnail: the page fitted into 80 x 80,
// centred, beside the data fork the writer wrote; the canvas chooser reads
// it back by the template's name from any folder.
TEST_F(TemplateThumbnails, SavedTemplateCarriesItsThumbnail)
{
    vorltest::RecordingAlertPresenter alerts;
    TLayoutView view;
    view.SetViewSize(CLongPoint_AC(576, 720));
    TBackColorObject* page
        = TBackColorObject::New(CLongRect_AC(Long2Fix(0), Long2Fix(0), Long2Fix(576), Long2Fix(720)));
    page->fColor = CRGBColor_AC(0, 0, 65535);
    view.AddObject(page);
    FSSpec card = Item(templates + "/Card");
    view.SetLayoutInfo(false, card, kTemplate, 72);
    view.doSave(card);
    // The view written to memory is what the data fork should contain. The thumbnail must not show
    // up in it.
    CBufferStream_AC written;
    view.WriteTo(&written);

    EXPECT_EQ(vorltest::ReadFileBytes(templates + "/Card"),
              Bytes(written.GetBuffer(), written.GetBuffer() + written.GetSize()));
    EXPECT_EQ(gDrawn, 1);
    EXPECT_EQ(gTitleSeen, "Creating Thumbnail");
    bool named = false;
    PicHandle stored = StoredPicture(templates + "/Card", kTemplateThumbnailID, &named);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(named);
    Rect frame {};
    QDGetPictureBounds(stored, &frame);
    EXPECT_EQ(CRect_AC(frame), CRect_AC(0, 0, 80, 80));
    GWorldPtr drawn = PicHandleToOffscreen(stored);
    ASSERT_NE(drawn, nullptr);
    // The 576 by 720 page fits 80 by 80 at 80 / 720, which makes it 64 wide and 80 high. It starts
    // at (80 - 64) / 2 = 8, so columns 8 to 71 are blue and 7 and 72 are white, from the first row
    // to the last.
    for (int y : { 0, 40, 79 }) {
        EXPECT_EQ(PixelAt(drawn, 7, y), kWhite) << y;
        EXPECT_EQ(PixelAt(drawn, 8, y), kBlue) << y;
        EXPECT_EQ(PixelAt(drawn, 71, y), kBlue) << y;
        EXPECT_EQ(PixelAt(drawn, 72, y), kWhite) << y;
    }
    myDisposeGWorld(drawn, true);

    // Only the name counts: an FSSpec into another folder reads it too.
    FSSpec elsewhere = Item(vorltest::TestRoot() + "/Card");
    PicHandle read = getThumbnailFromTemplateFile(elsewhere);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(read)), GetHandleSize(reinterpret_cast<Handle>(stored)));
    EXPECT_EQ(std::memcmp(*reinterpret_cast<Handle>(read), *reinterpret_cast<Handle>(stored),
                          std::size_t(GetHandleSize(reinterpret_cast<Handle>(read)))),
              0);
    KillPicture(read);
    KillPicture(stored);

    // Saved again, the thumbnail is replaced, not added.
    view.SetChanged(true);
    view.doSave(card);
    {
        const FSSpec file = Item(templates + "/Card");
        const SInt16 previous = CurResFile();
        const SInt16 ref = FSpOpenResFile(&file, fsRdPerm);
        ASSERT_NE(ref, -1);
        UseResFile(ref);
        EXPECT_EQ(Count1Resources(MakeOSType("PICT")), 1);
        CloseResFile(ref);
        UseResFile(previous);
    }

    // A template without a thumbnail, and one that is not there.
    WriteLayout(templates + "/Plain", kTemplate);
    EXPECT_EQ(getThumbnailFromTemplateFile(Item(templates + "/Plain")), nullptr);
    EXPECT_EQ(getThumbnailFromTemplateFile(Item(templates + "/Gone")), nullptr);
}

// A chroma-key template gets a 160 x 160 Finder preview and the custom-icon
// bit, and nothing else of its Finder flags changes; a node is left alone.
TEST_F(TemplateThumbnails, ChromaKeyTemplateGetsAFinderPreview)
{
    const std::string path = chromaKey + "/Beach";
    const Bytes bytes = WriteLayout(path, kChromaKey);
    {
        const FSSpec file = Item(path);
        FInfo info {};
        FSpGetFInfo(&file, &info);
        // A flag unrelated to previews, set so that the test would notice if the Finder flags were
        // replaced instead of added to.
        info.fdFlags |= kNameLocked;
        FSpSetFInfo(&file, &info);
    }
    const UInt16 before = FinderFlags(path);
    // The second run meets a file that already has a preview and the icon bit, and must leave the
    // same flags behind.
    for (int run = 0; run < 2; ++run) {
        TFile file(kChromaKey, MakeOSType("ZARe"));
        ASSERT_EQ(file.Specify(Item(path)), noErr);
        createThumbnail4CKTemplateFile(&file);
        EXPECT_EQ(FinderFlags(path), UInt16(before | kHasCustomIcon)) << run;
    }
    EXPECT_EQ(vorltest::ReadFileBytes(path), bytes);
    PicHandle preview = Preview(path);
    ASSERT_NE(preview, nullptr);
    Rect frame {};
    QDGetPictureBounds(preview, &frame);
    EXPECT_EQ(CRect_AC(frame), CRect_AC(0, 0, 160, 160));
    PictInfo info {};
    ASSERT_EQ(GetPictInfo(preview, &info, 0, 0, 0, 0), noErr);
    // The resolution is a fixed-point number and is compared as a whole one.
    EXPECT_EQ(Fix2Long(info.hRes), 72);
    GWorldPtr drawn = PicHandleToOffscreen(preview);
    ASSERT_NE(drawn, nullptr);
    // At 160 / 720 the page is 128 wide and starts at (160 - 128) / 2 = 16, so the blue columns
    // run from 16 to 143.
    EXPECT_EQ(PixelAt(drawn, 15, 80), kWhite);
    EXPECT_EQ(PixelAt(drawn, 16, 80), kBlue);
    EXPECT_EQ(PixelAt(drawn, 143, 80), kBlue);
    EXPECT_EQ(PixelAt(drawn, 144, 80), kWhite);
    myDisposeGWorld(drawn, true);
    KillPicture(preview);

    const std::string node = chromaKey + "/Node";
    WriteLayout(node, kNode);
    const UInt16 nodeFlags = FinderFlags(node);
    // The object is made with the chroma-key type although the file on disk is a node. The type on
    // disk has to decide.
    TFile nodeFile(kChromaKey, MakeOSType("ZARe"));
    ASSERT_EQ(nodeFile.Specify(Item(node)), noErr);
    // Cleared because the two runs above have already been counted.
    gDrawn = 0;
    createThumbnail4CKTemplateFile(&nodeFile);
    EXPECT_EQ(gDrawn, 0);
    EXPECT_EQ(Preview(node), nullptr);
    EXPECT_EQ(FinderFlags(node), nodeFlags);
}

// 'crtn' of the template dialog: only the visible templates of the
// templates folder, under progress window 9008 with the folder's item count.
TEST_F(TemplateThumbnails, RebuildingMakesThumbnailsForVisibleTemplatesOnly)
{
    for (const char* name : { "A", "B" })
        WriteLayout(templates + "/" + name, kTemplate);
    WriteLayout(templates + "/Hidden", kTemplate);
    // The type is the right one, so only the invisible bit keeps this file out of the pass.
    SetType(templates + "/Hidden", kTemplate, true);
    WriteLayout(templates + "/Node", kNode);
    fs::create_directories(templates + "/Folder");
    WriteLayout(templates + "/Folder/Inner", kTemplate);

    // Any answer but the first leaves everything alone.
    {
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(2);
        // Answers the template dialog with the item that starts the rebuilding, so the whole path
        // from the dialog to the pass is run.
        vorltest::ModalResponderScope entry(MakeOSType("crtn"));
        GoToTemplateWindow();
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, kRebuildThumbnailsAlert);
        EXPECT_EQ(gDrawn, 0);
    }
    vorltest::RecordingAlertPresenter alerts;
    alerts.QueueAnswer(1);
    vorltest::ModalResponderScope entry(MakeOSType("crtn"));
    GoToTemplateWindow();
    EXPECT_EQ(gDrawn, 2);
    EXPECT_TRUE(HasThumbnail(templates + "/A"));
    EXPECT_TRUE(HasThumbnail(templates + "/B"));
    for (const char* none : { "/Hidden", "/Node", "/Folder/Inner" })
        EXPECT_FALSE(HasThumbnail(templates + none)) << none;
    // A, B, Hidden, Node and Folder. The bar counts the items of the folder, also those the pass
    // skips, but not what lies inside Folder.
    EXPECT_EQ(gMaximumSeen, 5);
    EXPECT_FALSE(gIndeterminateSeen);
    EXPECT_EQ(gTitleSeen, "Creating Thumbnails for Template Files");
    EXPECT_EQ(gProgressIndicator->GetWindowID(), kThumbnailPassProgressWindowID);
}

// A stop request answered "go on" continues; answered "stop" ends the pass.
TEST_F(TemplateThumbnails, StopRequestEndsThePassOnlyWhenConfirmed)
{
    for (const char* name : { "A", "B", "C" })
        WriteLayout(templates + "/" + name, kTemplate);
    // Each drawn template now asks for a stop, so the question comes up once per template until it
    // is confirmed.
    gRequestStop = true;
    vorltest::RecordingAlertPresenter alerts;
    // The first 1 starts the pass. After A, 2 means to go on, and after B, 1 means to stop.
    for (short answer : { 1, 2, 1 })
        alerts.QueueAnswer(answer);
    createThumbNailsForAllTemplateFiles();
    std::vector<short> shown;
    for (const auto& alert : alerts.Alerts())
        shown.push_back(alert.alertID);
    EXPECT_EQ(shown, (std::vector<short> { kRebuildThumbnailsAlert, kStopThumbnailsAlert, kStopThumbnailsAlert }));
    EXPECT_TRUE(HasThumbnail(templates + "/A"));
    // The request is made while B is being drawn, yet B still gets its thumbnail: the pass
    // finishes a template before it asks.
    EXPECT_TRUE(HasThumbnail(templates + "/B"));
    EXPECT_FALSE(HasThumbnail(templates + "/C"));
}

// The chroma-key pass: templates at the top and in the category folders,
// not deeper; an indeterminate progress bar.
TEST_F(TemplateThumbnails, ChromaKeyPassGoesOneLevelOfCategoriesDown)
{
    // Beach is a category folder. Deeper lies one level too low, so the template in it must be
    // left out.
    fs::create_directories(chromaKey + "/Beach/Deeper");
    WriteLayout(chromaKey + "/Top", kChromaKey);
    WriteLayout(chromaKey + "/Beach/Sunset", kChromaKey);
    // A plain template in a category folder, which the pass must tell apart by its file type.
    WriteLayout(chromaKey + "/Beach/Plain", kTemplate);
    WriteLayout(chromaKey + "/Beach/Hidden", kChromaKey);
    SetType(chromaKey + "/Beach/Hidden", kChromaKey, true);
    WriteLayout(chromaKey + "/Beach/Deeper/Down", kChromaKey);

    {
        vorltest::RecordingAlertPresenter alerts;
        // Any start needs the answer 1, so this pass must end before the first template is drawn.
        alerts.QueueAnswer(2);
        createThumbNailsForAllCKTemplateFiles();
        EXPECT_EQ(gDrawn, 0);
    }
    vorltest::RecordingAlertPresenter alerts;
    alerts.QueueAnswer(1);
    createThumbNailsForAllCKTemplateFiles();
    EXPECT_EQ(gDrawn, 2);
    for (const char* made : { "/Top", "/Beach/Sunset" }) {
        PicHandle preview = Preview(chromaKey + made);
        EXPECT_NE(preview, nullptr) << made;
        // The check above does not end the test when the preview is missing, so the null case is
        // kept away from KillPicture.
        if (preview)
            KillPicture(preview);
    }
    for (const char* none : { "/Beach/Plain", "/Beach/Hidden", "/Beach/Deeper/Down" })
        EXPECT_EQ(Preview(chromaKey + none), nullptr) << none;
    EXPECT_TRUE(gIndeterminateSeen);
    EXPECT_EQ(gTitleSeen, "Creating Thumbnails for ChromaKey Template Files");
}

} // namespace
