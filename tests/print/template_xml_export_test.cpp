// The XML of templates, nodes and chroma-key templates for the processor:
// the page header and its bytes, the layers of every object kind, what is
// written where (processor folders, job folder), the graphics copied along,
// the editor's save, and the conversion of the whole templates folder with
// its graphics mirror. Every file written is read back by a strict parser.

#include "print/TemplateXmlExport.h"
#include "print/PackageWindows.h"
#include "print/PackageXmlExport.h"
#include "print/JobTestSupport.h"
#include "print/MarkedSitting.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PackageEntries.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "files/TFile.h"
#include "base/CLongintList_AC.h"
#include "print/view/TemplatePageDrawing.h"
#include "print/view/TPrintView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaUtilities.h"
#include "jobexport/ProcessorSettings.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "layout/TemplateThumbnails.h"
#include "prefs/CurrentPrinter.h"
#include "printers/MediaPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "files/Files.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/XmlDocument.h"

#include "foundation/FileTestSupport.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The two escaped bytes are one UTF-8 character. They end the literal, because a hex escape would
// swallow any hex digits that came after it.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

// Fills in a Pascal name, with the length in name[0] and the characters behind it. Volume and
// folder stay zero; code that needs them, such as Canvas further down, sets them afterwards.
FSSpec Named(const std::string& name)
{
    FSSpec file {};
    file.name[0] = UInt8(name.size());
    std::memcpy(file.name + 1, name.data(), name.size());
    return file;
}

// A box in points: left, top, right, bottom.
CLongRect_AC Points(int left, int top, int right, int bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

// Returns the bytes unchanged. An XML parser turns "\r\n" into "\n", so checks of line ends have
// to look at this text and not at the parsed document.
std::string FileText(const std::string& path)
{
    const Bytes bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// One layer element: type, frame and zindex come from its attributes, the rest from its child
// elements. A stamp has both kinds of type: the attribute says "stamp" while values["type"] says
// "date". When an element name repeats, the last text stays.
struct Layer {
    std::string type, frame;
    int zindex { 0 };
    std::map<std::string, std::string> values; // element -> text (fixed lines too)
    std::string fontSize;
};

// What ReadXml found. The flag ok turns true only at the end of a complete parse, so a test can
// tell an empty page from a file that failed to parse.
struct Document {
    bool ok { false };
    std::string orientation;
    std::vector<std::string> order; // the elements under <data>, in order
    std::map<std::string, std::string> page;
    std::vector<Layer> layers;
};

std::string Trimmed(const QString& text)
{
    return text.trimmed().toStdString();
}

// The file read strictly (no recovery) by libxml2.
Document ReadXml(const std::string& path)
{
    Document document;
    if (!fs::exists(path)) {
        // The function returns a value, so it cannot use the fatal assertions. It records the
        // failure and returns a document whose ok is still false.
        ADD_FAILURE() << "no file " << path;
        return document;
    }
    const Bytes bytes = vorltest::ReadFileBytes(path);
    XmlError error;
    const auto parsed = XmlDocument::FromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), 0, &error);
    if (!parsed) {
        ADD_FAILURE() << path << " is no well-formed XML: " << error.localizedDescription.toStdString();
        return document;
    }
    const XmlNode root = parsed->rootElement();
    EXPECT_EQ(root.name().toStdString(), "data");
    for (const XmlNode& top : root.children()) {
        if (top.kind() != XmlNode::Kind::Element)
            continue;
        // Each element under the root is recorded, the type line included, so that tests can check
        // that it stands before the page.
        document.order.push_back(top.name().toStdString());
        if (top.name() == QStringLiteral("type"))
            continue;
        // Whatever element is not "type" is taken as the page, and its name is the orientation,
        // for instance "landscape".
        document.orientation = top.name().toStdString();
        for (const XmlNode& child : top.children()) {
            if (child.kind() != XmlNode::Kind::Element)
                continue;
            if (child.name() != QStringLiteral("layer")) {
                // Children that are not layers are the page's values, such as width or dpi. They
                // are trimmed, whereas the texts of layers are kept exactly as written so that
                // stray blanks show up.
                document.page[child.name().toStdString()] = Trimmed(child.stringValue());
                continue;
            }
            Layer layer;
            for (const auto& [name, value] : child.attributes()) {
                if (name == QStringLiteral("type"))
                    layer.type = value.toStdString();
                else if (name == QStringLiteral("frame"))
                    layer.frame = value.toStdString();
                else if (name == QStringLiteral("zindex"))
                    layer.zindex = value.toInt();
            }
            for (const XmlNode& item : child.children()) {
                if (item.kind() != XmlNode::Kind::Element)
                    continue;
                layer.values[item.name().toStdString()] = item.stringValue().toStdString();
                // The font element has its text in values like the others, but its size is an
                // attribute and is therefore kept in a field of its own.
                if (item.name() == QStringLiteral("font"))
                    for (const auto& [name, value] : item.attributes())
                        if (name == QStringLiteral("size"))
                            layer.fontSize = value.toStdString();
            }
            document.layers.push_back(layer);
        }
    }
    document.ok = true;
    return document;
}

