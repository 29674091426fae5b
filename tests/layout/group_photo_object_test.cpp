// The group photo object: its layout file record (saved with the sitting's
// photo), finding the photo in the current sitting's folder by its number,
// the print fitted into the box, the icon and placeholder drawings and the
// fresh spooler copy before every job.

#include "layout/LayoutFile.h"
#include "layout/OverlayFiles.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TScalableView.h"

#include "foundation/FileIdentity.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "printers/PrintServerPrefs.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "graphics/QDOffscreen.h"

#include "foundation/FileTestSupport.h"
#include "layout/GraphicRecordTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/PrintServerFolderScope.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace graphicrecordtest;

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92"; // the disk name (UTF-8)
constexpr UInt32 kWhite = 0xFFFFFFFFu;

UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    // The access object has to live as long as the pixel pointer taken from it is in use.
    PixelWorldAccess access(world);
    return loadPixel(pixelRow(access.info(), y) + x);
}

// The pixels of `world` that are not white, as a bounding box (empty when
// all are white).
CRect_AC Drawn(GWorldPtr world)
{
    PixelWorldAccess access(world);
    // The box starts inside out, left and top at the far edges and right and bottom at 0, so the
    // first pixel found sets all four sides.
    int left = access.info().width, top = access.info().height, right = 0, bottom = 0;
    for (int y = 0; y < access.info().height; ++y)
        for (int x = 0; x < access.info().width; ++x)
            if ((loadPixel(pixelRow(access.info(), y) + x) & kColorMask) != 0xFFFFFFu) {
                left = std::min(left, x);
                top = std::min(top, y);
                // Right and bottom lie one past the last pixel: a single pixel at (5, 7) gives (5,
                // 7, 6, 8).
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    // Every pixel found makes right at least 1, so 0 can only mean that there was none.
    return right == 0 ? CRect_AC() : CRect_AC(short(left), short(top), short(right), short(bottom));
}

void WritePhoto(const std::string& path, int width, int height, QRgb colour)
{
    // PNG keeps the colour exactly, which the pixel comparisons below depend on.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

// Makes a scratch folder the current sitting by pointing the current image at a file in it. A
// group photo is then looked up beside that file, so a test changes the outcome just by adding or
// removing files there.
class GroupPhotoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        ResetLayoutRecordClasses();
        // Each test gets folders under its own name, so no test finds another's group photos.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        sitting = filetest::Scratch("group-" + name + "/Sitting");
        other = filetest::Scratch("group-" + name + "/Other");
        // The contents are not a real picture; the file is there only to tell which folder is the
        // sitting's.
        vorltest::WriteFileBytes(sitting + "/IMG_0001.JPG", std::vector<unsigned char>(100, 1));
        handler.SetCurrentFile(filetest::ItemSpec(sitting, "IMG_0001.JPG"));
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
    }
    // The scope refers to `handler`, so it is released first.
    void TearDown() override { fScope.reset(); }

    // A group photo over (left, top, width, height) inches naming `name`.
    static std::unique_ptr<TGroupPhotoObject> GroupPhoto(const std::string& name, double left = 0, double top = 0,
                                                         double width = 2, double height = 2)
    {
        // The rectangle is in 16.16 fixed point at 72 units to the inch: 0.5 inch becomes 36,
        // stored as 36 << 16.
        std::unique_ptr<TGroupPhotoObject> object(TGroupPhotoObject::New(
            CLongRect_AC(X2Fix(left * 72), X2Fix(top * 72), X2Fix((left + width) * 72), X2Fix((top + height) * 72))));
        object->SetConstants();
        // The object gets only a name to look for; nothing is loaded or looked up yet.
        object->fGraphicFile = NamedSpec(name);
        return object;
    }

    // Returns the name of the file found, "(none)" without one, and marks a file outside `sitting`
    // with "(elsewhere)". The search replaces the spec it is given with the file found, so the
    // folder is read from it afterwards.
    std::string Found(const std::string& wanted) const
    {
        FSSpec file = NamedSpec(wanted);
        if (!IsExistingGroupPhotoFile(&file, TemplatePascalStr<32>()))
            return "(none)";
        const SInt32 parID = file.parID;
        return (parID == filetest::DirIDOf(sitting) ? "" : "(elsewhere) ") + NameOf(file);
    }

    imagelisttest::NamedImagesHandler handler;
    std::string sitting, other;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
};

