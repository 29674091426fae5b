// ColorSync matching of printed pages, of the print preview's proof, of
// images with an embedded profile and of 48-bit camera buffers, and the
// finding of profiles by name.

#include "imaging/ColorSyncMatching.h"
#include "imaging/PixelBuffers.h"
#include "imaging/WorkerPool.h"
#include "prefs/ColorSyncPrefs.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/MacMemory.h"
#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "WorldHelpers.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "support/TestProfiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>

using imagingtest::MakeWorld;
using imagingtest::Pixels;
using imagingtest::SetPixels;
using vorltest::MakeRGBProfile;
using vorltest::WriteProfileFile;

namespace {

// The page is 15 pixels, and PagePixels relies on it staying small: its steps fit a byte only up
// to index 15. At index 16 the alpha step 16 * 16 = 256 would no longer fit, so a larger page
// needs smaller steps.
constexpr int kWidth = 5;
constexpr int kHeight = 3;

// The default RGB profile stands for sRGB throughout these tests, both as a side of the conversion
// and in the expected values. The reference is closed once its bytes are copied, so callers hold a
// plain vector.
std::vector<unsigned char> SRGBBytes()
{
    CMProfileRef sRGB = nullptr;
    CMGetDefaultProfileBySpace(cmSRGBData, &sRGB);
    std::vector<unsigned char> bytes;
    CMCopyProfileData(sRGB, &bytes);
    CMCloseProfile(sRGB);
    return bytes;
}

std::vector<unsigned char> WideBytes()
{
    // The wide primaries make a conversion to or from sRGB change the pixels visibly, so a match
    // that did nothing would not pass for a real one.
    return MakeRGBProfile({ .profileClass = 0x70727472, .widePrimaries = true, .description = "Wide Printer" });
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    // The path has to resolve with noErr, so the file must be written before its spec is taken. A
    // failure is recorded but does not stop the calling test.
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    return fileSpec;
}

// A page of varied colours with varied alpha (host-order words A, R, G, B).
std::vector<UInt32> PagePixels()
{
    std::vector<UInt32> pixels;
    // Each channel runs at its own rate, so swapped channels show up. Index 1 gives alpha 16, red
    // 246, green 17 and blue 47, the word 0x10F6112F; index 14 gives 224, 129, 238 and 138.
    for (int i = 0; i < kWidth * kHeight; ++i)
        pixels.push_back(UInt32(i * 16) << 24 | UInt32(255 - i * 9) << 16 | UInt32(i * 17) << 8 | UInt32(40 + i * 7));
    return pixels;
}

// Little CMS's own transform of the page between two profiles, alpha kept.
std::vector<UInt32> Expected(const std::vector<unsigned char>& from, const std::vector<unsigned char>& to,
    const std::vector<UInt32>& pixels)
{
    std::vector<unsigned char> bytes;
    // Shifting the words apart puts the bytes in the order A, R, G, B on any host, which is what
    // TYPE_ARGB_8 reads. Copying the words as they lie in memory would reverse them on a
    // little-endian machine.
    for (UInt32 p : pixels)
        bytes.insert(bytes.end(), { UInt8(p >> 24), UInt8(p >> 16), UInt8(p >> 8), UInt8(p) });
    cmsHPROFILE a = cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_ARGB_8, b, TYPE_ARGB_8, INTENT_PERCEPTUAL, 0);
    // Source and destination may be the same buffer because both sides have the same four-byte
    // layout.
    cmsDoTransform(t, bytes.data(), bytes.data(), cmsUInt32Number(pixels.size()));
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    std::vector<UInt32> out;
    // Alpha is taken from the original word and the colours from bytes 1 to 3 of each group of
    // four, so byte 0 of the transformed buffer has no part in the result.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        out.push_back((pixels[i] & 0xFF000000u) | UInt32(bytes[i * 4 + 1]) << 16 | UInt32(bytes[i * 4 + 2]) << 8
            | bytes[i * 4 + 3]);
    return out;
}

