// The preview window's system printer: the print view and handlers it
// attaches as it opens, its print commands 177 and 178, and its system
// print of the current canvas.

#include "PreviewWindowFixture.h"

#include "print/system/TChooserPrint.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "print/system/TRedirectedPrintHandler.h"
#include "prefs/CurrentPrinter.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens a preview window in each test and checks, through its handlers and alerts, how the system
// printer is attached and when it refuses to print. The printer type and current canvas are shared
// by the whole program, so the fixture saves them before a test and puts them back after it. Tests
// set them only after Open, because opening the window sets the printer up again.
class SystemPrintCommandsTest : public prevwintest::PreviewWindowTest {
protected:
    void SetUp() override
    {
        prevwintest::PreviewWindowTest::SetUp();
        savedType = getMyPrinterType();
        savedCanvas = getCurrentCanvas();
    }
    void TearDown() override
    {
        setMyPrinterType(savedType);
        SetCurrentCanvas(savedCanvas);
        // A test may have registered a canvas on its own stack, so the pointer must not outlive
        // it.
        setChooserCanvas(nullptr);
        prevwintest::PreviewWindowTest::TearDown();
    }
    short savedType { 0 };
    tNewCanvasSizesVersion14* savedCanvas { nullptr };
};

TEST_F(SystemPrintCommandsTest, OpeningAttachesThePrintViewAndItsHandlers)
{
    ASSERT_NE(Open(), nullptr);
    TNamedStdPrintHandler* named = window->GetSystemPrintHandler();
    TRedirectedPrintHandler* redirected = window->GetRedirectedPrintHandler();
    ASSERT_NE(named, nullptr);
    ASSERT_NE(redirected, nullptr);
    auto* printView = dynamic_cast<TChooserPrint*>(named->GetView());
    ASSERT_NE(printView, nullptr);
    EXPECT_EQ(printView->GetWindow(), window);
    const CLongRect_AC frame = printView->GetFrame();
    EXPECT_EQ(frame.left, 3000);
    EXPECT_EQ(frame.top, 3000);
    // The handlers cross over: the named one sits on the print view and images the window, the
    // redirected one sits on the window and prints that view.
    EXPECT_EQ(named->GetImageWindow(), window);
    EXPECT_EQ(redirected->GetViewToPrint(), printView);
    EXPECT_EQ(redirected->GetView(), window);
}

TEST_F(SystemPrintCommandsTest, SystemPrinterWithAMissingTemplateShowsTheTemplateMessage)
{
    ASSERT_NE(Open(), nullptr);
    tNewCanvasSizesVersion14 canvas {};
    canvas.useCanvas = 1;
    const char missing[] = "NoSuchTemplate";
    // A Pascal string: sizeof counts the terminating null, so 15 - 1 gives length byte 14, and the
    // characters start at index 1.
    canvas.templateInfo.templateFile.name[0] = sizeof missing - 1;
    std::memcpy(canvas.templateInfo.templateFile.name + 1, missing, sizeof missing - 1);
    SetCurrentCanvas(&canvas);
    setMyPrinterType(kChooserPrinterType);
    gDidSelectedChooser = 1;
    window->HandleMenuCommand(cPrint);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "The template file could not be found." });
    // TearDown does not restore this flag; the EXPECT above, unlike an ASSERT, lets a failing test
    // still reach this line.
    gDidSelectedChooser = 0;
}

TEST_F(SystemPrintCommandsTest, SystemPrintWithoutACurrentCanvasDoesNothing)
{
    ASSERT_NE(Open(), nullptr);
    // Zeroed except for useCanvas, so a cleared or replaced record would show in the last check.
    tNewCanvasSizesVersion14 chooser {};
    chooser.useCanvas = 1;
    setChooserCanvas(&chooser);
    SetCurrentCanvas(nullptr);
    window->DoChooserPrint(false, false, cPrint);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "DoChooserPrint: Nil getCurrentCanvas Ptr!" });
    EXPECT_EQ(getChooserCanvas()->useCanvas, 1) << "the chooser canvas is left alone";
}

} // namespace
