// The chroma-key orders of a sitting: the order window with one cell per
// image, each keyed into its template; the quantities, printing all orders
// (real requests writing real jobs), the CDs, the spooler, the large preview
// of one cell and the print page that takes each image's template from the
// open window. A cell keeps its picture while pictures leave, come or move.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "chromakey/KeyingTestSupport.h"
#include "print/JobTestSupport.h"
#include "print/PageTestSupport.h"

#include "dropview/T_NUPCKViewWindow.h"
#include "foundation/HoldButtons.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TImageObject.h"
#include "orders/OrderQuantityFields.h"
#include "orders/PrintCountFiles.h"
#include "print/TGeneralPrintHandler.h"
#include "print/view/TPrintView.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "app/StartUpFolders.h"
#include "foundation/FolderAliases.h"
#include "orders/PrintLog.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/ImageProperties.h"

#include "base/FixMath.h"
#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "system/UserDefaults.h"
#include "graphics/QDOffscreen.h"

#include "support/CompanionPeer.h"
#include "support/DecodedImage.h"
#include "support/OperatorClicks.h"
#include "support/ScriptedInput.h"
#include "support/PrintServerFolderScope.h"
#include "support/SpoolerPeer.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace {

using prevwintest::PreviewWindowTest;
using prevwintest::TemplateFoldersScope;

// Builds a sitting of generated JPEGs in the preview window, opens the order window over it,
// drives it through clicks and typed quantities, and then judges the result from what lands on
// disk or on screen. The base fixture supplies the picture list, the preview window and the
// recorded alerts; the fixture here adds chroma-key templates, a printer canvas table, stored
// packages and scratch spooler folders. Solid-colour pictures let a test recognise a picture by
// its pixels after it has been copied, renumbered or keyed. Preferences and the template must be
// in place before a window opens, and an alert's answer must be queued before the click that
// raises it.
const CRGBColor_AC kBlue(0x3000, 0x5000, 0xB000);
// Channels are 16 bits wide, so this red is 192, 32, 32 once NearRgb has shifted it down to 8
// bits. The template backgrounds differ from the picture colours by more than the tolerances used,
// so a pixel tells template from picture.
const CRGBColor_AC kRed(0xC000, 0x2000, 0x2000);
constexpr int kFrameW = 120, kFrameH = 160;

// A green-screen photograph as a camera writes it.
imagefixtures::Bytes GreenJPEG()
{
    // Built once and kept static, which is also why the pixel callback can read it without
    // capturing it.
    static const greenscreen::Frame frame = greenscreen::MakeFrame(kFrameW, kFrameH);
    imagefixtures::JPEGOptions options;
    options.quality = 97;
    // Full chroma resolution and high quality keep the edge between backing and subject sharp, so
    // keying meets nearly the colours the frame was made with.
    options.subsample420 = false;
    options.pixel = [](int x, int y, unsigned char rgb[3]) {
        // A pixel is four bytes with alpha first, so red, green and blue are bytes 1 to 3.
        const unsigned char* p = &frame.argb[frame.Index(x, y) * 4];
        rgb[0] = p[1];
        rgb[1] = p[2];
        rgb[2] = p[3];
    };
    return imagefixtures::MakeJPEG(kFrameW, kFrameH, options);
}

// Everything the day's log files hold.
std::string LogText()
{
    // The result stays empty when the variable is unset or the directory can't be opened; the
    // error code makes the iterator start at its end instead of throwing.
    std::string text;
    const char* state = std::getenv("XDG_STATE_HOME");
    std::error_code ec;
    if (state)
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(state) / "Vorl", ec)) {
            std::ifstream in(entry.path());
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
    return text;
}

// Compares an xRGB pixel with a 16-bit colour, channel by channel, with the tolerance included;
// the top byte is ignored. Each channel becomes an int before the subtraction, because an unsigned
// difference would wrap. With the default of 6, a colour channel of 0xC000 (192) accepts 186 to
// 198.
bool NearRgb(UInt32 pixel, const CRGBColor_AC& colour, int tolerance = 6)
{
    return std::abs(int((pixel >> 16) & 0xFF) - (colour.red >> 8)) <= tolerance
        && std::abs(int((pixel >> 8) & 0xFF) - (colour.green >> 8)) <= tolerance
        && std::abs(int(pixel & 0xFF) - (colour.blue >> 8)) <= tolerance;
}

