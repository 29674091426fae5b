// The print handlers: the class each printer type gets, the settings each
// model hands to its jobs, the pages PrepareForPrint renders and hands on
// (compared with the golden pages of the page tests), and the quantities
// asked in window 1028 or taken from the printers' driver settings.

#include "print/PageTestSupport.h"
#include "print/PrintImageInfo.h"
#include "print/handlers/ModelPrintHandlers.h"
#include "print/handlers/PrintQuantities.h"
#include "print/handlers/TPrintToFileHandler.h"
#include "print/handlers/TCDPrintHandler.h"
#include "print/handlers/TFloppyPrintHandler.h"
#include "print/handlers/TVorlPrintHandler.h"

#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "imaging/ResizePrefs.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"
#include "sittings/TImageFileList.h"

#include "support/FrameworkResponders.h"
#include "support/LayoutFileFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "system/SysBeep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

using namespace pagetest;
using pagetest::Picture; // not the QuickDraw record

// Handlers are freed through the base pointer.
static_assert(std::has_virtual_destructor_v<TVorlPrintHandler>);

// ---- Factory and settings -------------------------------------------------------------

TEST(PrintHandlerFactory, EachPrinterTypeGetsItsClassAndModel)
{
    vorltest::EnsureQtApplication();
    tNewCanvasSizesVersion14 canvas;
    // The odd value 314 comes back as the resolution of types 12, 13 and 20 alone, which shows
    // that the Fuji handlers take theirs from the canvas while the other rows expect a fixed
    // number.
    canvas.templateInfo.dpi = 314;
    struct Case {
        short type;
        const std::type_info* made; // null: no handler
        bool message;
        short model, resolution, family;
    };
    // Type, class and model are not one to one. Types 9 and 42 share a class, types 1 and 10 share
    // model 1 and differ in resolution (150 and 300), and types 8 and 18 both carry model 8, told
    // apart by family 0 or 1. A new row therefore needs all three numbers checked.
    const Case cases[] = {
        { 1, &typeid(TSony8800PrintHandler), false, 1, 150, 1 },
        { 2, &typeid(TSony5500PrintHandler), false, 2, 300, 1 },
        { 3, &typeid(TSony1500PrintHandler), false, 3, 0, 1 },
        { 5, &typeid(TKodakXLS8600PrintHandler), false, 10, 300, 3 },
        { 6, &typeid(TKodakDS8650PrintHandler), false, 11, 300, 3 },
        { 7, &typeid(TKodakDS8657PrintHandler), false, 12, 300, 3 },
        { 8, &typeid(TChooserPrintHandler), false, 8, 300, 0 },
        { 9, &typeid(TSonyDR150PrintHandler), false, 24, 334, 1 },
        { 42, &typeid(TSonyDR150PrintHandler), false, 24, 334, 1 },
        { 10, &typeid(TSony8800dpi300PrintHandler), false, 1, 300, 1 },
        { 12, &typeid(TFuji3000PrintHandler), false, 20, 314, 2 },
        { 13, &typeid(TFuji4000PrintHandler), false, 21, 314, 2 },
        { 20, &typeid(TFuji4000PrintHandler), false, 21, 314, 2 },
        { 18, &typeid(TSonyD50PrintHandler), false, 8, 282, 1 },
        { 21, &typeid(TSonyDR100PrintHandler), false, 24, 334, 1 },
        { 11, &typeid(TVorlPrintHandler), false, 0, 0, 0 },
        { 29, &typeid(TVorlPrintHandler), false, 0, 0, 0 },
        { 58, &typeid(TVorlPrintHandler), false, 0, 0, 0 },
        { 19, nullptr, true, 0, 0, 0 },
        { 0, nullptr, true, 0, 0, 0 },
        { 14, nullptr, true, 0, 0, 0 },
        { 35, nullptr, true, 0, 0, 0 },
        { 59, nullptr, true, 0, 0, 0 },
        { -1, nullptr, true, 0, 0, 0 },
        // The print-to-file printer and the spooler's print-to-file sets.
        { 17, &typeid(TPrintToFileHandler), false, 0, 0, 0 },
        { 25, &typeid(TPrintToFileHandler), false, 0, 0, 0 },
        { 28, &typeid(TPrintToFileHandler), false, 0, 0, 0 },
        { 49, &typeid(TPrintToFileHandler), false, 0, 0, 0 },
        { 52, &typeid(TPrintToFileHandler), false, 0, 0, 0 },
        { 4, &typeid(TFloppyPrintHandler), false, 0, 0, 0 },
        { 22, &typeid(TCDPrintHandler), false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // A fresh presenter for each case keeps the message count to what this one Create call
        // showed.
        vorltest::RecordingAlertPresenter alerts;
        HandlerPtr handler = Create(c.type, &canvas);
        const std::vector<std::string> shown = alerts.Messages();
        if (c.message) {
            // This must be an ASSERT, because the next line indexes the first message and would
            // read past an empty list.
            ASSERT_EQ(shown.size(), 1u) << c.type;
            EXPECT_EQ(shown[0], "Printer Currently Not Supported!") << c.type;
        } else {
            EXPECT_TRUE(shown.empty()) << c.type;
        }
        if (!c.made) {
            EXPECT_EQ(handler, nullptr) << c.type;
            // A refused type has no handler to look into, so the checks below are skipped for it.
            continue;
        }
        ASSERT_NE(handler, nullptr) << c.type;
        // Applied to a reference to a polymorphic object, typeid gives the class actually made.
        // Naming the reference first keeps the dereference of the pointer out of the typeid
        // operand.
        const auto& made = *handler;
        EXPECT_EQ(typeid(made), *c.made) << c.type;
        EXPECT_EQ(handler->fPrinterType, c.type);
        EXPECT_EQ(handler->fCanvas, &canvas);
        EXPECT_EQ(handler->fPrinterModel, c.model) << c.type;
        EXPECT_EQ(handler->fResolution, c.resolution) << c.type;
        EXPECT_EQ(handler->fPrinterFamily, c.family) << c.type;
    }
    DestroyPrintHandler(1, nullptr); // a null handler is ignored
}

// Without a canvas there is no templateInfo.dpi to read, so the three Fuji types fall back to 200
// instead of the 314 of the test above.
TEST(PrintHandlerFactory, AFujiHandlerWithoutACanvasReports200Dpi)
{
    for (short type : { 12, 13, 20 }) {
        HandlerPtr handler = Create(type, nullptr);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->fResolution, 200) << type;
    }
}

