// Print jobs for the processor application: the job folder in the pending
// folder of the print server's alias, its job description read back by a
// strict parser, the images copied with their colour records, the template,
// chroma-key template and package files, the printer settings, the start of
// the processor, and what a job that cannot be written leaves (nothing).

#include "print/PrintJobFolders.h"

#include "print/DropPageServices.h"
#include "print/JobTestSupport.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/PrintImageInfo.h"
#include "print/TGeneralPrintHandler.h"

#include "app/LayerConnections.h"
#include "app/StartUpFolders.h"
#include "app/ViewClassRegistration.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TImageObject.h"
#include "layout/TNodeViewObject.h"
#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/FolderAliases.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PackageEntries.h"
#include "printers/MediaPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/myCocoaImageColorAdjustInfo.h"
#include "sittings/ImageProperties.h"

#include "base/AtomicFile.h"
#include "base/CLongintList_AC.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "framework/View.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"
#include "system/XmlDocument.h"

#include "foundation/FileTestSupport.h"
#include "support/CompanionPeer.h"
#include "support/FailingSync.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SpoolerPeer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr char kSelectImageFirst[] = "Please select an image first";

// The preview window as the job export sees it.
class JobPreview : public PreviewWindowForPrinting {
public:
    short GetMode() const override { return mode; }
    short GetImageToPrint(bool) const override { return current; }
    short GetCurrentImageInOperationsWindow() const override { return current; }
    const FSSpec& GetTemplateSpec() const override { return ckTemplate; }
    TView* GetPreviewMainView(short m) const override { return m == mode ? mainView : nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }
    bool GetOneUpSourceRect(Rect& source) const override
    {
        if (mode != 4)
            return false;
        source = oneUp;
        return true;
    }

    static PreviewWindowForPrinting* Open() { return window; }
    static inline JobPreview* window = nullptr;

    short mode { 1 };
    short current { 1 };
    FSSpec ckTemplate {};
    TView* mainView { nullptr };
    Rect oneUp {};
};

// The sitting, with the images its prints hand over as printed.
class JobSitting : public imagelisttest::NamedImagesHandler {
public:
    std::vector<long> PostProcessed() const
    {
        std::vector<long> indexes;
        for (const FSSpec& file : fRemoveList)
            indexes.push_back(GetFileList()->IndexOfFile(file));
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }
    void ForgetPrinted() { ForgetPrintedFiles(); }
};