// Builds an application folder tree, a processor folder setting and a job folder below the test
// root, and points the globals at them. Tests write layouts with Write, export them and read the
// results with ReadXml. Since the globals outlive a test, a derived fixture must call this SetUp
// first and this TearDown last.
class TemplateXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // TearDown restores these by position, so the order here and the indexes there must change
        // together.
        fSaved = { gTemplateFSSpec, gNodeFSSpec, gTemplateFSSpec2, gOverlayFilesFSSpec };
        // The setter returns the former drawer and serves as the getter here: setting null fetches
        // it and the next line puts it back at once.
        fSavedDrawer = setTemplatePageDrawer(nullptr);
        setTemplatePageDrawer(fSavedDrawer);
        fSavedCanvas = getCurrentCanvas();
        fSavedServer = *getMyPrintServerPrefs();
        root = vorltest::TestRoot() + "/xml";
        templates = filetest::MakeFolders(root + "/App/TEMPLATES FOLDER \xC6\x92");
        nodes = filetest::MakeFolders(root + "/App/NODES FOLDER \xC6\x92");
        ck = filetest::MakeFolders(root + "/App/CHROMAKEY TEMPLATES FOLDER \xC6\x92");
        graphics = filetest::MakeFolders(root + "/App/" + kGraphicsFolder);
        frames = filetest::MakeFolders(graphics + "/Frames");
        gTemplateFSSpec = filetest::FolderSpec(templates);
        gNodeFSSpec = filetest::FolderSpec(nodes);
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);

        // Just a path: the folder is not created here, so a test can conclude from its absence
        // that nothing was exported.
        processor = root + "/Processor";
        processorGraphics = processor + "/VORL/Graphics";
        SetProcessorSettings({});
        job = filetest::MakeFolders(root + "/job_num_1_folder.vorljob");
        SetCurrentJobFolder(QString::fromStdString(job));
        gPrintJobMode = 0;

        // The exporter takes its resolution from the current canvas. At 300 dpi one point is 300 /
        // 72 pixels, so 72 points become 300 pixels in the frames below.
        canvas.templateInfo.dpi = 300;
        SetCurrentCanvas(&canvas);
    }
    void TearDown() override
    {
        gPrintJobMode = 0;
        gWarn4InvalidObject = true;
        SetCurrentJobFolder(QString());
        // The current canvas points into this fixture, so it must be replaced before the fixture
        // is destroyed.
        SetCurrentCanvas(fSavedCanvas);
        *getMyPrintServerPrefs() = fSavedServer;
        setSavedLayoutExporter(nullptr);
        setTemplatePageDrawer(fSavedDrawer);
        gTemplateFSSpec = fSaved[0];
        gNodeFSSpec = fSaved[1];
        gTemplateFSSpec2 = fSaved[2];
        gOverlayFilesFSSpec = fSaved[3];
    }

    // The processor's preference suite: its templates folder under
    // `processor` and the given settings besides.
    void SetProcessorSettings(const std::map<std::string, std::string>& more)
    {
        // Every call writes the whole preference file anew, so settings of an earlier call are
        // gone unless they are given again. The entries of `more` are inserted last and thus
        // replace the two standard folders when they use the same key.
        PlistValue settings = PlistValue::Dictionary();
        settings.insert(QString::fromLatin1(key_vorlFolderTemplates), QString::fromStdString(processor + "/VORL/Templates"));
        settings.insert(QString::fromLatin1(key_vorlFolderGraphics), QString::fromStdString(processorGraphics));
        for (const auto& [key, value] : more)
            settings.insert(QString::fromStdString(key), QString::fromStdString(value));
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A fatal assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(config);
        fs::create_directories(config);
        ASSERT_TRUE(settings.WriteFile(std::string(config) + "/" + ProcessorSuiteIdentifier().toStdString() + ".plist"));
    }

    // A layout file of `width` x `height` inches (the objects are freed).
    static void Write(const std::string& path, std::vector<TLayoutObject*> objects, float width = 6, float height = 4)
    {
        // Takes over the objects and deletes them once they are written. An empty vector gives a
        // layout with a valid header and no objects.
        CList_AC list;
        for (TLayoutObject* object : objects) {
            object->SetConstants();
            list.InsertLast(object);
        }
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        // Page sizes are stored in points as well as inches: the default of 6 by 4 inches becomes
        // 432 by 288. The cast cuts off fractions of a point.
        header.pageWidth = SInt32(width * 72);
        header.pageHeight = SInt32(height * 72);
        header.widthInches = width;
        header.heightInches = height;
        header.resolution = 300;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, list);
        for (TLayoutObject* object : objects)
            delete object;
        vorltest::WriteFileBytes(path, Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()));
    }

    // The default box is 144 points square, which is 2 inches or 600 pixels at 300 dpi.
    static TImageObject* Image(int rotation = 0, CLongRect_AC box = Points(0, 0, 144, 144))
    {
        TImageObject* image = TImageObject::New(box);
        image->fImageRotation = float(rotation);
        return image;
    }
    // The box is 72 by 12 points, far wider than high, so that a swap of width and height on
    // turning is plain to see in the frame.
    static TTextObject* Text(const std::string& text, short rotation = 0)
    {
        TTextObject* object = TTextObject::New(Points(24, 48, 96, 60));
        object->fText = CStr255_AC(text.c_str());
        object->fRotation = rotation;
        object->fTextInfo.size = 12;
        return object;
    }
    // Refers to the node file by its name alone. The box runs from 72 to 144 points both ways,
    // hence the frame {{300, 300}, {300, 300}} at 300 dpi.
    static TLayoutObject* Node(const std::string& file)
    {
        auto* node = new TNodeViewObject;
        node->INodeViewObject(Points(72, 72, 144, 144), Named(file), nullptr);
        return node;
    }
    // Serves both overlay classes, which share these fields. The category is the same as the name
    // of the folder `frames`, and the export joins the two names, as in "Frames/Gold.png".
    template <class Overlay>
    static Overlay* Graphic(const std::string& name)
    {
        Overlay* overlay = Overlay::New(Points(0, 0, 72, 72));
        overlay->fGraphicFile = Named(name);
        overlay->fCategory = TemplatePascalStr<32>("Frames");
        overlay->fOverlayKind = 1;
        return overlay;
    }

    std::string Processed(const std::string& relative) const { return processor + "/VORL/" + relative; }

    std::string root, templates, nodes, ck, graphics, frames, processor, processorGraphics, job;
    tNewCanvasSizesVersion14 canvas {};
    vorltest::RecordingAlertPresenter alerts;

private:
    std::vector<FSSpec> fSaved;
    TemplatePageDrawer fSavedDrawer { nullptr };
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tPrintServerPrefs fSavedServer {};
};

// ---- The page ---------------------------------------------------------------------------------------

// The page header in pixels at the canvas's resolution (300 without a usable
// canvas), the line ends the processor's reader expects and the file's place
// in the processor's templates folder.
TEST_F(TemplateXml, ThePageHeaderInPixelsAndItsBytes)
{
    Write(templates + "/Card", { Image() });
    ASSERT_TRUE(WriteMyTemplateAsXMl(Named("Card")));
    const std::string path = Processed("Templates/Card.xml");
    const Document card = ReadXml(path);
    ASSERT_TRUE(card.ok);
    EXPECT_EQ(card.orientation, "landscape");
    // 6 x 300 = 1800 and 4 x 300 = 1200; the page is wider than high and so is landscape.
    EXPECT_EQ(card.page, (std::map<std::string, std::string> { { "width", "1800" }, { "height", "1200" },
                             { "widthinches", "6.000000" }, { "heightinches", "4.000000" }, { "dpi", "300.000000" } }));
    const std::string text = FileText(path);
    // A search from the end that may start only at position 0 tests whether the text begins with
    // this string. The line ends are mixed: the header has bare "\n", while the values end in
    // "\r\n".
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<data>\n\t<landscape>\n", 0), 0u);
    EXPECT_NE(text.find("\t<width>1800</width>\r\n"), std::string::npos);
    EXPECT_NE(text.find("zindex=\"1\"> \n"), std::string::npos);
    EXPECT_NE(text.find("\t\t<filepath>ImageFile</filepath>\r\n"), std::string::npos);
    // The file ends right after the closing tag, without a line end.
    EXPECT_EQ(text.substr(text.size() - std::strlen("\t</landscape>\n</data>")), "\t</landscape>\n</data>");

    struct Case {
        const char* what;
        bool withCanvas;
        short dpi;
        float width, height;
        const char* orientation;
        const char* pixelWidth;
        const char* dpiText;
    };
    // A square page is not wider than high and counts as portrait. Without a canvas, or with a
    // resolution of 0, 300 dpi is used: 6 x 300 = 1800. A usable resolution is taken as it is: 6 x
    // 150 = 900.
    for (const Case& c : { Case { "square page", true, 300, 4, 4, "portrait", "1200", "300.000000" },
                           Case { "no canvas", false, 0, 6, 4, "landscape", "1800", "300.000000" },
                           Case { "canvas of resolution 0", true, 0, 6, 4, "landscape", "1800", "300.000000" },
                           Case { "canvas of 150 dpi", true, 150, 6, 4, "landscape", "900", "150.000000" } }) {
        canvas.templateInfo.dpi = c.dpi;
        // Passing null makes no canvas current. The loop leaves the last case's setting behind,
        // and TearDown puts the former canvas back.
        SetCurrentCanvas(c.withCanvas ? &canvas : nullptr);
        Write(templates + "/Case", { Image() }, c.width, c.height);
        ASSERT_TRUE(WriteMyTemplateAsXMl(Named("Case"))) << c.what;
        const Document written = ReadXml(Processed("Templates/Case.xml"));
        EXPECT_EQ(written.orientation, c.orientation) << c.what;
        EXPECT_EQ(written.page.at("width"), c.pixelWidth) << c.what;
        EXPECT_EQ(written.page.at("dpi"), c.dpiText) << c.what;
    }
}

// ---- Layers -----------------------------------------------------------------------------------------

