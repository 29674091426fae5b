// The XML description of a page for the processor application: its size and
// layers read back as XML, the printer information property list beside it,
// the system printer's archived page setup, and the print handler's XML job.

#include "JobTestSupport.h"

#include "print/handlers/TVorlPrintHandler.h"
#include "print/view/PrintInfo.h"

#include "app/ViewClassRegistration.h"
#include "layout/LayoutFile.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "prefs/PreviewPrefs.h"
#include "print/PrintImageInfo.h"
#include "printers/MediaPrefs.h"
#include "printers/PersistentPageSetup.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/SmallPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "base/CBufferStream_AC.h"
#include "files/Folders.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"
#include "system/XmlDocument.h"

#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/RecordingAlertPresenter.h"

#include <QByteArray>
#include <QFile>

#include <map>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

std::string Documents()
{
    return StandardFolderPath(kDocumentsFolderType);
}

std::string PagePath()
{
    return Documents() + "/vorl.sample3.xml";
}

struct Layer {
    std::string type;
    int zindex { 0 };
    std::map<std::string, std::string> values; // child element -> text
};

struct Page {
    bool ok { false };
    bool landscape { false };
    std::string width, height;
    std::vector<Layer> layers;
};

std::string Text(const QString& text)
{
    return text.trimmed().toStdString();
}

// The written page, read as well-formed XML.
Page ReadPage()
{
    Page page;
    QFile file(QString::fromStdString(PagePath()));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no page at " << PagePath();
        return page;
    }
    XmlError error;
    const auto document = XmlDocument::FromData(file.readAll(), 0, &error);
    if (!document) {
        ADD_FAILURE() << "not well-formed: " << error.localizedDescription.toStdString();
        return page;
    }
    const XmlNode root = document->rootElement();
    EXPECT_EQ(root.name().toStdString(), "data");
    for (const XmlNode& orientation : root.children()) {
        if (orientation.kind() != XmlNode::Kind::Element)
            continue;
        page.landscape = orientation.name() == QStringLiteral("landscape");
        for (const XmlNode& child : orientation.children()) {
            if (child.kind() != XmlNode::Kind::Element)
                continue;
            if (child.name() == QStringLiteral("width"))
                page.width = Text(child.stringValue());
            else if (child.name() == QStringLiteral("height"))
                page.height = Text(child.stringValue());
            else if (child.name() == QStringLiteral("layer")) {
                Layer layer;
                for (const auto& [name, value] : child.attributes()) {
                    if (name == QStringLiteral("type"))
                        layer.type = value.toStdString();
                    else if (name == QStringLiteral("zindex"))
                        layer.zindex = value.toInt();
                }
                for (const XmlNode& item : child.children())
                    if (item.kind() == XmlNode::Kind::Element)
                        layer.values[item.name().toStdString()] = Text(item.stringValue());
                page.layers.push_back(layer);
            }
        }
    }
    page.ok = true;
    return page;
}

PlistValue ReadPrintInfo()
{
    QString error;
    PlistValue info = PlistValue::ReadFile(Documents() + "/printInfo.plist", &error);
    EXPECT_TRUE(info.isDictionary()) << error.toStdString();
    return info;
}

std::int64_t Number(const PlistValue& dictionary, const char* key)
{
    const PlistValue value = dictionary.value(QString::fromLatin1(key));
    EXPECT_FALSE(value.isNull()) << key;
    return value.toInteger(-999);
}

std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