// Holds what the tests share: the window under test in `orders`, the folders its templates and
// jobs go to, and the settings to put back afterwards. The Open helpers must succeed before the
// helpers that use `orders` are called, since most of them don't check it.
class NUpCKOrderTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first because the later steps use its environment, and the template
        // folders must exist before WriteKeyTemplate and SetUpPrinting write into them.
        PreviewWindowTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        // Copied before the first change below, so TearDown can restore the whole record,
        // including what single tests switch on, such as removal after printing.
        fSavedPrinting = *getMyPrintingPrefs();
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        getMyNewOneUpPrefs()->resizeMode = 2;
        getMyPreviewPrefs()->matchOrientation = 0;
        auto key = std::make_unique<tChromaKeySettings>();
        // The default key is tuned to the backing colour that GreenJPEG photographs, so the
        // generated pictures key cleanly without settings of their own.
        key->coefficients = keyingtest::GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
        writeDefaultChromaKeySettings(key.get());
        WriteKeyTemplate("Card", kBlue);
        WriteKeyTemplate("Other", kRed);
        getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 0;
        SetUpPrinting();
    }
    void TearDown() override
    {
        // Commands still posted run while the windows and the picture list exist. The order window
        // is then closed before the base takes down the sitting it shows.
        fApplication.RunPostedCommands();
        if (TWindow* open = FindWindowWithIdentifier(kNUpOrderWindowID))
            open->Close();
        PreviewWindowTest::TearDown();
        // If setup stopped before the table was saved, the vector is empty and this copies
        // nothing.
        std::copy(fSavedTable.begin(), fSavedTable.end(), getThePrinterCanvas(9));
        *getMyLogFilePrefs() = fSavedLog;
        *getMyPrintingPrefs() = fSavedPrinting;
        // Removed for each test, though just the processor test sets it, so its spooler folder
        // can't carry over to a later one.
        UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(kSpoolerFolderAliasID));
        spooler.reset();
        folders.reset();
    }

    // The print requests run and write their jobs into spooler folders of
    // the test. The Sony UP-DR150 (type 9) prints canvas 1 "5x7", a
    // one-image sheet of the current image, and canvas 2 "Marked", a
    // two-image sheet of the marked images. Packages 1 to 5 are one print
    // of canvas 1, packages 6 and 7 (the CDs) one of canvas 2.
    void SetUpPrinting()
    {
        // The scope comes before the folder creation and before the templates, so that what
        // follows lands in the test's folders. The asserts in this method leave this method alone;
        // the test body is then skipped because setup failed fatally.
        spooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        ASSERT_EQ(createImageAndJobFolders(), 0);
        fSavedLog = *getMyLogFilePrefs();
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        jobtest::WriteSheetTemplate(folders->templates + "/Sheet", 1);
        jobtest::WriteSheetTemplate(folders->templates + "/Pair", 2);
        // The whole table is saved and emptied before two entries are filled, so canvases already
        // stored for this printer can't take part in a test.
        fSavedTable.assign(getThePrinterCanvas(9), getThePrinterCanvas(9) + kCanvasesPerTable);
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(9);
        for (short i = 0; i < kCanvasesPerTable; ++i)
            table[i] = tNewCanvasSizesVersion14 {};
        const struct {
            const char* name;
            const char* sheet;
            short mode;
        } canvases[] = { { "5x7", "Sheet", 1 }, { "Marked", "Pair", 2 } };
        for (short i = 0; i < 2; ++i)
            table[i] = jobtest::SheetCanvas(canvases[i].name, canvases[i].mode, canvases[i].sheet);
        // Packages number canvases from 1 while the table counts from 0, so package 6 names canvas
        // 2, which is table[1].
        for (short n = 1; n <= 7; ++n)
            jobtest::StorePackage(n, { { 9, short(n >= 6 ? 2 : 1), 1, {} } }, "Package " + std::to_string(n));
    }

    // Six pictures of distinct colours, image1.jpg ... image6.jpg.
    static CRGBColor_AC PictureColour(int k)
    {
        // Every pair of colours differs by at least 100 in some 8-bit channel (200 against 100 for
        // the grey), far beyond the tolerance of 12 that PictureIn allows. The seventh, 0x6400 or
        // 100 in each channel, matches the image7.jpg that one test adds later.
        static const CRGBColor_AC colours[] = { { 0xC800, 0, 0 },      { 0, 0xC800, 0 },      { 0, 0, 0xC800 },
                                                { 0xC800, 0xC800, 0 }, { 0, 0xC800, 0xC800 }, { 0xC800, 0, 0xC800 },
                                                { 0x6400, 0x6400, 0x6400 } };
        // Numbers outside 1 to 7 take the nearest end instead of reading past the array.
        return colours[std::clamp(k, 1, 7) - 1];
    }
    T_NUPCKViewWindow* OpenColouredOrders()
    {
        for (int k = 1; k <= 6; ++k) {
            const CRGBColor_AC c = PictureColour(k);
            Add("image" + std::to_string(k) + ".jpg",
                prevwintest::SolidJPEG(120, 160, prevwintest::Rgb { c.red >> 8, c.green >> 8, c.blue >> 8 }));
        }
        // The template has to be chosen before the preview window opens, and the mode change has
        // to precede the order window. A null result means the preview window or the order window
        // didn't open, which callers assert on.
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        if (!Open())
            return nullptr;
        window->DoModeChange(6, true);
        orders = OpenNUpCKOrderWindow();
        return orders;
    }

    // The operator's 'pral', confirmed in alert 2200.
    void PrintAllOrders()
    {
        // The click raises the alert and waits for its answer, so the answer is queued first; 1
        // confirms and 2 cancels.
        alerts.QueueAnswer(1);
        Click(0, "pral");
    }

    // What one job printed: the picture of its page (the name of its copy in
    // the spooler's images folder), the picture that copy holds (the name of
    // the sitting picture of its colour), the chroma-key template and the
    // package.
    struct Printed {
        // `copy` and `holds` are kept apart so a test can catch a file with the right name but the
        // wrong picture.
        std::string copy, holds, ckTemplate, package;
    };
    // Reads the jobs back from disk in the order of their file names. Failures use EXPECT because
    // a method that returns a value can't use the fatal asserts, so a bad job is reported and the
    // rest are still read.
    std::vector<Printed> PrintedJobs() const
    {
        std::vector<Printed> printed;
        for (const std::string& name : jobtest::Names(spooler->jobs)) {
            vorltest::JobExpectation expect { 9, true, false };
            const vorltest::JobFileContents job = vorltest::ReadJobFile(spooler->jobs + "/" + name, expect);
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            // The dashes remain when a job doesn't have exactly one keyed image place, so a sheet
            // that took several pictures can't pass for a single-picture order.
            Printed one { "-", "-", job.chromaKeyTemplate, job.packageName };
            if (job.dropViewImagePlaces.size() == 1) {
                one.copy = job.dropViewImagePlaces[0].fileName;
                one.holds = PictureIn(spooler->images + "/" + one.copy);
            }
            printed.push_back(one);
        }
        return printed;
    }
    // The sitting picture whose colour the JPEG at `path` shows.
    static std::string PictureIn(const std::string& path)
    {
        const vorltest::DecodedImage image = vorltest::DecodeJPEG(path);
        // The error comes back in brackets where a name is expected, so it fails the caller's
        // comparison and shows the reason in its message.
        if (!image.ok())
            return "(" + image.error + ")";
        // One pixel is enough for a solid picture; the centre also stays clear of whatever happens
        // at the borders.
        const UInt32 centre = image.At(image.width / 2, image.height / 2);
        for (int k = 1; k <= 7; ++k)
            if (NearRgb(centre, PictureColour(k), 12))
                return "image" + std::to_string(k) + ".jpg";
        return "(another colour)";
    }
    // Empties both folders so the next print can be counted alone. A test must have read the image
    // copies it needs before this, as they go with the jobs.
    void ClearJobs()
    {
        for (const std::string& folder : { spooler->jobs, spooler->images })
            for (const std::string& name : jobtest::Names(folder, true, true))
                std::filesystem::remove(folder + "/" + name);
    }
    std::vector<std::string> Pictures() const
    {
        std::vector<std::string> names;
        // The file list counts from 1, with its size as the last valid number.
        for (long k = 1; k <= handler.GetFileList()->GetSize(); ++k)
            names.push_back(handler.GetFileList()->GetImage(k)->GetFileName().ToUtf8());
        return names;
    }

    // A 2 x 2.5 inch chroma-key template: `colour` over the page, one keyed
    // image box of 1.5 x 2 inches at a quarter inch.
    void WriteKeyTemplate(const char* name, CRGBColor_AC colour)
    {
        // At 72 points an inch the page is 144 x 180 points and the box 108 x 144, starting at 18,
        // 18. The 120 x 160 pictures have the same 3:4 shape as the box, so they fill it without
        // bars or cropping.
        TImageObject* box = droptest::Image(0.25, 0.25, 1.5, 2.0);
        box->fDoComposite = true;
        droptest::WriteTemplate(folders->ck + "/" + name, { droptest::Background(0, 0, 2, 2.5, colour), box }, 2, 2.5);
    }
    FSSpec Template(const char* name) const { return filetest::ItemSpec(folders->ck, name); }

    // A sitting of `count` green-screen images in the preview window's
    // chroma-key template mode, and its order window.
    T_NUPCKViewWindow* OpenOrders(int count)
    {
        for (int k = 1; k <= count; ++k)
            Add("image" + std::to_string(k) + ".jpg", GreenJPEG());
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        if (!Open())
            return nullptr;
        window->DoModeChange(6, true);
        orders = OpenNUpCKOrderWindow();
        return orders;
    }

    // Cell 0 stands for the window itself, so its own buttons and a cell's controls go through the
    // same lookup. The result is null when the cell or the control doesn't exist.
    TView* Control(long cell, const char (&id)[5]) const
    {
        TView* root = cell ? static_cast<TView*>(orders->GetCell(cell)) : orders;
        return root ? root->FindSubView(MakeOSType(id)) : nullptr;
    }
    void Click(long cell, const char (&id)[5])
    {
        TView* control = Control(cell, id);
        // A failed assert here ends this helper, not the test that called it, so later
        // expectations still run and may fail as a consequence.
        ASSERT_NE(control, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }
    // Slots count from 0 and packages from 1, so slot 2 orders Package 3. The cell must exist, as
    // it isn't checked.
    void SetQuantity(long cell, int slot, const std::string& text)
    {
        SetQuantityText(orders->GetCell(cell)->FindSubView(QuantityFieldID(slot)), text);
    }
    std::string Quantity(long cell, int slot) const
    {
        auto* field = dynamic_cast<TEditText*>(orders->GetCell(cell)->FindSubView(QuantityFieldID(slot)));
        // The marker can't be mistaken for a typed quantity, whereas an empty string could mean an
        // empty field.
        return field ? field->GetTextUtf8() : "<none>";
    }
    // Reads the text on show rather than asking the window to add up, so a total that wasn't
    // refreshed is noticed.
    std::string Total() const
    {
        CStr255_AC text;
        if (auto* total = dynamic_cast<TStaticText*>(orders->FindSubView(MakeOSType("totl"))))
            total->GetText(text);
        return text.ToUtf8();
    }
    // A click on a drawn button, released at once.
    void QuickClick(TView* button)
    {
        ASSERT_NE(button, nullptr);
        const CLongPoint_AC local(5, 5);
        // The script is in place before the click, because the button follows the mouse while the
        // click is being handled. The script takes global coordinates and the click takes window
        // coordinates, hence the two conversions of the same point.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(button->LocalToGlobal(local), 2));
        const CLongRect_AC frame = button->GetFrameInWindow();
        vorltest::ClickInWindow(button->GetWindow(), CLongPoint_AC(frame.left + local.h, frame.top + local.v));
        // What the button posted is carried out before returning, so the caller can check the
        // effect at once.
        fApplication.RunPostedCommands();
    }
    // Returns positions in the list as it stands now, so the same marked picture has another
    // number after one before it is deleted.
    std::vector<short> Marked() const
    {
        std::vector<short> marked;
        for (long k = 1; k <= handler.GetFileList()->GetSize(); ++k)
            if (handler.GetFileList()->GetImage(k)->IsImageMarked())
                marked.push_back(short(k));
        return marked;
    }

    TApplication fApplication;
    // Declared before the spooler scope and released after it in TearDown, because the canvases
    // there use sheets written in these folders.
    std::unique_ptr<TemplateFoldersScope> folders;
    std::unique_ptr<jobtest::SpoolerFoldersScope> spooler;
    std::vector<tNewCanvasSizesVersion14> fSavedTable;
    tLogFilePrefs fSavedLog {};
    tPrintingPrefs fSavedPrinting {};
    // Not owned: the window is found by its identifier and closed in TearDown. The pointer is null
    // until one of the Open helpers has run.
    T_NUPCKViewWindow* orders { nullptr };
};

} // namespace

