// The school order window's Print Order button printing for real: one
// spooler job per ordered package of the shown image's order, each read back
// from a spooler folder of the test with its package and quantity.

#include "preview/TSchoolPhotographyWindow.h"

#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "app/LayerConnections.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/PrintingPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "prefs/PackageEntries.h"
#include "sittings/TImageFileObject.h"
#include "files/TFile.h"
#include "sittings/CurrentCameraHandler.h"

#include "print/RequestTestSupport.h"
#include "preview/PreviewTestSupport.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

namespace {

using namespace jobtest;

// The preview window beside the order window, showing one image.
class ShowingPreview : public PreviewWindowForPrinting {
public:
    short GetMode() const override { return 1; }
    short GetImageToPrint(bool) const override { return shown; }
    short GetCurrentImageInOperationsWindow() const override { return shown; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }
    short shown { 1 };

private:
    FSSpec fTemplate {};
};
ShowingPreview gPreview;
PreviewWindowForPrinting* ShownPreview() { return &gPreview; }

class SchoolOrderPrint : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        SetPrintRequestSpyForTesting(nullptr);
        fSavedPrefs.Save();
        readPackageIDDefaults(&fSavedPackages);
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
        // One print of canvas 1 of the Sony in each package.
        StorePackage(1, { { 9, 1, 1, {} } }, "Portrait");
        StorePackage(2, { { 9, 1, 1, {} } }, "Wallets");
        StorePackage(3, { { 9, 1, 1, {} } }, "Class");
        setPreviewWindowForPrintingSource(&ShownPreview);
        window = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
        ASSERT_NE(window, nullptr);
        window->Show(true, false);
        view = dynamic_cast<TSchoolPhotographyView*>(window->FindSubView(kSchoolPhotographyViewID));
        ASSERT_NE(view, nullptr);
        view->Setup();
    }
    void TearDown() override
    {
        if (window)
            window->Close();
        ConnectLayers(); // the preview window source the program runs with
        writePackageIDDefaults(&fSavedPackages);
        fSavedPrefs.Restore();
        RequestFixture::TearDown();
    }

    // The order file of image n: quantities of packages 1, 2, 3, ...
    void WriteOrder(short image, std::vector<short> quantities)
    {
        previewtest::WriteStudentOrder(handler, image, quantities);
    }
    void PrintOrderOf(short image)
    {
        gPreview.shown = image;
        view->BeginPreview(handler.GetFileList()->GetImage(image));
        view->DoEvent(mButtonHit, window->FindSubView(MakeOSType("prpa")), nullptr);
    }

    struct Written {
        std::string package, image;
        short quantity;
        bool operator==(const Written&) const = default;
    };
    std::vector<Written> WrittenJobs()
    {
        // In the order written: the jobs are named after their image.
        std::vector<std::string> names = Names(jobs);
        std::stable_sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
            return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
        });
        std::vector<Written> written;
        for (const std::string& name : names) {
            const vorltest::JobFileContents job = ReadJob(name);
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            if (job.ok && !job.imagePlaces.empty())
                written.push_back({ job.packageName, job.imagePlaces[0].fileName, job.printQuantity });
        }
        return written;
    }

    TWindow* window { nullptr };
    TSchoolPhotographyView* view { nullptr };

private:
    previewtest::SavedPreviewPrefs fSavedPrefs;
    tPackageIdStruct fSavedPackages;
};


TEST_F(SchoolOrderPrint, PrintOrderWritesAJobForEachOrderedPackage)
{
    WriteOrder(3, { 2, 0, 1 });
    PrintOrderOf(3);
    const auto written = WrittenJobs();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].package, "Portrait");
    EXPECT_EQ(written[0].quantity, 2);
    EXPECT_EQ(written[1].package, "Class");
    EXPECT_EQ(written[1].quantity, 1);
    // Each job carries its own copy of the shown image (the second copy
    // takes a free name beside the first).
    for (const Written& job : written)
        EXPECT_EQ(vorltest::ReadFileBytes(images + "/" + job.image), vorltest::ReadFileBytes(sitting + "/IMG_0003.JPG"))
            << job.image;
}

TEST_F(SchoolOrderPrint, AnEmptyOrderPrintsNothing)
{
    WriteOrder(5, {});
    PrintOrderOf(5);
    EXPECT_TRUE(Names(jobs, true, true).empty());
}

} // namespace
