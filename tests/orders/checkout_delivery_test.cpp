// Checking out: the check-out command and its three roads, the delivery of
// the order's lines (prints, CD, USB, video), the hand-off of pictures to the
// e-mail companion and the browser, and the print request's e-mail packages.

#include "print/CDTestSupport.h"
#include "print/RequestTestSupport.h"

#include "orders/CheckoutDelivery.h"
#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "app/LayerConnections.h"
#include "app/TillCommands.h"
#include "prefs/AppMode.h"
#include "prefs/PreferencePanel.h"
#include "prefs/StartSittingPrefs.h"
#include "print/EmailHandOff.h"
#include "print/FlashOutput.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/settings/SonyPrinterSettings.h"
#include "sittings/OutputMediaPrefs.h"

#include "support/UnreadablePicture.h"
#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/DecodedImage.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/PreferencePanelWindow.h"
#include "support/StartedApplication.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/Workspace.h"

#include <QAbstractButton>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

// The first number of a package item in the StorePackage calls below, which decides where the item
// goes: to a print job, to the USB stick or to the disc.
constexpr short kSony = 9, kFlash = 4, kCD = 22;
// Package numbers as SetUp stores them. Each package's UPC is its number written three times, so
// the "666" in a till reply means kCDPack and "111" means kPrintA.
constexpr short kPrintA = 1, kPrintB = 2, kPrintC = 3, kUSB = 4, kUSB2 = 5, kCDPack = 6, kMovie = 7, kEmail = 8;
// The barcode workflow's row of the preferences list.
constexpr short kBarcodeWorkflowConstant = 16;
const char* const kMarkGroupImage = "Please mark the first image of the group photo(s)";

// ---- The jobs written ----------------------------------------------------------------------------

// A job read back from the spooler folder: the pictures its places name (the
// copies are named after the sitting's files), its package and how many
// prints.
struct Printed {
    std::vector<std::string> pictures;
    std::string package;
    int copies { 0 };
    // Compares the pictures in the order of their places, then the package and the copies, so two
    // jobs with the same pictures swapped are not equal.
    bool operator==(const Printed&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of Printed. Without it a mismatch would show only the raw bytes of the
// struct.
void PrintTo(const Printed& job, std::ostream* out)
{
    for (const std::string& picture : job.pictures)
        *out << picture << " ";
    *out << job.package << " x" << job.copies;
}
using Printeds = std::vector<Printed>;

// The jobs of `jobs` in the order written, read back; the jobs and the
// copies they name are taken away.
Printeds TakePrinted(const std::string& jobs, const std::string& images)
{
    std::vector<std::string> names = Names(jobs);
    // Sorts by the time of last writing. Jobs with equal times keep the order Names() gave them,
    // which is why the sort has to be stable.
    std::stable_sort(names.begin(), names.end(), [&jobs](const std::string& a, const std::string& b) {
        return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
    });
    Printeds read;
    for (const std::string& name : names) {
        const vorltest::JobFileContents job
            = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { 9, true, false });
        // An unreadable job fails the test but does not stop the loop, so its file is still
        // removed and cannot be counted among the next case's jobs.
        EXPECT_TRUE(job.ok) << name << ": " << job.error;
        Printed printed { {}, job.packageName, job.printQuantity };
        for (const vorltest::JobImagePlace& place : job.imagePlaces) {
            printed.pictures.push_back(place.fileName);
            // Two places may name the same copy. Removing a file that is already gone is no error
            // for fs::remove, so the second removal does no harm.
            fs::remove(images + "/" + place.fileName);
        }
        read.push_back(printed);
        fs::remove(jobs + "/" + name);
    }
    return read;
}

using vorltest::UnreadablePicture;

std::vector<short> MarkedImages()
{
    // Image numbers start at 1. The search resumes one past the last hit, which is what moves it
    // forward, and an answer below 1 ends it.
    std::vector<short> marked;
    TVORLFileHandler* handler = getCurrentInputHandler();
    for (short n = handler->FindNextMarkedFile(1); n >= 1; n = handler->FindNextMarkedFile(short(n + 1)))
        marked.push_back(n);
    return marked;
}

// A line of the order: package, image, quantity, then the marked images.
tSessionPrintStruct Line(short package, long image, short quantity = 1, std::vector<short> marked = {})
{
    // The element markedImages[0] holds the count and the image numbers follow from index 1, so
    // marks { 2, 5 } are stored as 2, 2, 5. With no marks the count is 0. The UPC is looked up at
    // this moment, so the package has to be stored before its line is built.
    tSessionPrintStruct line;
    line.packageNumber = package;
    line.imageNumber = SInt32(image);
    line.quantity = quantity;
    line.upcName = GetMyPackageUPC(package);
    line.markedImages[0] = short(marked.size());
    for (std::size_t i = 0; i < marked.size(); ++i)
        line.markedImages[i + 1] = marked[i];
    return line;
}

// ---- The preview window as the hand-offs see it -----------------------------------------------------

class ShownImage : public PreviewWindowForPrinting {
public:
    // The answers come straight from the fields below on each call, so a test can change the mode
    // or the shown image between two hand-offs and the next one sees the change.
    short GetMode() const override { return mode; }
    short GetImageToPrint(bool) const override { return shown; }
    short GetCurrentImageInOperationsWindow() const override { return shown; }
    const FSSpec& GetTemplateSpec() const override { return templateSpec; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }

    // SetUp registers this function and Mode() once. Both look at the static pointer when they are
    // called, so a test only has to point it at its own window object.
    static PreviewWindowForPrinting* Source() { return window; }
    static bool Mode(short& mode)
    {
        // With no window set, the mode is reported as 1 and the return value is false, so the
        // caller can tell a default from a real window's mode.
        mode = window ? window->mode : 1;
        return window != nullptr;
    }
    // Null means that there is no preview window. Tests point it at a local object, so TearDown
    // sets it back to null before anything can follow it to an object that is gone.
    static inline ShownImage* window = nullptr;
    short shown { 1 };
    short mode { 1 };
    FSSpec templateSpec {};
};

// The drop view's page: a red frame one pixel wide round a blue left half and
// a green right half.
constexpr int kPageWidth = 60, kPageHeight = 40;
// Held in a global because the hand-off takes a plain function pointer, which cannot carry the
// page with it. TearDown disposes of the world.
GWorldPtr gPage = nullptr;
GWorldPtr ComposedPage() { return gPage; }

GWorldPtr MakePage()
{
    // The rectangle's fields run top, left, bottom, right, so the height comes before the width.
    Rect r { 0, 0, kPageHeight, kPageWidth };
    GWorldPtr world = myNewGWorld(&r);
    UInt32 state = 0;
    // The base address is taken after locking the pixels, and the state saved here is given back
    // once the drawing is done.
    PixMapHandle pm = GetPixMapAndLockIt(world, &state);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    // The step from row to row is read from the pixel map, because a row may be longer than its 60
    // pixels of 4 bytes.
    const long rowBytes = GetPixRowBytes(pm);
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) {
            // The frame is tested before the halves, so it wins at the edges: column 0 is red,
            // columns 1 to 29 are blue, 30 to 58 green and 59 red again.
            const bool frame = x == 0 || y == 0 || x == kPageWidth - 1 || y == kPageHeight - 1;
            const UInt32 c = frame ? 0xFF0000 : x < kPageWidth / 2 ? 0x0000FF : 0x00FF00;
            UInt8* px = base + y * rowBytes + x * 4;
            // Four bytes a pixel in the order alpha, red, green, blue. The frame's 0xFF0000 is
            // therefore written as FF FF 00 00.
            px[0] = 0xFF;
            px[1] = UInt8(c >> 16);
            px[2] = UInt8(c >> 8);
            px[3] = UInt8(c);
        }
    mySetPixelsState(pm, state);
    return world;
}

// Counts how often the customer web page would have been opened. Tests compare it with an exact
// number, so SetUp sets it back to 0.
int gWebPages = 0;
void CustomerWebPage() { ++gWebPages; }

// Template names in the order they were loaded. A line whose template is not loaded leaves no
// entry.
std::vector<CStr255_AC> gLoadedTemplates;
void LoadTemplate(const FSSpec& file) { gLoadedTemplates.push_back(CStr255_AC(file.name)); }

std::string MiscPath(const std::string& below)
{
    // The two escaped bytes are the UTF-8 form of the florin sign that ends the folder's name. The
    // path is a byte string, so they are written out instead of relying on the source file's
    // encoding.
    return GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \xC6\x92/" + below;
}

void WritePlist(const std::string& path, const PlistValue& dictionary)
{
    // The helper folders may not exist yet, so they are made first. The assertion below leaves
    // only this function when it fails; the calling test goes on.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(dictionary.WriteFile(path));
}

PlistValue Strings(std::vector<const char*> items)
{
    PlistValue list = PlistValue::Array();
    for (const char* item : items)
        list.append(PlistValue(QString::fromUtf8(item)));
    return list;
}

