// Chroma-key settings of new images: the template named by an image's file
// name, the loaders that read a template's ".ck" file or the chroma-key
// defaults, and a chroma-key sitting whose new images take them.

#include "preview/CKImagePropertyLoaders.h"
#include "preview/CKTemplatesFromFileNames.h"

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/JunkMasks.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "sittings/CKImagePropertySources.h"
#include "sittings/ImageProperties.h"

#include "files/FinderInfo.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "system/KeyedArchive.h"
#include "system/UserDefaults.h"

#include "PreviewWindowFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace prevwintest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Reads the file's Finder info first so that only the type code changes and its other fields are
// written back as they were. It returns void because ASSERT_EQ leaves the function by a plain
// return.
void SetType(const std::string& folder, const std::string& name, const char (&type)[5])
{
    const FSSpec file = filetest::ItemSpec(folder, name);
    FInfo info {};
    FSpGetFInfo(&file, &info);
    info.fdType = MakeOSType(type);
    ASSERT_EQ(FSpSetFInfo(&file, &info), noErr) << name;
}

// Builds a mask shape list with a single entry, itself an array of two strings: the shape's name,
// then its rectangle as text. Shapes("oval", "{{1, 2}, {30, 40}}") gives a list whose one entry
// holds exactly those two strings.
ArchivedObject Shapes(const char* shape, const char* rect)
{
    ArchivedObject entry = ArchivedObject::Array(true);
    entry.append(ArchivedObject::String(QString::fromLatin1(shape)));
    entry.append(ArchivedObject::String(QString::fromLatin1(rect)));
    ArchivedObject list = ArchivedObject::Array(true);
    list.append(entry);
    return list;
}

// Gives nullopt when the mask list cannot be read. Two nullopts compare equal, so a test that
// compares two results must also check hasExclusionMask, or two missing masks would pass as a
// match.
std::optional<ArchivedObject> MaskOf(const FSSpec& file, short id)
{
    ArchivedObject list;
    if (!readMaskShapeList(file, id, list))
        return std::nullopt;
    return list;
}

// The bytes of 'Pref' `id` of the file's resource fork; empty without it.
Bytes ResourceBytes(const std::string& path, short id)
{
    Bytes found;
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref == kResFileNotOpened)
        return found;
    const SInt16 before = CurResFile();
    // Get1Resource searches the current resource file only, so this file has to be made current
    // before the lookup.
    UseResFile(ref);
    // The bytes are copied out while the file is still open, since closing a resource file also
    // releases the handles of its resources.
    if (Handle h = Get1Resource(MakeOSType("Pref"), id))
        found.assign(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + GetHandleSize(h));
    CloseResFile(ref);
    UseResFile(before);
    return found;
}

// Copies a slice of a record's raw bytes, so that tests can pin fields to fixed offsets. Nothing
// checks the range: offset plus count must stay within the record.
Bytes BytesAt(const void* record, std::size_t offset, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    return Bytes(bytes + offset, bytes + offset + count);
}

// The value's bytes as they lie in memory, to set beside a slice from BytesAt. The literal T
// matters: SInt16(9) gives two bytes, a plain 9 would give four and never match.
template <class T>
Bytes BytesOf(const T& value)
{
    return BytesAt(&value, 0, sizeof value);
}