// Frames in pixels (a quarter-turned text swapped about its centre, an image
// turned -90 not), zindex counting objects that are not written, the fixed
// lines of stamps, and texts with XML's special characters.
TEST_F(TemplateXml, LayersOfEveryKind)
{
    TStampObject* stamp = TStampObject::New(Points(0, 200, 144, 220));
    stamp->fNumber = kDateStamp;
    stamp->fDateFormat = 1;
    stamp->fTextInfo.size = 24;
    // The same box as the one Text uses, so the frames of the turned text and the turned image can
    // be compared directly.
    TImageObject* image = Image(-90, Points(24, 48, 96, 60));
    // Five objects give four layers: the back colour in third place is not written but still uses
    // up its number, so the zindexes are 1, 2, 4 and 5.
    Write(templates + "/Layers", { Text("Turned", 90), image, TBackColorObject::New(Points(0, 0, 432, 288)), stamp,
                                   Text("Smith & <Sons>") });
    ASSERT_TRUE(WriteMyTemplateAsXMl(Named("Layers")));
    const Document written = ReadXml(Processed("Templates/Layers.xml"));
    ASSERT_EQ(written.layers.size(), 4u);

    const Layer& turned = written.layers[0];
    EXPECT_EQ(turned.type, "textbox");
    EXPECT_EQ(turned.zindex, 1);
    // Unturned, the box is 300 by 50 pixels at (100, 200), with its centre at (250, 225). Swapped
    // to 50 by 300 about that centre, it starts at 250 - 25 = 225 and 225 - 150 = 75.
    EXPECT_EQ(turned.frame, "{{225, 75}, {50, 300}}");
    EXPECT_EQ(turned.values.at("string"), "Turned");
    // Font sizes are written in pixels: 12 x 300 / 72 = 50. The stamp of 24 points below becomes
    // 100 in the same way.
    EXPECT_EQ(turned.fontSize, "50");
    EXPECT_EQ(turned.values.count("startx"), 0u);

    const Layer& placed = written.layers[1];
    EXPECT_EQ(placed.type, "image");
    EXPECT_EQ(placed.zindex, 2);
    // The image keeps the box as it was placed, although it is turned by a quarter as well.
    EXPECT_EQ(placed.frame, "{{100, 200}, {300, 50}}");
    EXPECT_EQ(placed.values.at("filepath"), "ImageFile");

    const Layer& date = written.layers[2];
    EXPECT_EQ(date.type, "stamp");
    EXPECT_EQ(date.zindex, 4);
    // This is the type element inside the layer, not the attribute of the same name checked above.
    EXPECT_EQ(date.values.at("type"), "date");
    EXPECT_EQ(date.values.at("format"), "longDate");
    EXPECT_EQ(date.fontSize, "100");

    EXPECT_EQ(written.layers[3].zindex, 5);
    // The parser has turned the escapes back into characters. Had the export written "&" or "<"
    // bare, the strict parse in ReadXml would have failed already.
    EXPECT_EQ(written.layers[3].values.at("string"), "Smith & <Sons>");

    const std::string text = FileText(Processed("Templates/Layers.xml"));
    EXPECT_NE(text.find("\t\t<type>date</type> \n\t\t<format>longDate</format> \n\t\t<font size=\"100\">"), std::string::npos);
    EXPECT_NE(text.find("\t<font size=\"50\">"), std::string::npos);
}

// Text printed from a saved template through the print view, upright and
// turned either way, and the same template written for the processor at the
// canvas's resolution: one font size throughout (the rounded one), the same
// length of text on paper at every turn, and the frame the station prints.
TEST_F(TemplateXml, TextPrintsAtOneSizeAtEveryTurnAndTheProcessorIsToldIt)
{
    struct Case {
        short points, dpi;
        // The cases fall on different sides of the rounding: 11 x 300 / 72 = 45.83 gives 46, 12 x
        // 334 / 72 = 55.67 gives 56, 9 x 300 / 72 = 37.5 goes up to 38, and 13 x 150 / 72 = 27.08
        // goes down to 27.
        int size; // points x dpi / 72, rounded
    };
    const Case cases[] = { { 11, 300, 46 }, { 12, 334, 56 }, { 9, 300, 38 }, { 13, 150, 27 } };
    // The pixels of the page that are not white: their bounding box.
    const auto ink = [](GWorldPtr page) {
        Rect bounds {};
        GetPortBounds(page, &bounds);
        PixMapHandle pixels = GetGWorldPixMap(page);
        const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
        // Starts inside out, so that the first inked pixel sets all four sides. A blank page
        // leaves left greater than right, which the assertion after the drawing catches.
        CRect_AC found(SHRT_MAX, SHRT_MAX, SHRT_MIN, SHRT_MIN);
        for (int y = 0; y < bounds.bottom - bounds.top; ++y) {
            // Rows are stepped by the pixel map's own row length, since a row may be longer than
            // its visible pixels. Each pixel takes four bytes, of which the first is left out of
            // the comparison with white.
            const UInt8* row = base + long(y) * GetPixRowBytes(pixels);
            for (int x = 0; x < bounds.right - bounds.left; ++x)
                if (row[4 * x + 1] != 255 || row[4 * x + 2] != 255 || row[4 * x + 3] != 255) {
                    found.left = std::min<short>(found.left, short(x));
                    // Right and bottom lie one past the last inked pixel, so a difference of two
                    // sides is a length in pixels.
                    found.right = std::max<short>(found.right, short(x + 1));
                    found.top = std::min<short>(found.top, short(y));
                    found.bottom = std::max<short>(found.bottom, short(y + 1));
                }
        }
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " pt at " + std::to_string(c.dpi) + " dpi");
        canvas.templateInfo.dpi = c.dpi;
        SetCurrentCanvas(&canvas);
        int lengths[3] = {};
        const short turns[] = { 0, 90, 270 };
        for (int t = 0; t < 3; ++t) {
            // 5 x 1.5 inches upright; turned, the box stands on its end.
            const bool turned = turns[t] != 0;
            // The box is 360 by 108 points upright and 108 by 360 turned, so the line of text has
            // the same 5 inches to run along at every turn and a change in length can only come
            // from the size.
            TTextObject* text = TTextObject::New(turned ? Points(24, 48, 132, 408) : Points(24, 48, 384, 156));
            text->fText = CStr255_AC("VORL Photo Station");
            text->fRotation = turns[t];
            text->fTextInfo.size = c.points;
            Write(templates + "/Sized", { text }, 6, 6);

            TPrintView view;
            view.DoPostCreate(nullptr);
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(templates + "/Sized", &file), noErr);
            // The print view reads the same saved file that the exporter reads further down, so
            // both sides of the comparison start from one layout.
            ASSERT_EQ(view.ReadObjects(file, true), kPrintViewTemplateRead);
            templateInfo info;
            GWorldPtr page = view.Draw4Printing(c.dpi, 1, &info, nullptr, CRect_AC(), false);
            ASSERT_NE(page, nullptr) << turns[t];
            const CRect_AC printed = ink(page);
            // The page belongs to the test and is disposed of once it has been measured and before
            // the next assertion, which could otherwise leave it behind.
            DisposeGWorld(page);
            ASSERT_LT(printed.left, printed.right) << turns[t];
            // Measures along the writing: a text turned by 90 or 270 runs down the page, so its
            // length is the height of the ink.
            lengths[t] = turned ? printed.bottom - printed.top : printed.right - printed.left;

            ASSERT_TRUE(WriteMyTemplateAsXMl(Named("Sized")));
            const Document written = ReadXml(Processed("Templates/Sized.xml"));
            ASSERT_EQ(written.layers.size(), 1u);
            EXPECT_EQ(written.layers[0].fontSize, std::to_string(c.size)) << turns[t];
            if (!turned) {
                // Each edge is rounded first and the sizes are differences of rounded edges. At
                // 334 dpi the edges 24 and 384 become 111 and 1781, giving a width of 1670; 48 and
                // 156 become 223 and 724, giving a height of 501.
                const auto at = [&c](int points) { return int(std::lround(points * double(c.dpi) / 72)); };
                const std::string frame = "{{" + std::to_string(at(24)) + ", " + std::to_string(at(48)) + "}, {"
                    + std::to_string(at(384) - at(24)) + ", " + std::to_string(at(156) - at(48)) + "}}";
                EXPECT_EQ(written.layers[0].frame, frame);
            }
        }
        // The turned copy takes only the text's own colour, not the softened
        // edge pixels: a pixel shorter at each end. A size apart is ten.
        EXPECT_NEAR(lengths[1], lengths[0], 3) << "turned 90";
        EXPECT_NEAR(lengths[2], lengths[0], 3) << "turned 270";
    }
}

