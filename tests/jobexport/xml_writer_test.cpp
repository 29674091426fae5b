// The XML text writer: exact bytes of the generic conversion, the job,
// template and package pieces, and what the closing methods write where.

#include "jobexport/ProcessorSettings.h"
#include "jobexport/VorlXmlWriter.h"

#include "files/Folders.h"
#include "system/XmlDocument.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// Drives VorlXmlWriter through sequences of calls and compares the text it has gathered, read with
// getMString, byte for byte with literals. A writer starts empty and appends in call order, so the
// order of calls in a test is the order of elements in its expected text. The header methods open
// the data root, the piece methods add to it, and the closing methods append the end tag and save,
// so those tests read the file back. The later tests parse the result with XmlDocument instead and
// compare the values found there with the values put in.
PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::Dictionary();
    // Entries go in in the order they are listed, and the expected texts of plain dictionaries
    // follow that order: newLayer below is given startx before filepath and is expected to write
    // them that way round.
    for (const auto& [key, value] : entries)
        d.insert(QString::fromUtf8(key), value);
    return d;
}

std::string fileText(const QString& path)
{
    const auto bytes = vorltest::ReadFileBytes(path.toStdString());
    // The string is built from the whole byte range and not from a C string, so a NUL in a file
    // would show up in a comparison instead of cutting it short.
    return std::string(bytes.begin(), bytes.end());
}

QString documentsFolder() { return QString::fromStdString(StandardFolderPath(kDocumentsFolderType)); }

// The processor's own settings, as its preference suite holds them.
void setProcessorSettings(const PlistValue& settings)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A fatal assertion returns from this helper alone. The calling test carries on, so a missing
    // variable shows up there as a second failure about the folder.
    ASSERT_TRUE(config);
    fs::create_directories(config);
    const std::string path = std::string(config) + "/" + ProcessorSuiteIdentifier().toStdString() + ".plist";
    ASSERT_TRUE(settings.WriteFile(path));
}

// Has no line end of its own, because the writers differ: the request body goes on with CR LF, the
// job, template and package headers with a bare LF.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

TEST(VorlXmlWriter, GenericConversionTable)
{
    // Constant on purpose, since the writer treats a constant dictionary and a changeable one
    // differently. The two blocks below convert the same entries and get different texts.
    const PlistValue item = dict({ { "@id", "7" }, { "name", "x" } });

    {
        // A constant dictionary keeps its "@" key: the other entry is an element.
        VorlXmlWriter writer;
        // The capture has to be in place before the conversion runs, because the message about the
        // key that stays is written during it.
        vorltest::StderrCapture capture;
        writer.convertDictionaryToXml(item, "item");
        EXPECT_EQ(writer.getMString().toStdString(), "<item id=\"7\">\r\n\t<name>x</name>\r\n</item>\r\n");
        EXPECT_NE(capture.Text().find("Unable to remove key"), std::string::npos);
    }
    {
        // A changeable one loses it: the one string left is the text content.
        VorlXmlWriter writer;
        PlistValue changeable = item;
        writer.convertDictionaryToXml(changeable, "item");
        EXPECT_EQ(writer.getMString().toStdString(), "<item id=\"7\">\r\n\tx\r\n</item>\r\n");
        // The removal happens in the caller's own value, so a caller cannot count on its "@"
        // entries after converting a changeable dictionary.
        EXPECT_FALSE(changeable.contains("@id"));
    }

    // One call of processEachObject on a fresh writer, with the exact text it must leave, tabs and
    // CR LF included.
    struct Row {
        PlistValue value;
        const char* key;
        const char* lookupKey; // mapped to "user" when set
        std::string expected;
    };
    // The dictionary rows fix when a string becomes an element. With @a taken out as an attribute,
    // the lone string t becomes the content of x, but with b and c left both stay elements. A lone
    // string that had no "@" entry beside it, such as v, also stays an element. Attribute values
    // have their quotes escaped as well as their ampersands. Date(0) comes out as the first
    // instant of 2001, the reference point of property list dates.
    const Row rows[] = {
        { dict({ { "v", "1" } }), "image type=\"photo\"", nullptr, "<image type=\"photo\">\r\n\t<v>1</v>\r\n</image>\r\n" },
        { dict({ { "@a", "say \"hi\"" }, { "b", "1" }, { "c", "2" } }), "x", nullptr,
            "<x a=\"say &quot;hi&quot;\">\r\n\t<b>1</b>\r\n\t<c>2</c>\r\n</x>\r\n" },
        { dict({ { "v", "a&b<c>" } }), "x", nullptr, "<x>\r\n\t<v>a&amp;b&lt;c&gt;</v>\r\n</x>\r\n" },
        { dict({ { "@a", "1&2" }, { "t", "<b>" } }), "x", nullptr, "<x a=\"1&amp;2\">\r\n\t&lt;b&gt;\r\n</x>\r\n" },
        { [] {
             // Array members have no names of their own, so without a lookup entry they are
             // numbered from zero, as item0 and item1.
             PlistValue a = PlistValue::Array();
             a.append("a");
             a.append("b");
             return a;
         }(),
            "k", nullptr, "<k>\r\n\t<item0>a</item0>\r\n\t<item1>b</item1>\r\n</k>\r\n" },
        { [] {
             // With the lookup entry from userdata to user, both members are called user instead
             // of item0 and item1, and each nested level adds one tab.
             PlistValue a = PlistValue::Array();
             a.append(dict({ { "u", "1" } }));
             a.append(dict({ { "u", "2" } }));
             return a;
         }(),
            "userdata", "userdata",
            "<userdata>\r\n\t<user>\r\n\t\t<u>1</u>\r\n\t</user>\r\n\t<user>\r\n\t\t<u>2</u>\r\n\t</user>\r\n</userdata>\r\n" },
        { dict({ { "n", PlistValue::Integer(5) } }), "x", nullptr, "<x>\r\n\t</x>\r\n" },
        { dict({ { "e", PlistValue::Array() }, { "d", PlistValue::Date(0) } }), "x", nullptr,
            "<x>\r\n\t\t<d>2001-01-01 00:00:00 +0000</d>\r\n</x>\r\n" },
    };
    for (const Row& row : rows) {
        VorlXmlWriter writer;
        // The lookup is keyed by the name of the element that holds the array, so it must be set
        // before the conversion starts and its key must equal row.key.
        if (row.lookupKey)
            writer.setMLookupArrayName(dict({ { row.lookupKey, "user" } }));
        // The rows are constant, so the conversion gets a changeable copy. This is the form that
        // takes the "@" entries out, which the row with the lone string t depends on.
        PlistValue value = row.value;
        EXPECT_TRUE(writer.processEachObject(value, row.key));
        EXPECT_EQ(writer.getMString().toStdString(), row.expected) << row.key;
        // Back at zero, each level that was opened has been closed. A count left over would push
        // whatever the same writer adds next too far to the right.
        EXPECT_EQ(writer.getIndentCount(), 0);
    }

    VorlXmlWriter writer;
    // A null value is refused before anything is written: the result is false and there is not
    // even an empty element.
    EXPECT_FALSE(writer.processEachObject(PlistValue(), "x"));
    EXPECT_TRUE(writer.getMString().isEmpty());
    // A key may carry attributes after its first space. They belong in the start tag, while the
    // end tag must be the bare name for the two to match.
    EXPECT_EQ(VorlXmlWriter::getEndElementKeyName("image type=\"photo\"").toStdString(), "image");
}

