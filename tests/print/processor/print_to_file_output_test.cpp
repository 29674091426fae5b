// What a processor job says about a print-to-file printer's output: the
// processor's own print-to-file set of the canvas, re-read from its
// preference suite, and the save-as-is switches of the chroma-key template in
// use or of the canvas's template.

#include "print/processor/PrintToFileOutput.h"

#include "print/JobTestSupport.h"

#include "jobexport/ProcessorSettings.h"
#include "layout/TAttributeObject.h"
#include "printers/Print2FileSets.h"
#include "printers/SpecialPrintToFile.h"
#include "printers/canvases/CanvasTables.h"

#include "base/StreamFilters.h"

#include <array>
#include <cstdlib>
#include <optional>

using namespace jobtest;

namespace {

// The type number picks both the record with the canvas entries and, in these tests, the table
// gPrint2FileSet1CanvasSizes that belongs to it. Changing it alone would leave SetUp renaming a
// canvas in the wrong table.
constexpr short kPrintToFileType = 25; // print-to-file set printer 1
constexpr const char* kCanvasName = "Web Upload";
// The two tables count differently. gPrint2FileSet1CanvasSizes starts at 0, so the canvas is
// element 4 there, while its set number sits in entries[kCanvasIndex + 1], that is entries[5].
constexpr short kCanvasIndex = 4;      // canvas number 5 of the printer's table
// Sets are numbered from 1. One test also uses kSet + 1, so this must stay below
// kPrintToFileSetCount.
constexpr short kSet = 3;

using Switches = std::array<short, 3>; // save original, save CK template, save scaled original

// A layout file with an image place and, when given, an attribute object
// with the three save-as-is switches.
void WriteLayout(const std::string& path, std::optional<Switches> switches)
{
    CList_AC objects;
    std::unique_ptr<TImageObject> image(TImageObject::New(CLongRect_AC(X2Fix(10), X2Fix(36), X2Fix(80), X2Fix(200))));
    objects.InsertLast(image.get());
    // The list gets raw pointers while the unique_ptrs keep ownership. The attribute is therefore
    // declared outside the if, so that it is still alive when WriteTemplateFile walks the list.
    std::unique_ptr<TAttributeObject> attribute;
    if (switches) {
        attribute.reset(TAttributeObject::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(36), X2Fix(36))));
        attribute->fSaveOriginalAsIs = (*switches)[0];
        attribute->fSaveCKTemplateAsIs = (*switches)[1];
        attribute->fSaveScaledOriginalForWeb = (*switches)[2];
        objects.InsertLast(attribute.get());
    }
    WriteTemplateFile(path, objects);
}

void WriteJunk(const std::string& path)
{
    // The file exists but holds no layout, which lets the tests tell an unreadable template from a
    // missing one.
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(300, 0x5A));
}

FSSpec SpecOf(const std::string& path)
{
    // A failed conversion is reported but does not stop the test, because ASSERT cannot be used in
    // a function that returns a value. The caller then goes on with whatever the spec holds.
    FSSpec item {};
    EXPECT_EQ(PathToFSSpec(path, &item), noErr) << path;
    return item;
}

FSSpec NameOnly(const std::string& name)
{
    // Volume and directory stay 0, so only the name can identify the file. It is a Pascal string:
    // "Sheet" becomes the length byte 5 followed by five characters, and the name must fit the
    // field together with that byte.
    FSSpec item {};
    item.name[0] = UInt8(name.size());
    std::memcpy(item.name + 1, name.data(), name.size());
    return item;
}