std::string Text(const std::string& path)
{
    const Bytes bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The job description read strictly (no recovery) by libxml2.
std::unique_ptr<XmlDocument> Strict(const std::string& path)
{
    XmlError error;
    auto document = XmlDocument::FromData(QByteArray::fromStdString(Text(path)), 0, &error);
    EXPECT_NE(document, nullptr) << path << ": " << error.localizedDescription.toStdString();
    return document;
}

// The texts of the elements an XPath finds, in document order.
std::vector<std::string> Values(const XmlDocument& document, const char* xpath)
{
    std::vector<std::string> values;
    for (const XmlNode& node : document.nodesForXPath(QString::fromLatin1(xpath)))
        values.push_back(node.stringValue().toStdString());
    return values;
}

std::string Value(const XmlDocument& document, const char* xpath)
{
    const std::vector<std::string> values = Values(document, xpath);
    return values.size() == 1 ? values[0] : "(" + std::to_string(values.size()) + " found)";
}

// The names in a folder, hidden ones too (sidecars aside); none for a
// folder that is not there.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("._", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file under a folder, relative to it, sidecars aside.
std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class PrintJobFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ConnectDropPagePrinting();
        fSavedServer = *getMyPrintServerPrefs();
        fSavedOneUp = *getMyNewOneUpPrefs();
        fSavedKestrovane = *getMyKestrovanePrefs();
        fSavedCanvas = getCurrentCanvas();
        fSavedCK = gTemplateFSSpec2;
        for (short type : kTypes)
            fSavedTables[type] = getThePrinterCanvas(type)[0];
        fSavedMedia = getMyMediaPrefsForPrinterType(45)->entries[1];
        getMyPrintServerPrefs()->autoLaunchSpoolerApp = 0;
        // The images' colour and key records are read by the tests that
        // give them one.
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        gPrintJobMode = 0;
        setPrintImageInfoDoPrintQuantity(1);

        root = vorltest::TestRoot() + "/jobs";
        fs::remove_all(root);
        sitting = filetest::MakeFolders(root + "/Volumes/Disk/2013/Sitting12");
        fHandlerScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        for (const std::string name : { "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg" })
            AddImage(name);

        server1 = filetest::MakeFolders(root + "/Processor");
        server2 = filetest::MakeFolders(root + "/Processor 2");
        StoreAlias(server1, kSpoolerFolderAliasID);
        StoreAlias(server2, kSpooler2FolderAliasID);
        pending = server1 + "/Jobs/Pending";

        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/T57", 1);
        CopyCanvasString(canvas.name, CStr255_AC("5x7"));
        canvas.templateInfo.dpi = 300;
        canvas.templateInfo.templateMode1 = 1;
        jobtest::LinkTemplate(canvas, "T57");
        current = canvas;
        SetCurrentCanvas(&current);

        preview.current = 1;
        JobPreview::window = &preview;
        setPreviewWindowForPrintingSource(&JobPreview::Open);
    }
    void TearDown() override
    {
        ConnectLayers(); // the application's preview window again
        JobPreview::window = nullptr;
        delete preview.mainView;
        gPrintJobMode = 0;
        SetCurrentJobFolder(QString());
        fHandlerScope.reset();
        fTemplates.reset();
        getMyMediaPrefsForPrinterType(45)->entries[1] = fSavedMedia;
        for (const auto& [type, record] : fSavedTables)
            getThePrinterCanvas(type)[0] = record;
        gTemplateFSSpec2 = fSavedCK;
        SetCurrentCanvas(fSavedCanvas);
        *getMyKestrovanePrefs() = fSavedKestrovane;
        *getMyNewOneUpPrefs() = fSavedOneUp;
        *getMyPrintServerPrefs() = fSavedServer;
        for (short id : { kSpoolerFolderAliasID, kSpooler2FolderAliasID })
            UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(id));
    }

    void AddImage(const std::string& name)
    {
        Bytes bytes(3000 + name.size() * 101);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 13 + name.size());
        vorltest::WriteFileBytes(sitting + "/" + name, bytes);
        handler.AddFileToList(Spec(sitting + "/" + name));
    }

    static FSSpec Spec(const std::string& path)
    {
        FSSpec fileSpec {};
        EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
        return fileSpec;
    }

    static void StoreAlias(const std::string& folder, short id)
    {
        FSSpec fileSpec = Spec(folder);
        SaveFSSpecAsAliasHandle(&fileSpec, id);
    }

    // The canvas as canvas 1 of the printer type's table (the package items
    // and the media look-ups find it there).
    void PutCanvasInTable(short type, const tNewCanvasSizesVersion14& record)
    {
        getThePrinterCanvas(type)[0] = record;
    }

    // The job folder a job just wrote: the only entry of its pending folder
    // and the current job folder.
    std::string WrittenJob(const std::string& folder)
    {
        const std::vector<std::string> entries = Entries(folder);
        EXPECT_EQ(entries.size(), 1u) << folder;
        if (entries.size() != 1)
            return "(none)";
        EXPECT_EQ(currentJobFolder().toStdString(), folder + "/" + entries[0]);
        return folder + "/" + entries[0];
    }

    bool PrintCanvas(short printerType)
    {
        return PrintCanvasAsXML(QStringLiteral("T57.xml"), &canvas, printerType);
    }

    // The keyed page of the window in `mode`: the chroma-key template
    // CKTemplates/Beach/<name> with `images` image places, built into a main
    // view as its drop view 'view'; the page's first image node.
    TDropPreviewImage* ShowKeyedPage(short mode, const std::string& name, int images)
    {
        const std::string ck = filetest::MakeFolders(root + "/CK/Beach");
        gTemplateFSSpec2 = filetest::FolderSpec(root + "/CK");
        jobtest::WriteSheetTemplate(ck + "/" + name, images);
        preview.ckTemplate = filetest::ItemSpec(ck, name);
        preview.mode = mode;
        delete preview.mainView;
        preview.mainView = new TView;
        auto* page = new TDropView;
        page->DoPostCreate(nullptr);
        page->SetIdentifier(MakeOSType("view"));
        preview.mainView->AddSubView(page);
        page->DrawViews(CRect_AC(0, 0, 360, 504), preview.ckTemplate, true);
        auto* node = dynamic_cast<TDropPreviewImage*>(page->GetFirstViewOfType(kDropImageNodeID));
        EXPECT_NE(node, nullptr);
        return node;
    }

    static constexpr short kTypes[] = { 35, 45 };
    JobSitting handler;
    JobPreview preview;
    tNewCanvasSizesVersion14 canvas;
    tNewCanvasSizesVersion14 current;
    std::string root, sitting, server1, server2, pending;
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fHandlerScope;
    tPrintServerPrefs fSavedServer;
    tNewOneUpPrefStruct fSavedOneUp;
    tKestrovanePrefs fSavedKestrovane;
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    FSSpec fSavedCK {};
    std::map<short, tNewCanvasSizesVersion14> fSavedTables;
    tMediaTypePref fSavedMedia;
};

// ---- Canvas jobs -------------------------------------------------------------------------------------

// One image, a printer without a media table: the job description as the
// processor reads it, the image copied byte for byte under its two folders,
// the template beside it, and the folder under its final name only.
TEST_F(PrintJobFolders, ACanvasJobOfTheCurrentImage)
{
    ASSERT_TRUE(PrintCanvas(35));
    const std::string job = WrittenJob(pending);
    EXPECT_TRUE(std::regex_match(fs::path(job).filename().string(),
                                 std::regex("job_num_[0-9A-Za-z]{16}-" + std::to_string(::getpid()) + "_folder\\.vorljob")))
        << job;

    const std::string golden = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                               "<data type=\"vorl_job\" version=\"1.0\">\n"
                               "\t<image1>\n"
                               "\t\t<filepath>2013/Sitting12/IMG_1.jpg</filepath>\n"
                               "\t\t<degrees>0.000000</degrees>\n"
                               "\t</image1>\n"
                               "\t<package type=\"inline\" id=\"T57.xml\">\n"
                               "\t<template id=\"layout1\">\n"
                               "\t\t<filepath>T57.xml</filepath>\n"
                               "\t</template>\n"
                               "\t<output size=\"Unknown Size\">\n"
                               "\t\t<whattoprint>current</whattoprint>\n"
                               "\t\t<quantity>1</quantity>\n"
                               "\t\t<layout1 type=\"node\"/>\n"
                               "\t\t<destination type=\"printer\" name=\"Unknown Printer\">\n"
                               "\t\t\t<copies>1</copies>\n"
                               "\t\t\t<papersize>Unknown Media</papersize>\n"
                               "\t\t\t<cut>Unknown Cut</cut>\n"
                               "\t\t\t<mediaType>0</mediaType>\n"
                               "\t\t\t<cutInHalf>0</cutInHalf>\n"
                               "\t\t\t<printer>35</printer>\n"
                               "\t\t\t<filepath>printersettings.plist</filepath>\n"
                               "\t\t</destination>\n"
                               "\t</output>\n"
                               "\t</package>\n"
                               "</data>";
    EXPECT_EQ(Text(job + "/job.xml"), golden);
    EXPECT_NE(Strict(job + "/job.xml"), nullptr);
    EXPECT_EQ(vorltest::ReadFileBytes(job + "/Images/2013/Sitting12/IMG_1.jpg"),
              vorltest::ReadFileBytes(sitting + "/IMG_1.jpg"));
    EXPECT_EQ(Files(job), (std::vector<std::string> { "Images/2013/Sitting12/IMG_1.jpg", "Templates/T57.xml", "job.xml" }));
    EXPECT_EQ(handler.PostProcessed(), std::vector<long> { 1 });
    EXPECT_EQ(gPrintJobMode, 0);
    EXPECT_TRUE(alerts.Alerts().empty());
}

