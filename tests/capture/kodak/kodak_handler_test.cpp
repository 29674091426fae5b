// The Kodak camera handlers as raw-picture readers of a sitting: names, the
// libraries, development in bands and through the look's colour transform
// (with or without sharpening), looks, camera models and the development
// settings of a picture, on Kodak test pictures and through a recording
// variant of the camera library.

#include "KodakTestPicture.h"

#include "app/ViewClassRegistration.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/PreferenceGroups.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/kodak/Kodak760Settings.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/ProgressIndicator.h"

#include "base/MacMemory.h"
#include "files/Folders.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/WorkerPool.h"
#include "system/CodeFragments.h"
#include "system/SysBeep.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "support/TestProfiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using kodaktest::WriteKodakDNG;

// Both sides divide evenly by 4, so the half size is 80 x 100 and the quarter size 40 x 50, and
// the size checks below need no rounding rule.
constexpr int kWidth = 160, kHeight = 200;
using KodakWB = std::array<UInt16, 3>;
// SetUp puts the recording entry points under each of these names, so a handler of any of the
// three kinds is recorded.
const char* const kCameraLibraries[] = { kKodakPro3SLRLibraryName, kKodakProBackLibraryName,
    kKodakPro4SLRLibraryName };

// ---- A recording camera library --------------------------------------------------------

struct Override {
    // Non-zero is answered alone: the getters return it before they look at type, count or bytes.
    KPDCError error { 0 };
    SInt32 type { 0 };
    // Counts elements, not bytes: three UInt16 values give a count of 3 and 6 bytes.
    UInt32 count { 0 };
    std::vector<unsigned char> bytes;
};

// Kept in one global because the library's entry points are plain functions with no way to receive
// the fixture. SetUp assigns a fresh one before each fixture test, so neither overrides nor calls
// carry over.
struct Recorder {
    // One text for each recorded call, in call order, starting with the verb that
    // KodakHandler::Calls picks by: "set 300", "develop 0 0-64", "sample 2 2 18 18", "sharpen".
    std::vector<std::string> calls;
    std::map<UInt16, Override> attributes; // answered instead of the picture's own
    bool develop { true };                 // false: rectangles are recorded only
    KPDCError sample { 0 };                // non-zero: the sampling's answer
};
Recorder gRecorder;

// The type code and the element type T are given separately and are not checked against each
// other; the caller must pair them, as in kKPDCTypeUInt16 with UInt16.
template <typename T>
Override Values(SInt32 type, std::vector<T> values)
{
    Override o { 0, type, UInt32(values.size()), {} };
    o.bytes.resize(values.size() * sizeof(T));
    std::memcpy(o.bytes.data(), values.data(), o.bytes.size());
    return o;
}
Override Text(const std::string& text)
{
    // The count takes in the terminating zero: "DCS760M" has 7 characters and gives a count and a
    // byte length of 8.
    Override o { 0, kKPDCTypeString, UInt32(text.size() + 1), {} };
    o.bytes.assign(text.c_str(), text.c_str() + text.size() + 1);
    return o;
}
Override Missing()
{
    // The error makes both getters answer as if the picture lacked the attribute, whatever it
    // really holds.
    return Override { kKPDCNoSuchAttributeErr, 0, 0, {} };
}

// Asks the library's own symbol table, not the registered fragment. Through the fragment the
// lookup would return the recording function again and the call would never end. The cast is
// unchecked, so Proc must be the type that belongs to the name.
template <typename Proc>
Proc Real(const char* name)
{
    return reinterpret_cast<Proc>(KodakCameraLibrarySymbol(name));
}

// An override is found by attribute number alone, whatever the ref, so it applies to each picture
// opened while it stands in the map.
KPDCError RecGetAttributeInfo(KPDCRef ref, UInt16 attribute, SInt32* type, UInt32* count)
{
    auto it = gRecorder.attributes.find(attribute);
    if (it == gRecorder.attributes.end())
        return Real<KPDCGetAttributeInfoProc>("KPDCGetAttributeInfo")(ref, attribute, type, count);
    // On an error the caller's type and count stay as they were.
    if (it->second.error)
        return it->second.error;
    *type = it->second.type;
    *count = it->second.count;
    return 0;
}

// The count works both ways, as in the real call: on entry the room in the buffer, in elements, on
// return the number delivered.
KPDCError RecGetAttributeValue(KPDCRef ref, UInt16 attribute, UInt32* count, void* buffer)
{
    auto it = gRecorder.attributes.find(attribute);
    if (it == gRecorder.attributes.end())
        return Real<KPDCGetAttributeValueProc>("KPDCGetAttributeValue")(ref, attribute, count, buffer);
    if (it->second.error)
        return it->second.error;
    // Tested before the copy, because the whole value is copied below. Room for 2 elements against
    // a three-value override gives paramErr and an untouched buffer.
    if (*count < it->second.count)
        return paramErr;
    std::memcpy(buffer, it->second.bytes.data(), it->second.bytes.size());
    *count = it->second.count;
    return 0;
}

// Writes go through to the real library even for an overridden attribute; while the override
// stands, the handler still reads the override and not what it wrote.
KPDCError RecSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    // Logged before the library answers, so a refused write is in the list too.
    gRecorder.calls.push_back("set " + std::to_string(attribute));
    return Real<KPDCSetAttributeValueProc>("KPDCSetAttributeValue")(ref, attribute, type, count, value);
}

// The text gives the resolution, then the first row and the row after the last: two bands that
// meet read "0-64" and "64-128".
KPDCError RecGetImageRectangle(KPDCRef image, SInt32 resolution, const KPDCRect* rect, const KPDCPixelLayout* layout,
    void* progress, void* refCon)
{
    gRecorder.calls.push_back("develop " + std::to_string(resolution) + " " + std::to_string(rect->top) + "-"
        + std::to_string(rect->bottom));
    // Answers success without touching the pixels. Tests that override the picture's size need
    // this, since the real picture has only 200 rows and could not fill the rectangles asked for.
    if (!gRecorder.develop)
        return 0;
    return Real<KPDCGetImageRectangleProc>("KPDCGetImageRectangle")(image, resolution, rect, layout, progress, refCon);
}

KPDCError RecSampleBalance(KPDCRef image, SInt32 resolution, const KPDCRect* rect, UInt16* values, UInt32* count)
{
    // The order is top, left, bottom, right, that is vertical before horizontal.
    gRecorder.calls.push_back("sample " + std::to_string(rect->top) + " " + std::to_string(rect->left) + " "
        + std::to_string(rect->bottom) + " " + std::to_string(rect->right));
    // Answered before the real library sees the rectangle, so a test can ask for points far
    // outside its small picture.
    if (gRecorder.sample)
        return gRecorder.sample;
    return Real<KPDCSampleBalanceProc>("KPDCSampleBalance")(image, resolution, rect, values, count);
}