// A print-to-file set as the processor stores it: its fields in order,
// little-endian.
QByteArray SetBytes(const tSpecialPrintToFilePref& p)
{
    // Nothing in the stream names a field, so order and width are the whole format. A field added,
    // dropped or moved here shifts everything the reader takes after it.
    CBufferStream_AC s;
    // The filter has to be in place before the first write, or the integers ahead of it would not
    // be stored little-endian.
    s.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    s.WriteInteger(p.folder.vRefNum);
    s.WriteLong(p.folder.parID);
    // The folder name goes out as its whole fixed-size field, unused tail included, unlike the
    // other texts, which go through WriteString. The reserved block at the end is written whole in
    // the same way.
    s.WriteBytes(p.folder.name.Data(), sizeof p.folder.name);
    s.WriteString(p.folder.volName.Data());
    s.WriteInteger(p.folder.aliasID);
    s.WriteInteger(p.folder.firstFlag);
    s.WriteInteger(p.folder.secondFlag);
    s.WriteString(p.folder.defaultName.Data());
    s.WriteInteger(p.specialSwitch1);
    s.WriteString(p.specialName.Data());
    for (short v : { p.specialSwitch2, p.orientation, p.rotation, p.saveFileType })
        s.WriteInteger(v);
    s.WriteString(p.baseName.Data());
    s.WriteString(p.extension.Data());
    for (short v : { p.forceOrientation, p.specialMethod, p.useDbFields4Name, p.dbField1, p.dbField2, p.dbField3,
                     p.dbField4 })
        s.WriteInteger(v);
    for (const auto* text : { &p.dbText1, &p.dbText2, &p.dbText3, &p.dbText4 })
        s.WriteString(text->Data());
    s.WriteInteger(p.setOption1);
    s.WriteString(p.parentFolderLongName.Data());
    s.WriteString(p.grandparentFolderName.Data());
    for (short v : { p.setOption2, p.limitSize, p.noResize, p.uploadSite, p.setOption3, p.setOption4 })
        s.WriteInteger(v);
    s.WriteString(p.setText.Data());
    for (short v : { p.setOption5, p.setOption6, p.setOption7 })
        s.WriteInteger(v);
    s.WriteBytes(p.reserved, sizeof p.reserved);
    // This QByteArray constructor copies the bytes, so the result stays valid after the stream and
    // its buffer are gone.
    return QByteArray(reinterpret_cast<const char*>(s.GetBuffer()), int(s.GetSize()));
}

std::string SuitePath()
{
    // getenv answers null for an unset variable, and a std::string must not be built from null.
    // The fallback below keeps the test running to report the failed expectation.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(config);
    return std::string(config ? config : "") + "/" + ProcessorSuiteIdentifier().toStdString() + ".plist";
}

// The processor's preference suite with print-to-file set `n`.
void WriteSuite(short n, const tSpecialPrintToFilePref& set)
{
    // The dictionary is built afresh on each call, so the suite holds one set only: WriteSuite(4,
    // set) leaves no "PrintToFileSet 3" in it. The test without the canvas's own set relies on
    // this.
    PlistValue suite = PlistValue::Dictionary();
    suite.insert(QStringLiteral("prefVorlDirectoryPath"), PlistValue("~/VORL"));
    suite.insert(QStringLiteral("PrintToFileSet %1").arg(n), PlistValue(SetBytes(set)));
    fs::create_directories(fs::path(SuitePath()).parent_path());
    // ASSERT returns from this helper alone; the calling test carries on after a failed write.
    ASSERT_TRUE(suite.WriteFile(SuitePath()));
}

std::string Text(const PlistValue& d, const char* key)
{
    return d.value(QString::fromLatin1(key)).toString().toStdString();
}

// The tests need to see that a key is left out altogether, which is how the settings express a
// switch that is off or a site without a name.
bool Has(const PlistValue& d, const char* key)
{
    return d.contains(QString::fromLatin1(key));
}