// Nothing for a template without objects or an entry that is no layout; the
// page alone for a node or chroma-key template that cannot be read, the
// latter told to the operator.
TEST_F(TemplateXml, EmptyAndUnreadableLayouts)
{
    gWarn4InvalidObject = false; // the readers' own message for files that are no layouts
    // A proper layout file that merely has no objects, unlike the plain text file next to it; both
    // must be turned down.
    Write(templates + "/Empty", {});
    vorltest::WriteFileBytes(templates + "/Notes.txt", Bytes { 'h', 'e', 'l', 'l', 'o', '\n' });
    EXPECT_FALSE(WriteMyTemplateAsXMl(Named("Empty")));
    EXPECT_FALSE(WriteMyTemplateAsXMl(Named("Notes.txt")));
    EXPECT_FALSE(fs::exists(Processed("Templates/Empty.xml")));
    // The ending is added to the whole name and does not replace an ending already there, so this
    // is the path to look for.
    EXPECT_FALSE(fs::exists(Processed("Templates/Notes.txt.xml")));

    // No such node file was ever written. The export still reports success and leaves a
    // well-formed page without layers, and the operator is not told.
    EXPECT_TRUE(WriteMyNodeAsXMl(Named("Gone")));
    const Document node = ReadXml(Processed("Nodes/Gone.xml"));
    EXPECT_TRUE(node.ok);
    EXPECT_TRUE(node.layers.empty());
    EXPECT_TRUE(alerts.Messages().empty());

    const FSSpec missing = filetest::ItemSpec(ck, "Sunset");
    // The target path is taken below the job folder, as the read further down shows. The layout
    // does not exist, so there is a message, but the page is written all the same.
    EXPECT_TRUE(WriteCKTemplateAsXMlForPrinting(missing, "/Templates/CKTemplates/Beach/Sunset.xml", "/images/1.jpg"));
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Unable to ReadLayoutObjectsFromFileToList" });
    const Document keyed = ReadXml(job + "/Templates/CKTemplates/Beach/Sunset.xml");
    ASSERT_TRUE(keyed.ok);
    EXPECT_EQ(keyed.order.front(), "type");
    EXPECT_TRUE(keyed.layers.empty());
}

// A node placed twice gives two layers and its own file; a node inside a
// node file is not written; the job variants write into the job folder.
TEST_F(TemplateXml, NodesGoBesideTheirTemplates)
{
    Write(nodes + "/Inner", { Text("inner") });
    Write(nodes + "/Badge", { Text("badge"), Node("Inner") }, 2, 2);
    // The same node stands before and after the image, so the layers at positions 0 and 2 must
    // both refer to it.
    Write(templates + "/Card", { Node("Badge"), Image(), Node("Badge") });

    ASSERT_TRUE(WriteMyTemplateAsXMl(Named("Card")));
    const Document card = ReadXml(Processed("Templates/Card.xml"));
    ASSERT_EQ(card.layers.size(), 3u);
    for (std::size_t k : { 0u, 2u }) {
        EXPECT_EQ(card.layers[k].type, "node");
        EXPECT_EQ(card.layers[k].values.at("filepath"), "Badge.xml");
        EXPECT_EQ(card.layers[k].frame, "{{300, 300}, {300, 300}}");
    }
    const Document badge = ReadXml(Processed("Nodes/Badge.xml"));
    // Badge holds a text and a node, but only the text becomes a layer. Inner is therefore
    // referred to nowhere and gets no file of its own.
    ASSERT_EQ(badge.layers.size(), 1u);
    EXPECT_EQ(badge.layers[0].type, "textbox");
    // The node's page has its own size: 2 inches x 300 = 600 pixels, independent of the 6-inch
    // template around it.
    EXPECT_EQ(badge.page.at("width"), "600");
    EXPECT_FALSE(fs::exists(Processed("Nodes/Inner.xml")));

    // The same export into the job folder: the relative layout of Templates and Nodes stays the
    // same, only the folder above them changes.
    ASSERT_TRUE(WriteTemplateAsXMl(Named("Card")));
    EXPECT_EQ(ReadXml(job + "/Templates/Card.xml").layers.size(), 3u);
    EXPECT_EQ(ReadXml(job + "/Nodes/Badge.xml").layers.size(), 1u);
    EXPECT_FALSE(fs::exists(job + "/Nodes/Inner.xml"));
}

// Without a job folder, or with a templates setting that leaves no whole
// folder, nothing is written (never into the root folder), graphics neither.
TEST_F(TemplateXml, NoFolderToWriteIntoWritesNothing)
{
    vorltest::WriteFileBytes(frames + "/Gold.png", Bytes { 'g' });
    // The graphic is there so that a copy made to a wrong place would be noticed too.
    Write(templates + "/Card", { Image(), Graphic<TFileOverlayObject>("Gold.png") });
    // With an empty job folder, joining the paths would give "/Templates/Card.xml", a place in the
    // root folder; that is why the checks below look there.
    SetCurrentJobFolder(QString());
    gPrintJobMode = 1;
    EXPECT_FALSE(WriteTemplateAsXMl(Named("Card")));
    EXPECT_FALSE(fs::exists("/Templates/Card.xml"));
    EXPECT_FALSE(fs::exists("/Graphics/Frames/Gold.png"));

    gPrintJobMode = 0;
    // A path without a leading slash names no whole folder. This entry replaces the standard one,
    // because SetProcessorSettings inserts the extra settings last.
    SetProcessorSettings({ { key_vorlFolderTemplates, "VORL/Templates" } });
    EXPECT_FALSE(WriteMyTemplateAsXMl(Named("Card")));
    EXPECT_FALSE(fs::exists("/VORL/Templates/Card.xml"));
}

// ---- Graphics ---------------------------------------------------------------------------------------

