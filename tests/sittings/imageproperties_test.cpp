// Per-image property records in an image's resource fork, chroma-key
// template files and the application's colour defaults.

#include "sittings/ImageProperties.h"

#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "imaging/ColorCorrectionValues.h"
#include "prefs/PreferenceGroups.h"

#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
constexpr OSType kPref = MakeOSType("Pref");

// Two different preference records have a field named autoLoadImageProperties: the first argument
// sets the one in the input preferences, the third the one in the one-up preferences. These
// records outlive a test, so a test that saves or loads sets all three switches itself first.
void Switches(bool imageProperties, bool colorAdjust, bool ckProperties)
{
    getMyInputPrefs()->autoLoadImageProperties = imageProperties;
    getMyNewOneUpPrefs()->enableNewColorAdjust = colorAdjust;
    getMyNewOneUpPrefs()->autoLoadImageProperties = ckProperties;
}

// A small JPEG-named image, mode 0644, alone in a folder of its own.
std::string NewImage(const std::string& name)
{
    const std::string folder = vorltest::TestRoot() + "/images-" + name;
    // Tests may ask for the same name repeatedly, as the colour cases do. Clearing the folder
    // keeps resources or side files of an earlier round from being read as results of the current
    // one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = folder + "/" + name + ".jpg";
    // Thirteen bytes, from the JPEG start marker FF D8 to the end marker FF D9; a later check uses
    // that length to show that saving properties leaves the image data alone.
    vorltest::WriteFileBytes(path, { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9 });
    ::chmod(path.c_str(), 0644);
    return path;
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    return fileSpec;
}

// The FSSpec of an item that need not exist yet (its folder must).
FSSpec NewItemSpec(const std::string& path)
{
    FSSpec folder {};
    EXPECT_EQ(PathToFSSpec(fs::path(path).parent_path().string(), &folder), noErr);
    // The folder's FSSpec holds the id of its parent, not its own, so the item is named by a
    // partial path from that parent, such as ":ck-templates:Missing.ck". The leading colon is what
    // makes the path relative.
    CStr255_AC partial(":");
    partial += folder.name;
    partial += ":";
    partial += fs::path(path).filename().string().c_str();
    FSSpec item {};
    const OSErr err = FSMakeFSSpec(folder.vRefNum, folder.parID, partial, &item);
    // File not found is an acceptable answer, since FSMakeFSSpec still fills in a usable spec when
    // just the last item is missing.
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return item;
}

// Directory iteration has no fixed order; a set sorts the names, so two listings can be compared
// directly.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The 'Pref' resources of the file's fork: how many there are, and the
// bytes of resource `id` (when there is one).
std::vector<Bytes> Resources(const std::string& path, short id, SInt16* prefCount = nullptr)
{
    // The vector stands in for an optional value: empty when the fork cannot be opened or lacks
    // the id, otherwise one element. When the fork cannot be opened, prefCount is not written, so
    // callers must initialise it.
    std::vector<Bytes> found;
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref == kResFileNotOpened)
        return found;
    // The Count1 and Get1 calls look at the current resource file alone, so this fork has to be
    // made current first.
    UseResFile(ref);
    if (prefCount)
        *prefCount = Count1Resources(kPref);
    // The bytes are copied out before CloseResFile, which releases the handles of the file's
    // resources.
    if (Handle h = Get1Resource(kPref, id))
        found.emplace_back(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + GetHandleSize(h));
    CloseResFile(ref);
    return found;
}

// Puts raw bytes as 'Pref' `id` into the file's resource fork.
void PutResource(const std::string& path, short id, const Bytes& bytes)
{
    FSSpec fileSpec = SpecOf(path);
    // The result is not checked here, because a fork that could not be made shows up in the ASSERT
    // after the open. A failed ASSERT leaves this helper but not the test that called it.
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    // The name is a Pascal string whose first byte, 4, is its length. A hex escape takes in every
    // hex digit that follows, so a name starting with a digit or a letter from a to f would need
    // the literal split. After this call the resource file owns the handle, and closing the file
    // writes and releases it.
    AddResource(h, kPref, id, reinterpret_cast<const unsigned char*>("\x04test"));
    CloseResFile(ref);
}

