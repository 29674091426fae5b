// The standard print handler over Qt Print Support: the print-info record
// and its place in a resource fork, the page geometry in device dots, the
// print loop on a printer port into a PDF file and onto a CUPS queue, and
// the job dialog through the responder.

#include "framework/StdPrintHandler.h"

#include "framework/View.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/QuickDraw.h"

#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"
#include "support/PrivateCupsServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Follows print settings from a byte record to a finished page. The record is serialised, stored
// in a file's resource fork and restored, and its paper size and resolution determine the page
// geometry. The fixture attaches a handler to a BoxView, and the view's list of requested areas
// shows whether anything was drawn. Tests that reach a dialog queue the responder's answer before
// calling Print, then examine the recorded dialogs and the resulting PDF.
constexpr ResType kPRNT = 0x50524E54;

// Draws a black rectangle at (100, 100)-(300, 200) of its page and records
// the areas it was asked to draw.
class BoxView : public TView {
public:
    void Draw(const CLongRect_AC& area) override
    {
        areas.push_back(area);
        // Rect lists top, left, bottom, right, so the box is 200 wide and 100 high.
        const Rect box { 100, 100, 200, 300 };
        PaintRect(&box);
    }
    std::vector<CLongRect_AC> areas;
};

// Settings for Letter paper with no printer named. Sizes are in hundredths of a point: 61200 is
// 612 points, or 8.5 inches, which makes 1275 dots at 150 per inch.
TPrintInfo PdfInfo(short resolution)
{
    TPrintInfo info;
    info.printerName.clear();
    info.paperKey = "Letter";
    info.paperWidth = 61200;
    info.paperHeight = 79200;
    info.resolutionH = info.resolutionV = resolution;
    return info;
}

class PrintHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        cups = &vorltest::IsolatePrinting();
        view = std::make_unique<BoxView>();
        // The frame is deliberately unlike a page, so a drawn area of 1275 by 1650 can only come
        // from the page geometry.
        view->SetFrame(CLongRect_AC(0, 0, 50, 50), false);
        handler = new TStdPrintHandler(nullptr, view.get());
    }

    std::string Path(const std::string& name) const { return vorltest::TestRoot() + "/" + name; }

    std::unique_ptr<TFile> NewFile(const std::string& name) const
    {
        auto file = std::make_unique<TFile>();
        // The temporary stream closes at the end of this statement, so the file exists with its
        // data before the spec is made.
        std::ofstream(Path(name)) << "data";
        FSSpec fileSpec {};
        EXPECT_EQ(PathToFSSpec(Path(name), &fileSpec), noErr);
        file->Specify(fileSpec);
        return file;
    }

    // Borrowed: IsolatePrinting returns a reference, and the fixture does not free the object
    // behind it.
    vorltest::PrivateCupsServer* cups { nullptr };
    std::unique_ptr<BoxView> view; // owns the handler
    TStdPrintHandler* handler { nullptr };
};