// While a job is written the graphics go into its "Graphics" folder, a png
// with its psd; an existing copy stays; otherwise into the processor's
// graphics folder.
TEST_F(TemplateXml, GraphicsAreCopiedWhereTheProcessorLooks)
{
    vorltest::WriteFileBytes(frames + "/Gold.png", Bytes { 'g', 'o', 'l', 'd' });
    vorltest::WriteFileBytes(frames + "/Gold.psd", Bytes { 'p', 's', 'd' });
    vorltest::WriteFileBytes(frames + "/Silver.png", Bytes { 's', 'i', 'l' });
    filetest::MakeFolders(job + "/Graphics/Frames");
    // The copy in the job differs from the source in its content, so the test can tell whether it
    // was kept or overwritten.
    vorltest::WriteFileBytes(job + "/Graphics/Frames/Silver.png", Bytes { 'o', 'l', 'd' });
    Write(templates + "/Framed", { Graphic<TFileOverlayObject>("Gold.png"), Graphic<TTransparentOverlayObject>("Silver.png") });

    // With the mode set, the graphics belong to the job. Once it is back at 0, the same template
    // sends them to the processor's graphics folder.
    gPrintJobMode = 1;
    ASSERT_TRUE(WriteTemplateAsXMl(Named("Framed")));
    const Document framed = ReadXml(job + "/Templates/Framed.xml");
    ASSERT_EQ(framed.layers.size(), 2u);
    for (const Layer& layer : framed.layers) {
        EXPECT_EQ(layer.type, "graphic");
        EXPECT_EQ(layer.values.at("gravity"), "resize");
    }
    EXPECT_EQ(framed.layers[0].values.at("filepath"), "Frames/Gold.png");
    EXPECT_EQ(framed.layers[1].values.at("filepath"), "Frames/Silver.png");
    EXPECT_EQ(vorltest::ReadFileBytes(job + "/Graphics/Frames/Gold.png"), (Bytes { 'g', 'o', 'l', 'd' }));
    EXPECT_EQ(vorltest::ReadFileBytes(job + "/Graphics/Frames/Gold.psd"), (Bytes { 'p', 's', 'd' }));
    // Still the former content: a file that is already there is not copied again.
    EXPECT_EQ(vorltest::ReadFileBytes(job + "/Graphics/Frames/Silver.png"), (Bytes { 'o', 'l', 'd' }));
    EXPECT_FALSE(fs::exists(processorGraphics));

    gPrintJobMode = 0;
    ASSERT_TRUE(WriteMyTemplateAsXMl(Named("Framed")));
    EXPECT_EQ(vorltest::ReadFileBytes(processorGraphics + "/Frames/Gold.png"), (Bytes { 'g', 'o', 'l', 'd' }));
    // Here the source's content arrives, since this folder had no earlier copy to keep.
    EXPECT_EQ(vorltest::ReadFileBytes(processorGraphics + "/Frames/Silver.png"), (Bytes { 's', 'i', 'l' }));
    EXPECT_TRUE(fs::exists(processorGraphics + "/Frames/Gold.psd"));
    // The complete list of the folder: Silver has no psd beside it, and none may be made up for
    // it.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(processorGraphics + "/Frames"),
              (std::vector<std::string> { "Gold.png", "Gold.psd", "Silver.png" }));
}

// ---- The editor's save ------------------------------------------------------------------------------

// With 'Wxml' on a saved chroma-key template, template and node write their
// XML (the template its thumbnail too); with it off nothing is written.
TEST_F(TemplateXml, TheEditorsSaveWritesTheXmlWhenAsked)
{
    // Both hooks are global and are put back by TearDown, so the test need not clear them itself,
    // not even when an assertion ends it early.
    setSavedLayoutExporter(ExportSavedLayoutAsXml);
    setTemplatePageDrawer(DrawTemplatePageForThumbnail);
    const std::string beach = filetest::MakeFolders(ck + "/Beach");
    Write(beach + "/Sunset", { Image() });

    // Saves one image through an editor view of 432 by 288 points, a landscape page of 6 by 4
    // inches. The view is marked as changed before the save, as it would be after an operator's
    // edit.
    const auto save = [](OSType kind, const FSSpec& file) {
        TLayoutView view;
        view.SetViewSize(CLongPoint_AC(432, 288));
        TImageObject* image = Image();
        image->SetConstants();
        view.AddObject(image);
        view.SetLayoutInfo(false, file, kind, 72);
        view.SetChanged(true);
        view.doSave(file);
    };
    const FSSpec sunset = filetest::ItemSpec(beach, "Sunset");
    const std::string sunsetXml = Processed("Templates/CKTemplates/Beach/Sunset.xml");

    getMyPrintServerPrefs()->writeXmlJobFiles = 0;
    save(kChromaKeyLayoutType, sunset);
    // Not even the processor's folder may come into being; SetUp left it uncreated so that this
    // can be checked.
    EXPECT_FALSE(fs::exists(processor));

    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    save(kChromaKeyLayoutType, sunset);
    const Document keyed = ReadXml(sunsetXml);
    ASSERT_TRUE(keyed.ok);
    EXPECT_EQ(keyed.order, (std::vector<std::string> { "type", "landscape" }));
    // The XML declaration with its line end is 57 bytes long, so this says that the data element
    // follows it directly and that the type line comes before the page.
    EXPECT_EQ(FileText(sunsetXml).find("<data>\n\t<type>CKTemplateType</type>\n\t<landscape>\n"), 57u);
    EXPECT_EQ(keyed.layers.size(), 1u);

    save(kTemplateLayoutType, filetest::ItemSpec(templates, "Portrait"));
    EXPECT_EQ(ReadXml(Processed("Templates/Portrait.xml")).layers.size(), 1u);
    // The test owns the picture it gets and has to release it. The check for null is not fatal, so
    // the release needs its own condition.
    PicHandle thumbnail = getThumbnailFromTemplateFile(Named("Portrait"));
    EXPECT_NE(thumbnail, nullptr);
    if (thumbnail)
        KillPicture(thumbnail);

    save(kNodeLayoutType, filetest::ItemSpec(nodes, "Corner"));
    EXPECT_EQ(ReadXml(Processed("Nodes/Corner.xml")).layers.size(), 1u);
}

// ---- Converting the templates folder ----------------------------------------------------------------

class ConvertAllTemplates : public TemplateXml {
protected:
    // Adds to the base fixture what a conversion must deal with: two real templates, a text file
    // and a folder that are no templates, an empty graphics folder, and a mirror with an old file
    // in it.
    void SetUp() override
    {
        TemplateXml::SetUp();
        directory = root + "/Processor Directory";
        mirror = root + "/Mirror";
        // Replaces the settings the base SetUp wrote; the graphics key given here overrides the
        // standard graphics folder with the mirror.
        SetProcessorSettings({ { prefVorlDirectoryPath, directory }, { key_vorlFolderGraphics, mirror } });
        Write(templates + "/Alpha", { Image() });
        Write(templates + "/Beta", { Text("beta") });
        vorltest::WriteFileBytes(templates + "/Read Me.txt", Bytes { 'x', '\n' });
        filetest::MakeFolders(templates + "/Archive");
        vorltest::WriteFileBytes(frames + "/Gold.png", Bytes { 'g' });
        filetest::MakeFolders(graphics + "/CUT-OUT FILES");
        // Content that the graphics folder does not have, so that its absence after the conversion
        // shows a full replacement, and its presence after a failed one shows that the mirror was
        // kept.
        filetest::MakeFolders(mirror + "/Old");
        vorltest::WriteFileBytes(mirror + "/Old/stale.png", Bytes { 's' });
    }

