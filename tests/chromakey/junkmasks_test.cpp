// Junk and exclusion masks: their resources in image files, the default set
// in the user defaults, and rendering into offscreens.

#include "chromakey/JunkMasks.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"

#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/ResourceFork.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "files/AppleDouble.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/KeyedArchive.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The helpers below store and look up masks under this one resource type; junk and exclusion masks
// differ by resource id alone.
constexpr OSType kPref = MakeOSType("Pref");

// Writes a 200 by 200 JPEG below the test root. A sidecar left from an earlier use of the same
// name is not touched, so a test that reuses a name has to remove it itself.
std::string NewImage(const std::string& name)
{
    const std::string folder = vorltest::TestRoot() + "/images";
    fs::create_directories(folder);
    const std::string path = folder + "/" + name + ".jpg";
    imagefixtures::WriteFile(path, imagefixtures::MakeJPEG(200, 200));
    return path;
}

// Uses EXPECT rather than ASSERT because the function returns a value, which ASSERT does not
// allow. After a failed conversion the test therefore goes on with whatever is in the spec.
FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    return fileSpec;
}

// Holds copies of the name and the bytes, so a result outlives the parsed fork it was found in.
struct StoredResource {
    std::string name;
    QByteArray data;
};

// Resource 'Pref' `id` as it lies in the image's sidecar.
std::optional<StoredResource> ResourceOf(const std::string& path, short id)
{
    // Reads the sidecar file directly instead of asking the Resource Manager, so a test checks
    // what was really written. An unreadable sidecar, a missing fork entry, a fork that does not
    // parse and an absent id all give the same empty result.
    AppleDouble sidecar;
    if (ReadSidecarOf(path, sidecar) != noErr)
        return std::nullopt;
    const std::vector<unsigned char>* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    ResourceFork parsed;
    if (!fork || ResourceFork::Parse(*fork, parsed) != noErr)
        return std::nullopt;
    for (const ResourceForkEntry& e : parsed.entries)
        if (e.type == kPref && e.id == id)
            return StoredResource { e.name, QByteArray(reinterpret_cast<const char*>(e.data.data()), qsizetype(e.data.size())) };
    return std::nullopt;
}

// Stores raw bytes as 'Pref' `id` of the image (giving it a fork first).
void StoreResource(const std::string& path, short id, const QByteArray& bytes, const char* name = "test")
{
    // Creation is attempted on each call, also when the image has a fork already, and its outcome
    // is not looked at. The reference number returned by the open below decides whether storing
    // can go on.
    FSSpec fileSpec = SpecOf(path);
    FSpCreateResFile(&fileSpec, 'VORL', 'JPEG', 0);
    // The opened file becomes the current resource file, which is what Get1Resource and
    // AddResource below work on.
    const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    // An old resource with this id goes first, or the map would hold two of the same type and id.
    // RemoveResource takes the handle out of the map but leaves its memory allocated, hence the
    // DisposeHandle after it, in this order.
    if (Handle old = Get1Resource(kPref, id)) {
        RemoveResource(old);
        DisposeHandle(old);
    }
    // PtrToHand makes a copy of the bytes, and AddResource hands that handle over to the resource
    // map. It must not be disposed here; closing the file writes it out and releases it.
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.constData(), &h, Size(bytes.size())), noErr);
    AddResource(h, kPref, id, CStr255_AC(name));
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(ref);
}

// Builds one shape: the first string is its type, the strings after it are its rectangles or
// points. An empty list gives an empty entry, and isMutable set to false gives an entry the
// renderer is expected to skip.
ArchivedObject Entry(std::initializer_list<const char*> strings, bool isMutable = true)
{
    ArchivedObject entry = ArchivedObject::Array(isMutable);
    for (const char* s : strings)
        entry.append(ArchivedObject::String(s));
    return entry;
}

ArchivedObject List(std::initializer_list<ArchivedObject> entries)
{
    ArchivedObject list = ArchivedObject::Array();
    for (const ArchivedObject& e : entries)
        list.append(e);
    return list;
}