TEST(VorlXmlWriter, RootConversionAndRequestBodies)
{
    // The root conversions take a description of three parts: the name of the root element, its
    // attributes, and the dictionary that becomes its content.
    const PlistValue description = dict({ { "mainXmlKeyName", "printjob" }, { "attributes", dict({ { "a", "1" } }) },
        { "dictionary", dict({ { "result", "OK" } }) } });
    VorlXmlWriter writer;
    EXPECT_TRUE(writer.convertDictionaryToXml33(description));
    EXPECT_EQ(writer.getMString().toStdString(), "<printjob a=1>\r\n\t<result>OK</result>\r\n</printjob>\r\n");

    VorlXmlWriter withAt;
    // The "@" entry of the inner dictionary moves up to the root's start tag. Unlike in the
    // generic conversion of a changeable dictionary, v is expected to stay an element although it
    // is the one string left.
    withAt.convertDictionaryToXml3(dict({ { "mainXmlKeyName", "r" }, { "attributes", dict({ { "a", "1" }, { "b", "x&y" } }) },
        { "dictionary", dict({ { "@id", "7" }, { "v", "w" } }) } }));
    EXPECT_EQ(withAt.getMString().toStdString(), "<r id=\"7\"a=1 b=x&amp;y>\r\n\t<v>w</v>\r\n</r>\r\n");

    VorlXmlWriter noRoot;
    // Without a root name the content is still written, unindented and with no element around it,
    // and the call counts as a success.
    EXPECT_TRUE(noRoot.convertDictionaryToXml33(dict({ { "dictionary", dict({ { "result", "OK" } }) } })));
    EXPECT_EQ(noRoot.getMString().toStdString(), "<result>OK</result>\r\n");

    VorlXmlWriter noContent;
    // A root name without a dictionary gives false and no text at all, so a caller never receives
    // a lone start tag.
    EXPECT_FALSE(noContent.convertDictionaryToXml33(dict({ { "mainXmlKeyName", "printjob" } })));
    EXPECT_TRUE(noContent.getMString().isEmpty());

    // A request body: the text only, no copy on disk.
    VorlXmlWriter body;
    // The password makes the folder check below matter: a copy of this body on disk would hold it
    // in plain text.
    EXPECT_TRUE(body.doStartConversion3(dict({ { "mainXmlKeyName", "upload" },
        { "dictionary", dict({ { "password", "s3cret" } }) } })));
    EXPECT_EQ(body.getMString().toStdString(),
        kHeader + "\r\n<upload>\r\n\t<password>s3cret</password>\r\n</upload>\r\n");
    // Existence is tested first because is_empty throws for a path that does not exist. A folder
    // that was never created passes just as an empty one does.
    for (const QString& folder : { documentsFolder(), QString::fromStdString(ExchangeFolderPath()) })
        EXPECT_TRUE(!fs::exists(folder.toStdString()) || fs::is_empty(folder.toStdString())) << folder.toStdString();
}