TEST(PrintHandlerSettings, EachModelHandsOverItsColourRecord)
{
    // The flags below are deliberately mixed between 0 and 1, so a handler that reads a
    // neighbour's record tends to show up in useColorSettings as well as in the record pointer.
    getMyPrintingPrefs()->mediaTypeMustMatch = 1;
    gCurUpd8800ColorAdjSettings.useThisSetting = 1;
    gCurUpd5500ColorAdjSettings.useThisSetting = 0;
    gCurUpd50ColorAdjSettings.useThisSetting = 1;
    gCurUpdR100ColorAdjSettings.useThisSetting = 1;
    gCurUpdR150ColorAdjSettings.useThisSetting = 0;
    getMyFujiPrinterPrefs(12)->useSettings = 0;
    getMyFujiPrinterPrefs(13)->useSettings = 1;
    // Type 20 has 0 in its own record while type 13 has 1. The table expects 1 for type 20, which
    // can only come from the record of type 13.
    getMyFujiPrinterPrefs(20)->useSettings = 0;

    struct Case {
        short type;
        UInt8 useColorSettings;
        void* record;
    };
    // The flag and the record are independent. Types 5 and 7 answer 1 with a null record, so code
    // that uses the settings must not take the flag as proof that colorSettings points somewhere.
    // Types 3, 8 and 11 answer 0 and null.
    const Case cases[] = {
        { 1, 1, &gCurUpd8800ColorAdjSettings },
        { 10, 1, &gCurUpd8800ColorAdjSettings },
        { 2, 0, &gCurUpd5500ColorAdjSettings },
        { 18, 1, &gCurUpd50ColorAdjSettings },
        { 21, 1, &gCurUpdR100ColorAdjSettings },
        { 9, 0, &gCurUpdR150ColorAdjSettings },
        { 12, 0, getMyFujiPrinterPrefs(12) },
        { 13, 1, getMyFujiPrinterPrefs(13) },
        { 20, 1, getMyFujiPrinterPrefs(13) }, // the Pictrography 4000's record
        { 3, 0, nullptr },
        { 8, 0, nullptr },
        { 11, 0, nullptr },
        { 5, 1, nullptr },
        { 7, 1, nullptr },
    };
    tNewCanvasSizesVersion14 canvas;
    for (const Case& c : cases) {
        // The shared settings are filled with values that no row expects (9, 9 and the canvas's
        // address), so a field that GetPrintSettings leaves alone fails the comparison instead of
        // passing on a leftover.
        gPrintSettings = tPrintSettings { 9, 9, &canvas };
        HandlerPtr handler = Create(c.type, &canvas);
        ASSERT_NE(handler, nullptr);
        tPrintSettings* settings = handler->GetPrintSettings();
        // The answer is the one shared record and not a copy per handler, so the settings of one
        // handler last only until the next handler is asked.
        EXPECT_EQ(settings, getMyPrintSettings()) << c.type;
        EXPECT_EQ(settings->mediaTypeMustMatch, 1) << c.type;
        EXPECT_EQ(settings->useColorSettings, c.useColorSettings) << c.type;
        EXPECT_EQ(settings->colorSettings, c.record) << c.type;
    }
}

