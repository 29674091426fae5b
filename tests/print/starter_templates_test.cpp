// The starter templates: one for every template the factory canvases link,
// shipped in the resources as the layout writer writes them, each a page of
// the size its name gives with as many image boxes as the name counts, and
// installed at start-up where the templates folder lacks them, never over a
// file that is there.

#include "JobTestSupport.h"

#include "layout/LayoutFile.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/FileIdentity.h"
#include "layout/StarterTemplates.h"
#include "layout/TImageObject.h"
#include "chromakey/ChromaKeySettings.h"
#include "sittings/ImageProperties.h"
#include "printers/canvases/FactoryCanvases.h"

#include "base/CBufferStream_AC.h"
#include "base/MacRoman.h"
#include "files/FinderInfo.h"
#include "system/UserDefaults.h"

#include <set>

using namespace jobtest;

namespace {

std::string ShippedFolder()
{
    return vorltest::SourceResourcesPath() + "/" + kStarterTemplatesFolderName;
}

// The page values and the image boxes of a layout file, read back.
struct ReadBack {
    short result { 0 };
    LayoutFileHeader header;
    long count { 0 };
};

ReadBack ReadHeader(const std::vector<unsigned char>& bytes)
{
    CBufferStream_AC stream;
    stream.WriteBytes(bytes.data(), long(bytes.size()));
    stream.SetPosition(0);
    ReadBack read;
    read.result = ReadLayoutFileHeader(&stream, read.header, read.count, 1000);
    return read;
}

} // namespace

TEST(StarterTemplates, EveryFactoryTemplateShipsAsTheWriterWritesIt)
{
    const std::vector<tFactoryTemplateLink> links = FactoryTemplateLinks();
    ASSERT_FALSE(links.empty());
    std::set<std::string> expected;
    for (const tFactoryTemplateLink& link : links) {
        const std::string file = MacRomanToUtf8(link.name);
        expected.insert(file);
        ASSERT_TRUE(fs::exists(ShippedFolder() + "/" + file))
            << file << " does not ship: run scripts/update-starter-templates.sh";
        EXPECT_EQ(vorltest::ReadFileBytes(ShippedFolder() + "/" + file), WriteStarterTemplate(link.name, link.dpi))
            << file << " is not what the writer writes: run scripts/update-starter-templates.sh";
    }
    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(ShippedFolder()))
        shipped.insert(entry.path().filename().string());
    EXPECT_EQ(shipped, expected);
    // The default printer's first canvas among them, at its resolution.
    const auto sony = std::find_if(links.begin(), links.end(),
                                   [](const tFactoryTemplateLink& l) { return l.name == "1-8 x10 [Prt] template"; });
    ASSERT_NE(sony, links.end());
    EXPECT_EQ(sony->printerType, 1);
    EXPECT_EQ(sony->dpi, 150);
}