// The ASSERTs here and in StoreResource leave just the helper they stand in. The calling test
// records the failure but carries on.
void StoreMask(const std::string& path, short id, const ArchivedObject& list)
{
    const QByteArray bytes = ArchiveMaskShapeList(list);
    ASSERT_FALSE(bytes.isEmpty());
    StoreResource(path, id, bytes);
}

GWorldPtr NewWorld(short width, short height)
{
    // A Rect is laid out top, left, bottom, right, so the height comes before the width. The
    // caller owns the world and gives it back with myDisposeGWorld.
    Rect bounds { 0, 0, height, width };
    return myNewGWorld(&bounds);
}

// Reads the four bytes one by one as alpha, red, green and blue, so the result is 0xAARRGGBB
// whatever the byte order of the machine. The top bits of rowBytes are flags and are masked off
// before it is used as a stride. Coordinates count from the first pixel of the buffer and are not
// checked against its size.
UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = static_cast<const unsigned char*>(static_cast<const void*>((*pm)->baseAddr));
    const unsigned char* p = base + std::ptrdiff_t(y) * ((*pm)->rowBytes & 0x3FFF) + std::ptrdiff_t(x) * 4;
    return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}
int AlphaAt(GWorldPtr world, int x, int y) { return int(PixelAt(world, x, y) >> 24); }
UInt32 ColourAt(GWorldPtr world, int x, int y) { return PixelAt(world, x, y) & 0x00FFFFFF; }

// Writes the same byte order that PixelAt reads: 0x7F123456 comes back as alpha 0x7F and colour
// 0x123456. The loops run over the differences of the bounds, so the bounds need not start at 0.
void FillWorld(GWorldPtr world, UInt32 pixel)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = static_cast<unsigned char*>(static_cast<void*>((*pm)->baseAddr));
    const Rect b = (*pm)->bounds;
    for (int y = 0; y < b.bottom - b.top; ++y)
        for (int x = 0; x < b.right - b.left; ++x) {
            unsigned char* p = base + std::ptrdiff_t(y) * ((*pm)->rowBytes & 0x3FFF) + std::ptrdiff_t(x) * 4;
            p[0] = UInt8(pixel >> 24);
            p[1] = UInt8(pixel >> 16);
            p[2] = UInt8(pixel >> 8);
            p[3] = UInt8(pixel);
        }
}

class JunkMasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // The preferences are shared by the whole process and the test of the default set switches
        // this one on, so each test starts with it off.
        getMyNewOneUpPrefs()->readAndSaveJunkMask = 0;
    }
};