// A printer the processor drives directly gets its printer settings and
// the processor's names of printer, media and cut; a colour record of the
// image travels beside its copy.
TEST_F(PrintJobFolders, PrinterSettingsAndTheImagesColourRecord)
{
    auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
    SetDefaultForMyCocoaImageColorAdjust(colour.get());
    colour->saturation = 1.25f;
    colour->hue = 0.5f;
    getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
    saveColorAdjustToFile(Spec(sitting + "/IMG_1.jpg"), colour.get());
    PutCanvasInTable(45, canvas);
    tMediaTypePref& media = getMyMediaPrefsForPrinterType(45)->entries[1];
    media.mediaType = 3;
    media.cutInHalf = 2;

    ASSERT_TRUE(PrintCanvas(45));
    const std::string job = WrittenJob(pending);
    const auto description = Strict(job + "/job.xml");
    ASSERT_TRUE(description);
    EXPECT_EQ(Value(*description, "/data/package/output/@size"), "{1920,1088}");
    EXPECT_EQ(Value(*description, "/data/package/output/destination/@name"), "DNP DS40");
    EXPECT_EQ(Value(*description, "/data/package/output/destination/papersize"), "dnp5x7");
    EXPECT_EQ(Value(*description, "/data/package/output/destination/cut"), "dnpMedia5x7cut5x3.5");

    QString error;
    const PlistValue settings = PlistValue::ReadFile(job + "/printersettings.plist", &error);
    ASSERT_TRUE(settings.isDictionary()) << error.toStdString();
    EXPECT_EQ(settings.value(QStringLiteral("printer")).toInteger(), 45);
    EXPECT_EQ(settings.value(QStringLiteral("width")).toInteger(), 1920);
    EXPECT_EQ(settings.value(QStringLiteral("height")).toInteger(), 1088);

    const PlistValue record = PlistValue::ReadFile(job + "/Images/2013/Sitting12/IMG_1.jpg.plist", &error);
    ASSERT_TRUE(record.isDictionary()) << error.toStdString();
    EXPECT_EQ(record.count(), 1u);
    const PlistValue& adjust = record.value(QStringLiteral("coloradjust"));
    EXPECT_FLOAT_EQ(float(adjust.value(QStringLiteral("saturation")).toReal()), 1.25f);
    EXPECT_FLOAT_EQ(float(adjust.value(QStringLiteral("hueAdjust")).toReal()), 0.5f);
}

// The canvas's spooler folder chooses the print server; a package job
// always goes to the first. The folder found is stored into the
// print-server preferences.
TEST_F(PrintJobFolders, ThePrintServerOfTheJob)
{
    jobtest::StorePackage(1, { { 45, 1, 1 } }, "Portraits");
    PutCanvasInTable(45, canvas);
    canvas.templateInfo.spoolerFolder = 2;
    ASSERT_TRUE(PrintCanvas(35));
    WrittenJob(server2 + "/Jobs/Pending");
    const tPrintServerPrefs stored = *getMyPrintServerPrefs();
    const SInt16 volume2 = stored.spooler2VRefNum;
    const SInt32 folder2 = stored.spooler2DirID;
    EXPECT_EQ(volume2, Spec(server2).vRefNum);
    EXPECT_EQ(folder2, filetest::DirIDOf(server2));

    ASSERT_TRUE(PrintPackageAsXML(1));
    WrittenJob(pending);
    const SInt32 folder1 = getMyPrintServerPrefs()->spoolerDirID;
    EXPECT_EQ(folder1, filetest::DirIDOf(server1));
    EXPECT_EQ(Entries(server2 + "/Jobs/Pending").size(), 1u);
}

// While the alias of the print server finds nothing the jobs go to the
// exchange folder's pending folder.
TEST_F(PrintJobFolders, AnUnresolvedAliasSendsTheJobToTheExchangeFolder)
{
    UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(kSpoolerFolderAliasID));
    const std::string exchange = ExchangeFolderPath() + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    fs::remove_all(ExchangeFolderPath() + "/Vorl-Processor Folder \xC6\x92");
    EXPECT_EQ(getMySpoolerPath(1).toStdString(), exchange);
    ASSERT_TRUE(PrintCanvas(35));
    WrittenJob(exchange);
    EXPECT_TRUE(Entries(pending).empty());
    fs::remove_all(ExchangeFolderPath() + "/Vorl-Processor Folder \xC6\x92");
}

