#pragma once
// What the system printer's tests share: a picture as a world, an empty
// template file, the preview window as the print handler sees it, and the
// print statistics' writer recording what was counted.

#include "layout/LayoutFile.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintStatistics.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"

#include "print/JobTestSupport.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace systemprinttest {

// A world holding the picture's pixels (the caller owns it).
inline GWorldPtr WorldOf(const QImage& picture)
{
    const Rect bounds { 0, 0, short(picture.height()), short(picture.width()) };
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    if (world)
        QDDrawImageInPort(world, picture, bounds);
    return world;
}

// A layout file of `width` x `height` points without objects.
inline void WriteTemplate(const std::string& path, int width, int height)
{
    LayoutFileHeader header;
    header.version = kNewLayoutVersion;
    header.pageWidth = width;
    header.pageHeight = height;
    header.widthInches = float(width / 72.0);
    header.heightInches = float(height / 72.0);
    header.resolution = 300;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, CList_AC());
    const auto* bytes = stream.GetBuffer();
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(bytes, bytes + stream.GetSize()));
}

// The preview window as the handler sees it: mode 1, image 1, and a copy of
// a picture as its page.
class PictureWindow : public PreviewWindowForPrinting {
public:
    explicit PictureWindow(QImage picture)
        : fPicture(std::move(picture))
    {
    }
    short GetMode() const override { return 1; }
    short GetImageToPrint(bool) const override { return 1; }
    short GetCurrentImageInOperationsWindow() const override { return 1; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return Picture(); }

protected:
    GWorldPtr Picture() const { return fPicture.isNull() ? nullptr : WorldOf(fPicture); }

private:
    QImage fPicture;
    FSSpec fTemplate {};
};

// What was counted, through the print statistics' writer.
inline std::vector<std::vector<short>>& Counted()
{
    static std::vector<std::vector<short>> counted;
    return counted;
}

inline short RecordCount(short quantity, short kind, short printerOrPackage, short canvas)
{
    Counted().push_back({ quantity, kind, printerOrPackage, canvas });
    return 0;
}

// The system printer chosen from its factory settings (orientation not
// matched), canvas 3 linked to the 4 x 6 inch template "Four" of a templates
// folder of the test's own (kept while the answer lives), and the counter
// recording what is counted.
inline std::unique_ptr<jobtest::TemplatesFolderScope> ChooseSystemPrinterOnCanvasThree()
{
    setMyChooserPrefToFactoryDefaults(getMyChooserPrefs());
    getMyChooserPrefs()->doMatchOrientaion = 0;
    gPrinterType = kChooserPrinterType;
    gChooserCanvasNumber = 3;
    gDidSelectedChooser = 0;
    Counted().clear();
    setPrintStatisticsWriters(&RecordCount, nullptr);
    auto templates = std::make_unique<jobtest::TemplatesFolderScope>();
    tNewCanvasSizesVersion14 canvas;
    canvas.useCanvas = 1;
    canvas.templateInfo.dpi = 300;
    WriteTemplate(templates->Path() + "/Four", 288, 432);
    jobtest::LinkTemplate(canvas, "Four");
    setChooserCanvas(&canvas);
    return templates;
}

} // namespace systemprinttest