void ExpectWithinOne(const std::vector<UInt32>& actual, const std::vector<UInt32>& expected)
{
    // The sizes must agree before the loop, which indexes both vectors by the size of the first. A
    // failure here leaves this helper only, and the test that called it goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Alpha has to be exact, since matching is to leave it alone; the tolerance of 1 is for
        // the rounding of the colour channels.
        EXPECT_EQ(actual[i] >> 24, expected[i] >> 24) << "alpha of pixel " << i;
        for (int shift : { 16, 8, 0 })
            EXPECT_NEAR(int(actual[i] >> shift & 0xFF), int(expected[i] >> shift & 0xFF), 1) << "pixel " << i;
    }
}

// Preferences that match pages for printer type 5 from an sRGB input
// profile to `printerProfile`.
void SetUpPrintMatching(const std::vector<unsigned char>& printerProfile)
{
    const std::string folder = vorltest::TestRoot() + "/profiles";
    tColorSyncPrefs& prefs = *getMyColorSyncPrefs();
    // The preference record is shared by the whole process, so it starts again from factory values
    // here. Switches a test wants to differ must be set after this call, or they are lost.
    setMyColorSyncPrefToFactoryDefaults(&prefs);
    prefs.doUseColorMatching = 1;
    prefs.scannerProfile = SpecOf(WriteProfileFile(folder, "input.icc", SRGBBytes()));
    prefs.printerPrefs[5].useProfile = 1;
    // Both files are written again under the same names on each call, so printer.icc holds the
    // profile of the latest call. Only entry 5 of the printer table is filled in.
    prefs.printerPrefs[5].profile = SpecOf(WriteProfileFile(folder, "printer.icc", printerProfile));
    gPrinterType = 5;
}

} // namespace