// Keeps a file for a person to look at when VORL_SCREENSHOT_DIR names a folder.
void KeepForAPerson(const std::string& path)
{
    // Does nothing when the variable is not set. The copy reports through an error code that is
    // not looked at, so a folder that cannot be written does not fail a test.
    if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR")) {
        std::error_code ec;
        std::filesystem::copy_file(path, std::string(folder) + "/" + std::filesystem::path(path).filename().string(),
            std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// Common ground for the delivery tests: a checkout window, eight stored packages covering prints,
// USB, disc, video and e-mail, and preferences in a known state. Tests fill the window with
// SetLines, send the order, then read back the spooler folder with TakenJobs and the companions'
// notifications with Heard. The preferences belong to the whole process, so SetUp copies them and
// TearDown puts them back.
class Delivery : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        vorltest::UseUniqueBusNames();
        fCD = std::make_unique<cdtest::CDScope>();
        // The copies are taken before anything below changes a preference; a copy taken later
        // would carry this fixture's settings into the next test.
        fSavedBarcode = *getMyBarcodeAppPrefs();
        fSavedBaseName = *getBaseNamePrefPtr();
        fSavedFlash = *getMyFlashCardWritePrefs();
        fSavedFloppy = *getMyFloppyWritePrefs();
        setMyFlashCardWritePrefsToFactoryDefaults(getMyFlashCardWritePrefs());
        // The USB stick's and the disc's canvas 1: the picture files themselves.
        tSaveFilePref& files = getMyFloppyWritePrefs()->entries[1];
        // Cleared first and then filled with the factory defaults, so nothing an earlier user of
        // the entry set can remain. The base name "Print" set below is why the tests expect files
        // called "Print.JPG".
        files = tSaveFilePref {};
        setMyFloppyPrefToFactoryDefaults(&files);
        files.saveFileType = 1;
        files.nameType = 1;
        files.baseName = CStr31_AC("Print");
        getBaseNamePrefPtr()->type = 1;
        // An item gives the device, the canvas and the prints per package ordered. The three print
        // packages give 1, 2 and 3 prints, so a job's count shows which package it came from, and
        // a line's quantity multiplies it: three of the Poster make 9.
        StorePackage(kPrintA, { { kSony, 1, 1, {} } }, "Portrait", "111");
        StorePackage(kPrintB, { { kSony, 1, 2, {} } }, "Wallets", "222");
        StorePackage(kPrintC, { { kSony, 1, 3, {} } }, "Poster", "333");
        StorePackage(kUSB, { { kFlash, 1, 1, {} } }, "USB Stick", "444");
        // One package with two items, a print and a USB file, so a single line has to serve both
        // roads.
        StorePackage(kUSB2, { { kSony, 1, 1, {} }, { kFlash, 1, 1, {} } }, "Print and USB", "555");
        StorePackage(kCDPack, { { kCD, 1, 1, {} } }, "Disc", "666");
        StorePackage(kMovie, { { kSony, 1, 1, {} } }, "Movie Pack", "777");
        // Stored without items, so it has nothing to print and stands for an order that only the
        // e-mail road can fulfil.
        StorePackage(kEmail, {}, "Addon - Photo Email", "888");
        gWebPages = 0;
        gLoadedTemplates.clear();
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        setPreviewWindowForPrintingSource(&ShownImage::Source);
        setPreviewWindowModeSource(&ShownImage::Mode);
        setCheckoutTemplateLoader(&LoadTemplate);
        gSessionPrinting = false;
        // A template that yields another type of window gives null here, and the assertion stops
        // the test before it is used.
        window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        // The window goes first, while the preferences and folders it was created with are still
        // in place.
        window.reset();
        // Closing takes one window at a time, so the search is repeated until it finds none.
        while (TAuthorizationWindow* authorization = FindAuthorizationWindow())
            authorization->Close();
        // The opener a test installs refers to a vector on that test's stack, so it must not
        // remain installed after the test.
        SetURLOpener(nullptr);
        ShownImage::window = nullptr;
        ConnectLayers();
        if (gPage)
            DisposeGWorld(gPage);
        gPage = nullptr;
        gSessionPrinting = false;
        *getMyFloppyWritePrefs() = fSavedFloppy;
        *getMyFlashCardWritePrefs() = fSavedFlash;
        *getBaseNamePrefPtr() = fSavedBaseName;
        *getMyBarcodeAppPrefs() = fSavedBarcode;
        // The disc's scope was set up after the base fixture and is released before it, the
        // reverse of SetUp.
        fCD.reset();
        RequestFixture::TearDown();
    }

    Printeds TakenJobs() { return TakePrinted(jobs, images); }
    std::string PicturePath(const char* name) const { return sitting + "/" + name; }

    void SetLines(const std::vector<tSessionPrintStruct>& lines)
    {
        // Replaces the lines in the window. An empty vector passes a count of 0, which is how
        // tests clear the order.
        window->SetNewPrintRecords(lines.data(), short(lines.size()));
    }
    // The lines left in the window: package and image of each.
    std::vector<std::pair<short, long>> LinesLeft() const
    {
        // The records lie in a global array and the window knows how many of them count, so the
        // loop is bounded by fItemCount and does not read past the order.
        std::vector<std::pair<short, long>> left;
        for (short i = 0; i < window->fItemCount; ++i)
            left.emplace_back(gSessionPrintRecords[i].packageNumber, gSessionPrintRecords[i].imageNumber);
        return left;
    }
    short AddImage(const std::string& name)
    {
        // The four bytes are not a printable picture. They only give the list a file to name, so
        // images added here serve for naming and marking and not as printed lines.
        vorltest::WriteFileBytes(sitting + "/" + name, { 0xFF, 0xD8, 0xFF, 0xD9 });
        FSSpec file {};
        EXPECT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
        handler.AddFileToList(file);
        // The new file is the last in the list and numbers start at 1, so the count is also its
        // image number, which callers pass to Mark.
        return handler.GetNumberOfFiles();
    }
    void Mark(std::vector<short> numbers)
    {
        // Adds to the marks already set and does not clear them. A test that needs a fresh set
        // clears the marks itself first.
        for (short n : numbers)
            handler.GetFileList()->GetImage(n)->MarkImage(true);
    }
    std::string ImagePath(short number)
    {
        return sitting + "/" + std::string(handler.GetFileList()->GetImage(number)->GetFileName().Bytes());
    }
    void WriteHelper(int browser, std::vector<const char*> emailPackages = {})
    {
        // In these tests browser 1 sends the customer to the web and 2 to the e-mail companion.
        // The key for e-mail packages is left out when none are given, so the helper then names
        // none at all.
        PlistValue helper = PlistValue::Dictionary();
        helper.insert("browserToUse", PlistValue::Integer(browser));
        helper.insert("browserAppURL", PlistValue(QStringLiteral("http://shop.test/general?id=%@")));
        if (!emailPackages.empty())
            helper.insert("emailPackages", Strings(emailPackages));
        WritePlist(MiscPath("VORL Helper Files/VORLHelper.plist"), helper);
    }
    void WritePos(const PlistValue& dictionary)
    {
        WritePlist(MiscPath("POS Helper Files/POSHelper.plist"), dictionary);
    }
    std::string EmailEntryBuffer() const
    {
        char buffer[kEmailEntryBufferSize];
        // Filled with a letter first, so bytes that GetEmailEntryBuffer did not write would show.
        // The string is built with the full size because the contents may hold zero bytes, which
        // would otherwise end it.
        std::memset(buffer, 'x', sizeof buffer);
        handler.GetEmailEntryBuffer(buffer, sizeof buffer);
        return std::string(buffer, sizeof buffer);
    }
    // Other test processes may share the bus: only this process's count.
    static std::vector<vorltest::ReceivedNotification> Heard(const vorltest::CompanionPeer& peer, const char* name)
    {
        // Keeps the order of arrival. The peer goes on collecting for as long as it lives, so
        // tests with several cases compare with the count taken before the case.
        std::vector<vorltest::ReceivedNotification> heard;
        for (const vorltest::ReceivedNotification& n : peer.NotificationsOfThisProcess())
            if (n.name == QString::fromLatin1(name))
                heard.push_back(n);
        return heard;
    }
    // Pumps the event loop long enough for notifications posted to arrive.
    static void Settle()
    {
        // The condition is never met, so the loop runs for the whole limit. Tests use this before
        // checking that something did not arrive, where there is no event to wait for.
        vorltest::PumpUntil([] { return false; }, 400);
    }

    std::unique_ptr<cdtest::CDScope> fCD;
    std::unique_ptr<TSessionPrintWindow> window;

private:
    tBarcodeAppPrefs fSavedBarcode;
    tBaseNameStruct fSavedBaseName;
    tFlashCardWritePrefs fSavedFlash;
    tFloppyWritePrefs fSavedFloppy;
};