TEST(VorlXmlWriter, JobPiecesMatchTheGoldenTexts)
{
    const QString path = QString::fromStdString(vorltest::TestRoot() + "/job.xml");
    VorlXmlWriter writer;
    // The header opens the data element and the closing method supplies its end tag, so the header
    // has to come first and the closing call last.
    writer.doWriteVorlHeader();
    // The writer puts PRNT in front of the number itself, so callers pass the bare value: 42
    // becomes PRNT42.
    writer.doWritePrintID("42");
    writer.doWriteAllImages({ "2013/Sitting12/IMG_1.jpg", "Smith & Co/IMG.jpg" });
    writer.doWriteMarkedImages({ "a/b/c.jpg" });
    ASSERT_TRUE(writer.doEndXMLForSpoolerPackage(path));
    // The file ends right after the end tag, with no line feed. These pieces use bare LF
    // throughout, unlike the generic conversion.
    EXPECT_EQ(fileText(path),
        kHeader + "\n<data type=\"vorl_job\" version=\"1.0\">\n"
                  "\t<printid>PRNT42</printid>\n"
                  "\t<allimages>\n"
                  "\t\t<filepath>2013/Sitting12/IMG_1.jpg</filepath>\n"
                  "\t\t<filepath>Smith &amp; Co/IMG.jpg</filepath>\n"
                  "\t</allimages>\n"
                  "\t<markedimages>\n"
                  "\t\t<filepath>a/b/c.jpg</filepath>\n"
                  "\t</markedimages>\n"
                  "</data>");

    VorlXmlWriter older;
    // Writes the image and then opens an inline package that names the canvas, which it leaves
    // open for further pieces. This test never calls doWriteEndPackage, so the expected text has
    // no end tag for that package. The two empty arguments leave out the crop rectangle and the
    // rotation.
    older.doWriteCanvasInfo("S/IMG_1.jpg", "CKTemplates/Beach/Sunset.xml", "Gold5x7.xml", "", "");
    // The code A1 differs from the name, so it serves as both id and plucode, and the name stays
    // Gold. The empty fourth argument leaves out the template element.
    older.doWritePackageInfo("A1", "Gold", "S/IMG_1.jpg", "", "{{0, 0}, {10, 10}}", "1.570796");
    // Here the code differs from the name in case alone. The code's spelling, gold, is then
    // written as both id and name, and there is no plucode attribute.
    older.doWritePackageInfo("gold", "Gold", "S/IMG_2.jpg", "", "", "");
    EXPECT_EQ(older.getMString().toStdString(),
        "\t<image1>\n"
        "\t\t<filepath>S/IMG_1.jpg</filepath>\n"
        "\t\t<template>CKTemplates/Beach/Sunset.xml</template>\n"
        "\t</image1>\n"
        "\t<package type=\"inline\" id=\"Gold5x7.xml\">\n"
        "\t<template id=\"layout1\">\n"
        "\t\t<filepath>Gold5x7.xml</filepath>\n"
        "\t</template>\n"
        "\t<package id=\"A1\" name=\"Gold\" plucode=\"A1\">\n"
        "\t<quantity>1</quantity>\n"
        "\t<image1>\n"
        "\t\t<filepath>S/IMG_1.jpg</filepath>\n"
        "\t\t<croprect>{{0, 0}, {10, 10}}</croprect>\n"
        "\t\t<rotation>1.570796</rotation>\n"
        "\t</image1>\n"
        "\t</package>\n"
        "\t<package id=\"gold\" name=\"gold\">\n"
        "\t<quantity>1</quantity>\n"
        "\t<image1>\n"
        "\t\t<filepath>S/IMG_2.jpg</filepath>\n"
        "\t</image1>\n"
        "\t</package>\n");
}