// ---- Quantities ------------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, QuantitiesAddUpStepAndClear)
{
    ASSERT_NE(OpenOrders(4), nullptr);
    // Adds up to 2 + 0 + 0 + 1 + 0 = 3, with the letter counting as nothing. Slot 1 starts at 0 so
    // the step down meets the lower limit.
    const char* texts[] = { "2", "0", "x", "1", "0" };
    for (int slot = 0; slot < 5; ++slot)
        SetQuantity(1, slot, texts[slot]);
    // A decrement at 0 stays at 0 and counts the rest: the x counts 0.
    Click(1, "qdn1");
    EXPECT_EQ(Quantity(1, 1), "0");
    EXPECT_EQ(Total(), "3");
    EXPECT_EQ(orders->CalculateTotal(), 3);

    // A typed negative quantity is left alone by clearing.
    SetQuantity(2, 0, "-2");
    alerts.QueueAnswer(1);
    Click(0, "clal");
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, kOrderConfirmAlert);
    EXPECT_EQ(alerts.Alerts().back().params[0], "clear all orders");
    EXPECT_EQ(Quantity(1, 0), "0");
    EXPECT_EQ(Quantity(1, 3), "0");
    EXPECT_EQ(Quantity(1, 2), "x");
    EXPECT_EQ(Quantity(2, 0), "-2");
    // Clearing shows 0 although the -2 is still in its field. The next stepper click adds up the
    // fields again and counts it, which the -2 + 2 below relies on.
    EXPECT_EQ(Total(), "0");

    // Each click of a stepper adds one, and the total follows.
    Click(3, "qup3");
    EXPECT_EQ(Quantity(3, 3), "1");
    Click(3, "qup3");
    EXPECT_EQ(Quantity(3, 3), "2");
    EXPECT_EQ(Total(), "0") << "-2 + 2";
    Click(3, "qdn3");
    EXPECT_EQ(Quantity(3, 3), "1");
}