// ---- The delivery loop ----------------------------------------------------------------------------

TEST_F(Delivery, PrintPackagesLeaveInLineOrderEachWithItsOwnMarkedImages)
{
    // Mode 5 is one of the template modes, in which checkout loads the template of each line. The
    // preview's own template is a real file, so only the names in the lines make the difference.
    ShownImage preview;
    preview.mode = 5;
    ASSERT_EQ(PathToFSSpec(fTemplates->Path() + "/Sheet", &preview.templateSpec), noErr);
    ShownImage::window = &preview;
    // "Kept" exists on disk and "Gone" is never created, so the two lines below differ only in
    // whether their template can be found.
    vorltest::WriteFileBytes(fTemplates->Path() + "/Kept", { 1 });
    // Canvas 2 prints the marked pictures, two to a page: the first two
    // packages print it.
    WriteSheetTemplate(fTemplates->Path() + "/Pair", 2);
    tNewCanvasSizesVersion14 marked = canvas;
    marked.templateInfo.templateMode1 = 2;
    marked.templateInfo.minNumOfMarkedRequired = 1;
    LinkTemplate(marked, "Pair");
    // The array counts from 0, so index 1 is canvas 2, the number the packages are given below.
    // The old canvas is kept here and put back after the jobs have been read.
    const tNewCanvasSizesVersion14 savedSecond = getThePrinterCanvas(kSony)[1];
    getThePrinterCanvas(kSony)[1] = marked;
    for (const short package : { kPrintA, kPrintB }) {
        tPrintPackage record {};
        ASSERT_TRUE(GetPackage(package, &record));
        // The package is read, pointed at canvas 2 and written back whole, so its name and its
        // prints per package stay as SetUp stored them.
        record.items[0].canvasNumber = 2;
        ASSERT_TRUE(writePackage(&record, package, false));
    }
    Mark({ 1, 3 });
    const char entry[] = "someone@example.test";
    handler.SetEmailEntryBuffer(entry, sizeof entry);
    // The first line has no marks of its own and takes the sitting's 1 and 3. The second brings 2
    // and 5, and its quantity of 2 times 2 prints makes 4. The third still uses canvas 1, so it
    // prints its own picture 4, and 3 times 3 prints makes 9.
    std::vector<tSessionPrintStruct> lines { Line(kPrintA, 2), Line(kPrintB, 3, 2, { 2, 5 }), Line(kPrintC, 4, 3) };
    lines[0].templateName = CStr255_AC("Kept");
    lines[1].templateName = CStr255_AC("Gone");
    SetLines(lines);
    window->SimplePrintWithoutTillwo();
    // The first line prints with the marks of the sitting; a line ordered
    // with marked images prints with exactly those; after each, none.
    EXPECT_EQ(TakenJobs(),
        (Printeds { { { "IMG_0001.JPG", "IMG_0003.JPG" }, "Portrait", 1 },
            { { "IMG_0002.JPG", "IMG_0005.JPG" }, "Wallets", 4 }, { { "IMG_0004.JPG" }, "Poster", 9 } }));
    getThePrinterCanvas(kSony)[1] = savedSecond;
    EXPECT_EQ(window->fItemCount, 0);
    EXPECT_EQ(window->GetGrid()->GetNumberOfRows(), 0);
    // Delivery uses up the marks and the e-mail entry, so the next customer starts without them.
    // The buffer is compared over its full size, not just up to the first zero.
    EXPECT_TRUE(MarkedImages().empty());
    EXPECT_EQ(EmailEntryBuffer(), std::string(kEmailEntryBufferSize, '\0'));
    // In the template modes each line is printed with the template it was
    // ordered with, when that file is still there.
    EXPECT_EQ(gLoadedTemplates, std::vector<CStr255_AC> { CStr255_AC("Kept") });
    EXPECT_EQ(gUSBContentsFoldersList, nullptr);
    EXPECT_FALSE(window->fHasCDItem);
}

TEST_F(Delivery, ThreePrintPackagesWriteThreeJobsInLineOrder)
{
    SetLines({ Line(kPrintA, 2), Line(kPrintB, 3), Line(kPrintC, 4) });
    window->SimplePrintWithoutTillwo();
    // These jobs are taken in the order Names() lists them, without the sort by time that
    // TakePrinted does. The test therefore also holds the job files' names to the order of the
    // lines.
    const std::vector<std::string> written = Names(jobs);
    ASSERT_EQ(written.size(), 3u);
    std::vector<std::pair<std::string, int>> printed;
    for (const std::string& name : written) {
        const vorltest::JobFileContents job = ReadJob(name);
        ASSERT_TRUE(job.ok) << job.error;
        printed.emplace_back(job.packageName, job.printQuantity);
        KeepForAPerson(jobs + "/" + name);
    }
    // One item each, 1, 2 and 3 prints of it.
    EXPECT_EQ(
        printed, (std::vector<std::pair<std::string, int>> { { "Portrait", 1 }, { "Wallets", 2 }, { "Poster", 3 } }));
    EXPECT_EQ(window->fItemCount, 0);
    EXPECT_TRUE(Messages().empty());
}

// ---- Through the print handler into the spooler folder ---------------------------------------------

class ThroughTheHandler : public Delivery {
protected:
    void SetUp() override
    {
        Delivery::SetUp();
    }
    // The jobs written so far (picture, copies each), read back and removed.
    std::vector<std::pair<std::string, int>> TakeJobs()
    {
        // Takes the jobs as Names() lists them and keeps only the first picture of each, which is
        // enough for packages that print one picture. A job without image places is entered with
        // an empty name instead of reading past the list.
        std::vector<std::pair<std::string, int>> read;
        for (const std::string& name : Names(jobs)) {
            const vorltest::JobFileContents job = ReadJob(name);
            EXPECT_TRUE(job.ok) << job.error;
            read.emplace_back(job.imagePlaces.empty() ? std::string() : job.imagePlaces[0].fileName, job.printQuantity);
            fs::remove(jobs + "/" + name);
        }
        return read;
    }
};

using Jobs = std::vector<std::pair<std::string, int>>;

// Each line prints its own picture also when printing takes the pictures
// out of the sitting; a line whose picture left the sitting since it was
// ordered says so and stays.
// No till runs: Check Out says so in words, once, and names the switch that
// prints without it; no window waits for the till. The operator turns the
// switch on in its panel, checks out again and the order prints here.
TEST_F(ThroughTheHandler, WithoutATillCheckOutSaysSoAndTheSwitchPrintsTheOrderHere)
{
    // The rest of the test depends on the switch being off at the start. No till is put on the bus
    // either, so Check Out has to find that out for itself.
    ASSERT_EQ(getMyBarcodeAppPrefs()->skipTillwo, 0);
    SetLines({ Line(kPrintA, 2), Line(kPrintB, 3) });
    window->Open();
    TView* checkOut = window->FindSubView(MakeOSType("prnt"));
    ASSERT_NE(checkOut, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(checkOut, &why)) << why;
    // Gives a late authorization window or a second message time to appear before the checks that
    // neither did.
    Settle();
    ASSERT_EQ(Messages(), std::vector<std::string> { kTillNotRunningMessage });
    EXPECT_EQ(FindAuthorizationWindow(), nullptr);
    EXPECT_TRUE(Names(jobs).empty());
    // The order has to survive the refusal, because the same two lines are checked out again
    // below.
    EXPECT_EQ(window->fItemCount, 2);

    // The switch the message names, where it names it.
    vorltest::PreferencePanelWindow settings(kBarcodeWorkflowConstant);
    // The constant names the panel, not its place in the list, so it is first turned into an item
    // number. The row's text is then read from the string list the panel list uses.
    Str255 row {};
    GetIndString(row, 4000, getItemNumberFromConstant(kBarcodeWorkflowConstant));
    EXPECT_NE(Messages()[0].find("under \"" + CStr255_AC(row).ToUtf8() + "\""), std::string::npos)
        << CStr255_AC(row).ToUtf8();
    auto* skip = settings.Find<TCheckBox>("skip");
    ASSERT_NE(skip, nullptr);
    CStr255_AC label;
    skip->GetText(label);
    // The label is read from the control itself and then looked for in the message, so renaming
    // the switch without changing the message fails here.
    EXPECT_EQ(label.ToUtf8(), "Print without the POS application");
    EXPECT_NE(Messages()[0].find("\"" + label.ToUtf8() + "\""), std::string::npos);
    settings.Window()->Open();
    ASSERT_TRUE(vorltest::ClickControl(skip, &why)) << why;
    settings.Close();
    EXPECT_EQ(getMyBarcodeAppPrefs()->skipTillwo, 1);

    window->Select();
    // The answer has to be queued before the click, because the question is posed while the click
    // is being handled. Answer 1 goes ahead with the delivery.
    alerts.QueueAnswer(1);
    ASSERT_TRUE(vorltest::ClickControl(checkOut, &why)) << why;
    EXPECT_EQ(Questions().back(), kDeliverWithoutTillAlert);
    EXPECT_EQ(TakeJobs(), (Jobs { { "IMG_0002.JPG", 1 }, { "IMG_0003.JPG", 2 } }));
    EXPECT_EQ(window->fItemCount, 0);
    // Still the one message from the first attempt: delivering with the switch on asks a question
    // but reports nothing.
    EXPECT_EQ(Messages().size(), 1u);
}

