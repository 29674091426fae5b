#pragma once
// The print request tests: a sitting of eight generated images, a spooler
// folder, a one-image template "Sheet" in a templates folder of the test,
// the day's print log switched on into a folder of the test, and canvas 1 of
// the printer types 4 (flash), 8 (system printer), 9 (Sony
// UP-DR150) and 22 (CD) using it. The tables, preferences and current printer are put back
// afterwards.

#include "JobTestSupport.h"

#include "print/TGeneralPrintHandler.h"

#include "app/LayerConnections.h"
#include "app/ViewClassRegistration.h"
#include "print/PreviewWindowForPrinting.h"
#include "foundation/FolderAliases.h"
#include "orders/PrintLog.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"

#include "support/RecordingAlertPresenter.h"
#include "support/ChosenFolder.h"

#include <array>
#include <sstream>
#include <utility>

namespace jobtest {

// The preview window, open in mode 1 and showing image `shown`, while the
// scope lives; the application's own afterwards.
class ShownPreviewScope : public PreviewWindowForPrinting {
public:
    explicit ShownPreviewScope(short shown = 1)
        : fShown(shown)
    {
        gOpen = this;
        setPreviewWindowForPrintingSource([]() -> PreviewWindowForPrinting* { return gOpen; });
    }
    ~ShownPreviewScope() override
    {
        gOpen = nullptr;
        ConnectLayers();
    }
    ShownPreviewScope(const ShownPreviewScope&) = delete;
    ShownPreviewScope& operator=(const ShownPreviewScope&) = delete;

    short GetMode() const override { return 1; }
    short GetImageToPrint(bool) const override { return fShown; }
    short GetCurrentImageInOperationsWindow() const override { return fShown; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }

private:
    static inline ShownPreviewScope* gOpen = nullptr;
    short fShown;
    FSSpec fTemplate {};
};

class RequestFixture : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        createImageAndJobFolders();
        RegisterMacAppClasses();
        fTemplates = std::make_unique<TemplatesFolderScope>();
        WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        canvas = SheetCanvas("5x7");
        fSavedChooser = *getMyChooserPrefs();
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedCanvasNumber = getCurrentCanvasNumber();
        for (std::size_t i = 0; i < kTypes.size(); ++i) {
            tNewCanvasSizesVersion14* table = getThePrinterCanvas(kTypes[i]);
            fSavedFirst[i] = table[0];
            table[0] = canvas;
        }
        fSavedLog = *getMyLogFilePrefs();
        logFolder = vorltest::TestRoot() + "/Print Logs";
        vorltest::ChooseFolder(getMyLogFilePrefs()->saveLogFileFolder, logFolder);
        getMyLogFilePrefs()->enableLogFileCreation = 1;
    }
    void TearDown() override
    {
        *getMyLogFilePrefs() = fSavedLog;
        for (std::size_t i = 0; i < kTypes.size(); ++i)
            getThePrinterCanvas(kTypes[i])[0] = fSavedFirst[i];
        setCurrentCanvasNumber(fSavedCanvasNumber);
        *getMyPrintingPrefs() = fSavedPrinting;
        *getMyChooserPrefs() = fSavedChooser;
        fTemplates.reset();
        JobFixture::TearDown();
    }

    // A job of a canvas from the printer's table.
    vorltest::JobFileContents ReadJob(const std::string& name, short printerType = 9)
    {
        return vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { printerType, true, false });
    }

    // The lines of the print log written so far (header lines left out),
    // each without its carriage return.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& name : Names(logFolder)) {
            const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(logFolder + "/" + name);
            std::istringstream text(std::string(bytes.begin(), bytes.end()));
            for (std::string line; std::getline(text, line, '\r');)
                if (line.rfind("C\t", 0) == 0 || line.rfind("P\t", 0) == 0)
                    lines.push_back(line);
        }
        return lines;
    }

    // The messages shown to the operator (alert 1001), in order.
    std::vector<std::string> Messages() const { return alerts.Messages(); }
    // The ids of the alerts shown other than the messages.
    std::vector<short> Questions() const
    {
        std::vector<short> ids;
        for (const auto& call : alerts.Alerts())
            if (call.alertID != 1001)
                ids.push_back(call.alertID);
        return ids;
    }

    static constexpr std::array<short, 4> kTypes { 4, 8, 9, 22 };
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TemplatesFolderScope> fTemplates;
    std::string logFolder;

private:
    std::array<tNewCanvasSizesVersion14, kTypes.size()> fSavedFirst;
    tChooserPreferences fSavedChooser;
    tPrintingPrefs fSavedPrinting;
    short fSavedCanvasNumber { 1 };
    tLogFilePrefs fSavedLog;
};

} // namespace jobtest
