// A picture with an embedded Adobe RGB profile, taken by the station's own
// reader (the all-files input handler), with "apply the embedded profile"
// on: its thumbnail, its preview and the page saved to a file through a
// printer's handler show the profile's colours in sRGB, as Little CMS
// renders them; with the preference off the preview and page show the
// file's numbers unmanaged. The saved page is read back with libpng.

#include "print/PageTestSupport.h"
#include "print/handlers/TVorlPrintHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FileDialogs.h"
#include "framework/Menus.h"
#include "imaging/ResizePrefs.h"
#include "prefs/ColorSyncPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/OutputPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TAllFilesHandler.h"

#include "support/DecodedImage.h"
#include "support/FileDialogResponder.h"
#include "support/ImageFixtures.h"
#include "support/PrintServerFolderScope.h"
#include "support/TestEnvironment.h"
#include "support/TestProfiles.h"

#include "files/CFSSpec_AC.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace pagetest;

using RGB = std::array<int, 3>;

RGB FromWord(UInt32 rgb)
{
    return { int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF) };
}

int Distance(const RGB& a, const RGB& b)
{
    return std::max({ std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]) });
}

// Little CMS's own rendering of `rgb` from the profile to sRGB.
RGB ToSRGB(const std::vector<unsigned char>& profile, const RGB& rgb)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, sRGB, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const unsigned char in[3] = { UInt8(rgb[0]), UInt8(rgb[1]), UInt8(rgb[2]) };
    unsigned char out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(sRGB);
    cmsCloseProfile(source);
    return { out[0], out[1], out[2] };
}

// The colour of the middle pixel of a world.
RGB Middle(GWorldPtr world)
{
    const Page page(world);
    return FromWord(page.At(page.Width() / 2, page.Height() / 2));
}

class EmbeddedProfilePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        fSavedInput = *getMyInputPrefs();
        fSavedPreview = *getMyPreviewPrefs();
        fSavedResize = *getMyResizePrefs();
        fSavedPrinterType = getMyPrinterType();
        UseGoldenPagePrefs();
        getMyInputPrefs()->useThumbNails = 0;
        fSavedColorSync = getMyColorSyncPrefs()->applyEmbeddedProfile;

        // A picture of one colour a camera set to Adobe RGB writes: its
        // numbers mean another colour in Adobe RGB than in sRGB.
        fProfile = vorltest::MakeRGBProfile({ 0x6D6E7472, 2.2, true, "Adobe RGB (1998)" });
        imagefixtures::JPEGOptions options;
        options.quality = 100;
        options.subsample420 = false;
        options.iccProfile = fProfile;
        const std::string folder = vorltest::TestRoot() + "/sitting";
        fs::create_directories(folder);
        fPicture = folder + "/IMG_0001.JPG";
        imagefixtures::WriteFile(fPicture, imagefixtures::MakeSolidJPEG(360, 240, 60, 190, 70, options));
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(fPicture, &file), noErr);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
        fHandler.AddFileToList(file);
        ASSERT_EQ(fHandler.GetNumberOfFiles(), 1);
        fHandler.SetCurrentFile(1);

        const vorltest::DecodedImage unmanaged = vorltest::DecodeJPEG(fPicture);
        ASSERT_TRUE(unmanaged.ok()) << unmanaged.error;
        fFileNumbers = FromWord(unmanaged.At(180, 120));
        fInSRGB = ToSRGB(fProfile, fFileNumbers);
        // The case is worth making: the two renderings lie far apart.
        ASSERT_GE(Distance(fFileNumbers, fInSRGB), 12);

        // One box over the whole page, the first picture, at 72 dpi.
        fTemplates = std::make_unique<TemplateFolderScope>();
        TImageObject* box = TImageObject::New(CLongRect_AC(0, 0, X2Fix(72 * 4), X2Fix(72 * 6)));
        box->SetConstants();
        box->fResizeMode = 1;
        fTemplates->Write("FourUp", { box });
        UseFourUpTemplate(fCanvas, "4x6");
        fCanvas.templateInfo.dpi = 72;
        fSavedCanvas = getCurrentCanvas();
        SetCurrentCanvas(&fCanvas);
        setMyPrinterType(17);
        fOut = vorltest::TestRoot() + "/saved";
        fs::create_directories(fOut);
    }
    void TearDown() override
    {
        SetCurrentCanvas(fSavedCanvas);
        setMyPrinterType(fSavedPrinterType);
        *getMyInputPrefs() = fSavedInput;
        *getMyPreviewPrefs() = fSavedPreview;
        *getMyResizePrefs() = fSavedResize;
        getMyColorSyncPrefs()->applyEmbeddedProfile = fSavedColorSync;
        fTemplates.reset();
        fScope.reset();
    }

    // The page saved to a PNG file through the printer's handler, as Save to
    // File does, read back: its colours where the picture lies.
    RGB SavedPage(const std::string& name)
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(9, fOut, QString::fromStdString(name));
        HandlerPtr handler = Create(11, &fCanvas);
        CFSSpec_AC file;
        EXPECT_TRUE(handler->CanPrintToFile(&file));
        handler->SetSaveToFile(true);
        EXPECT_TRUE(handler->PrintToFile(handler->PrepareForPrint(1, false), file));
        const vorltest::DecodedImage page = vorltest::DecodePNG(fOut + "/" + name + ".PNG");
        EXPECT_TRUE(page.ok()) << page.error;
        if (!page.ok())
            return {};
        // The middle of the box, 4 x 6 inches at the page's top left.
        const int x = int(2 * page.xDpi), y = int(3 * page.yDpi);
        EXPECT_TRUE(x < page.width && y < page.height) << page.width << " x " << page.height;
        if (x >= page.width || y >= page.height)
            return {};
        return FromWord(page.At(x, y));
    }

    vorltest::PrintServerFolderScope fCounts;
    TAllFilesHandler fHandler;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<TemplateFolderScope> fTemplates;
    tNewCanvasSizesVersion14 fCanvas {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    std::vector<unsigned char> fProfile;
    std::string fPicture, fOut;
    RGB fFileNumbers {}, fInSRGB {};
    SInt16 fSavedColorSync { 0 };
    tInputPrefs fSavedInput {};
    tPreviewPrefStruct fSavedPreview {};
    tResizePrefStruct fSavedResize {};
    short fSavedPrinterType { 0 };
};

TEST_F(EmbeddedProfilePages, ThumbnailPreviewAndSavedPageShowTheProfilesColoursWhenItIsApplied)
{
    getMyColorSyncPrefs()->applyEmbeddedProfile = 1;
    EXPECT_LE(Distance(Middle(fHandler.GetThumbnailImage()), fInSRGB), 2) << "thumbnail";
    EXPECT_LE(Distance(Middle(fHandler.GetPreviewImage()), fInSRGB), 2) << "preview";
    EXPECT_LE(Distance(SavedPage("applied"), fInSRGB), 2) << "saved page";

    getMyColorSyncPrefs()->applyEmbeddedProfile = 0;
    EXPECT_LE(Distance(Middle(fHandler.GetPreviewImage()), fFileNumbers), 2) << "preview, profile not applied";
    EXPECT_LE(Distance(SavedPage("ignored"), fFileNumbers), 2) << "saved page, profile not applied";
}

} // namespace