// Class id (1101, 'grou'), length 520, the descriptor: a 2 x 2 inch box at
// (1, 1) inches naming Group Photo 3 in its placeholder folder.
std::vector<unsigned char> GroupPhotoRecord()
{
    // A header of 44 bytes and then the descriptor, 564 bytes in all; bytes not set below stay 0.
    std::vector<unsigned char> record(44 + 520, 0);
    PutBig(record, 0, 1101, 4);
    PutBig(record, 4, MakeOSType("grou"), 4);
    PutBig(record, 40, 520, 4);
    const std::size_t d = 44;
    // The box as 16.16 fixed point at 72 to the inch: 72 is 1 inch and 216 is 3 inches, which
    // agrees with position 1 plus width 2 in the floats that follow.
    PutBig(record, d + 0, 72u << 16, 4);
    PutBig(record, d + 4, 72u << 16, 4);
    PutBig(record, d + 8, 216u << 16, 4);
    PutBig(record, d + 12, 216u << 16, 4);
    // The same box once more in IEEE single precision: 0x3F800000 is 1.0 and 0x40000000 is 2.0.
    PutBig(record, d + 16, 0x3F800000, 4); // x 1 inch
    PutBig(record, d + 20, 0x3F800000, 4); // y 1 inch
    PutBig(record, d + 24, 0x40000000, 4); // width 2
    PutBig(record, d + 28, 0x40000000, 4); // height 2
    // The file takes 70 bytes: volume at 160, parent folder at 162 and the name from 166 up to
    // 230, where the category begins.
    PutBig(record, d + 160, UInt16(-3), 2);
    PutBig(record, d + 162, 98765, 4);
    PutPascal(record, d + 166, "Group Photo 3");
    PutPascal(record, d + 230, "GROUP PHOTO FILES");
    PutBig(record, d + 262, 3, 2); // group number
    PutBig(record, d + 264, 1, 2); // notp
    return record;
}

// ---- The record ---------------------------------------------------------------------------------

TEST_F(GroupPhotoTest, RecordIsKeptByteForByteAndSavedWithTheSittingsPhoto)
{
    const std::vector<unsigned char> record = GroupPhotoRecord();
    std::unique_ptr<TLayoutObject> read = ReadOneRecord(record);
    // The cast succeeds only if the reader chose the class by the record's id and type.
    auto* photo = dynamic_cast<TGroupPhotoObject*>(read.get());
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetObjectType(), kGroupPhotoObjectTag);
    EXPECT_EQ(NameOf(photo->fGraphicFile), "Group Photo 3");
    EXPECT_EQ(photo->fCategory.ToUtf8(), "GROUP PHOTO FILES");
    EXPECT_EQ(photo->GetGroupNumber(), 3);
    EXPECT_EQ(photo->fNotpFlag, 1);
    EXPECT_FLOAT_EQ(photo->fWidth, 2.0f);

    // No group photo in the sitting: the placeholder's file stays.
    EXPECT_EQ(vorltest::ToHex(WrittenRecord(*photo)), vorltest::ToHex(record));

    // With one, the sitting's file is stored at 160; the number stays 3.
    vorltest::WriteFileBytes(sitting + "/group photo 3.jpg", std::vector<unsigned char>(50, 7));
    const std::vector<unsigned char> saved = WrittenRecord(*photo);
    ASSERT_EQ(saved.size(), record.size());
    const FSSpec expected = filetest::ItemSpec(sitting, "group photo 3.jpg");
    std::vector<unsigned char> wanted = record;
    // Clears just the 70 bytes of the stored file, so that nothing of the placeholder remains
    // there. All other bytes must match the original record, including the group number.
    std::fill(wanted.begin() + 44 + 160, wanted.begin() + 44 + 230, 0);
    PutBig(wanted, 44 + 160, UInt16(expected.vRefNum), 2);
    PutBig(wanted, 44 + 162, UInt32(expected.parID), 4);
    PutPascal(wanted, 44 + 166, "group photo 3.jpg");
    EXPECT_EQ(vorltest::ToHex(saved), vorltest::ToHex(wanted));
    EXPECT_EQ(NameOf(photo->fGraphicFile), "Group Photo 3") << "the object itself keeps its name";

    // The stream form looks the photo up the same way; it has no number.
    CBufferStream_AC stream;
    photo->WriteTo(&stream);
    // The 70 is the file and the 32 the category, as wide as in the record; the total is 1162
    // bytes.
    EXPECT_EQ(stream.GetSize(), 16 + 4 + 16 + 1 + 70 + 32 + 1023);
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    TGroupPhotoObject back;
    back.ReadFrom(&stream);
    // The stream carries the file found in the sitting, although the object that wrote it keeps
    // its own name.
    EXPECT_EQ(NameOf(back.fGraphicFile), "group photo 3.jpg");
    EXPECT_EQ(back.fCategory.ToUtf8(), "GROUP PHOTO FILES");
}