TEST(VorlXmlWriter, CanvasPackageAndOutputElementsFromDictionaries)
{
    VorlXmlWriter canvas;
    // An entry is left out when its string is empty, not when its number is zero: croprect and
    // radians vanish, but degrees is written as 0.000000.
    canvas.doWriteCanvasInfo(dict({ { "imagePath", "S/IMG_1.jpg" }, { "CKpath", "" }, { "canvas", "Gold5x7.xml" },
        { "croprect", "" }, { "radians", "" }, { "degrees", "0.000000" } }));
    // The second argument numbers the layout node, so 1 gives layout1, which matches the id of the
    // template that doWriteCanvasInfo has just declared. The one quantity entry fills both the
    // quantity and the copies element.
    canvas.writeOutputHeader(3, 1, dict({ { "printer", "Unknown Printer" }, { "mediaType", "Unknown Media" },
                                            { "outputSize", "Unknown Size" }, { "cutstring", "Unknown Cut" },
                                            { "whattoprint", "current" }, { "quantity", "2" } }));
    // Closes the package opened by doWriteCanvasInfo. The output element has to be written before
    // this call to end up inside that package.
    canvas.doWriteEndPackage();
    EXPECT_EQ(canvas.getMString().toStdString(),
        "\t<image1>\n"
        "\t\t<filepath>S/IMG_1.jpg</filepath>\n"
        "\t\t<degrees>0.000000</degrees>\n"
        "\t</image1>\n"
        "\t<package type=\"inline\" id=\"Gold5x7.xml\">\n"
        "\t<template id=\"layout1\">\n"
        "\t\t<filepath>Gold5x7.xml</filepath>\n"
        "\t</template>\n"
        "\t<output size=\"Unknown Size\">\n"
        "\t\t<whattoprint>current</whattoprint>\n"
        "\t\t<quantity>2</quantity>\n"
        "\t\t<layout1 type=\"node\"/>\n"
        "\t\t<destination type=\"printer\" name=\"Unknown Printer\">\n"
        "\t\t\t<copies>2</copies>\n"
        "\t\t\t<papersize>Unknown Media</papersize>\n"
        "\t\t\t<cut>Unknown Cut</cut>\n"
        "\t\t\t<filepath>printersettings.plist</filepath>\n"
        "\t\t</destination>\n"
        "\t</output>\n"
        "\t</package>\n");

    VorlXmlWriter toFile;
    // With layout number 2 the node is layout2. There is no outputSize and no whattoprint entry,
    // so the size attribute and that element are both missing. No file name is given either, and
    // the filename element then reads originalimagename.
    toFile.writeOutputHeader(26, 2, dict({ { "filepath", "/out/A&B" }, { "quantity", "1" }, { "resize", "NO" },
                                           { "savecktemplateasis", "NO" }, { "uploadsite", "kv5" } }));
    EXPECT_EQ(toFile.getMString().toStdString(),
        "\t<output>\n"
        "\t\t<quantity>1</quantity>\n"
        "\t\t<layout2 type=\"node\"/>\n"
        "\t\t<destination type=\"filepath\">\n"
        "\t\t\t<filepath>/out/A&amp;B</filepath>\n"
        "\t\t\t<copies>1</copies>\n"
        "\t\t\t<savecktemplateasis>YES</savecktemplateasis>\n"
        "\t\t\t<filename>originalimagename</filename>\n"
        "\t\t\t<resize>NO</resize>\n"
        "\t\t\t<uploadsite>kv5</uploadsite>\n"
        "\t\t</destination>\n"
        "\t</output>\n");

    // A packupc of three question marks counts as no code: the name takes the place of the id and
    // no plucode attribute is written. The name is escaped in both attributes.
    VorlXmlWriter package;
    package.doWritePackageInfo(dict({ { "imagePath", "S/IMG_1.jpg" }, { "packupc", "???" }, { "packname", "Smith & Sons" },
        { "degrees", "0.000000" }, { "radians", "" } }));
    EXPECT_EQ(package.getMString().toStdString(),
        "\t<package id=\"Smith &amp; Sons\" name=\"Smith &amp; Sons\">\n"
        "\t<quantity>1</quantity>\n"
        "\t<image1>\n"
        "\t\t<filepath>S/IMG_1.jpg</filepath>\n"
        "\t\t<degrees>0.000000</degrees>\n"
        "\t</image1>\n"
        "\t</package>\n");
}