TEST(PrintHandlerSettings, MirrorGreyAndKodakLaminationGoIntoThePrintImageInfo)
{
    struct Case {
        UInt8 isMirror, isColorPrint;
        short laminate;
        short mirror, grey, doLaminate;
    };
    // Grey is the opposite of isColorPrint: the first row has colour 0 and expects grey 1, the
    // third has colour 1 and expects grey 0. The laminate value is used twice, as the on/off flag
    // and unchanged as laminationType.
    const Case cases[] = { { 1, 0, 1, 1, 1, 1 }, { 0, 1, 0, 0, 0, 0 }, { 1, 1, 1, 1, 0, 1 } };
    for (const Case& c : cases) {
        tNewCanvasSizesVersion14 canvas;
        canvas.isMirror = c.isMirror;
        canvas.isColorPrint = c.isColorPrint;
        getMyKodakPrinterPrefs()->laminate = c.laminate;
        // Cleared for each case, since the second row expects zeros where the first has just left
        // ones.
        gCurrentPrintImageInfo = tPrintImageInfo {};
        HandlerPtr kodak = Create(6, &canvas);
        // The call is made for its side effect on gCurrentPrintImageInfo. The canvas flags and the
        // Kodak preference have to be in place before it.
        kodak->GetPrintSettings();
        EXPECT_EQ(gCurrentPrintImageInfo.doMirrorImage, c.mirror);
        EXPECT_EQ(gCurrentPrintImageInfo.doPrintAsGrayscale, c.grey);
        EXPECT_EQ(gCurrentPrintImageInfo.doLaminateImage, c.doLaminate);
        EXPECT_EQ(gCurrentPrintImageInfo.laminationType, c.laminate);
    }
}

TEST(PrintHandlerSettings, SonyColourValuesPutGammaSixthAndSharpnessSeventh)
{
    myUpdColorAdjustInfo2 record;
    // The first number of each triple is the one expected in the output, and the first seven
    // differ, so a value in the wrong slot is noticed. The sixth and seventh, 6 and 7, are
    // expected back as 7 and 6.
    const myValueRec values[10] = { { 1, -9, 9 }, { 2, -9, 9 }, { 3, -9, 9 }, { -4, -9, 9 }, { 5, -9, 9 },
                                    { 6, 0, 9 }, { 7, 0, 9 }, { 0, 0, 3 }, { 0, 0, 0 }, { 4, 1, 50 } };
    for (int i = 0; i < 10; ++i)
        record.*kUpd2ValueRecords[i] = values[i];
    HandlerPtr sony = Create(1, nullptr);
    struct Case {
        short useLaminationType;
        short doLaminate;
    };
    // Lamination types 0 and 1 leave doLaminateImage at 0, while 2 and 3 set it to 1; the type
    // itself is passed on in each case. This differs from the Kodak handler above, where the value
    // 1 already turns lamination on.
    for (const Case c : { Case { 0, 0 }, Case { 1, 0 }, Case { 2, 1 }, Case { 3, 1 } }) {
        record.useLaminationType = c.useLaminationType;
        // Both outputs are global and are emptied before each call, so the values found belong to
        // this lamination type.
        gMySonyColorInfo = mySonyColorInfo {};
        gCurrentPrintImageInfo = tPrintImageInfo {};
        EXPECT_EQ(sony->SetColorSettingsForPrinter(&record.red), &gMySonyColorInfo);
        // The record is read as nine 16-bit values in a row, so the test holds the order in
        // memory, not just the member names. Inserting or moving a member of mySonyColorInfo
        // breaks it.
        const SInt16* got = reinterpret_cast<const SInt16*>(&gMySonyColorInfo);
        const SInt16 want[9] = { 1, 2, 3, -4, 5, 7, 6, c.doLaminate, c.useLaminationType };
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(got[i], want[i]) << "value " << i + 1 << ", lamination type " << c.useLaminationType;
        EXPECT_EQ(gCurrentPrintImageInfo.doLaminateImage, c.doLaminate);
        EXPECT_EQ(gCurrentPrintImageInfo.laminationType, c.useLaminationType);
    }
    // Fuji answers the values as given, Kodak and the base nothing.
    int values2 = 0;
    EXPECT_EQ(Create(12, nullptr)->SetColorSettingsForPrinter(&values2), &values2);
    EXPECT_EQ(Create(5, nullptr)->SetColorSettingsForPrinter(&values2), nullptr);
    EXPECT_EQ(Create(11, nullptr)->SetColorSettingsForPrinter(&values2), nullptr);
}