// An image's place in the job: its grandparent and parent folders and its
// name; at the root, its name alone.
TEST(JobImagePaths, TheLastThreeComponents)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/Volumes/Disk/2013/Sitting12/IMG_1.jpg", "2013/Sitting12/IMG_1.jpg" },
        { "/Sitting12/IMG_1.jpg", "Sitting12/IMG_1.jpg" },
        { "/IMG.jpg", "IMG.jpg" },
        { "", "" },
    };
    for (const auto& [path, relative] : cases)
        EXPECT_EQ(JobRelativeImagePath(QString::fromUtf8(path)).toStdString(), relative) << path;
}

// The template's image choice: every image under allimages (the current
// one copied once), the marked ones under markedimages (none without a
// mark), and the images the canvas prints handed over as printed.
TEST_F(PrintJobFolders, AllAndMarkedImages)
{
    AddImage("Bild_\xC3\xA4.jpg"); // a name beyond ASCII is copied under itself
    struct Case {
        short mode;
        std::vector<short> marked;
        const char* element; // "" for none
        std::vector<std::string> listed;
        std::vector<long> printed;
    };
    const std::string folder = "2013/Sitting12/";
    const std::vector<std::string> all { folder + "IMG_1.jpg", folder + "IMG_2.jpg", folder + "IMG_3.jpg",
                                         folder + "Bild_\xC3\xA4.jpg" };
    const Case cases[] = {
        { 3, {}, "allimages", all, { 1, 2, 3, 4 } },
        { 2, { 2, 4 }, "markedimages", { folder + "IMG_2.jpg", folder + "Bild_\xC3\xA4.jpg" }, { 1, 2, 4 } },
        { 2, {}, "", {}, { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.element);
        handler.MarkAllImages(false, false);
        for (short n : c.marked)
            handler.GetFileList()->GetImage(n)->MarkImage(true);
        fs::remove_all(pending);
        handler.ForgetPrinted();
        canvas.templateInfo.templateMode1 = c.mode;
        ASSERT_TRUE(PrintCanvas(35));
        const std::string job = WrittenJob(pending);
        const auto description = Strict(job + "/job.xml");
        ASSERT_TRUE(description);
        EXPECT_EQ(Value(*description, "/data/package/output/whattoprint"), c.mode == 3 ? "all" : "marked");
        EXPECT_EQ(Values(*description, "/data/allimages/filepath"),
                  c.element == std::string("allimages") ? c.listed : std::vector<std::string> {});
        EXPECT_EQ(Values(*description, "/data/markedimages/filepath"),
                  c.element == std::string("markedimages") ? c.listed : std::vector<std::string> {});
        std::vector<std::string> copies { "Images/" + folder + "IMG_1.jpg" };
        for (const std::string& listed : c.listed)
            if (listed != folder + "IMG_1.jpg")
                copies.push_back("Images/" + listed);
        std::sort(copies.begin(), copies.end());
        std::vector<std::string> images;
        for (const std::string& file : Files(job))
            if (file.rfind("Images/", 0) == 0)
                images.push_back(file);
        EXPECT_EQ(images, copies);
        for (const std::string& copy : copies)
            EXPECT_EQ(vorltest::ReadFileBytes(job + "/" + copy),
                      vorltest::ReadFileBytes(sitting + "/" + copy.substr(copy.rfind('/') + 1)))
                << copy;
        EXPECT_EQ(handler.PostProcessed(), c.printed);
    }
}

// ---- Chroma-key pages ---------------------------------------------------------------------------------

// Mode 6 with one image node: the node's crop (doubled), its rectangles,
// the turn of the image's key record and its chroma-key template, exported
// into the job.
TEST_F(PrintJobFolders, AKeyedPageDescribesItsNode)
{
    TDropPreviewImage* node = ShowKeyedPage(6, "Sunset", 1);
    ASSERT_NE(node, nullptr);
    node->fCKSrcRect = CRect_AC(5, 10, 65, 90);
    node->fCKDstRect = CRect_AC(0, 4, 70, 160);
    const CRect_AC extent = node->GetExtent().ToRect();
    ASSERT_EQ(extent, CRect_AC(0, 0, 70, 164)); // the template's 10-80 x 36-200 box at full size

    auto keyed = std::make_unique<tCKImageProperties>();
    keyed->keySettings.angle = 30;
    keyed->keySettings.angleDirection = 1;
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
    saveCKPropertiesToFile(Spec(sitting + "/IMG_1.jpg"), keyed.get());

    ASSERT_TRUE(PrintCanvas(35));
    const std::string job = WrittenJob(pending);
    const std::string text = Text(job + "/job.xml");
    EXPECT_NE(text.find("\t<image1>\n"
                        "\t\t<filepath>2013/Sitting12/IMG_1.jpg</filepath>\n"
                        "\t\t<croprect>{{10, 20}, {120, 160}}</croprect>\n"
                        "\t\t<croppeddestrect>{{0, 4}, {70, 156}}</croppeddestrect>\n"
                        "\t\t<maxdestrect>{{0, 0}, {70, 164}}</maxdestrect>\n"
                        "\t\t<rotation>5.759586</rotation>\n"
                        "\t\t<degrees>330.000000</degrees>\n"
                        "\t\t<template>CKTemplates/Beach/Sunset.xml</template>\n"
                        "\t</image1>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(Strict(job + "/job.xml"), nullptr);
    EXPECT_NE(Strict(job + "/Templates/CKTemplates/Beach/Sunset.xml"), nullptr);
}

// The crop and the node's rectangles by the window's mode: the one-up
// view's source in mode 4, the image node's only while the page holds one
// image object; nothing in the other modes.
TEST_F(PrintJobFolders, CropAndDestinationByMode)
{
    const QString image = QString::fromStdString(sitting + "/IMG_1.jpg");
    preview.oneUp = CRect_AC(3, 4, 53, 84);
    for (short mode : { 1, 2, 3 }) {
        preview.mode = mode;
        EXPECT_TRUE(GetTheCropRect(image, &preview).isEmpty()) << mode;
        EXPECT_TRUE(GetDestinationRects(&preview).isEmpty()) << mode;
    }
    preview.mode = 4;
    EXPECT_EQ(GetTheCropRect(image, &preview).toStdString(), "{{6, 8}, {100, 160}}");
    EXPECT_TRUE(GetDestinationRects(&preview).isEmpty());

    for (short mode : { 5, 6 }) {
        TDropPreviewImage* node = ShowKeyedPage(mode, "Single", 1);
        ASSERT_NE(node, nullptr);
        node->fCKSrcRect = CRect_AC(1, 2, 11, 22);
        node->fCKDstRect = CRect_AC(0, 0, 70, 100);
        EXPECT_EQ(GetTheCropRect(image, &preview).toStdString(), "{{2, 4}, {20, 40}}") << mode;
        EXPECT_EQ(GetDestinationRects(&preview), (QStringList { "{{0, 0}, {70, 100}}", "{{0, 0}, {70, 164}}" }));
    }
    TDropPreviewImage* first = ShowKeyedPage(6, "Pair", 2);
    ASSERT_NE(first, nullptr);
    first->fCKSrcRect = CRect_AC(1, 2, 11, 22);
    EXPECT_TRUE(GetTheCropRect(image, &preview).isEmpty());
    EXPECT_TRUE(GetDestinationRects(&preview).isEmpty());
}

// ---- Package jobs ------------------------------------------------------------------------------------

// The package element by the package's code and name, the package file in
// the job, and the package quantity of the running print request.
TEST_F(PrintJobFolders, PackageJobs)
{
    PutCanvasInTable(45, canvas);
    struct Case {
        std::string name, code;
        const char* startTag;
        const char* packageFile;
    };
    const Case cases[] = {
        { "Portraits", "", "\t<package id=\"Portraits\" name=\"Portraits\">\n", "Packages/Portraits.noPLUCode.xml" },
        { "Portraits", "A1", "\t<package id=\"A1\" name=\"Portraits\" plucode=\"A1\">\n", "Packages/Portraits.A1.xml" },
        { "5\"x7\" & Co", "", "\t<package id=\"5&quot;x7&quot; &amp; Co\" name=\"5&quot;x7&quot; &amp; Co\">\n",
          "Packages/5\"x7\" & Co.noPLUCode.xml" },
    };
    TGeneralPrintHandler request;
    request.SetPackageQuantity(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.code);
        fs::remove_all(pending);
        jobtest::StorePackage(2, { { 45, 1, 2 } }, c.name, c.code);
        ASSERT_TRUE(PrintPackageAsXML(2));
        const std::string job = WrittenJob(pending);
        const std::string text = Text(job + "/job.xml");
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                             "<data type=\"vorl_job\" version=\"1.0\">\n"
                             + std::string(c.startTag) + "\t<quantity>3</quantity>\n"
                             "\t<image1>\n"
                             "\t\t<filepath>2013/Sitting12/IMG_1.jpg</filepath>\n"
                             "\t\t<degrees>0.000000</degrees>\n"
                             "\t</image1>\n"
                             "\t</package>\n"
                             "</data>",
                             0),
                  0u)
            << text;
        const auto description = Strict(job + "/job.xml");
        ASSERT_TRUE(description);
        EXPECT_EQ(Value(*description, "/data/package/@name"), c.name);
        EXPECT_TRUE(fs::exists(job + "/" + c.packageFile));
        EXPECT_TRUE(fs::exists(job + "/Templates/T57.xml"));
        EXPECT_TRUE(fs::exists(job + "/Images/2013/Sitting12/IMG_1.jpg"));
    }
}