TEST(VorlXmlWriter, TemplatePieces)
{
    VorlXmlWriter writer;
    writer.doWriteHeader();
    // The flag chooses the element that encloses the layers, landscape for true and portrait for
    // false. endTemplateHeader must be given the same flag, or the end tag would not match.
    writer.newTemplateHeader(dict({ { "width", "1800" } }), true);
    // The four position entries are folded into the frame attribute and do not appear as elements.
    // Their numbers are shortened on the way, 600.000000 to 600, while a real fraction such as
    // 10.5 in the next layer is kept. The last argument is the zindex.
    writer.newTextLayer2(dict({ { "startx", "150" }, { "starty", "300" }, { "width", "600.000000" }, { "height", "900.000000" },
                             { "fontsize", "50" }, { "fonttype", "DejaVu Sans" }, { "color", "#ff0000" } }),
        "textbox", 3);
    // A stamp has its own names for some entries: datetype is written as format, and fontsize and
    // fonttype together make one font element.
    writer.newStampLayer(dict({ { "startx", "0" }, { "starty", "10.5" }, { "width", "20" }, { "height", "30" },
                             { "type", "date" }, { "datetype", "shortDate" }, { "fontsize", "12" }, { "fonttype", "Serif" },
                             { "string", "1/2/24" } }),
        "stamp", 4);
    writer.newLayer2(dict({ { "startx", "1" }, { "starty", "2" }, { "width", "3" }, { "height", "4" }, { "filepath", "ImageFile" } }),
        "image", 5);
    // The form without the 2 writes no frame, so startx comes out as an ordinary element beside
    // filepath.
    writer.newLayer(dict({ { "startx", "1" }, { "filepath", "A&B.jpg" } }), "image", 1);
    // The font element is made from the two entries, which this form then also writes as elements
    // of their own.
    writer.newTextLayer(dict({ { "fontsize", "9" }, { "fonttype", "Sans" } }), "textbox", 2);
    writer.endTemplateHeader(true);
    // Fixed pieces end in LF and converted dictionary entries in CR LF, so both kinds of line end
    // occur within a single layer.
    EXPECT_EQ(writer.getMString().toStdString(),
        kHeader + "\n<data>\n"
                  "\t<landscape>\n"
                  "\t<width>1800</width>\r\n"
                  "\t<layer type=\"textbox\" frame=\"{{150, 300}, {600, 900}}\" zindex=\"3\"> \n"
                  "\t<font size=\"50\">DejaVu Sans</font> \n"
                  "\t\t<color>#ff0000</color>\r\n"
                  "\t</layer>\n"
                  "\t<layer type=\"stamp\" frame=\"{{0, 10.5}, {20, 30}}\" zindex=\"4\"> \n"
                  "\t\t<type>date</type> \n"
                  "\t\t<format>shortDate</format> \n"
                  "\t\t<font size=\"12\">Serif</font> \n"
                  "\t\t<string>1/2/24</string>\r\n"
                  "\t</layer>\n"
                  "\t<layer type=\"image\" frame=\"{{1, 2}, {3, 4}}\" zindex=\"5\"> \n"
                  "\t\t<filepath>ImageFile</filepath>\r\n"
                  "\t</layer>\n"
                  "\t<layer type=\"image\" zindex=\"1\"> \n"
                  "\t\t<startx>1</startx>\r\n"
                  "\t\t<filepath>A&amp;B.jpg</filepath>\r\n"
                  "\t</layer>\n"
                  "\t<layer type=\"textbox\" zindex=\"2\"> \n"
                  "\t<font size=\"9\">Sans</font> \n"
                  "\t\t<fontsize>9</fontsize>\r\n"
                  "\t\t<fonttype>Sans</fonttype>\r\n"
                  "\t</layer>\n"
                  "\t</landscape>\n");

    VorlXmlWriter ck;
    // Adds a type element ahead of the orientation element. The dpi value passes through as given,
    // 300.000000, since the shortening applies to frame numbers.
    ck.newCKTemplateHeader(dict({ { "dpi", "300.000000" } }), false);
    ck.endTemplateHeader(false);
    EXPECT_EQ(ck.getMString().toStdString(),
        "\t<type>CKTemplateType</type>\n\t<portrait>\n\t<dpi>300.000000</dpi>\r\n\t</portrait>\n");
}

TEST(VorlXmlWriter, TemplateFilesGoToTheProcessorsFolder)
{
    // Without the processor's settings: the shared "Quintelo" folder.
    VorlXmlWriter first;
    first.doWriteHeader();
    // The path starts with a slash but is not absolute: it is appended to the base folder.
    ASSERT_TRUE(first.doEndXMLForTemplateFile("/VORL/Templates/Gold5x7.xml"));
    const QString byDefault = SharedQuinteloFolder() + "/VORL/Templates/Gold5x7.xml";
    EXPECT_EQ(fileText(byDefault), kHeader + "\n<data>\n</data>");

    // The templates setting names ".../VORL/Templates": B is its root.
    const std::string root = vorltest::TestRoot() + "/Processor";
    // The setting ends in a slash and the base folder must still come out as the part before
    // /VORL/Templates.
    setProcessorSettings(dict({ { key_vorlFolderTemplates, QString::fromStdString(root + "/VORL/Templates/") },
        { key_vorlFolderPackages, "~/Packages" } }));
    // The first writer has already used the default folder in this same process, so the new
    // setting has to take effect without a restart.
    EXPECT_EQ(ProcessorTemplatesBaseFolder().toStdString(), root);
    VorlXmlWriter second;
    second.doWriteHeader();
    // The relative path repeats /VORL/Templates, which is why the base must have that part cut
    // off. Otherwise it would appear twice in the file's path.
    ASSERT_TRUE(second.doEndXMLForTemplateFile("/VORL/Templates/CKTemplates/Beach/Sunset.xml"));
    EXPECT_TRUE(fs::exists(root + "/VORL/Templates/CKTemplates/Beach/Sunset.xml"));

    VorlXmlWriter third;
    third.doWriteHeader();
    // This form takes the base folder as an argument, so the file lands under job and not under
    // the folder from the settings.
    ASSERT_TRUE(third.doEndXMLForTemplateFile2("/Templates/T.xml", QString::fromStdString(root + "/job")));
    EXPECT_TRUE(fs::exists(root + "/job/Templates/T.xml"));

    VorlXmlWriter package;
    package.doWriteHeaderForPackage("Gold", "noPLUCode");
    // Only a file name is passed, and the folder comes from the packages setting. Its tilde has to
    // be expanded to the home folder of the test.
    ASSERT_TRUE(package.doEndXMLForPackage("_Gold.xml"));
    EXPECT_TRUE(fs::exists(vorltest::TestHome() + "/Packages/_Gold.xml"));
}