TEST(StarterTemplates, PageAndBoxesFollowTheName)
{
    struct Case {
        const char* name;
        float width, height; // inches
        std::size_t boxes;
    };
    const Case cases[] = {
        { "1-8 x10 [Prt] template", 8, 10, 1 },
        { "1-8 x10 [LS] template", 10, 8, 1 },
        { "2-5 x7 [Prt] template", 7, 10, 2 },   // two 5 x 7 prints, one above the other
        { "2-5 x7 [LS] template", 10, 7, 2 },
        { "4-4 x 5 [Prt] template", 8, 10, 4 },
        { "8-wallets [Prt] template", 7, 10, 8 },
        { "4 - Wallets [LS] DR100", 7, 5, 4 },
        { "2 - 3.5  x 5 [LS] D50", 7, 5, 2 },
        { "[6800] 4-2x3", 4, 6, 4 },
        { "[6800] 2-4x6 (cut)", 6, 8, 2 },
        { "[S_D75] 1-10x8", 10, 8, 1 },
        // A print and its wallets: the 8 x 10 sheet that sells them.
        { "1-5 x 7 & 4 W [Prt] Template", 8, 10, 5 },
        { "1-5 x 7 & 4 W [LS] Template", 10, 8, 5 },
        { "[S_D75] 1-5x7 & 4-Wallets", 8, 10, 5 },
        { "[S_D75] 1-7x5 & 4 Wallets", 10, 8, 5 },
        { "4Up-Proof [Prt] template", 8, 10, 4 },
        { "8 x10 [20up] template", 8, 10, 20 },
        { "5 x 6.8 [4up] LS template", 6.8f, 5, 4 },
        { "4.75x7 Landscape", 7, 4.75f, 1 },
        { "Blank", 8, 10, 0 },
    };
    for (const Case& c : cases) {
        const StarterTemplateLayout layout = DescribeStarterTemplate(c.name);
        EXPECT_FLOAT_EQ(layout.widthInches, c.width) << c.name;
        EXPECT_FLOAT_EQ(layout.heightInches, c.height) << c.name;
        ASSERT_EQ(layout.boxes.size(), c.boxes) << c.name;
        // Tiled with the margins, inside the page, none over another.
        for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
            const CLongRect_AC& box = layout.boxes[i];
            EXPECT_GE(box.left, kStarterTemplateMargin) << c.name << " " << i;
            EXPECT_GE(box.top, kStarterTemplateMargin) << c.name << " " << i;
            EXPECT_LE(box.right, layout.widthPoints - kStarterTemplateMargin) << c.name << " " << i;
            EXPECT_LE(box.bottom, layout.heightPoints - kStarterTemplateMargin) << c.name << " " << i;
            EXPECT_GT(box.right, box.left) << c.name << " " << i;
            EXPECT_GT(box.bottom, box.top) << c.name << " " << i;
            for (std::size_t j = 0; j < i; ++j) {
                const CLongRect_AC& other = layout.boxes[j];
                const bool apart = box.left >= other.right + kStarterTemplateMargin - 1
                    || box.top >= other.bottom + kStarterTemplateMargin - 1;
                EXPECT_TRUE(apart) << c.name << " " << j << " and " << i;
            }
        }
        // The file says the same.
        const ReadBack read = ReadHeader(WriteStarterTemplate(c.name, 300));
        ASSERT_EQ(read.result, kLayoutFileRead) << c.name;
        EXPECT_EQ(read.count, long(c.boxes)) << c.name;
        EXPECT_EQ(read.header.pageWidth, layout.widthPoints) << c.name;
        EXPECT_EQ(read.header.pageHeight, layout.heightPoints) << c.name;
        EXPECT_EQ(read.header.resolution, 300) << c.name;
    }
    const StarterTemplateLayout one = DescribeStarterTemplate("1-8 x10 [Prt] template");
    EXPECT_EQ(one.boxes[0], CLongRect_AC(18, 18, 558, 702));

    // One 5 x 7 and four wallets: the wallets a quarter of the 5 x 7 each,
    // every box in the 5 : 7 of its print, the 5 x 7 first.
    for (const char* name : { "1-5 x 7 & 4 W [Prt] Template", "[S_D75] 1-7x5 & 4 Wallets" }) {
        const StarterTemplateLayout sheet = DescribeStarterTemplate(name);
        ASSERT_EQ(sheet.boxes.size(), 5u) << name;
        const auto area = [](const CLongRect_AC& r) { return double(r.right - r.left) * double(r.bottom - r.top); };
        for (const CLongRect_AC& box : sheet.boxes) {
            const double w = box.right - box.left;
            const double h = box.bottom - box.top;
            EXPECT_NEAR(std::max(w, h) / std::min(w, h), 7.0 / 5.0, 0.02) << name;
        }
        for (std::size_t i = 1; i < 5; ++i)
            EXPECT_NEAR(area(sheet.boxes[0]) / area(sheet.boxes[i]), 4.0, 0.1) << name << " " << i;
    }
}

TEST(StarterTemplates, TheMissingOnesAreInstalledAndNoFileThereIsTouched)
{
    TemplatesFolderScope templates;
    const std::string mine = templates.Path() + "/1-8 x10 [Prt] template";
    vorltest::WriteFileBytes(mine, { 1, 2, 3 });
    const std::vector<tFactoryTemplateLink> links = FactoryTemplateLinks();

    EXPECT_EQ(InstallStarterTemplates(), int(links.size()) - 1);
    EXPECT_EQ(vorltest::ReadFileBytes(mine), std::vector<unsigned char>({ 1, 2, 3 }));
    for (const tFactoryTemplateLink& link : links) {
        const std::string file = MacRomanToUtf8(link.name);
        if (templates.Path() + "/" + file == mine)
            continue;
        EXPECT_EQ(vorltest::ReadFileBytes(templates.Path() + "/" + file),
                  vorltest::ReadFileBytes(ShippedFolder() + "/" + file))
            << file;
    }
    FSSpec installed {};
    ASSERT_EQ(PathToFSSpec(templates.Path() + "/2-5 x7 [Prt] template", &installed), noErr);
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&installed, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("tmpl"));

    // A second start installs nothing; a removed one comes back.
    EXPECT_EQ(InstallStarterTemplates(), 0);
    fs::remove(templates.Path() + "/Blank");
    EXPECT_EQ(InstallStarterTemplates(), 1);
    EXPECT_TRUE(fs::exists(templates.Path() + "/Blank"));
}