class XmlPageTest : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        RegisterMacAppClasses();
        fSavedCanvas = getCurrentCanvas();
        fSavedStartupMode = getMyPreviewPrefs()->startupMode;
        short quantity = 1;
        getPrintImageInfoDoPrintQuantity(&quantity);
        fSavedQuantity = quantity;
        getMyPreviewPrefs()->startupMode = 1;
        SetCurrentCanvas(&canvas);
        // The image test companion is looked for in the test's application folder.
        vorltest::UseUniqueBusNames();
        fSavedAppVRefNum = appvRefNum;
        fSavedAppDirID = appDirID;
        FSSpec app {};
        ASSERT_EQ(PathToFSSpec(vorltest::TestApplicationFolder(), &app), noErr);
        appvRefNum = app.vRefNum;
        appDirID = GetFolderDirID(app);
    }
    void TearDown() override
    {
        appvRefNum = fSavedAppVRefNum;
        appDirID = fSavedAppDirID;
        SetCurrentCanvas(fSavedCanvas);
        getMyPreviewPrefs()->startupMode = fSavedStartupMode;
        setPrintImageInfoDoPrintQuantity(fSavedQuantity);
        JobFixture::TearDown();
    }

    // The objects, written as a template of the page size in points and
    // read back into the view (which then owns them).
    void UseTemplate(const std::vector<TLayoutObject*>& objects, int width = 360, int height = 504)
    {
        CList_AC list;
        for (TLayoutObject* object : objects)
            list.InsertLast(object);
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        header.pageWidth = width;
        header.pageHeight = height;
        header.widthInches = float(width) / 72;
        header.heightInches = float(height) / 72;
        header.resolution = 300;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, list);
        for (TLayoutObject* object : objects)
            delete object;
        stream.SetPosition(0);
        view.FreeFirstObjects(view.GetObjectList()->GetSize());
        ASSERT_EQ(view.ReadObjects(&stream), kPrintViewTemplateRead);
    }

    static TImageObject* Box(int left)
    {
        return TImageObject::New(CLongRect_AC(X2Fix(left), X2Fix(36), X2Fix(left + 60), X2Fix(120)));
    }

    static TTextObject* Text(const char* words)
    {
        TTextObject* text = TTextObject::New(CLongRect_AC(X2Fix(36), X2Fix(300), X2Fix(252), X2Fix(336)));
        text->fText = CStr255_AC(words);
        return text;
    }

    void WriteXml(short imageNumber, short mode)
    {
        canvas.templateInfo.templateMode1 = mode;
        view.WriteXMLFile(imageNumber, &canvas, nullptr);
    }

    std::string ImagePath(const std::string& name) const { return sitting + "/" + name; }

    vorltest::RecordingAlertPresenter alerts;

private:
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    SInt16 fSavedStartupMode { 1 };
    short fSavedQuantity { 1 };
    short fSavedAppVRefNum { 0 };
    long fSavedAppDirID { 0 };
};

TEST_F(XmlPageTest, PageSizeComesFromThePageInchesAtTheCanvasResolution)
{
    struct Case {
        int width, height;
        const char* pixelsWide;
        const char* pixelsHigh;
        bool landscape;
    };
    for (const Case& c : { Case { 432, 288, "1800", "1200", true }, Case { 288, 432, "1200", "1800", false } }) {
        SCOPED_TRACE(c.pixelsWide);
        UseTemplate({ Box(10) }, c.width, c.height);
        WriteXml(1, 1);
        const Page page = ReadPage();
        ASSERT_TRUE(page.ok);
        EXPECT_EQ(page.width, c.pixelsWide);
        EXPECT_EQ(page.height, c.pixelsHigh);
        EXPECT_EQ(page.landscape, c.landscape);
    }
}

TEST_F(XmlPageTest, OnlyImagesGraphicsAndTextsBecomeLayersAtTheirListIndex)
{
    TAttributeObject* attribute = TAttributeObject::New(CLongRect_AC(0, 0, X2Fix(360), X2Fix(504)));
    TBackColorObject* background = TBackColorObject::New(CLongRect_AC(0, 0, X2Fix(360), X2Fix(504)));
    UseTemplate({ Box(10), Box(90), attribute, background });
    WriteXml(1, 3);
    Page page = ReadPage();
    ASSERT_EQ(page.layers.size(), 2u);
    EXPECT_EQ(page.layers[0].type, "image");
    EXPECT_EQ(page.layers[0].zindex, 1);
    EXPECT_EQ(page.layers[0].values["filepath"], ImagePath("IMG_0001.JPG"));
    EXPECT_EQ(page.layers[1].zindex, 2);
    EXPECT_EQ(page.layers[1].values["filepath"], ImagePath("IMG_0002.JPG"));
    EXPECT_EQ(handler.GetCurrentFile(), 2) << "the last image placed is the current file";

    // A stamp takes its index but adds no layer; the text is a text box.
    TStampObject* stamp = TStampObject::New(CLongRect_AC(X2Fix(36), X2Fix(200), X2Fix(252), X2Fix(236)));
    UseTemplate({ Box(10), Box(90), stamp, Text("Class of 2026") });
    WriteXml(1, 3);
    page = ReadPage();
    ASSERT_EQ(page.layers.size(), 3u);
    EXPECT_EQ(page.layers[0].zindex, 1);
    EXPECT_EQ(page.layers[1].zindex, 2);
    EXPECT_EQ(page.layers[2].type, "textbox");
    EXPECT_EQ(page.layers[2].zindex, 4);
    EXPECT_EQ(page.layers[2].values["string"], "Class of 2026");
}

