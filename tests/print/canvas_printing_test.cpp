// Printing one canvas: the outputs that are refused before anything is
// prepared.

#include "print/CanvasPrinting.h"

#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Gives printer types their first canvas in use for the scope's life.
class UsedCanvasScope {
public:
    explicit UsedCanvasScope(std::initializer_list<short> types)
    {
        for (short type : types) {
            tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
            fSaved.push_back({ table, table[0].useCanvas });
            table[0].useCanvas = 1;
        }
    }
    ~UsedCanvasScope()
    {
        for (auto& [table, used] : fSaved)
            table[0].useCanvas = used;
    }

private:
    std::vector<std::pair<tNewCanvasSizesVersion14*, UInt8>> fSaved;
};

TEST(PrintOutputSupport, RefusesTheOutputsThatAreNotBuiltAndSaysSo)
{
    const tChooserPreferences savedChooser = *getMyChooserPrefs();
    const tPrintServerPrefs savedServer = *getMyPrintServerPrefs();
    UsedCanvasScope used({ 4, 8, 9, 22 });

    struct Case {
        const char* what;
        short printerType;
        bool preview, saveToFile, throughSpooler, xml;
        bool supported;
    };
    const Case cases[] = {
        { "a photo printer", 9, false, false, false, false, true },
        { "a photo printer's preview", 9, true, false, false, false, true },
        { "CD output", 22, false, false, false, false, false },
        { "a CD preview", 22, true, false, false, false, false },
        { "flash output", 4, false, false, false, false, false },
        { "the system printer, system path", 8, false, false, false, false, false },
        { "the system printer through the spooler", 8, false, false, true, false, true },
        { "the system printer's preview", 8, true, false, false, false, true },
        { "the system printer saved to a file", 8, false, true, false, false, true },
        { "XML job folders", 9, false, false, false, true, false },
        { "XML job folders for a save to file", 9, false, true, false, true, false },
        { "XML job folders leave the preview alone", 9, true, false, false, true, true },
        { "a table without a used canvas", 45, false, false, false, false, false },
        { "no printer chosen", 0, false, false, false, false, false },
        { "the unused printer type", 14, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorltest::RecordingAlertPresenter alerts;
        getMyChooserPrefs()->alwaysPrintThroughProcessor = c.throughSpooler;
        getMyPrintServerPrefs()->writeXmlJobFiles = c.xml;
        EXPECT_EQ(CheckPrintOutputSupported(c.printerType, c.preview, c.saveToFile), c.supported);
        const auto shown = alerts.Alerts();
        if (c.supported) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].params[0], "Printer Currently Not Supported!");
        }
    }
    *getMyChooserPrefs() = savedChooser;
    *getMyPrintServerPrefs() = savedServer;
}

} // namespace