// The template the factory chroma-key preferences name ships as the writer
// writes it and is installed into the default chroma-key folder of a new
// station; a template of that name the operator has, there or loose, is
// never replaced.
TEST(StarterTemplates, TheChromaKeyTemplateOfTheFactoryPreferencesIsInstalledWhenMissing)
{
    const std::string name = StarterChromaKeyTemplateName();
    EXPECT_EQ(name, "Default ChromaKey Template");
    const std::string shippedFolder = vorltest::SourceResourcesPath() + "/" + kStarterChromaKeyTemplatesFolderName;
    ASSERT_TRUE(fs::exists(shippedFolder + "/" + name)) << "run scripts/update-starter-templates.sh";
    EXPECT_EQ(vorltest::ReadFileBytes(shippedFolder + "/" + name),
              WriteStarterTemplate(name, kStarterChromaKeyTemplateDPI, true));
    const ReadBack read = ReadHeader(vorltest::ReadFileBytes(shippedFolder + "/" + name));
    EXPECT_EQ(read.result, kLayoutFileRead);
    EXPECT_EQ(read.count, 1);
    {
        // Its one box keys the picture it shows.
        CBufferStream_AC stream;
        const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(shippedFolder + "/" + name);
        stream.WriteBytes(bytes.data(), long(bytes.size()));
        stream.SetPosition(0);
        LayoutFileHeader header;
        long count = 0;
        ASSERT_EQ(ReadLayoutFileHeader(&stream, header, count, 1000), kLayoutFileRead);
        std::vector<std::unique_ptr<TLayoutObject>> objects;
        ReadLayoutRecords(&stream, count, [&](TLayoutObject* object) { objects.emplace_back(object); });
        ASSERT_EQ(objects.size(), 1u);
        auto* box = dynamic_cast<TImageObject*>(objects[0].get());
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->fDoComposite);
    }
    // A fresh station has no default key; one that has one keeps it.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const char* key : { "chromaKeySettings 5.0", "chromaKeySettings" })
        defaults.removeObjectForKey(QString::fromLatin1(key));

    const FSSpec savedFolder = gTemplateFSSpec2;
    tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    const tNewOneUpPrefStruct savedPrefs = *prefs;
    setMyNewOneUpPrefToFactoryDefaults(prefs);
    const std::string root = vorltest::TestRoot() + "/CK Templates";
    fs::remove_all(root);
    fs::create_directories(root);
    FSSpec folder {};
    ASSERT_EQ(PathToFSSpec(root, &folder), noErr);
    gTemplateFSSpec2 = FSSpec { folder.vRefNum, SInt32(GetFolderDirID(folder)), { 0 } };

    const std::string installed = root + "/Default ChromaKey Folder/" + name;
    EXPECT_TRUE(InstallStarterChromaKeyTemplate());
    EXPECT_EQ(vorltest::ReadFileBytes(installed), vorltest::ReadFileBytes(shippedFolder + "/" + name));
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(installed, &file), noErr);
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("tmp2"));
    // Beside it its key file holds the starter key, and
    // that key is the station's default key.
    const fixcoef starter = StarterChromaKey();
    auto record = std::make_unique<tCKImageProperties>();
    FSSpec keyFile {};
    ASSERT_EQ(PathToFSSpec(installed + ".ck", &keyFile), noErr);
    ASSERT_TRUE(loadCKPropertiesFromTemplateFile(keyFile, record.get()));
    EXPECT_EQ(std::memcmp(&record->coefficients, &starter, sizeof starter), 0);
    fixcoef stored {};
    ASSERT_TRUE(getDefaultChromaKeySettings(&stored));
    EXPECT_EQ(std::memcmp(&stored, &starter, sizeof starter), 0);
    // Installed again on a station with its own default key: that key stays.
    fs::remove(installed);
    fs::remove(installed + ".ck");
    fixcoef own = starter;
    own.center_r = 1234.0f;
    setDefaultChromaKeySettings(&own, true);
    EXPECT_TRUE(InstallStarterChromaKeyTemplate());
    ASSERT_TRUE(getDefaultChromaKeySettings(&stored));
    EXPECT_EQ(stored.center_r, 1234.0f);
    defaults.removeObjectForKey(QStringLiteral("chromaKeySettings 5.0"));

    // The operator's own template of that name stays as it is.
    vorltest::WriteFileBytes(installed, { 7, 7 });
    EXPECT_FALSE(InstallStarterChromaKeyTemplate());
    EXPECT_EQ(vorltest::ReadFileBytes(installed), std::vector<unsigned char>({ 7, 7 }));
    fs::remove(installed);
    vorltest::WriteFileBytes(root + "/" + name, { 8 });
    EXPECT_FALSE(InstallStarterChromaKeyTemplate());
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_EQ(vorltest::ReadFileBytes(root + "/" + name), std::vector<unsigned char>({ 8 }));

    *prefs = savedPrefs;
    gTemplateFSSpec2 = savedFolder;
}