// Each printer item of a package reaches the processor with its own
// printer settings: the output element of each item names a file of the
// job that holds that item's media and cut.
TEST_F(PrintJobFolders, EachPackageItemHasItsOwnPrinterSettings)
{
    tNewCanvasSizesVersion14 second = canvas;
    CopyCanvasString(second.name, CStr255_AC("6x8"));
    const tNewCanvasSizesVersion14 savedSecond = getThePrinterCanvas(45)[1];
    const tMediaTypePref savedSecondMedia = getMyMediaPrefsForPrinterType(45)->entries[2];
    PutCanvasInTable(45, canvas);
    getThePrinterCanvas(45)[1] = second;
    tMediaTypePref& first = getMyMediaPrefsForPrinterType(45)->entries[1];
    first.mediaType = 3;
    first.cutInHalf = 2;
    tMediaTypePref& other = getMyMediaPrefsForPrinterType(45)->entries[2];
    other = first;
    other.mediaType = 1;
    other.cutInHalf = 0;
    jobtest::StorePackage(1, { { 45, 1, 1 }, { 45, 2, 1 } }, "Portraits");

    ASSERT_TRUE(PrintPackageAsXML(1));
    const std::string job = WrittenJob(pending);
    const auto package = Strict(job + "/Packages/Portraits.noPLUCode.xml");
    ASSERT_TRUE(package);
    const std::vector<std::string> files = Values(*package, "/data/output/destination/filepath");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    const std::pair<int, int> expected[] = { { 3, 1088 }, { 1, 1088 } };
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        QString error;
        const PlistValue settings = PlistValue::ReadFile(job + "/" + files[i], &error);
        ASSERT_TRUE(settings.isDictionary()) << error.toStdString();
        EXPECT_EQ(settings.value(QStringLiteral("mediaSettings")).value(QStringLiteral("mediaType")).toInteger(),
                  expected[i].first);
        EXPECT_EQ(settings.value(QStringLiteral("height")).toInteger(), expected[i].second);
    }
    getThePrinterCanvas(45)[1] = savedSecond;
    getMyMediaPrefsForPrinterType(45)->entries[2] = savedSecondMedia;
}