// Records that a strip was sharpened but not which one; the tests look at the number of calls.
KPDCError RecSharpenStrip(KPDCSharpenFilter filter, void* scratch, const KPDCRect* rect, const KPDCPixelLayout* out,
    const KPDCPixelLayout* in)
{
    gRecorder.calls.push_back("sharpen");
    return reinterpret_cast<KPDCSharpenStripProc>(KodakSharpenLibrarySymbol("KPDCSharpenStrip"))(filter, scratch,
        rect, out, in);
}

// The resolver registered for the camera libraries. Five names lead to the recording functions;
// any other name gets the library's own entry point, so a handler finds a full library either way.
void* RecordingCameraSymbol(const std::string& name)
{
    static const std::map<std::string, void*> recorded {
        { "KPDCGetAttributeInfo", reinterpret_cast<void*>(&RecGetAttributeInfo) },
        { "KPDCGetAttributeValue", reinterpret_cast<void*>(&RecGetAttributeValue) },
        { "KPDCSetAttributeValue", reinterpret_cast<void*>(&RecSetAttributeValue) },
        { "KPDCGetImageRectangle", reinterpret_cast<void*>(&RecGetImageRectangle) },
        { "KPDCSampleBalance", reinterpret_cast<void*>(&RecSampleBalance) },
    };
    auto it = recorded.find(name);
    return it != recorded.end() ? it->second : KodakCameraLibrarySymbol(name);
}

// The same for the sharpening library, where a single entry point is recorded.
void* RecordingSharpenSymbol(const std::string& name)
{
    return name == "KPDCSharpenStrip" ? reinterpret_cast<void*>(&RecSharpenStrip) : KodakSharpenLibrarySymbol(name);
}

void RestoreLibraries()
{
    // Registrations belong to the process, not to the fixture. Registering each fragment again
    // with its own symbols removes the recording and brings back the library that
    // DefaultsAndTheMissingLibrary unregisters.
    for (auto& [name, symbols] : KodakCodeFragments())
        RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
}

// An input handler of the station: both faces.
class StationHandler : public TAllFilesHandler {
public:
    // The base class takes one reader for each library, in the order 0, 1, 2 that KodakReaders
    // checks further down: 3-series, ProBack, then Pro 4.
    StationHandler()
        : TAllFilesHandler(MakeKodakProCameraHandler(0), MakeKodakProCameraHandler(1), MakeKodakProCameraHandler(2))
    {
    }
    using TAllFilesHandler::IsValidFile;
};

// Lets a test own the worlds that the handlers return, so they are disposed even when an ASSERT
// leaves the test early.
struct WorldDeleter {
    void operator()(GWorldPtr world) const
    {
        if (world)
            DisposeGWorld(world);
    }
};
using World = std::unique_ptr<std::remove_pointer_t<GWorldPtr>, WorldDeleter>;

// Width first, then height, to compare with CPoint_AC(width, height). A Point in these tests is
// the other way round, vertical first.
CPoint_AC SizeOf(GWorldPtr world)
{
    Rect bounds;
    GetPortBounds(world, &bounds);
    return CPoint_AC(bounds.right - bounds.left, bounds.bottom - bounds.top);
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    // An EXPECT because an ASSERT cannot be used in a function that returns a value. After a
    // failure the test goes on with whatever the spec then holds, and the path printed here tells
    // which file it was.
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

std::string ProfilesFolder()
{
    return StandardFolderPath(kColorSyncProfilesFolderType);
}

// The recording libraries, a handler of each kind, the station's input
// handler and a recorder of messages.
struct KodakHandler : ::testing::Test {
    // The handlers are members and so already built when this runs. Recording still works because
    // they connect to their library on use and not on construction; a handler that connected in
    // its constructor would bypass the recording.
    void SetUp() override
    {
        gRecorder = Recorder {};
        for (const char* name : kCameraLibraries)
            RegisterCodeFragment(name, kPowerPCCFragArch, RecordingCameraSymbol);
        RegisterCodeFragment(kKodakSharpenLibraryName, kPowerPCCFragArch, RecordingSharpenSymbol);
        ResetSysBeepCount();
        setCurrentInputHandler(&station);
        // Written anew for each test, since several tests save settings, looks or metadata into
        // the picture.
        picture = WriteKodakDNG("kodak", kWidth, kHeight);
        pictureSpec = SpecOf(picture);
    }
    // The global input handler is cleared first, while the station it points to still exists. The
    // pictures are then closed through the recording libraries, and the real ones come back last.
    void TearDown() override
    {
        setCurrentInputHandler(nullptr);
        station.ClearFileList();
        pro3.Cleanup();
        back.Cleanup();
        RestoreLibraries();
    }
    // Opens the test picture as the 3-series handler's current image.
    void Open(TBaseKodakProCameraHandler& handler, const std::string& path)
    {
        FSSpec fileSpec = SpecOf(path);
        // The ASSERT leaves only this helper, not the calling test; a failed opening shows up
        // again in the checks that follow.
        ASSERT_EQ(handler.OpenFileAndDoAllocation(&fileSpec), noErr);
    }
    // A three-value 16-bit attribute of the 3-series handler's current image.
    KodakWB pro3Get(UInt16 attribute)
    {
        // Reads past the recorder, so it gives what the picture really holds even while the same
        // attribute is overridden for the handler. A picture must be open in pro3.
        KodakWB values {};
        UInt32 count = 3;
        EXPECT_EQ(Real<KPDCGetAttributeValueProc>("KPDCGetAttributeValue")(pro3.GetCurrentImage(), attribute, &count,
                      values.data()),
            0);
        return values;
    }
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // rfind with position 0 is a starts-with test. "set" therefore does not pick up "sample"
        // or "sharpen", and the order of the calls is kept.
        for (const std::string& call : gRecorder.calls)
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        return out;
    }

    // Declared first, so it is built before the handlers and destroyed after them.
    vorltest::RecordingAlertPresenter presenter;
    StationHandler station;
    TKodakPro3SLRCameraHandler pro3;
    TKodakProBackCameraHandler back;
    std::string picture;
    FSSpec pictureSpec {};
};

// ---- Names and libraries ---------------------------------------------------------------

TEST(KodakNames, RawFilesAreNamedDotDcr)
{
    // The extension counts in any letter case, must be the last one, and needs something before
    // it: ".dcr" alone is refused.
    const struct {
        const char* name;
        bool raw;
    } cases[] = {
        { "a.dcr", true }, { "SCAN.DcR", true }, { "IMG_0001.DCR", true }, { ".dcr", false }, { "x.dcr.jpg", false },
        { "dcr", false }, { "photo.jpg", false },
    };
    for (const auto& c : cases) {
        FSSpec fileSpec {};
        // FSSpec names are Pascal strings: the length is in byte 0 and the characters start at
        // byte 1, without a terminating zero.
        fileSpec.name[0] = static_cast<unsigned char>(std::strlen(c.name));
        std::memcpy(fileSpec.name + 1, c.name, fileSpec.name[0]);
        EXPECT_EQ(TBaseKodakProCameraHandler::IsValidFile(fileSpec), c.raw) << c.name;
        EXPECT_EQ(TBaseKodakProCameraHandler::isKodakProImageFile(fileSpec), c.raw) << c.name;
        EXPECT_FALSE(TBaseKodakProCameraHandler::IsValidKodakFile(fileSpec)) << c.name;
    }
}