// ---- Finding the photo ----------------------------------------------------------------------------

TEST_F(GroupPhotoTest, ThePhotoIsFoundByItsWholeNumber)
{
    // Only the names matter for the search, so all files share the same meaningless bytes.
    const std::vector<unsigned char> bytes(40, 3);
    struct Case {
        const char* what;
        std::vector<std::string> files; // in the sitting folder
        const char* wanted;
        const char* found;
    };
    // "Group Photo 1" is also the beginning of "Group Photo 12.jpg", so the number must end where
    // the wanted one ends. Both orders are covered: "." sorts before "2", which puts group 1
    // first, while "_" sorts after it, which puts group 12 first.
    const Case cases[] = {
        { "the other group's photo is passed over", { "Group Photo 12.jpg", "group photo 1.jpg" }, "Group Photo 1",
          "group photo 1.jpg" },
        { "also when it comes first", { "Group Photo 12.jpg", "group photo 1_final.jpg" }, "Group Photo 1",
          "group photo 1_final.jpg" },
        { "no photo of group 1", { "Group Photo 12.jpg" }, "Group Photo 1", "(none)" },
        { "group 12 itself", { "Group Photo 12.jpg" }, "Group Photo 12", "Group Photo 12.jpg" },
        { "a name going on after a blank", { "Group Photo 1.jpg" }, "Group Photo 1 Smith", "Group Photo 1.jpg" },
        { "an empty name finds nothing", { "Group Photo 1.jpg" }, "", "(none)" },
    };
    int n = 0;
    for (const Case& c : cases) {
        // The folders are numbered from 1, and "match-2" is used again after the loop, so the
        // order of the cases matters.
        const std::string folder = filetest::Scratch("match-" + std::to_string(++n));
        for (const std::string& file : c.files)
            vorltest::WriteFileBytes(folder + "/" + file, bytes);
        vorltest::WriteFileBytes(folder + "/IMG_0001.JPG", bytes);
        handler.SetCurrentFile(filetest::ItemSpec(folder, "IMG_0001.JPG"));
        // Found compares the parent folder with `sitting`, so it has to follow the folder of the
        // case.
        sitting = folder;
        EXPECT_EQ(Found(c.wanted), c.found) << c.what;
    }
    // The second case's folder lists group 12 first: a plain prefix search
    // takes it.
    FSSpec prefix = filetest::ItemSpec(filetest::Scratch("match-2"), "Group Photo 1");
    ASSERT_TRUE(findFileInFolder(&prefix));
    EXPECT_EQ(NameOf(prefix), "Group Photo 12.jpg");

    // Folders and invisible files are skipped.
    const std::string folder = filetest::Scratch("match-hidden");
    filetest::MakeFolders(folder + "/Group Photo 2 folder");
    vorltest::WriteFileBytes(folder + "/Group Photo 2 hidden.jpg", bytes);
    FSSpec hidden = filetest::ItemSpec(folder, "Group Photo 2 hidden.jpg");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&hidden, &info), noErr);
    // Adds the flag to those read before, leaving the others as they were.
    info.fdFlags |= kIsInvisible;
    ASSERT_EQ(FSpSetFInfo(&hidden, &info), noErr);
    vorltest::WriteFileBytes(folder + "/IMG_0001.JPG", bytes);
    handler.SetCurrentFile(filetest::ItemSpec(folder, "IMG_0001.JPG"));
    sitting = folder;
    // Both names begin correctly, so only being a folder and being invisible rule them out.
    EXPECT_EQ(Found("Group Photo 2"), "(none)");
    vorltest::WriteFileBytes(folder + "/Group Photo 2.jpg", bytes);
    // A blank sorts before ".", so the search meets the two unsuitable items first and must go on
    // past them.
    EXPECT_EQ(Found("Group Photo 2"), "Group Photo 2.jpg");
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(GroupPhotoTest, PrintFitsThePhotoIntoTheBox)
{
    auto photo = GroupPhoto("Group Photo 1", 0.5, 0.5, 2, 2); // (150, 150)-(750, 750) at 300 dpi
    GWorldPtr empty = FilledWorld(900, 900, kWhite);
    // A missing photo is not a printing error: the result is true and nothing is drawn, not even
    // the placeholder.
    EXPECT_TRUE(photo->Draw4Printing(empty, 300, nullptr)) << "no photo: the place stays empty";
    EXPECT_EQ(Drawn(empty), CRect_AC());

    WritePhoto(sitting + "/Group Photo 1.png", 600, 400, qRgb(0, 160, 0));
    GWorldPtr page = FilledWorld(900, 900, kWhite);
    EXPECT_TRUE(photo->Draw4Printing(page, 300, nullptr));
    // The box is 600 x 600 pixels, so the photo fits at its own size. The 200 spare rows are split
    // evenly: 150 + 100 = 250 at the top, 250 + 400 = 650 at the bottom.
    EXPECT_EQ(Drawn(page), CRect_AC(150, 250, 750, 650)) << "600 x 400, rows 100 to 499 of the box";
    EXPECT_EQ(PixelAt(page, 450, 450) & kColorMask, 0x00A000u);
    EXPECT_EQ(photo->GetOverlayOffscreen(), nullptr) << "printing lets the photo go";
    EXPECT_EQ(photo->fFullSizeRect, CRect_AC(0, 0, 600, 400));
    myDisposeGWorld(page, false);
    myDisposeGWorld(empty, false);
}