// Takes in any padding as well as the fields, so comparing two results is stricter than comparing
// field by field.
Bytes BytesOf(const void* record, std::size_t size)
{
    return Bytes(static_cast<const unsigned char*>(record), static_cast<const unsigned char*>(record) + size);
}

// Builds the number from its bytes, which works on a host of either byte order; 42 B4 00 00 gives
// 90.0. The memcpy reinterprets the bits without breaking the aliasing rules.
float BigEndianFloat(const Bytes& bytes, std::size_t at)
{
    const UInt32 bits = UInt32(bytes[at]) << 24 | UInt32(bytes[at + 1]) << 16 | UInt32(bytes[at + 2]) << 8 | bytes[at + 3];
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

TEST(ImageProperties, SwitchedOffLeavesTheFolderAloneAndLoadsNothing)
{
    struct Record {
        const char* what;
        std::function<void(const FSSpec&)> save;
        std::function<bool(const FSSpec&)> load;
    };
    tImageProperties props;
    props.rotation = 90;
    auto color = std::make_unique<myCocoaImageColorAdjustInfo>();
    SetDefaultForMyCocoaImageColorAdjust(color.get());
    auto ck = std::make_unique<tCKImageProperties>();
    // The lambdas capture the three records by reference, so every save and load in the loop works
    // on the same objects, and what one round changes has to be put back before the next.
    const Record records[] = {
        { "5000", [&](const FSSpec& s) { savePropertiesToFile(s, &props); },
          [&](const FSSpec& s) { return loadPropertiesFromFile(s, &props); } },
        { "5002", [&](const FSSpec& s) { saveColorAdjustToFile(s, color.get()); },
          [&](const FSSpec& s) { return loadColorAdjustFromFile(s, color.get()); } },
        { "5003", [&](const FSSpec& s) { saveCKPropertiesToFile(s, ck.get()); },
          [&](const FSSpec& s) { return loadCKPropertiesFromFile(s, ck.get()); } },
    };
    Switches(false, false, false);
    for (const Record& r : records) {
        const std::string path = NewImage(std::string("off") + r.what);
        const std::string folder = fs::path(path).parent_path().string();
        // Taken before the save, so that a file newly created beside the image would show as a
        // difference.
        const std::set<std::string> before = Listing(folder);
        const Bytes propsBefore = BytesOf(&props, sizeof props);
        r.save(SpecOf(path));
        EXPECT_EQ(Listing(folder), before) << r.what;

        // Even with a record in the file, a load while switched off answers false.
        Switches(true, true, true);
        // Saving record 5000 turns the caller's copy into big-endian form. Without the restore
        // below, the comparison with propsBefore would fail because of the save and say nothing
        // about the load.
        const tImageProperties saved = props;
        r.save(SpecOf(path));
        props = saved;
        // Brings the colour record to a known state after the save; the bytes taken next are what
        // the refused load must leave untouched.
        SetDefaultForMyCocoaImageColorAdjust(color.get());
        // Also sets the state the next round depends on, as its first save has to run with
        // everything switched off.
        Switches(false, false, false);
        const Bytes colorNeutral = BytesOf(color.get(), sizeof *color);
        EXPECT_FALSE(r.load(SpecOf(path))) << r.what;
        EXPECT_EQ(BytesOf(&props, sizeof props), propsBefore) << r.what;
        EXPECT_EQ(BytesOf(color.get(), sizeof *color), colorNeutral) << r.what;
    }
}

TEST(ImageProperties, Resource5000IsReplacedNotAddedAndKeepsTypeAndCreator)
{
    Switches(true, false, false);
    const std::string path = NewImage("twice");
    {
        // Type and creator are set before the first save, so the check at the end shows that
        // creating the resource fork did not replace them. The block ends this TFile's life before
        // the saves begin.
        TFile file;
        ASSERT_EQ(file.Specify(SpecOf(path)), noErr);
        FInfo info {};
        file.GetFinderInfo(info);
        info.fdType = MakeOSType("JPEG");
        info.fdCreator = MakeOSType("8BIM");
        ASSERT_EQ(file.SetFinderInfo(info), noErr);
    }
    tImageProperties props;
    props.rotation = 90;
    props.croppingMode = 2;
    props.offset = { 3, -2 };
    // Each save gets a fresh copy, because saving swaps the bytes in place. Passing the same
    // record twice would start the second save from values already swapped.
    tImageProperties copy = props;
    savePropertiesToFile(SpecOf(path), &copy);
    // The caller's record is left in its stored, big-endian form.
    EXPECT_EQ(vorltest::ToHex(reinterpret_cast<const unsigned char*>(&copy) + 8, 4), "42 B4 00 00");
    // Three saves in a row, with 90, 180 and 90 degrees, must leave a single resource that holds
    // 90.
    copy = props;
    copy.rotation = 180;
    savePropertiesToFile(SpecOf(path), &copy);
    copy = props;
    savePropertiesToFile(SpecOf(path), &copy);

    SInt16 count = 0;
    const std::vector<Bytes> stored = Resources(path, kImagePropertiesResID, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].size(), 144u);
    // The offset comes first, vertical before horizontal: 3 is 00 03 and -2 is FF FE. Zoom 0 is at
    // byte 4, rotation 90.0 at byte 8 as 42 B4 00 00, and cropping mode 2 at byte 12.
    EXPECT_EQ(vorltest::ToHex(stored[0].data(), 16), "00 03 FF FE 00 00 00 00 42 B4 00 00 00 02 00 00");
    EXPECT_EQ(vorltest::ReadFileBytes(path).size(), 13u); // the image itself is untouched

    TFile file;
    ASSERT_EQ(file.Specify(SpecOf(path)), noErr);
    FInfo info {};
    ASSERT_EQ(file.GetFinderInfo(info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("JPEG"));
    EXPECT_EQ(info.fdCreator, MakeOSType("8BIM"));

    tImageProperties loaded;
    // Uses the overload that takes a TFile; the other loads of this record go through an FSSpec.
    // Loading swaps back to host order, so the plain values can be compared.
    ASSERT_TRUE(loadPropertiesFromFile(&file, &loaded));
    EXPECT_EQ(loaded.rotation, 90.0f);
    EXPECT_EQ(loaded.offset.h, -2);
    EXPECT_EQ(loaded.croppingMode, 2);
}

TEST(ImageProperties, ShorterResourcesFillTheFrontLongerOnesFail)
{
    Switches(true, false, false);
    const std::string path = NewImage("sizes");
    // The record is 144 bytes long, so these 100 should replace the first 100 and leave the last
    // 44 as the caller had them.
    Bytes shortForm(100, 0);
    shortForm[4] = 0x00; // zoom 7
    shortForm[5] = 0x07;
    shortForm[99] = 0x11;
    PutResource(path, kImagePropertiesResID, shortForm);
    tImageProperties props;
    // Filled with non-zero values so that the zeros in the resource can be seen to overwrite them.
    props.imageSize = { 0x0102, 0x0304 }; // offset 38, inside the first 100 bytes
    props.reserved[101] = 0x5A;          // offset 143, beyond them
    ASSERT_TRUE(loadPropertiesFromFile(SpecOf(path), &props));
    EXPECT_EQ(props.zoom, 7);
    EXPECT_EQ(props.imageSize.v, 0);
    // The reserved bytes start at offset 42, so byte 99 of the resource lands in reserved[57], the
    // last position it reaches.
    EXPECT_EQ(props.reserved[99 - 42], 0x11);
    EXPECT_EQ(props.reserved[101], 0x5A);

    const std::string longPath = NewImage("toolong");
    // At 200 bytes this is longer than the 144-byte record. It has to be refused whole, not cut to
    // fit, and the record must stay as it was.
    PutResource(longPath, kImagePropertiesResID, Bytes(200, 0x33));
    const Bytes before = BytesOf(&props, sizeof props);
    EXPECT_FALSE(loadPropertiesFromFile(SpecOf(longPath), &props));
    EXPECT_EQ(BytesOf(&props, sizeof props), before);
}

TEST(ImageProperties, ColourRecordsAreStoredValidated)
{
    Switches(false, true, false);
    struct Case {
        float saturation, brightness, hue;
        float storedSaturation, storedBrightness, storedHue;
    };
    // Validation puts a bad value back to neutral instead of moving it to the limit: saturation
    // 1.6 becomes 1.0, not 1.5. The limit 1.5 itself stands, as does brightness -0.5, but hue 1.0
    // becomes 0 because hue must lie strictly inside its bounds.
    const Case cases[] = {
        { 1.6f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 1.5f, 0.0f, 0.99f, 1.5f, 0.0f, 0.99f },
        { 1.0f, 0.7f, 0.0f, 1.0f, 0.0f, 0.0f },
        { 0.5f, -0.5f, -0.99f, 0.5f, -0.5f, -0.99f },
    };
    for (const Case& c : cases) {
        const std::string path = NewImage("colour");
        auto info = std::make_unique<myCocoaImageColorAdjustInfo>();
        SetDefaultForMyCocoaImageColorAdjust(info.get());
        info->saturation = c.saturation;
        info->brightness = c.brightness;
        info->hue = c.hue;
        saveColorAdjustToFile(SpecOf(path), info.get());
        const std::vector<Bytes> stored = Resources(path, kCocoaColorAdjustResID);
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_EQ(stored[0].size(), 1048u);
        // The record starts with big-endian floats of four bytes each: saturation at 0, brightness
        // at 4 and hue, the tenth, at 36.
        EXPECT_EQ(BigEndianFloat(stored[0], 0), c.storedSaturation) << c.saturation;
        EXPECT_EQ(BigEndianFloat(stored[0], 4), c.storedBrightness) << c.brightness;
        EXPECT_EQ(BigEndianFloat(stored[0], 36), c.storedHue) << c.hue;
        // This value was not changed by the case, so its default of 1 must come through the save.
        EXPECT_EQ(BigEndianFloat(stored[0], 8), 1.0f);

        auto loaded = std::make_unique<myCocoaImageColorAdjustInfo>();
        ASSERT_TRUE(loadColorAdjustFromFile(SpecOf(path), loaded.get()));
        EXPECT_EQ(loaded->saturation, c.storedSaturation);
        EXPECT_EQ(loaded->hue, c.storedHue);
    }

    // Validation on load: a stored exposure of -1.5 is outside its range.
    const std::string path = NewImage("exposure");
    Bytes stored(1048, 0);
    // Exposure is the ninth value, at byte 32. Its -1.5 lies exactly on the bound, which is
    // excluded, so the load must give 0.
    const float values[10] = { 1, 0, 1, 1, 1, 1, 0, 1, -1.5f, 0 };
    for (int i = 0; i < 10; ++i) {
        UInt32 bits;
        std::memcpy(&bits, &values[i], 4);
        // Writes the high byte first: the shifts run 24, 16, 8, 0, so 1.0f, or 3F800000, is stored
        // as 3F 80 00 00.
        for (int b = 0; b < 4; ++b)
            stored[std::size_t(i * 4 + b)] = UInt8(bits >> (24 - 8 * b));
    }
    PutResource(path, kCocoaColorAdjustResID, stored);
    auto loaded = std::make_unique<myCocoaImageColorAdjustInfo>();
    ASSERT_TRUE(loadColorAdjustFromFile(SpecOf(path), loaded.get()));
    EXPECT_EQ(loaded->exposure, 0.0f);
    EXPECT_EQ(loaded->gamma, 1.0f);
}

// Limiting and validating treat a bad value differently: limiting moves it to the nearest
// permitted one, validating resets it to neutral. Limiting first therefore keeps as much of the
// value as the record can hold, and the validation that follows finds nothing to reset.
TEST(ImageProperties, ColourValuesBeyondTheLimitsAreKeptAtTheNearestTheRecordHolds)
{
    using Info = myCocoaImageColorAdjustInfo;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // A pointer to member lets one loop set and check a different field in each case.
        float Info::*field;
        float value;
        float kept;
    };
    // Saturation 1.75 goes to 1.5, which is itself permitted. Exposure 1.5 has to go one float
    // below 1.5, since the bound would be reset to 0 by validation. Infinities are limited like
    // other numbers, so blue at infinity becomes 1.5.
    const Case cases[] = {
        { &Info::saturation, 1.75f, 1.5f },  { &Info::saturation, 0.0f, 0.5f },  { &Info::brightness, 0.9f, 0.5f },
        { &Info::brightness, -0.6f, -0.5f }, { &Info::contrast, 4.0f, 2.0f },    { &Info::contrast, 0.25f, 0.5f },
        { &Info::red, 2.0f, 1.5f },          { &Info::green, 0.1f, 0.5f },       { &Info::blue, inf, 1.5f },
        { &Info::sharpness, -1.0f, 0.0f },   { &Info::sharpness, 2.0f, 2.0f },   { &Info::gamma, 0.05f, 0.1f },
        { &Info::gamma, 4.0f, 1.5f },        { &Info::gamma, 1.2f, 1.2f },
        // Exposure and hue hold only values strictly inside their bounds.
        { &Info::exposure, 1.5f, std::nextafter(1.5f, 0.0f) },
        { &Info::exposure, -2.0f, std::nextafter(-1.5f, 0.0f) },
        { &Info::exposure, 1.4f, 1.4f },
        { &Info::hue, 1.0f, std::nextafter(1.0f, 0.0f) },
        { &Info::hue, -inf, std::nextafter(-1.0f, 0.0f) },
    };
    for (const Case& c : cases) {
        Info info {};
        SetDefaultForMyCocoaImageColorAdjust(&info);
        info.*c.field = c.value;
        limitMyCocoaImageColorAdjustInfo(&info);
        // Exact equality is intended: the cases made with nextafter differ from the bound by a
        // single float step, which a tolerance would hide.
        EXPECT_EQ(info.*c.field, c.kept) << c.value;
        // What is kept is what the record's validation lets stand.
        validateMyCocoaImageColorAdjustInfo(&info);
        EXPECT_EQ(info.*c.field, c.kept) << c.value;
    }
    // No value is nearest to a NaN: the validation makes it neutral.
    Info info {};
    SetDefaultForMyCocoaImageColorAdjust(&info);
    info.contrast = nan;
    limitMyCocoaImageColorAdjustInfo(&info);
    // NaN compares unequal to everything, itself included, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(info.contrast));
    validateMyCocoaImageColorAdjustInfo(&info);
    EXPECT_EQ(info.contrast, 1.0f);
}