TEST_F(KodakHandler, DefaultsAndTheMissingLibrary)
{
    EXPECT_EQ(pro3.GetNumberOfLines(), 64);
    EXPECT_EQ(pro3.GetBalanceMode(), 1);
    EXPECT_EQ(pro3.GetLookNumber(), 8);
    // The qualified name calls the base class's own version instead of the one a derived handler
    // may override; the base answers -1.
    EXPECT_EQ(pro3.TBaseKodakProCameraHandler::Initialize(false), -1);

    // Only the Pro 4 library is taken away, and a handler built afterwards has to cope: an error
    // code from the file check, no world from the development, and a message with the library's
    // name.
    UnregisterCodeFragment(kKodakPro4SLRLibraryName, kPowerPCCFragArch);
    TKodakPro4SLRCameraHandler pro4;
    EXPECT_EQ(pro4.CanHandleFile(pictureSpec), cfragNoLibraryErr);
    bool unused = false;
    EXPECT_EQ(pro4.GetImage(&pictureSpec, 1, unused), nullptr);
    const std::vector<std::string> messages = presenter.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Could not find Library: KodakDCSPro4SLRLib");
    // A failed search for the library must not leave a connection open.
    EXPECT_EQ(OpenCodeFragmentConnectionCount(), 0);
}