TEST_F(XmlPageTest, PlacesWithoutAnImageNameNoFileAndKeyModesUseTheFirstImage)
{
    UseTemplate({ Box(10), Box(90) });
    WriteXml(0, 1);
    Page page = ReadPage();
    ASSERT_EQ(page.layers.size(), 2u);
    EXPECT_EQ(page.layers[0].values["filepath"], "No File");
    EXPECT_EQ(page.layers[1].values["filepath"], "No File");

    for (SInt16 mode : { 5, 6 }) {
        SCOPED_TRACE(mode);
        getMyPreviewPrefs()->startupMode = mode;
        handler.SetCurrentFile(4);
        WriteXml(3, 3);
        page = ReadPage();
        ASSERT_EQ(page.layers.size(), 2u);
        EXPECT_EQ(page.layers[0].values["filepath"], ImagePath("IMG_0001.JPG"));
        EXPECT_EQ(page.layers[1].values["filepath"], ImagePath("IMG_0001.JPG"));
        EXPECT_EQ(handler.GetCurrentFile(), 4) << "the current file stays in the key modes";
    }
}

TEST_F(XmlPageTest, MarkupCharactersInTextsAndFileNamesStayWellFormed)
{
    const std::string name = "A&B.jpg";
    vorltest::WriteFileBytes(ImagePath(name), std::vector<unsigned char>(100, 7));
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(ImagePath(name), &file), noErr);
    handler.AddFileToList(file);
    ASSERT_EQ(handler.GetNumberOfFiles(), 9);

    UseTemplate({ Box(10), Text("Smith & <Sons>") });
    WriteXml(9, 1);
    Page page = ReadPage();
    ASSERT_TRUE(page.ok);
    ASSERT_EQ(page.layers.size(), 2u);
    EXPECT_EQ(FileName(page.layers[0].values["filepath"]), name);
    EXPECT_EQ(page.layers[1].values["string"], "Smith & <Sons>");
}

TEST_F(XmlPageTest, PrintInfoListsThePrinterAndItsDataKind)
{
    struct Case {
        short printerType;
        std::int64_t dataType;
    };
    const Case cases[] = { { 5, 32 }, { 6, 32 }, { 33, 32 }, { 23, 4 }, { 32, 4 }, { 36, 4 },
                           { 44, 4 }, { 30, 1 }, { 7, 2 },   { 9, 2 } };
    canvas.isMirror = 1;
    setPrintImageInfoDoPrintQuantity(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerType);
        setMyPrinterType(c.printerType);
        ASSERT_TRUE(view.WritePrintCenterDictonaryFile(&canvas));
        const PlistValue info = ReadPrintInfo();
        EXPECT_EQ(Number(info, "printer"), c.printerType);
        EXPECT_EQ(Number(info, "dataType"), c.dataType);
        EXPECT_EQ(Number(info, "resolution"), 300);
        EXPECT_EQ(Number(info, "isMirror"), 1);
        EXPECT_EQ(Number(info, "isColor"), 1);
        EXPECT_EQ(Number(info, "useColorSettings"), 1);
        EXPECT_EQ(Number(info, "useDualBuffer"), 0);
        EXPECT_EQ(Number(info, "dataSize"), 0);
        EXPECT_EQ(Number(info, "printQuantity"), 1) << "a print is at least one";
    }
    setPrintImageInfoDoPrintQuantity(3);
    ASSERT_TRUE(view.WritePrintCenterDictonaryFile(&canvas));
    EXPECT_EQ(Number(ReadPrintInfo(), "printQuantity"), 3);
}

