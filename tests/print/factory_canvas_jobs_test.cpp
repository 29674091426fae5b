// Every factory canvas prints what its name sells: each printer's factory
// canvases, set up by the printer's factory function and linked to the
// starter templates a new station installs, printed one by one as a canvas
// request on that printer; the job written is read back for its page, its
// resolution (the printer's factory dpi) and its image places.

#include "RequestTestSupport.h"

#include "layout/StarterTemplates.h"
#include "printers/MediaPrefs.h"
#include "printers/canvases/FactoryCanvases.h"

#include <functional>
#include <map>

using namespace jobtest;

namespace {

// What a canvas sells: its page in inches and its places.
struct Sold {
    const char* canvas;
    float width, height;
    std::size_t places;
};

// The 8 x 10 list; its separator is never printed.
const std::vector<Sold> k8x10List {
    { "1-8x10 [Portrait]", 8, 10, 1 },
    { "2-5x7 [Portrait]", 7, 10, 2 },
    { "2-5x7 [2 different][Portrait]", 7, 10, 2 },
    { "1-5x7 + 4 wallets [Portrait]", 8, 10, 5 },
    { "8 wallets [Portrait]", 7, 10, 8 },
    { "4Up Same [Portrait]", 8, 10, 4 },
    { "4Up Unique All [Portrait]", 8, 10, 4 },
    { "4Up ProofSheet [Portrait]", 8, 10, 4 },
    { "-", 0, 0, 0 },
    { "1-8x10 [Landscape]", 10, 8, 1 },
    { "2-5x7 [Landscape]", 10, 7, 2 },
    { "2-5x7 [2 different][Landscape]", 10, 7, 2 },
    { "1-5x7 + 4 wallets [Landscape]", 10, 8, 5 },
    { "8 wallets [Landscape]", 10, 7, 8 },
    { "4Up Same [Landscape]", 10, 8, 4 },
    { "4Up Unique All [Landscape]", 10, 8, 4 },
    { "4Up ProofSheet [Landscape]", 10, 8, 4 },
    { "Contact Sheet [Portrait]", 8, 10, 20 },
    { "6Up ProofSheet [Portrait]", 8, 10, 6 },
    { "8Up ProofSheet [Portrait]", 8, 10, 8 },
    { "1- 8x10 Prt [ Graphic]", 8, 10, 1 },
};

const std::vector<Sold> kKodakList {
    { "1-8x10 [Portrait]", 8, 10, 1 },
    { "2-5x7 [Portrait]", 7, 10, 2 },
    { "1-5x7 + 4 wallets [Portrait]", 8, 10, 5 },
    { "8 wallets [Portrait]", 7, 10, 8 },
    { "1-8.5x12 [Portrait]", 8.5f, 12, 1 },
    { "2-5x7 [2 different][Portrait]", 7, 10, 2 },
    { "4Up Same [Portrait]", 8, 10, 4 },
    { "4Up Different [Portrait]", 8, 10, 4 },
    { "-", 0, 0, 0 },
    { "1-8x10 [Landscape]", 10, 8, 1 },
    { "2-5x7 [Landscape]", 10, 7, 2 },
    { "1-5x7 + 4 wallets [Landscape]", 10, 8, 5 },
    { "8 wallets [Landscape]", 10, 7, 8 },
    { "1-8.5x12 [Landscape]", 12, 8.5f, 1 },
    { "2-5x7 [2 different][Landscape]", 10, 7, 2 },
    { "4Up Same [Landscape]", 10, 8, 4 },
    { "4Up Different [Landscape]", 10, 8, 4 },
};

// The UP-D75 list over records 1-11 of the 8 x 10 list.
std::vector<Sold> UPD75OverThe8x10List()
{
    std::vector<Sold> list {
        { "1-8x10", 8, 10, 1 },
        { "2-5x7", 7, 10, 2 },
        { "1-5x7 & 4-Wallets", 8, 10, 5 },
        { "8-2.5x3.5", 7, 10, 8 },
        { "4-4x5", 8, 10, 4 },
        { "-", 0, 0, 0 },
        { "1-10x8", 10, 8, 1 },
        { "2-7x5", 10, 7, 2 },
        { "1-7x5 & 4 Wallets", 10, 8, 5 },
        { "8-3.5x2.5", 10, 7, 8 },
        { "4-5x4", 10, 8, 4 },
    };
    list.insert(list.end(), k8x10List.begin() + 11, k8x10List.end());
    return list;
}

const std::vector<Sold> kDR100List {
    { "1 - 5 x 7  [LS] DR100", 7, 5, 1 },
    { "2 - 3.5 x 5 [LS] DR100", 7, 5, 2 },
    { "2 - 3.5 x 5 [LS] DR100 Marked", 7, 5, 2 },
    { "4 - Wallets [LS] DR100", 7, 5, 4 },
    { "-", 0, 0, 0 },
    { "1 - 5 x 7  [Prt] DR100", 5, 7, 1 },
    { "2 - 3.5 x 5 [Prt] DR100", 5, 7, 2 },
    { "2 - 3.5 x 5 [Prt] DR100 Marked", 5, 7, 2 },
    { "4 - Wallets [Prt] DR100", 5, 7, 4 },
};

const std::vector<Sold> kD50List {
    { "1 - 5 x 7 [LS] D50", 7, 5, 1 },
    { "2 - 3.5  x 5 [LS] D50", 7, 5, 2 },
    { "2-3.5x5 diff [Landscape]", 7, 5, 2 },
    { "4 - Wallets [LS] D50", 7, 5, 4 },
    { "-", 0, 0, 0 },
    { "1 - 5 x 7 [Prt] D50", 5, 7, 1 },
    { "2 - 3.5 x 5 [Prt] D50", 5, 7, 2 },
    { "2-3.5x5 diff [Portrait]", 5, 7, 2 },
    { "4 - Wallets [Prt] D50", 5, 7, 4 },
};

// The Sony 5500's sheet is 5 x 6.8 inches.
const std::vector<Sold> kSony5500List {
    { "1-Full Size [Portrait]", 5, 6.8f, 1 },
    { "4 Wallets [Portrait]", 5, 6.8f, 4 },
    { "2-3x5 [Portrait]", 5, 6.8f, 2 },
    { "1-Full Size [Landscape]", 6.8f, 5, 1 },
    { "4 Wallets [Landscape]", 6.8f, 5, 4 },
    { "2-3x5 [Landscape]", 6.8f, 5, 2 },
    { "2-3x5 [2 different][Portrait]", 5, 6.8f, 2 },
    { "2-3x5 [2 different][Landscape]", 6.8f, 5, 2 },
    { "20Up [Landscape]", 5, 6.8f, 20 }, // its template's sheet stands as the contact sheet is written
};

const std::vector<Sold> k6800List {
    { "[6800] 1-4x6", 4, 6, 1 },     { "[6800] 1-5x7", 5, 7, 1 }, { "[6800] 1-6x8", 6, 8, 1 },
    { "[6800] 2-3x4", 4, 6, 2 },     { "[6800] 2-4x6", 6, 8, 2 }, { "[6800] 2-4x6 (cut)", 6, 8, 2 },
    { "[6800] 4-2x3", 4, 6, 4 },     { "[6800] 4-3x4", 6, 8, 4 }, { "[6800] 4-3x4 (cut)", 6, 8, 4 },
};

const std::vector<Sold> k9500List {
    { "[9500] 1-4x6", 4, 6, 1 },    { "[9500] 1-5x7", 5, 7, 1 },      { "[9500] 2-3.5x5", 5, 7, 2 },
    { "[9500] 2-3x4", 4, 6, 2 },    { "[9500] 4-2.5x3.5", 5, 7, 4 },  { "[9500] 4-2x3", 4, 6, 4 },
};

struct Printer {
    short type;
    std::function<void()> factory;
    short dpi;
    std::vector<Sold> canvases;
};

// Every printer whose factory canvases print as jobs for the spooler, with
// its factory dpi. Left out: the Sony 1500, whose factory canvases link no
// template; flash, print-to-file and CD output, which write files of their
// own (their list is the Kodak list, printed here on the Kodak printers);
// the Fuji NC600 and the print-to-CD set, which no handler prints (refused
// in words, tested with the print request); the Mitsubishi 9800, whose
// factory function writes nothing.
std::vector<Printer> Printers()
{
    std::vector<Printer> printers {
        { 1, doSony8800FactorySettings, 150, k8x10List },
        { 2, doSony5500FactorySettings, 300, kSony5500List },
        { 5, doKodak8600XLSFactorySettings, 300, kKodakList },
        { 6, doKodakDS8650FactorySettings, 300, kKodakList },
        { 7, doKodakDS8657FactorySettings, 300, { { "5x7 [Portrait]", 5, 6.8f, 1 }, { "5x7 [Landscape]", 6.8f, 5, 1 } } },
        { 8, doOSPrintCenterFactorySettings, 150, k8x10List },
        { 9, doSonyR150FactorySettings, 334, kDR100List },
        { 10, doSony8800dpi300FactorySettings, 300, k8x10List },
        { 11, doMitsubishi9000FactorySettings, 346, k9500List },
        { 12, doPictrography3000FactorySettings, 200, kKodakList },
        { 13, doPictrography4000FactorySettings, 200, kKodakList },
        { 15, doCHCS1245FactorySettings, 300, { { "[s1245] 1-8x10", 8, 10, 1 } } },
        { 16, doCHCS9045FactorySettings, 300,
          { { "[s9045] 1-5x7", 5, 7, 1 }, { "[s9045] 2-3.5x5", 5, 7, 2 }, { "[s9045] 4-2.5x3.5", 5, 7, 4 } } },
        { 18, doSonyD50FactorySettings, 282, kD50List },
        { 20, doPictrography3500FactorySettings, 267, kKodakList },
        { 21, doSonyR100FactorySettings, 334, kDR100List },
        { 23, doMitsubishiFactorySettings, 304, kDR100List },
        { 24, doKodak6800Settings, 300, k6800List },
        { 29, doKodak8500FactorySettings, 314, k8x10List },
        { 30, doNoritsuNetOrderFactorySettings, 314, k8x10List },
        { 31, doMitsubishi9550FactorySettings, 346, k9500List },
        { 32, [] { doMitsubishi3020FactorySettings(32); }, 314, k8x10List },
        { 33, doKodak9810FactorySettings, 300, k8x10List },
        { 34, doSonyUPD75FactorySettings, 300, UPD75OverThe8x10List() },
        { 36, [] { doMitsubishi3020FactorySettings(36); }, 314, k8x10List },
        { 37, doSonyCX1FactorySettings, 300, { { "1-Full Size [Portrait]", 5, 6.8f, 1 } } },
        { 38, doOlmecOP800FactorySettings, 300, { { "1-8x10 [Portrait]", 8, 10, 1 } } },
        { 40, doCHCS2145FactorySettings, 300, { { "[s2145] 1-5x7", 5, 7, 1 } } },
        { 41, doSonyUPGR700FactorySettings, 300, { { "1-8x10 [Portrait]", 8, 10, 1 } } },
    };
    for (short type : { 25, 26, 27, 28, 49, 50, 51, 52 })
        printers.push_back({ type, [type] { doPrintToFileSetFactorySettings(type); }, 300, k8x10List });
    return printers;
}

// One printer a test, so that the printers' tests share out among the
// binary's shards.
class FactoryCanvasJobs : public RequestFixture, public ::testing::WithParamInterface<Printer> {};

TEST_P(FactoryCanvasJobs, EveryFactoryCanvasPrintsThePageAndPlacesItsNameSells)
{
    const Printer& printer = GetParam();
    ASSERT_GT(InstallStarterTemplates(), 0);
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1; // the system printer's canvases too
    const tDefaultMediaTypePref savedGR700 = *getMyUPGR700MediaPrefs();
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(printer.type);
    ASSERT_NE(table, nullptr);
    const std::vector<tNewCanvasSizesVersion14> saved(table, table + kCanvasesPerTable);
    printer.factory();

    std::size_t printed = 0;
    for (std::size_t index = 0; index < printer.canvases.size(); ++index) {
        const Sold& sold = printer.canvases[index];
        SCOPED_TRACE(sold.canvas);
        tNewCanvasSizesVersion14& canvas = table[index];
        ASSERT_EQ(CStr255_AC(canvas.name).ToUtf8(), sold.canvas);
        if (std::string(sold.canvas) == "-")
            continue;
        ClearJobs();
        for (const std::string& name : Names(images, true, true))
            fs::remove(images + "/" + name);
        // Every image marked: the marked-images canvases fill their places
        // (a print may unmark what it printed).
        for (short image = 1; image <= handler.GetNumberOfFiles(); ++image)
            handler.GetFileList()->GetImage(image)->MarkImage(true);
        vorltest::RecordingAlertPresenter shown;
        setMyPrinterType(printer.type);
        setCurrentCanvasNumber(short(index + 1));
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, printer.type);
        request.SetImageNumberToPrint(1);
        request.SetCanvasQuantity(1);
        EXPECT_EQ(request.Print(), 0);
        for (const auto& call : shown.Alerts())
            ADD_FAILURE() << "alert " << call.alertID << ": " << call.params[0] << call.params[1];
        const std::vector<std::string> names = Names(jobs);
        ASSERT_FALSE(names.empty());
        // The first page; the others of a marked-images canvas are alike.
        const vorltest::JobFileContents job = ReadJob(names[0], printer.type);
        ASSERT_TRUE(job.ok) << job.error;
        EXPECT_EQ(job.dpi, printer.dpi);
        EXPECT_NEAR(job.widthInches, sold.width, 0.01);
        EXPECT_NEAR(job.heightInches, sold.height, 0.01);
        EXPECT_EQ(job.pageWidthPoints, std::lround(sold.width * 72));
        EXPECT_EQ(job.pageHeightPoints, std::lround(sold.height * 72));
        EXPECT_EQ(job.imagePlaces.size(), sold.places);
        ++printed;
    }
    EXPECT_GT(printed, 0u);
    std::copy(saved.begin(), saved.end(), table);
    *getMyUPGR700MediaPrefs() = savedGR700;
}

INSTANTIATE_TEST_SUITE_P(Printers, FactoryCanvasJobs, ::testing::ValuesIn(Printers()),
                         [](const ::testing::TestParamInfo<Printer>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

} // namespace