// While session printing is on, a package print becomes a line of the
// checkout and prints nothing; with it off, the print is made and no line
// is added.
TEST_F(ThroughTheHandler, APackagePrintIsALineOnlyWhileSessionPrintingIsOn)
{
    // Connects package prints to the checkout. Both rounds keep the collector in place, so the
    // session flag alone decides whether it takes the print.
    setSessionPrintCollector(&SessionPrintTakePackage);
    window->Open();
    for (const bool session : { true, false }) {
        SCOPED_TRACE(session);
        gSessionPrinting = session;
        // Read anew in each round, because the line added in the first is still there in the
        // second: the count goes from 0 to 1, then stays at 1.
        const short lines = window->fItemCount;
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, true, false);
        request.SetPackageNumberToPrint(kPrintB);
        request.SetImageNumberToPrint(4);
        EXPECT_EQ(request.Print(), 0);
        EXPECT_EQ(TakeJobs(), (session ? Jobs {} : Jobs { { "IMG_0004.JPG", 2 } }));
        EXPECT_EQ(window->fItemCount, session ? lines + 1 : lines);
    }
    // SetUp does not set the collector, so it is taken out here for the tests that follow.
    setSessionPrintCollector(nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ThroughTheHandler, EachLinePrintsItsOwnPictureWhenPrintedPicturesLeaveTheSitting)
{
    // Once the first line has printed, picture 2 leaves the list and IMG_0003 moves up to number
    // 2. The second line was ordered as number 3, so delivering by number alone would print
    // IMG_0004.
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    SetLines({ Line(kPrintA, 2), Line(kPrintB, 3) });
    window->SimplePrintWithoutTillwo();
    EXPECT_EQ(TakeJobs(), (Jobs { { "IMG_0002.JPG", 1 }, { "IMG_0003.JPG", 2 } }));
    EXPECT_EQ(window->fItemCount, 0);
    EXPECT_TRUE(Messages().empty());

    SetLines({});
    // After two pictures have left, the list runs IMG_0001, IMG_0004, IMG_0005, IMG_0006,
    // IMG_0007, so the numbers 4 and 5 are the last two.
    ASSERT_TRUE(window->AddItem(4, kPrintA)); // IMG_0006
    ASSERT_TRUE(window->AddItem(5, kPrintB)); // IMG_0007
    // IMG_0007 now has the number 4 that the first line was ordered with. Printing by number would
    // quietly give the customer the wrong picture.
    handler.RemoveImageFromList(4);
    window->SimplePrintWithoutTillwo();
    EXPECT_TRUE(TakeJobs().empty());
    // Both lines stay, although the second one's picture is still in the sitting: delivery stops
    // at the first line that fails and does not skip it.
    EXPECT_EQ(window->fItemCount, 2);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("no longer in the sitting"), std::string::npos) << Messages()[0];
}

// Two disc lines, whose pictures go on the disc as they are: the folder
// holds both lines' files and goes to the burner once.
TEST_F(ThroughTheHandler, TheDiscOfSeveralLinesIsBurntOnce)
{
    getMyCDWritePrefs()->items[1].saveFileType = 1;
    getMyCDWritePrefs()->items[1].nameType = 3;
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-RaroRare");
    SetLines({ Line(kCDPack, 1), Line(kCDPack, 2) });
    window->SimplePrintWithoutTillwo();
    EXPECT_EQ(window->fItemCount, 0);
    EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()), (std::vector<std::string> { "IMG_0001_1.JPG", "IMG_0002_1.JPG" }));
    // Waits for the first start of the burner and then gives a second one 500 more to appear.
    // Checking the count at once could pass before an unwanted second start arrived.
    ASSERT_TRUE(peers.WaitForStarts("Vorl-RaroRare", 1));
    EXPECT_FALSE(peers.WaitForStarts("Vorl-RaroRare", 2, 500));
    EXPECT_TRUE(Messages().empty());
}

// A disc line delivered before a line that cannot be delivered (its
// picture left the sitting): the disc is burnt with what was delivered,
// the failing line stays, and the next checkout has no unburnt files to
// throw away.
TEST_F(ThroughTheHandler, ADiscDeliveredBeforeAFailingLineIsBurnt)
{
    getMyCDWritePrefs()->items[1].saveFileType = 1;
    getMyCDWritePrefs()->items[1].nameType = 3;
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-RaroRare");
    SetLines({});
    // These lines are added by the window itself while their pictures are in the sitting. Only
    // afterwards is picture 3 removed, which makes the second line fail during delivery and not
    // when it is ordered.
    ASSERT_TRUE(window->AddItem(1, kCDPack));
    ASSERT_TRUE(window->AddItem(3, kPrintA));
    handler.RemoveImageFromList(3);
    window->SimplePrintWithoutTillwo();
    // An assertion, because the next line reads the first record, which belongs to the order only
    // while a line is left.
    ASSERT_EQ(window->fItemCount, 1);
    EXPECT_EQ(gSessionPrintRecords[0].packageNumber, kPrintA);
    EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()), std::vector<std::string> { "IMG_0001_1.JPG" });
    ASSERT_TRUE(peers.WaitForStarts("Vorl-RaroRare", 1));
    // Exactly one start with one argument, the folder in which the disc's files were gathered.
    EXPECT_EQ(peers.Starts("Vorl-RaroRare"), (std::vector<std::vector<std::string>> { { fCD->Staging() } }));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("no longer in the sitting"), std::string::npos) << Messages()[0];
}

// The till's netted order prints canvas by canvas: the pictures of its two
// disc lines go on one disc, burnt once.
TEST_F(ThroughTheHandler, ANettedOrderBurnsOneDiscForAllItsDiscLines)
{
    getMyCDWritePrefs()->items[1].saveFileType = 1;
    getMyCDWritePrefs()->items[1].nameType = 3;
    // With this on, a reply containing a negative quantity is netted and printed by canvas and not
    // by package. That road has to remember the disc just as the line by line delivery does.
    getMyBarcodeAppPrefs()->useNewPOSNegativeQtyMethod = 1;
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-RaroRare");
    const std::string order = POSFilePath(kPOSOrderFileName);
    const std::string reply = POSFilePath(kPOSReplyFileName);
    ASSERT_FALSE(order.empty());
    SetLines({ Line(kCDPack, 1), Line(kCDPack, 2), Line(kPrintA, 3) });
    const std::string header = "versNum\torderNumber\torderDate\torderTime\t"
                               "orderList ( upcName, displayName, photoName, qty, unitPrice, extPrice)\r"
                               "V1001\ttillwoOrderNo\t12/11/26\t3:07 PM\t";
    // Entries end with "~" and their fields are split by commas, the fourth being the quantity.
    // The Portrait is there with 1 and -1, which nets to nothing, so only the two disc entries are
    // left to deliver.
    const std::string list = "666,Disc,IMG_0001.JPG,1,10.00,10.00~666,Disc,IMG_0002.JPG,1,10.00,10.00~"
                             "111,Portrait,IMG_0003.JPG,1,10.00,10.00~111,Portrait,IMG_0003.JPG,-1,10.00,-10.00~";
    vorltest::WriteFileBytes(order, { 'x' });
    // The order file is dated five seconds back so that the reply written next is clearly the
    // newer of the two, even where file times are coarse.
    fs::last_write_time(order, fs::last_write_time(order) - std::chrono::seconds(5));
    const std::string bytes = header + list + "\r";
    vorltest::WriteFileBytes(reply, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // Answers the confirmation of the till's lines with OK. It has to be in scope while
    // SendAllJobsToSpooler runs, since the dialog is posed inside that call.
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    window->SendAllJobsToSpooler();
    EXPECT_EQ(window->fItemCount, 0);
    EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()), (std::vector<std::string> { "IMG_0001_1.JPG", "IMG_0002_1.JPG" }));
    ASSERT_TRUE(peers.WaitForStarts("Vorl-RaroRare", 1));
    EXPECT_FALSE(peers.WaitForStarts("Vorl-RaroRare", 2, 500));
    EXPECT_TRUE(Messages().empty());
}