// Runs each test against an empty scratch folder of chroma-key templates, with known preferences
// and no stored chroma-key defaults. The globals it changes are process-wide, so SetUp keeps their
// old values and TearDown puts them back.
class CKTemplateLoadingTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        fSavedCKFolder = gTemplateFSSpec2;
        fSavedExclusion = gExclusionMaskRect;
        fSavedShrink = gShrinkValue;
        fSavedDefocus = gDefocusValue;
        fSavedInward = gInwardFlag;
        fSavedInputRotation = getMyInputPrefs()->rotation;
        // The loaders look for categories under gTemplateFSSpec2. Pointing it at the scratch
        // folder means that only templates made by the test itself can be found.
        ck = filetest::MakeFolders(filetest::Scratch("ck loading") + "/CHROMAKEY TEMPLATES");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
        oneUp->autoLoadImageProperties = 1;
        oneUp->enableNewColorAdjust = 1;
        oneUp->readOnlyAtStartup = 0;
        oneUp->readAndSaveJunkMask = 0;
        getMyInputPrefs()->useMetaData4Rotation = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        // With this switch on, file names no longer choose a template. It is cleared here for each
        // test, because two of the tests turn it on and leave it on.
        getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = 0;
        ForgetDefaults();
    }
    // The stored defaults and the running sitting are cleared even if a test stopped halfway. The
    // base class goes last, because the handler used here belongs to it.
    void TearDown() override
    {
        ForgetDefaults();
        handler.SetStartSitting(false);
        getMyInputPrefs()->rotation = fSavedInputRotation;
        gTemplateFSSpec2 = fSavedCKFolder;
        gExclusionMaskRect = fSavedExclusion;
        gShrinkValue = fSavedShrink;
        gDefocusValue = fSavedDefocus;
        gInwardFlag = fSavedInward;
        PreviewWindowTest::TearDown();
    }

    // Removes the stored chroma-key, exclusion-mask and junk-mask defaults. Called both before and
    // after each test, so that a default written by one cannot fill the new images of the next.
    static void ForgetDefaults()
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        for (const char* key : { "chromaKeySettings 5.0", "chromaKeySettings", "exclusionMaskSettings", "junkMaskSettings" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
    }

    // A chroma-key template `name` of `category` (made when missing).
    std::string Template(const std::string& category, const std::string& name)
    {
        const std::string folder = filetest::MakeFolders(ck + "/" + category);
        // The file must exist before SetType can give it a type. The folder is returned rather
        // than the file, so that a test can put a ".ck" file beside the template.
        filetest::Touch(folder + "/" + name);
        SetType(folder, name, "tmp2");
        return folder;
    }

    // The ".ck" file `keyName` in `folder`: a record whose zoom is `zoom`, a
    // colour record whose saturation is `saturation`, an exclusion mask.
    FSSpec KeyFile(const std::string& folder, const std::string& keyName, SInt16 zoom, float saturation)
    {
        const FSSpec fileSpec = filetest::ItemSpec(folder, keyName);
        filetest::Touch(folder + "/" + keyName);
        auto record = std::make_unique<tCKImageProperties>();
        record->imageProperties.zoom = zoom;
        record->keySettings.shrink = 0.5f;
        saveCKPropertiesToTemplateFile(fileSpec, record.get());
        myCocoaImageColorAdjustInfo colour;
        // Starts from the neutral colour values, so that the saturation is the one value that
        // tells this file's colour record from the defaults.
        SetDefaultForMyCocoaImageColorAdjust(&colour);
        colour.saturation = saturation;
        saveColorAdjustToFile(fileSpec, &colour);
        EXPECT_EQ(writeMaskShapeList(fileSpec, kExclusionMaskResourceID, Shapes("oval", "{{1, 2}, {30, 40}}"), "Exclusion mask"),
                  noErr);
        return fileSpec;
    }

    // The preview window in its chroma-key template mode, showing `templateFile`.
    void ShowInModeSix(const FSSpec& templateFile)
    {
        // The window is opened once and reused by later calls. The ASSERTs here end only this
        // helper, not the calling test.
        if (!window)
            ASSERT_NE(Open(), nullptr);
        window->DoModeChange(6, false);
        window->SetNewCKTemplate(templateFile);
        // Checks that setting the template left the window in mode 6, since the loaders ask the
        // window for its template in that mode only.
        ASSERT_EQ(window->GetMode(), 6);
    }

    // Path of the scratch template folder; each category is a folder directly below it.
    std::string ck;

private:
    FSSpec fSavedCKFolder {};
    tJunkMaskStructure fSavedExclusion {};
    float fSavedShrink { 0 };
    SInt16 fSavedDefocus { 0 };
    SInt16 fSavedInward { 0 };
    SInt16 fSavedInputRotation { 0 };
};

// ---- Templates by file name -----------------------------------------------------------------