TEST_F(JunkMasks, RenderingJunkMasksIntoTheAlphaChannel)
{
    // The expected alpha serves two checks: directly on the target's alpha channel, and as shape
    // or background on the separate mask, where 255 stands for white and other values for black.
    struct Point {
        int x, y, alpha;
    };
    struct Case {
        const char* name;
        // An absent mask and an empty list are different cases. Without a resource the target's
        // alpha stays at 0x7F, while a list with no shapes is still a mask and clears it to 0.
        std::optional<ArchivedObject> mask; // none: no 5011
        float scale;
        std::vector<Point> checks;
    };
    // In the fraction case the corners are cut to whole numbers before scaling. The left edge 10.6
    // becomes 10, then 20; the right edge 10.6 + 30.5 = 41.1 becomes 41, then 82. Columns 20 to 81
    // are thus opaque and 82 is not. Rectangles count y from the top, free forms from the bottom:
    // row 145 of 200 is height 55, inside the triangle, while row 55 would be inside if y ran
    // downwards. In the case beyond 16 bits, the free form from height 195 upwards covers the
    // topmost rows.
    const std::vector<Case> cases = {
        { "no mask", std::nullopt, 1.0f, { { 0, 0, 0x7F }, { 100, 100, 0x7F } } },
        { "empty list", List({}), 1.0f, { { 0, 0, 0 }, { 100, 100, 0 }, { 199, 199, 0 } } },
        { "rectangle with fractions at scale 2",
          List({ Entry({ "rectangle", "{{10.6, 20.4}, {30.5, 40.5}}" }) }),
          2.0f,
          { { 20, 40, 255 }, { 81, 119, 255 }, { 19, 40, 0 }, { 82, 40, 0 }, { 20, 39, 0 }, { 20, 120, 0 } } },
        { "free form, y up from the bottom",
          List({ Entry({ "freeForm", "{{100, 50}, {0, 0}}", "{{150, 50}, {0, 0}}", "{{100, 100}, {0, 0}}" }) }),
          1.0f,
          { { 105, 145, 255 }, { 105, 55, 0 } } },
        { "unknown type draws an oval",
          List({ Entry({ "blob", "{{20, 20}, {100, 100}}" }) }),
          1.0f,
          { { 20, 20, 0 }, { 70, 70, 255 }, { 119, 119, 0 } } },
        { "an immutable entry is skipped",
          List({ Entry({ "rectangle", "{{0, 0}, {50, 50}}" }, false), Entry({ "rectangle", "{{100, 100}, {10, 10}}" }) }),
          1.0f,
          { { 10, 10, 0 }, { 105, 105, 255 } } },
        { "short, empty and non-finite entries are skipped",
          List({ Entry({ "rectangle" }), Entry({}), Entry({ "rectangle", "{{1e30, nan}, {1, 1}}" }),
                 Entry({ "freeForm", "{{0, 0}, {0, 0}}", "{{inf, 0}, {0, 0}}", "{{0, 50}, {0, 0}}" }),
                 Entry({ "oval", "{{0, 0}, {1e40, 10}}" }), Entry({ "rectangle", "{{150, 150}, {10, 10}}" }) }),
          1.0f,
          { { 0, 0, 0 }, { 5, 195, 0 }, { 155, 155, 255 } } },
        { "coordinates beyond 16 bits are clipped",
          List({ Entry({ "rectangle", "{{-1e30, 190}, {2e30, 1e30}}" }),
                 Entry({ "freeForm", "{{-1e30, 195}, {0, 0}}", "{{1e30, 195}, {0, 0}}", "{{1e30, 1e30}, {0, 0}}",
                         "{{-1e30, 1e30}, {0, 0}}" }) }),
          1.0f,
          { { 0, 195, 255 }, { 199, 199, 255 }, { 100, 2, 255 }, { 100, 100, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = NewImage("render");
        // The cases share one image name, so a resource stored by an earlier pass has to go before
        // a case that expects none or another one.
        fs::remove(SidecarPathFor(path));
        if (c.mask)
            StoreMask(path, kJunkMaskResourceID, *c.mask);
        const FSSpec fileSpec = SpecOf(path);
        EXPECT_EQ(hasExternalMask(fileSpec), c.mask.has_value());

        GWorldPtr target = NewWorld(200, 200);
        ASSERT_NE(target, nullptr);
        // Alpha 0x7F is neither 0 nor 255, which tells an untouched pixel from a cleared or a
        // covered one. The colour part lets the checks below show that rendering writes the alpha
        // channel and leaves the colours alone.
        FillWorld(target, 0x7F123456);
        copyJunkMaskToAlphaChannelOffscreen(target, fileSpec, c.scale);
        for (const Point& p : c.checks) {
            EXPECT_EQ(AlphaAt(target, p.x, p.y), p.alpha) << "at " << p.x << ", " << p.y;
            EXPECT_EQ(ColourAt(target, p.x, p.y), 0x123456u);
        }

        // The second route to the same shapes: a new offscreen, or null when the image has no
        // mask. The caller disposes it. An empty list still yields one, wholly black at the
        // checked points.
        GWorldPtr mask = getNewJunkMaskOffscreen(target, fileSpec, c.scale);
        EXPECT_EQ(mask != nullptr, c.mask.has_value());
        if (mask) {
            // The mask itself: black, the shapes white.
            for (const Point& p : c.checks)
                EXPECT_EQ(ColourAt(mask, p.x, p.y), p.alpha == 255 ? 0xFFFFFFu : 0u) << "at " << p.x << ", " << p.y;
            myDisposeGWorld(mask, false);
        }
        myDisposeGWorld(target, false);
    }
}

TEST_F(JunkMasks, DamagedOrForeignResourcesCountAsNoMask)
{
    const std::string path = NewImage("damaged");
    const FSSpec fileSpec = SpecOf(path);
    const QByteArray good = ArchiveMaskShapeList(List({ Entry({ "rectangle", "{{0, 0}, {10, 10}}" }) }));
    ArchivedObject dictionary = ArchivedObject::Dictionary();
    dictionary.insert("k", ArchivedObject::String("v"));
    // A truncated archive, bytes that are no archive at all, and two valid archives whose root is
    // a string or a dictionary instead of a list. StoreResource replaces the resource on each
    // pass, so one image serves for the four.
    const QByteArray cases[] = { good.left(good.size() - 5), QByteArray("not an archive"),
                                 ArchivedDataWithRootObject(ArchivedObject::String("rectangle")),
                                 ArchivedDataWithRootObject(dictionary) };
    for (const QByteArray& bytes : cases) {
        StoreResource(path, kJunkMaskResourceID, bytes);
        GWorldPtr target = NewWorld(50, 50);
        // Alpha 0x40 at (5, 5) separates the outcomes: a list read as empty would leave 0 there,
        // the 10 by 10 rectangle 255, and no mask leaves 0x40.
        FillWorld(target, 0x40FFFFFF);
        EXPECT_EQ(getNewJunkMaskOffscreen(target, fileSpec, 1.0f), nullptr);
        copyJunkMaskToAlphaChannelOffscreen(target, fileSpec, 1.0f);
        EXPECT_EQ(AlphaAt(target, 5, 5), 0x40);
        myDisposeGWorld(target, false);
    }
    // A file that does not exist has no mask.
    FSSpec missing = fileSpec;
    // The name is a Pascal string with its length in byte 0. Changing byte 1 replaces the first
    // letter and keeps the length, so damaged.jpg becomes Xamaged.jpg in the same folder.
    missing.name[1] = 'X';
    EXPECT_FALSE(hasExternalMask(missing));
    EXPECT_FALSE(hasExclusionMask(missing));
}

TEST_F(JunkMasks, ExclusionMaskRendersBlackShapesOnWhite)
{
    const std::string path = NewImage("exclusion");
    const FSSpec fileSpec = SpecOf(path);
    GWorldPtr target = NewWorld(200, 200);
    FillWorld(target, 0x00336699);
    // Unlike the junk mask, this one is drawn into the colours, so the untouched case is judged by
    // the fill colour 0x336699.
    copyExclusionMaskToOffscreen(target, fileSpec, 1.0f); // none yet: untouched
    EXPECT_EQ(ColourAt(target, 10, 10), 0x336699u);
    EXPECT_FALSE(hasExclusionMask(fileSpec));

    StoreMask(path, kExclusionMaskResourceID,
              List({ Entry({ "rectangle", "{{10, 20}, {30, 40}}" }),
                     Entry({ "freeForm", "{{100, 50}, {0, 0}}", "{{150, 50}, {0, 0}}", "{{100, 100}, {0, 0}}" }) }));
    // The two kinds of mask are told apart by id: storing an exclusion mask must not make the
    // image look as if it had a junk mask.
    EXPECT_TRUE(hasExclusionMask(fileSpec));
    EXPECT_FALSE(hasExternalMask(fileSpec));
    copyExclusionMaskToOffscreen(target, fileSpec, 1.0f);
    // The rectangle starts at (10, 20) and is 30 by 40, so it covers columns 10 to 39 and rows 20
    // to 59. The checks take its first and last pixel and the columns just beyond either side. The
    // free form again counts y from the bottom.
    EXPECT_EQ(ColourAt(target, 10, 20), 0u);
    EXPECT_EQ(ColourAt(target, 39, 59), 0u);
    EXPECT_EQ(ColourAt(target, 40, 20), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(target, 9, 20), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(target, 105, 145), 0u);
    EXPECT_EQ(ColourAt(target, 105, 55), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(target, 190, 190), 0xFFFFFFu);
    myDisposeGWorld(target, false);
}

TEST_F(JunkMasks, CopyingAndRemovingMaskResources)
{
    const std::string src = NewImage("source");
    const std::string dst = NewImage("destination");
    const QByteArray junk = ArchiveMaskShapeList(List({ Entry({ "rectangle", "{{1, 2}, {3, 4}}" }) }));
    StoreResource(src, kJunkMaskResourceID, junk);
    // Guards the premise of the next step: with a sidecar already there, the copy would not have
    // to make the fork.
    ASSERT_FALSE(fs::exists(SidecarPathFor(dst)));

    // Into a file without a fork: the fork is made.
    copyMaskFromSrcToDstFile(SpecOf(src), SpecOf(dst), kJunkMaskResourceID);
    auto copied = ResourceOf(dst, kJunkMaskResourceID);
    ASSERT_TRUE(copied.has_value());
    // StoreResource named the source resource "test", so this name comes from the copy and is not
    // carried over.
    EXPECT_EQ(copied->name, "mask");
    EXPECT_EQ(copied->data, junk);

    // Over an existing mask: replaced.
    const QByteArray other = ArchiveMaskShapeList(List({ Entry({ "oval", "{{5, 5}, {9, 9}}" }) }));
    StoreResource(src, kJunkMaskResourceID, other);
    copyMaskFromSrcToDstFile(SpecOf(src), SpecOf(dst), kJunkMaskResourceID);
    EXPECT_EQ(ResourceOf(dst, kJunkMaskResourceID)->data, other);

    // A source fork without the mask: the destination stays, the failure is logged.
    const std::string bare = NewImage("bare");
    // Gives the image a fork holding another id. Opening the source then succeeds and the lookup
    // of the mask is what fails, with -192, the Resource Manager's code for a resource not found.
    StoreResource(bare, 4000, QByteArray("other"));
    // The whole sidecar is compared byte by byte, which also catches a change to something other
    // than the mask.
    const std::vector<unsigned char> before = vorltest::ReadFileBytes(SidecarPathFor(dst));
    {
        vorltest::StderrCapture log;
        copyMaskFromSrcToDstFile(SpecOf(bare), SpecOf(dst), kJunkMaskResourceID);
        EXPECT_NE(log.Text().find("could not get mask resource from srcFile error = -192"), std::string::npos);
    }
    EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(dst)), before);

    // A source that cannot be opened, a destination that does not exist.
    {
        vorltest::StderrCapture log;
        FSSpec missing = SpecOf(src);
        // The spec now names Xource.jpg, which does not exist. It serves first as the source and
        // then as the destination, where the error -43 means file not found.
        missing.name[1] = 'X';
        copyMaskFromSrcToDstFile(missing, SpecOf(dst), kJunkMaskResourceID);
        EXPECT_NE(log.Text().find("could not open mask srcFile to copy from"), std::string::npos);
        copyMaskFromSrcToDstFile(SpecOf(src), missing, kJunkMaskResourceID);
        EXPECT_NE(log.Text().find("could not open destination file error = -43"), std::string::npos);
        // The failed copy must not have created the missing destination as a side effect.
        EXPECT_FALSE(fs::exists(fs::path(src).parent_path() / "Xource.jpg"));
    }
    EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(dst)), before);

    // Removing a missing id changes nothing; removing a present one removes it.
    removeObjectResource(SpecOf(dst), kExclusionMaskResourceID);
    EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(dst)), before);
    removeObjectResource(SpecOf(dst), kJunkMaskResourceID);
    EXPECT_FALSE(ResourceOf(dst, kJunkMaskResourceID).has_value());
    EXPECT_FALSE(hasExternalMask(SpecOf(dst)));
}