// ---- Rendering ----------------------------------------------------------------------------

// A handler whose output keeps the centre colour of each page's first box
// and frees the page. It answers 1 (refusing the page) after `limit` pages,
// and throws instead of taking page `throwOn`.
class SpyHandler : public TVorlPrintHandler {
public:
    // The answer decides who owns the page. With 0 the page has been taken and is freed here; with
    // 1, or after an exception, it still belongs to the caller, which has to free it.
    short DoPrint(GWorldPtr page, bool isPreview) override
    {
        // Counted before the checks, so throwOn and limit are compared with page numbers that
        // start at 1. With limit 3 the first three pages are taken and the fourth call answers 1.
        ++calls;
        if (calls == throwOn) {
            // Only the address is kept, so that the test can ask afterwards whether the caller
            // freed this page. The throw comes before a Page takes the world over.
            refused = page;
            throw std::runtime_error("injected");
        }
        if (calls > limit)
            return 1;
        // From here the page is freed when this local goes out of scope, so its pixel has to be
        // read before the return.
        Page taken(page);
        firstBoxCentres.push_back(taken.At(centreX, centreY));
        previews.push_back(isPreview);
        return 0;
    }
    int calls { 0 };
    int limit { 10 };
    // Zero means no exception, because calls is at least 1 when the two are compared.
    int throwOn { 0 };
    GWorldPtr refused { nullptr };
    int centreX { 0 }, centreY { 0 };
    std::vector<UInt32> firstBoxCentres;
    std::vector<bool> previews;
};

// SetUp prepares a print that needs no printer: a four-place template in a folder of its own, an
// all-images canvas at 72 dpi and a spy as the output. The tests then change fCanvas, the
// preferences or the marks, call PrepareForPrint, and compare the centre of the first box with the
// colour of the picture that should be there.
class PrepareForPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses(); // view resource 3000 makes a TPrintView
        UseGoldenPagePrefs();
        getMyPreviewPrefs()->highResolutionPreview = 0;
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);

        fTemplates = std::make_unique<TemplateFolderScope>();
        fTemplates->WriteFourUp("FourUp");
        // A canvas whose link names the template elsewhere: only the name counts.
        fCanvas.isColorPrint = 1;
        templateInfo& info = fCanvas.templateInfo;
        info.templateMode1 = 3;
        info.doMultiplePages = 1;
        info.dpi = 72;
        info.templateFile = FSSpec { -7, 4242, { 0 } };
        SetTemplateName("FourUp");
        // The handler keeps a pointer to fCanvas, so what a test changes in the canvas later still
        // reaches fSpy.
        fSpy.SetCanvas(&fCanvas);
        fSpy.SetPrinterType(11);
        // At 72 dpi the box is 288 x 360 pixels, which puts its centre at (144, 180). These are
        // pixel positions, so they hold only while the canvas stays at 72 dpi.
        fSpy.centreX = 144; // the first box is 4 x 5 inches at (0, 0)
        fSpy.centreY = 180;
    }
    void TearDown() override
    {
        fScope.reset();
        fTemplates.reset();
    }

    // The name is a Pascal string: its length in byte 0, then the characters without a terminator.
    // A shorter name may leave old bytes behind: writing "Gone" over "FourUp" leaves "GoneUp", but
    // the length 4 ends it after "Gone". The name must fit the field.
    void SetTemplateName(const std::string& name)
    {
        fCanvas.templateInfo.templateFile.name[0] = UInt8(name.size());
        std::memcpy(fCanvas.templateInfo.templateFile.name + 1, name.data(), name.size());
    }

    void WriteTemplate(const std::string& name, const std::vector<TLayoutObject*>& objects)
    {
        fTemplates->Write(name, objects);
    }

    // Pictures 1-4 of the golden page, then more of their own.
    void AddTwelvePictures()
    {
        std::vector<Picture> pictures = FourUpPictures();
        // Odd numbers give landscape pictures of 300 x 200, even ones portrait pictures of 200 x
        // 300. With the four before them there are twelve, which fill three pages of four,
        // starting at pictures 1, 5 and 9.
        for (int k = 5; k <= 12; ++k)
            pictures.push_back({ k % 2 ? 300 : 200, k % 2 ? 200 : 300, k });
        AddPictures(fHandler, vorltest::TestRoot() + "/sitting", pictures);
    }

    // Pictures are numbered from 1 as in the image list, while the vector counts from 0.
    UInt32 CentreOf(int k) const { return fHandler.pictures[std::size_t(k - 1)].Centre(); }

    // Declared before fScope so that it is destroyed after it; the scope was given this handler.
    PictureHandler fHandler;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<TemplateFolderScope> fTemplates;
    tNewCanvasSizesVersion14 fCanvas;
    SpyHandler fSpy;
};