// Fixture that ties one canvas to set kSet and puts the shared preference tables back afterwards.
// A test changes the member `set`, stores it with WriteSuite and then calls Settings. Changing
// `set` alone has no effect, since it is neither the live record nor the suite.
class PrintToFileOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The getters hand out pointers to live records shared by all tests, so the contents are
        // copied here, not the pointers.
        for (short n = 1; n <= kPrintToFileSetCount; ++n)
            fSavedSets[n - 1] = *getMyPrintToFileSetPrefs(n);
        fSavedItems = *getMyPrint2FileSetPref(kPrintToFileType);
        fSavedCanvas = gPrint2FileSet1CanvasSizes[kCanvasIndex];
        const CStr31_AC name(kCanvasName);
        std::memcpy(gPrint2FileSet1CanvasSizes[kCanvasIndex].name, name.Data(), sizeof gPrint2FileSet1CanvasSizes[0].name);
        // This entry links the canvas to its set. Settings passes only the printer type and the
        // canvas name, so both the name copied above and this number are needed to arrive at set
        // 3.
        getMyPrint2FileSetPref(kPrintToFileType)->entries[kCanvasIndex + 1].setNumber = kSet;

        folder = vorltest::TestRoot() + "/Uploads";
        fs::create_directories(folder);
        set.saveFileType = 10;
        set.limitSize = 1200;
        set.noResize = 1;
        set.uploadSite = 3;
        set.folder.aliasID = 4711;
        SetItemForm(set.folder, SpecOf(folder));
        ckFolder = vorltest::TestRoot() + "/CK";
        fs::create_directories(ckFolder);
    }
    void TearDown() override
    {
        // Everything SetUp or a test may have changed is restored, including sets other than kSet,
        // because reading the suite can overwrite those too.
        for (short n = 1; n <= kPrintToFileSetCount; ++n)
            *getMyPrintToFileSetPrefs(n) = fSavedSets[n - 1];
        *getMyPrint2FileSetPref(kPrintToFileType) = fSavedItems;
        gPrint2FileSet1CanvasSizes[kCanvasIndex] = fSavedCanvas;
    }

    // The output keys for the canvas with template `tmpl` (by name) and the
    // chroma-key template `ck`.
    static PlistValue Settings(FSSpec tmpl = NameOnly("Sheet"), FSSpec ck = NameOnly("dummyfile"))
    {
        PlistValue d = PlistValue::Dictionary();
        // The function fills the dictionary it is given and returns a reference to it; comparing
        // addresses proves that it is not a copy. The default "dummyfile" is the name that means
        // no chroma-key template.
        PlistValue& same = getProcessorPrintToFileSettings(d, kPrintToFileType, CStr255_AC(kCanvasName), tmpl, ck);
        EXPECT_EQ(&same, &d);
        return d;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // whole test.
    TemplatesFolderScope templates;
    std::string folder, ckFolder;
    tSpecialPrintToFilePref set;

private:
    std::array<tSpecialPrintToFilePref, kPrintToFileSetCount> fSavedSets;
    tPrint2FileSetPref fSavedItems;
    tNewCanvasSizesVersion14 fSavedCanvas;
};

} // namespace

TEST_F(PrintToFileOutput, TheCanvasSetAsTheProcessorKeepsIt)
{
    // The live set starts with site 2, which would give "mxq". Getting "kv5" for the suite's site
    // 3 shows that the suite was read first, and the aliasID check below shows that its set was
    // stored in the live record.
    getMyPrintToFileSetPrefs(kSet)->saveFileType = 10; // replaced by the suite's set
    getMyPrintToFileSetPrefs(kSet)->uploadSite = 2;
    WriteSuite(kSet, set);
    const PlistValue d = Settings();
    EXPECT_EQ(Text(d, "filepath"), folder);
    EXPECT_EQ(d.value(QStringLiteral("itempath")), PlistValue::Integer(3));
    EXPECT_EQ(Text(d, "resize"), "NO");
    EXPECT_EQ(Text(d, "uploadsite"), "kv5");
    EXPECT_EQ(d.value(QStringLiteral("limitsize")), PlistValue::Integer(1200));
    EXPECT_EQ(getMyPrintToFileSetPrefs(kSet)->folder.aliasID, 4711);
    EXPECT_FALSE(Has(d, "createsubfolder")) << "the sub-folder keys are the caller's next step";
}

