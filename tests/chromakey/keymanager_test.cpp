// The key manager: the world/map conversions, the engine wrapper's sets and
// edits, the two initialisations with their refusals, a keying pass into the
// output world (byte for byte the pass over whole maps, in the memory the
// manager may take), and the exclusion mask placed like the image.

#include "KeyingTestSupport.h"

#include "support/GreenScreenFrame.h"

#include "chromakey/PrintKeying.h"
#include "imaging/WorkerPool.h"
#include "keyer/Composite.h"
#include "keyer/KeyBands.h"
#include "keyer/KeyPass.h"
#include "keyer/MatteFilters.h"

#include <QImage>

#include <cstdlib>
#include <memory>

using namespace keyingtest;

namespace {

using KeyManager = KeyManagerFixture;

// ---- Conversions --------------------------------------------------------------

TEST_F(KeyManager, ConversionsBetweenWorldsAndMaps)
{
    // Width 5: rows of 20 bytes padded to 32.
    TShellKeyMgr2 manager;
    // Initialize takes both worlds and refuses a pair of different sizes, so a background of the
    // same 5 x 3 size is set although its pixels are never looked at here.
    GWorldPtr fg = Owned(NewWorld(5, 3));
    GWorldPtr bg = Owned(NewWorld(5, 3));
    FillWorld(fg, 0xFF000000);
    // The packed value reads alpha, red, green, blue from the top byte down. The marked pixels are
    // the first and the last of the world, so a slip in the row stride would show at map index 2 *
    // 5 + 4 = 14.
    SetPixel(fg, 0, 0, 0xFF123456);
    SetPixel(fg, 4, 2, 0x80ABCDEF);
    manager.SetFGGWorldPtr(fg);
    manager.SetBGGWorldPtr(bg);
    ASSERT_EQ(manager.Initialize(), 0);
    const pixeli* map = manager.GetFGMap();
    ASSERT_NE(map, nullptr);
    // An 8-bit channel moves into the high byte and the low byte stays zero: 0x12 becomes 0x1200,
    // not 0x1212. Full alpha is therefore 0xFF00 in a converted map, a value that later checks
    // rely on.
    EXPECT_EQ(map[0].r, 0x1200);
    EXPECT_EQ(map[0].g, 0x3400);
    EXPECT_EQ(map[0].b, 0x5600);
    EXPECT_EQ(map[0].a, 0xFF00);
    EXPECT_EQ(map[14].r, 0xAB00); // the last pixel: row by row despite the padding
    EXPECT_EQ(map[14].a, 0x8000);

    // The odd alpha is a marker: the call fills the three colours and must leave the fourth field
    // as the caller had it.
    pixeli out { 0, 0, 0, 0x4242 };
    EXPECT_EQ(manager.GetPixelValueFromGWorld(fg, 0, 0, &out), 0);
    // Unlike the maps, this reading is not scaled: the 8-bit value sits in the low byte of the
    // 16-bit field, 0x12 rather than 0x1200.
    EXPECT_EQ(out.r, 0x12);
    EXPECT_EQ(out.g, 0x34);
    EXPECT_EQ(out.b, 0x56);
    EXPECT_EQ(out.a, 0x4242);
    // Points outside the port rectangle read nothing.
    for (auto [h, v] : { std::pair { -1, 0 }, { 5, 0 }, { 0, 3 }, { 0, -1 }, { 300, 200 } }) {
        // Sevens in every field show whether a refused read wrote to the caller's pixel. Columns
        // run 0 to 4 and rows 0 to 2, so 5 and 3 are the first coordinates past the edges.
        pixeli untouched { 7, 7, 7, 7 };
        EXPECT_EQ(manager.GetPixelValueFromGWorld(fg, short(h), short(v), &untouched), -1) << h << "," << v;
        EXPECT_EQ(untouched.r, 7);
    }
    EXPECT_EQ(manager.GetPixelValueFromGWorld(nullptr, 0, 0, &out), -1);

    // The low bytes are all above 0x80 to tell cutting from rounding: 0x12AB must come out as
    // 0x12, where rounding would give 0x13. The full alpha must not reach the world at all.
    std::vector<pixeli> written(15, pixeli { 0x12AB, 0x34CD, 0x56EF, 0xFFFF });
    GWorldPtr out5 = Owned(NewWorld(5, 3));
    // Starting from all ones proves that the zero alpha byte in the expected 0x00123456 is really
    // written and not left over.
    FillWorld(out5, 0xFFFFFFFF);
    EXPECT_EQ(manager.ConvertPIXELMapToGWorld(out5, written.data()), 0);
    EXPECT_EQ(PixelAt(out5, 0, 0), 0x00123456u);
    EXPECT_EQ(PixelAt(out5, 4, 2), 0x00123456u);

    // Another size, a missing world or map: -1 and the list-4101 entry.
    GWorldPtr other = Owned(NewWorld(6, 3));
    FillWorld(other, 0xFFFFFFFF);
    EXPECT_EQ(manager.ConvertPIXELMapToGWorld(other, written.data()), -1);
    EXPECT_EQ(PixelAt(other, 0, 0), 0xFFFFFFFFu) << "a world of another size is not written";
    EXPECT_TRUE(Shown("The offscreen images do not have the same size."));
    EXPECT_EQ(manager.ConvertGWorldToPIXELMap(nullptr, written.data()), -1);
    EXPECT_TRUE(Shown("The offscreen image is missing."));
    EXPECT_EQ(manager.ConvertGWorldToPIXELMap(fg, nullptr), -1);
    EXPECT_TRUE(Shown("The image buffer is missing."));
}

// ---- The engine wrapper -------------------------------------------------------

TEST_F(KeyManager, EngineWrapperSetsAndEdits)
{
    auto engine = std::make_unique<PBSetup>();
    for (int s = 0; s < 3; ++s) {
        const fixcoef& set = engine->Set(s);
        // Masking with both bits and comparing with both bits demands that the two are set
        // together, while the other flag bits stay free.
        EXPECT_EQ(set.flag & (kKeyFlagNoReplacement | kKeyFlagFloat), kKeyFlagNoReplacement | kKeyFlagFloat) << s;
        EXPECT_EQ(set.trans.r, 0x7FFF);
        EXPECT_EQ(set.trans.g, 0x7FFF);
        EXPECT_EQ(set.trans.b, 0x7FFF);
        EXPECT_EQ(set.maskfilename[0], 0);
    }
    EXPECT_EQ(engine->PassCount(), 0);

    // Mode 1 exchanges the no-replacement bit for the fixed-replacement bit. The edit goes to all
    // three sets, which is why their whole flag words are compared with each other afterwards.
    engine->pb_spillproc(1);
    EXPECT_EQ(engine->Set(0).flag & kKeyFlagNoReplacement, 0);
    EXPECT_NE(engine->Set(0).flag & kKeyFlagFixedReplacement, 0);
    EXPECT_EQ(engine->Set(1).flag, engine->Set(0).flag);
    EXPECT_EQ(engine->Set(2).flag, engine->Set(0).flag);
    // Mode 2 leaves both replacement bits clear, so the absence of the two is a state of its own.
    engine->pb_spillproc(2);
    EXPECT_EQ(engine->Set(0).flag & (kKeyFlagNoReplacement | kKeyFlagFixedReplacement), 0);
    // An unknown mode must leave the flags as the last valid call set them, so the word is saved
    // before 7 is passed.
    const int32_t before = engine->Set(0).flag;
    engine->pb_spillproc(7);
    EXPECT_EQ(engine->Set(0).flag, before);
    engine->extmsk(1);
    EXPECT_NE(engine->Set(2).flag & kKeyFlagExternalMask, 0);
    // The argument is a mode and not a truth value: 1 sets the external-mask bit, while 2,
    // although nonzero, clears it.
    engine->extmsk(2);
    EXPECT_EQ(engine->Set(0).flag & kKeyFlagExternalMask, 0);

    // Shell edits: a backing first, then a clean-background rectangle that
    // leaves set 2 alone, and a matte edit that reaches all three sets.
    const pixeli backing { 40 << 8, 170 << 8, 60 << 8, 0 };
    engine->pb_select_bg(&backing);
    EXPECT_FLOAT_EQ(engine->Set(1).center_g, engine->Set(0).center_g);
    // The rectangle given to pb_clean_bg below includes its last column and row: 10 to 13 is 4
    // columns and 20 to 22 is 3 rows, so it needs 12 samples.
    std::vector<pixeli> samples(4 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = pixeli { uint16_t((46 + i) << 8), uint16_t((185 - i) << 8), uint16_t((70 + i) << 8), 0 };
    // These are copies on purpose. Set returns a reference to the live record, so a reference kept
    // here would change with the edit and the comparison would hold a set against itself.
    const fixcoef set1 = engine->Set(1), set2 = engine->Set(2);
    engine->pb_clean_bg(10, 20, 13, 22, 99, 99, samples.data());
    EXPECT_EQ(std::memcmp(&engine->Set(2), &set2, sizeof(fixcoef)), 0);
    EXPECT_NE(std::memcmp(&engine->Set(1), &set1, sizeof(fixcoef)), 0);

    // A fresh snapshot is needed because the clean-background edit has already changed set 1;
    // comparing with the older copies would let that change pass for the matte edit's.
    fixcoef sets[3] = { engine->Set(0), engine->Set(1), engine->Set(2) };
    engine->pb_matte_minus(pixeli { 120 << 8, 140 << 8, 90 << 8, 0 });
    for (int s = 0; s < 3; ++s)
        EXPECT_NE(std::memcmp(&engine->Set(s), &sets[s], sizeof(fixcoef)), 0) << "set " << s;
}

TEST_F(KeyManager, NewManagerStartsFromZeroAndTheProcessWideValues)
{
    // The process-wide values are set before the manager is made, since a new manager is expected
    // to report them without any setter being called.
    gDefocusValue = 7;
    gInwardFlag = 1;
    gShrinkValue = 0.25f;
    TShellKeyMgr2 manager;
    // A bare PBSetup starts with the float flag and 0x7FFF in trans, but the manager's engine must
    // start from an all-zero record with one flag. Comparing the whole record catches a leftover
    // in any field.
    fixcoef expected {};
    expected.flag = kKeyFlagNoReplacement;
    EXPECT_EQ(std::memcmp(&manager.Engine().Set(0), &expected, sizeof(fixcoef)), 0);
    EXPECT_EQ(manager.Engine().Set(1).flag, kKeyFlagNoReplacement);
    EXPECT_EQ(manager.Engine().Set(2).flag, kKeyFlagNoReplacement);
    short defocus = 0, inward = 0;
    float shrink = 0;
    manager.GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 7);
    EXPECT_EQ(inward, 1);
    EXPECT_FLOAT_EQ(shrink, 0.25f);
    EXPECT_FLOAT_EQ(manager.GetScalingFactor(), 1.0f);
    EXPECT_EQ(manager.GetPixelCount(), 0u);

    // A factor of 0.25 comes back as 0.5 while 2.0 comes back as given, so callers must read the
    // factor back rather than assume that their own value was kept.
    manager.SetScalingFactor(0.25f);
    EXPECT_FLOAT_EQ(manager.GetScalingFactor(), 0.5f);
    manager.SetScalingFactor(2.0f);
    EXPECT_FLOAT_EQ(manager.GetScalingFactor(), 2.0f);

    manager.SetDefocusValues(3, 0, 0.5f);
    // The overload without arguments works in the other direction: it copies the manager's values
    // out into the process-wide ones, which still hold 7, 1 and 0.25 until this call.
    manager.GetDefocusValues();
    EXPECT_EQ(gDefocusValue, 3);
    EXPECT_EQ(gInwardFlag, 0);
    EXPECT_FLOAT_EQ(gShrinkValue, 0.5f);

    fixcoef key = GreenKey(40, 170, 60);
    manager.SetParameters(key);
    EXPECT_EQ(std::memcmp(manager.GetParameters(), &key, sizeof(fixcoef)), 0);
}

// ---- Initialisation -----------------------------------------------------------

struct InitCase {
    const char* name;
    // The background size is read only when withBackground is true; the row without a background
    // carries zeros there.
    int fgWidth, fgHeight, bgWidth, bgHeight;
    bool withBackground;
    // The two refusals have different codes: -2 when the background world is missing, -1 when the
    // sizes differ in either direction.
    short expected;
};

TEST_F(KeyManager, InitializationRefusals)
{
    const InitCase cases[] = {
        { "no background", 8, 8, 0, 0, false, -2 },
        { "a larger background", 8, 8, 10, 10, true, -1 },
        { "a smaller background", 10, 10, 8, 8, true, -1 },
    };
    // Both entry points share one table because a refusal must look the same from either, even
    // though InitializeNew takes the worlds over when it succeeds.
    for (bool oneShot : { false, true }) {
        for (const InitCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oneShot ? " (InitializeNew)" : " (Initialize)"));
            TShellKeyMgr2 manager;
            GWorldPtr fg = Owned(NewWorld(c.fgWidth, c.fgHeight));
            GWorldPtr bg = c.withBackground ? Owned(NewWorld(c.bgWidth, c.bgHeight)) : nullptr;
            manager.SetFGGWorldPtr(fg);
            manager.SetBGGWorldPtr(bg);
            // Mode 4 serves as a marker: if a refused initialisation reset the manager's state
            // before checking the worlds, this value would be lost.
            manager.SetOperationMode(4);
            // The count before the call proves that the refusal added its own message, since the
            // same text may already be in the list from an earlier case.
            const std::size_t shownBefore = Messages().size();
            EXPECT_EQ(oneShot ? manager.InitializeNew() : manager.Initialize(), c.expected);
            EXPECT_EQ(manager.GetFGMap(), nullptr);
            EXPECT_EQ(manager.GetBGMap(), nullptr);
            EXPECT_EQ(manager.GetFGGWorldPtr(), fg) << "the worlds stay the caller's";
            EXPECT_EQ(manager.GetBGGWorldPtr(), bg);
            EXPECT_EQ(manager.GetOperationMode(), 4) << "nothing changed";
            EXPECT_EQ(manager.GetReshaped(), 0);
            if (c.expected == -1) {
                ASSERT_GT(Messages().size(), shownBefore);
                EXPECT_EQ(Messages().back(), "The offscreen images do not have the same size.");
            }
            // Nothing to show: no pass, no crash.
            manager.SetOutGWorldPtr(fg);
            // An output world alone is not enough for a display. With no maps made, DisplayImage
            // must return before it reaches the engine, so the pass count stays 0.
            manager.DisplayImage();
            EXPECT_EQ(manager.Engine().PassCount(), 0);
        }
    }
}