TEST_F(XmlPageTest, PrintInfoCarriesTheModelsSettingsRecords)
{
    const myUpdColorAdjustInfo2 savedSony = gCurUpdR150ColorAdjSettings;
    const tMitsubishiSettings savedMitsubishi = gMitsubishiCPD90DSettings;
    const tShinkoPrinterSettings savedShinko = gShinko2145Settings;
    tNewCanvasSizesVersion14* noritsuCanvases = getThePrinterCanvas(30);
    const tNewCanvasSizesVersion14 savedNoritsuCanvas = noritsuCanvases[2];
    const tMediaTypePref savedMedia = getMyNoritsuMediaPrefs()->entries[3];

    // Sony UP-DR150: the record's header and the current values.
    myUpdColorAdjustInfo2& sony = gCurUpdR150ColorAdjSettings;
    sony.version = 7;
    sony.useThisSetting = 1;
    sony.useLaminationType = 2;
    for (int i = 0; i < 10; ++i)
        (sony.*kUpd2ValueRecords[i]).curVal = 10 + i;
    setMyPrinterType(9);
    ASSERT_TRUE(view.WritePrintCenterDictonaryFile(&canvas));
    PlistValue settings = ReadPrintInfo().value(QStringLiteral("sonyPrintSettings"));
    EXPECT_EQ(Number(settings, "version"), 7);
    EXPECT_EQ(Number(settings, "useThisSetting"), 1);
    EXPECT_EQ(Number(settings, "useLaminationType"), 2);
    const char* sonyKeys[] = { "red", "green", "blue", "dark", "light", "sharpness", "gamma", "lamination" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Number(settings, sonyKeys[i]), 10 + i) << sonyKeys[i];
    EXPECT_EQ(Number(settings, "printQty"), 19);

    // Noritsu: the media entry of the canvas's number in the Noritsu table.
    CopyCanvasString(noritsuCanvases[2].name, CStr255_AC("5x7"));
    tMediaTypePref& media = getMyNoritsuMediaPrefs()->entries[3];
    media = tMediaTypePref { 1, 2, 3, 4, 5, 6, 7, 8, {} };
    setMyPrinterType(30);
    ASSERT_TRUE(view.WritePrintCenterDictonaryFile(&canvas));
    settings = ReadPrintInfo().value(QStringLiteral("mediaSettings"));
    const char* mediaKeys[] = { "turnOn", "mediaType", "cutInHalf", "orientation", "surfaceIndex", "ribbonType",
                                "resizeMethod", "printMode" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Number(settings, mediaKeys[i]), i + 1) << mediaKeys[i];

    // Mitsubishi CP-D90D: the record's fields, the embedded colour values,
    // and 0 for the keys the record has no field for.
    tMitsubishiSettings& mitsubishi = gMitsubishiCPD90DSettings;
    mitsubishi.copies = 2;
    mitsubishi.density = 3;
    mitsubishi.sharpness = 4;
    mitsubishi.coefficient = 5;
    mitsubishi.offset = 6;
    mitsubishi.printMode = 7;
    mitsubishi.lamination = 8;
    mitsubishi.gamma = 9;
    mitsubishi.mirror = 1;
    for (int i = 0; i < 10; ++i)
        (mitsubishi.colorAdjust.*kUpdValueRecords[i]).curVal = 20 + i;
    setMyPrinterType(57);
    ASSERT_TRUE(view.WritePrintCenterDictonaryFile(&canvas));
    settings = ReadPrintInfo().value(QStringLiteral("mitsubishiSettings"));
    const std::pair<const char*, std::int64_t> mitsubishiValues[] = {
        { "numOfCopies", 2 }, { "density", 3 },     { "sharpness", 4 }, { "coefficient", 5 },
        { "offset", 6 },      { "printingMode", 7 }, { "adjustCurve", 0 }, { "lamination", 8 },
        { "gamma", 9 },       { "contrast", 0 },    { "mirror", 1 },    { "colorConversion", 0 },
        { "colorAdjustRed", 20 },       { "colorAdjustGreen", 21 },     { "colorAdjustBlue", 22 },
        { "colorAdjustDark", 23 },      { "colorAdjustLight", 24 },     { "colorAdjustSharpness", 25 },
        { "colorAdjustGamma", 26 },     { "colorAdjustLamination", 27 }, { "printQty", 29 },
    };
    for (const auto& [key, value] : mitsubishiValues)
        EXPECT_EQ(Number(settings, key), value) << key;

    // Shinko CHC-S2145: the colour values, the matte level and the mode.
    tShinkoPrinterSettings& shinko = gShinko2145Settings;
    shinko.colorAdjust.red.curVal = -3;
    shinko.colorAdjust.printQty.curVal = 4;
    shinko.matte = -12;
    shinko.printMode = 2;
    setMyPrinterType(40);
    ASSERT_TRUE(view.WritePrintCenterDictonaryFile(&canvas));
    settings = ReadPrintInfo().value(QStringLiteral("shinkoSettings"));
    EXPECT_EQ(Number(settings, "colorAdjustRed"), -3);
    EXPECT_EQ(Number(settings, "printQty"), 4);
    EXPECT_EQ(Number(settings, "matteLevel"), -12);
    EXPECT_EQ(Number(settings, "printMode"), 2);

    gCurUpdR150ColorAdjSettings = savedSony;
    gMitsubishiCPD90DSettings = savedMitsubishi;
    gShinko2145Settings = savedShinko;
    noritsuCanvases[2] = savedNoritsuCanvas;
    getMyNoritsuMediaPrefs()->entries[3] = savedMedia;
}