// The stick is written once per order: one USB line hands its own file on;
// several are collected and handed on together, also when a later line
// fails, and the next order starts without the folder list.
TEST_F(Delivery, USBLinesCollectIntoOneContentsFolderOnlyWhenThereAreSeveral)
{
    // With the writer in use, the files are announced to the USB companion, and that notification
    // is what the cases below read.
    getMyFlashCardWritePrefs()->useFlashCardWriter = 1;
    struct Case {
        std::vector<short> packages;
        int failAt; // the line whose picture cannot be read; 0: none
        Printeds printed;
        std::vector<std::string> handedOn; // the files the stick's writer is given
        short left;
    };
    // With one USB line its file goes out alone. With two, both files are called "Print", so the
    // second becomes "Print copy.JPG" and both go out in one list. In the last case the second
    // line fails: it stays in the window and the first line's file is still handed on.
    const Case cases[] = {
        { { kUSB, kPrintA }, 0, { { { "IMG_0003.JPG" }, "Portrait", 1 } }, { "Print.JPG" }, 0 },
        { { kUSB, kUSB2 }, 0, { { { "IMG_0003.JPG" }, "Print and USB", 1 } }, { "Print copy.JPG", "Print.JPG" }, 0 },
        { { kUSB, kUSB2 }, 2, {}, { "Print.JPG" }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packages[1] * 10 + c.failAt);
        // Files left from the case before would take the name "Print.JPG" and turn this case's
        // first file into a copy, so the folder is emptied each time.
        fs::remove_all(fCD->misc + "/Flash Card Folder \xC6\x92");
        // A new peer in each round starts with nothing received, so the check for exactly one
        // notification needs no count from before.
        vorltest::CompanionPeer writer;
        SetLines({ Line(c.packages[0], 2), Line(c.packages[1], 3) });
        {
            // Made only for the case that wants a failure. The inner scope ends it right after the
            // delivery, before the results are read.
            std::optional<UnreadablePicture> failing;
            if (c.failAt)
                failing.emplace(PicturePath("IMG_0003.JPG"));
            window->SimplePrintWithoutTillwo();
        }
        EXPECT_EQ(TakenJobs(), c.printed);
        Settle();
        const auto heard = Heard(writer, "VorlFlashDriveNotification");
        // Exactly one notification for the order, however many USB lines it had. It is an
        // assertion because the list is read from the first entry below.
        ASSERT_EQ(heard.size(), 1u);
        std::vector<std::string> handedOn;
        const PlistValue& items = heard[0].userInfo.value("sourceItem");
        for (std::size_t i = 0; i < items.count(); ++i)
            handedOn.push_back(fs::path(items.at(i).toString().toStdString()).filename().string());
        EXPECT_EQ(handedOn, c.handedOn);
        EXPECT_EQ(gUSBContentsFoldersList, nullptr);
        EXPECT_EQ(window->fItemCount, c.left);
    }
}

TEST_F(Delivery, AVideoOrderHandsTheSittingsMovieOnOnceAfterTheLastLine)
{
    PlistValue pos = PlistValue::Dictionary();
    // Written in lower case while the package is stored as "Movie Pack", so the match has to
    // ignore case.
    pos.insert("videoPackages", Strings({ "movie pack" }));
    WritePos(pos);
    struct Case {
        const char* still; // an image of the sitting, or none
        std::string movie; // what the video companion is given
    };
    // The movie's path is the still's path without its final ".jpg". The test never creates
    // clip.mp4, so the path comes from the name alone. The case without a movie has to run first,
    // because the still stays in the sitting once it is added.
    const Case cases[] = { { nullptr, "" }, { "clip.mp4.jpg", sitting + "/clip.mp4" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.still ? c.still : "no movie");
        if (c.still)
            AddImage(c.still);
        vorltest::CompanionPeer companion;
        // Messages add up over the cases, so each case checks against the number there was before
        // it.
        const std::size_t messages = Messages().size();
        SetLines({ Line(kMovie, 1), Line(kPrintA, 2) });
        window->SimplePrintWithoutTillwo();
        // The prints are the same with and without a movie: a missing movie is reported but does
        // not hold back the lines.
        EXPECT_EQ(TakenJobs(),
            (Printeds { { { "IMG_0001.JPG" }, "Movie Pack", 1 }, { { "IMG_0002.JPG" }, "Portrait", 1 } }));
        EXPECT_EQ(window->fItemCount, 0);
        Settle();
        const auto videos = Heard(companion, "VorlVideoAppNotification");
        if (c.movie.empty()) {
            EXPECT_TRUE(videos.empty());
            ASSERT_EQ(Messages().size(), messages + 1);
            EXPECT_EQ(Messages().back(), kNoMovieForVideoOrderMessage);
        } else {
            ASSERT_EQ(videos.size(), 1u);
            EXPECT_EQ(videos[0].userInfo.value("movieFile").toString().toStdString(), c.movie);
            EXPECT_EQ(Messages().size(), messages);
        }
    }
}

TEST_F(Delivery, TheCDIsBurntOnceAfterTheLastLineAndNotWhenItsOwnLineFailed)
{
    getMyCDWritePrefs()->items[1].saveFileType = 1;
    getMyCDWritePrefs()->items[1].nameType = 3;
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-RaroRare");
    struct Case {
        int failAt;
        std::vector<std::pair<short, long>> left;
        std::size_t burnt;
        Printeds printed;
        std::vector<std::string> staged; // the disc's folder afterwards
    };
    // The unreadable picture belongs to the second line, the disc. In that case the Portrait
    // prints, the disc line and the line after it stay, and nothing is burnt. In the other case
    // all three lines go out and the disc is burnt once. The failing case runs first, so the
    // single start seen later can only come from the second.
    const Case cases[] = {
        { 2, { { kCDPack, 3 }, { kPrintC, 4 } }, 0, { { { "IMG_0002.JPG" }, "Portrait", 1 } }, { "notes.txt" } },
        { 0, {}, 1, { { { "IMG_0002.JPG" }, "Portrait", 1 }, { { "IMG_0004.JPG" }, "Poster", 3 } },
            { "IMG_0003_1.JPG", "notes.txt" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        fs::create_directories(fCD->Staging());
        // A picture left from an earlier disc has to be gone afterwards, while the text file has
        // to remain. Both are written again in each case, since the first case already removes one
        // of them.
        vorltest::WriteFileBytes(fCD->Staging() + "/old.jpg", { 1 });
        vorltest::WriteFileBytes(fCD->Staging() + "/notes.txt", { 2 });
        SetLines({ Line(kPrintA, 2), Line(kCDPack, 3), Line(kPrintC, 4) });
        {
            std::optional<UnreadablePicture> failing;
            if (c.failAt)
                failing.emplace(PicturePath("IMG_0003.JPG"));
            window->SimplePrintWithoutTillwo();
        }
        EXPECT_EQ(TakenJobs(), c.printed);
        EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()), c.staged);
        EXPECT_EQ(LinesLeft(), c.left);
        EXPECT_EQ(window->fItemCount, short(c.left.size()));
        EXPECT_EQ(window->GetGrid()->GetNumberOfRows(), short(c.left.size()));
        // Holds in both cases: the flag tells that the order had a disc line, not that the disc
        // was burnt.
        EXPECT_TRUE(window->fHasCDItem);
        if (c.burnt) {
            ASSERT_TRUE(peers.WaitForStarts("Vorl-RaroRare", 1));
            EXPECT_EQ(peers.Starts("Vorl-RaroRare"), (std::vector<std::vector<std::string>> { { fCD->Staging() } }));
        } else {
            EXPECT_FALSE(peers.WaitForStarts("Vorl-RaroRare", 1, 500));
        }
    }
}