TEST_F(JunkMasks, ExclusionMaskFromATemplate)
{
    const std::string templ = NewImage("template");
    const std::string image = NewImage("image");
    const QByteArray own = ArchiveMaskShapeList(List({ Entry({ "rectangle", "{{0, 0}, {5, 5}}" }) }));
    StoreResource(image, kExclusionMaskResourceID, own);

    // A template without an exclusion mask leaves the image's own.
    EXPECT_EQ(saveCurrentExclusionMaskSettingsFromFileToFile(SpecOf(templ), SpecOf(image)), 1);
    EXPECT_EQ(ResourceOf(image, kExclusionMaskResourceID)->data, own);

    const QByteArray fromTemplate = ArchiveMaskShapeList(List({ Entry({ "oval", "{{1, 1}, {8, 8}}" }) }));
    StoreResource(templ, kExclusionMaskResourceID, fromTemplate);
    EXPECT_EQ(saveCurrentExclusionMaskSettingsFromFileToFile(SpecOf(templ), SpecOf(image)), 1);
    auto stored = ResourceOf(image, kExclusionMaskResourceID);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->data, fromTemplate);
    // The template's resource was named "test"; the copy is stored under a name of its own.
    EXPECT_EQ(stored->name, "Exlusion Mask");
}

TEST_F(JunkMasks, TheDefaultMaskSet)
{
    const QByteArray junk = ArchiveMaskShapeList(List({ Entry({ "rectangle", "{{1, 2}, {3, 4}}" }) }));
    const QByteArray exclusion = ArchiveMaskShapeList(List({ Entry({ "oval", "{{5, 6}, {7, 8}}" }) }));
    const std::string model = NewImage("model");
    StoreResource(model, kJunkMaskResourceID, junk);
    StoreResource(model, kExclusionMaskResourceID, exclusion);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();

    // The exclusion mask is saved in both passes, the junk mask in the second alone. The order
    // matters for the end of the test, which relies on the junk default the second pass leaves
    // behind.
    for (bool junkToo : { false, true }) {
        SCOPED_TRACE(junkToo ? "junk mask on" : "junk mask off");
        getMyNewOneUpPrefs()->readAndSaveJunkMask = junkToo ? 1 : 0;
        // Without clearing both keys, the check that no junk default was saved could be upset by
        // an older value.
        defaults.removeObjectForKey("junkMaskSettings");
        defaults.removeObjectForKey("exclusionMaskSettings");

        EXPECT_EQ(saveCurrentImageSettingsToFactoryDefault(SpecOf(model)), 1);
        EXPECT_EQ(ReadFromMyUserDefaults("exclusionMaskSettings").toData(), exclusion);
        EXPECT_EQ(ReadFromMyUserDefaults("junkMaskSettings").isNull(), !junkToo);
        if (junkToo)
            EXPECT_EQ(ReadFromMyUserDefaults("junkMaskSettings").toData(), junk);
        // Written to disk at once.
        const PlistValue onDisk = PlistValue::ReadFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/"
                                                     + UserDefaultsDomainName().toStdString() + ".plist");
        // Compares with the property list read back from disk, so a value held just in memory
        // would fail. Building the path needs XDG_CONFIG_HOME to be set in the environment.
        EXPECT_EQ(onDisk.value("exclusionMaskSettings").toData(), exclusion);

        // A separate image for each pass, so no resource restored in one can be mistaken for a
        // result of the other.
        const std::string fresh = NewImage(junkToo ? "fresh-on" : "fresh-off");
        readFromDefaultAndSaveToImage(SpecOf(fresh));
        auto restored = ResourceOf(fresh, kExclusionMaskResourceID);
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(restored->data, exclusion);
        EXPECT_EQ(restored->name, "Exclusion mask");
        auto restoredJunk = ResourceOf(fresh, kJunkMaskResourceID);
        EXPECT_EQ(restoredJunk.has_value(), junkToo);
        if (restoredJunk) {
            EXPECT_EQ(restoredJunk->data, junk);
            EXPECT_EQ(restoredJunk->name, "Junk mask");
        }
    }

    // An image without an exclusion mask saved as the default removes the key;
    // restoring then removes the image's exclusion mask.
    getMyNewOneUpPrefs()->readAndSaveJunkMask = 0;
    const std::string plain = NewImage("plain");
    // Gives the image a fork with a junk mask but no exclusion mask, so the missing exclusion mask
    // is found in a readable fork.
    StoreResource(plain, kJunkMaskResourceID, junk);
    EXPECT_EQ(saveCurrentImageSettingsToFactoryDefault(SpecOf(plain)), 1);
    EXPECT_TRUE(ReadFromMyUserDefaults("exclusionMaskSettings").isNull());
    EXPECT_EQ(ReadFromMyUserDefaults("junkMaskSettings").toData(), junk); // untouched while off

    // The model had both masks. With the preference off, restoring takes away the exclusion mask,
    // for which there is no default, and leaves the junk mask.
    readFromDefaultAndSaveToImage(SpecOf(model));
    EXPECT_FALSE(ResourceOf(model, kExclusionMaskResourceID).has_value());
    EXPECT_TRUE(ResourceOf(model, kJunkMaskResourceID).has_value());
}