TEST(ImageProperties, ChromaKeyRecordIsValidatedOnLoadAndTheImageStaysPrivate)
{
    Switches(true, false, true);
    const std::string path = NewImage("ck");
    auto ck = std::make_unique<tCKImageProperties>();
    // Cropping mode 9 and the zero ratio are values the load must correct, while crop position 2,
    // the defocus level and the last settings byte must come through unchanged.
    ck->imageProperties.croppingMode = 9;
    ck->imageProperties.hRatio = 0;
    ck->imageProperties.vRatio = 2;
    ck->imageProperties.cropWhere = 2;
    ck->imageProperties.colorAdjust.light = 33;
    ck->imageProperties.colorAdjust.red = 5;
    ck->coefficients.FGdefocuslevel = 3;
    ck->chromaKeySettings[331] = 0x77;
    saveCKPropertiesToFile(SpecOf(path), ck.get());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions, which must still be the 0644
    // that NewImage set.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const std::vector<Bytes> stored = Resources(path, kCKImagePropertiesResID);
    ASSERT_EQ(stored.size(), 1u);
    // Unlike record 5000, this one is not swapped to big-endian. Nor is it corrected when saved:
    // the cropping mode of 9 is still in ck afterwards and goes into the file.
    EXPECT_EQ(stored[0], BytesOf(ck.get(), sizeof *ck)); // as it lies in memory

    auto loaded = std::make_unique<tCKImageProperties>();
    ASSERT_TRUE(loadCKPropertiesFromFile(SpecOf(path), loaded.get()));
    EXPECT_EQ(loaded->imageProperties.croppingMode, 1);
    EXPECT_EQ(loaded->imageProperties.hRatio, 1.0f);
    // The stored 2 does not survive: both ratios come back as 1.
    EXPECT_EQ(loaded->imageProperties.vRatio, 1.0f);
    EXPECT_EQ(loaded->imageProperties.cropWhere, 2);
    // The colour part comes back as a whole in its default state, without the 33 and the 5.
    EXPECT_EQ(loaded->imageProperties.colorAdjust, myImageColorAdjustInfo {});
    EXPECT_EQ(loaded->coefficients.FGdefocuslevel, 3);
    EXPECT_EQ(loaded->chromaKeySettings[331], 0x77);

    // The same image properties in a record 5000 are taken as read.
    tImageProperties props = ck->imageProperties;
    // A copy is passed because this save rewrites its argument in big-endian form.
    savePropertiesToFile(SpecOf(path), &props);
    tImageProperties read;
    ASSERT_TRUE(loadPropertiesFromFile(SpecOf(path), &read));
    EXPECT_EQ(read.croppingMode, 9);
    EXPECT_EQ(read.colorAdjust.light, 33);
    EXPECT_EQ(read.colorAdjust.red, 5);

    EXPECT_FALSE(readOldCKPropertiesFromFile(nullptr, loaded.get()));
}