TEST_F(Delivery, ANegativeQuantityOfTheTillPrintsCanvasByCanvasOnlyWithTheNewMethod)
{
    const std::string order = POSFilePath(kPOSOrderFileName);
    const std::string reply = POSFilePath(kPOSReplyFileName);
    ASSERT_FALSE(order.empty());
    const std::string header = "versNum\torderNumber\torderDate\torderTime\t"
                               "orderList ( upcName, displayName, photoName, qty, unitPrice, extPrice)\r"
                               "V1001\ttillwoOrderNo\t12/11/26\t3:07 PM\t";
    struct Case {
        bool newMethod;
        Printeds printed;
    };
    // Two Wallets at 2 prints each make 4 in both cases. With the new method they come out as a
    // bare canvas, so the job has no package name, and the Portrait's 1 and -1 cancel. With the
    // old method the Portrait's first entry still prints.
    const Case cases[] = {
        // The returned portrait cancels its print; the wallets print as one canvas.
        { true, { { { "IMG_0003.JPG" }, "", 4 } } },
        // The returned line is passed over; the others print as packages.
        { false, { { { "IMG_0002.JPG" }, "Portrait", 1 }, { { "IMG_0003.JPG" }, "Wallets", 4 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newMethod);
        getMyBarcodeAppPrefs()->useNewPOSNegativeQtyMethod = c.newMethod;
        SetLines({ Line(kPrintA, 2), Line(kPrintB, 3) });
        const std::string list = "111,Portrait,IMG_0002.JPG,1,10.00,10.00~111,Portrait,IMG_0002.JPG,-1,10.00,-10.00~"
                                 "222,Wallets,IMG_0003.JPG,2,5.00,10.00~";
        vorltest::WriteFileBytes(order, { 'x' });
        // Sets the order file's time back so that the reply written below is the newer file.
        fs::last_write_time(order, fs::last_write_time(order) - std::chrono::seconds(5));
        const std::string bytes = header + list + "\r";
        vorltest::WriteFileBytes(reply, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
        window->SendAllJobsToSpooler();
        EXPECT_EQ(TakenJobs(), c.printed);
        EXPECT_EQ(window->fItemCount, 0);
    }
}

TEST_F(Delivery, TheFirstMarkedImageNamesTheGroup)
{
    // Type 8 is the setting under which these tests expect names to follow the group of the marked
    // image. The code is the part of the file name before the underscore, here "A1B2C3".
    getBaseNamePrefPtr()->type = 8;
    const short group = AddImage("A1B2C3_0001.jpg");
    AddImage("A1B2C3_0002.jpg");
    Mark({ group });
    // The line orders picture 2 and not the marked one, so the group code can only have come from
    // the mark.
    SetLines({ Line(kPrintA, 2) });
    window->SimplePrintWithoutTillwo();
    EXPECT_EQ(std::string(handler.GetGroupCode().Bytes()), "A1B2C3");
    EXPECT_EQ(TakenJobs(), (Printeds { { { "IMG_0002.JPG" }, "Portrait", 1 } }));

    // No marked image: the group code is empty.
    SetLines({ Line(kPrintA, 2) });
    // The first delivery cleared the marks, so this second order has none without any further
    // step.
    window->SimplePrintWithoutTillwo();
    EXPECT_TRUE(handler.GetGroupCode().IsEmpty());
}

TEST_F(Delivery, TheEmailButtonNeedsAnImageAndWithGroupNamingAMarkedOne)
{
    vorltest::CompanionPeer companion;
    ShownImage preview;
    ShownImage::window = &preview;
    // The button shows with the e-mail entry companion beside the application.
    const std::string emailEntry = GetApplicationFolderPath() + "/Vorl-EmailEntry.app";
    std::filesystem::create_directories(emailEntry);
    getMyBarcodeAppPrefs()->hideEmailButton = 0;
    // The window that SetUp made was created without the companion's folder, so a new one is built
    // while the folder exists. The folder is needed only for that moment and is removed again
    // straight away.
    window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
    std::filesystem::remove(emailEntry);
    ASSERT_TRUE(window);
    window->Open();
    TView* email = window->FindSubView(MakeOSType("emai"));
    ASSERT_TRUE(email);
    std::string why;
    struct Case {
        short shown;
        bool groupNaming;
        short marked; // 0: none
        const char* message;
        std::string sent; // the path the companion gets
        const char* customer;
    };
    // Picture 0 is none and 9 lies past the end of the list, so both give the same message. With
    // group naming and no mark, the operator is asked for one although a picture is shown. In the
    // last row the marked picture 4 is sent instead of the shown 2. The customer's ID is the file
    // name up to the underscore, "IMG".
    const Case cases[] = {
        { 0, false, 0, kNoImageMessage, "", "" },
        { 9, false, 0, kNoImageMessage, "", "" },
        { 2, true, 0, kMarkGroupImage, "", "" },
        { 2, false, 0, nullptr, sitting + "/IMG_0002.JPG", "IMG" },
        { 2, true, 4, nullptr, sitting + "/IMG_0004.JPG", "IMG" },
    };
    for (const Case& c : cases) {
        // The three digits are the shown picture, group naming and the mark, so the last row is
        // traced as 214.
        SCOPED_TRACE(c.shown * 100 + c.groupNaming * 10 + c.marked);
        getBaseNamePrefPtr()->type = c.groupNaming ? 8 : 1;
        handler.MarkAllImages(false, false);
        if (c.marked)
            Mark({ c.marked });
        preview.shown = c.shown;
        const std::size_t messages = Messages().size();
        // The companion lives through all the cases, so a new notification is recognised by the
        // count rising above this.
        const std::size_t before = Heard(companion, "vorlEmailerNotification").size();
        ASSERT_TRUE(vorltest::ClickControl(email, &why)) << why;
        if (c.message) {
            ASSERT_EQ(Messages().size(), messages + 1);
            EXPECT_EQ(Messages().back(), c.message);
            // Where nothing should be sent there is no event to wait for, so the full settling
            // time passes before the count is compared.
            Settle();
            EXPECT_EQ(Heard(companion, "vorlEmailerNotification").size(), before);
        } else {
            ASSERT_TRUE(
                vorltest::PumpUntil([&] { return Heard(companion, "vorlEmailerNotification").size() > before; }));
            const vorltest::ReceivedNotification heard = Heard(companion, "vorlEmailerNotification").back();
            EXPECT_EQ(heard.userInfo.value("imageFilePath").toString().toStdString(), c.sent);
            EXPECT_EQ(heard.userInfo.value("customerIDNumber").toString().toStdString(), c.customer);
        }
    }
    EXPECT_TRUE(Names(jobs).empty());
}

// ---- Checking out -------------------------------------------------------------------------------------

// The chroma-key tool window: it records the events it is sent.
class ToolWindow : public TWindow {
public:
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*) override
    {
        auto* view = dynamic_cast<TView*>(source);
        // Besides the event and its source, it notes how many jobs were in the spooler folder at
        // that moment, which shows whether printing had already begun. A source that is not a view
        // is entered as 0.
        events.push_back({ eventNumber, view ? view->GetIdentifier() : 0, Names(jobsFolder).size() });
        // Done ends the key edit: the tool goes away.
        if (view && view->GetIdentifier() == MakeOSType("done"))
            Show(false, false);
    }
    struct Event {
        EventNumber number;
        IDType source;
        std::size_t printedBefore;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    std::string jobsFolder;
};

TEST_F(Delivery, CheckingOutWithoutTheTillAsksFirstAndKeepsSessionPrintingForTheNextCustomer)
{
    auto* tool = new ToolWindow;
    // The tool is given the identifier "ckto" and its button "done", which are what checkout has
    // to go by here, as nothing else connects it with the tool.
    tool->SetIdentifier(MakeOSType("ckto"));
    auto* done = new TButton;
    done->SetIdentifier(MakeOSType("done"));
    tool->AddSubView(done);
    tool->jobsFolder = jobs;
    tool->Open();
    getMyBarcodeAppPrefs()->skipTillwo = 1;
    window->Open();
    TView* checkOut = window->FindSubView(MakeOSType("prnt"));
    ASSERT_TRUE(checkOut);
    std::string why;
    struct Case {
        short answer;
        std::size_t printed;
        short left;
    };
    // Answer 2 declines: nothing is printed and both lines stay. Answer 1 delivers both. Declining
    // comes first, though each round sets its lines anew.
    const Case cases[] = { { 2, 0, 2 }, { 1, 2, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        tool->events.clear();
        // Done hides the tool, so it has to be shown again before each round.
        tool->Show(true, false);
        gSessionPrinting = true;
        handler.SetEmail(CStr255_AC("someone@example.test"));
        SetLines({ Line(kPrintA, 2), Line(kPrintB, 3) });
        alerts.QueueAnswer(c.answer);
        ASSERT_TRUE(vorltest::ClickControl(checkOut, &why)) << why;
        ASSERT_FALSE(Questions().empty());
        EXPECT_EQ(Questions().back(), kDeliverWithoutTillAlert);
        // One event number 3 from the Done button, with no job written yet. The key edit is
        // therefore closed before the first line prints, and also when the operator then declines.
        EXPECT_EQ(tool->events, (std::vector<ToolWindow::Event> { { 3, MakeOSType("done"), 0 } }));
        // Session printing is off while the order prints: each line is
        // printed, not made a line again.
        EXPECT_EQ(TakenJobs().size(), c.printed);
        EXPECT_EQ(window->fItemCount, c.left);
        // Both checks hold for either answer: session printing is on again after the click, and
        // the customer's e-mail address is cleared even when nothing was delivered.
        EXPECT_TRUE(gSessionPrinting);
        EXPECT_TRUE(handler.GetEmail().IsEmpty());
    }
    tool->Close();
}

TEST_F(Delivery, AnEmailLineGoesToTheEmailCompanionAndOtherwiseTheOrderGoesToTheTill)
{
    vorltest::CompanionPeer companion;
    // With the till on the bus, Check Out has somewhere to send the order and does not report that
    // the till is not running.
    vorltest::CompanionPeer till("TillwoX");
    WriteHelper(2);
    getBaseNamePrefPtr()->type = 8;
    const short group = AddImage("A1B2C3_0001.jpg");
    Mark({ group });
    window->Open();
    TView* checkOut = window->FindSubView(MakeOSType("prnt"));
    std::string why;
    // The e-mail round comes first, while there is no authorization window yet, so its check for
    // none is not upset by the window the till round opens.
    for (const bool emailApps : { true, false }) {
        SCOPED_TRACE(emailApps);
        getMyBarcodeAppPrefs()->useEmailApps = emailApps;
        const std::size_t before = Heard(companion, "vorlEmailerNotification").size();
        SetLines({ Line(kPrintA, 2), Line(kEmail, 3) });
        ASSERT_TRUE(vorltest::ClickControl(checkOut, &why)) << why;
        // Neither road prints or removes a line at this point: the e-mail road hands the picture
        // on, and the till road waits for its reply.
        EXPECT_TRUE(Names(jobs).empty());
        EXPECT_EQ(window->fItemCount, 2);
        if (emailApps) {
            ASSERT_TRUE(
                vorltest::PumpUntil([&] { return Heard(companion, "vorlEmailerNotification").size() > before; }));
            const vorltest::ReceivedNotification heard = Heard(companion, "vorlEmailerNotification").back();
            EXPECT_EQ(heard.userInfo.value("customerIDNumber").toString(), QStringLiteral("A1B2C3"));
            // The marked group picture is sent and not picture 3 of the e-mail line, and the
            // customer's ID is taken from that same marked file.
            EXPECT_EQ(heard.userInfo.value("imageFilePath").toString().toStdString(), ImagePath(group));
            EXPECT_EQ(FindAuthorizationWindow(), nullptr);
        } else {
            EXPECT_TRUE(fs::exists(POSFilePath(kPOSOrderFileName)));
            TAuthorizationWindow* authorization = FindAuthorizationWindow();
            ASSERT_TRUE(authorization);
            EXPECT_EQ(authorization->GetOrderWindow(), window.get());
            Settle();
            EXPECT_EQ(Heard(companion, "vorlEmailerNotification").size(), before);
        }
    }
}

// ---- E-mail pictures ---------------------------------------------------------------------------------

TEST_F(Delivery, InTheTemplateModesTheCompanionGetsTheComposedPageInsetByOnePixel)
{
    vorltest::CompanionPeer companion;
    // Needed before the hand-off is called, because ComposedPage returns whatever the global holds
    // at that moment.
    gPage = MakePage();
    setEmailHandOffServices({ &ComposedPage, &CustomerWebPage });
    getMyBarcodeAppPrefs()->sendWhatToEmailApp = 2;
    ShownImage preview;
    preview.mode = 5;
    preview.shown = 2;
    ShownImage::window = &preview;
    const std::string folder = MiscPath(kEmailFolderName);
    fs::create_directories(folder);
    vorltest::WriteFileBytes(folder + "/CK_IMG_0002.JPG", { 1, 2, 3 }); // from an earlier customer
    vorltest::WriteFileBytes(folder + "/tmpFile.jpg", { 4 }); // in use: another name is taken

    jumpToEmailApp(false);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !Heard(companion, "vorlEmailerNotification").empty(); }));
    const std::string sent
        = Heard(companion, "vorlEmailerNotification")[0].userInfo.value("imageFilePath").toString().toStdString();
    // The name is "CK_" followed by the picture's own file name. A file of that name with three
    // meaningless bytes was already there, so the decoding below succeeds only if it was replaced.
    EXPECT_EQ(sent, folder + "/CK_IMG_0002.JPG");
    const vorltest::DecodedImage picture = vorltest::DecodeJPEG(sent);
    ASSERT_TRUE(picture.ok()) << picture.error;
    // One pixel is taken off each side, so the 60 by 40 page becomes 58 by 38.
    EXPECT_EQ(picture.width, kPageWidth - 2);
    EXPECT_EQ(picture.height, kPageHeight - 2);
    EXPECT_EQ(picture.xDpi, 72);
    // JPEG does not keep colours exactly, so each channel may differ by up to 40. That still tells
    // red, green and blue apart.
    auto near = [](uint32_t rgb, uint32_t want) {
        for (int shift : { 16, 8, 0 })
            if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 40)
                return false;
        return true;
    };
    // With the frame left on, both corners would be red. Blue at the top left and green at the
    // bottom right show that the inset was taken on every side and that the page was not turned.
    EXPECT_TRUE(near(picture.At(0, 0), 0x0000FF)) << std::hex << picture.At(0, 0);
    EXPECT_TRUE(near(picture.At(picture.width - 1, picture.height - 1), 0x00FF00))
        << std::hex << picture.At(picture.width - 1, picture.height - 1);
    // The file already using the temporary name keeps its single byte, so the hand-off neither
    // wrote over it nor removed it.
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/tmpFile.jpg"), std::vector<unsigned char> { 4 });
    std::vector<std::string> names;
    // Names with a leading dot are skipped, and the rest are sorted because a directory is read in
    // no fixed order. Just two names means that no temporary file was left behind.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "CK_IMG_0002.JPG", "tmpFile.jpg" }));
    KeepForAPerson(sent);

    // The e-mail road of a check-out composes the same way.
    WriteHelper(2);
    jumpToEmailApplication(3);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return Heard(companion, "vorlEmailerNotification").size() > 1; }));
    EXPECT_EQ(Heard(companion, "vorlEmailerNotification")[1].userInfo.value("imageFilePath").toString().toStdString(),
        folder + "/CK_IMG_0003.JPG");
    // Outside the template modes the image's own file goes.
    preview.mode = 1;
    jumpToEmailApplication(3);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return Heard(companion, "vorlEmailerNotification").size() > 2; }));
    EXPECT_EQ(Heard(companion, "vorlEmailerNotification")[2].userInfo.value("imageFilePath").toString().toStdString(),
        sitting + "/IMG_0003.JPG");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Delivery, TheBrowserApplicationIsOpenedWithTheCustomerID)
{
    std::vector<std::string> opened;
    // Records the address and reports success without opening anything. It holds a reference to
    // the vector above, so TearDown takes it out again.
    SetURLOpener([&opened](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    WriteHelper(1);
    PlistValue pos = PlistValue::Dictionary();
    // The general helper written above has a browser address as well, with another path. The
    // expected result uses this one, so the point of sale entry comes first when both exist.
    pos.insert("browserAppURL", PlistValue(QStringLiteral("http://shop.test/pos?id=%@")));
    WritePos(pos);
    getBaseNamePrefPtr()->type = 8;
    // The customer's ID is everything before the underscore, "A1B2C3 &". The space and the
    // ampersand would break the query, so they arrive escaped as %20 and %26.
    const short group = AddImage("A1B2C3 &_0001.jpg");
    Mark({ group });
    jumpToEmailApplication(2);
    EXPECT_EQ(opened, std::vector<std::string> { "http://shop.test/pos?id=A1B2C3%20%26" });
}

// ---- The print request's e-mail packages -----------------------------------------------------------

TEST_F(Delivery, AnEmptyEmailPackageOpensTheBrowserOrHandsTheImageToTheCompanion)
{
    vorltest::CompanionPeer companion;
    setEmailHandOffServices({ &ComposedPage, &CustomerWebPage });
    ShownImage preview;
    preview.shown = 3;
    ShownImage::window = &preview;
    for (const int browser : { 1, 2 }) {
        SCOPED_TRACE(browser);
        // The package is listed by its UPC here, while the next test lists one by its name, so
        // both ways of naming an e-mail package are covered.
        WriteHelper(browser, { "888" });
        gWebPages = 0;
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, true, false);
        request.SetPackageNumberToPrint(kEmail);
        request.SetImageNumberToPrint(3);
        // Success is reported even though the package has no items and nothing is printed: handing
        // the customer on counts as fulfilling the request.
        EXPECT_EQ(request.Print(), 0);
        EXPECT_EQ(gWebPages, browser == 1 ? 1 : 0);
        if (browser == 2) {
            ASSERT_TRUE(vorltest::PumpUntil([&] { return !Heard(companion, "vorlEmailerNotification").empty(); }));
            EXPECT_EQ(Heard(companion, "vorlEmailerNotification")[0]
                          .userInfo.value("imageFilePath")
                          .toString()
                          .toStdString(),
                sitting + "/IMG_0003.JPG");
        }
    }
    EXPECT_TRUE(Names(jobs).empty());
}

TEST_F(Delivery, AnEmailPackageWithPrintsHandsItsImageOnAndPrints)
{
    vorltest::CompanionPeer companion;
    // No preview window is set in this test, so the picture handed on has to come from the
    // request's own image number 4.
    WriteHelper(2, { "Portrait" });
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Package, true, false);
    request.SetPackageNumberToPrint(kPrintA);
    request.SetImageNumberToPrint(4);
    EXPECT_EQ(request.Print(), 0);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !Heard(companion, "vorlEmailerNotification").empty(); }));
    EXPECT_EQ(Heard(companion, "vorlEmailerNotification")[0].userInfo.value("imageFilePath").toString().toStdString(),
        sitting + "/IMG_0004.JPG");
    // Unlike the empty package above, this one has an item to print, so the hand-off comes in
    // addition to the job and does not replace it.
    EXPECT_EQ(Names(jobs).size(), 1u);
}