TEST_F(GroupPhotoTest, EditorAndPreviewsShowTheIconThumbnailsThePlaceholder)
{
    WritePhoto(sitting + "/Group Photo 1.png", 60, 40, qRgb(0, 160, 0));
    auto photo = GroupPhoto("Group Photo 1", 1, 1, 2, 1); // (72, 72)-(216, 144) at 72 dpi
    const QImage icon(QString::fromStdString(vorltest::UseTestResources() + "/icons/1014.png"));
    ASSERT_FALSE(icon.isNull());
    // The icon's middle pixel, where the figure in front stands.
    const QRgb middle = icon.pixel(icon.width() / 2, icon.height() / 2);

    // Pass 0 draws as the editor does and pass 1 as the previews do; both must give the same
    // picture. The photo exists on the disk, yet neither shows it.
    for (int how = 0; how < 2; ++how) {
        GWorldPtr page = FilledWorld(300, 250, kWhite);
        if (how == 0) {
            TScalableView view;
            SavedPort saved;
            // DrawContent gets no target, so the page is made the current port; SavedPort puts the
            // former one back at the end of the block, before the page is disposed of.
            SetGWorld(page, nullptr);
            photo->DrawContent(&view);
        } else {
            photo->Draw4Preview(page);
        }
        // The icon scaled to the box's height (72 x 72), centred: its
        // figures stay within (108, 72)-(180, 144) and fill most of it.
        const CRect_AC drawn = Drawn(page);
        // The union equals the box only if nothing was drawn outside it.
        EXPECT_EQ(drawn.Union(CRect_AC(108, 72, 180, 144)), CRect_AC(108, 72, 180, 144)) << how;
        // 48 is two thirds of 72, so a mere speck inside the box does not pass.
        EXPECT_GE(drawn.Width(), 48) << how;
        EXPECT_GE(drawn.Height(), 48) << how;
        // (144, 108) is the centre of the box from (72, 72) to (216, 144), where the icon's middle
        // pixel must land.
        EXPECT_EQ(PixelAt(page, 144, 108) & kColorMask, middle & 0xFFFFFFu) << how;
        myDisposeGWorld(page, false);
    }

    GWorldPtr thumbnail = FilledWorld(300, 250, kWhite);
    photo->Draw4Thumbnail(thumbnail);
    ASSERT_NE(photo->GetOverlayOffscreen(), nullptr) << "the placeholder stays with the object";
    // The placeholder is held at its own 70 x 70 and stretched to 144 x 72 when drawn, whereas the
    // icon keeps its proportions.
    EXPECT_EQ(myGetPortRect(photo->GetOverlayOffscreen()), CRect_AC(0, 0, 70, 70));
    EXPECT_EQ(Drawn(thumbnail), CRect_AC(72, 72, 216, 144)) << "the picture fills the box";
    EXPECT_EQ(PixelAt(thumbnail, 72, 72) & kColorMask, 0x787878u) << "the placeholder's frame";

    // The drop view's loader: the photo when there is one, else the placeholder.
    ASSERT_NE(photo->GetOverlayOffscreenFromRecordNumber(), nullptr);
    // The photo has taken the place of the placeholder that the thumbnail left in the object.
    EXPECT_EQ(myGetPortRect(photo->GetOverlayOffscreen()), CRect_AC(0, 0, 60, 40));
    // With the file gone, the next call must look again and not return the photo it still holds.
    fs::remove(sitting + "/Group Photo 1.png");
    ASSERT_NE(photo->GetOverlayOffscreenFromRecordNumber(), nullptr);
    EXPECT_EQ(myGetPortRect(photo->GetOverlayOffscreen()), CRect_AC(0, 0, 70, 70));
    myDisposeGWorld(thumbnail, false);
}