TEST(ImageProperties, ChromaKeyTemplateFiles)
{
    const std::string folder = vorltest::TestRoot() + "/ck-templates";
    fs::create_directories(folder);
    const std::string path = folder + "/Beach.tmp2.ck";
    // A file left by an earlier run would hide a failure to create one, so the save has to start
    // without it.
    fs::remove(path);
    auto ck = std::make_unique<tCKImageProperties>();
    ck->imageProperties.rotation = 270;
    ck->coefficients.center_g = 0.75f;
    ck->chromaKeySettings[0] = 0x42;
    const FSSpec fileSpec = NewItemSpec(path);
    saveCKPropertiesToTemplateFile(fileSpec, ck.get());
    const Bytes written = vorltest::ReadFileBytes(path);
    // The file is a 528-byte header followed by the record of 11340 bytes, 11868 in all. The
    // header is 16 set bytes and 512 zeros.
    ASSERT_EQ(written.size(), 11868u);
    EXPECT_EQ(vorltest::ToHex(written.data(), 16), "4D 4D 00 00 4C 04 00 00 01 00 00 00 4C 2C 00 00");
    EXPECT_EQ(Bytes(written.begin() + 16, written.begin() + 528), Bytes(512, 0));
    // The record follows the header in memory form, without any swapping, so the whole tail can be
    // compared with it at once.
    EXPECT_EQ(Bytes(written.begin() + 528, written.end()), BytesOf(ck.get(), sizeof *ck));
    TFile file;
    ASSERT_EQ(file.Specify(fileSpec), noErr);
    FInfo info {};
    ASSERT_EQ(file.GetFinderInfo(info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));

    auto loaded = std::make_unique<tCKImageProperties>();
    ASSERT_TRUE(loadCKPropertiesFromTemplateFile(fileSpec, loaded.get()));
    EXPECT_EQ(BytesOf(loaded.get(), sizeof *loaded), BytesOf(ck.get(), sizeof *ck));

    // Any 528-byte header will do.
    Bytes other = written;
    // The pattern starts 1, 8, 15 and so differs from the header written above from its first
    // byte; a load that checked the header would fail here.
    for (std::size_t i = 0; i < 528; ++i)
        other[i] = UInt8(i * 7 + 1);
    const std::string otherPath = folder + "/Other.ck";
    vorltest::WriteFileBytes(otherPath, other);
    FSSpec otherSpec {};
    PathToFSSpec(otherPath, &otherSpec);
    auto fromOther = std::make_unique<tCKImageProperties>();
    ASSERT_TRUE(loadCKPropertiesFromTemplateFile(otherSpec, fromOther.get()));
    EXPECT_EQ(fromOther->coefficients.center_g, 0.75f);

    // A file cut short gives nothing and leaves the record as it was.
    for (std::size_t size : { std::size_t(6000), std::size_t(300), std::size_t(11867) }) {
        const std::string cutPath = folder + "/Cut.ck";
        vorltest::WriteFileBytes(cutPath, Bytes(written.begin(), written.begin() + long(size)));
        FSSpec cutSpec {};
        PathToFSSpec(cutPath, &cutSpec);
        auto record = std::make_unique<tCKImageProperties>();
        // A value other than the default, so that a load which cleared the record before failing
        // would be noticed.
        record->imageProperties.zoom = 12;
        const Bytes before = BytesOf(record.get(), sizeof *record);
        EXPECT_FALSE(loadCKPropertiesFromTemplateFile(cutSpec, record.get())) << size;
        EXPECT_EQ(BytesOf(record.get(), sizeof *record), before) << size;
    }

    // The spec is valid although no such file exists, so the failure comes from opening the file
    // and not from a bad spec.
    const FSSpec missing = NewItemSpec(folder + "/Missing.ck");
    EXPECT_FALSE(loadCKPropertiesFromTemplateFile(missing, loaded.get()));
}