    // Every path under `folder`, relative to it, sorted.
    static std::vector<std::string> Tree(const std::string& folder)
    {
        // Folders are listed as well as files, so an empty folder counts in a comparison. The
        // iterator gives entries in no fixed order, hence the sorting.
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            paths.push_back(fs::relative(entry.path(), folder).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string directory, mirror;
};

// The package window's command: every template into the processor's
// directory, which stays the job folder, the graphics folder mirrored whole,
// the readers' warnings off meanwhile, and the folder written told.
TEST_F(ConvertAllTemplates, EveryTemplateAndTheGraphicsMirror)
{
    gWarn4InvalidObject = true;
    EXPECT_EQ(ConvertAllTemplatesAndTell().toStdString(), directory);
    // The conversion turns the warnings off while it runs, so this checks that it turns them on
    // again.
    EXPECT_TRUE(gWarn4InvalidObject);
    EXPECT_TRUE(alerts.Messages().empty());
    // Neither "Read Me.txt" nor the folder "Archive" leaves a trace in the output.
    EXPECT_EQ(Tree(directory + "/Templates"), (std::vector<std::string> { "Alpha.xml", "Beta.xml" }));
    EXPECT_EQ(ReadXml(directory + "/Templates/Beta.xml").layers.size(), 1u);
    EXPECT_EQ(currentJobFolder().toStdString(), directory);
    // Equal trees mean that the old file is gone and that the empty "CUT-OUT FILES" folder was
    // mirrored too.
    EXPECT_EQ(Tree(mirror), Tree(graphics));
    EXPECT_EQ(vorltest::ReadFileBytes(mirror + "/Frames/Gold.png"), Bytes { 'g' });
    const auto panels = alerts.Panels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].message, "Files Saved in [" + directory + "/Templates(Nodes)]");
    EXPECT_EQ(panels[0].button, "OK");
    EXPECT_TRUE(Tree(mirror).size() > 0 && !fs::exists(mirror + "/Old"));
    // Nothing but the mirror is left beside it.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(root), (std::vector<std::string> { "App", "Mirror", "Processor Directory",
                                                                                "job_num_1_folder.vorljob" }));
}

// The operator converts from the package window: its button runs the same
// conversion and tells the folder written.
TEST_F(ConvertAllTemplates, ThePackageWindowsButtonConverts)
{
    TWindow* window = NewTemplateWindow(1380, nullptr);
    ASSERT_NE(window, nullptr);
    window->Open();
    std::string why;
    // The control is found by its four-character identifier in the open window. When the click
    // cannot be made, `why` holds the reason for the message.
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("cnvt")), &why)) << why;
    window->Close();
    EXPECT_EQ(Tree(directory + "/Templates"), (std::vector<std::string> { "Alpha.xml", "Beta.xml" }));
    EXPECT_EQ(Tree(mirror), Tree(graphics));
    const auto panels = alerts.Panels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].message, "Files Saved in [" + directory + "/Templates(Nodes)]");
}

// A graphics setting that names the station's own graphics folder, a folder
// holding it, the home folder or the root is refused and nothing is deleted;
// a copy that fails leaves the old mirror whole.
TEST_F(ConvertAllTemplates, AMirrorThatWouldDestroyFilesIsRefused)
{
    const std::string home = vorltest::TestHome();
    // A file to watch: if the home folder were cleared as a mirror target, this would vanish.
    vorltest::WriteFileBytes(home + "/keep.txt", Bytes { 'k' });
    // Covers every relation to the source: the folder itself, one above it, one inside it, and two
    // places that hold far more than graphics. Replacing any of them would delete files that are
    // not a mirror.
    for (const std::string& destination : { graphics, root + "/App", home, std::string("/"), graphics + "/Frames" }) {
        SetProcessorSettings({ { prefVorlDirectoryPath, directory }, { key_vorlFolderGraphics, destination } });
        vorltest::StderrCapture log;
        convertAllMyTemplateFiles();
        EXPECT_NE(log.Text().find("graphics mirror refused"), std::string::npos) << destination;
        EXPECT_TRUE(fs::exists(frames + "/Gold.png")) << destination;
        EXPECT_TRUE(fs::exists(home + "/keep.txt")) << destination;
        EXPECT_TRUE(fs::exists(templates + "/Alpha")) << destination;
    }

    const std::vector<std::string> before = Tree(mirror);
    // A named pipe is no regular file and makes the copying fail partway. The destination is an
    // acceptable one again, so this time the failure comes from the copy and not from the refusal.
    ASSERT_EQ(::mkfifo((graphics + "/Frames/pipe").c_str(), 0600), 0);
    SetProcessorSettings({ { prefVorlDirectoryPath, directory }, { key_vorlFolderGraphics, mirror } });
    convertAllMyTemplateFiles();
    EXPECT_EQ(Tree(mirror), before);
    EXPECT_EQ(vorltest::ReadFileBytes(mirror + "/Old/stale.png"), Bytes { 's' });
    // A conversion that breaks off must also clear away its unfinished copy, so nothing new may
    // stand beside the mirror.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(root), (std::vector<std::string> { "App", "Mirror", "Processor Directory",
                                                                                "job_num_1_folder.vorljob" }));
}

} // namespace

namespace {

// The package files the package window writes for the processor: each
// item's template line and output element, its template exported beside
// them, and the window's button that writes them all.
class PackageXml : public TemplateXml {
protected:
    static constexpr short kType = 9;
    static constexpr short kDnpType = 45;
    static constexpr short kPrintToFileType = 25;

    void SetUp() override
    {
        TemplateXml::SetUp();
        // The canvas tables are shared by the process and the tests write into them directly, so
        // each table used here is copied whole and TearDown copies it back.
        for (short type : { kType, kDnpType, kPrintToFileType })
            fSavedTables[type].assign(getThePrinterCanvas(type), getThePrinterCanvas(type) + kCanvasesPerTable);
        fSavedDnpMedia = *getMyMediaPrefsForPrinterType(kDnpType);
        packages = root + "/Packages";
        SetProcessorSettings({ { key_vorlFolderPackages, packages } });
        // Deletes from the end until none is left, so each test can store its packages from number
        // 1.
        while (GetNumberOfPackages() > 0)
            DeletePackage(GetNumberOfPackages());
    }
    void TearDown() override
    {
        while (GetNumberOfPackages() > 0)
            DeletePackage(GetNumberOfPackages());
        for (const auto& [type, table] : fSavedTables)
            std::copy(table.begin(), table.end(), getThePrinterCanvas(type));
        *getMyMediaPrefsForPrinterType(kDnpType) = fSavedDnpMedia;
        // Comes last, because it undoes the globals on which the base SetUp, and thus everything
        // built on it, rests.
        TemplateXml::TearDown();
    }

    // Canvas `index` of the printer type with print mode `mode`, linked to
    // `templateName`.
    void Canvas(short index, short mode, const std::string& templateName, short type = kType)
    {
        // Canvas numbers count from 1 while the table counts from 0, so canvas 1 is entry 0.
        tNewCanvasSizesVersion14& entry = getThePrinterCanvas(type)[index - 1];
        entry.useCanvas = 1;
        entry.templateInfo.templateMode1 = mode;
        entry.templateInfo.dpi = 300;
        entry.templateInfo.templateFile = Named(templateName);
        // Named leaves volume and folder at zero; the canvas's link needs both, and they are those
        // of the templates folder.
        entry.templateInfo.templateFile.vRefNum = gTemplateFSSpec.vRefNum;
        entry.templateInfo.templateFile.parID = gTemplateFSSpec.parID;
    }