TEST_F(KeyManager, EmptyImageAllocatesNoMaps)
{
    // No world can be empty, so the size comes from the setters: a side of 0
    // (or a negative one) allocates nothing and the conversions report the
    // missing map.
    for (auto [width, height] : { std::pair { 0, 0 }, { 10, 0 }, { -3, 10 } }) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TShellKeyMgr2 manager;
        GWorldPtr world = Owned(NewWorld(10, 10));
        manager.SetFGGWorldPtr(world);
        manager.SetBGGWorldPtr(world);
        // The sizes are set after the worlds, so that the 10 x 10 of the world cannot stand in for
        // the empty size under test.
        manager.SetImageSizeX(short(width));
        manager.SetImageSizeY(short(height));
        // A width of -3 must not be kept as a negative number, because a pixel count computed from
        // it could turn into a huge unsigned size.
        EXPECT_GE(manager.GetImageSizeX(), 0);
        EXPECT_FALSE(manager.AllocateMemory());
        EXPECT_FALSE(manager.AllocateMemory3());
        EXPECT_EQ(manager.GetPixelCount(), 0u);
        EXPECT_EQ(manager.GetFGMap(), nullptr);
        EXPECT_EQ(manager.GetExclusionMap(), nullptr);
        EXPECT_EQ(manager.ConvertFGGWorldToPIXELMap(), -1);
        EXPECT_EQ(Messages().back(), "The image buffer is missing.");
        EXPECT_EQ(manager.ConvertBGGWorldToPIXELMap(), -1);
        manager.SetOutGWorldPtr(world);
        // Asking for a pass makes the check stricter: even with the flag raised and an output
        // world in place, missing maps must keep the engine from running.
        manager.SetReshaped(1);
        manager.DisplayImage();
        EXPECT_EQ(manager.Engine().PassCount(), 0);
    }
}