TEST(VorlXmlWriter, PackagePieces)
{
    VorlXmlWriter writer;
    writer.doWriteHeaderForPackage("Gold", "noPLUCode");
    // The name data is not written: the entries go straight into the root element that the header
    // opened.
    writer.convertDictionaryToXmlNoKeyName(dict({ { "copies", "1" } }), "data");
    writer.writeTemplateLineItemStart();
    // The number goes into the template's id, so 2 gives layout2. The dictionary form on the next
    // line builds the same element from its templatePath entry.
    writer.writeTemplateLineItemWithPathString("Gold5x7.xml", 2);
    writer.writeTemplateLineItem(dict({ { "templatePath", "A&B.xml" } }), 3);
    writer.writeProducts(dict({ { "plucode", "P1" } }));
    const QString path = QString::fromStdString(vorltest::TestRoot() + "/Packages/Gold.noPLUCode.xml");
    // Nothing in this test creates the Packages folder, so the closing method has to do it before
    // it can save.
    ASSERT_TRUE(writer.doEndXMLForPackage2(path));
    EXPECT_EQ(fileText(path),
        kHeader + "\n<data type=\"VORL_Package\" version=\"1.0\" name=\"Gold\" plucode=\"noPLUCode\">\n"
                  "\t<copies>1</copies>\r\n"
                  "\t<alltemplates>\n"
                  "\t<template id=\"layout2\">\n"
                  "\t\t<filepath>Gold5x7.xml</filepath>\n"
                  "\t</template>\n"
                  "\t<template id=\"layout3\">\n"
                  "\t\t<filepath>A&amp;B.xml</filepath>\n"
                  "\t</template>\n"
                  "\t<products>\n"
                  "\t\t<plucode>P1</plucode>\n"
                  "\t</products>\n"
                  "</data>");

    VorlXmlWriter info;
    info.doWriteHeader();
    // The path is given without an extension, and the method adds .xml to it.
    ASSERT_TRUE(info.doEndForPackage(QString::fromStdString(vorltest::TestRoot() + "/Basic"), 3));
    EXPECT_TRUE(fs::exists(vorltest::TestRoot() + "/Basic.xml"));
}

TEST(VorlXmlWriter, ClosingMethodsReportFailedWritesAndTheSavedFile)
{
    // A folder that cannot be written: its place is taken by a file (which
    // holds for every user, root included).
    const std::string blocker = vorltest::TestRoot() + "/blocker";
    // A single known byte, so that the check after the three failed writes can tell whether the
    // file was touched.
    vorltest::WriteFileBytes(blocker, { 'x' });
    VorlXmlWriter writer;
    writer.doWriteVorlHeader();
    EXPECT_FALSE(writer.doEndXMLForSpoolerPackage(QString::fromStdString(blocker + "/job.xml")));
    // Here a folder would have to be created below a plain file, so creating it fails before there
    // is a place to write to.
    EXPECT_FALSE(writer.doEndXMLForPackage2(QString::fromStdString(blocker + "/sub/p.xml")));
    EXPECT_FALSE(writer.doEndForPackage(QString::fromStdString(blocker + "/info"), 1));
    EXPECT_EQ(fileText(QString::fromStdString(blocker)), "x");

    // A target that is itself a folder: nothing is left beside it.
    const std::string busy = vorltest::TestRoot() + "/busy";
    // Creates the target's own name as a folder, so the parent is writable and the save fails at
    // the target itself.
    fs::create_directories(busy + "/job.xml");
    VorlXmlWriter second;
    second.doWriteVorlHeader();
    EXPECT_FALSE(second.doEndXMLForSpoolerPackage(QString::fromStdString(busy + "/job.xml")));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(busy))
        ++entries;
    // The one entry is the job.xml folder made above. A temporary file left behind by the failed
    // save would make it two.
    EXPECT_EQ(entries, 1u);

    // Has to exist before the closing call, because that call reports the saved file through an
    // alert.
    vorltest::RecordingAlertPresenter alerts;
    VorlXmlWriter saved;
    saved.doWriteHeader();
    saved.doWritePrintID("1");
    ASSERT_TRUE(saved.doEndXML("a.xml"));
    const QString path = documentsFolder() + "/a.xml";
    EXPECT_EQ(fileText(path), kHeader + "\n<data>\n\t<printid>PRNT1</printid>\n</data>");
    // Fatal, because the next lines index the first panel.
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "File Saved as [" + path.toStdString() + "]");
    EXPECT_EQ(alerts.Panels()[0].button, "OK");

    VorlXmlWriter sample;
    sample.doWriteHeader();
    // Without a name the file goes to the same folder under the fixed name vorl.sample3.xml.
    EXPECT_TRUE(sample.doEndXML());
    EXPECT_TRUE(fs::exists((documentsFolder() + "/vorl.sample3.xml").toStdString()));
}