// ---- Printing all orders ------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, PrintAllWritesAJobPerOrderedPackageOfTheCellsPictureAndCountsOnce)
{
    ASSERT_NE(OpenOrders(4), nullptr);
    // One cell gets a template of its own, so a job made from the preview window's "Card" would be
    // seen.
    orders->GetCell(4)->fTemplate = Template("Other");

    // Nothing ordered: the operator is told, nothing printed, nothing asked.
    Click(0, "pral");
    EXPECT_EQ(alerts.Messages().back(), "You have not selected any packages!");
    // The usual first question of printing must not have been asked; an alert of another kind
    // would be allowed.
    EXPECT_TRUE(alerts.Alerts().empty() || alerts.Alerts().back().alertID != kOrderConfirmAlert);
    EXPECT_TRUE(jobtest::Names(spooler->jobs).empty());

    // Typed out of slot order, and the jobs are looked up by package below, so nothing depends on
    // the order in which they are written.
    SetQuantity(4, 2, "1");
    SetQuantity(4, 0, "2");
    // Cancelled: nothing.
    alerts.QueueAnswer(2);
    // Cancelling leaves the quantities in place, so the confirmed print that follows works from
    // the same two orders.
    Click(0, "pral");
    EXPECT_TRUE(jobtest::Names(spooler->jobs).empty());

    PrintAllOrders();
    EXPECT_EQ(alerts.Alerts().back().params[0], "print all orders");
    const std::vector<std::string> names = jobtest::Names(spooler->jobs);
    ASSERT_EQ(names.size(), 2u);
    std::map<std::string, vorltest::JobFileContents> byPackage;
    for (const std::string& name : names) {
        vorltest::JobFileContents job = vorltest::ReadJobFile(spooler->jobs + "/" + name, { 9, true, false });
        ASSERT_TRUE(job.ok) << name << ": " << job.error;
        // rfind with position 0 matches at the start or not at all, which makes this a prefix
        // test; the rest of the name is left open.
        EXPECT_EQ(name.rfind("image4.jpg_5x7", 0), 0u) << name;
        byPackage[job.packageName] = job;
    }
    ASSERT_EQ(byPackage.count("Package 1"), 1u);
    ASSERT_EQ(byPackage.count("Package 3"), 1u);
    // Two prints of a package are one job with a quantity of 2, not two jobs.
    EXPECT_EQ(byPackage["Package 1"].printQuantity, 2);
    EXPECT_EQ(byPackage["Package 3"].printQuantity, 1);
    for (auto& [package, job] : byPackage) {
        SCOPED_TRACE(package);
        // A page of the cell's own template (2 x 2.5 inches) with the
        // cell's picture, whatever the preview window shows.
        EXPECT_EQ(job.dropViewPage, 1);
        EXPECT_EQ(job.dropViewWidthInches, 2);
        EXPECT_EQ(job.dropViewHeightInches, 2.5);
        EXPECT_EQ(job.chromaKeyTemplate, "Other");
        ASSERT_EQ(job.dropViewImagePlaces.size(), 1u);
        EXPECT_EQ(job.dropViewImagePlaces[0].fileName.rfind("image4", 0), 0u) << job.dropViewImagePlaces[0].fileName;
    }
    for (const std::string& copy : jobtest::Names(spooler->images))
        EXPECT_EQ(copy.rfind("image4", 0), 0u) << "only the cell's picture is copied: " << copy;
    tPrintQuantityInfo counts {};
    ASSERT_EQ(getPrintCount(&counts, false, false), 0);
    // Two jobs with three prints between them count as one batch, and the empty and cancelled
    // attempts before it haven't counted.
    EXPECT_EQ(counts.orderPrintCount, 1) << "one order batch";
}

// Each row orders from cells of a sitting of six pictures of distinct
// colours, then moves the pictures under the open window (a delete from the
// strip, an added picture moved to the top, remove after printing) and
// prints through 'pral': every job holds the picture of its cell, copied
// with it, and a cell whose picture has left prints nothing: the operator is
// told which picture left.
struct OrderRow {
    const char* what;
    std::vector<std::pair<long, int>> ordered; // cell, package slot
    std::vector<std::string> printed;          // "<picture held> <package>", sorted
    std::vector<std::string> told;
    std::vector<std::string> left; // the sitting afterwards
};

// The tests pick their rows by index, so a new row belongs at the end, or the indexes below must
// move with it. `printed` has to be written in sorted order, because Run sorts what it finds
// before comparing.
const OrderRow kOrderRows[] = {
    { "image2.jpg deleted from the strip",
      { { 3, 0 }, { 5, 1 } },
      { "image3.jpg Package 1", "image5.jpg Package 2" },
      {},
      { "image1.jpg", "image3.jpg", "image4.jpg", "image5.jpg", "image6.jpg" } },
    { "a picture added and moved to the top",
      { { 1, 0 }, { 6, 4 } },
      { "image1.jpg Package 1", "image6.jpg Package 5" },
      {},
      { "image7.jpg", "image1.jpg", "image2.jpg", "image3.jpg", "image4.jpg", "image5.jpg", "image6.jpg" } },
    { "remove after printing: each picture leaves after its last order",
      { { 2, 0 }, { 2, 2 }, { 4, 1 }, { 6, 0 } },
      { "image2.jpg Package 1", "image2.jpg Package 3", "image4.jpg Package 2", "image6.jpg Package 1" },
      {},
      { "image1.jpg", "image3.jpg", "image5.jpg" } },
    { "remove after printing in the multiple chroma-key print mode",
      { { 2, 0 }, { 5, 0 } },
      { "image2.jpg Package 1", "image5.jpg Package 1" },
      {},
      { "image1.jpg", "image3.jpg", "image4.jpg", "image6.jpg" } },
    { "the cell's own picture deleted",
      { { 3, 0 }, { 3, 1 }, { 5, 0 } },
      { "image5.jpg Package 1" },
      { "image3.jpg is no longer in the sitting. Its orders were not printed." },
      { "image1.jpg", "image2.jpg", "image4.jpg", "image5.jpg", "image6.jpg" } },
    { "an order of a package on the marked-images canvas, other pictures marked",
      { { 4, 1 } },
      { "image4.jpg Package 2" },
      {},
      { "image1.jpg", "image2.jpg", "image3.jpg", "image4.jpg", "image5.jpg", "image6.jpg" } },
    { "an order of a package on the all-images canvas",
      { { 5, 1 } },
      { "image5.jpg Package 2" },
      {},
      { "image1.jpg", "image2.jpg", "image3.jpg", "image4.jpg", "image5.jpg", "image6.jpg" } },
};