TEST_F(KeyManager, InitializeNewConsumesTheWorldsOnlyOnSuccess)
{
    // Allocation failures at the background map and at the working maps:
    // -1, both worlds intact and still the caller's.
    struct FailAtBackground : TShellKeyMgr2 {
        // The failure is armed inside the override, right before the base method allocates. Armed
        // before InitializeNew it would hit the foreground map instead, and the later stage would
        // never be reached.
        bool AllocateMemory2() override
        {
            SetFailingAllocationsForTesting(1);
            return TShellKeyMgr2::AllocateMemory2();
        }
    };
    // This one fails a stage later, when the foreground and background maps already exist, so the
    // refusal has to hold after both conversions could have taken place.
    struct FailAtMatte : TShellKeyMgr2 {
        bool AllocateMemory3() override
        {
            SetFailingAllocationsForTesting(1);
            return TShellKeyMgr2::AllocateMemory3();
        }
    };
    std::unique_ptr<TShellKeyMgr2> failing[] = { std::make_unique<FailAtBackground>(), std::make_unique<FailAtMatte>() };
    for (auto& manager : failing) {
        // After a failure the worlds still belong to the test, hence Owned here, in contrast to
        // the success case below.
        GWorldPtr fg = Owned(NewWorld(8, 8));
        GWorldPtr bg = Owned(NewWorld(8, 8));
        FillWorld(fg, 0xFF112233);
        FillWorld(bg, 0xFF445566);
        manager->SetFGGWorldPtr(fg);
        manager->SetBGGWorldPtr(bg);
        EXPECT_EQ(manager->InitializeNew(), -1);
        EXPECT_EQ(manager->GetFGGWorldPtr(), fg);
        EXPECT_EQ(manager->GetBGGWorldPtr(), bg);
        // Reading the last pixel shows that the world is still usable memory with its old content,
        // not just an unchanged pointer.
        EXPECT_EQ(PixelAt(fg, 7, 7), 0xFF112233u);
        EXPECT_EQ(PixelAt(bg, 7, 7), 0xFF445566u);
    }

    // Success: both worlds converted, then disposed of and forgotten.
    TShellKeyMgr2 manager;
    // These worlds are not wrapped in Owned: a successful InitializeNew disposes of them itself,
    // and a second owner would dispose of them twice.
    GWorldPtr fg = NewWorld(8, 8);
    GWorldPtr bg = NewWorld(8, 8);
    FillWorld(fg, 0xFF112233);
    FillWorld(bg, 0xFF445566);
    manager.SetFGGWorldPtr(fg);
    manager.SetBGGWorldPtr(bg);
    EXPECT_EQ(manager.InitializeNew(), 0);
    EXPECT_EQ(manager.GetFGGWorldPtr(), nullptr);
    EXPECT_EQ(manager.GetBGGWorldPtr(), nullptr);
    ASSERT_NE(manager.GetBGMap(), nullptr);
    // Index 63 is the last pixel of the 8 x 8 image, 7 * 8 + 7. The worlds are gone by now, so the
    // values can come only from the manager's maps.
    EXPECT_EQ(manager.GetFGMap()[63].r, 0x1100);
    // The background is read through GetBGPixel because its map holds 4 bytes a pixel and not
    // pixeli records; the accessor widens each byte, 0x66 to 0x6600.
    EXPECT_EQ(manager.GetBGPixel(63).b, 0x6600);
    EXPECT_EQ(manager.GetBGPixel(63).a, 0xFF00);
    EXPECT_NE(manager.GetKeyedMap(), nullptr);
    EXPECT_EQ(manager.GetExclusionMap(), nullptr) << "made only for an image with an exclusion mask";
    // The raised flag is what makes the next DisplayImage run a pass; the refusals above leave it
    // at 0.
    EXPECT_EQ(manager.GetReshaped(), 1);
}