// Matching needs the general switch, the switch of the current printer type, and a type that has
// an entry. The first four cases each take away one of these, and the last has them all.
TEST(ColorSyncMatching, PrintedPageIsMatchedOnlyWhenBothSwitchesAreOn)
{
    ASSERT_TRUE(CS2_available());
    const std::vector<unsigned char> wide = WideBytes();
    const struct {
        const char* what;
        bool matching;
        bool useProfile;
        // Type 6 has an entry that is still at its factory values, so its switch is off. Type -3
        // cannot index the table at all and must be refused rather than looked up.
        short printerType;
        bool matched;
    } cases[] = {
        { "matching off", false, true, 5, false },
        { "printer type off", true, false, 5, false },
        { "another printer type", true, true, 6, false },
        { "no printer type", true, true, -3, false },
        { "both on", true, true, 5, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpPrintMatching(wide);
        // These three lines override what SetUpPrintMatching has just turned on, so they have to
        // follow it.
        getMyColorSyncPrefs()->doUseColorMatching = c.matching;
        getMyColorSyncPrefs()->printerPrefs[5].useProfile = c.useProfile;
        gPrinterType = c.printerType;
        GWorldPtr world = MakeWorld(kWidth, kHeight);
        SetPixels(world, kWidth, PagePixels());
        // The return value tells whether the page was matched. The pixels are then compared too:
        // within 1 of Little CMS when matched, and exactly as they were when not.
        EXPECT_EQ(matchInputAndOutput(world), c.matched);
        if (c.matched)
            ExpectWithinOne(Pixels(world, kWidth, kHeight), Expected(SRGBBytes(), wide, PagePixels()));
        else
            EXPECT_EQ(Pixels(world, kWidth, kHeight), PagePixels());
        DisposeGWorld(world);
    }
    // The preferences still stand as the last case left them, with everything on, so it is the
    // null world alone that makes this false.
    EXPECT_FALSE(matchInputAndOutput(nullptr));

    // sRGB to sRGB moves no channel by more than 1.
    SetUpPrintMatching(SRGBBytes());
    GWorldPtr world = MakeWorld(kWidth, kHeight);
    SetPixels(world, kWidth, PagePixels());
    // The result must be true although the pixels hardly change: it reports that matching was
    // done, not that a colour moved.
    ASSERT_TRUE(matchInputAndOutput(world));
    ExpectWithinOne(Pixels(world, kWidth, kHeight), PagePixels());
    DisposeGWorld(world);
}

// Four combinations of the proof switch and the lock state. The proof is expected to give the same
// pixels as the printed page, from the input profile to the printer profile, though no
// monitorProfile has been set.
TEST(ColorSyncMatching, MonitorProofFollowsItsSwitchAndKeepsTheLockState)
{
    const std::vector<unsigned char> wide = WideBytes();
    for (bool useMonitor : { false, true }) {
        for (bool lockedBefore : { false, true }) {
            SCOPED_TRACE(std::string(useMonitor ? "proof" : "no proof") + (lockedBefore ? ", locked" : ", unlocked"));
            SetUpPrintMatching(wide);
            // General matching and the switch of printer type 5 stay on in all four rounds, so a
            // false result can only come from useMonitorProfile being off.
            getMyColorSyncPrefs()->useMonitorProfile = useMonitor;
            GWorldPtr world = MakeWorld(kWidth, kHeight);
            SetPixels(world, kWidth, PagePixels());
            PixMapHandle pixMap = GetGWorldPixMap(world);
            // The lock state is set outright in both branches, so the round does not depend on how
            // MakeWorld or SetPixels left the pixels.
            if (lockedBefore)
                LockPixels(pixMap);
            else
                UnlockPixels(pixMap);
            const GWorldFlags before = GetPixelsState(pixMap);
            EXPECT_EQ(matchImageToMonitorProof(world), useMonitor);
            // The whole set of flags is compared, not the lock bit alone, and before Pixels
            // touches the world again.
            EXPECT_EQ(GetPixelsState(pixMap), before);
            if (useMonitor)
                ExpectWithinOne(Pixels(world, kWidth, kHeight), Expected(SRGBBytes(), wide, PagePixels()));
            else
                EXPECT_EQ(Pixels(world, kWidth, kHeight), PagePixels());
            DisposeGWorld(world);
        }
    }
}

TEST(ColorSyncMatching, EmbeddedProfileIsMatchedFromItselfToSRGB)
{
    const std::vector<unsigned char> wide = WideBytes();
    // A Handle is a pointer to a pointer, so the profile bytes are copied to *embedded, the block
    // itself.
    Handle embedded = NewHandle(Size(wide.size()));
    std::memcpy(*embedded, wide.data(), wide.size());
    // prefs refers to the shared record, so setting applyEmbeddedProfile below is seen by the next
    // applyProfile call without any further step.
    tColorSyncPrefs& prefs = *getMyColorSyncPrefs();
    setMyColorSyncPrefToFactoryDefaults(&prefs);

    GWorldPtr world = MakeWorld(kWidth, kHeight);
    SetPixels(world, kWidth, PagePixels());
    EXPECT_FALSE(applyProfile(world, embedded)); // not asked for
    EXPECT_EQ(Pixels(world, kWidth, kHeight), PagePixels());

    prefs.applyEmbeddedProfile = 1;
    ASSERT_TRUE(applyProfile(world, embedded));
    // The direction is the reverse of printing: the wide profile is the source here and sRGB the
    // destination. Exchanged arguments would give other pixels and fail.
    ExpectWithinOne(Pixels(world, kWidth, kHeight), Expected(wide, SRGBBytes(), PagePixels()));

    // Bytes that are not a profile leave the pixels alone.
    SetPixels(world, kWidth, PagePixels());
    // The 300 zero bytes are longer than the 128-byte header of an ICC profile, so length alone
    // does not rule them out. applyEmbeddedProfile is still on, so the refusal comes from the
    // contents.
    Handle junk = NewHandleClear(300);
    EXPECT_FALSE(applyProfile(world, junk));
    EXPECT_FALSE(applyProfile(world, nullptr));
    EXPECT_EQ(Pixels(world, kWidth, kHeight), PagePixels());
    DisposeHandle(junk);
    DisposeHandle(embedded);
    DisposeGWorld(world);
}

TEST(ColorSyncMatching, ProfilesAreFoundByNameInTheGivenThenTheUserFolder)
{
    const std::string given = vorltest::TestRoot() + "/camera";
    // Camera.icc goes into the given folder and Printer.icc into the user's, so each of the first
    // two cases is answered by a different step of the search.
    const FSSpec inGiven = SpecOf(WriteProfileFile(given, "Camera.icc", WideBytes()));
    WriteProfileFile(vorltest::UserProfileFolder(), "Printer.icc", SRGBBytes());
    const FSSpec inUser = SpecOf(vorltest::UserProfileFolder() + "/Printer.icc");

    vorltest::RecordingAlertPresenter alerts;
    const struct {
        const char* name;
        OSErr expected;
        const FSSpec* found;
    } cases[] = {
        { "Camera.icc", noErr, &inGiven },
        { "Printer.icc", noErr, &inUser },
        { "Missing.icc", fnfErr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The spec goes in as the place to search and comes out as the profile found. It starts as
        // inGiven each time, so one case cannot help the next.
        FSSpec fileSpec = inGiven;
        CStr255_AC name(c.name);
        EXPECT_EQ(myFindProfileByName(fileSpec, name), c.expected);
        // When nothing is found the spec must come back unchanged, which is why inGiven is the
        // expected value for the missing name.
        const FSSpec& expected = c.found ? *c.found : inGiven;
        EXPECT_EQ(fileSpec.vRefNum, expected.vRefNum);
        EXPECT_EQ(SInt32(fileSpec.parID), SInt32(expected.parID));
        // The name is a Pascal string with its length in byte 0. For Camera.icc that is 10, so 11
        // bytes are compared and whatever follows the name is ignored.
        EXPECT_EQ(std::memcmp(fileSpec.name, expected.name, expected.name[0] + 1), 0);
    }
    const auto shown = alerts.Alerts();
    // One alert for three searches: finding a profile in the second folder must not raise one on
    // the way.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].params[0] + shown[0].params[1], "Unable to Find the Profile:\rMissing.icc");
}

TEST(ColorSyncMatching, CameraBuffersOf48Bits)
{
    vorltest::RecordingAlertPresenter alerts;
    // Four pixels of three 16-bit samples, black, white and two colours, to be read as a 2 by 2
    // image.
    std::vector<UInt16> pixels { 0, 0, 0, 65535, 65535, 65535, 40000, 20000, 1000, 123, 45678, 9 };
    const std::vector<UInt16> original = pixels;

    // A null world: -1, nothing touched, the world stays null.
    CMWorldRef world = nullptr;
    EXPECT_EQ(myMatchRGB48Data(world, reinterpret_cast<char*>(pixels.data()), 2, 2), -1);
    EXPECT_EQ(myMatchLAB48Data(world, reinterpret_cast<char*>(pixels.data()), 2, 2), -1);
    EXPECT_EQ(pixels, original);
    EXPECT_EQ(world, nullptr);

    const std::string folder = vorltest::TestRoot() + "/camera";
    FSSpec source = SpecOf(WriteProfileFile(folder, "Camera.icc", WideBytes()));
    FSSpec destination = SpecOf(WriteProfileFile(folder, "Working.icc", SRGBBytes()));
    ASSERT_EQ(myCreateCWTransform(world, source, destination), noErr);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(myMatchRGB48Data(world, reinterpret_cast<char*>(pixels.data()), 2, 2), noErr);
    // The world variable is null again after a match, so one world serves one match and a further
    // buffer needs another myCreateCWTransform.
    EXPECT_EQ(world, nullptr);
    EXPECT_NE(pixels, original);

    // The in-memory form, and a buffer the world does not suit (Lab into an RGB world).
    const std::vector<unsigned char> wide = WideBytes();
    Handle camera = NewHandle(Size(wide.size()));
    std::memcpy(*camera, wide.data(), wide.size());
    char** cameraProfile = camera;
    // This form takes the source profile as a handle to its bytes instead of a file spec; the
    // destination is still a file.
    ASSERT_EQ(myCreateCWTransform(world, cameraProfile, destination), noErr);
    std::vector<UInt16> lab = original;
    EXPECT_EQ(myMatchLAB48Data(world, reinterpret_cast<char*>(lab.data()), 2, 2), cmInvalidSrcMap);
    // A failed match also leaves the variable null, so the caller has nothing to dispose of on
    // either path.
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(lab, original);
    // The mismatch is the first alert of the test. The two calls with a null world and the
    // successful match showed none.
    EXPECT_TRUE(alerts.Alerts().size() == 1);

    // A destination that cannot be opened: the error is shown, no world.
    FSSpec missing = destination;
    // Byte 0 is the length, so byte 1 is the first letter: Working.icc becomes Zorking.icc in the
    // same folder, a valid name with no file behind it.
    missing.name[1] = 'Z';
    EXPECT_NE(myCreateCWTransform(world, source, missing), noErr);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(alerts.Alerts().size(), 2u);
    DisposeHandle(camera);
}

// Everything is developed twice, in one pass and in bands, and the results must agree bit for bit.
// The single pass is the reference for all the comparisons at the end.
TEST(ColorSyncMatching, CameraBufferInBandsOnTheWorkerPoolAsInOnePass)
{
    ASSERT_EQ(MPJobs_Init(), 0);
    vorltest::RecordingAlertPresenter alerts;
    const std::string folder = vorltest::TestRoot() + "/bands";
    FSSpec source = SpecOf(WriteProfileFile(folder, "Camera.icc", WideBytes()));
    FSSpec destination = SpecOf(WriteProfileFile(folder, "Working.icc", SRGBBytes()));
    // These hide the 5 by 3 size at the top of the file for the rest of this test. The buffer has
    // 37 * 29 * 3 = 3219 samples.
    constexpr int kWidth = 37, kHeight = 29; // more rows than workers, not a multiple of them
    std::vector<UInt16> original(std::size_t(kWidth) * kHeight * 3);
    // The fixed seed gives the same buffer on every run. Arithmetic wraps at 32 bits, and the
    // upper half is used because the low bits of such a generator repeat quickly; the first sample
    // is 15648.
    std::uint32_t seed = 7;
    for (UInt16& sample : original) {
        seed = seed * 1664525u + 1013904223u;
        sample = UInt16(seed >> 16);
    }
    // What one run produces: the matched buffer, the world converted from it in a second step, the
    // world made in a single step, and the error of the Lab attempt.
    struct Result {
        std::vector<UInt16> matched;
        std::vector<UInt32> world;
        std::vector<UInt32> fusedWorld;
        OSErr labError { noErr };
    };
    auto develop = [&](bool banded) {
        const bool threaded = gThreaded; // process-wide: put back afterwards
        gThreaded = banded;
        Result result;
        result.matched = original;
        CMWorldRef world = nullptr;
        EXPECT_EQ(myCreateCWTransform(world, source, destination), noErr);
        EXPECT_EQ(myMatchRGB48Data(world, reinterpret_cast<char*>(result.matched.data()), kWidth, kHeight), noErr);
        // The conversion gets a copy because it takes a writable buffer, and result.matched is
        // still needed untouched for later comparisons.
        std::vector<UInt16> compacted = result.matched;
        GWorldPtr offscreen = nullptr;
        EXPECT_EQ(myConvert16bitBufferToGWorld(offscreen, reinterpret_cast<unsigned char*>(compacted.data()), kWidth,
                                               kHeight),
                  0);
        if (offscreen) {
            result.world = Pixels(offscreen, kWidth, kHeight);
            DisposeGWorld(offscreen);
        }
        // Matched and moved into the world band by band: the same world,
        // the buffer matched as well; a world kept by the caller.
        std::vector<UInt16> fused = original;
        // The match above used up its world, so the combined call needs a new one.
        EXPECT_EQ(myCreateCWTransform(world, source, destination), noErr);
        GWorldPtr fusedWorld = nullptr;
        EXPECT_EQ(myMatchRGB48DataIntoNewWorld(world, reinterpret_cast<char*>(fused.data()), kWidth, kHeight,
                      fusedWorld),
            noErr);
        EXPECT_EQ(fused, result.matched);
        if (fusedWorld) {
            result.fusedWorld = Pixels(fusedWorld, kWidth, kHeight);
            DisposeGWorld(fusedWorld);
        }
        // Unlike myMatchRGB48Data, the combined call leaves the world with the caller, who must
        // dispose of it. The variable is cleared by hand before it is used again.
        CWDisposeColorWorld(world);
        world = nullptr;
        // Every band fails on Lab in an RGB world: one error, one alert.
        std::vector<UInt16> lab = original;
        EXPECT_EQ(myCreateCWTransform(world, source, destination), noErr);
        const std::size_t before = alerts.Alerts().size();
        result.labError = myMatchLAB48Data(world, reinterpret_cast<char*>(lab.data()), kWidth, kHeight);
        // The count is taken relative to the one before, because the presenter gathers alerts from
        // both runs. With bands, several failures must still come to a single alert.
        EXPECT_EQ(alerts.Alerts().size(), before + 1);
        EXPECT_EQ(lab, original);
        gThreaded = threaded;
        return result;
    };
    const Result single = develop(false);
    const Result banded = develop(true);
    // Without this, two runs that both left the buffer alone would pass the comparisons that
    // follow.
    EXPECT_NE(single.matched, original);
    EXPECT_EQ(banded.matched, single.matched);
    EXPECT_EQ(banded.world, single.world);
    EXPECT_EQ(single.fusedWorld, single.world);
    EXPECT_EQ(banded.fusedWorld, single.world);

    // A world from Lab does not suit the RGB buffer: the error is shown
    // once, no world is made and the world stays the caller's.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size needed; the second fills a vector of
    // that size.
    cmsSaveProfileToMem(labProfile, nullptr, &size);
    std::vector<unsigned char> labBytes(size);
    cmsSaveProfileToMem(labProfile, labBytes.data(), &size);
    cmsCloseProfile(labProfile);
    FSSpec lab = SpecOf(WriteProfileFile(folder, "Lab.icc", labBytes));
    CMWorldRef fromLab = nullptr;
    ASSERT_EQ(myCreateCWTransform(fromLab, lab, destination), noErr);
    ASSERT_NE(fromLab, nullptr);
    std::vector<UInt16> buffer = original;
    GWorldPtr none = nullptr;
    const std::size_t before = alerts.Alerts().size();
    // Here the buffer is RGB and the world expects Lab, the opposite of the Lab attempts above,
    // and the error is the same.
    EXPECT_EQ(myMatchRGB48DataIntoNewWorld(fromLab, reinterpret_cast<char*>(buffer.data()), kWidth, kHeight, none),
        cmInvalidSrcMap);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(alerts.Alerts().size(), before + 1);
    // The world outlives the failed call as well, so it is disposed of here.
    CWDisposeColorWorld(fromLab);
    EXPECT_EQ(single.labError, cmInvalidSrcMap);
    EXPECT_EQ(banded.labError, cmInvalidSrcMap);
}