// Runs one row against a fresh window. The data is in the table while the change to the sitting is
// code, so each test passes its own as a function.
class NUpCKOrderRowTest : public NUpCKOrderTest {
protected:
    void Run(const OrderRow& row, const std::function<void()>& change)
    {
        SCOPED_TRACE(row.what);
        ASSERT_NE(OpenColouredOrders(), nullptr);
        for (const auto& [cell, slot] : row.ordered)
            SetQuantity(cell, slot, "1");
        // Runs after the quantities are typed and before printing, which is when a cell's number
        // and its picture's number can part. An assert that fails inside the function leaves that
        // function and not Run.
        change();
        // Counted after the change, so messages the change itself causes aren't taken for messages
        // of the print.
        const std::size_t messagesBefore = alerts.Messages().size();
        PrintAllOrders();

        std::vector<std::string> printed;
        for (const Printed& job : PrintedJobs()) {
            // No row gives a cell its own template, so the sitting's template is expected in each
            // job.
            EXPECT_EQ(job.ckTemplate, "Card");
            // Takes the extension off, so image3.jpg gives image3, and the copy's name must begin
            // with it. This ties the name of the copy to the colour found inside it.
            EXPECT_EQ(job.copy.rfind(job.holds.substr(0, job.holds.size() - 4), 0), 0u) << job.copy << " holds "
                                                                                        << job.holds;
            printed.push_back(job.holds + " " + job.package);
        }
        std::sort(printed.begin(), printed.end());
        EXPECT_EQ(printed, row.printed);
        const std::vector<std::string> messages = alerts.Messages();
        EXPECT_EQ(std::vector<std::string>(messages.begin() + long(messagesBefore), messages.end()), row.told);
        EXPECT_EQ(Pictures(), row.left);
    }
};

TEST_F(NUpCKOrderRowTest, ADeleteFromTheStripMovesNoOrderToAnotherPicture)
{
    // Cells 3 and 5 now belong to positions 2 and 4. An order looked up by its cell number would
    // print image4.jpg and image6.jpg instead.
    Run(kOrderRows[0], [this] { ASSERT_TRUE(handler.DeleteImage(2, false)); });
}

TEST_F(NUpCKOrderRowTest, AnAddedPictureMovesNoOrderToAnotherPicture)
{
    Run(kOrderRows[1], [this] {
        Add("image7.jpg", prevwintest::SolidJPEG(120, 160, { 100, 100, 100 }));
        // The new picture goes from the last place to the first, so image1.jpg stands at 2 while
        // its order is still in cell 1. By number, cell 1 would print image7.jpg, which has a
        // colour of its own to give it away.
        handler.MoveToTop(short(handler.GetFileList()->GetSize()));
    });
}

TEST_F(NUpCKOrderRowTest, RemoveAfterPrintingMovesNoOrderToAnotherPicture)
{
    // Cell 2 has two orders, so its picture must stay until the second is printed. Once it leaves,
    // image4.jpg stands at 3, and after that one leaves too, image6.jpg stands at 4, so numbers
    // taken before printing would go wrong midway.
    Run(kOrderRows[2], [] { getMyPrintingPrefs()->autoRemoveAfterPrinting = 1; });
}

TEST_F(NUpCKOrderRowTest, InTheMultipleChromaKeyModeAnOrderPrintsOnlyItsCellsPicture)
{
    Run(kOrderRows[3], [] {
        getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
        // Switched on with the window already open; SetUp turns it off again for the next test.
        getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    });
}

TEST_F(NUpCKOrderRowTest, APictureThatLeftIsNotReplacedAndTheOperatorIsTold)
{
    // Cell 3 has two orders, yet the row expects a single message: the operator is told once per
    // picture, not once per package.
    Run(kOrderRows[4], [this] { ASSERT_TRUE(handler.DeleteImage(3, false)); });
}

TEST_F(NUpCKOrderRowTest, AnOrderOnACanvasOfMarkedImagesPrintsItsCellsPicture)
{
    Run(kOrderRows[5], [this] {
        // Package 2 is stored again on canvas 2, a sheet with two places. The two marked pictures
        // would fill it exactly, so a print that went by the marks would show as the wrong
        // pictures rather than as an empty page.
        jobtest::StorePackage(2, { { 9, 2, 1, {} } }, "Package 2");
        handler.GetFileList()->GetImage(1)->MarkImage(true);
        handler.GetFileList()->GetImage(2)->MarkImage(true);
    });
}

TEST_F(NUpCKOrderRowTest, AnOrderOnACanvasOfAllImagesPrintsItsCellsPicture)
{
    Run(kOrderRows[6], [] {
        jobtest::StorePackage(2, { { 9, 2, 1, {} } }, "Package 2");
        // Index 1 is canvas 2. Its mode changes from the marked images to all images, and TearDown
        // copies the saved table back.
        getThePrinterCanvas(9)[1].templateInfo.templateMode1 = 3;
    });
}