// In the keyed modes the package's first canvas is current while its
// chroma-key template is exported (at that canvas's resolution), and the
// canvas current before is current again afterwards.
TEST_F(PrintJobFolders, AKeyedPackageJobTakesItsFirstCanvasMeanwhile)
{
    tNewCanvasSizesVersion14 first = canvas;
    first.templateInfo.dpi = 200;
    PutCanvasInTable(45, first);
    jobtest::StorePackage(4, { { 45, 1, 1 } }, "Keyed");
    ASSERT_NE(ShowKeyedPage(6, "Sunset", 1), nullptr);

    ASSERT_TRUE(PrintPackageAsXML(4));
    const std::string job = WrittenJob(pending);
    EXPECT_EQ(getCurrentCanvas(), &current);
    const auto keyed = Strict(job + "/Templates/CKTemplates/Beach/Sunset.xml");
    ASSERT_TRUE(keyed);
    EXPECT_EQ(Value(*keyed, "//dpi"), "200.000000");
    const auto description = Strict(job + "/job.xml");
    ASSERT_TRUE(description);
    EXPECT_EQ(Value(*description, "/data/package/image1/template"), "CKTemplates/Beach/Sunset.xml");
}

// ---- Refusals and failures ------------------------------------------------------------------------------

// No image chosen in the open window: the operator is told, nothing is
// written and the job mode is not touched.
TEST_F(PrintJobFolders, NoCurrentImageWritesNothing)
{
    jobtest::StorePackage(1, { { 45, 1, 1 } }, "Portraits");
    preview.current = 0;
    gPrintJobMode = 7;
    EXPECT_FALSE(PrintCanvas(35));
    EXPECT_FALSE(PrintPackageAsXML(1));
    EXPECT_EQ(gPrintJobMode, 7);
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { kSelectImageFirst, kSelectImageFirst }));
    EXPECT_TRUE(Entries(pending).empty());
    EXPECT_TRUE(handler.PostProcessed().empty());
}

// A job that cannot be written whole leaves no folder behind and answers
// false: a job description that cannot be written, an image that cannot be
// copied, no preview window.
TEST_F(PrintJobFolders, AJobNotWrittenWholeLeavesNothing)
{
    const QString before = QStringLiteral("/earlier/job_num_1_folder.vorljob");
    {
        SetCurrentJobFolder(before);
        vorltest::FailingDataSync failing;
        EXPECT_FALSE(PrintCanvas(35));
        EXPECT_TRUE(Entries(pending).empty());
        EXPECT_EQ(currentJobFolder(), before);
        EXPECT_EQ(gPrintJobMode, 0);
    }
    {
        // An image of the sitting that cannot be copied (a pipe in its place).
        canvas.templateInfo.templateMode1 = 3;
        fs::remove(sitting + "/IMG_3.jpg");
        ASSERT_EQ(::mkfifo((sitting + "/IMG_3.jpg").c_str(), 0644), 0);
        EXPECT_FALSE(PrintCanvas(35));
        EXPECT_TRUE(Entries(pending).empty());
        canvas.templateInfo.templateMode1 = 1;
    }
    {
        // The printer settings, written after job.xml, cannot be written.
        PutCanvasInTable(45, canvas);
        SetAtomicFileSyncForTesting([](int fd, bool isFolder) {
            char target[PATH_MAX] = {};
            const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            const bool settings = !isFolder && n > 0 && std::string(target, std::size_t(n)).find("printersettings") != std::string::npos;
            return settings ? EIO : (::fsync(fd) == 0 ? 0 : errno);
        });
        EXPECT_FALSE(PrintCanvas(45));
        SetAtomicFileSyncForTesting(nullptr);
        EXPECT_TRUE(Entries(pending).empty());
    }
    EXPECT_TRUE(handler.PostProcessed().empty()); // no image counts as printed
    {
        JobPreview::window = nullptr;
        jobtest::StorePackage(1, { { 45, 1, 1 } }, "Portraits");
        EXPECT_FALSE(PrintCanvas(35));
        EXPECT_FALSE(PrintPackageAsXML(1));
        EXPECT_TRUE(Entries(pending).empty());
        EXPECT_EQ(gPrintJobMode, 0);
    }
}