// ---- Display ------------------------------------------------------------------

TEST_F(KeyManager, DisplayReplacesOutOfRangeValues)
{
    TShellKeyMgr2 manager;
    Prepare(manager);
    // Both values are out of range at once, so each must be reported and replaced without the
    // other check being skipped.
    manager.SetDefocusValues(60, 0, 1.5f);
    manager.DisplayImage();
    EXPECT_TRUE(Shown("fDefocusValue is out of range 60"));
    EXPECT_TRUE(Shown("fShrinkValue is 1.500000"));
    // Starting from -1 makes the zeros read back below count as values written by the getter.
    short defocus = -1, inward = -1;
    float shrink = -1;
    manager.GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 0);
    EXPECT_FLOAT_EQ(shrink, 0.0f);
    // The engine must receive the replaced values too, and the pass still runs: a bad setting is
    // corrected and does not cancel the display.
    EXPECT_EQ(manager.Engine().Defocus(), 0);
    EXPECT_FLOAT_EQ(manager.Engine().Shrink(), 0.0f);
    EXPECT_EQ(manager.Engine().PassCount(), 1);
}

TEST_F(KeyManager, DefocusPassedToTheEngine)
{
    struct Case {
        const char* name;
        bool useDefocus, preview, highResolution;
        int defocus, inward;
        float shrink;
    };
    // Each case asks for defocus 9, inward 1 and shrink 0.3. Halving is integer division, so 9
    // gives 4, and it touches the defocus alone. The whole 9 needs defocus in use, a preview and
    // high resolution together; with defocus switched off all three values arrive as 0.
    const Case cases[] = {
        { "halved", true, false, false, 4, 1, 0.3f },
        { "halved in a preview without high resolution", true, true, false, 4, 1, 0.3f },
        { "whole in a high-resolution print preview", true, true, true, 9, 1, 0.3f },
        { "high resolution alone halves", true, false, true, 4, 1, 0.3f },
        { "switched off", false, true, true, 0, 0, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch and the preview state are process-wide, so they are set before DisplayImage,
        // which works out what the engine gets.
        gUseDefocus = c.useDefocus;
        ShowPrintPreview(c.preview, c.highResolution);
        TShellKeyMgr2 manager;
        Prepare(manager);
        manager.SetDefocusValues(9, 1, 0.3f);
        manager.DisplayImage();
        EXPECT_EQ(manager.Engine().Defocus(), c.defocus);
        EXPECT_EQ(manager.Engine().Inward(), c.inward);
        EXPECT_FLOAT_EQ(manager.Engine().Shrink(), c.shrink);
    }
}

TEST_F(KeyManager, DisplayModesRefillWithoutANewPass)
{
    TShellKeyMgr2 manager;
    Prepare(manager);
    GWorldPtr out = manager.GetOutGWorldPtr();
    // The first call runs the pass and lowers the reshaped flag; the second finds it lowered and
    // only fills the output again.
    manager.DisplayImage();
    manager.DisplayImage();
    EXPECT_EQ(manager.Engine().PassCount(), 1) << "two calls, one pass";
    EXPECT_EQ(manager.GetReshaped(), 0);

    const int w = manager.GetImageSizeX(), h = manager.GetImageSizeY();
    // Compares the output with a map pixel by pixel, keeping the high byte of each channel.
    // ASSERT_EQ returns from the lambda alone, so a mismatch ends this comparison after one report
    // and the test goes on.
    auto expectShows = [&](const pixeli* map) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const pixeli& p = map[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                const UInt32 expected = UInt32(p.r >> 8) << 16 | UInt32(p.g >> 8) << 8 | (p.b >> 8);
                ASSERT_EQ(PixelAt(out, x, y), expected) << x << "," << y; // alpha byte 0
            }
    };
    expectShows(manager.ShownMap().data());
    // The backing corner shows the background, the head the subject.
    EXPECT_EQ(PixelAt(out, 0, 0), 0x00204080u);

    // Changing the display mode does not raise the reshaped flag. The matte can be shown without
    // keying again because it is the alpha that the pass left in the keyed map.
    manager.SetDisplayMode(1);
    manager.DisplayImage();
    EXPECT_EQ(manager.Engine().PassCount(), 1);
    const std::vector<pixeli> matte = manager.ShownMap();
    expectShows(matte.data());
    EXPECT_EQ(matte[0].r, matte[0].g) << "a grey matte";
    EXPECT_EQ(matte[0].r, manager.GetKeyedMap()[0].a);

    manager.SetDisplayMode(0);
    // Raising the flag by hand forces a second pass, though the display mode alone would not have
    // needed one.
    manager.SetReshaped(1);
    manager.DisplayImage();
    EXPECT_EQ(manager.Engine().PassCount(), 2);
    expectShows(manager.ShownMap().data());
}

