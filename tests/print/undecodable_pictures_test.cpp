// Pictures whose files the station's own reader (the all-files input
// handler) cannot decode: a JPEG cut off far before the size it declares, a
// 12-bit JPEG and one whose segment runs past the end of the file. They stay
// in the sitting; the operator is told once per picture which file cannot be
// read; and no print or save of them is made or counted: the spooler's jobs
// folder, the processor's pending jobs and the chosen folder are read back
// empty. A good picture of the same sitting prints and saves as before.

#include "RequestTestSupport.h"

#include "orders/PrintCountFiles.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "files/Folders.h"
#include "framework/Menus.h"

#include "support/DecodedImage.h"
#include "support/FileDialogResponder.h"
#include "support/ImageFixtures.h"

using namespace jobtest;

namespace {

using Bytes = std::vector<unsigned char>;

// A photograph-like JPEG (grain defeats the entropy coder's shortcuts).
Bytes Photograph()
{
    imagefixtures::JPEGOptions options;
    options.noise = 20;
    return imagefixtures::MakeJPEG(320, 240, options);
}

// The bytes from the first marker `code` on (0xFF `code`), or none.
std::size_t FindMarker(const Bytes& bytes, unsigned char code)
{
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code)
            return i;
    return 0;
}

Bytes CutOff()
{
    Bytes bytes = Photograph();
    bytes.resize(bytes.size() * 2 / 5);
    return bytes;
}

Bytes TwelveBit()
{
    Bytes bytes = Photograph();
    const std::size_t frame = FindMarker(bytes, 0xC0);
    EXPECT_NE(frame, 0u);
    bytes[frame + 4] = 12; // the frame's sample precision
    return bytes;
}

Bytes SegmentPastTheEnd()
{
    const Bytes photo = Photograph();
    Bytes bytes { 0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0 }; // an APP1 segment of 65,520 bytes
    bytes.insert(bytes.end(), photo.begin() + 2, photo.end());
    return bytes;
}

tPrintQuantityInfo Counts()
{
    tPrintQuantityInfo counts;
    EXPECT_EQ(getPrintCount(&counts, false, false), 0);
    return counts;
}

class UndecodablePictures : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        ASSERT_TRUE(LoadMenus()); // the save dialog's popup
        getMyPrintingPrefs()->showQuantityDialog = 0;
        fSavedServer = *getMyPrintServerPrefs();
        setCurrentInputHandler(&reader);
        folder = vorltest::TestRoot() + "/Read";
        saved = vorltest::TestRoot() + "/Saved";
        fs::create_directories(folder);
        fs::create_directories(saved);
        const std::pair<const char*, Bytes> files[] = {
            { "GOOD.JPG", Photograph() },
            { "CUTOFF.JPG", CutOff() },
            { "TWELVE.JPG", TwelveBit() },
            { "SEGMENT.JPG", SegmentPastTheEnd() },
        };
        for (const auto& [name, bytes] : files) {
            imagefixtures::WriteFile(folder + "/" + name, bytes);
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(folder + "/" + name, &file), noErr);
            reader.AddFileToList(file);
        }
        ASSERT_EQ(reader.GetNumberOfFiles(), 4) << "a picture that cannot be decoded still enters the sitting";
    }
    void TearDown() override
    {
        reader.ClearFileList();
        setCurrentInputHandler(&handler);
        SetExchangeFolderPath("");
        *getMyPrintServerPrefs() = fSavedServer;
        RequestFixture::TearDown();
    }

    TImageFileObject* Image(short n) { return reader.GetFileList()->GetImage(n); }

    // A background print of picture n on the Sony, into the spooler's folder.
    PrintOutcome Print(short n)
    {
        setMyPrinterType(9);
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, 9);
        request.SetImageNumberToPrint(n);
        request.Print();
        return request.Outcome();
    }
    // Save to File of picture n's page, named `name` in the saved folder.
    PrintOutcome Save(short n, const char* name)
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(2, saved, QString::fromUtf8(name)); // TIFF
        setMyPrinterType(9);
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, false, false);
        request.SetCanvasToPrint(&canvas, 9);
        request.SetImageNumberToPrint(n);
        request.SetSaveToFile(true);
        request.Print();
        return request.Outcome();
    }

    TAllFilesHandler reader;
    std::string folder, saved;

private:
    tPrintServerPrefs fSavedServer;
};

const std::vector<std::string> kTold { "Unable to open image file: CUTOFF.JPG", "Unable to open image file: TWELVE.JPG",
                                       "Unable to open image file: SEGMENT.JPG" };

TEST_F(UndecodablePictures, NoPrintOrSaveOfThemIsMadeAndTheOperatorIsToldOncePerPicture)
{
    const tPrintQuantityInfo before = Counts();
    for (short n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(Print(n), PrintOutcome::Done);
        EXPECT_NE(Save(n, "page"), PrintOutcome::Done);
        EXPECT_TRUE(Image(n)->IsUnreadable());
    }
    EXPECT_TRUE(Names(jobs).empty());
    EXPECT_TRUE(Names(saved, true, true).empty());
    EXPECT_EQ(Counts().saveAsCompositionCount, before.saveAsCompositionCount);
    EXPECT_EQ(Counts().printerCanvasCounts[9][0], before.printerCanvasCounts[9][0]);
    EXPECT_EQ(Messages(), kTold);

    // Looking at them again tells nothing new; they are still all listed.
    for (short n = 2; n <= 4; ++n) {
        reader.SetCurrentFile(n);
        EXPECT_EQ(reader.GetPreviewImage(), nullptr);
        EXPECT_EQ(reader.GetThumbnailImage(), nullptr);
    }
    EXPECT_EQ(Messages(), kTold);
    EXPECT_EQ(reader.GetNumberOfFiles(), 4);

    // The good picture of the same sitting prints and saves.
    EXPECT_EQ(Print(1), PrintOutcome::Done);
    EXPECT_EQ(Names(jobs).size(), 1u);
    EXPECT_EQ(Save(1, "good"), PrintOutcome::Done);
    const std::vector<std::string> written = Names(saved);
    ASSERT_EQ(written.size(), 1u);
    const vorltest::DecodedImage page = vorltest::DecodeTIFF(saved + "/" + written[0]);
    EXPECT_TRUE(page.ok()) << written[0] << ": " << page.error;
    EXPECT_FALSE(Image(1)->IsUnreadable());
    EXPECT_EQ(Messages(), kTold);
}

// With the processor's job folders: no job folder of them is written.
TEST_F(UndecodablePictures, NoProcessorJobOfThemIsWritten)
{
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    const std::string exchange = vorltest::TestRoot() + "/Exchange";
    SetExchangeFolderPath(exchange);
    const std::string pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    fs::create_directories(pending);

    for (short n = 2; n <= 4; ++n) {
        const ShownPreviewScope preview(n);
        EXPECT_NE(Print(n), PrintOutcome::Done) << n;
    }
    EXPECT_TRUE(Names(pending).empty());
    std::vector<std::string> told;
    for (const std::string& message : Messages())
        if (message.rfind("Unable to open image file: ", 0) == 0)
            told.push_back(message);
    EXPECT_EQ(told, kTold);

    const ShownPreviewScope preview(1);
    EXPECT_EQ(Print(1), PrintOutcome::Done);
    EXPECT_EQ(Names(pending).size(), 1u);
}

} // namespace