// A write that fails with EIO for every file `part` ("<folder>/<name>",
// found in any folder of that name, under its temporary name too) while the
// object lives; folders and sidecars are flushed as usual.
class FailingPart {
public:
    explicit FailingPart(const std::string& part)
    {
        const std::size_t slash = part.rfind('/');
        const std::string folder = part.substr(0, slash + 1);
        const std::string name = part.substr(slash + 1);
        SetAtomicFileSyncForTesting([folder, name](int fd, bool isFolder) {
            char target[PATH_MAX] = {};
            const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            const std::string path(target, n > 0 ? std::size_t(n) : 0);
            const std::size_t at = path.rfind(folder);
            const bool failing = !isFolder && path.find("._") == std::string::npos && at != std::string::npos
                && path.find(name, at + folder.size()) != std::string::npos;
            return failing ? EIO : (::fsync(fd) == 0 ? 0 : errno);
        });
    }
    ~FailingPart() { SetAtomicFileSyncForTesting(nullptr); }
    FailingPart(const FailingPart&) = delete;
    FailingPart& operator=(const FailingPart&) = delete;
};

// Two stations writing into one pending folder at the same moment: every
// job of each arrives under a name of its own. Each station is this test
// run again as a process of its own, started together.
constexpr char kStationPendingVariable[] = "VORL_TEST_STATION_SERVER";

TEST_F(PrintJobFolders, TwoStationsWritingIntoOnePendingFolderLoseNoJob)
{
    constexpr int kJobsEach = 16;
    if (const char* shared = std::getenv(kStationPendingVariable)) {
        // One of the stations: ready, then all its jobs once told to go.
        const std::string server = shared;
        StoreAlias(server, kSpoolerFolderAliasID);
        vorltest::WriteFileBytes(server + "/ready-" + std::to_string(::getpid()), Bytes { '1' });
        for (int wait = 0; wait < 6000 && !fs::exists(server + "/go"); ++wait)
            ::usleep(5000);
        int written = 0;
        for (int i = 0; i < kJobsEach; ++i)
            written += PrintCanvas(35) ? 1 : 0;
        EXPECT_EQ(written, kJobsEach);
        return;
    }
    const std::string shared = filetest::MakeFolders(root + "/Shared Processor");
    const std::string sharedPending = shared + "/Jobs/Pending";
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int n = 0; n < 2; ++n) {
        auto station = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kStationPendingVariable), QString::fromStdString(shared));
        environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        station->setProcessEnvironment(environment);
        station->setStandardOutputFile(QString::fromStdString(root + "/station" + std::to_string(n) + ".out"));
        station->setStandardErrorFile(QString::fromStdString(root + "/station" + std::to_string(n) + ".err"));
        station->start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                       { QStringLiteral("--gtest_filter=PrintJobFolders.TwoStationsWritingIntoOnePendingFolderLoseNoJob") });
        ASSERT_TRUE(station->waitForStarted(30000));
        stations.push_back(std::move(station));
    }
    const auto readyCount = [&] {
        int ready = 0;
        for (const std::string& name : Entries(shared))
            ready += name.rfind("ready-", 0) == 0 ? 1 : 0;
        return ready;
    };
    for (int wait = 0; wait < 1200 && readyCount() < 2; ++wait)
        ::usleep(50000);
    ASSERT_EQ(readyCount(), 2);
    vorltest::WriteFileBytes(shared + "/go", Bytes { '1' });
    for (const auto& station : stations) {
        ASSERT_TRUE(station->waitForFinished(120000));
        EXPECT_EQ(station->exitCode(), 0);
    }
    const std::vector<std::string> jobs = Entries(sharedPending);
    EXPECT_EQ(jobs.size(), std::size_t(2 * kJobsEach));
    for (const std::string& job : jobs) {
        EXPECT_TRUE(std::regex_match(job, std::regex("job_num_.+_folder\\.vorljob"))) << job;
        EXPECT_NE(Strict(sharedPending + "/" + job + "/job.xml"), nullptr);
    }
}

// Images whose names MacRoman cannot spell (Cyrillic, Japanese, Arabic),
// or that hold the XML's own characters, print as jobs: each is copied
// under the name the job description gives it, which reads back whole.
TEST_F(PrintJobFolders, ImagesOfAnyNamePrintAsJobs)
{
    const char* const names[] = {
        "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2.jpg",         // Петров.jpg
        "\xE5\xB1\xB1\xE7\x94\xB0.jpg",                                   // 山田.jpg
        "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF.jpg",                           // أحمد.jpg
        "Ann & \"Bo\" <2>.jpg",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(pending);
        handler.ClearFileList();
        AddImage(name);
        ASSERT_TRUE(PrintCanvas(35));
        const std::string job = WrittenJob(pending);
        const auto description = Strict(job + "/job.xml");
        ASSERT_TRUE(description);
        const std::string described = Value(*description, "/data/image1/filepath");
        EXPECT_EQ(described, std::string("2013/Sitting12/") + name);
        EXPECT_EQ(vorltest::ReadFileBytes(job + "/Images/" + described), vorltest::ReadFileBytes(sitting + "/" + name));
        EXPECT_EQ(handler.PostProcessed(), std::vector<long> { 1 });
        handler.ForgetPrinted();
    }
    EXPECT_TRUE(alerts.Messages().empty());
}