// ---- The till releases the order ----------------------------------------------------------------------

// The till's sitting: two pictures, and the packages its reply names.
template <class Handler>
void TillSitting(Handler& handler)
{
    const std::string sitting = vorltest::TestRoot() + "/Sitting";
    fs::create_directories(sitting);
    for (const char* name : { "1234_0001.jpg", "1234_0002.jpg" }) {
        vorltest::WriteFileBytes(sitting + "/" + name, { 0xFF, 0xD8, 0xFF, 0xD9 });
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
        handler.AddFileToList(file);
    }
    StorePackage(kPrintA, { { kSony, 1, 1, {} } }, "Portrait", "111");
    // Stored here with 1 print per package, so the till's quantity of 3 makes exactly the 3 prints
    // expected, not the 6 that the other fixture's Wallets would give.
    StorePackage(kPrintB, { { kSony, 1, 1, {} } }, "Wallets", "222");
}

// The order of one Portrait handed to the till, the authorization window
// open for it, and the till's reply (Wallets x 3 on picture 2) written.
TAuthorizationWindow* HandOver(TSessionPrintWindow& window)
{
    // The window holds one Portrait while the reply below asks for three Wallets on the other
    // picture. What gets printed therefore shows whether the order or the reply was delivered.
    const tSessionPrintStruct line = Line(kPrintA, 1);
    window.SetNewPrintRecords(&line, 1);
    auto* authorization = dynamic_cast<TAuthorizationWindow*>(NewTemplateWindow(kAuthorizationWindowViewID, nullptr));
    if (!authorization)
        return nullptr;
    // The authorization window is told which order it stands for before it opens. Null is returned
    // if it could not be made, and callers assert on that.
    authorization->SetOrderWindow(&window);
    authorization->Open();
    const std::string order = POSFilePath(kPOSOrderFileName);
    vorltest::WriteFileBytes(order, { 'x' });
    // The order file is dated before the reply that follows, so the reply cannot be taken for an
    // older one.
    fs::last_write_time(order, fs::last_write_time(order) - std::chrono::seconds(5));
    const std::string reply = "versNum\torderNumber\torderDate\torderTime\t"
                              "orderList ( upcName, displayName, photoName, qty, unitPrice, extPrice)\r"
                              "V1001\ttillwoOrderNo\t12/11/26\t3:07 PM\t"
                              "222,Wallets,1234_0002.jpg,3,5.00,15.00~\r";
    vorltest::WriteFileBytes(POSFilePath(kPOSReplyFileName), std::vector<unsigned char>(reply.begin(), reply.end()));
    return authorization;
}