// With the print server's XML switch on, an order becomes a job folder for
// the processor: it holds the cell's picture and the cell's template, not
// the picture and template the preview window shows.
TEST_F(NUpCKOrderTest, AnOrderForTheProcessorHoldsTheCellsPictureInTheCellsTemplate)
{
    const std::string processor = filetest::Scratch("Processor");
    FSSpec folder {};
    ASSERT_EQ(PathToFSSpec(processor, &folder), noErr);
    // The alias makes the scratch folder the spooler folder, so the job is looked for there and
    // not in the spooler scope's own folders.
    SaveFSSpecAsAliasHandle(&folder, kSpoolerFolderAliasID);
    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    ASSERT_NE(OpenColouredOrders(), nullptr);
    orders->GetCell(3)->fTemplate = Template("Other");
    SetQuantity(3, 1, "1");
    // image3.jpg moves to position 2 and image2.jpg becomes the first picture. The search for
    // image2.jpg in the job file below makes sure the order didn't follow the sitting's new first
    // place.
    ASSERT_TRUE(handler.DeleteImage(1, false));
    PrintAllOrders();

    const std::string pending = processor + "/Jobs/Pending";
    const std::vector<std::string> jobs = jobtest::Names(pending);
    ASSERT_EQ(jobs.size(), 1u);
    const std::string job = pending + "/" + jobs[0];
    std::ifstream in(job + "/job.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("image3.jpg</filepath>"), std::string::npos) << text;
    EXPECT_EQ(text.find("image2.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find("/Other.xml</template>"), std::string::npos) << text;
    std::vector<std::string> copies;
    // Goes through subfolders too, so a second picture anywhere under Images would lengthen the
    // list and fail the comparison. Each entry pairs the file's name with the picture its colour
    // shows.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(job + "/Images"))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            copies.push_back(entry.path().filename().string() + " holds " + PictureIn(entry.path().string()));
    EXPECT_EQ(copies, std::vector<std::string> { "image3.jpg holds image3.jpg" });
    // Five is six less the one deleted above: printing the order removed no picture.
    EXPECT_EQ(Pictures().size(), 5u);
}

// ---- CDs -------------------------------------------------------------------------------------------------

// The CD package prints the marked images: while it prints, exactly the
// ordered ones (found by their files), and the operator's marks afterwards.
TEST_F(NUpCKOrderTest, TheCDTakesExactlyTheOrderedImagesAndTheMarksComeBack)
{
    ASSERT_NE(OpenColouredOrders(), nullptr);
    // The CD's canvas prints plain sheets of the marked images.
    window->DoModeChange(1, true);
    handler.GetFileList()->GetImage(3)->MarkImage(true);
    handler.GetFileList()->GetImage(5)->MarkImage(true);

    Click(0, "mkcd");
    EXPECT_EQ(alerts.Messages().back(), "You have not selected any packages!");
    EXPECT_TRUE(jobtest::Names(spooler->jobs).empty());
    // The refusal must come before the marks are touched, or the operator's selection would be
    // lost for nothing.
    EXPECT_EQ(Marked(), (std::vector<short> { 3, 5 })) << "nothing marked";

    SetQuantity(3, 1, "1");
    // Which slot holds the quantity and how large it is don't matter for the CD: this picture is
    // expected once, and the package printed is 6 although slot 4 stands for Package 5.
    SetQuantity(4, 4, "3");
    // A picture before them leaves: the ordered pictures are now 2 and 3.
    ASSERT_TRUE(handler.DeleteImage(1, false));
    Click(0, "mkcd");
    const std::vector<std::string> names = jobtest::Names(spooler->jobs);
    ASSERT_EQ(names.size(), 1u);
    const vorltest::JobFileContents job = vorltest::ReadJobFile(spooler->jobs + "/" + names[0], { 9, true, false });
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.packageName, "Package 6");
    std::vector<std::string> placed;
    for (const auto& place : job.imagePlaces)
        placed.push_back(PictureIn(spooler->images + "/" + place.fileName));
    EXPECT_EQ(placed, (std::vector<std::string> { "image3.jpg", "image4.jpg" })) << "exactly the ordered images";
    // image3.jpg and image5.jpg were marked at 3 and 5 and stand at 2 and 4 after the delete.
    // Marks put back by their old numbers would land on image4.jpg and image6.jpg.
    EXPECT_EQ(Marked(), (std::vector<short> { 2, 4 })) << "the operator's marks again: image3.jpg and image5.jpg";

    // Without this the folder would hold both CDs' jobs and the count of one below would fail.
    ClearJobs();
    Click(0, "hrcd");
    const std::vector<std::string> highResolution = jobtest::Names(spooler->jobs);
    ASSERT_EQ(highResolution.size(), 1u);
    const vorltest::JobFileContents all = vorltest::ReadJobFile(spooler->jobs + "/" + highResolution[0], { 9, true, false });
    EXPECT_EQ(all.packageName, "Package 7");
    placed.clear();
    for (const auto& place : all.imagePlaces)
        placed.push_back(PictureIn(spooler->images + "/" + place.fileName));
    // image4.jpg was ordered but isn't marked, and image5.jpg is marked but wasn't ordered, so
    // this list can come from the marks and not from the orders.
    EXPECT_EQ(placed, (std::vector<std::string> { "image3.jpg", "image5.jpg" })) << "whatever the orders";
}

// ---- The spooler ----------------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, TheSpoolerButtonStartsTheSpoolerOrBringsItForward)
{
    // Comes before the peer is created, so that the peer and the application under test meet under
    // names that belong to this run.
    vorltest::UseUniqueBusNames();
    ASSERT_TRUE(FindApplicationFolder());
    vorltest::SpoolerPeer peer;
    ASSERT_NE(OpenOrders(1), nullptr);
    // One answer is enough for both clicks, since the second one must find the spooler running and
    // raise no alert.
    alerts.QueueAnswer(1);
    Click(0, "proc");
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kStartSpoolerAlertID);
    ASSERT_TRUE(peer.WaitForStarts(1));

    // Running: brought forward, nothing asked, not started again.
    Click(0, "proc");
    EXPECT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(peer.Starts().size(), 1u);
}

// ---- The large preview ----------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, ADoubleClickOnAPictureAdjustsTheImageInItsTemplate)
{
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1; // images keep their key records
    ASSERT_NE(OpenOrders(3), nullptr);
    TCKView* cell = orders->GetCell(2);
    auto* picture = dynamic_cast<TOffscreenPicture*>(orders->FindSubView(MakeOSType("pc02")));
    ASSERT_TRUE(cell && picture);
    const FSSpec image2 = filetest::ItemSpec(sitting, "image2.jpg");
    const CLongRect_AC frame = picture->GetFrameInWindow();
    const CLongPoint_AC centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);

    // Cancel goes first because the steps expect an image that hasn't been adjusted: zoom 1 after
    // one click, shift 3 after the next. After OK the stored values would be the starting point.
    for (IDType answer : { MakeOSType("canc"), MakeOSType("ok  ") }) {
        SCOPED_TRACE(answer == MakeOSType("ok  ") ? "OK" : "Cancel");
        // The picture's offscreen is compared by address: the same one afterwards means the cell
        // was left alone, another means it was built again.
        GWorldPtr before = picture->GetOffscreen();
        auto storedBefore = std::make_unique<tCKImageProperties>();
        // The file may or may not have a record already, so Cancel is measured against this state
        // instead of against an empty one.
        const bool hadRecord = loadCKPropertiesFromFile(image2, storedBefore.get());
        int posed = 0;
        CPoint_AC nodeOffset;
        short nodeZoom = 0;
        UInt32 ticks = RealTickCount();
        // The clock is replaced so the long hold takes no real time. The function refers to a
        // variable of this pass of the loop, so it must be taken out again before the pass ends.
        SetTickClock([&ticks] { return ticks; });
        // Stands in for the operator while the preview is posed: it works the controls and returns
        // the button that closes the window. It refers to local variables as well and is replaced
        // straight after the double click.
        SetModalResponder([&](TWindow* posedWindow) {
            ++posed;
            auto* preview = dynamic_cast<TModalPreviewImageWindow*>(posedWindow);
            EXPECT_NE(preview, nullptr);
            if (!preview)
                return MakeOSType("canc");
            EXPECT_EQ(preview->GetIdentifier(), kModalPreviewWindowIdentifier);
            auto* tools = dynamic_cast<TMyImageToolsView*>(preview->FindSubView(MakeOSType("imtl")));
            EXPECT_TRUE(preview->FindSubView(MakeOSType("cont"))->IsShown()) << "the template is laid out";
            TDropPreviewImage* node = tools ? tools->GetPreviewImage() : nullptr;
            EXPECT_NE(node, nullptr);
            if (!node)
                return MakeOSType("canc");
            // Looked up in the file list rather than by name, to prove that the preview works on
            // the sitting's own image.
            EXPECT_EQ(handler.GetFileList()->IndexOfImage(node->GetImage()), 2);
            CStr255_AC file;
            dynamic_cast<TStaticText*>(preview->FindSubView(MakeOSType("file")))->GetText(file);
            EXPECT_EQ(file.ToUtf8(), "image2.jpg");

            auto text = [&](const char (&id)[5]) {
                CStr255_AC value;
                dynamic_cast<TStaticText*>(tools->FindSubView(MakeOSType(id)))->GetText(value);
                return value.ToUtf8();
            };
            // A click zooms by one step and shifts by 3 pixels.
            QuickClick(tools->FindSubView(MakeOSType("zmin")));
            EXPECT_EQ(node->fZoomSteps, 1);
            EXPECT_EQ(text("zmvl"), "1");
            TView* right = tools->FindSubView(MakeOSType("righ"));
            QuickClick(right);
            EXPECT_EQ(text("hshi"), "3");
            // Held long: every repeat still moves 3 pixels (the repeats come to
            // the window as the button's tracker sends them).
            preview->DoEvent(mHoldBegins, right, nullptr);
            EXPECT_TRUE(node->fDragging);
            // At 60 ticks a second this is ten seconds of holding, long enough for a step that
            // grew with time to show. The expected 9 is 3 from the earlier click plus 3 for each
            // of the two repeats; beginning and releasing add nothing.
            ticks += 600;
            preview->DoEvent(mHoldRepeat, right, nullptr);
            preview->DoEvent(mHoldRepeat, right, nullptr);
            preview->DoEvent(mHoldReleased, right, nullptr);
            EXPECT_FALSE(node->fDragging);
            EXPECT_EQ(node->fOffset.h, 9);
            EXPECT_EQ(text("hshi"), "9");
            EXPECT_EQ(text("vshi"), "0");
            // Copied out because the node belongs to the preview, which is gone when the stored
            // record is checked.
            nodeOffset = node->fOffset;
            nodeZoom = node->fZoomSteps;
            return answer;
        });
        // The last argument makes it a double click. The modal preview runs from start to finish
        // inside this call, so its results are ready on the next line.
        vorltest::ClickInWindow(orders, centre, Qt::NoModifier, 2);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        SetTickClock(nullptr);
        EXPECT_EQ(posed, 1);
        EXPECT_EQ(FindWindowWithIdentifier(kModalPreviewWindowIdentifier), nullptr) << "closed";

        auto props = std::make_unique<tCKImageProperties>();
        const bool stored = loadCKPropertiesFromFile(image2, props.get());
        if (answer == MakeOSType("canc")) {
            EXPECT_EQ(stored, hadRecord);
            if (stored)
                EXPECT_EQ(std::memcmp(props.get(), storedBefore.get(), sizeof *props), 0) << "Cancel writes nothing";
            EXPECT_EQ(picture->GetOffscreen(), before) << "nor rebuilds the cell";
        } else {
            ASSERT_TRUE(stored);
            EXPECT_EQ(props->imageProperties.offset.h, nodeOffset.h);
            // Equality alone would also hold if neither side had moved, so the offset and the zoom
            // must be other than zero.
            EXPECT_NE(props->imageProperties.offset.h, 0);
            EXPECT_NE(nodeZoom, 0);
            EXPECT_NE(picture->GetOffscreen(), before) << "the cell is rebuilt";
            EXPECT_NE(picture->GetOffscreen(), nullptr);
        }
    }
}