TEST_F(KeyManager, ExternalMaskShowsTheFinalComposite)
{
    TShellKeyMgr2 manager;
    Prepare(manager);
    // The frame's own alpha (its coverage) is the weight: the backing corner
    // has alpha 0 and shows the composite, the head alpha 255 and shows the
    // photograph itself.
    manager.SetDoExternalMask(1);
    manager.DisplayImage();
    GWorldPtr out = manager.GetOutGWorldPtr();
    EXPECT_EQ(PixelAt(out, 0, 0), 0x00204080u);
    // Row 15, column 30 of a frame 60 pixels wide, a point on the head.
    const pixeli& head = manager.GetFGMap()[std::size_t(15) * 60 + 30];
    // Full coverage is a condition for the next check: with a smaller weight the output would mix
    // in the composite and could not equal the photograph.
    ASSERT_EQ(head.a, 0xFF00);
    EXPECT_EQ(PixelAt(out, 30, 15), UInt32(head.r >> 8) << 16 | UInt32(head.g >> 8) << 8 | (head.b >> 8));

    // Without the rows of the final composite the plain composite shows.
    SetFailingAllocationsForTesting(1);
    manager.DisplayImage();
    SetFailingAllocationsForTesting(0);
    EXPECT_EQ(manager.Engine().PassCount(), 1);
    // The output is not drawn again from here on. The mask mode goes off so that ShownMap gives
    // the plain composite, which is then held against what the failed refill left in the output.
    manager.SetDoExternalMask(0);
    const pixeli p = manager.ShownMap()[std::size_t(15) * 60 + 30];
    EXPECT_EQ(PixelAt(out, 30, 15), UInt32(p.r >> 8) << 16 | UInt32(p.g >> 8) << 8 | (p.b >> 8));
}

// ---- Exclusion mask -----------------------------------------------------------