TEST_F(PrintToFileOutput, ResizeAndUploadSiteByFormatAndSiteCode)
{
    struct Case {
        short format, keepSize, site;
        const char* resize;
        const char* site_name; // null: no "uploadsite"
    };
    // "resize" is "YES" only for format 10 with keepSize 0, and the site is named only for format
    // 10. Thus { 9, 0, 2 } gives "NO" and no site, though site 2 is "mxq" under format 10. Sites 1
    // and 3 share "kv5"; 0 and 6 have no name.
    const Case cases[] = {
        { 10, 1, 3, "NO", "kv5" },  { 10, 0, 1, "YES", "kv5" }, { 10, 0, 2, "YES", "mxq" },
        { 10, 1, 4, "NO", "kv5-2" }, { 10, 0, 5, "YES", "kv5-3" }, { 10, 0, 6, "YES", nullptr },
        { 10, 0, 0, "YES", nullptr }, { 0, 0, 3, "NO", nullptr },  { 0, 1, 1, "NO", nullptr },
        { 9, 0, 2, "NO", nullptr },
    };
    // The suite is rewritten on each pass, so a row passes only if Settings reads the file again
    // rather than keeping an earlier set.
    for (const Case& c : cases) {
        set.saveFileType = c.format;
        set.noResize = c.keepSize;
        set.uploadSite = c.site;
        WriteSuite(kSet, set);
        const PlistValue d = Settings();
        const std::string row = std::to_string(c.format) + "/" + std::to_string(c.keepSize) + "/" + std::to_string(c.site);
        EXPECT_EQ(Text(d, "resize"), c.resize) << row;
        if (c.site_name)
            EXPECT_EQ(Text(d, "uploadsite"), c.site_name) << row;
        else
            EXPECT_FALSE(Has(d, "uploadsite")) << row;
        EXPECT_EQ(d.value(QStringLiteral("limitsize")), PlistValue::Integer(1200)) << row;
    }
}

TEST_F(PrintToFileOutput, AFolderPathLongerThan255BytesIsWrittenWhole)
{
    // Five levels of 60 characters and a slash add 305 bytes. That is more than a Pascal string's
    // length byte can count, while each single folder name stays within file system limits.
    std::string deep = folder;
    for (char c : { 'a', 'b', 'c', 'd', 'e' })
        deep += "/" + std::string(60, c);
    fs::create_directories(deep);
    ASSERT_GT(deep.size(), 300u);
    SetItemForm(set.folder, SpecOf(deep));
    WriteSuite(kSet, set);
    EXPECT_EQ(Text(Settings(), "filepath"), deep);

    // A folder that is gone leaves the path out.
    set.folder.parID = 999999;
    // The directory ID now leads to no folder. The key is left out rather than written empty, and
    // the other keys still follow.
    WriteSuite(kSet, set);
    const PlistValue d = Settings();
    EXPECT_FALSE(Has(d, "filepath"));
    EXPECT_EQ(d.value(QStringLiteral("itempath")), PlistValue::Integer(3));
}

TEST_F(PrintToFileOutput, WithoutTheSuiteTheSetsKeepTheirValues)
{
    // Guards the premise: a suite left behind by another test would replace the values set below.
    ASSERT_FALSE(fs::exists(SuitePath()));
    tSpecialPrintToFilePref& current = *getMyPrintToFileSetPrefs(kSet);
    // The live record gets the fixture's folder, then three values that differ from it. "mxq",
    // "YES" and 640 can then come only from the live record, not from `set` with its site 3,
    // noResize 1 and limit 1200.
    current = set;
    current.uploadSite = 2;
    current.noResize = 0;
    current.limitSize = 640;
    const PlistValue d = Settings();
    EXPECT_EQ(Text(d, "filepath"), folder);
    EXPECT_EQ(Text(d, "uploadsite"), "mxq");
    EXPECT_EQ(Text(d, "resize"), "YES");
    EXPECT_EQ(d.value(QStringLiteral("limitsize")), PlistValue::Integer(640));

    // A suite without this set leaves it alone too.
    WriteSuite(kSet + 1, set);
    EXPECT_EQ(Text(Settings(), "uploadsite"), "mxq");
    // Set 4 was loaded from the suite although the canvas uses set 3, so a call refreshes more
    // than the canvas's own set.
    EXPECT_EQ(getMyPrintToFileSetPrefs(kSet + 1)->uploadSite, 3);
}

