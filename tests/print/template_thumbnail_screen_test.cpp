// On screen: a template saved in the editor shows its thumbnail in the print
// toolbar's canvas chooser.

#include "print/TOldLayoutView.h"
#include "print/view/TemplatePageDrawing.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TBackColorObject.h"
#include "layout/TLayoutView.h"
#include "layout/TemplateThumbnails.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/CanvasTables.h"
#include "prefs/CurrentPrinter.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/FixMath.h"
#include "framework/Menus.h"
#include "graphics/QuickDraw.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// View resource of the print toolbar, from which the test builds its window.
constexpr short kPrintToolbarView = 1206;
// The printer whose canvas table is overwritten for the test and copied back at the end.
constexpr short kPrinter = kSony8800PrinterType;

TEST(TemplateThumbnailOnScreen, SavedTemplateShowsInTheCanvasChooser)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    LoadMenus();
    vorltest::RecordingAlertPresenter alerts;
    const FSSpec savedTemplates = gTemplateFSSpec;
    const short savedPrinterType = gPrinterType;
    tNewCanvasSizesVersion14* const savedCanvas = gCurrentCanvas;
    const short savedCanvasSize = gCanvasSize;
    // The whole table is copied, because each of its entries is reset further down.
    std::vector<tNewCanvasSizesVersion14> savedTable(getThePrinterCanvas(kPrinter),
                                                     getThePrinterCanvas(kPrinter) + kCanvasesPerTable);
    UInt8 savedUse[kUsePrinterFlagCount] {};
    std::memcpy(savedUse, gUsePrinter, sizeof savedUse);

    const std::string templates = vorltest::TestRoot() + "/screen templates";
    std::filesystem::create_directories(templates);
    FSSpec folder {};
    ASSERT_EQ(PathToFSSpec(templates, &folder), noErr);
    // The folder's directory ID with an empty name. A template inside it is addressed by copying
    // this record and filling in the name.
    gTemplateFSSpec = FSSpec { folder.vRefNum, SInt32(GetFolderDirID(folder)), { 0 } };
    // Has to be in place before doSave, which draws the thumbnail through it.
    const TemplatePageDrawer savedDrawer = setTemplatePageDrawer(DrawTemplatePageForThumbnail);

    // The template "Card": a blue page of 8 x 10 inches with a red band.
    {
        // The view lives in its own block and is gone before the window opens, so the chooser can
        // only get the picture from the saved file.
        TLayoutView view;
        view.SetViewSize(CLongPoint_AC(576, 720));
        TBackColorObject* page
            = TBackColorObject::New(CLongRect_AC(Long2Fix(0), Long2Fix(0), Long2Fix(576), Long2Fix(720)));
        page->fColor = CRGBColor_AC(0, 0, 65535);
        view.AddObject(page);
        // Added after the page, so it lies on top of it. It is 120 of the page's 720 points high
        // and as wide as the page.
        TBackColorObject* band
            = TBackColorObject::New(CLongRect_AC(Long2Fix(0), Long2Fix(300), Long2Fix(576), Long2Fix(420)));
        band->fColor = CRGBColor_AC(65535, 0, 0);
        view.AddObject(band);
        FSSpec card = gTemplateFSSpec;
        // The name is a Pascal string: the length, 4, and then the characters without a
        // terminator.
        card.name[0] = 4;
        std::memcpy(card.name + 1, "Card", 4);
        view.SetLayoutInfo(false, card, kTemplateLayoutType, 72);
        view.doSave(card);
    }

    tNewCanvasSizesVersion14* table = getThePrinterCanvas(kPrinter);
    for (short n = 1; n <= kCanvasesPerTable; ++n)
        initializeCanvasStruct(&table[n - 1]);
    table[0].useCanvas = 1;
    // The canvas name differs from the template's file name on purpose. The thumbnail is looked up
    // by the file name set on the next line.
    CopyCanvasString(table[0].name, CStr255_AC("Card 8x10").Data());
    CopyCanvasString(table[0].templateInfo.templateFile.name, CStr255_AC("Card").Data());
    for (short type = kFirstPrinterType; type <= kLastPrinterTypeNumber; ++type)
        gUsePrinter[type] = 0;
    gUsePrinter[kPrinter] = 1;
    CStr255_AC printerName;
    // The menu item takes its text from the printer type, so it matches the name the program uses
    // for it.
    GetStringFromPrinterType(kPrinter, printerName);
    MenuRef menu = NewMenu(kMasterPrinterMenu, CStr255_AC("Printers"));
    InsertMenuItem(menu, printerName, 0);
    gPrinterType = kPrinter;
    // Canvas numbers count from 1, so this is table[0].
    gCanvasSize = 1;

    TWindow* window = NewTemplateWindow(kPrintToolbarView, nullptr);
    ASSERT_NE(window, nullptr);
    window->Open();
    auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(kThumbnailPictureID));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetOffscreen(), nullptr);
    Rect bounds;
    GetPortBounds(picture->GetOffscreen(), &bounds);
    EXPECT_EQ(CRect_AC(bounds), CRect_AC(0, 0, 80, 80));

    // The window must be drawn before its surface is read.
    window->ForceRedraw();
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    // The thumbnail's blue page and red band are on the surface, at the
    // size the toolbar's picture view shows the 80 x 80 thumbnail.
    const CLongPoint_AC shown = picture->GetSize();
    // How many surface pixels stand for one thumbnail pixel, by area.
    const double scale = double(shown.h) * double(shown.v) / (80.0 * 80.0);
    int blue = 0, red = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const QRgb c = surface.pixel(x, y);
            if (qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) > 220)
                ++blue;
            else if (qRed(c) > 220 && qGreen(c) < 30 && qBlue(c) < 30)
                ++red;
        }
    // The 576 by 720 page shrinks to 64 by 80 and the band to about 13 rows, which leaves about 67
    // rows blue. Asking for 40 and 10 rows leaves room for blended pixels at the edges.
    EXPECT_GT(blue, 64 * 40 * scale);
    EXPECT_GT(red, 64 * 10 * scale);

    // Closed before the globals are put back, while the tables it was opened with still apply.
    window->Close();
    setTemplatePageDrawer(savedDrawer);
    std::copy(savedTable.begin(), savedTable.end(), getThePrinterCanvas(kPrinter));
    std::memcpy(gUsePrinter, savedUse, sizeof savedUse);
    gPrinterType = savedPrinterType;
    gCurrentCanvas = savedCanvas;
    gCanvasSize = savedCanvasSize;
    gTemplateFSSpec = savedTemplates;
    // Loads the menus again, since the test put its own printers menu among them.
    LoadMenus();
}

} // namespace