TEST(PrintInfoRecord, IsWrittenBigEndianAndReadBackWhole)
{
    TPrintInfo info;
    info.printerName = "Lab";
    info.paperKey = "A4";
    info.paperWidth = 59528;
    info.paperHeight = 84189;
    info.orientation = 1;
    info.resolutionH = 600;
    info.resolutionV = 300;
    info.copies = 2;
    const std::vector<UInt8> bytes = info.ToBytes();
    // Strings carry a two-byte length, paper sizes take four bytes and the other numbers two. So
    // 59528 appears as 0000E888 and 600 as 0258.
    EXPECT_EQ(vorltest::ToHex(bytes), vorltest::ToHex(vorltest::FromHex("0001 0003 4C6162 0002 4134 0000E888 000148DD"
                                                                        "0001 0258 012C 0002")));
    TPrintInfo read;
    ASSERT_TRUE(TPrintInfo::FromBytes(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, info);
}

TEST(PrintInfoRecord, RefusesDamagedBytesAndLeavesTheRecordAlone)
{
    TPrintInfo info;
    info.printerName = "Lab";
    const std::vector<UInt8> good = info.ToBytes();
    struct Case {
        const char* what;
        std::vector<UInt8> bytes;
    };
    std::vector<Case> cases;
    // Cuts the record at every length short of the whole, starting with an empty vector, whose
    // data pointer may be null.
    for (std::size_t n = 0; n < good.size(); ++n)
        cases.push_back({ "truncated", std::vector<UInt8>(good.begin(), good.begin() + long(n)) });
    auto changed = [&](std::size_t offset, UInt8 value) {
        std::vector<UInt8> b = good;
        b[offset] = value;
        return b;
    };
    // The last four fields take two bytes each: orientation at tail, the resolutions at tail + 2
    // and tail + 4, copies at tail + 6.
    const std::size_t tail = good.size() - 8; // orientation, resolutions, copies
    // The record is big-endian, so offset 1 is the low byte of the version.
    cases.push_back({ "version 2", changed(1, 2) });
    // Offset 3 is the low byte of the name's length, which goes from 3 to 64 while the name itself
    // stays three letters.
    cases.push_back({ "name longer than the record", changed(3, 0x40) });
    cases.push_back({ "orientation 2", changed(tail + 1, 2) });
    // Both bytes are cleared, because a resolution such as 600 (0x0258) has a non-zero high byte
    // too.
    cases.push_back({ "no resolution", [&] { auto b = changed(tail + 2, 0); b[tail + 3] = 0; return b; }() });
    cases.push_back({ "no copies", [&] { auto b = changed(tail + 6, 0); b[tail + 7] = 0; return b; }() });
    cases.push_back({ "a byte too many", [&] { auto b = good; b.push_back(0); return b; }() });
    for (const Case& c : cases) {
        TPrintInfo read;
        // A marker that shows whether a refused record has overwritten part of the output.
        read.printerName = "kept";
        EXPECT_FALSE(TPrintInfo::FromBytes(c.bytes.data(), c.bytes.size(), read)) << c.what << " " << c.bytes.size();
        EXPECT_EQ(read.printerName, "kept") << c.what;
    }
}

TEST_F(PrintHandlerTest, PrintInfoLivesInTheResourceForkAsPrintRec)
{
    TPrintInfo info = PdfInfo(300);
    info.copies = 3;
    info.orientation = 1;
    handler->SetPrintInfo(info);
    auto file = NewFile("settings");
    handler->SavePrintInfo(file.get(), false);
    handler->SavePrintInfo(file.get(), false); // replaces, never adds a second

    ASSERT_EQ(file->OpenRsrcFork(fsRdPerm), noErr);
    EXPECT_EQ(Count1Resources(kPRNT), 1);
    Handle named = GetNamedResource(kPRNT, CStr255_AC("PrintRec"));
    ASSERT_NE(named, nullptr);
    // Looking up by name and by number 128 must give the same handle, so there is a single
    // resource reachable both ways.
    EXPECT_EQ(named, Get1Resource(kPRNT, 128));
    file->CloseRsrcFork();
    EXPECT_TRUE(fs::exists(Path("settings"))) << "the data fork stays";

    BoxView other;
    // Attached to other, which owns it as the fixture's view owns its handler, so the test does
    // not delete it.
    auto* restorer = new TStdPrintHandler(nullptr, &other);
    const TPrintInfo* restored = restorer->RestorePrintInfo(file.get(), false);
    ASSERT_NE(restored, nullptr);
    // A restore both returns the record and installs it in the handler; the two checks cover each
    // half.
    EXPECT_EQ(*restored, info);
    EXPECT_EQ(restorer->GetPrintInfo(), info);
}

TEST_F(PrintHandlerTest, RestoringWithoutRecordKeepsTheInfoAndADamagedOneIsThrown)
{
    handler->SetPrintInfo(PdfInfo(200));
    auto plain = NewFile("plain");
    // A file without a record and a null file are ordinary cases: the result is null and the
    // current settings stay.
    EXPECT_EQ(handler->RestorePrintInfo(plain.get(), false), nullptr);
    EXPECT_EQ(handler->RestorePrintInfo(nullptr, false), nullptr);
    EXPECT_EQ(handler->GetPrintInfo().resolutionV, 200);

    // A record of another version in place of ours.
    auto damaged = NewFile("damaged");
    handler->SavePrintInfo(damaged.get(), false);
    ASSERT_EQ(damaged->OpenRsrcFork(fsRdWrPerm), noErr);
    Handle record = Get1Resource(kPRNT, 128);
    ASSERT_NE(record, nullptr);
    (*record)[1] = 9;
    // The edit so far is only in memory. Marking the resource as changed makes closing the fork
    // write it out.
    ChangedResource(record);
    damaged->CloseRsrcFork();
    EXPECT_THROW(handler->RestorePrintInfo(damaged.get(), false), CMacException_AC);
    // The exception must come before the settings are replaced, so the earlier 200 is still there.
    EXPECT_EQ(handler->GetPrintInfo().resolutionV, 200);
}

TEST_F(PrintHandlerTest, PageGeometryIsInDeviceDotsLessTheMargins)
{
    handler->SetPrintInfo(PdfInfo(150));
    EXPECT_EQ(handler->GetDeviceResolutionV(), 150);
    const Rect ink = handler->GetInkRect();
    // 612 points at 150 dots per 72 points make 1275, and 792 points make 1650.
    EXPECT_EQ(ink.right, 1275);
    EXPECT_EQ(ink.bottom, 1650);
    handler->InstallMargins(Rect { 36, 36, 36, 36 }, true); // half an inch all round
    const Rect smaller = handler->GetInkRect();
    // Margins are given in points: 36 is 75 dots at this resolution, taken off both sides, so each
    // dimension loses 150.
    EXPECT_EQ(smaller.right, 1275 - 150);
    EXPECT_EQ(smaller.bottom, 1650 - 150);
    const Rect paper = handler->GetPaperRect();
    // The ink area keeps its origin at (0, 0), so the paper begins 75 dots before it and, still
    // 1275 wide, ends at 1200.
    EXPECT_EQ(paper.left, -75);
    EXPECT_EQ(paper.top, -75);
    EXPECT_EQ(paper.right, 1275 - 75);
    EXPECT_EQ(paper.bottom, 1650 - 75);
}

TEST_F(PrintHandlerTest, PrintToFileDrawsTheViewOnOnePdfPage)
{
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    handler->SetPrintInfo(PdfInfo(150));
    vorltest::PrintDialogResponder responder;
    responder.AnswerCancel();
    EXPECT_FALSE(handler->Print(cPrintToFile)) << "a cancelled file dialog prints nothing";
    EXPECT_TRUE(view->areas.empty());

    const std::string pdf = Path("page.pdf");
    responder.AnswerFile(pdf);
    ASSERT_TRUE(handler->DoPrintCommand(cPrintToFile));
    // The cancelled dialog is recorded as well, which puts the accepted one at index 1.
    ASSERT_EQ(responder.Dialogs().size(), 2u);
    EXPECT_EQ(responder.Dialogs()[1].kind, TStdPrintHandler::DialogKind::printToFile);
    ASSERT_EQ(view->areas.size(), 1u);
    EXPECT_EQ(view->areas[0], CLongRect_AC(0, 0, 1275, 1650));
    EXPECT_EQ(vorltest::PdfPageCount(pdf), 1);
    // Rasterising at the print resolution makes one pixel equal one dot, so the box can be
    // compared by its own coordinates.
    const QImage page = vorltest::RasterisePdfPage(pdf, 150);
    ASSERT_EQ(page.size(), QSize(1275, 1650));
    const QRect ink = vorltest::InkBounds(page, 128);
    EXPECT_NEAR(ink.left(), 100, 1);
    EXPECT_NEAR(ink.top(), 100, 1);
    // QRect::right() is the last pixel inside the rectangle; adding 1 gives the outer edge that
    // Rect uses.
    EXPECT_NEAR(ink.right() + 1, 300, 1);
    EXPECT_NEAR(ink.bottom() + 1, 200, 1);
}

TEST_F(PrintHandlerTest, PrintingWithoutAnAvailablePrinterFails)
{
    TPrintInfo info = PdfInfo(150);
    info.printerName = "No Such Printer";
    handler->SetPrintInfo(info);
    EXPECT_FALSE(handler->Print(cPrintOne));
    handler->SetPrintInfo(PdfInfo(150));
    EXPECT_FALSE(handler->Print(cPrintOne)) << "without a printer only 179 prints, into a file";
    EXPECT_TRUE(view->areas.empty());
}

TEST_F(PrintHandlerTest, JobDialogChoicesAreKeptAndACancelPrintsNothing)
{
    if (!cups->Started())
        GTEST_SKIP() << "no CUPS scheduler: " << cups->Why();
    handler->SetDefaultPrintInfo();
    EXPECT_EQ(handler->GetPrintInfo().printerName, cups->Queue()) << "the only queue is the default";
    EXPECT_EQ(handler->GetPrintInfo().resolutionV, 600);

    vorltest::PrintDialogResponder responder;
    responder.AnswerCancel();
    EXPECT_FALSE(handler->Print(cPrint));
    EXPECT_TRUE(view->areas.empty());
    ASSERT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::job);
    EXPECT_EQ(responder.Dialogs()[0].printerName, cups->Queue());
    EXPECT_EQ(responder.Dialogs()[0].paperKey, "Letter");

    responder.AnswerAccept(cups->Queue(), "A4");
    // Counted beforehand so that jobs already on the server do not upset the comparison.
    const std::size_t before = cups->JobTitles().size();
    EXPECT_TRUE(handler->Print(cPrint));
    EXPECT_EQ(handler->GetPrintInfo().paperKey, "A4");
    // The output is examined only after the queue reports the job complete; a successful Print
    // alone does not show that.
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 1));
    const std::vector<std::string> titles = cups->JobTitles();
    ASSERT_EQ(titles.size(), before + 1);
    EXPECT_EQ(titles.back(), "Untitled");
    EXPECT_EQ(vorltest::PdfPageCount(cups->OutputPath()), 1);
}

} // namespace