// Three pages are rendered. Those starting at pictures 1 and 5 go through DoPrint, and the one
// starting at 9 is returned, so the caller has to output and free the last page itself. When
// saving to a file nothing is handed on and the first page is the one returned.
TEST_F(PrepareForPrintTest, AllImagesHandEveryPageButTheLastToDoPrint)
{
    AddTwelvePictures();
    struct Case {
        bool saveToFile;
        short imageNumber;
        std::vector<UInt32> handedOn;
        int lastFirstImage;
    };
    const Case cases[] = {
        // All-images templates start at image 1 whatever the caller asks.
        { false, 7, { CentreOf(1), CentreOf(5) }, 9 },
        { true, 5, {}, 1 },
    };
    for (const Case& c : cases) {
        // A new spy for each case starts with empty counters and lists; it needs the canvas and
        // the centre again because SetUp gave them to fSpy alone.
        SpyHandler spy;
        spy.SetCanvas(&fCanvas);
        spy.SetSaveToFile(c.saveToFile);
        spy.centreX = fSpy.centreX;
        spy.centreY = fSpy.centreY;
        Page last(spy.PrepareForPrint(c.imageNumber, false));
        ASSERT_NE(last.world, nullptr) << c.saveToFile;
        EXPECT_EQ(spy.firstBoxCentres, c.handedOn) << c.saveToFile;
        EXPECT_EQ(spy.previews, std::vector<bool>(c.handedOn.size(), false));
        EXPECT_EQ(last.Width(), 576);
        EXPECT_EQ(last.At(spy.centreX, spy.centreY), CentreOf(c.lastFirstImage)) << c.saveToFile;
        EXPECT_FALSE(fHandler.IsPrintPreview());
    }
}

TEST_F(PrepareForPrintTest, TooFewMarkedImagesStopBeforeRendering)
{
    AddTwelvePictures();
    for (short i : { 2, 5 })
        fHandler.GetFileList()->GetImage(i)->MarkImage(true);
    // Mode 2 prints the marked images. Two are marked and three are required, so the check fails
    // by one.
    fCanvas.templateInfo.templateMode1 = 2;
    fCanvas.templateInfo.minNumOfMarkedRequired = 3;
    vorltest::RecordingAlertPresenter alerts;
    // The beep count outlasts a single test, so it is set to zero before one beep is expected.
    ResetSysBeepCount();
    EXPECT_EQ(fSpy.PrepareForPrint(1, false), nullptr);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1002);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "3");
    EXPECT_EQ(SysBeepCount(), 1);
    // No picture was read, which shows that the count of marks is checked before any rendering
    // starts.
    EXPECT_EQ(fHandler.reads, 0);
    EXPECT_EQ(fSpy.calls, 0);

    // Enough marked images: the marked ones are printed.
    fHandler.GetFileList()->GetImage(7)->MarkImage(true);
    // Images 2, 5 and 7 are marked now, which meets the minimum of three. The page begins with
    // image 2, the first marked one, although the caller asks for image 1.
    Page page(fSpy.PrepareForPrint(1, false));
    ASSERT_NE(page.world, nullptr);
    EXPECT_EQ(page.At(fSpy.centreX, fSpy.centreY), CentreOf(2));
    EXPECT_EQ(alerts.Alerts().size(), 1u);
}