// ---- Printing while the window is open ------------------------------------------------------------------

TEST_F(NUpCKOrderTest, APrintPageTakesEachImagesTemplateFromTheWindow)
{
    ASSERT_NE(OpenColouredOrders(), nullptr);
    orders->GetCell(4)->fTemplate = Template("Other");
    const FSSpec none = orders->GetTemplateForImageNumber(99);
    // The name is a Pascal string whose first byte is its length, so 0 means that no template is
    // given for a number without an image.
    EXPECT_EQ(none.name[0], 0);
    // A picture before it leaves: image4.jpg now stands at 3, and its cell
    // (cell 4) still gives its template.
    ASSERT_TRUE(handler.DeleteImage(1, false));
    EXPECT_EQ(CStr255_AC(orders->GetTemplateForImageNumber(3).name).ToUtf8(), "Other");

    // The print preview of canvas 1 for image4.jpg, through the print
    // request: its box shows the picture keyed into the cell's template.
    std::unique_ptr<pagetest::Page> shown;
    // Copies the rendered page while the preview is posed, because the offscreen belongs to a view
    // that goes with its window. Windows without a matching view are passed over, and Cancel
    // closes them without printing.
    SetModalResponder([&shown](TWindow* posed) {
        if (auto* view = dynamic_cast<TOffscreenPicture*>(posed ? posed->FindSubView(MakeOSType("view")) : nullptr))
            if (view->GetOffscreen())
                shown = std::make_unique<pagetest::Page>(myDuplicateGWorld(view->GetOffscreen()));
        return MakeOSType("canc");
    });
    // Remembers how much was logged, so that what is searched below is the text added by this
    // request.
    const std::size_t logBefore = LogText().size();
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, false, false);
        request.SetPrintPreview(true);
        request.SetCanvasToPrint(&getThePrinterCanvas(9)[0], 9);
        // Position 3 is image4.jpg after the delete. Its template must come from cell 4, while
        // cell 3 still has "Card".
        request.SetImageNumberToPrint(3);
        request.Print();
    }
    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    const std::string log = LogText().substr(logBefore);
    EXPECT_EQ(log.find("could not be keyed"), std::string::npos) << log;
    ASSERT_NE(shown, nullptr) << "no print preview";

    // Down the middle of the page: the template's own background (red) and
    // the picture (image4.jpg's yellow), no other picture or template.
    bool red = false, picture = false;
    // Collects the names of whatever doesn't belong, so a failure can say which picture or
    // template showed up.
    std::set<std::string> others;
    for (int y = 0; y < shown->Height(); ++y) {
        // The column lies an eighth of the width in, 45 of 360, and scales with the size the page
        // was rendered at.
        const UInt32 pixel = shown->At(shown->Width() * 45 / 360, y);
        // The template's red is 192, 32, 32 and image1.jpg's is 200, 0, 0. They differ by 32 in
        // green, more than the tolerance of 12, so the one can't be counted as the other.
        if (NearRgb(pixel, kRed, 12))
            red = true;
        else if (NearRgb(pixel, PictureColour(4), 12))
            picture = true;
        else if (NearRgb(pixel, kBlue, 12))
            others.insert("Card");
        else
            for (int k : { 1, 2, 3, 5, 6 })
                if (NearRgb(pixel, PictureColour(k), 12))
                    others.insert("image" + std::to_string(k) + ".jpg");
    }
    EXPECT_TRUE(red) << "the cell's template";
    EXPECT_TRUE(picture) << "the cell's picture";
    // The message is built when the expectation fails, and then the set has at least one entry, so
    // reading its first one is valid.
    EXPECT_TRUE(others.empty()) << *others.begin();
}