TEST_F(KeyManager, ExclusionMaskPlacedLikeTheImage)
{
    // The mask is drawn at the size of a 100 x 100 source, the whole source
    // shown in destination (50, 50)-(150, 150) of a 200 x 200 output world.
    const FSSpec masked = NewImage("masked", "{{10, 20}, {30, 40}}");
    GWorldPtr source = Owned(NewWorld(100, 100));
    const CRect_AC sourceRect(0, 0, 100, 100);
    const CRect_AC destRect(50, 50, 150, 150);

    // The map is as large as the 200-pixel-wide image, not the 100-pixel source, hence the row
    // stride of 200. A masked pixel holds 0 and an open one 0xFF00.
    auto maskAt = [](const TShellKeyMgr2& m, int x, int y) {
        return m.GetExclusionMap()[std::size_t(y) * 200 + std::size_t(x)].g;
    };
    struct Case {
        const char* name;
        bool keepPlacement;
        short rotation;
        int insideX, insideY, outsideX, outsideY;
    };
    // Placing adds the destination's corner: (25 + 50, 40 + 50) = (75, 90). For the turn, (25, 40)
    // lies (-75, -60) from the centre (100, 100); a clockwise quarter turn with y pointing down
    // maps (dx, dy) to (-dy, dx) = (60, -75), which gives (160, 25).
    const Case cases[] = {
        { "at the origin", false, 0, 25, 40, 75, 90 },
        { "placed", true, 0, 75, 90, 25, 40 },
        // The rectangle around (25, 40) turned clockwise about the centre of
        // the output world lands around (160, 25).
        { "turned", false, 90, 160, 25, 25, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShellKeyMgr2 manager;
        GWorldPtr fg = Owned(NewWorld(200, 200));
        GWorldPtr bg = Owned(NewWorld(200, 200));
        manager.SetFGGWorldPtr(fg);
        manager.SetBGGWorldPtr(bg);
        ASSERT_EQ(manager.Initialize(), 0);
        manager.SetOutGWorldPtr(Owned(NewWorld(200, 200)));
        manager.SetDoExclusionMask(masked, source, sourceRect, destRect, c.rotation, c.keepPlacement, 1.0f);
        EXPECT_EQ(manager.GetDoExclusionMask(), 1);
        EXPECT_EQ(maskAt(manager, c.insideX, c.insideY), 0);
        EXPECT_EQ(maskAt(manager, c.outsideX, c.outsideY), 0xFF00);
        // The exact edges are checked for the upright cases alone; the turned one is tested at
        // points well inside and well outside.
        if (c.rotation == 0) {
            // Placed, the corner moves from (10, 20) to (60, 70). The rectangle is half open: left
            // + 29 is the last masked column and left + 30 the first open one.
            const int left = c.keepPlacement ? 60 : 10, top = c.keepPlacement ? 70 : 20;
            EXPECT_EQ(maskAt(manager, left, top), 0);
            EXPECT_EQ(maskAt(manager, left + 29, top + 39), 0);
            EXPECT_EQ(maskAt(manager, left - 1, top), 0xFF00);
            EXPECT_EQ(maskAt(manager, left + 30, top + 39), 0xFF00);
        }

        // The pass keys in external-mask mode; an image without a mask then
        // clears the map and the mode.
        manager.SetParameters(GreenKey(40, 170, 60));
        manager.DisplayImage();
        EXPECT_NE(manager.Engine().Set(0).flag & kKeyFlagExternalMask, 0);
        manager.SetDoExclusionMask(NewImage("plain"), source, sourceRect, destRect, c.rotation, c.keepPlacement, 1.0f);
        EXPECT_EQ(manager.GetDoExclusionMask(), 0);
        EXPECT_EQ(manager.GetExclusionMap(), nullptr) << "its map goes with the mask";
        // The engine's flags are looked at after another pass, so one is requested here; without
        // it the external-mask bit could still be that of the masked image.
        manager.SetReshaped(1);
        manager.DisplayImage();
        EXPECT_EQ(manager.Engine().Set(0).flag & kKeyFlagExternalMask, 0);
    }
}

// ---- The output, byte for byte ------------------------------------------------

// The output world's pixels, packed.
std::vector<unsigned char> WorldBytes(GWorldPtr world, int width, int height);

// What the output shows when the pass runs over whole maps: the foreground
// and background as 16-bit maps, a cleared exclusion-mask map (the mask
// drawn into it when the image has one), a cleared keyed map, the engine's
// pass, matte softening and composite step over every pixel, then the final
// composite with the photograph's alpha as its weight.
struct WholeMapPass {
    // keyed holds the engine's result with the matte in its alpha, and shown the 16-bit picture
    // picked by the display mode.
    std::vector<pixeli> keyed, shown;
    std::vector<unsigned char> world;
};

// The reference result, built by calling the keyer's steps directly on full-size maps. It reads
// the sets, the modes and the exclusion map from the manager, so it must be called after
// DisplayImage and again after each change of display mode.
WholeMapPass KeyWholeMaps(const TShellKeyMgr2& manager, GWorldPtr bgWorld, int defocus)
{
    const int w = manager.GetImageSizeX(), h = manager.GetImageSizeY();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<pixeli> fg(manager.GetFGMap(), manager.GetFGMap() + n), bg(n), mask(n), composite(n), matte(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = PixelBytes(bgWorld, x, y);
            // PixelBytes points at alpha, red, green, blue in that order, so red is p[1] and alpha
            // p[0]. Each byte goes to the high half, as in the manager's own foreground
            // conversion.
            bg[std::size_t(y) * std::size_t(w) + std::size_t(x)]
                = pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), uint16_t(p[0] << 8) };
        }
    if (manager.GetExclusionMap())
        mask.assign(manager.GetExclusionMap(), manager.GetExclusionMap() + n);
    WholeMapPass pass;
    pass.keyed.assign(n, pixeli {});
    // A copy, because keycoef_begin takes a writable record and the manager's set must stay as it
    // is. That step comes before doKeyProc, which works from the prepared record.
    fixcoef record = manager.Engine().Set(0);
    const keymargins margins { 0, 0, 0, 0 };
    keycoef_begin(&record);
    doKeyProc(fg.data(), pass.keyed.data(), bg.data(), mask.data(), w, h, &record, &margins);
    // The manager hands the engine half the defocus outside a high-resolution print preview, so
    // the setting of 10 is applied as 5 here too.
    doDefocusMask(pass.keyed.data(), w, h, defocus / 2, 0, 0.0f);
    doComposite(pass.keyed.data(), bg.data(), composite.data(), matte.data(), w, h);
    pass.shown = manager.GetDisplayMode() != 0 ? matte : composite;
    // The final composite applies to the normal display only: in matte mode the matte is shown
    // even when the external mask is on.
    if (manager.GetDisplayMode() == 0 && manager.GetDoExternalMask()) {
        pass.shown.assign(n, pixeli {});
        doFinalComposite(fg.data(), composite.data(), pass.shown.data(), w, h);
    }
    pass.world.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        pass.world[i * 4] = 0;
        pass.world[i * 4 + 1] = static_cast<unsigned char>(pass.shown[i].r >> 8);
        pass.world[i * 4 + 2] = static_cast<unsigned char>(pass.shown[i].g >> 8);
        pass.world[i * 4 + 3] = static_cast<unsigned char>(pass.shown[i].b >> 8);
    }
    return pass;
}