// A job whose template holds a node and a graphic: a part of any job kind
// that cannot be written (the template, the node, the graphic, the
// chroma-key template, the package file, a package item's printer
// settings) fails the whole job, which leaves nothing in the pending folder
// and counts no image as printed.
TEST_F(PrintJobFolders, AnyPartNotWrittenFailsTheJob)
{
    const FSSpec savedNodes = gNodeFSSpec;
    const FSSpec savedGraphics = gOverlayFilesFSSpec;
    const std::string nodes = filetest::MakeFolders(root + "/Nodes");
    const std::string graphics = filetest::MakeFolders(root + "/Graphics");
    const std::string frames = filetest::MakeFolders(graphics + "/Frames");
    gNodeFSSpec = filetest::FolderSpec(nodes);
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
    const auto named = [](const std::string& name) {
        FSSpec file {};
        file.name[0] = UInt8(name.size());
        std::memcpy(file.name + 1, name.data(), name.size());
        return file;
    };
    const auto box = [](int left, int top, int right, int bottom) {
        return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
    };
    // The node "Badge" with an image place; the template T57 with an image
    // place, the node and the graphic "Gold.png".
    {
        std::unique_ptr<TImageObject> image(TImageObject::New(box(0, 0, 72, 72)));
        image->SetConstants();
        CList_AC objects;
        objects.InsertLast(image.get());
        jobtest::WriteTemplateFile(nodes + "/Badge", objects);
    }
    vorltest::WriteFileBytes(frames + "/Gold.png", Bytes { 'g', 'o', 'l', 'd' });
    {
        std::unique_ptr<TImageObject> image(TImageObject::New(box(10, 36, 200, 300)));
        auto node = std::make_unique<TNodeViewObject>();
        node->INodeViewObject(box(72, 72, 144, 144), named("Badge"), nullptr);
        std::unique_ptr<TFileOverlayObject> graphic(TFileOverlayObject::New(box(0, 0, 72, 72)));
        graphic->fGraphicFile = named("Gold.png");
        graphic->fCategory = TemplatePascalStr<32>("Frames");
        graphic->fOverlayKind = 1;
        CList_AC objects;
        for (TLayoutObject* object : std::initializer_list<TLayoutObject*> { image.get(), node.get(), graphic.get() }) {
            object->SetConstants();
            objects.InsertLast(object);
        }
        jobtest::WriteTemplateFile(fTemplates->Path() + "/T57", objects);
    }
    PutCanvasInTable(45, canvas);
    jobtest::StorePackage(1, { { 45, 1, 1 } }, "Portraits");

    enum class Kind { Canvas, KeyedCanvas, Package };
    struct Case {
        const char* part;
        Kind kind;
    };
    const Case cases[] = {
        { "/Templates/T57.xml", Kind::Canvas },
        { "/Nodes/Badge.xml", Kind::Canvas },
        { "/Graphics/Frames/Gold.png", Kind::Canvas },
        { "/CKTemplates/Beach/Sunset.xml", Kind::KeyedCanvas },
        { "/Packages/", Kind::Package },
        { "/Templates/T57.xml", Kind::Package },
        { "/printersettings.plist", Kind::Package },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        fs::remove_all(pending);
        preview.mode = 1;
        if (c.kind == Kind::KeyedCanvas)
            ASSERT_NE(ShowKeyedPage(6, "Sunset", 1), nullptr);
        // Every part is there when nothing fails.
        ASSERT_TRUE(c.kind == Kind::Package ? PrintPackageAsXML(1) : PrintCanvas(45));
        const std::vector<std::string> files = Files(WrittenJob(pending));
        EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                [&](const std::string& f) { return ("/" + f).find(c.part) != std::string::npos; }));
        fs::remove_all(pending);
        handler.ForgetPrinted();

        // The graphic's copy fails when the graphic cannot be read (a pipe
        // in its place); the other parts fail as they are flushed.
        const bool graphicFails = std::string(c.part).find("Gold") != std::string::npos;
        if (graphicFails) {
            fs::remove(frames + "/Gold.png");
            ASSERT_EQ(::mkfifo((frames + "/Gold.png").c_str(), 0644), 0);
        }
        {
            FailingPart failing(graphicFails ? std::string("(nothing)") : std::string(c.part));
            EXPECT_FALSE(c.kind == Kind::Package ? PrintPackageAsXML(1) : PrintCanvas(45));
        }
        EXPECT_TRUE(Entries(pending).empty());
        EXPECT_TRUE(handler.PostProcessed().empty());
        EXPECT_EQ(gPrintJobMode, 0);
        if (graphicFails) {
            fs::remove(frames + "/Gold.png");
            vorltest::WriteFileBytes(frames + "/Gold.png", Bytes { 'g', 'o', 'l', 'd' });
        }
    }
    gNodeFSSpec = savedNodes;
    gOverlayFilesFSSpec = savedGraphics;
}

// The processor is started after a job only when the print-server
// preferences ask for it: once, hidden.
TEST_F(PrintJobFolders, TheProcessorStartsAfterTheJobWhenAsked)
{
    ASSERT_TRUE(FindApplicationFolder());
    vorltest::UseUniqueBusNames();
    vorltest::SpoolerPeer peer;
    ASSERT_TRUE(PrintCanvas(35));
    vorltest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(peer.Starts().empty());

    getMyPrintServerPrefs()->autoLaunchSpoolerApp = 1;
    ASSERT_TRUE(PrintCanvas(35));
    ASSERT_TRUE(peer.WaitForStarts(1));
    EXPECT_EQ(peer.Starts(), std::vector<std::string> { "hidden" });
    EXPECT_EQ(Entries(pending).size(), 2u);
}

} // namespace