TEST(ImageProperties, ColourDefaultsGroup)
{
    RegisterAllPreferenceGroups();
    const tPreferenceGroup* group = FindPreferenceGroup(QStringLiteral("cocoaColorDefaults"));
    ASSERT_NE(group, nullptr);
    // Checked with ASSERT because the test calls through this pointer further down.
    ASSERT_NE(group->resetBeforeReading, nullptr);

    myCocoaImageColorAdjustInfo& defaults = *getMyCocoaImageColorDefaults();
    // The defaults are one shared record that other tests change too, so the test begins by making
    // it neutral.
    SetDefaultForMyCocoaImageColorAdjust(&defaults);
    defaults.saturation = 1.25f;
    defaults.hue = -0.5f;
    myWriteCocoaImageColorAdjustDefaults();
    const QByteArray block = ReadFromMyUserDefaults(QStringLiteral("cocoaColorDefaults")).toData();
    ASSERT_EQ(block.size(), 1048);
    // 1.25f is 3FA00000 and is stored low byte first, whereas the colour record in a resource fork
    // is big-endian. The two blocks have the same size but cannot be exchanged.
    EXPECT_EQ(vorltest::ToHex(reinterpret_cast<const unsigned char*>(block.constData()), 4), "00 00 A0 3F");

    // Clears the values in memory after they were written, so the 1.25 and -0.5 found later must
    // have been read from the stored block.
    group->resetBeforeReading();
    EXPECT_EQ(defaults.saturation, 1.0f);
    EXPECT_EQ(defaults.hue, 0.0f);
    myReadCocoaImageColorAdjustDefaults();
    EXPECT_EQ(defaults.saturation, 1.25f);
    EXPECT_EQ(defaults.hue, -0.5f);

    auto info = std::make_unique<myCocoaImageColorAdjustInfo>();
    // Dirt in the reserved part shows that setting the defaults writes the whole record and not
    // just the named values. The same is done before the second function below.
    info->reserved[10] = 9;
    SetDefaultForMyCocoaImageColorAdjustFromPrefs(info.get());
    EXPECT_EQ(info->saturation, 1.25f);
    EXPECT_EQ(info->contrast, 1.0f);
    EXPECT_EQ(info->reserved[10], 0);
    info->reserved[10] = 9;
    SetDefaultForMyCocoaImageColorAdjust(info.get());
    EXPECT_EQ(info->saturation, 1.0f);
    EXPECT_EQ(info->brightness, 0.0f);
    EXPECT_EQ(info->gamma, 1.0f);
    EXPECT_EQ(info->reserved[10], 0);
}