    static std::string Read(const std::string& path)
    {
        const Bytes bytes = vorltest::ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string packages;

private:
    std::map<short, std::vector<tNewCanvasSizesVersion14>> fSavedTables;
    tDefaultMediaTypePref fSavedDnpMedia {};
};

// One package of one item: the header, the three values, the template line,
// the output element, the template exported, and the canvas current before
// current again.
TEST_F(PackageXml, OneItemWithItsTemplateAndOutput)
{
    Write(templates + "/T57", { Image() }, 7, 5);
    Canvas(1, 2, "T57");
    // An item names a printer type, a canvas number and a quantity; here canvas 1 is printed
    // twice, which returns as <quantity>2</quantity>.
    jobtest::StorePackage(1, { { kType, 1, 2, {} } }, "Portraits");
    EXPECT_EQ(TPackageWindow::WritePackageToXML(1), noErr);

    // The file name is PLU code, underscore and package name. Without a code it starts with the
    // underscore, whereas the text inside says "noPLUCode".
    const std::string text = Read(packages + "/_Portraits.xml");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<data type=\"VORL_Package\" "
                         "version=\"1.0\" name=\"Portraits\" plucode=\"noPLUCode\">\n", 0), 0u) << text;
    EXPECT_NE(text.find("\t<plucode>noPLUCode</plucode>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t<copies>1</copies>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t<price>0.000000</price>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t<template id=\"layout1\">\n\t\t<filepath>T57.xml</filepath>\n\t</template>\n"), std::string::npos);
    EXPECT_NE(text.find("<whattoprint>marked</whattoprint>"), std::string::npos);
    EXPECT_NE(text.find("<quantity>2</quantity>"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "</data>");
    EXPECT_TRUE(ReadXml(packages + "/_Portraits.xml").ok);
    EXPECT_TRUE(ReadXml(Processed("Templates/T57.xml")).ok);
    // The export makes the item's canvas current while it works and must hand back the one that
    // was there before.
    EXPECT_EQ(getCurrentCanvas(), &canvas);
}

// Print modes 2, 4 and 1 print marked, marked (kept) and current; a missing
// template keeps its line, exports nothing and is logged.
TEST_F(PackageXml, PrintModesAndAMissingTemplate)
{
    Write(templates + "/A", { Image() });
    Canvas(1, 2, "A");
    Canvas(2, 4, "Missing");
    Canvas(3, 1, "A");
    jobtest::StorePackage(1, { { kType, 1, 1, {} }, { kType, 2, 1, {} }, { kType, 3, 1, {} } }, "Three", "P1");
    vorltest::StderrCapture log;
    EXPECT_EQ(TPackageWindow::WritePackageToXML(1), noErr);
    const std::string text = Read(packages + "/P1_Three.xml");
    std::vector<std::string> modes;
    // Collects the values in the order of the items; 13 is the length of "<whattoprint>", so the
    // text runs from there to the next "<".
    for (std::size_t at = text.find("<whattoprint>"); at != std::string::npos; at = text.find("<whattoprint>", at + 1))
        modes.push_back(text.substr(at + 13, text.find('<', at + 13) - at - 13));
    EXPECT_EQ(modes, (std::vector<std::string> { "marked", "marked", "current" }));
    EXPECT_NE(text.find("<filepath>Missing.xml</filepath>"), std::string::npos);
    EXPECT_NE(log.Text().find("Could not find template file: Missing"), std::string::npos);
    EXPECT_FALSE(fs::exists(Processed("Templates/Missing.xml")));
    EXPECT_TRUE(ReadXml(packages + "/P1_Three.xml").ok);
}

// A pass-print canvas tells the processor its ferrotab prefixes, when the
// edition preferences have any.
TEST_F(PackageXml, PassPrintAddsTheFerrotabPrefixes)
{
    // These preferences are not among those the fixture saves, so the test puts them back itself
    // at its end.
    const CStr63_AC saved = getMyKestrovanePrefs()->ferrotabprefixes;
    Canvas(1, 1, "Missing");
    getThePrinterCanvas(kType)[0].templateInfo.pageOrientation = kCanvasPassPrinting;
    jobtest::StorePackage(1, { { kType, 1, 1, {} } }, "Pass");
    // Runs once without and once with prefixes. Both elements must appear or stay away together,
    // which is why each search is compared with whether the prefixes are empty.
    for (const std::string& prefixes : { std::string(), std::string("AB") }) {
        getMyKestrovanePrefs()->ferrotabprefixes = CStr63_AC(prefixes.c_str());
        EXPECT_EQ(TPackageWindow::WritePackageToXML(1), noErr);
        const std::string text = Read(packages + "/_Pass.xml");
        EXPECT_EQ(text.find("<isferrotabprint>YES</isferrotabprint>") != std::string::npos, !prefixes.empty()) << prefixes;
        EXPECT_EQ(text.find("<ferrotabprefixes>AB</ferrotabprefixes>") != std::string::npos, !prefixes.empty()) << prefixes;
    }
    getMyKestrovanePrefs()->ferrotabprefixes = saved;
}

using jobtest::MarkedSitting;

// The job folder's package file: its own name, the template exported into
// the job, the package told to the input handler and the marked images
// post-processed.
TEST_F(PackageXml, TheJobFolderVariant)
{
    Write(templates + "/T57", { Image() }, 7, 5);
    Canvas(1, 2, "T57");
    jobtest::StorePackage(1, { { kType, 1, 2, {} } }, "Portraits");
    MarkedSitting sitting(3, 2);
    // The job variant writes into the job folder, the template export included.
    gPrintJobMode = 1;
    EXPECT_TRUE(WritePackageToXML(1));
    const std::string text = Read(job + "/Packages/Portraits.noPLUCode.xml");
    EXPECT_NE(text.find("<filepath>T57.xml</filepath>"), std::string::npos);
    EXPECT_TRUE(ReadXml(job + "/Packages/Portraits.noPLUCode.xml").ok);
    EXPECT_TRUE(ReadXml(job + "/Templates/T57.xml").ok);
    CStr255_AC name;
    sitting.GetPackageName(name);
    EXPECT_EQ(name.ToUtf8(), "Portraits");
    EXPECT_EQ(sitting.GetPackageNoToPrint(), 1);
    // The sitting is built with 3 and 2, and exactly images 1 and 2 are post-processed, in that
    // order.
    EXPECT_EQ(sitting.PostProcessed(), (std::vector<long> { 1, 2 }));
    EXPECT_EQ(getCurrentCanvas(), &canvas);
}

// Names become one file name: "/" as ":"; quotes and "&" read back whole.
TEST_F(PackageXml, NamesAreOneFileAndReadBackWhole)
{
    jobtest::StorePackage(1, {}, "A/B");
    jobtest::StorePackage(2, {}, "5\"x7\" Set", "A&B");
    EXPECT_EQ(TPackageWindow::WritePackageToXML(1), noErr);
    EXPECT_EQ(TPackageWindow::WritePackageToXML(2), noErr);
    EXPECT_TRUE(fs::exists(packages + "/_A:B.xml"));
    // Quotes and "&" stay as they are in a file name; only the slash would split it into folders
    // and is replaced.
    const Bytes bytes = vorltest::ReadFileBytes(packages + "/A&B_5\"x7\" Set.xml");
    const auto parsed = XmlDocument::FromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), 0);
    ASSERT_NE(parsed, nullptr);
    std::map<std::string, std::string> attributes;
    for (const auto& [key, value] : parsed->rootElement().attributes())
        attributes[key.toStdString()] = value.toStdString();
    // Inside the file the same characters would end the attribute or break the parse, so reading
    // them back whole proves that they were escaped.
    EXPECT_EQ(attributes["name"], "5\"x7\" Set");
    EXPECT_EQ(attributes["plucode"], "A&B");
}