TEST_F(PrepareForPrintTest, AMissingTemplateShowsItsMessageAndRendersNothing)
{
    AddTwelvePictures();
    // The expected message has this name directly after a hex escape. Such an escape swallows
    // every hex digit that follows, so a name starting with a digit or a letter from A to F would
    // need the literal split there.
    SetTemplateName("Gone");
    vorltest::RecordingAlertPresenter alerts;
    EXPECT_EQ(fSpy.PrepareForPrint(1, false), nullptr);
    // The message names the template and the folder it was looked for in.
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "The template file \xE2\x80\x9CGone\xE2\x80\x9D could not be "
                                                            "found in the folder \xE2\x80\x9C"
                                                            + vorltest::TestRoot() + "/templates\xE2\x80\x9D." });
    EXPECT_EQ(fHandler.reads, 0);
}

TEST_F(PrepareForPrintTest, ATemplateWithoutImagePlacesRendersOnePage)
{
    AddTwelvePictures();
    // The box is in fixed-point units of 1/72 inch: 576 x 720 is a page of 8 x 10 inches. A
    // background places no images, so the number of images left cannot be what ends the printing.
    WriteTemplate("Plain", { TBackColorObject::New(CLongRect_AC(0, 0, X2Fix(576), X2Fix(720))) });
    SetTemplateName("Plain");
    fSpy.limit = 3; // a print that never ends is cut short here
    Page page(fSpy.PrepareForPrint(1, false));
    ASSERT_NE(page.world, nullptr);
    EXPECT_EQ(fSpy.calls, 0);
    EXPECT_EQ(fHandler.reads, 0);
}

TEST_F(PrepareForPrintTest, APreviewRendersAt72DpiOrThePreviewResolution)
{
    AddTwelvePictures();
    // One page is enough to measure the width, and it keeps the previews from posing a window for
    // further pages.
    fCanvas.templateInfo.doMultiplePages = 0;
    fCanvas.templateInfo.dpi = 300;
    struct Case {
        short highResolution, previewDPI;
        bool preview;
        int width;
    };
    // The page is 8 inches wide, so the widths are 576, 1200 and 2400. The preview resolution
    // counts only when the high-resolution preference is on and a preview is asked for; the last
    // row prints at the canvas's 300 dpi despite the preference.
    const Case cases[] = {
        { 0, 150, true, 8 * 72 },
        { 1, 150, true, 8 * 150 },
        { 1, 150, false, 8 * 300 },
    };
    for (const Case& c : cases) {
        getMyPreviewPrefs()->highResolutionPreview = c.highResolution;
        getMyPreviewPrefs()->myPreviewDPI = c.previewDPI;
        Page page(fSpy.PrepareForPrint(1, c.preview));
        ASSERT_NE(page.world, nullptr);
        EXPECT_EQ(page.Width(), c.width) << c.highResolution << c.preview;
        EXPECT_FALSE(fHandler.IsPrintPreview());
    }
}

TEST_F(PrepareForPrintTest, APreviewShowsTheFurtherPagesUntilItIsStopped)
{
    AddTwelvePictures();
    // A fixed screen of 1280 x 1024 keeps the preview independent of the display of the machine
    // that runs the test.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    struct Case {
        std::vector<IDType> presses;
        std::size_t shown;
        bool page;
    };
    // Of the three pages the first two are shown in a window and the third is returned. Pressing
    // 'kill' in the first window ends the run with no page for the caller.
    const Case cases[] = {
        { { MakeOSType("ok  ") }, 2, true },
        { { MakeOSType("kill") }, 1, false }, // stopped: the shown page was the preview's
    };
    for (const Case& c : cases) {
        vorltest::ModalResponderScope responder(c.presses);
        Page last(fSpy.PrepareForPrint(1, true));
        EXPECT_EQ(responder.Posed().size(), c.shown);
        EXPECT_EQ(last.world != nullptr, c.page);
        // Previewed pages do not go to the output, even when the preview runs through to the last
        // page.
        EXPECT_EQ(fSpy.calls, 0);
        EXPECT_FALSE(fHandler.IsPrintPreview());
    }
    // The provider is global, so it is taken out again for the tests that follow.
    SetDisplayProvider(nullptr);
}