TEST_F(PrintToFileOutput, SaveAsIsSwitchesFromTheChromaKeyTemplateElseTheCanvasTemplate)
{
    WriteSuite(kSet, set);
    // The canvas template has all switches on, so any fallback to it shows up as three "YES"
    // values.
    WriteLayout(templates.Path() + "/Sheet", Switches { 1, 1, 1 });
    WriteLayout(ckFolder + "/Keyed Off", Switches { 0, 0, 0 });
    WriteLayout(ckFolder + "/Keyed Some", Switches { 0, 1, 1 });
    WriteLayout(ckFolder + "/Keyed Bare", std::nullopt);
    WriteLayout(templates.Path() + "/Bare", std::nullopt);
    WriteJunk(templates.Path() + "/Junk");

    struct Case {
        const char* what;
        FSSpec tmpl;
        FSSpec ck;
        Switches expected; // "YES" where 1, no key where 0
    };
    // What decides is whether the chroma-key template has an attribute object, not whether a
    // switch is on. "Keyed Off" has one, so its zeros win over Sheet's ones; "Keyed Bare" has
    // none, so Sheet's 1, 1, 1 apply.
    const Case cases[] = {
        { "a chroma-key template with all switches off decides", NameOnly("Sheet"), SpecOf(ckFolder + "/Keyed Off"),
          { 0, 0, 0 } },
        { "the chroma-key template's switches", NameOnly("Sheet"), SpecOf(ckFolder + "/Keyed Some"), { 0, 1, 1 } },
        { "a chroma-key template without attributes", NameOnly("Sheet"), SpecOf(ckFolder + "/Keyed Bare"),
          { 1, 1, 1 } },
        { "no chroma-key template", NameOnly("Sheet"), NameOnly("dummyfile"), { 1, 1, 1 } },
        { "the canvas template found ignoring case", NameOnly("SHEET"), NameOnly("dummyfile"), { 1, 1, 1 } },
        { "an unreadable template", NameOnly("Junk"), NameOnly("dummyfile"), { 0, 0, 0 } },
        { "a template without attributes", NameOnly("Bare"), NameOnly("dummyfile"), { 0, 0, 0 } },
        { "a missing template", NameOnly("Gone"), NameOnly("dummyfile"), { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const PlistValue d = Settings(c.tmpl, c.ck);
        const char* keys[] = { "saveoriginalfileasis", "savecktemplateasis", "savescaledoriginal" };
        for (int i = 0; i < 3; ++i) {
            if (c.expected[i])
                EXPECT_EQ(Text(d, keys[i]), "YES") << c.what << ": " << keys[i];
            else
                EXPECT_FALSE(Has(d, keys[i])) << c.what << ": " << keys[i];
        }
        // The set's own keys must appear in each case, also when the template is missing or
        // unreadable.
        EXPECT_EQ(Text(d, "uploadsite"), "kv5") << c.what;
    }
}

TEST_F(PrintToFileOutput, TheAttributeSwitchesOfAChromaKeyTemplate)
{
    WriteLayout(ckFolder + "/Keyed", Switches { 1, 0, 1 });
    WriteLayout(ckFolder + "/Plain", std::nullopt);
    WriteJunk(ckFolder + "/Junk");
    // 7 is neither on nor off, so it reveals whether the call wrote to its output arguments.
    short original = 7, ck = 7, scaled = 7;
    EXPECT_TRUE(hasSaveAsIsAttributeForCKTemplate(SpecOf(ckFolder + "/Keyed"), original, ck, scaled));
    EXPECT_EQ((Switches { original, ck, scaled }), (Switches { 1, 0, 1 }));

    for (const std::string name : { "Plain", "Junk", "Gone" }) {
        original = ck = scaled = 7;
        // Builds the spec of a child from the folder's own directory ID, so that "Gone" can be
        // named without a file of that name existing.
        FSSpec file = SpecOf(ckFolder);
        file = FSSpec { file.vRefNum, SInt32(GetFolderDirID(file)), {} };
        file.name[0] = UInt8(name.size());
        std::memcpy(file.name + 1, name.data(), name.size());
        EXPECT_FALSE(hasSaveAsIsAttributeForCKTemplate(file, original, ck, scaled)) << name;
        // A false answer must leave the arguments untouched, so callers can keep values they
        // already have.
        EXPECT_EQ((Switches { original, ck, scaled }), (Switches { 7, 7, 7 })) << name;
    }

    // The canvas template is read from the templates folder by its name.
    WriteLayout(templates.Path() + "/Sheet", Switches { 0, 1, 0 });
    // The arguments still hold 7 from the loop, so 0, 1, 0 must have been written by this call.
    EXPECT_TRUE(hasSaveAsIsAttributeForTemplate(NameOnly("Sheet"), original, ck, scaled));
    EXPECT_EQ((Switches { original, ck, scaled }), (Switches { 0, 1, 0 }));
}