TEST(ImageProperties, NewColourDefaultsComeFromTheCurrentValuesOnConfirmation)
{
    RegisterAllPreferenceGroups();
    myCocoaImageColorAdjustInfo& defaults = *getMyCocoaImageColorDefaults();
    // Both the record in memory and the stored block start neutral, so any other value seen later
    // came from SetNewColorDefaults.
    SetDefaultForMyCocoaImageColorAdjust(&defaults);
    myWriteCocoaImageColorAdjustDefaults();
    ResetColorCorrectionValues();
    mySaturation = 1.2;
    myHue = -0.25;
    myExposure = 0.5;

    vorltest::RecordingAlertPresenter alerts;
    // Answers are queued before the call because the alert is answered while SetNewColorDefaults
    // runs. After a 1, the saturation must still be the neutral 1.0.
    alerts.QueueAnswer(1); // not the confirming answer
    SetNewColorDefaults(true);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1088);
    EXPECT_EQ(defaults.saturation, 1.0f);

    // An answer of 5 confirms, and the current values then replace the defaults.
    alerts.QueueAnswer(5);
    SetNewColorDefaults(true);
    EXPECT_EQ(defaults.saturation, 1.2f);
    EXPECT_EQ(defaults.hue, -0.25f);
    EXPECT_EQ(defaults.exposure, 0.5f);
    // Written at once.
    const QByteArray block = ReadFromMyUserDefaults(QStringLiteral("cocoaColorDefaults")).toData();
    // The first four bytes hold the saturation in host order, so they can be copied straight into
    // a float.
    float stored = 0;
    std::memcpy(&stored, block.constData(), 4);
    EXPECT_EQ(stored, 1.2f);

    myContrast = 1.75;
    SetNewColorDefaults(false); // no question
    // Still the two alerts from the calls with true; the call with false took the contrast over
    // without asking.
    EXPECT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(defaults.contrast, 1.75f);

    // Puts the current values back to neutral, so the 1.2 and 1.75 below can only come from the
    // defaults.
    ResetColorCorrectionValues();
    SetDefaultFromPrefs();
    // The value passed through a float, and 1.2f widened to double is slightly more than 1.2, so
    // comparing with plain 1.2 would fail. The contrast of 1.75 is exact in both types and needs
    // no cast.
    EXPECT_EQ(mySaturation, double(1.2f));
    EXPECT_EQ(myContrast, 1.75);
    // RestoreDefaults takes its values from tmpColorSettings and not from the saved defaults:
    // saturation becomes 1.0 although the defaults hold 1.2, and gamma becomes the 0.5 set here.
    SetDefaultForMyCocoaImageColorAdjust(&tmpColorSettings);
    tmpColorSettings.gamma = 0.5f;
    RestoreDefaults();
    EXPECT_EQ(mySaturation, 1.0);
    EXPECT_EQ(myGamma, 0.5);
    // The current colour values are global, so they are left neutral for whichever test runs next.
    ResetColorCorrectionValues();
}

} // namespace