TEST_F(PrepareForPrintTest, AMirroredGreyCanvasGivesTheGoldenPageMirroredAndGrey)
{
    AddPictures(fHandler, vorltest::TestRoot() + "/sitting", FourUpPictures());
    // The stored golden page was made at 300 dpi, and the comparison goes pixel by pixel, so the
    // canvas has to match it.
    fCanvas.templateInfo.dpi = 300;
    fCanvas.templateInfo.doMultiplePages = 0;
    fCanvas.isMirror = 1;
    fCanvas.isColorPrint = 0;
    Page page(fSpy.PrepareForPrint(1, false));
    ASSERT_NE(page.world, nullptr);
    // No second golden page is stored: the lambda derives the expected pixel from the plain one.
    // Column x is compared with column width - 1 - x, so at 2400 pixels column 0 is checked
    // against column 2399.
    ExpectGolden(
        page, "four-up-fill-300dpi",
        [](const QImage& golden, int x, int y) {
            const QRgb c = golden.pixel(golden.width() - 1 - x, y);
            // The weights add up to 1. For example red 200, green 100 and blue 50 give 60 + 59 +
            // 5.5 = 124.5, which the conversion to int cuts to 124.
            const float l = 0.3f * float(qRed(c)) + 0.11f * float(qBlue(c)) + 0.59f * float(qGreen(c));
            const int grey = std::min(255, int(l));
            return qRgb(grey, grey, grey);
        },
        1);
}

TEST_F(PrepareForPrintTest, AnErrorOnPageTwoFreesThePageOnceAndEndsThePreviewRendering)
{
    AddTwelvePictures();
    fSpy.throwOn = 2;
    // The preview state is switched on beforehand, so that finding it off at the end proves that
    // it is also ended on the error path.
    fHandler.SetPreview(true);
    vorltest::RecordingAlertPresenter alerts;
    // The exception stays inside PrepareForPrint: the caller sees a null page and the operator one
    // message.
    EXPECT_EQ(fSpy.PrepareForPrint(1, false), nullptr);
    EXPECT_EQ(fSpy.calls, 2);
    EXPECT_EQ(fSpy.firstBoxCentres, std::vector<UInt32> { CentreOf(1) });
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string> { "Could not complete printing because an error occurred\xE2\x80\xA6" });
    EXPECT_FALSE(fHandler.IsPrintPreview());
    // Page 2, refused by the exception, is freed by the handler (page 1 was
    // freed by the output: a second free would stop the sanitizer).
    ASSERT_NE(fSpy.refused, nullptr);
    EXPECT_FALSE(QDIsValidPort(fSpy.refused));
}

// ---- Quantities -----------------------------------------------------------------------------

class PrintQuantityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
    }
    // The responder captures this fixture's address, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { SetModalResponder(nullptr); }

    // Window 1028 answers by typing `typed` and pressing `button`.
    void Answer(const std::string& typed, IDType button)
    {
        // The text and the button are captured by value because the lambda runs later, when Answer
        // has returned and its arguments are gone.
        SetModalResponder([this, typed, button](TWindow* window) {
            fPosed.push_back(window->GetIdentifier());
            auto* field = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("numb")));
            EXPECT_NE(field, nullptr);
            // ASSERT cannot be used in a lambda that returns a value, so a missing field is
            // reported by the EXPECT above and this test guards the access.
            if (field)
                field->SetTextUtf8(typed);
            return button;
        });
    }

    std::vector<IDType> fPosed;
};

TEST_F(PrintQuantityTest, TheSystemPrinterIsNeverAsked)
{
    // The responder is armed although no window is expected: if type 8 did ask, the quantity would
    // become 3 and fPosed would have an entry.
    Answer("3", MakeOSType("ok  "));
    short quantity = 5;
    EXPECT_TRUE(DoPromptForPrintQuantity(8, quantity));
    EXPECT_EQ(quantity, 5);
    gCurrentPrintImageInfo.doPrintQuantity = 9;
    EXPECT_TRUE(SetPrintQuantity(true, 8));
    EXPECT_EQ(gCurrentPrintImageInfo.doPrintQuantity, 9);
    EXPECT_TRUE(fPosed.empty());
}

TEST_F(PrintQuantityTest, TypedQuantitiesAreAtLeastOneAndCancelAnswersFalse)
{
    struct Case {
        const char* typed;
        IDType button;
        bool result;
        short quantity; // 77: left as it was
    };
    // Zero and negative entries are raised to 1. Cancel answers false and leaves the caller's
    // value alone, so 77 stays although 4 was typed.
    const Case cases[] = {
        { "4", MakeOSType("ok  "), true, 4 },
        { "0", MakeOSType("ok  "), true, 1 },
        { "-3", MakeOSType("ok  "), true, 1 },
        { "4", MakeOSType("canc"), false, 77 },
    };
    for (const Case& c : cases) {
        Answer(c.typed, c.button);
        // Answer adds to this list without emptying it, and the check at the end of the loop
        // counts the windows of one case.
        fPosed.clear();
        short quantity = 77;
        EXPECT_EQ(DoPromptForPrintQuantity(5, quantity), c.result) << c.typed << " " << c.result;
        EXPECT_EQ(quantity, c.quantity) << c.typed << " " << c.result;
        gCurrentPrintImageInfo.doPrintQuantity = 77;
        EXPECT_EQ(SetPrintQuantity(true, 12), c.result) << c.typed << " " << c.result;
        EXPECT_EQ(gCurrentPrintImageInfo.doPrintQuantity, c.quantity) << c.typed << " " << c.result;
        // One window comes from each of the two calls. The parentheses matter: they make two
        // copies of 'qnty', where braces would make a list holding 2 and 'qnty'.
        EXPECT_EQ(fPosed, std::vector<IDType>(2, MakeOSType("qnty")));
    }
}