// The window's button: the chroma-key templates one category deep, every
// package, the readers' warnings on again, and the folder written told; a
// packages folder that cannot be written shows the file error instead.
TEST_F(PackageXml, TheWindowsButtonExportsEverything)
{
    filetest::MakeFolders(ck + "/Beach");
    Write(ck + "/Beach/Sunset", { Image() });
    // Three things the export has to pass over: a file ending in ".ck" beside its template, a
    // hidden file, and a template that lies directly in the chroma-key folder and not in a
    // category.
    vorltest::WriteFileBytes(ck + "/Beach/Sunset.ck", Bytes { 'c' });
    Write(ck + "/Beach/.hidden", { Image() });
    Write(ck + "/Top", { Image() });
    jobtest::StorePackage(1, {}, "Portraits");
    gWarn4InvalidObject = true;

    TWindow* window = NewTemplateWindow(1380, nullptr);
    ASSERT_NE(window, nullptr);
    window->Open();
    std::string why;
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("sxml")), &why)) << why;
    EXPECT_TRUE(gWarn4InvalidObject);
    EXPECT_TRUE(fs::exists(packages + "/_Portraits.xml"));
    std::vector<std::string> exported;
    for (const auto& entry : fs::recursive_directory_iterator(Processed("Templates/CKTemplates")))
        exported.push_back(fs::relative(entry.path(), Processed("Templates/CKTemplates")).string());
    std::sort(exported.begin(), exported.end());
    // The list holds folders too, so "Beach" stands beside its one exported template.
    EXPECT_EQ(exported, (std::vector<std::string> { "Beach", "Beach/Sunset.xml" }));
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "Files Saved in [" + packages + "]");
    EXPECT_TRUE(alerts.Messages().empty());

    fs::remove_all(packages);
    // A plain file now occupies the folder's path, so the folder cannot be created and the export
    // must fail.
    vorltest::WriteFileBytes(packages, Bytes { 'x' });
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("sxml")), &why)) << why;
    window->Close();
    // The presenter keeps counting over both clicks: still one panel means that the second click
    // claimed no success.
    EXPECT_EQ(alerts.Panels().size(), 1u);
    EXPECT_FALSE(alerts.Messages().empty());
}

// A DNP item: the canvas's media entry gives the output's size, printer,
// paper and cut; the item of a job also writes the job's printer settings.
TEST_F(PackageXml, ADnpItemCarriesItsMediaAndItsJobsPrinterSettings)
{
    Write(templates + "/T57", { Image() }, 7, 5);
    Canvas(1, 2, "T57", kDnpType);
    CopyCanvasString(getThePrinterCanvas(kDnpType)[0].name, CStr255_AC("5x7"));
    // The 3 given here returns as the media type, both in the output element and in the job's
    // printer settings.
    getMyMediaPrefsForPrinterType(kDnpType)->entries[1] = tMediaTypePref { 1, 3, 2, 0, 0, 0, 0, 0, {} };
    // An empty package in front makes the tested one number 2, so an export that took the first
    // package would be noticed.
    jobtest::StorePackage(1, {}, "Other");
    jobtest::StorePackage(2, { { kDnpType, 1, 2, {} } }, "Portraits");

    EXPECT_EQ(TPackageWindow::WritePackageToXML(2), noErr);
    const std::string text = Read(packages + "/_Portraits.xml");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<data type=\"VORL_Package\" "
                         "version=\"1.0\" name=\"Portraits\" plucode=\"noPLUCode\">\n", 0), 0u) << text;
    const std::string output = "\t<template id=\"layout1\">\n\t\t<filepath>T57.xml</filepath>\n\t</template>\n"
                               "\t<output size=\"{1920,1088}\">\n"
                               "\t\t<whattoprint>marked</whattoprint>\n"
                               "\t\t<quantity>2</quantity>\n"
                               "\t\t<layout1 type=\"node\"/>\n"
                               "\t\t<destination type=\"printer\" name=\"DNP DS40\">\n"
                               "\t\t\t<copies>2</copies>\n"
                               "\t\t\t<papersize>dnp5x7</papersize>\n"
                               "\t\t\t<cut>dnpMedia5x7cut5x3.5</cut>\n"
                               "\t\t\t<mediaType>3</mediaType>\n"
                               "\t\t\t<cutInHalf>2</cutInHalf>\n"
                               "\t\t\t<printer>45</printer>\n"
                               "\t\t\t<filepath>printersettings.plist</filepath>\n"
                               "\t\t</destination>\n"
                               "\t</output>\n"
                               "</data>";
    // If the text were shorter, the subtraction below would wrap around and substr would throw, so
    // the length is asserted first.
    ASSERT_GE(text.size(), output.size());
    EXPECT_EQ(text.substr(text.size() - output.size()), output);
    EXPECT_TRUE(ReadXml(Processed("Templates/T57.xml")).ok);
    EXPECT_FALSE(fs::exists(job + "/printersettings.plist")) << "the window's export writes no job settings";
    EXPECT_EQ(getCurrentCanvas(), &canvas);

    MarkedSitting sitting(2, 1);
    gPrintJobMode = 1;
    EXPECT_TRUE(WritePackageToXML(2));
    EXPECT_TRUE(ReadXml(job + "/Packages/Portraits.noPLUCode.xml").ok);
    QString error;
    const PlistValue settings = PlistValue::ReadFile(job + "/printersettings.plist", &error);
    ASSERT_TRUE(settings.isDictionary()) << error.toStdString();
    // The fallback of -1 is none of the expected values, so an absent key fails the comparison and
    // cannot pass by chance.
    EXPECT_EQ(settings.value(QStringLiteral("printer")).toInteger(-1), kDnpType);
    EXPECT_EQ(settings.value(QStringLiteral("width")).toInteger(-1), 1920);
    EXPECT_EQ(settings.value(QStringLiteral("height")).toInteger(-1), 1088);
    EXPECT_EQ(settings.value(QStringLiteral("mediaSettings")).value(QStringLiteral("mediaType")).toInteger(-1), 3);
    EXPECT_EQ(sitting.PostProcessed(), (std::vector<long> { 1 }));
}

// How often the processor's preference file is opened while `write` runs.
int ProcessorFileOpens(const std::function<void()>& write)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string fileName = ProcessorSuiteIdentifier().toStdString() + ".plist";
    // Non-blocking, so that the reading loop ends when the queue is empty and does not wait for
    // further events.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watcher, 0);
    // The closes keep each open an event of its own (the kernel merges
    // repeats of the same event).
    EXPECT_GE(inotify_add_watch(watcher, config, IN_OPEN | IN_CLOSE), 0);
    // The watch is already in place, and the kernel queues the events meanwhile; they are counted
    // afterwards.
    write();
    int opens = 0;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The whole configuration folder is watched, so events of other files are sorted out
            // by name. Events about the folder itself carry no name and have a length of 0.
            if ((event->mask & IN_OPEN) && event->len > 0 && fileName == event->name)
                ++opens;
            // Records differ in length: each is a fixed head followed by a padded name of `len`
            // bytes.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    return opens;
}

// The processor's print-to-file sets are read from its preference file once
// for the whole package, however many print-to-file items it has.
TEST_F(PackageXml, PrintToFileItemsReadTheProcessorFileOncePerPackage)
{
    Canvas(1, 1, "Missing");
    Canvas(1, 1, "Missing", kPrintToFileType);
    Canvas(2, 1, "Missing", kPrintToFileType);
    // Three packages with no, one and two print-to-file items. The first gives the number of opens
    // that any package costs, against which the others are measured.
    jobtest::StorePackage(1, { { kType, 1, 1, {} } }, "Printed");
    jobtest::StorePackage(2, { { kPrintToFileType, 1, 1, {} } }, "One");
    jobtest::StorePackage(3, { { kPrintToFileType, 1, 1, {} }, { kPrintToFileType, 2, 1, {} }, { kType, 1, 1, {} } },
                          "Two");
    vorltest::StderrCapture log; // the missing templates
    // Indexed by package number, so entry 0 is not used.
    int opens[4] = {};
    for (short n = 1; n <= 3; ++n)
        opens[n] = ProcessorFileOpens([n] { EXPECT_EQ(TPackageWindow::WritePackageToXML(n), noErr) << n; });
    // One print-to-file item costs exactly one more open than none, and a second item costs
    // nothing further.
    EXPECT_EQ(opens[2], opens[1] + 1);
    EXPECT_EQ(opens[3], opens[2]);
    for (const char* file : { "_Printed.xml", "_One.xml", "_Two.xml" })
        EXPECT_TRUE(ReadXml(packages + "/" + file).ok) << file;
}

} // namespace