TEST_F(JunkMasks, AJpegsJunkMaskAtHalfSizeAsAPersonSeesIt)
{
    const std::string path = NewImage("portrait");
    StoreMask(path, kJunkMaskResourceID,
              List({ Entry({ "rectangle", "{{20, 30}, {60, 40}}" }), Entry({ "oval", "{{100, 100}, {80, 60}}" }) }));
    CPoint_AC fullSize;
    // The picture is read at half its size, 100 by 100, while the mask is kept in coordinates of
    // the full 200 by 200 image. The scale of 0.5 passed below has to match this reduction.
    GWorldPtr picture = getGWorldFromFileSpec(SpecOf(path), 2, fullSize);
    ASSERT_NE(picture, nullptr);
    Rect bounds {};
    GetPortBounds(picture, &bounds);
    // PixelAt does no range check, so the size is asserted before the loops read 100 by 100
    // pixels.
    ASSERT_EQ(bounds.right - bounds.left, 100);
    ASSERT_EQ(bounds.bottom - bounds.top, 100);

    copyJunkMaskToAlphaChannelOffscreen(picture, SpecOf(path), 0.5f);
    QImage alpha(100, 100, QImage::Format_Grayscale8);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            alpha.scanLine(y)[x] = uchar(AlphaAt(picture, x, y));
    // PNG is lossless, so the values read back below can be compared exactly.
    const std::string pngPath = vorltest::TestRoot() + "/junk-mask-alpha.png";
    ASSERT_TRUE(alpha.save(QString::fromStdString(pngPath), "PNG"));

    const QImage written(QString::fromStdString(pngPath));
    ASSERT_EQ(written.size(), QSize(100, 100));
    auto grey = [&](int x, int y) { return qGray(written.pixel(x, y)); };
    // The rectangle (10, 15)-(40, 35) and the oval (50, 50)-(90, 80), white on black.
    EXPECT_EQ(grey(10, 15), 255);
    // Halving turns the rectangle's x range of 20 to 80 into 10 to 40 and its y range of 30 to 70
    // into 15 to 35. The right and bottom edges are exclusive, so (39, 34) is the last white
    // pixel.
    EXPECT_EQ(grey(39, 34), 255);
    EXPECT_EQ(grey(9, 15), 0);
    EXPECT_EQ(grey(40, 34), 0);
    EXPECT_EQ(grey(10, 35), 0);
    EXPECT_EQ(grey(70, 65), 255);
    // A corner of the oval's bounding box stays black, which a shape drawn as a rectangle would
    // fail.
    EXPECT_EQ(grey(50, 50), 0);
    EXPECT_EQ(grey(89, 79), 0);
    EXPECT_EQ(grey(5, 90), 0);
    // Keeps the picture for inspection if a check has failed. ADD_FAILURE merely adds the path to
    // a test that has failed already, and a picture from an earlier run is replaced.
    if (HasFailure()) {
        const std::string kept = std::string(VORL_BINARY_DIR) + "/junk-mask-alpha.png";
        fs::copy_file(pngPath, kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "the alpha channel is kept in " << kept;
    }
    myDisposeGWorld(picture, false);
}

} // namespace