TEST_F(CKTemplateLoadingTest, AFileNameNamesTheFirstTemplateOfItsCategory)
{
    // Two templates in one category show that the first by name is taken, Alpha before Beta.
    Template("Wedding", "Alpha");
    Template("Wedding", "Beta");
    Template("Sea", "Beach");
    // A file name with a single underscore has no second one to end the category, so the category
    // runs on through the extension: "IMG_WEDDING.JPG" asks for the folder "Wedding.JPG", ignoring
    // case.
    Template("Wedding.JPG", "Solo");
    filetest::MakeFolders(ck + "/EMPTY");

    // The category is the part between the first and second underscore. "IMG_SEA_7.JPG" gives SEA
    // and finds Sea/Beach. The last rows must find nothing: an empty folder, a missing one, the
    // names ".." and ".", which would otherwise lead to the parent folder or the template folder
    // itself, and an empty part.
    const struct {
        const char* fileName;
        bool found;
        const char* templateName;
        const char* folder;
    } cases[] = {
        { "IMG_WEDDING_0001.JPG", true, "Alpha", "Wedding" },
        { "IMG_wedding_0001.JPG", true, "Alpha", "Wedding" },
        { "IMG_SEA_7.JPG", true, "Beach", "Sea" },
        { "IMG_WEDDING.JPG", true, "Solo", "Wedding.JPG" },
        { "IMG0001.JPG", false, "", "" },
        { "IMG_EMPTY_1.JPG", false, "", "" },
        { "IMG_MISSING_1.JPG", false, "", "" },
        { "IMG_.._1.JPG", false, "", "" },
        { "IMG_._1.JPG", false, "", "" },
        { "IMG__1.JPG", false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        FSSpec found {};
        EXPECT_EQ(getCKTemplateBasedOnFilename(CStr255_AC(c.fileName), &found), c.found);
        if (c.found) {
            EXPECT_EQ(filetest::Name(found.name), c.templateName);
            // The parent ID proves which folder answered, which the template's name alone does
            // not. The unary plus passes a copy of the value, so that EXPECT_EQ does not bind a
            // reference to the struct's field.
            EXPECT_EQ(+found.parID, filetest::DirIDOf(ck + "/" + c.folder));
        }
    }

    // The exact name beside one that differs in case is taken first.
    Template("Sea", "BEACH");
    FSSpec found {};
    ASSERT_TRUE(getCKTemplateBasedOnFilename(CStr255_AC("IMG_SEA_7.JPG"), &found));
    // In plain character order 'E' (69) comes before 'e' (101), so BEACH stands ahead of the Beach
    // made earlier. This needs a file system that keeps both names apart.
    EXPECT_EQ(filetest::Name(found.name), "BEACH");

    getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = 1;
    // The same file name found Alpha above; with the switch on it finds nothing.
    EXPECT_FALSE(getCKTemplateBasedOnFilename(CStr255_AC("IMG_WEDDING_0001.JPG"), &found));
}

TEST_F(CKTemplateLoadingTest, CategoryAndTemplateNameAreTheFirstTwoPartsOfAFileName)
{
    // Here the parts are counted from the start of the name, unlike the lookup above, which skips
    // the first part. "A_0001.jpg" keeps its extension in the second part because no further
    // underscore ends it, "A.jpg" has no underscore and gives two empty names, and a leading
    // underscore empties only the category.
    const struct {
        const char* fileName;
        const char* category;
        const char* templateName;
    } cases[] = {
        { "A_Beach_0001.jpg", "A", "Beach" },
        { "A_0001.jpg", "A", "0001.jpg" },
        { "A.jpg", "", "" },
        { "_Beach_", "", "Beach" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Both names start filled, so that the rows expecting an empty name fail if the function
        // leaves its outputs alone.
        CStr255_AC category("x"), templateName("y");
        getCategoryAndTemplateNameFromFileName(CStr255_AC(c.fileName), category, templateName);
        EXPECT_EQ(Utf8(category), c.category);
        EXPECT_EQ(Utf8(templateName), c.templateName);
    }
}

// ---- The loaders --------------------------------------------------------------------------------

TEST_F(CKTemplateLoadingTest, TheTemplateByNameComesFirstThenTheOneThePreviewWindowShows)
{
    const std::string studio = Template("Studio", "Shown");
    // Each source has its own zoom and saturation: 6 and 1.5 for the window's template, 3 and 0.5
    // for the one found by name. The values read back therefore tell which of them answered.
    KeyFile(studio, "Shown.ck", 6, 1.5f);
    const std::string wedding = Template("Wedding", "Alpha"); // no ".ck"
    const std::string sea = Template("Sea", "Beach");
    KeyFile(sea, "BEACH.CK", 3, 0.5f); // found ignoring case

    // Sets zoom and saturation to -1 before each load. A load that fails must leave both at -1,
    // which shows that it did not write half a record.
    const auto Load = [](const char* fileName, SInt16& zoom, float& saturation) {
        auto props = std::make_unique<tCKImageProperties>();
        props->imageProperties.zoom = -1;
        myCocoaImageColorAdjustInfo colour;
        colour.saturation = -1;
        const bool loaded = loadFromTemplateFileNew(props.get(), &colour, CStr255_AC(fileName));
        zoom = props->imageProperties.zoom;
        saturation = colour.saturation;
        return loaded;
    };
    SInt16 zoom = 0;
    float saturation = 0;

    // Without the preview window in mode 6 only a template by name answers.
    EXPECT_TRUE(Load("IMG_SEA_1.JPG", zoom, saturation));
    EXPECT_EQ(zoom, 3);
    EXPECT_FLOAT_EQ(saturation, 0.5f);
    // This name has no underscore and so no category, and there is no window yet to fall back on.
    EXPECT_FALSE(Load("IMG0001.JPG", zoom, saturation));
    EXPECT_EQ(zoom, -1) << "the record is untouched";
    EXPECT_FLOAT_EQ(saturation, -1);

    ShowInModeSix(filetest::ItemSpec(studio, "Shown"));
    EXPECT_TRUE(Load("IMG0001.JPG", zoom, saturation));
    EXPECT_EQ(zoom, 6);
    EXPECT_FLOAT_EQ(saturation, 1.5f);
    EXPECT_TRUE(Load("IMG_SEA_1.JPG", zoom, saturation));
    EXPECT_EQ(zoom, 3) << "the template by name before the window's";
    // A template found by name ends the search even when its ".ck" file is missing. The window
    // still shows a template with zoom 6, but the loader does not fall back to it.
    EXPECT_FALSE(Load("IMG_WEDDING_1.JPG", zoom, saturation)) << "a template by name without its .ck";
    EXPECT_EQ(zoom, -1);
    // The file name names a category that is no folder: the window's template.
    EXPECT_TRUE(Load("IMG_.._1.JPG", zoom, saturation));
    EXPECT_EQ(zoom, 6);

    // The advanced switch leaves the file name out.
    getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = 1;
    // The same name gave zoom 3 just before; with the switch on, the window's template with zoom 6
    // answers instead.
    EXPECT_TRUE(Load("IMG_SEA_1.JPG", zoom, saturation));
    EXPECT_EQ(zoom, 6);
    (void)wedding;
}

TEST_F(CKTemplateLoadingTest, TheMaskOfTheShownTemplateIsCopiedOnlyInModeSix)
{
    const std::string studio = Template("Studio", "Shown");
    const FSSpec keyFile = KeyFile(studio, "Shown.ck", 6, 1.5f);
    const std::string images = filetest::Scratch("mask images");
    filetest::Touch(images + "/one.jpg");
    const FSSpec image = filetest::ItemSpec(images, "one.jpg");

    EXPECT_FALSE(loadExclusionMaskDataFromTemplateFileSaveToFS(image));
    EXPECT_FALSE(hasExclusionMask(image)) << "no preview window";
    ASSERT_NE(Open(), nullptr);
    // The window now has a template but has not been switched to mode 6, so nothing may be copied
    // yet.
    window->SetNewCKTemplate(filetest::ItemSpec(studio, "Shown"));
    EXPECT_FALSE(loadExclusionMaskDataFromTemplateFileSaveToFS(image));
    EXPECT_FALSE(hasExclusionMask(image)) << "mode " << window->GetMode();

    ShowInModeSix(filetest::ItemSpec(studio, "Shown"));
    // The call returns false here too, although it copies the mask. Its result therefore says
    // nothing about success, and the test looks at the image file instead.
    EXPECT_FALSE(loadExclusionMaskDataFromTemplateFileSaveToFS(image));
    ASSERT_TRUE(hasExclusionMask(image));
    EXPECT_EQ(MaskOf(image, kExclusionMaskResourceID), MaskOf(keyFile, kExclusionMaskResourceID));
}

TEST_F(CKTemplateLoadingTest, TheDefaultsFillTheirFieldsAndLeaveTheRest)
{
    tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
    // Unusual values in each preference and preview field, so that a match in the record below
    // cannot come from zeros or from a neutral default.
    oneUp->defaultZoom = 3;
    oneUp->defaultOffset = Point { 11, 22 };
    oneUp->defaultColorSettings.red = 4;
    preview->HRatio = 1.25;
    preview->VRatio = 0.8;
    preview->croppingMode = 6;
    preview->cropWhere = 2;

    // Without a default key the coefficient bytes stay as given.
    gDefocusValue = 9;
    gInwardFlag = 1;
    gShrinkValue = 0.75f;
    auto props = std::make_unique<tCKImageProperties>();
    // Fills the record with 0xAB so that any byte the loader does not write can be recognised
    // afterwards. The cast to void* tells the compiler that overwriting the object's raw bytes is
    // intended.
    std::memset(static_cast<void*>(props.get()), 0xAB, sizeof *props);
    loadFromDefault(props.get());
    const Bytes untouched(sizeof(fixcoef), 0xAB);
    EXPECT_EQ(BytesAt(props.get(), 144, sizeof(fixcoef)), untouched);
    // With no stored default, defocus and shrink come from the globals set above, 9 and 0.75,
    // while the coefficient block keeps its filler.
    EXPECT_EQ(BytesAt(props.get(), 11084, 2), BytesOf(SInt16(9)));
    EXPECT_EQ(BytesAt(props.get(), 11088, 4), BytesOf(0.75f));
    EXPECT_EQ(BytesAt(props.get(), 8, 4), Bytes(4, 0xAB)) << "the rotation is not the defaults'";

    // With one, its coefficients and its mask values.
    auto stored = std::make_unique<tChromaKeySettings>();
    // These differ from the globals, which still hold 9 and 0.75. Reading 7 and 0.25 below proves
    // that the stored key takes precedence.
    stored->coefficients.center_g = 0.625f;
    stored->defocus = 7;
    stored->inward = 1;
    stored->shrink = 0.25f;
    stored->exclusionMask.rect = CRect_AC(5, 6, 70, 80);
    stored->exclusionMask.shape = kMaskShapeRect;
    writeDefaultChromaKeySettings(stored.get());
    // The first load has already written many of these bytes, so the filler is laid down again
    // before the second.
    std::memset(static_cast<void*>(props.get()), 0xAB, sizeof *props);
    loadFromDefault(props.get());
    EXPECT_EQ(BytesAt(props.get(), 0, 4), BytesOf(Point { 11, 22 }));
    // Zoom 3 as a 16-bit number with its low byte first: 03 00.
    EXPECT_EQ(BytesAt(props.get(), 4, 2), Bytes({ 3, 0 }));
    EXPECT_EQ(BytesAt(props.get(), 12, 2), BytesOf(SInt16(6)));
    EXPECT_EQ(BytesAt(props.get(), 16, 4), BytesOf(1.25f));
    EXPECT_EQ(BytesAt(props.get(), 20, 4), BytesOf(0.8f));
    EXPECT_EQ(BytesAt(props.get(), 24, 2), BytesOf(SInt16(2)));
    EXPECT_EQ(BytesAt(props.get(), 26, 12), BytesOf(oneUp->defaultColorSettings));
    EXPECT_EQ(BytesAt(props.get(), 144, sizeof(fixcoef)), BytesOf(stored->coefficients));
    // These four bytes are expected at 11080 and again at 11100. The stored exclusion shape,
    // kMaskShapeRect, is checked on its own in the block at 11108.
    EXPECT_EQ(BytesAt(props.get(), 11080, 4), Bytes({ 0x6C, 0x61, 0x76, 0x6F }));
    EXPECT_EQ(BytesAt(props.get(), 11100, 4), Bytes({ 0x6C, 0x61, 0x76, 0x6F }));
    EXPECT_EQ(BytesAt(props.get(), 11084, 2), BytesOf(SInt16(7)));
    EXPECT_EQ(BytesAt(props.get(), 11086, 2), BytesOf(SInt16(1)));
    EXPECT_EQ(BytesAt(props.get(), 11088, 4), BytesOf(0.25f));
    EXPECT_EQ(BytesAt(props.get(), 11108, 12), BytesOf(stored->exclusionMask));
    // Shrink ends at 11088 + 4 = 11092 and the next checked field starts at 11100, so these eight
    // bytes are the gap between them, which the loader must leave alone.
    EXPECT_EQ(BytesAt(props.get(), 11092, 8), Bytes(8, 0xAB)) << "the second junk rectangle itself";
    // The exclusion mask ends at 11108 + 12 = 11120; the 200 bytes after it are not part of the
    // defaults.
    EXPECT_EQ(BytesAt(props.get(), 11120, 200), Bytes(200, 0xAB)) << "the mask points";
}

// ---- New images of a chroma-key sitting -----------------------------------------------------------

TEST_F(CKTemplateLoadingTest, NewImagesOfASittingTakeTheirTemplateOrTheDefaults)
{
    getMyInputPrefs()->rotation = 2; // 90 degrees
    const std::string wedding = Template("Wedding", "Alpha");
    const FSSpec keyFile = KeyFile(wedding, "Alpha.ck", 5, 1.25f);
    ShowInModeSix(filetest::ItemSpec(wedding, "Alpha"));
    const imagefixtures::Bytes jpeg = SolidJPEG(16, 12, { 10, 200, 30 });

    // The loaders report their choice on stderr. Counting those lines shows which path each new
    // image took, beyond what its final record can tell.
    testing::internal::CaptureStderr();
    TImageFileObject* first = Add("IMG_WEDDING_0001.JPG", jpeg);
    TImageFileObject* second = Add("IMG_WEDDING_0002.JPG", jpeg);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(filetest::CountLines(log, "image has no properties yet"), 2);
    EXPECT_EQ(filetest::CountLines(log, "properties were read from template file"), 2);
    for (TImageFileObject* image : { first, second }) {
        ASSERT_NE(image, nullptr);
        const FSSpec fileSpec = image->GetFile()->GetFileSpec();
        const std::string path = sitting + "/" + filetest::Name(fileSpec.name);
        SCOPED_TRACE(path);
        // The stored record has a fixed size, so a change to the struct's layout shows up here
        // first.
        EXPECT_EQ(ResourceBytes(path, kCKImagePropertiesResID).size(), 11340u);
        auto record = std::make_unique<tCKImageProperties>();
        ASSERT_TRUE(loadCKPropertiesFromFile(fileSpec, record.get()));
        EXPECT_EQ(+record->imageProperties.zoom, 5);
        // Zoom comes from the template's ".ck" file, but the rotation comes from the input
        // preference: value 2 gives 90 degrees.
        EXPECT_FLOAT_EQ(+record->imageProperties.rotation, 90);
        myCocoaImageColorAdjustInfo colour;
        ASSERT_TRUE(loadColorAdjustFromFile(fileSpec, &colour));
        EXPECT_FLOAT_EQ(colour.saturation, 1.25f);
        ASSERT_TRUE(hasExclusionMask(fileSpec));
        EXPECT_EQ(MaskOf(fileSpec, kExclusionMaskResourceID), MaskOf(keyFile, kExclusionMaskResourceID));
    }
}

TEST_F(CKTemplateLoadingTest, WithoutATemplateNewImagesTakeTheDefaultsAndInASittingTheDefaultMasks)
{
    getMyInputPrefs()->rotation = 1; // 270 degrees
    getMyNewOneUpPrefs()->defaultZoom = 2;
    auto stored = std::make_unique<tChromaKeySettings>();
    stored->shrink = 0.25f;
    writeDefaultChromaKeySettings(stored.get());
    // The default masks, taken from a model image.
    const std::string models = filetest::Scratch("mask models");
    filetest::Touch(models + "/model.jpg");
    const FSSpec model = filetest::ItemSpec(models, "model.jpg");
    ASSERT_EQ(writeMaskShapeList(model, kExclusionMaskResourceID, Shapes("rectangle", "{{3, 4}, {5, 6}}"), "Exclusion mask"),
              noErr);
    // Makes the model's mask the default exclusion mask; the image added during the sitting must
    // receive the same list.
    ASSERT_EQ(saveCurrentImageSettingsToFactoryDefault(model), 1);
    const imagefixtures::Bytes jpeg = SolidJPEG(16, 12, { 10, 200, 30 });

    // An image with a record of its own keeps it.
    const std::string ownPath = sitting + "/OWN.JPG";
    // The image file is written before its record, because the record is stored with the file and
    // must be there when the image is added.
    vorltest::WriteFileBytes(ownPath, jpeg);
    auto own = std::make_unique<tCKImageProperties>();
    own->imageProperties.zoom = 9;
    own->imageProperties.rotation = 270;
    saveCKPropertiesToFile(filetest::ItemSpec(sitting, "OWN.JPG"), own.get());

    // Only the first image is added while the sitting runs. The second uses the same bytes and the
    // same defaults, so the flag alone can explain a difference in their masks.
    handler.SetStartSitting(true);
    testing::internal::CaptureStderr();
    TImageFileObject* inSitting = Add("IMG0001.JPG", jpeg);
    handler.SetStartSitting(false);
    TImageFileObject* outside = Add("IMG0002.JPG", jpeg);
    TImageFileObject* kept = previewtest::AddToSitting(handler, sitting, "OWN.JPG", jpeg);
    const std::string log = testing::internal::GetCapturedStderr();
    // Two lines for three images: OWN.JPG has its own record and never reaches the defaults. The
    // shrink value in the text also shows that the stored key was read.
    EXPECT_EQ(filetest::CountLines(log, "loadFromDefault ,shrink value == 0.250000,offset.h = 0 v = 0, zoom = 2"), 2);
    EXPECT_EQ(filetest::CountLines(log, "image has no properties yet"), 2);
    EXPECT_EQ(filetest::CountLines(log, "properties were read from template file"), 0);

    for (TImageFileObject* image : { inSitting, outside }) {
        ASSERT_NE(image, nullptr);
        const FSSpec fileSpec = image->GetFile()->GetFileSpec();
        auto record = std::make_unique<tCKImageProperties>();
        ASSERT_TRUE(loadCKPropertiesFromFile(fileSpec, record.get()));
        EXPECT_EQ(+record->imageProperties.zoom, 2);
        EXPECT_FLOAT_EQ(+record->imageProperties.rotation, 270);
        EXPECT_FLOAT_EQ(+record->keySettings.shrink, 0.25f);
        // Both images take zoom, rotation and shrink from the defaults, but the mask is expected
        // on the sitting's image alone.
        EXPECT_EQ(hasExclusionMask(fileSpec), image == inSitting) << "the default masks only while a sitting runs";
    }
    EXPECT_EQ(MaskOf(inSitting->GetFile()->GetFileSpec(), kExclusionMaskResourceID),
              MaskOf(model, kExclusionMaskResourceID));

    ASSERT_NE(kept, nullptr);
    auto record = std::make_unique<tCKImageProperties>();
    ASSERT_TRUE(loadCKPropertiesFromFile(kept->GetFile()->GetFileSpec(), record.get()));
    // The image keeps its zoom of 9; the default of 2 would mean that its record had been
    // replaced.
    EXPECT_EQ(+record->imageProperties.zoom, 9);
}

} // namespace
} // namespace prevwintest