TEST_F(KodakHandler, WhichFilesTheLibraryReads)
{
    EXPECT_EQ(pro3.CanHandleFile(pictureSpec), noErr);

    // The name would pass as raw but the content is a JPEG, so the refusal has to come from the
    // library reading the file.
    const std::string jpeg = vorltest::TestRoot() + "/photo.dcr";
    vorltest::WriteFileBytes(jpeg, imagefixtures::MakeJPEG(64, 48));
    FSSpec jpegSpec = SpecOf(jpeg);
    EXPECT_EQ(pro3.CanHandleFile(jpegSpec), kKPDCNotRawImageErr);
    EXPECT_EQ(pro3.OpenFileAndDoAllocation(&jpegSpec), kKPDCNotRawImageErr);
    EXPECT_EQ(pro3.GetCurrentImage(), nullptr);
    // Two calls refused the file, yet the comparison with the whole list allows a single message.
    EXPECT_EQ(presenter.Messages(), std::vector<std::string> { " \u2022\u2022 NOT a DCR File! \u2022\u2022" });

    // A write-protected raw file: the click balance says so.
    std::filesystem::permissions(picture, std::filesystem::perms::owner_read);
    // Being readable is not enough: the click balance saves into the picture, so a file with read
    // permission alone gives permErr.
    EXPECT_EQ(pro3.CanHandleFile(pictureSpec), permErr);
    station.SetCurrentFile(pictureSpec);
    EXPECT_EQ(station.DoColorBalance(), long(MakeOSType("canc")));
    EXPECT_EQ(presenter.Messages().back(), "File is write protected!");
    // Write permission must be back before the next step, which expects the same file to open the
    // window.
    std::filesystem::permissions(picture, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A readable raw file opens the click-balance window.
    RegisterMacAppClasses();
    // Set up before the call, since DoColorBalance returns only once the window has its answer.
    vorltest::ModalResponderScope done(MakeOSType("done"));
    EXPECT_EQ(station.DoColorBalance(), long(MakeOSType("done")));
}

TEST(KodakReaders, TheRegisteredMakerGivesTheThreeLibrariesInOrder)
{
    SetKodakRawReaderMaker(MakeKodakProCameraHandler);
    std::vector<std::string> names;
    // Each reader lives just for its own expression, and its library name is copied into the
    // vector before it goes.
    for (int n = 0; n < 3; ++n)
        names.push_back(MakeKodakRawReader(n)->GetLibraryName());
    EXPECT_EQ(names, (std::vector<std::string> { kKodakPro3SLRLibraryName, kKodakProBackLibraryName,
                         kKodakPro4SLRLibraryName }));
    // The numbers run from 0 to 2; one past the end gives no reader instead of an error.
    EXPECT_EQ(MakeKodakRawReader(3), nullptr);
    // The maker is a global. Clearing it undoes the registration for later tests and shows that
    // without a maker even number 0 gives nothing.
    SetKodakRawReaderMaker(nullptr);
    EXPECT_EQ(MakeKodakRawReader(0), nullptr);
}

TEST_F(KodakHandler, AnOperatorsStopIsConfirmedInAlert1035)
{
    RegisterMacAppClasses();
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    EXPECT_FALSE(pro3.checkForCancel()); // not shown
    progress->SetEnableContinue(true);
    progress->fShowTick = 0;
    progress->Start(10, 0);
    ASSERT_TRUE(progress->IsVisible());
    // A visible indicator alone asks nothing. The alert comes only after a stop, as the count of
    // two alerts below proves.
    EXPECT_FALSE(pro3.checkForCancel()); // shown, not stopped
    const struct {
        short answer;
        bool stops;
    } cases[] = { { 1, true }, { 2, false } };
    for (const auto& c : cases) {
        // Set again in each round, so that both answers start from a fresh stop: button 1 confirms
        // it, button 2 lets the work go on.
        progress->fCancelled = true;
        presenter.QueueAnswer(c.answer);
        EXPECT_EQ(pro3.checkForCancel(), c.stops) << c.answer;
    }
    EXPECT_EQ(presenter.Alerts().size(), 2u);
    EXPECT_EQ(presenter.Alerts().back().alertID, 1035);
    EXPECT_EQ(SysBeepCount(), 2);
    // The indicator is fetched and not owned by the test, so its flags are put back for whoever
    // uses it next.
    progress->fCancelled = false;
    progress->Stop();
    progress->SetEnableContinue(false);
}

// ---- Development -----------------------------------------------------------------------

TEST_F(KodakHandler, TheSittingsPreviewIsDevelopedAtHalfSize)
{
    station.SetCurrentFile(pictureSpec);
    World preview(station.GetPreviewImage());
    ASSERT_TRUE(preview);
    EXPECT_EQ(SizeOf(preview.get()), CPoint_AC(kWidth / 2, kHeight / 2));
    // Full size over preview size: 160 / 80 = 2.
    EXPECT_EQ(station.GetScalingFactor(), 2);
    EXPECT_EQ(station.GetFileSize(), CPoint_AC(kWidth, kHeight));
    // One call covers all 100 rows although the 3-series handler's band is 64 rows high: the half
    // size is not cut into bands.
    EXPECT_EQ(Calls("develop"), std::vector<std::string> { "develop 1 0-" + std::to_string(kHeight / 2) });

    World full(station.GetFullSizeImage());
    ASSERT_TRUE(full);
    EXPECT_EQ(SizeOf(full.get()), CPoint_AC(kWidth, kHeight));
    EXPECT_TRUE(presenter.Messages().empty());
}

// A band is GetNumberOfLines() rows high and the last one takes what is left. 130 rows at 64 give
// 64, 64 and 2; 600 rows at 512 give 512 and 88; 40 rows fit into one short band.
TEST_F(KodakHandler, FullSizeIsDevelopedInBands)
{
    // The heights below are invented by overrides, so the real library must not be asked to fill
    // them.
    gRecorder.develop = false;
    const struct {
        TBaseKodakProCameraHandler* handler;
        int rows;
        std::vector<std::string> bands;
    } cases[] = {
        { &pro3, 130, { "develop 0 0-64", "develop 0 64-128", "develop 0 128-130" } },
        { &pro3, 40, { "develop 0 0-40" } },
        { &back, 600, { "develop 0 0-512", "develop 0 512-600" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        gRecorder.calls.clear();
        // Eight pixels keep the worlds small; only the height decides the bands.
        gRecorder.attributes[kKPDCWidthRes0ID] = Values<UInt16>(kKPDCTypeUInt16, { 8 });
        gRecorder.attributes[kKPDCHeightRes0ID] = Values<UInt16>(kKPDCTypeUInt16, { UInt16(c.rows) });
        bool unused = false;
        World world(c.handler->GetImage(&pictureSpec, 0, unused));
        EXPECT_TRUE(world);
        EXPECT_EQ(Calls("develop"), c.bands);
    }
    EXPECT_EQ(back.GetNumberOfLines(), 512);
    EXPECT_EQ(pro3.GetNumberOfLines(), 64);
    EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(KodakHandler, AMissingFullSizeWidthDevelopsAtResolutionTwo)
{
    // The width alone is enough for the fallback; the full-size height can still be read. A
    // quarter of 160 x 200 gives 40 x 50.
    gRecorder.attributes[kKPDCWidthRes0ID] = Missing();
    bool unused = false;
    World world(pro3.GetImage(&pictureSpec, 0, unused));
    ASSERT_TRUE(world);
    EXPECT_EQ(SizeOf(world.get()), CPoint_AC(kWidth / 4, kHeight / 4));
    EXPECT_EQ(Calls("develop"), std::vector<std::string> { "develop 2 0-" + std::to_string(kHeight / 4) });

    // Without that size either: nothing, and the message names resolution 2.
    gRecorder.attributes[kKPDCWidthRes2ID] = Missing();
    // The width override for the full size is still in place, so this call takes the fallback
    // again and now fails there.
    EXPECT_EQ(pro3.GetImage(&pictureSpec, 0, unused), nullptr);
    EXPECT_EQ(presenter.Messages(),
        std::vector<std::string> { "Error inside TBaseKodakProCameraHandler::GetImage: [400]\rThis image file does NOT "
                                   "support the attribute: Width Resolution = 2" });
}

TEST_F(KodakHandler, HugeSizesAreRefusedBeforeAllocating)
{
    // The largest size a UInt16 can tell. At four bytes a pixel it comes to 65535 * 65535 * 4 =
    // 17,179,344,900 bytes, far beyond 32 bits, so a size worked out in 32 bits would wrap to a
    // smaller one.
    gRecorder.attributes[kKPDCWidthRes1ID] = Values<UInt16>(kKPDCTypeUInt16, { 65535 });
    gRecorder.attributes[kKPDCHeightRes1ID] = Values<UInt16>(kKPDCTypeUInt16, { 65535 });
    bool unused = false;
    EXPECT_EQ(pro3.GetImage(&pictureSpec, 1, unused), nullptr);
    EXPECT_EQ(presenter.Messages(), std::vector<std::string> { "Error inside TBaseKodakProCameraHandler::GetImage: "
                                                               "[-1]\rCould not allocate memory for image!" });
    // The refusal must come before the library is asked for any pixels.
    EXPECT_TRUE(Calls("develop").empty());
}

// The sharpening pipeline needs both parameters that are not all zero and resolution 0; the same {
// 10, 50, 0 } at resolution 1 is developed plainly.
TEST_F(KodakHandler, SharpeningParametersChooseThePipeline)
{
    const struct {
        std::vector<SInt32> parameters;
        unsigned short resolution;
        bool sharpened;
    } cases[] = {
        { { 0, 0, 0 }, 0, false },
        { { 10, 50, 0 }, 0, true },
        { { 10, 50, 0 }, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters[0]);
        gRecorder.calls.clear();
        gRecorder.attributes[kKPDCSharpenParametersID] = Values<SInt32>(kKPDCTypeSInt32Triple, c.parameters);
        bool unused = false;
        World world(pro3.GetImage(&pictureSpec, c.resolution, unused));
        EXPECT_TRUE(world);
        // One call is expected for the whole picture of 200 rows, not one for each band of 64.
        EXPECT_EQ(Calls("sharpen").size(), c.sharpened ? 1u : 0u);
    }

    // Without the Lab profile the sharpening pipeline ends; the plain one goes on.
    std::filesystem::remove(ProfilesFolder() + "/lab8_mft2.icm");
    bool unused = false;
    // The { 10, 50, 0 } of the last case is still in force, so resolution 0 takes the sharpening
    // pipeline and needs the Lab profile.
    EXPECT_EQ(pro3.GetImage(&pictureSpec, 0, unused), nullptr);
    EXPECT_EQ(presenter.Messages(), std::vector<std::string> { "Unable to Find the Profile:\rlab8_mft2.icm" });
    // With zero parameters the same picture at the same size no longer needs the Lab profile,
    // which is still absent.
    gRecorder.attributes[kKPDCSharpenParametersID] = Values<SInt32>(kKPDCTypeSInt32Triple, { 0, 0, 0 });
    World plain(pro3.GetImage(&pictureSpec, 0, unused));
    EXPECT_TRUE(plain);

    // Without the output profile nothing is developed.
    std::filesystem::remove(ProfilesFolder() + "/DCSRGB.icm");
    // Resolution 1 keeps sharpening out of it, so the message can only concern the output profile.
    EXPECT_EQ(pro3.GetImage(&pictureSpec, 1, unused), nullptr);
    EXPECT_EQ(presenter.Messages().back(), "Unable to Find the Profile:\rDCSRGB.icm");
}

TEST_F(KodakHandler, TheClickBalanceImageStaysOpenAndFollowsItsSettings)
{
    World first(pro3.OpenKodak760Image(&pictureSpec, 2));
    ASSERT_TRUE(first);
    EXPECT_EQ(SizeOf(first.get()), CPoint_AC(kWidth / 4, kHeight / 4));
    // The picture must stay open after this call, because SetExposure and GetMyImage work on the
    // current image and take no file.
    ASSERT_NE(pro3.GetCurrentImage(), nullptr);
    ASSERT_EQ(pro3.SetExposure(1.5f), noErr);
    World brighter(pro3.GetMyImage());
    ASSERT_TRUE(brighter);
    PixMapHandle a = GetGWorldPixMap(first.get()), b = GetGWorldPixMap(brighter.get());
    const auto* pa = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(a));
    const auto* pb = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(b));
    long sumA = 0, sumB = 0;
    // 40 * 4 * 4 = 640 bytes from the start of the pixels: four rows of 40 pixels at four bytes
    // each if the rows have no padding. That is enough to tell a brighter picture, and it stays
    // inside both worlds, which are 50 rows high.
    for (int n = 0; n < (kWidth / 4) * 4 * 4; ++n) {
        sumA += pa[n];
        sumB += pb[n];
    }
    EXPECT_GT(sumB, sumA);
    pro3.Cleanup();
    // Cleanup closes the picture, after which there is nothing to develop and the answer is null.
    EXPECT_EQ(pro3.GetMyImage(), nullptr);
}

// Each click of a balance develops the picture again; its preview is the
// same to the byte whether the work runs on one thread or in bands on the
// worker pool, and the same as it was (a change to the develop, the colour
// transform or the move into the world shows here), on an even picture and
// on one whose quarter size leaves a last half-size row and column over.
TEST_F(KodakHandler, EachClickOfABalanceDevelopsTheSamePreview)
{
    // The pool has to run before the banded pass below can hand work to it.
    ASSERT_EQ(MPJobs_Init(), 0);
    // gThreaded is global; its value is kept here and put back after each pair of developments.
    const bool threaded = gThreaded;
    struct Case {
        std::string path;
        CPoint_AC size;
        // Fixed sums, so a change that alters both passes in the same way is still noticed;
        // comparing the passes with each other would miss it.
        std::array<std::uint64_t, 4> sums; // for illuminants 0 ... 3
    };
    const Case cases[] = {
        { picture, CPoint_AC(kWidth / 4, kHeight / 4),
            { 0xc166813db1811ff6ull, 0x0f44a2e4421283f0ull, 0xc488ca25768f0d0aull, 0xaaad57d7c823e8b7ull } },
        { WriteKodakDNG("odd", 142, 110), CPoint_AC(35, 27),
            { 0xd8b0f19ffc248bfeull, 0xc8933b904d4ef363ull, 0xb444b56711421a78ull, 0xfcc82c77195ca29eull } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FSSpec fileSpec = SpecOf(c.path);
        World opened(pro3.OpenKodak760Image(&fileSpec, 2));
        ASSERT_TRUE(opened);
        EXPECT_EQ(SizeOf(opened.get()), c.size);
        for (short illuminant = 0; illuminant < 4; ++illuminant) {
            // Set once before both passes, so the two previews differ in nothing but the
            // threading. In the default balance mode 1 the illuminant brings its own white
            // balance, hence a different sum for each.
            ASSERT_EQ(pro3.SetIlluminant(illuminant), noErr);
            std::uint64_t sums[2] = {};
            for (const bool banded : { false, true }) {
                gThreaded = banded;
                World preview(pro3.GetMyImage());
                ASSERT_TRUE(preview);
                // The bool is the index: sums[0] is the single-threaded pass and sums[1] the
                // banded one.
                sums[banded] = kodaktest::PixelSum(preview.get());
            }
            gThreaded = threaded;
            EXPECT_EQ(sums[1], sums[0]) << "illuminant " << illuminant;
            EXPECT_EQ(sums[0], c.sums[std::size_t(illuminant)]) << "illuminant " << illuminant;
        }
        pro3.Cleanup();
    }
}

// The look's colour world is kept from click to click; another look is
// matched through its own profile, and going back gives the first pixels.
TEST_F(KodakHandler, EachClickMatchesThroughThePicturesLookOfThatMoment)
{
    // The event look's profile, other than the portrait look's sRGB.
    const std::string event = vorltest::WriteProfileFile(ProfilesFolder(), "DCSEventLook.icm",
        vorltest::MakeRGBProfile({ .gamma = 1.0, .widePrimaries = true, .description = "DCS Event" }));
    World opened(pro3.OpenKodak760Image(&pictureSpec, 2));
    ASSERT_TRUE(opened);
    std::map<short, std::uint64_t> sums;
    // Look 8 comes twice with 17 in between, so the third round must match through the first
    // profile again and not through one kept from look 17.
    for (const short look : { 8, 17, 8 }) {
        pro3.SetLook(look);
        World preview(pro3.GetMyImage());
        ASSERT_TRUE(preview);
        const std::uint64_t sum = kodaktest::PixelSum(preview.get());
        // True only in the third round; the first two rounds just store their sums.
        if (sums.count(look)) {
            EXPECT_EQ(sum, sums[look]) << "look " << look << " again";
        }
        sums[look] = sum;
    }
    EXPECT_NE(sums[8], sums[17]);
    // SetLook beeps when a look's profile is not installed, so silence shows that both profiles
    // were found.
    EXPECT_EQ(SysBeepCount(), 0);
    // Other tests expect the folder without this profile.
    std::filesystem::remove(event);
}

// ---- Looks and models ------------------------------------------------------------------

TEST(KodakLooks, DescriptionsMapToLooks)
{
    // Some names contain others, and the more exact one must win: "Portrait HiColor Hold" is 7 and
    // not 6 or 8, and "Commercial Product" is 18 and not 13. Letter case counts, so "portrait"
    // matches nothing and gives -1.
    const struct {
        const char* description;
        short look;
    } cases[] = {
        { "Kodak DCS Commercial Product Look", 18 }, { "Product", 13 }, { "DCS Portrait HiColor Hold", 7 },
        { "Portrait HiColor", 6 }, { "Portrait", 8 }, { "Sepia2", 16 }, { "Product Reduced", 14 },
        { "portrait", -1 }, { "sRGB IEC61966-2.1", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TBaseKodakProCameraHandler::GetLookFromProfileString(CStr255_AC(c.description)), c.look)
            << c.description;
}

TEST(KodakLooks, ANameFromBytesThatAreNoProfile)
{
    // Bytes that are no profile become the name themselves, cut to 254 characters; an empty handle
    // gives an empty name.
    const struct {
        std::size_t size;
        std::size_t nameLength;
    } cases[] = { { 0, 0 }, { 10, 10 }, { 254, 254 }, { 300, 254 } };
    for (const auto& c : cases) {
        Handle data = NewHandle(Size(c.size));
        // Letters that follow the position show which bytes were taken. Of 300 bytes the name must
        // end in 'n', for byte 299 (299 % 26 = 13), and not in 't', for byte 253: the end of the
        // data is kept, not its start.
        for (std::size_t n = 0; n < c.size; ++n)
            (*data)[n] = char('a' + n % 26);
        const CStr255_AC name = TBaseKodakProCameraHandler::GetProfileNameFromDataHandle(data);
        EXPECT_EQ(name.Length(), c.nameLength) << c.size;
        // An empty name has no last byte to look at.
        if (c.size) {
            EXPECT_EQ(name.Bytes().back(), char('a' + (c.size - 1) % 26));
        }
        DisposeHandle(data);
    }
}

TEST_F(KodakHandler, APictureWithoutALookGetsOneFromItsFamily)
{
    // The look follows from the family: 0 gives Product, 1 gives Portrait.
    const struct {
        SInt32 family;
        short look;
        const char* description;
    } cases[] = { { 0, 13, "Product" }, { 1, 8, "Portrait" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // A file for each case, because the look is saved into it and would otherwise decide the
        // next one.
        const std::string path = WriteKodakDNG("family" + std::to_string(c.family), 64, 48);
        Open(pro3, path);
        gRecorder.attributes[kKPDCLookFamilyID] = Values<SInt32>(kKPDCTypeSInt32, { c.family });
        EXPECT_EQ(pro3.GetLook(), c.look);
        pro3.Cleanup();
        // Removed before the picture is opened again, so the forced family cannot supply the look
        // a second time; it has to come from the saved profile.
        gRecorder.attributes.erase(kKPDCLookFamilyID);

        // The look was embedded and saved with the picture.
        Open(pro3, path);
        CStr255_AC description;
        EXPECT_EQ(pro3.GetLookProfileName(description), c.look);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(pro3.GetLook(), c.look);
        pro3.Cleanup();
    }
}

TEST_F(KodakHandler, SettingALookEmbedsItsProfile)
{
    Open(pro3, picture);
    pro3.SetLook(8);
    KPDCRef image = pro3.GetCurrentImage();
    // The handle belongs to the caller, who disposes it below. Its size is compared first, so
    // memcmp does not read past its end.
    Handle data = pro3.GetLookData(image);
    ASSERT_NE(data, nullptr);
    const std::vector<unsigned char> file = vorltest::ReadFileBytes(ProfilesFolder() + "/DCSPortraitLook.icm");
    ASSERT_EQ(std::size_t(GetHandleSize(data)), file.size());
    EXPECT_EQ(std::memcmp(*data, file.data(), file.size()), 0);
    DisposeHandle(data);
    EXPECT_EQ(SysBeepCount(), 0);

    // A look whose profile is not installed: a beep, and the picture keeps its look.
    gRecorder.calls.clear();
    // No profile for look 16 is installed here. SetLook must find that out before it writes
    // anything, which is why no "set" may be recorded.
    pro3.SetLook(16);
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_TRUE(Calls("set").empty());
    CStr255_AC description;
    EXPECT_EQ(pro3.GetLookProfileName(description), 8);

    tMetaData metaData;
    TBaseKodakProCameraHandler::SetMetaData2Default(&metaData);
    // This overload updates the caller's record as well as the picture, and writes the metadata
    // (1901) before the look's profile (1903).
    pro3.SetLook(&metaData, 13);
    EXPECT_EQ(metaData.look, 13);
    // The list was cleared before look 16 was tried, so these are the writes of the metadata
    // overload alone.
    EXPECT_EQ(Calls("set"), (std::vector<std::string> { "set 1901", "set 1903" }));
    EXPECT_EQ(pro3.GetLookProfileName(description), 13);
}

TEST_F(KodakHandler, CameraModels)
{
    Open(pro3, picture);
    EXPECT_EQ(pro3.GetMyCameraModel(pro3.GetCurrentImage()), 0x800); // the test picture's "DCS Pro 14nx"
    // Similar names must stay apart: "ProBack645" is not "ProBack", and the M and C of the DCS760
    // differ. A name that is not known falls back to 1888, the code of the DCS760C.
    const struct {
        const char* model;
        long code;
    } cases[] = {
        { "DCS Pro 14nx", 2048 }, { "DCS Pro 14N", 2048 }, { "DCS760M", 1889 }, { "DCS760C", 1888 },
        { "ProBack645", 16385 }, { "ProBack", 16384 }, { "DCS Pro SLR/c", 2050 }, { "Foo", 1888 },
        { "DCS760", 1888 },
    };
    for (const auto& c : cases) {
        gRecorder.attributes[kKPDCModelStringID] = Text(c.model);
        EXPECT_EQ(pro3.GetMyCameraModel(pro3.GetCurrentImage()), c.code) << c.model;
    }
    // One message for "Foo" and one for "DCS760", the two names that take the fallback.
    EXPECT_EQ(presenter.Messages(), (std::vector<std::string> { "Unknown Camera Model!", "Unknown Camera Model!" }));

    // The base illuminant: above 3 counts as 0; a DCS760M without one has 0.
    short illuminant = -1;
    gRecorder.attributes[kKPDCIlluminantID] = Values<UInt16>(kKPDCTypeUInt16, { 7 });
    EXPECT_EQ(pro3.GetBaseIlluminantFromImage(pro3.GetCurrentImage(), illuminant), noErr);
    EXPECT_EQ(illuminant, 0);
    gRecorder.attributes[kKPDCIlluminantID] = Missing();
    gRecorder.attributes[kKPDCModelStringID] = Text("DCS760M");
    EXPECT_EQ(pro3.GetBaseIlluminantFromImage(pro3.GetCurrentImage(), illuminant), noErr);
    // Only the DCS760M may lack the illuminant; for another model the library's error is passed
    // on.
    gRecorder.attributes[kKPDCModelStringID] = Text("DCS760C");
    EXPECT_EQ(pro3.GetBaseIlluminantFromImage(pro3.GetCurrentImage(), illuminant), kKPDCNoSuchAttributeErr);
    EXPECT_EQ(pro3.GetBaseIlluminantFromImage(nullptr, illuminant), -1);
}

// ---- Development settings ------------------------------------------------------------------

TEST_F(KodakHandler, TheIlluminantSetsTheWhiteBalanceOfTheBalanceMode)
{
    // Mode 1 takes the preset of the new illuminant, mode 3 the picture's custom balance, and mode
    // 2 leaves the balance as it is.
    Open(pro3, picture);
    const std::vector<UInt16> custom { 180, 200, 240 };
    gRecorder.attributes[kKPDCWBCustomID] = Values<UInt16>(kKPDCTypeUInt16, custom);
    KodakWB preset2 = pro3Get(kKPDCWBIlluminant2ID);
    // The presets must differ, or the check for mode 1 could not tell which one was taken.
    ASSERT_NE(preset2, pro3Get(kKPDCWBIlluminant3ID));
    const UInt16 start[3] = { 150, 200, 250 };
    const struct {
        short mode;
        KodakWB balance;
    } cases[] = {
        { 1, preset2 },
        { 3, KodakWB { 180, 200, 240 } },
        { 2, KodakWB { 150, 200, 250 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts from 150, 200, 250 under illuminant 0. Mode 2 is chosen for this
        // because an illuminant set in it does not touch the balance; the mode under test follows
        // only then.
        pro3.SetBalanceMode(2);
        ASSERT_EQ(pro3.SetIlluminant(0), noErr);
        ASSERT_EQ(pro3.SetNewWhiteBalance(start), noErr);
        pro3.SetBalanceMode(c.mode);
        EXPECT_EQ(pro3.SetIlluminant(2), noErr);
        EXPECT_EQ(pro3Get(kKPDCWhiteBalanceID), c.balance);
        EXPECT_EQ(pro3.GetIlluminant(), 2);
    }
    // An illuminant outside 0-3 leaves the white balance (the library refuses it).
    pro3.SetBalanceMode(1);
    // In mode 1 a valid illuminant would replace this balance, so finding it unchanged shows that
    // nothing was written for the refused one.
    ASSERT_EQ(pro3.SetNewWhiteBalance(start), noErr);
    EXPECT_EQ(pro3.SetIlluminant(5), paramErr);
    EXPECT_EQ(pro3.GetIlluminant(), 2);
    EXPECT_EQ(pro3Get(kKPDCWhiteBalanceID), (KodakWB { 150, 200, 250 }));
}

TEST_F(KodakHandler, AClickSamplesAroundTheScaledPoint)
{
    Open(pro3, picture);
    TFile* file = new TFile;
    ASSERT_EQ(file->Specify(pictureSpec), noErr);
    ASSERT_TRUE(station.AddToList(file));
    TImageFileObject* entry = station.GetFileList()->GetImage(1);
    // An invented size, ten times the 300 x 200 view, so the scaled points are easy to read.
    entry->SetFileSize(CPoint_AC(3000, 2000));
    pro3.SetImageObject(entry);
    gRecorder.sample = kKPDCSampleTooBrightErr; // the picture is smaller than the sizes given
    // The click is scaled to the file's size and a square of 16 pixels is laid around it. Click
    // (100, 150) in a view 200 high and 300 wide gives 100 * 2000 / 200 = 1000 and 150 * 3000 /
    // 300 = 1500, so rows 992-1008 and columns 1492-1508.
    const struct {
        float rotation;
        Point where;
        std::string sample;
    } cases[] = {
        { 0, { 100, 150 }, "sample 992 1492 1008 1508" },
        { 90, { 100, 150 }, "sample 1492 992 1508 1008" }, // 2000 x 3000 shown 300 x 200
        { 0, { 1, 1 }, "sample 2 2 18 18" },              // 10 x 10 becomes even: 10
        { 0, { 0, 3 }, "sample -8 22 8 38" },             // 30 -> 30
    };
    for (const auto& c : cases) {
        gRecorder.calls.clear();
        entry->SetRotation(c.rotation);
        EXPECT_EQ(pro3.DoClickBalance(c.where, Point { 200, 300 }), kKPDCSampleTooBrightErr);
        EXPECT_EQ(Calls("sample"), std::vector<std::string> { c.sample });
    }
    EXPECT_EQ(presenter.Messages().back(), "One or more pixels in sample area is too bright");

    // An error other than the two exposure ones gets a general message, while the caller still
    // receives the library's own code.
    const struct {
        KPDCError error;
        const char* message;
    } errors[] = { { kKPDCSampleTooDarkErr, "One or more pixels in sample area is too dark" },
        { paramErr, "An unexpected error occurred" } };
    for (const auto& e : errors) {
        gRecorder.sample = e.error;
        EXPECT_EQ(pro3.DoClickBalance(Point { 100, 150 }, Point { 200, 300 }), e.error);
        EXPECT_EQ(presenter.Messages().back(), e.message);
    }

    // A sample of the picture itself becomes its white balance.
    gRecorder.sample = 0;
    entry->SetRotation(0);
    // The real size again, because this time the real library takes the sample and needs a
    // rectangle inside the picture.
    entry->SetFileSize(CPoint_AC(kWidth, kHeight));
    gRecorder.calls.clear();
    // The view is 100 high and 80 wide, half the picture, so (20, 20) becomes (40, 40) and the
    // square runs from 32 to 48 both ways.
    EXPECT_EQ(pro3.DoClickBalance(Point { 20, 20 }, Point { kHeight / 2, kWidth / 2 }), noErr);
    EXPECT_EQ(Calls("set"), std::vector<std::string> { "set 300" });
}

TEST_F(KodakHandler, ForeignMetadataIsReplacedByTheDefaults)
{
    Open(pro3, picture);
    // The record is accepted only if all eight bytes of the signature match; "quintelp" differs in
    // the last one alone.
    const struct {
        const char* signature;
        short look;
        bool replaced;
    } cases[] = { { "quintelo", 13, false }, { "quintelp", 13, true }, { "\0\0\0\0\0\0\0\0", 0, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        tMetaData written;
        // The signature field has no terminating zero, so exactly eight bytes are copied here and
        // compared below.
        std::memcpy(written.signature, c.signature, 8);
        written.look = c.look;
        // Differs from the default of 2, so a kept record can be told from a replaced one.
        written.balanceMode = 4;
        ASSERT_EQ(pro3.SetMetaData(&written), noErr);
        // Drops the write of SetMetaData itself; what is recorded from here on was done by
        // GetMetaData.
        gRecorder.calls.clear();
        tMetaData read;
        EXPECT_EQ(pro3.GetMetaData(&read), noErr);
        EXPECT_EQ(std::string(read.signature, 8), "quintelo");
        EXPECT_EQ(read.look, c.replaced ? 8 : c.look);
        EXPECT_EQ(read.balanceMode, c.replaced ? 2 : 4);
        // A replaced record is also written back to the picture, once; an accepted one causes no
        // write.
        EXPECT_EQ(Calls("set"), c.replaced ? std::vector<std::string> { "set 1901" } : std::vector<std::string> {});
    }
    // Metadata that cannot be read is replaced too, with the message.
    gRecorder.attributes[kKPDCUserMetaDataID] = Missing();
    tMetaData read;
    // The error is returned although the record has been filled with the defaults, so a caller
    // that ignores the code still has usable values.
    EXPECT_EQ(pro3.GetMetaData(&read), kKPDCNoSuchAttributeErr);
    EXPECT_EQ(read.look, 8);
    EXPECT_EQ(presenter.Messages(), std::vector<std::string> {
        "TBaseKodakProCameraHandler::GetMetaData - UNABLE to GetAttributeValue KPDCUserMetaDataID\n" });
}

TEST_F(KodakHandler, TheStoredDefaultsAreWrittenInOrderAndSaved)
{
    tKodak760Settings* settings = getMyKodak760Settings();
    // The settings record is shared by the whole program, so it is copied here and put back right
    // after the call, before the checks.
    const tKodak760Settings saved = *settings;
    settings->illuminant = 1;
    settings->look = 13;
    settings->sharpness = 40;
    settings->exposure = 0.5f;
    settings->whiteBalance[0] = 190;
    settings->whiteBalance[1] = 200;
    settings->whiteBalance[2] = 220;
    settings->noiseMode = 2;
    settings->noiseStrength = 3;
    settings->noiseRadius = 20;
    settings->sharpening[0] = 10;
    settings->sharpening[1] = 50;
    Open(pro3, picture);
    EXPECT_EQ(pro3.ApplyColorSettingsFromPref(), 0);
    *settings = saved;
    // The call saves and closes the picture it worked on.
    EXPECT_EQ(pro3.GetCurrentImage(), nullptr);
    // The white balance, 300, is written twice, and the later write decides: the picture reads
    // back 190, 200, 220 below. Moving it ahead of the other 300 would let that one win.
    EXPECT_EQ(Calls("set"), (std::vector<std::string> { "set 1810", "set 1800", "set 300", "set 1841", "set 300",
                                "set 1822", "set 1820", "set 1847", "set 1860", "set 1903" }));

    // Opened again, so the values below come from the saved file and not from the handler's
    // memory.
    Open(pro3, picture);
    EXPECT_EQ(pro3.GetSharpness(), 40);
    EXPECT_FLOAT_EQ(pro3.GetExposure(), 0.5f);
    EXPECT_EQ(pro3.GetIlluminant(), 1);
    EXPECT_EQ(pro3Get(kKPDCWhiteBalanceID), (KodakWB { 190, 200, 220 }));
    EXPECT_EQ(pro3.GetNoiseReductionMode(), 2);
    EXPECT_EQ(pro3.GetNoiseReductionValue(), 3);
    EXPECT_EQ(pro3.GetNoiseRadius(), 20);
    SInt32 sharpening[3] = {};
    EXPECT_EQ(pro3.GetNewSharpness(sharpening), noErr);
    EXPECT_EQ(sharpening[1], 50);
    CStr255_AC description;
    EXPECT_EQ(pro3.GetLookProfileName(description), 13);
}

TEST_F(KodakHandler, SettingsAreCopiedToRawPicturesOfTheSameModel)
{
    const std::string same = WriteKodakDNG("same", 64, 48);
    // The same maker but another model, which is what must keep the settings away from it.
    const std::string other = WriteKodakDNG("other", 64, 48, { "Kodak", "DCS Pro SLR/n", {}, 65535 });
    const std::string jpeg = vorltest::TestRoot() + "/photo.jpg";
    vorltest::WriteFileBytes(jpeg, imagefixtures::MakeJPEG(64, 48));
    // The order fixes the numbers used below, which start at 1: the source is 1, the same model 2,
    // the other model 3 and the JPEG 4.
    for (const std::string& path : { picture, same, other, jpeg }) {
        TFile* file = new TFile;
        ASSERT_EQ(file->Specify(SpecOf(path)), noErr);
        ASSERT_TRUE(station.AddToList(file));
    }
    struct Listener : MDependable_AC {
        void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override
        {
            // Other changes of the list are passed over; for this code the data is the picture
            // that changed.
            if (code == kZoomShiftColorReplaced)
                changed.push_back(static_cast<TImageFileObject*>(data));
        }
        std::vector<TImageFileObject*> changed;
    } listener;
    station.GetFileList()->AddDependent(&listener);

    Open(pro3, picture);
    ASSERT_EQ(pro3.SetSharpness(77), noErr);
    ASSERT_EQ(pro3.SetExposure(-1.0f), noErr);
    // False applies to the whole list, true to the marked pictures only. The source is closed
    // afterwards.
    pro3.ApplySettingsToOtherImages(false);
    // The listener is local to this test, so the list must let go of it before it goes out of
    // scope.
    station.GetFileList()->RemoveDependent(&listener);
    EXPECT_EQ(pro3.GetCurrentImage(), nullptr);

    const struct {
        std::string path;
        long sharpness;
    } cases[] = { { same, 77 }, { other, 0 } };
    for (const auto& c : cases) {
        Open(pro3, c.path);
        EXPECT_EQ(pro3.GetSharpness(), c.sharpness) << c.path;
        pro3.Cleanup();
    }
    // The source is announced along with its copy; the other model and the JPEG are not.
    EXPECT_EQ(listener.changed,
        (std::vector<TImageFileObject*> { station.GetFileList()->GetImage(1), station.GetFileList()->GetImage(2) }));
    EXPECT_EQ(presenter.Messages().back(),
        "NOT All Images Were Kodak DCR File Format;\r Settings Were Applied to DCR Images Only.");

    // Only the marked pictures.
    station.GetFileList()->GetImage(2)->MarkImage(false);
    Open(pro3, picture);
    ASSERT_EQ(pro3.SetSharpness(12), noErr);
    pro3.ApplySettingsToOtherImages(true);
    Open(pro3, same);
    EXPECT_EQ(pro3.GetSharpness(), 77);
}

TEST(KodakDefaults, SetAsDefaultWritesTheRecordIntoThePreferenceFile)
{
    RegisterAllPreferenceGroups();
    RegisterMacAppClasses();
    TVorl1000PrefBehavior behavior;
    ASSERT_NE(GetPreferenceFile(), nullptr);
    // A copy of the shared record, to undo what SetAsDefault does to it.
    const tKodak760Settings saved = *getMyKodak760Settings();
    const UInt16 balance[3] = { 210, 200, 190 };
    const SInt32 sharpening[3] = { 5, 60, 2 };
    TKodakPro3SLRCameraHandler handler;
    // No picture is open: the defaults go into the shared record and the preference file without
    // one.
    handler.SetAsDefault(2, 16, 30, 1.25f, balance, 1, 4, 25, sharpening);
    // Copied before the shared record is restored, which happens ahead of the checks so that a
    // failed ASSERT cannot leave the changed defaults behind.
    const tKodak760Settings record = *getMyKodak760Settings();
    *getMyKodak760Settings() = saved;
    EXPECT_EQ(record.illuminant, 2);
    EXPECT_EQ(record.look, 16);
    // A Pascal string: byte 0 is the length and the text starts at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.lookProfileName + 1), record.lookProfileName[0]),
        "DCSSepia2.icm");

    std::string path;
    FSSpec fileSpec {};
    GetPreferenceFile()->GetFileSpec(fileSpec);
    ASSERT_EQ(FSSpecToPath(fileSpec, path), noErr);
    // Closed first, so that what is read below comes from the file on disk and not from the copy
    // held open.
    GetPreferenceFile()->CloseFile();
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    Handle resource = Get1Resource(MakeOSType("Pref"), 5046);
    ASSERT_NE(resource, nullptr);
    // Checked before the copy below, which takes the size of the whole record from the handle.
    ASSERT_EQ(GetHandleSize(resource), 160);
    tKodak760Settings stored;
    std::memcpy(&stored, *resource, sizeof stored);
    // Closing a resource file releases its resources, so the record has to be copied out before
    // this.
    CloseResFile(ref);
    EXPECT_EQ(stored.sharpness, 30);
    EXPECT_FLOAT_EQ(stored.exposure, 1.25f);
    EXPECT_EQ(stored.whiteBalance[0], 210);
    EXPECT_EQ(stored.noiseMode, 1);
    EXPECT_EQ(stored.noiseStrength, 4);
    EXPECT_EQ(stored.noiseRadius, 25);
    EXPECT_EQ(stored.sharpening[1], 60);
    // The stored bytes must equal the record in memory, which also covers the fields not named
    // above.
    EXPECT_EQ(std::memcmp(&stored, &record, sizeof stored), 0);
}

} // namespace
