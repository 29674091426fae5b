// The school order window's Print Order button printing for real: one
// spooler job per ordered package of the shown image's order as the fields
// stand, each read back from a spooler folder of the test with its package
// and quantity.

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
#include "support/OperatorClicks.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <functional>
#include <string>
#include <vector>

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
    void Show(short image)
    {
        gPreview.shown = image;
        view->BeginPreview(handler.GetFileList()->GetImage(image));
    }
    // The operator clicks a button of the window.
    void Press(const char (&id)[5])
    {
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType(id)), &why)) << id << ": " << why;
    }
    void PrintOrderOf(short image)
    {
        Show(image);
        Press("prpa");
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

// What the operator typed or cleared since the image was shown is the
// order: printed by Print Order and written when the image is left.
TEST_F(SchoolOrderPrint, TheOrderIsTakenFromTheFieldsAsTheyStand)
{
    WriteOrder(1, { 2, 0, 1 });
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<Written> printed;
        std::vector<short> order;
    };
    const Case cases[] = {
        { "typed",
          [&] {
              dynamic_cast<TNumberText*>(window->FindSubView(TSchoolPhotographyView::QuantityFieldID(2)))
                  ->SetValue(4, false);
          },
          { { "Portrait", "", 2 }, { "Wallets", "", 4 }, { "Class", "", 1 } }, { 2, 4, 1 } },
        { "cleared", [&] { Press("clea"); }, {}, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Names(jobs))
            fs::remove(jobs + "/" + name);
        Show(1);
        c.edit();
        Press("prpa");
        std::vector<Written> printed = WrittenJobs();
        for (Written& job : printed)
            job.image.clear();
        EXPECT_EQ(printed, c.printed);
        view->EndPreview(handler.GetFileList()->GetImage(1));
        FSSpec imageSpec {};
        handler.GetFileList()->GetImage(1)->GetFile()->GetFileSpec(imageSpec);
        tStudentOrderStruct order[kStudentOrderSlots] {};
        ASSERT_TRUE(readStudentOrderFile(imageSpec, order));
        EXPECT_EQ((std::vector<short> { order[0].quantity, order[1].quantity, order[2].quantity }), c.order);
    }
}

TEST_F(SchoolOrderPrint, AnEmptyOrderPrintsNothing)
{
    WriteOrder(5, {});
    PrintOrderOf(5);
    EXPECT_TRUE(Names(jobs, true, true).empty());
}

} // namespace