// ---- What the operator sees -------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, EachCellShowsItsImageKeyedIntoTheTemplate)
{
    ASSERT_NE(OpenOrders(3), nullptr);
    EXPECT_EQ(orders->GetCell(4), nullptr);
    // Draws what is pending before the surface is read; otherwise the cells could still be blank
    // in the image.
    orders->UpdateWindow();
    const QImage surface = orders->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    for (long k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Adding the number to the code changes its last character, so 'pc00' plus 2 is 'pc02'.
        // This works for the digits 1 to 9.
        auto* picture = dynamic_cast<TOffscreenPicture*>(orders->FindSubView(MakeOSType("pc00") + IDType(k)));
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetOffscreen(), nullptr);
        Rect bounds {};
        GetPortBounds(picture->GetOffscreen(), &bounds);
        // 2 x 2.5 inches at 72 points an inch gives 144 x 180.
        ASSERT_EQ(bounds.right, 144);
        ASSERT_EQ(bounds.bottom, 180);
        // Template points of the picture, as the view shows them fitted.
        const CLongPoint_AC size = picture->GetSize();
        // The smaller ratio makes the whole page fit, and the space left over is split evenly on
        // both sides. In a view of 100 x 100 the scale is 100 / 180, the page is 80 wide and
        // starts 10 from the left.
        const double scale = std::min(size.h / 144.0, size.v / 180.0);
        auto shown = [&](int x, int y) {
            CLongPoint_AC at(long((size.h - 144 * scale) / 2 + x * scale), long((size.v - 180 * scale) / 2 + y * scale));
            picture->LocalToWindow(at);
            // The top byte is masked off so the value is plain RGB, also when it is printed in a
            // failure message.
            return UInt32(surface.pixel(int(at.h), int(at.v))) & 0xFFFFFFu;
        };
        // The photograph's backing (inside the box, 9 points in) shows the
        // template's background; its subject (the body) stays.
        EXPECT_TRUE(NearRgb(shown(18 + 9, 18 + 9), kBlue, 10)) << std::hex << shown(27, 27);
        // Five points in lies outside the box, which starts at 18, so this is the template's own
        // background and a reference for the keyed pixel above.
        EXPECT_TRUE(NearRgb(shown(5, 5), kBlue, 10)) << std::hex << shown(5, 5);
        const greenscreen::Frame frame = greenscreen::MakeFrame(kFrameW, kFrameH);
        // Scales a point of the 120 x 160 photograph into the 108 x 144 box and adds the box's
        // offset; a body at x = 60 would come to 18 + 54 = 72.
        const int bodyX = 18 + frame.BodyX() * 108 / kFrameW, bodyY = 18 + frame.BodyY() * 144 / kFrameH;
        // The wide tolerance makes this the stricter test: the subject has to be clearly different
        // from the background, so a body keyed half away would fail too.
        EXPECT_FALSE(NearRgb(shown(bodyX, bodyY), kBlue, 40)) << std::hex << shown(bodyX, bodyY);
    }
}