TEST_F(KeyManager, OutputIsTheWholeMapPassByteForByte)
{
    // The manager keeps the background at 4 bytes a pixel and makes the
    // composite and the matte a few rows at a time as it fills the output;
    // what the operator sees is still the pass over whole 16-bit maps. On
    // the worker pool (several bands at once) and on one thread (one band
    // in several runs of rows, the last one short), with the defocus that
    // reads across them.
    constexpr int kW = 700, kH = 150;
    ASSERT_EQ(MPJobs_Init(), 0);
    const greenscreen::Frame frame = greenscreen::MakeFrame(kW, kH); // alpha: the coverage
    // Columns 100 to 179 and rows 60 to 149. The mask reaches the last row of the 150-row image,
    // so the final run of rows contains masked pixels.
    const FSSpec masked = NewImage("masked", "{{100, 60}, {80, 90}}");
    struct Case {
        const char* name;
        short displayMode, externalMask;
        bool exclusionMask;
    };
    // Each case shows the other display mode after it from the same pass.
    const Case cases[] = {
        { "composite", 0, 0, false },
        { "final composite by the photograph's alpha", 0, 1, false },
        { "matte with an exclusion mask", 1, 0, true },
        { "final composite with an exclusion mask", 0, 1, true },
    };
    for (const bool onePool : { true, false })
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (onePool ? " (worker pool)" : " (one thread)"));
        // Installing an empty scheduler returns the one in use. That is the way to get hold of it;
        // for the pool cases it is put straight back, and for the others the empty one stays and
        // the work runs on one thread.
        const KeyBandScheduler pool = SetKeyBandScheduler(KeyBandScheduler {});
        if (onePool)
            SetKeyBandScheduler(pool);
        // The destructor puts the scheduler back at the end of each case, also when an ASSERT
        // leaves the test early; otherwise the tests that follow would run on one thread.
        struct Restore {
            KeyBandScheduler pool;
            ~Restore() { SetKeyBandScheduler(pool); }
        } restore { pool };
        TShellKeyMgr2 manager;
        // The world is kept in a variable because the reference pass reads the background from it
        // after the display. That works with Initialize, which leaves the worlds in place, but not
        // with InitializeNew.
        GWorldPtr bg = Owned(WorldFromBytes(greenscreen::MakeBackground(kW, kH), kW, kH));
        GWorldPtr out = Owned(NewWorld(kW, kH));
        manager.SetFGGWorldPtr(Owned(WorldFromBytes(frame.argb, kW, kH)));
        manager.SetBGGWorldPtr(bg);
        ASSERT_EQ(manager.Initialize(), 0);
        manager.SetOutGWorldPtr(out);
        manager.SetParameters(GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB));
        manager.SetDefocusValues(10, 0, 0.0f);
        if (c.exclusionMask) {
            const CRect_AC all(0, 0, kW, kH);
            manager.SetDoExclusionMask(masked, Owned(NewWorld(kW, kH)), all, all, 0, true, 1.0f);
            ASSERT_NE(manager.GetExclusionMap(), nullptr);
        }
        manager.SetDoExternalMask(c.externalMask);
        manager.SetDisplayMode(c.displayMode);
        manager.DisplayImage();
        const WholeMapPass expected = KeyWholeMaps(manager, bg, 10);
        ASSERT_EQ(std::memcmp(manager.GetKeyedMap(), expected.keyed.data(), expected.keyed.size() * sizeof(pixeli)), 0);
        const std::vector<unsigned char> shown = WorldBytes(out, kW, kH);
        // Counting the differences keeps a failure readable: comparing the vectors directly could
        // print much of 700 * 150 * 4 = 420000 bytes.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != expected.world[i];
        EXPECT_EQ(differing, 0u);
        // Switches 0 to 1 and 1 to 0, so each case covers both displays. The pass count of 1
        // afterwards proves that the second one came from the same keyed map.
        manager.SetDisplayMode(short(1 - c.displayMode));
        manager.DisplayImage();
        EXPECT_EQ(manager.Engine().PassCount(), 1);
        EXPECT_EQ(WorldBytes(out, kW, kH), KeyWholeMaps(manager, bg, 10).world);
    }
}

TEST_F(KeyManager, KeyingHoldsTwentyBytesAPixel)
{
    // A 60 MP picture keys within 2 GB with its three 32-bit worlds (12
    // bytes a pixel): the manager's own maps may take 20 bytes a pixel, 28
    // while the image has an exclusion mask.
    auto held = [](const TShellKeyMgr2& m) {
        // Adds up the sizes of the blocks that the accessors expose, leaving out maps that do not
        // exist. This gives a figure independent of MapBytes.
        std::size_t bytes = 0;
        for (const void* map : { static_cast<const void*>(m.GetFGMap()), static_cast<const void*>(m.GetBGMap()),
                 static_cast<const void*>(m.GetKeyedMap()), static_cast<const void*>(m.GetExclusionMap()) })
            if (map)
                bytes += std::size_t(GetPtrSize(reinterpret_cast<Ptr>(const_cast<void*>(map))));
        return bytes;
    };
    constexpr int kW = 300, kH = 200;
    constexpr std::size_t kPixels = std::size_t(kW) * kH;
    TShellKeyMgr2 manager;
    Prepare(manager, kW, kH);
    // The final composite and the matte are both shown before measuring, so that a full-size map
    // kept for either display would be noticed.
    manager.SetDoExternalMask(1);
    manager.DisplayImage();
    manager.SetDisplayMode(1);
    manager.DisplayImage();
    // A pixeli takes 8 bytes, so the sum is 8 for the foreground, 4 for the background and 8 for
    // the keyed map: 20 a pixel, or 1200000 bytes for 60000 pixels.
    EXPECT_LE(held(manager), 20 * kPixels);
    // The limit is an upper bound, but the manager's own figure must match exactly; a block it
    // holds beyond these four maps would make MapBytes larger.
    EXPECT_EQ(manager.MapBytes(), held(manager));

    const CRect_AC all(0, 0, kW, kH);
    manager.SetDoExclusionMask(NewImage("masked", "{{10, 20}, {30, 40}}"), Owned(NewWorld(kW, kH)), all, all, 0, true,
                               1.0f);
    manager.SetReshaped(1);
    manager.DisplayImage();
    // The exclusion map adds one more pixeli, 8 bytes a pixel, which brings 20 to 28.
    EXPECT_LE(held(manager), 28 * kPixels);
    EXPECT_EQ(manager.MapBytes(), held(manager));
}

// ---- What the operator sees ---------------------------------------------------

void SavePng(const std::vector<unsigned char>& argb, int width, int height, const std::string& path)
{
    // This format ignores alpha, so the zero alpha byte of the output world does not make the
    // picture transparent.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &argb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            image.setPixel(x, y, qRgb(p[1], p[2], p[3]));
        }
    // QImage does not create folders, so the caller has to make the target folder first.
    image.save(QString::fromStdString(path));
}