TEST(VorlXmlWriter, HostileValuesStayTextForAnXmlReader)
{
    VorlXmlWriter writer;
    writer.doWriteHeaderForPackage("Smith & <Sons>", "P&1");
    // Unescaped, this value would end the root element early and add a second one after it.
    writer.convertDictionaryToXmlNoKeyName(dict({ { "name", "</data><evil/>" } }), "data");
    writer.writeProducts(dict({ { "plucode", "<x>" } }));
    // The end tag is added by hand because the closing methods that supply it also write a file,
    // and this test parses the text in memory.
    writer.setMString(writer.getMString() + "</data>");
    auto document = XmlDocument::FromData(writer.getMString().toUtf8(), 0);
    ASSERT_TRUE(document) << writer.getMString().toStdString();
    const auto evil = document->nodesForXPath("//evil");
    EXPECT_TRUE(evil.empty());
    const auto data = document->rootElement();
    // The header writes type, version, name and plucode in that order, so index 2 is the name. The
    // parser gives it back unescaped.
    EXPECT_EQ(data.attributes()[2].second, "Smith & <Sons>");
    EXPECT_EQ(document->nodesForXPath("/data/name")[0].stringValue(), "</data><evil/>");

    // The request body written by the self-test reads back through libxml2.
    VorlXmlWriter test;
    // The self-test leaves two files in the exchange folder, the request body and a property list,
    // and both are looked for below.
    EXPECT_TRUE(test.doTest());
    const std::string written = ExchangeFolderPath() + "/xmlFile.xml";
    const auto bytes = vorltest::ReadFileBytes(written);
    EXPECT_TRUE(XmlDocument::FromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), 0));
    EXPECT_TRUE(fs::exists(ExchangeFolderPath() + "/testDictionary2.plist"));
}