// ---- Spooler copies -------------------------------------------------------------------------------

TEST_F(GroupPhotoTest, EveryJobCopiesThePhotoAfreshIntoItsSpoolerFolder)
{
    vorltest::PrintServerFolderScope first("Group Spooler");
    const std::string second = filetest::Scratch("Group Spooler 2");
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    ASSERT_EQ(DirIDOfPath(second, &vRefNum, &dirID), 0);
    // The second spooler folder is set directly in the preferences, as the scope above provides
    // only the first.
    getMyPrintServerPrefs()->spooler2VRefNum = vRefNum;
    getMyPrintServerPrefs()->spooler2DirID = dirID;
    // The copy keeps the photo's spelling on the disk, not the one the object asks with.
    const std::string copy = "/" + kGraphicsFolder + "/GROUP PHOTO FILES/group photo 2.jpg";

    auto photo = GroupPhoto("Group Photo 2");
    // This call is what makes the spooler copy, so each call below stands for one job.
    photo->SetCurrentCategory();
    EXPECT_FALSE(fs::exists(first.Path() + "/" + kGraphicsFolder)) << "no photo, no copy";

    const std::string source = sitting + "/group photo 2.jpg";
    vorltest::WriteFileBytes(source, std::vector<unsigned char>(64, 'a'));
    photo->SetCurrentCategory();
    EXPECT_EQ(vorltest::ReadFileBytes(first.Path() + copy), vorltest::ReadFileBytes(source));

    // New contents of the same length and dates: copied again all the same.
    unsigned long modified = 0;
    const FSSpec sourceSpec = filetest::ItemSpec(sitting, "group photo 2.jpg");
    ASSERT_EQ(FSpGetModificationDate(&sourceSpec, &modified), noErr);
    // Same length and, with the date put back below, the same modification date: a test of size
    // and date would take the old copy for current. Only the bytes tell them apart.
    vorltest::WriteFileBytes(source, std::vector<unsigned char>(64, 'b'));
    ASSERT_EQ(FSpSetModificationDate(&sourceSpec, modified), noErr);
    photo->SetCurrentCategory();
    EXPECT_EQ(vorltest::ReadFileBytes(first.Path() + copy), std::vector<unsigned char>(64, 'b'));

    // A canvas printed through the second spooler folder gets it there.
    setOverlaySpoolerSelectorSource([] { return short(2); });
    // The source now answers 2, which sends the copy to the second folder.
    photo->SetCurrentCategory();
    // Cleared before the check, so that the selector does not stay set for later tests.
    setOverlaySpoolerSelectorSource(nullptr);
    EXPECT_EQ(vorltest::ReadFileBytes(second + copy), std::vector<unsigned char>(64, 'b'));
}

} // namespace