// The till's "ReleaseOrder" command.
bool SendRelease(vorltest::CompanionPeer& till)
{
    // The command travels as a list with the single text "ReleaseOrder" under the key "----". The
    // return value tells only whether the send was answered as ok, not whether anything was
    // delivered.
    PlistValue list = PlistValue::Array();
    list.append(PlistValue(QStringLiteral("ReleaseOrder")));
    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert("----", list);
    return till.Send("FB3a", "VORL", "till", parameters).ok;
}

// The application running, the till on the bus, its sitting and a
// checkout window whose prints go to the spooler folder.
class CheckoutRelease : public RequestFixture {
protected:
    void SetUp() override
    {
        // The application runs before the rest of the fixture is built and is stopped last in
        // TearDown, after the windows and the till are gone.
        app = vorltest::StartApplication(1000);
        RequestFixture::SetUp();
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        till = std::make_unique<vorltest::CompanionPeer>("TillwoX");
        // If the name could not be taken, the application would see no till, and the tests would
        // fail for a reason unrelated to the release.
        ASSERT_TRUE(till->OwnsName());
        TillSitting(handler);
        window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        // A test that stopped early may have left a responder that refers to its local variables,
        // so it is removed before any window is closed.
        SetModalResponder(nullptr);
        while (TAuthorizationWindow* left = FindAuthorizationWindow())
            left->Close();
        window.reset();
        till.reset();
        RequestFixture::TearDown();
        vorltest::StopApplication(app);
    }
    bool Release() { return SendRelease(*till); }
    Printeds TakenJobs() { return TakePrinted(jobs, images); }

    std::unique_ptr<TVorl2000Application> app;
    std::unique_ptr<vorltest::CompanionPeer> till;
    std::unique_ptr<TSessionPrintWindow> window;
};

// The till's reply as printed: Wallets x 3 on its second picture.
const Printeds kTillsReply { { { "1234_0002.jpg" }, "Wallets", 3 } };

TEST_F(CheckoutRelease, TheTillsReleaseDeliversItsReplyAndClosesTheAuthorizationWindow)
{
    ASSERT_TRUE(HandOver(*window));
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    ASSERT_TRUE(Release());
    // The reply is printed, not the Portrait the window held. The line is gone from the window all
    // the same, since the till's version settles the whole order.
    EXPECT_EQ(TakenJobs(), kTillsReply);
    EXPECT_EQ(window->fItemCount, 0);
    // The window closes through a posted command, so the commands have to be run while waiting.
    // Pumping events alone might leave it open until the limit.
    EXPECT_TRUE(vorltest::PumpUntil([] {
        gApplication->RunPostedCommands();
        return FindAuthorizationWindow() == nullptr;
    }));
}

// The operator's 'prnt' and the till's release may both come: the sale goes
// out once, whichever is first, also when the second arrives while the
// operator looks at the till's lines.
TEST_F(CheckoutRelease, ASaleIsDeliveredOnceWhicheverReleaseComesFirst)
{
    // Presses the actual Qt button, so the click takes the same way as the operator's. An
    // identifier has four characters and the literal's closing zero, hence the array of five. The
    // assertions leave only this lambda when they fail.
    auto click = [](const char (&id)[5]) {
        TAuthorizationWindow* authorization = FindAuthorizationWindow();
        ASSERT_TRUE(authorization);
        auto* control = dynamic_cast<TNativeControl*>(authorization->FindSubView(MakeOSType(id)));
        ASSERT_TRUE(control);
        auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
        ASSERT_TRUE(button);
        button->click();
    };
    // The second release arrives while the first one's confirmation of the
    // till's lines is up (the modal loop dispatches the till's commands and
    // the operator's clicks, and runs what they post), or after a cancel.
    enum class Arrival { operatorThenTill, tillThenOperator, tillThenTill, tillAfterCancel };
    for (Arrival arrival :
         { Arrival::operatorThenTill, Arrival::tillThenOperator, Arrival::tillThenTill, Arrival::tillAfterCancel }) {
        SCOPED_TRACE(int(arrival));
        ASSERT_TRUE(HandOver(*window));
        // Counts how often the till's lines were shown for confirmation. It starts at 0 for each
        // arrival, as one sale should ask at most once.
        int posed = 0;
        SetModalResponder([&](TWindow*) {
            // The second release is sent only from the first dialog. Without this condition a
            // release that wrongly posed another dialog would send yet another from within it,
            // without end.
            if (++posed == 1 && arrival != Arrival::tillAfterCancel) {
                if (arrival == Arrival::tillThenOperator)
                    click("prnt");
                else
                    EXPECT_TRUE(Release());
                // Runs what the second release has posted while the first dialog is still up, so
                // the two overlap in the way the test is about.
                gApplication->RunPostedCommands();
            }
            return MakeOSType("ok  ");
        });
        switch (arrival) {
        case Arrival::operatorThenTill:
            click("prnt");
            break;
        case Arrival::tillThenOperator:
        // Both begin with the till's release. They differ only in what the responder above sends
        // as the second one: a click on 'prnt' or another release.
        case Arrival::tillThenTill:
            ASSERT_TRUE(Release());
            break;
        case Arrival::tillAfterCancel:
            // The cancel comes before any dialog, so the release after it has to find the order
            // already withdrawn.
            click("canc");
            ASSERT_TRUE(Release());
            break;
        }
        // The responder refers to variables of this round, so it is taken out before they go out
        // of scope.
        SetModalResponder(nullptr);
        const bool cancelled = arrival == Arrival::tillAfterCancel;
        // A sale delivered twice would leave two jobs and fail the comparison. After a cancel
        // there must be no job and no question, since no order was waiting to be confirmed.
        EXPECT_EQ(TakenJobs(), cancelled ? Printeds {} : kTillsReply);
        EXPECT_EQ(posed, cancelled ? 0 : 1);
        EXPECT_TRUE(vorltest::PumpUntil([] {
            gApplication->RunPostedCommands();
            return FindAuthorizationWindow() == nullptr;
        }));
        // A release after the window closed finds no order to deliver.
        ASSERT_TRUE(Release());
        EXPECT_TRUE(Names(jobs).empty());
    }
}

} // namespace