// Names with quotes, markup characters and the characters XML 1.0 forbids
// (NUL, a barcode scanner's GS, other control characters): every file the
// writer makes reads back whole through libxml2, each text as it was typed
// less the forbidden characters.
TEST(VorlXmlWriter, EveryWrittenFileReadsBackWithItsTexts)
{
    // The control characters are appended one by one as QChar, so the NUL becomes a character
    // inside the string and does not end it.
    QString hostile = QStringLiteral("Tom \"T\" & <Co> ");
    hostile += QChar(0x1D);
    hostile += QChar(0x0000);
    hostile += QChar(0x01);
    hostile += QChar(0x0B);
    hostile += QStringLiteral("12");
    // The same text less the four control characters. The space in front of them stays, so the
    // result ends in a space and 12.
    const QString typed = QStringLiteral("Tom \"T\" & <Co> 12");

    const QString root = QString::fromStdString(vorltest::TestRoot() + "/Written");
    struct Written {
        QString path;
        // The element's XPath, the attribute ("" for its text) and the value.
        std::vector<std::tuple<const char*, const char*, QString>> expected;
    };
    std::vector<Written> files;

    VorlXmlWriter package;
    package.doWriteHeaderForPackage(hostile, hostile);
    package.writeTemplateLineItemWithPathString(hostile, 2);
    package.writeTemplateLineItem(dict({ { "templatePath", PlistValue(hostile) } }), 3);
    package.writeProducts(dict({ { "plucode", PlistValue(hostile) } }));
    ASSERT_TRUE(package.doEndXMLForPackage2(root + "/package.xml"));
    files.push_back({ root + "/package.xml",
        { { "/data", "name", typed }, { "/data", "plucode", typed },
            { "//template[@id='layout2']/filepath", "", typed }, { "//template[@id='layout3']/filepath", "", typed },
            { "//products/plucode", "", typed } } });

    VorlXmlWriter job;
    job.doWriteVorlHeader();
    job.doWritePrintID(hostile);
    // Leaves its package open, so the image list that follows lands inside it. That is why the
    // paths below look for allimages under package[1].
    job.doWriteCanvasInfo(hostile, hostile, hostile, hostile, QString());
    job.doWriteAllImages({ hostile });
    job.doWriteEndPackage();
    // The dictionary form writes plucode even though the code equals the name, unlike the string
    // form with gold and Gold above. The third package therefore checks just its id.
    job.doWritePackageInfo(dict({ { "packname", PlistValue(hostile) }, { "packupc", PlistValue(hostile) },
        { "imagePath", PlistValue(hostile) }, { "CKpath", PlistValue(hostile) } }));
    job.doWritePackageInfo(hostile, QStringLiteral("Gold"), hostile, QString(), QString(), QString());
    ASSERT_TRUE(job.doEndXMLForSpoolerPackage(root + "/job.xml"));
    files.push_back({ root + "/job.xml",
        { { "/data/printid", "", QStringLiteral("PRNT") + typed }, { "/data/package[1]", "id", typed },
            { "/data/package[1]/template/filepath", "", typed }, { "/data/package[1]/allimages/filepath", "", typed },
            { "/data/image1/template", "", typed }, { "/data/package[2]", "name", typed },
            { "/data/package[2]", "plucode", typed }, { "/data/package[2]/image1/template", "", typed },
            { "/data/package[3]", "id", typed } } });

    VorlXmlWriter layout;
    layout.doWriteHeader();
    layout.newTemplateHeader(dict({ { "width", PlistValue(hostile) } }), true);
    layout.newTextLayer(dict({ { "fontsize", "9" }, { "fonttype", PlistValue(hostile) } }), "textbox", 2);
    layout.newLayer(dict({ { "filepath", PlistValue(hostile) } }), "image", 1);
    layout.endTemplateHeader(true);
    ASSERT_TRUE(layout.doEndXMLForTemplateFile2("/Templates/T.xml", root));
    files.push_back({ root + "/Templates/T.xml",
        { { "//landscape/width", "", typed }, { "//layer[@type='textbox']/font", "", typed },
            { "//layer[@type='image']/filepath", "", typed } } });

    VorlXmlWriter generic;
    // The entry named other keeps two strings beside the "@" entry. With note alone, its text
    // could become the content of data and there would be no note element to find.
    ASSERT_TRUE(generic.doStartConversion(
        dict({ { "@name", PlistValue(hostile) }, { "note", PlistValue(hostile) }, { "other", "1" } })));
    files.push_back({ QString::fromStdString(ExchangeFolderPath()) + "/xmlFile.xml",
        { { "/data", "name", typed }, { "/data/note", "", typed } } });

    for (const Written& file : files) {
        SCOPED_TRACE(file.path.toStdString());
        const std::string text = fileText(file.path);
        XmlError error;
        const auto document = XmlDocument::FromData(QByteArray::fromStdString(text), 0, &error);
        ASSERT_TRUE(document) << text;
        for (const auto& [xpath, attribute, value] : file.expected) {
            const auto nodes = document->nodesForXPath(QString::fromLatin1(xpath));
            // Exactly one match is required: none would make nodes[0] invalid, and two would mean
            // that the path does not pin down the element.
            ASSERT_EQ(nodes.size(), 1u) << xpath << "\n" << text;
            // The expected texts have no white space at their ends, so trimming takes away nothing
            // that was typed.
            QString read = nodes[0].stringValue().trimmed();
            if (*attribute) {
                // Replaces the element's text before the search, so a missing attribute fails the
                // comparison instead of being judged by that text.
                read = QStringLiteral("(none)");
                for (const auto& [name, attributeValue] : nodes[0].attributes())
                    if (name == QLatin1String(attribute))
                        read = attributeValue;
            }
            EXPECT_EQ(read.toStdString(), value.toStdString()) << xpath << " " << attribute;
        }
    }
}

} // namespace

namespace {

// Tabs, carriage returns and line feeds (the layouts break a text box's
// lines with CR) read back as written, in attributes and in texts.
TEST(VorlXmlWriter, TabsAndLineBreaksReadBackAsWritten)
{
    // XML parsers turn a raw CR into LF, and raw tabs and line breaks in an attribute into spaces.
    // The text can come back unchanged only if the writer puts these characters out as character
    // references.
    const QString lines = QStringLiteral("Class of 2026\rRoom\t12\nEast\r\n");
    VorlXmlWriter package;
    package.doWriteHeaderForPackage(lines, QStringLiteral("P1"));
    package.convertDictionaryToXmlNoKeyName(dict({ { "note", PlistValue(lines) } }), "data");
    package.setMString(package.getMString() + "</data>");
    const QString text = package.getMString();
    XmlError error;
    const auto document = XmlDocument::FromData(text.toUtf8(), 0, &error);
    ASSERT_TRUE(document) << text.toStdString();
    const auto data = document->rootElement();
    QString name;
    for (const auto& [attribute, value] : data.attributes())
        if (attribute == QLatin1String("name"))
            name = value;
    EXPECT_EQ(name.toStdString(), lines.toStdString());
    const auto notes = document->nodesForXPath(QStringLiteral("/data/note"));
    ASSERT_EQ(notes.size(), 1u);
    // Compared without trimming, because the CR LF at the end is part of the value.
    EXPECT_EQ(notes[0].stringValue().toStdString(), lines.toStdString());
}

} // namespace