TEST_F(XmlPageTest, TheSystemPrinterLeavesItsArchivedPageSetupBesideThePrintInfo)
{
    const std::string data = Documents() + "/chooserDriver.data";
    UseTemplate({ Box(10) });
    setMyPrinterType(8);
    {
        vorltest::StderrCapture log;
        WriteXml(1, 1);
        EXPECT_NE(log.Text().find("Could not obtain persistent printer settings"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(data));
    EXPECT_TRUE(fs::exists(Documents() + "/printInfo.plist"));

    const QByteArray kept("\x00\x01page setup\xFF", 13);
    UserDefaults::standardUserDefaults().setObject(PlistValue(kept), kPersistentPrinterSettingsKey);
    WriteXml(1, 1);
    const std::vector<unsigned char> written = vorltest::ReadFileBytes(data);
    EXPECT_EQ(written, std::vector<unsigned char>(kept.begin(), kept.end()));
    UserDefaults::standardUserDefaults().removeObjectForKey(kPersistentPrinterSettingsKey);
}

// ---- The print handler's XML job ------------------------------------------------------------

class XmlJobTest : public XmlPageTest {
protected:
    void SetUp() override
    {
        XmlPageTest::SetUp();
        fSavedTemplates = gTemplateFSSpec;
        fTemplates = vorltest::TestRoot() + "/Templates";
        fs::create_directories(fTemplates);
        FSSpec folder {};
        ASSERT_EQ(PathToFSSpec(fTemplates, &folder), noErr);
        gTemplateFSSpec = FSSpec { folder.vRefNum, SInt32(GetFolderDirID(folder)), { 0 } };
        fPrintHandler.SetCanvas(&canvas);
        fPrintHandler.SetPrinterType(9);
    }
    void TearDown() override
    {
        gTemplateFSSpec = fSavedTemplates;
        XmlPageTest::TearDown();
    }

    TVorlPrintHandler fPrintHandler;
    std::string fTemplates;

private:
    FSSpec fSavedTemplates {};
};

TEST_F(XmlJobTest, WritesThePageOfTheCanvasTemplateWithoutTheSpooler)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("Kwelta_Image_test");
    WriteSheetTemplate(fTemplates + "/Sheet", 2);
    LinkTemplate(canvas, "Sheet");
    canvas.templateInfo.templateMode1 = 3;

    ASSERT_TRUE(fPrintHandler.CreateXMLFileForPrinting(5));
    Page page = ReadPage();
    ASSERT_EQ(page.layers.size(), 2u);
    // An all-images canvas starts at the first image.
    EXPECT_EQ(page.layers[0].values["filepath"], ImagePath("IMG_0001.JPG"));
    EXPECT_EQ(page.layers[1].values["filepath"], ImagePath("IMG_0002.JPG"));
    EXPECT_EQ(page.width, "1500");
    EXPECT_EQ(page.height, "2100");
    EXPECT_EQ(Number(ReadPrintInfo(), "printer"), 9);
    EXPECT_TRUE(peers.WaitForStarts("Kwelta_Image_test", 1));
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_TRUE(Names(images, true, true).empty());
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(XmlJobTest, AMissingTemplateOrTooFewMarkedImagesWriteNothing)
{
    LinkTemplate(canvas, "Gone");
    canvas.templateInfo.templateMode1 = 1;
    EXPECT_FALSE(fPrintHandler.CreateXMLFileForPrinting(1));
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "The template file could not be found." });

    WriteSheetTemplate(fTemplates + "/Sheet", 2);
    LinkTemplate(canvas, "Sheet");
    canvas.templateInfo.templateMode1 = 2;
    canvas.templateInfo.minNumOfMarkedRequired = 2;
    EXPECT_FALSE(fPrintHandler.CreateXMLFileForPrinting(1));
    EXPECT_FALSE(fs::exists(PagePath()));
    EXPECT_FALSE(fs::exists(Documents() + "/printInfo.plist"));
    EXPECT_TRUE(Names(jobs, true, true).empty());
}

} // namespace