TEST_F(PrintQuantityTest, DefaultsComeFromEachPrintersDriverSettings)
{
    // Each source that should be read gets a number of its own from 11 to 27, so the quantity
    // found tells which record it came from.
    gCurUpd8800ColorAdjSettings.printQty.curVal = 11;
    gCurUpd5500ColorAdjSettings.printQty.curVal = 12;
    gCurUpd1500ColorAdjSettings.printQty.curVal = 13;
    getMyKodakPrinterPrefs()->copies = 14;
    gCurUpdR150ColorAdjSettings.printQty.curVal = 15;
    getMyMitsubishiPrinterPrefs(4)->copies = 16;
    getMyFujiPrinterPrefs(12)->values[10].curVal = 17;
    // Types 13, 19 and 20 are expected to answer 17, the quantity stored for type 12. The 99 and
    // 98 are there to expose a handler that reads its own Fuji record.
    getMyFujiPrinterPrefs(13)->values[10].curVal = 99; // not read
    getMyFujiPrinterPrefs(20)->values[10].curVal = 98; // not read
    gCurUpd50ColorAdjSettings.printQty.curVal = 18;
    // The stored value is 65555; keeping the low 16 bits leaves 19.
    gCurUpdR100ColorAdjSettings.printQty.curVal = 0x10000 + 19; // narrowed to 16 bits
    getMyMitsubishiPrinterPrefs(5)->copies = 20;
    getMyKodak8500PrinterPrefs()->printQty.curVal = 21;
    gCurUpdR200ColorAdjSettings.printQty.curVal = 22;
    // Models 8 to 11 get 23 to 26, which the table expects for types 47, 53, 56 and 57.
    for (short model = 8; model <= 11; ++model)
        getMyMitsubishiPrinterPrefs(model)->copies = short(15 + model);
    getMyKodak86xxPrinterPrefs()->printQty.curVal = 27;

    struct Case {
        short type;
        short fromPrefs;      // GetPrintQuantityFromPrefs
        short withoutPrompt;  // SetPrintQuantity(false, ...)
    };
    // The two ways of asking differ. Types 5, 6 and 7 answer 14 from the Kodak copies but 27
    // without a prompt, from the 86xx record. Types 29, 42, 47, 53, 56 and 57 have a stored
    // quantity, yet without a prompt they get 1. Types 58, 8, 0 and 99 get 1 both ways.
    const Case cases[] = {
        { 1, 11, 11 }, { 10, 11, 11 }, { 2, 12, 12 }, { 3, 13, 13 }, { 5, 14, 27 }, { 6, 14, 27 }, { 7, 14, 27 },
        { 9, 15, 15 }, { 11, 16, 16 }, { 12, 17, 17 }, { 13, 17, 17 }, { 19, 17, 17 }, { 20, 17, 17 },
        { 18, 18, 18 }, { 21, 19, 19 }, { 23, 20, 20 }, { 29, 21, 1 }, { 42, 22, 1 }, { 47, 23, 1 },
        { 53, 24, 1 }, { 56, 25, 1 }, { 57, 26, 1 }, { 58, 1, 1 }, { 8, 1, 1 }, { 0, 1, 1 }, { 99, 1, 1 },
    };
    Answer("3", MakeOSType("ok  "));
    for (const Case& c : cases) {
        // No row expects -5, so a call that answers true without setting the quantity is caught.
        short quantity = -5;
        EXPECT_TRUE(GetPrintQuantityFromPrefs(c.type, quantity));
        EXPECT_EQ(quantity, c.fromPrefs) << c.type;
        gCurrentPrintImageInfo.doPrintQuantity = -5;
        EXPECT_TRUE(SetPrintQuantity(false, c.type));
        EXPECT_EQ(gCurrentPrintImageInfo.doPrintQuantity, c.withoutPrompt) << c.type;
    }
    EXPECT_TRUE(fPosed.empty());
}

} // namespace