std::vector<unsigned char> WorldBytes(GWorldPtr world, int width, int height)
{
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 4);
    // Rows are copied one at a time because a world may pad them, as the 5-pixel rows of 20 bytes
    // padded to 32 show. The result has no gaps, so pixel i starts at byte i * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(&bytes[std::size_t(y) * std::size_t(width) * 4], PixelBytes(world, 0, y), std::size_t(width) * 4);
    return bytes;
}

TEST_F(KeyManager, KeyedFrameShowsTheSubjectOverTheBackground)
{
    constexpr int kW = 600, kH = 400;
    const greenscreen::Frame frame = greenscreen::MakeFrame(kW, kH);
    const std::vector<unsigned char> background = greenscreen::MakeBackground(kW, kH);
    TShellKeyMgr2 manager;
    GWorldPtr fg = Owned(WorldFromBytes(frame.argb, kW, kH));
    GWorldPtr bg = Owned(WorldFromBytes(background, kW, kH));
    GWorldPtr out = Owned(NewWorld(kW, kH));
    manager.SetFGGWorldPtr(fg);
    manager.SetBGGWorldPtr(bg);
    ASSERT_EQ(manager.Initialize(), 0);
    manager.SetOutGWorldPtr(out);
    // Softening is switched off so that the counts below judge the key itself.
    manager.SetDefocusValues(0, 0, 0.0f);

    // The operator's clicks: the backing, the subject found by histogram, a
    // clean-background rectangle over the top rows and a clean-foreground
    // square on each subject colour.
    PBSetup& engine = manager.Engine();
    std::vector<pixeli> fgMap(manager.GetFGMap(), manager.GetFGMap() + manager.GetPixelCount());
    pixeli backing = fgMap[frame.Index(20, 20)];
    engine.pb_select_bg(&backing);
    engine.pb_select_fg_histogram(fgMap.data(), kW, kH);
    // The first 16 rows match the rectangle from (0, 0) to (kW - 1, 15) with both ends included:
    // 600 * 16 = 9600 samples, and they lie at the start of the map without a gap.
    std::vector<pixeli> top(fgMap.begin(), fgMap.begin() + std::ptrdiff_t(16 * kW));
    engine.pb_clean_bg(0, 0, kW - 1, 15, 0, 0, top.data());
    for (auto [cx, cy] : { std::pair { frame.HeadX(), frame.HeadY() }, { frame.BodyX(), frame.BodyY() } }) {
        std::vector<pixeli> patch;
        // From 10 before the centre to 9 after it is 20 steps each way, so the patch holds the 400
        // pixels that the call announces as 20 x 20.
        for (int y = cy - 10; y < cy + 10; ++y)
            for (int x = cx - 10; x < cx + 10; ++x)
                patch.push_back(fgMap[frame.Index(x, y)]);
        engine.pb_clean_fg(patch.data(), 20, 20);
    }
    // The clicks went straight to the engine and not through the manager, so the flag is raised
    // here to have the pass run with the edited sets.
    manager.SetReshaped(1);
    manager.DisplayImage();

    // Only coverage of exactly 0 or exactly 1 qualifies, so a partly covered pixel counts in
    // neither share.
    const std::vector<bool> farBacking = greenscreen::AwayFromEdges(frame, 8, [](float c) { return c == 0.0f; });
    const std::vector<bool> deepSubject = greenscreen::AwayFromEdges(frame, 8, [](float c) { return c == 1.0f; });
    const std::vector<unsigned char> composite = WorldBytes(out, kW, kH);
    std::size_t backingCount = 0, backingShown = 0, subjectCount = 0, subjectSolid = 0;
    for (std::size_t i = 0; i < farBacking.size(); ++i) {
        if (farBacking[i]) {
            ++backingCount;
            // Three bytes from offset 1 are red, green and blue. Alpha is left out because the
            // output always has 0 there, whatever the background holds.
            backingShown += std::memcmp(&composite[i * 4 + 1], &background[i * 4 + 1], 3) == 0;
        }
        if (deepSubject[i]) {
            ++subjectCount;
            // Solid means the full 65535; a matte value one step lower does not count.
            subjectSolid += manager.GetKeyedMap()[i].a == 65535;
        }
    }
    // These are assertions because the shares divide by the counts: an empty selection would
    // divide by zero, and a small one would make the percentages meaningless.
    ASSERT_GT(backingCount, 10000u);
    ASSERT_GT(subjectCount, 10000u);
    const double backingShare = double(backingShown) / double(backingCount);
    const double subjectShare = double(subjectSolid) / double(subjectCount);
    // With the variable set the pictures are kept even when the test passes; otherwise they are
    // written only when a share falls short, before the expectations at the end report it.
    const char* keep = std::getenv("VORL_KEYING_PNG_DIR");
    if (keep || backingShare < 0.995 || subjectShare < 0.995) {
        const std::string folder = keep ? std::string(keep) : std::string(VORL_BINARY_DIR) + "/keying-test-output";
        std::filesystem::create_directories(folder);
        SavePng(composite, kW, kH, folder + "/keyed-composite.png");
        // This refills the same output world with the matte. The composite is not lost, as it was
        // copied and saved before the switch.
        manager.SetDisplayMode(1);
        manager.DisplayImage();
        SavePng(WorldBytes(out, kW, kH), kW, kH, folder + "/keyed-matte.png");
        SavePng(frame.argb, kW, kH, folder + "/keyed-photograph.png");
        std::printf("keyed pictures kept in %s\n", folder.c_str());
    }
    // Up to one pixel in 200 may differ, so of 10000 backing pixels at most 50 may show something
    // other than the exact background.
    EXPECT_GE(backingShare, 0.995);
    EXPECT_GE(subjectShare, 0.995);
}

} // namespace
