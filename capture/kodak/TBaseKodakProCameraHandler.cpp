/*
 * Opens Kodak raw files through a loaded imaging library, develops them into 48-bit pixels,
 * matches their colour and hands back a GWorld. GetImage does this with references of its own and
 * frees them at the end, while OpenKodak760Image keeps file, image and buffer in fields so that
 * the picture can be developed again after a setting changes. The setting methods work on that
 * kept fCurrentImage, and SaveAttributes must come before Cleanup if their changes are to last.
 * Initialize has to load the library before any of this, and a null or error result stands for a
 * library that is not ready.
 */
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "capture/kodak/KodakMessages.h"
#include "capture/kodak/ClickBalanceWindows.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorSyncMatching.h"
#include "imaging/PixelBuffers.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/LegacyPreferences.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "sittings/kodak/Kodak760Settings.h"
#include "sittings/kodak/KodakLooks.h"

#include "base/Geometry.h"
#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "files/FileForks.h"
#include "files/Folders.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "imageio/ColorSync.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <string>

namespace {

constexpr char kNotADCRFile[] = " \xA5\xA5 NOT a DCR File! \xA5\xA5"; // the bullets in Mac Roman
// Both colour pipelines end in this RGB profile. The Lab profile below is the halfway stop of the
// pipeline that sharpens.
constexpr char kOutputProfile[] = "DCSRGB.icm";
constexpr char kLabProfile[] = "lab8_mft2.icm";
constexpr char kSharpenLibrary[] = "KPDCSharpenCarbonLib";
// GetImage shows no message when it ends with this error; its caller still gets a null world.
constexpr KPDCError kSilentError = 513;
// Stands in for noErr when the sharpening library reports success but hands back no reference, so
// Initialize never succeeds with a null fLibrary.
constexpr OSErr kNoSharpenLibrary = -1111;
// The band height that GetImageInLargeBands sets for the ProBack and Pro4SLR handlers.
constexpr short kBackAndPro4BandHeight = 512;
// Includes the closing zero that GetMyCameraModel forces into the last byte, which leaves 127 for
// the name.
constexpr UInt32 kModelStringBytes = 128;
// The imaging core's largest buffer.
constexpr unsigned long long kLargestBufferBytes = 0x80000000ULL;
constexpr ResType kPrefResourceType = MakeOSType("Pref");
constexpr short kKodakPrefResID = 5046;

// Eight letters and the closing zero. GetMetaData compares all nine bytes to tell metadata laid
// out by SetMetaData2Default from anything else.
constexpr char kMetaDataSignature[9] = "quintelo";

// The table is searched from the top and by substring, so a longer text must stand before a
// shorter one it contains. "Product HiColor Hold" gives 12 only because its entry comes before
// "Product HiColor" (11) and "Product" (13). Look numbers start at 1, which lets GetLook treat
// anything not above 0 as no match.
struct LookText {
    const char* text;
    short look;
};
// The first text found in a profile description decides its look.
constexpr LookText kLookTexts[] = {
    { "Portrait Reduced", 9 }, { "Portrait Grayscale", 5 }, { "Product Reduced", 14 }, { "Product Grayscale", 10 },
    { "B&W Normal", 1 }, { "B&W Wratten #8", 3 }, { "B&W Wratten #25", 2 }, { "DCS High Contrast", 4 },
    { "Portrait HiColor Hold", 7 }, { "Portrait HiColor", 6 }, { "Product HiColor Hold", 12 },
    { "Product HiColor", 11 }, { "Sepia1", 15 }, { "Sepia2", 16 }, { "Commercial Product", 18 }, { "Product", 13 },
    { "Portrait", 8 }, { "Event", 17 }, { "Wedding", 19 },
};

// Pairs the model name a raw file carries with the code used to compare bodies. Names must match
// exactly, and two names may share a code, as DCS Pro 14N and DCS Pro 14nx do; settings can then
// be copied between their files.
struct CameraModel {
    const char* name;
    long code;
};
constexpr CameraModel kCameraModels[] = {
    { "DCS760C", kKodakModelDCS760C }, { "DCS720X", kKodakModelDCS720X }, { "DCS Pro 14N", kKodakModelDCSPro14N },
    { "DCS Pro 14nx", kKodakModelDCSPro14N }, { "DCS760M", kKodakModelDCS760M }, { "ProBack", kKodakModelProBack },
    { "DCS Pro SLR/n", kKodakModelDCSProSLRn }, { "ProBack645", kKodakModelProBack645 },
    { "DCS Pro SLR/c", kKodakModelDCSProSLRc },
};

// The preset white balance of illuminants 0-3.
constexpr UInt16 kIlluminantBalanceIDs[4] = { kKPDCWBIlluminant0ID, kKPDCWBIlluminant1ID, kKPDCWBIlluminant2ID,
    kKPDCWBIlluminant3ID };

using kodakmessages::Format;
using kodakmessages::Show;

// The width and height attributes of a resolution: 0 401/402, 1 403/404,
// anything else 405/406.
void SizeAttributes(int resolution, UInt16& width, UInt16& height)
{
    // The attributes of the three sizes lie two apart, so a resolution of 1 gives 401 + 2 = 403
    // for the width and 404 for the height. Any number other than 0 or 1 is taken as 2.
    const int pair = resolution == 0 || resolution == 1 ? resolution : 2;
    width = UInt16(kKPDCWidthRes0ID + 2 * pair);
    height = UInt16(kKPDCHeightRes0ID + 2 * pair);
}

// The interleaved 48-bit layout of `rows` rows of `columns` pixels at `first`.
KPDCPixelLayout InterleavedLayout(unsigned char* first, long columns, long rows)
{
    // Samples of one pixel lie side by side, two bytes each, so the three planes start 2 bytes
    // apart and step 6 bytes a pixel. A row of 3000 pixels takes 18000 bytes with no padding, and
    // the code that computes band addresses counts on that.
    KPDCPixelLayout layout;
    layout.planes = 3;
    layout.bitsPerSample = 16;
    layout.pixelBytes = 6;
    layout.rowBytes = SInt32(columns * 6);
    layout.rows = SInt32(rows);
    layout.columns = SInt32(columns);
    layout.plane[0] = first;
    layout.plane[1] = first + 2;
    layout.plane[2] = first + 4;
    return layout;
}

// A 48-bit buffer of width x height pixels (its size worked out in 64 bits);
// null when it is empty, larger than the imaging core takes or cannot be had.
unsigned char* NewPixelBuffer(long width, long height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Two 16-bit sides can pass 32 bits: 65535 x 65535 x 6 is about 25.8 billion. An ordinary 4500
    // x 3000 picture needs 81,000,000 bytes. The caller owns the result and frees it with
    // delete[].
    const unsigned long long bytes = (unsigned long long)width * (unsigned long long)height * 6ULL;
    if (bytes > kLargestBufferBytes)
        return nullptr;
    return new (std::nothrow) unsigned char[bytes];
}

// The profile folder to start a search for `name` in: the first of the
// profile folders (the user's, then the system's) that holds the file, else
// the user's.
FSSpec ProfileSearchStart(const CStr255_AC& name)
{
    FSSpec start {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (FindFolder(kOnSystemDisk, kColorSyncProfilesFolderType, kDontCreateFolder, &vRefNum, &dirID) == noErr) {
        start.vRefNum = vRefNum;
        start.parID = dirID;
    }
    // The error_code form of is_regular_file reports an unreadable folder as not holding the file
    // instead of throwing.
    std::error_code ec;
    for (const std::string& folder : CMProfileFolderPaths()) {
        if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / name.ToUtf8(), ec))
            continue;
        FSSpec found {};
        if (PathToFSSpec(folder + "/" + name.ToUtf8(), &found) == noErr) {
            start.vRefNum = found.vRefNum;
            start.parID = found.parID;
        }
        // The search ends at the first folder that holds the file, even if no FSSpec could be made
        // for it; start then still names the user's folder.
        break;
    }
    return start;
}

// Finds the profile file by name (the search shows what it cannot find).
OSErr FindProfile(const CStr255_AC& fileName, FSSpec& fileSpec)
{
    CStr255_AC name(fileName);
    fileSpec = ProfileSearchStart(name);
    return myFindProfileByName(fileSpec, name);
}

// Matches a buffer of three 16-bit samples a pixel in place from one space
// to another (RGB into Lab and back; the colour world's ends are those
// spaces) and disposes of the world. -1 for a null world, else the error
// (shown when not 0).
OSErr MatchBetweenSpaces(CMWorldRef& world, char* pixels, long width, long height, UInt32 from, UInt32 to)
{
    if (!world)
        return -1;
    CMBitmap source;
    source.image = pixels;
    source.width = SInt32(width);
    source.height = SInt32(height);
    source.rowBytes = SInt32(width * 6);
    source.pixelSize = 48;
    source.space = from;
    // The copy keeps the same image pointer, so the match writes over its own source and only the
    // colour space differs between the two descriptions.
    CMBitmap target = source;
    target.space = to;
    const OSErr err = CWMatchBitmap(world, &source, nullptr, nullptr, &target);
    // The world is disposed of before the error is looked at, and the caller's reference is
    // cleared, so neither outcome leaves the caller a world to free.
    CWDisposeColorWorld(world);
    world = nullptr;
    if (err != noErr)
        Show(Format("Inside MatchBetweenSpaces Error: %i", int(err)));
    return err;
}

// The profile's ASCII description; false when it cannot be had.
bool ProfileDescription(CMProfileRef profile, CStr255_AC& description)
{
    QString text;
    if (!profile || CMCopyProfileDescriptionString(profile, &text) != noErr)
        return false;
    description = CStr255_AC::FromUtf8(text.toStdString());
    return true;
}

} // namespace

// ---- TSharpenManager -------------------------------------------------------------------------

TSharpenManager::~TSharpenManager()
{
    // Things are released in the reverse of the order they were made: the filter comes from the
    // library, and both are freed through functions that the unload takes away. Each step has its
    // own test because Initialize or CreateSharpeningObject may have stopped partway.
    if (fFilter && fProcs.ReleaseFilter)
        fProcs.ReleaseFilter(&fFilter);
    if (fLibrary && fProcs.TerminateLibrary)
        fProcs.TerminateLibrary(&fLibrary);
    if (fLoaded)
        KPDCSharpen_Unload(&fProcs);
}

// Loads the sharpening code and then opens its library. fLoaded is set between the two steps so
// that the destructor unloads the code even when InitializeLibrary fails.
OSErr TSharpenManager::Initialize()
{
    fProcs = {};
    OSErr err = KPDCSharpenLoader_Load(kSharpenLibrary, &fProcs);
    if (err != noErr)
        return err;
    fLoaded = true;
    err = OSErr(fProcs.InitializeLibrary(0, &fLibrary));
    if (err == noErr && !fLibrary)
        err = kNoSharpenLibrary;
    return err;
}

// Needs a successful Initialize first and answers -1 without one. The three parameters are the
// image's sharpening triple, narrowed to 16 bits for the library.
OSErr TSharpenManager::CreateSharpeningObject(KPDCRect rect, long p1, long p2, long p3)
{
    if (!fLibrary)
        return -1;
    return OSErr(fProcs.CreateSharpenFilter(fLibrary, &fFilter, &rect, 2, SInt16(p1), SInt16(p2), SInt16(p3), 1));
}

// Sharpens the whole rectangle as a single strip. The caller may pass layouts over the same pixels
// for input and output, as ColorProcessImage48 does; the library works through the scratch buffer,
// which is freed on return.
OSErr TSharpenManager::Sharpen(KPDCRect* rect, KPDCPixelLayout* in, KPDCPixelLayout* out)
{
    if (!fFilter)
        return -1;
    UInt32 inputBytes = 0, scratchBytes = 0, outputBytes = 0;
    OSErr err = OSErr(fProcs.GetBufferSizes(fFilter, rect, &inputBytes, &scratchBytes, &outputBytes));
    if (err != noErr)
        return err;
    // At least one byte is asked for, so a filter that needs no scratch space still gets a real
    // pointer.
    std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[std::max<UInt32>(scratchBytes, 1)]);
    if (!scratch) {
        Show(Format("TSharpenManager::Sharpen => Unable to allocate for inSharpenScratchBuffer of size %i",
            int(scratchBytes)));
        return memFullErr;
    }
    KPDCRect strip;
    err = OSErr(fProcs.SetStripRects(fFilter, rect, &strip));
    if (err != noErr) {
        Show(Format("TSharpenManager::Sharpen => fSharpenProcs.SetStripRects returned %i", int(err)));
        return err;
    }
    err = OSErr(fProcs.SharpenStrip(fFilter, scratch.get(), rect, out, in));
    if (err != noErr)
        Show(Format("TSharpenManager::Sharpen => fSharpenProcs.SharpenStrip returned %i", int(err)));
    return err;
}

// ---- The library ---------------------------------------------------------------------------

TBaseKodakProCameraHandler::TBaseKodakProCameraHandler(const char* libraryName, const char* messageName)
    : TKodakRawReader(libraryName)
    , fMessageName(messageName)
{
}

// Cleanup has to run first: it frees the image and I/O references through fProcs, which the unload
// then empties.
TBaseKodakProCameraHandler::~TBaseKodakProCameraHandler()
{
    Cleanup();
    DCS760UnloadAndFreeLibrary();
}

// The base class names no library to load, so it reports failure. The derived handlers override
// this with LoadLibrary, and every method that starts with Initialize depends on that override.
OSErr TBaseKodakProCameraHandler::Initialize(bool)
{
    return -1;
}

// Resolutions 1 and 2 are developed in one call by GetImage and have no use for bands, so the
// height is set just for the full size.
GWorldPtr TBaseKodakProCameraHandler::GetImageInLargeBands(FSSpec* file, unsigned short resolution, bool& flag)
{
    if (resolution != 1 && resolution != 2)
        SetNumberOfLines(kBackAndPro4BandHeight);
    // The class name in front matters: a plain call would go to the derived GetImage, which calls
    // this method again without end.
    return TBaseKodakProCameraHandler::GetImage(file, resolution, flag);
}

OSErr TBaseKodakProCameraHandler::LoadLibrary(bool mode)
{
    const OSErr err = LoadAndInitializeLibrary(mode);
    // Named with its class for the same reason as in GetImageInLargeBands: the override of
    // Initialize calls LoadLibrary. The error returned is the one from loading.
    TBaseKodakProCameraHandler::Initialize(mode);
    return err;
}

// Loading and initializing are recorded apart, because the unload has to undo just the steps that
// succeeded. Once the code is loaded, later calls return noErr at once, even if KPDCInitialize
// failed the first time; that is why callers test IsLibraryReady after Initialize.
OSErr TBaseKodakProCameraHandler::LoadAndInitializeLibrary(bool mode)
{
    if (fLibraryLoaded)
        return noErr;
    fProcs = {};
    OSErr err = KPDCLoader_Load(GetLibraryName(), &fProcs);
    if (err != noErr) {
        Show(std::string(err == cfragNoLibraryErr ? "Could not find Library: "
                                                  : "An error occured trying to load the Library: ")
            + fMessageName);
        return err;
    }
    fLibraryLoaded = true;
    err = OSErr(fProcs.KPDCInitialize(mode ? 1 : 0, &fLibrary));
    if (err == noErr)
        fLibraryInitialized = true;
    return err;
}

// Goes from the camera reference to the library to the code, since each step needs the next one
// still present. The fields are cleared as it goes, so a second call does nothing, and a later
// LoadAndInitializeLibrary starts afresh.
void TBaseKodakProCameraHandler::DCS760UnloadAndFreeLibrary()
{
    if (fCamera && fProcs.KPDCFreeRef)
        fProcs.KPDCFreeRef(fCamera);
    fCamera = nullptr;
    if (fLibraryInitialized) {
        fProcs.KPDCTerminate(fLibrary);
        fLibrary = nullptr;
        fLibraryInitialized = false;
    }
    if (fLibraryLoaded) {
        KPDCLoader_Unload(&fProcs);
        fProcs = {};
        fLibraryLoaded = false;
    }
}

TKodakPro3SLRCameraHandler::TKodakPro3SLRCameraHandler()
    : TBaseKodakProCameraHandler("KodakDCSPro3SLRCarbonLib", "KodakDCSPro3SLRLib")
{
}

OSErr TKodakPro3SLRCameraHandler::Initialize(bool mode)
{
    return LoadLibrary(mode);
}

TKodakProBackCameraHandler::TKodakProBackCameraHandler()
    : TBaseKodakProCameraHandler("KodakDCSProBackCarbonLib", "KodakDCSProBackLib")
{
}

OSErr TKodakProBackCameraHandler::Initialize(bool mode)
{
    return LoadLibrary(mode);
}

GWorldPtr TKodakProBackCameraHandler::GetImage(FSSpec* file, unsigned short resolution, bool& flag)
{
    return GetImageInLargeBands(file, resolution, flag);
}

TKodakPro4SLRCameraHandler::TKodakPro4SLRCameraHandler()
    : TBaseKodakProCameraHandler("KodakDCSPro4SLRCarbonLib", "KodakDCSPro4SLRLib")
{
}

OSErr TKodakPro4SLRCameraHandler::Initialize(bool mode)
{
    return LoadLibrary(mode);
}

GWorldPtr TKodakPro4SLRCameraHandler::GetImage(FSSpec* file, unsigned short resolution, bool& flag)
{
    return GetImageInLargeBands(file, resolution, flag);
}

// The numbers 0 to 2 choose the library; any other gives null, which the caller must be ready for.
// The object comes back without its library loaded, as loading waits for the first Initialize.
std::unique_ptr<TKodakRawReader> MakeKodakProCameraHandler(int n)
{
    switch (n) {
    case 0: return std::make_unique<TKodakPro3SLRCameraHandler>();
    case 1: return std::make_unique<TKodakProBackCameraHandler>();
    case 2: return std::make_unique<TKodakPro4SLRCameraHandler>();
    default: return nullptr;
    }
}

// ---- Raw files -------------------------------------------------------------------------------

OSErr TBaseKodakProCameraHandler::CanHandleFile(const FSSpec& file)
{
    OSErr err = Initialize(false);
    if (err != noErr)
        return err;
    if (!IsLibraryReady())
        return -1;
    SInt16 refNum = 0;
    KPDCRef io = nullptr, image = nullptr;
    err = FSpOpenDF(&file, fsRdWrPerm, &refNum);
    if (err == noErr)
        err = OSErr(fProcs.KPDCAllocIORefFromFileHandleRef(fLibrary, refNum, &io));
    if (err == noErr)
        err = OSErr(fProcs.KPDCAllocImage(fLibrary, io, &image));
    // The image reads through the I/O reference and that through the open file, so they are let go
    // in this order.
    if (image)
        fProcs.KPDCFreeRef(image);
    if (io)
        fProcs.KPDCFreeRef(io);
    if (refNum)
        FSClose(refNum);
    return err;
}

// Fills fFileRefNum, fIORef and fCurrentImage together or, on a failure after the old image is let
// go, leaves all three empty. The setting methods can be used after it returns noErr, until the
// next Cleanup.
OSErr TBaseKodakProCameraHandler::OpenFileAndDoAllocation(FSSpec* file)
{
    OSErr err = Initialize(false);
    if (err != noErr)
        return err;
    if (!IsLibraryReady() || !file)
        return -1;
    // One image is kept at a time. Letting go of the old one here also drops its buffer and its
    // look's colour world.
    Cleanup();
    err = FSpOpenDF(file, fsRdWrPerm, &fFileRefNum);
    if (err == noErr)
        err = OSErr(fProcs.KPDCAllocIORefFromFileHandleRef(fLibrary, fFileRefNum, &fIORef));
    if (err == noErr) {
        err = OSErr(fProcs.KPDCAllocImage(fLibrary, fIORef, &fCurrentImage));
        if (err == kKPDCNotRawImageErr)
            Show(kNotADCRFile);
    }
    if (err != noErr)
        Cleanup();
    return err;
}

void TBaseKodakProCameraHandler::FreeBuffer()
{
    delete[] fBuffer;
    fBuffer = nullptr;
}

void TBaseKodakProCameraHandler::ForgetLookWorld()
{
    if (fLookWorld)
        CWDisposeColorWorld(fLookWorld);
    fLookWorld = nullptr;
    fLookWorldSource.clear();
}

// May be called at any time and more than once, as each field is cleared when its object is freed.
// The order is image, I/O reference, file, each depending on the one after it. Attributes that
// were set but not saved do not outlive the image reference.
void TBaseKodakProCameraHandler::Cleanup()
{
    ForgetLookWorld();
    FreeBuffer();
    // Once the library is unloaded fProcs is empty, so the call is made only while the code is
    // still there.
    if (fCurrentImage && fLibraryLoaded)
        fProcs.KPDCFreeRef(fCurrentImage);
    fCurrentImage = nullptr;
    if (fIORef && fLibraryLoaded)
        fProcs.KPDCFreeRef(fIORef);
    fIORef = nullptr;
    if (fFileRefNum)
        FSClose(fFileRefNum);
    fFileRefNum = 0;
}

// The old buffer goes first, so two large ones need not fit in memory at once. fLayout still
// points at the old pixels afterwards; SetUpPixelLayout must follow.
bool TBaseKodakProCameraHandler::AllocateBuffer(long width, long height)
{
    FreeBuffer();
    fBuffer = NewPixelBuffer(width, height);
    return fBuffer != nullptr;
}

// Takes fBuffer, fWidth and fHeight as they stand, so all three must be set before it is called.
void TBaseKodakProCameraHandler::SetUpPixelLayout()
{
    fLayout = InterleavedLayout(fBuffer, fWidth, fHeight);
}

// The count is in values of the attribute's type, not in bytes: 3 for a white balance of three
// UInt16. The buffer must be of the matching type, as nothing here converts. On an error the
// caller's starting value is what it goes on with, which is why callers set one first.
OSErr TBaseKodakProCameraHandler::Read(KPDCRef image, UInt16 attribute, void* buffer, UInt32 count)
{
    if (!image || !IsLibraryReady())
        return -1;
    // The library takes the address of the count, so a copy is handed over.
    UInt32 capacity = count;
    return OSErr(fProcs.KPDCGetAttributeValue(image, attribute, &capacity, buffer));
}

// Changes the attribute in the open image; SaveAttributes is the step that makes it persistent.
// Type and count must describe the memory behind value.
OSErr TBaseKodakProCameraHandler::Write(KPDCRef image, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    if (!image || !IsLibraryReady())
        return -1;
    return OSErr(fProcs.KPDCSetAttributeValue(image, attribute, type, count, value));
}

// The single whole-number settings of the current image (sharpness, noise);
// an unreadable one reads as 0.
OSErr TBaseKodakProCameraHandler::WriteLong(UInt16 attribute, long value)
{
    const SInt32 v = SInt32(value);
    return Write(fCurrentImage, attribute, kKPDCTypeSInt32, 1, &v);
}

long TBaseKodakProCameraHandler::ReadLong(UInt16 attribute)
{
    // Because a failed read also gives 0, a caller cannot tell it from a stored 0.
    SInt32 value = 0;
    Read(fCurrentImage, attribute, &value, 1);
    return value;
}

// Sets a one-value attribute in the type its info call gives.
OSErr TBaseKodakProCameraHandler::SetOne(KPDCRef image, UInt16 attribute, long value)
{
    if (!image || !IsLibraryReady())
        return -1;
    SInt32 type = 0;
    UInt32 count = 0;
    OSErr err = OSErr(fProcs.KPDCGetAttributeInfo(image, attribute, &type, &count));
    if (err != noErr)
        return err;
    // The library reads the value through a pointer, so it is first put into a variable of the
    // attribute's own width. Signed and unsigned 16-bit types can share a case because the bits
    // are the same: -1 becomes 65535, which a signed reader takes as -1 again. Other types are
    // written as 32 bits.
    switch (type) {
    case kKPDCTypeUInt8: {
        const UInt8 v = UInt8(value);
        return Write(image, attribute, type, 1, &v);
    }
    case kKPDCTypeUInt16:
    case kKPDCTypeSInt16: {
        const UInt16 v = UInt16(value);
        return Write(image, attribute, type, 1, &v);
    }
    default: {
        const SInt32 v = SInt32(value);
        return Write(image, attribute, type, 1, &v);
    }
    }
}

// Develops a file in one go with local references and returns a world the caller owns, or null.
// The steps run in a chain in which err stops everything after the first failure, while text
// collects what to tell the user. All exits after the file is opened pass through the release at
// the end.
GWorldPtr TBaseKodakProCameraHandler::GetImage(FSSpec* file, unsigned short resolution, bool&)
{
    Initialize(false);
    if (!IsLibraryReady() || !file)
        return nullptr;

    int inUse = resolution;
    UInt16 widthID = 0, heightID = 0;
    SizeAttributes(inUse, widthID, heightID);
    std::string text;
    SInt16 refNum = 0;
    KPDCRef io = nullptr, image = nullptr;
    GWorldPtr world = nullptr;

    OSErr err = FSpOpenDF(file, fsRdWrPerm, &refNum);
    // A locked file or volume refuses writing; the picture can still be developed from a file
    // opened for reading alone.
    if (err == permErr || err == afpAccessDenied)
        err = FSpOpenDF(file, fsRdPerm, &refNum);
    if (err == noErr)
        err = OSErr(fProcs.KPDCAllocIORefFromFileHandleRef(fLibrary, refNum, &io));
    if (err == noErr) {
        err = OSErr(fProcs.KPDCAllocImage(fLibrary, io, &image));
        if (err == kKPDCNotRawImageErr)
            text = kNotADCRFile;
    }
    if (err == noErr && (err = SetOne(image, kKPDCScaleBy16ID, 1)) != noErr)
        text = "Unable to SetAttributeValue for KPDCScaleBy16ID!";

    UInt16 width = 0, height = 0;
    // A file without the wanted size is tried once more at resolution 2. inUse changes with it,
    // because it later picks the size to develop, whether bands are used and whether sharpening
    // runs.
    if (err == noErr && Read(image, widthID, &width, 1) != noErr) {
        inUse = 2;
        SizeAttributes(inUse, widthID, heightID);
        if ((err = Read(image, widthID, &width, 1)) != noErr)
            text = Format("This image file does NOT support the attribute: Width Resolution = %i", inUse);
    }
    if (err == noErr && Read(image, heightID, &height, 1) != noErr) {
        inUse = 2;
        SizeAttributes(inUse, widthID, heightID);
        if ((err = Read(image, heightID, &height, 1)) != noErr)
            text = Format("This image file does NOT support the attribute: Height Resolution = %i", inUse);
    }
    // The handler is given the full size whatever resolution is being developed. DoClickBalance
    // uses it to turn a click in the view into full-size pixels.
    if (err == noErr) {
        UInt16 fullWidth = 0, fullHeight = 0;
        if (Read(image, kKPDCWidthRes0ID, &fullWidth, 1) == noErr
            && Read(image, kKPDCHeightRes0ID, &fullHeight, 1) == noErr)
            if (TVORLFileHandler* handler = getCurrentInputHandler())
                handler->SetFileSize(CPoint_AC(fullWidth, fullHeight));
    }
    if (err == noErr) {
        if ((err = SetOne(image, kKPDCOutputColorSpaceID, 1)) != noErr)
            text = "This image file does NOT support the attribute: KPDCOutputColorSpaceID";
        SInt32 ready = 0;
        Read(image, kKPDCDevelopReadyID, &ready, 1);
    }

    unsigned char* buffer = nullptr;
    if (err == noErr) {
        if (!(buffer = NewPixelBuffer(width, height))) {
            err = -1;
            text = "Could not allocate memory for image!";
        }
    }
    if (err == noErr) {
        KPDCPixelLayout layout = InterleavedLayout(buffer, width, height);
        KPDCRect rect { 0, 0, height, width };
        // Sizes 1 and 2 come in one call. The full size goes in bands so that events can be
        // handled between them.
        if (inUse != 0) {
            err = OSErr(fProcs.KPDCGetImageRectangle(image, inUse, &rect, &layout, nullptr, nullptr));
        } else {
            const int band = std::max<int>(fBandHeight, 1);
            KPDCRect bandRect { 0, 0, std::min<SInt32>(band, height), width };
            // With a height of 3000 and a band of 512 the bottoms run 512, 1024, 1536, 2048, 2560
            // and 3000, so the sixth band has 440 rows. The loop ends when the bottom reaches the
            // height.
            for (;;) {
                // The layout starts at the band's first row, so the library writes each band where
                // it belongs in the one large buffer. The size_t cast comes first to keep a large
                // offset from overflowing an int.
                unsigned char* first = buffer + std::size_t(bandRect.top) * width * 6;
                layout = InterleavedLayout(first, width, bandRect.bottom - bandRect.top);
                err = OSErr(fProcs.KPDCGetImageRectangle(image, 0, &bandRect, &layout, nullptr, nullptr));
                if (bandRect.bottom >= height)
                    break;
                bandRect.top += band;
                bandRect.bottom = std::min<SInt32>(bandRect.bottom + band, height);
                myApplicationPollEvent();
            }
        }
        if (err != noErr)
            text = "Unable to Execute GetImageRectangle Command!";
    }
    if (err == noErr) {
        SInt32 sharpening[3] = { 0, 0, 0 };
        if (GetNewSharpness(image, sharpening) != noErr)
            sharpening[0] = sharpening[1] = sharpening[2] = 0;
        // Sharpening is worth its detour through Lab only at full size and with at least one
        // parameter set. A triple such as 0, 0, 0, or one that cannot be read, takes the shorter
        // pipeline.
        const bool sharpen = inUse == 0 && (sharpening[0] || sharpening[1] || sharpening[2]);
        char* pixels = reinterpret_cast<char*>(buffer);
        world = sharpen ? ProcessImageAndConvertToGWorld(pixels, image, width, height)
                        : ProcessImageAndConvertToGWorldOld(pixels, image, width, height);
    }
    if (err != noErr && err != kSilentError)
        Show(Format("Error inside TBaseKodakProCameraHandler::GetImage: [%i]\r", int(err)) + text);

    // The pixels have been carried into the world by now, so the buffer can go whether or not a
    // world was made.
    delete[] buffer;
    if (image) {
        // GetLook, called from both pipelines, stores the image it was given in fCurrentImage. The
        // field must be cleared before this reference is freed, or later setting calls would use a
        // dead one.
        if (fCurrentImage == image)
            fCurrentImage = nullptr;
        fProcs.KPDCFreeRef(image);
    }
    if (io)
        fProcs.KPDCFreeRef(io);
    if (refNum)
        FSClose(refNum);
    return world;
}

GWorldPtr TBaseKodakProCameraHandler::GetImageFromCameraBody(unsigned short)
{
    return nullptr;
}

// Opens a picture for editing: file, image, buffer and layout stay in fields after it returns, so
// DevelopKeptImage can run again without opening the file. A failure to read the size or get the
// buffer undoes it all through Cleanup.
GWorldPtr TBaseKodakProCameraHandler::OpenKodak760Image(FSSpec* file, short resolution)
{
    Initialize(false);
    if (!IsLibraryReady())
        return nullptr;
    fResolution = resolution;
    UInt16 widthID = 0, heightID = 0;
    SizeAttributes(resolution, widthID, heightID);
    if (OpenFileAndDoAllocation(file) != noErr)
        return nullptr;
    // These are asked for before the size is read and the pixels developed, as GetImage does, so
    // that both ways give the same kind of 48-bit data.
    SetOne(fCurrentImage, kKPDCOutputColorSpaceID, 1);
    SetOne(fCurrentImage, kKPDCScaleBy16ID, 1);
    UInt16 width = 0, height = 0;
    OSErr err = Read(fCurrentImage, widthID, &width, 1);
    if (err == noErr)
        err = Read(fCurrentImage, heightID, &height, 1);
    if (err != noErr) {
        if (err == kKPDCNoSuchAttributeErr)
            Show("The object does not have that attribute (resolution)");
        Cleanup();
        return nullptr;
    }
    fHeight = height;
    fWidth = width;
    fRect = KPDCRect { 0, 0, height, width };
    if (!AllocateBuffer(width, height)) {
        Show("Could not allocate memory for image!  Exiting...\n");
        Cleanup();
        return nullptr;
    }
    SetUpPixelLayout();
    return DevelopKeptImage();
}

// Fills fBuffer anew from the kept image on each call, so attributes changed since the last one
// show up in the result. The caller owns the returned world; the buffer remains for the next
// round.
GWorldPtr TBaseKodakProCameraHandler::DevelopKeptImage()
{
    if (!fCurrentImage || !fBuffer || !IsLibraryReady())
        return nullptr;
    if (fProcs.KPDCGetImageRectangle(fCurrentImage, fResolution, &fRect, &fLayout, nullptr, nullptr) != kKPDCNoErr)
        return nullptr;
    return ProcessImageAndConvertToGWorldOld(reinterpret_cast<char*>(fBuffer), fCurrentImage, fWidth, fHeight);
}

GWorldPtr TBaseKodakProCameraHandler::GetMyImage()
{
    return DevelopKeptImage();
}

long TBaseKodakProCameraHandler::DoNewClickBalance(const FSSpec& file)
{
    return RunClickBalance(*this, file);
}

// True needs all of it: a visible progress window, a stop reported by Continue(0), and the
// operator's agreement to the question. Otherwise the work goes on.
bool TBaseKodakProCameraHandler::checkForCancel()
{
    if (!gProgressIndicator || !gProgressIndicator->IsVisible() || !gProgressIndicator->Continue(0))
        return false;
    SysBeep(1);
    if (!askToStopInterruptedWork())
        return false;
    flushStickyFingers();
    return true;
}

// ---- The pipelines -------------------------------------------------------------------------

OSErr TBaseKodakProCameraHandler::KeepLookWorld(KPDCRef image)
{
    const short look = GetLook(image);
    short illuminant = 0;
    CStr255_AC lookFile;
    if (GetBaseIlluminantFromImage(image, illuminant) == noErr)
        lookFile = GetImageProfileName(look);

    FSSpec output {};
    OSErr err = FindProfile(CStr255_AC(kOutputProfile), output);
    if (err != noErr)
        return err;
    // A file is told apart by volume, folder and name. The name is a Pascal string: byte 0 holds
    // its length and the text begins at byte 1.
    auto fileText = [](const FSSpec& file) {
        return std::to_string(file.vRefNum) + ":" + std::to_string(file.parID) + ":"
            + std::string(reinterpret_cast<const char*>(file.name) + 1, file.name[0]);
    };
    // What the world is made from: the picture's own look profile, else the
    // look's file; and the output profile. The same as last time (each click
    // of a balance), the kept world matches again.
    std::string made = fileText(output);
    Handle embedded = GetLookData(image);
    FSSpec source {};
    if (embedded) {
        // The whole profile goes into the key, not just its name, so two embedded profiles with
        // equal names but different contents do not share a world.
        made += "|bytes:" + std::string(*embedded, std::size_t(GetHandleSize(embedded)));
    } else {
        if ((err = FindProfile(lookFile.Length() ? lookFile : GetImageProfileName(look), source)) != noErr)
            return err;
        made += "|file:" + fileText(source);
    }
    if (!fLookWorld || made != fLookWorldSource) {
        // The old world is gone before the new one is tried; if building fails, no world of
        // another look is left to be used by mistake.
        ForgetLookWorld();
        CMWorldRef world = nullptr;
        if (embedded) {
            char** bytes = embedded;
            // The argument's type picks the overload: profile bytes here, a profile file in the
            // other branch.
            err = myCreateCWTransform(world, bytes, output);
        } else {
            err = myCreateCWTransform(world, source, output);
        }
        if (err == noErr && world) {
            fLookWorld = world;
            fLookWorldSource = std::move(made);
        } else if (world) {
            CWDisposeColorWorld(world);
        }
    }
    if (embedded)
        DisposeHandle(embedded);
    return err;
}

// Matches the buffer in place through the kept look world and makes no GWorld. Whatever goes wrong
// comes back as -2, and the kept world is dropped so the next call builds it again.
OSErr TBaseKodakProCameraHandler::ColorProcessImage48OLD(char* buffer, KPDCRef image, long width, long height)
{
    if (KeepLookWorld(image) != noErr || myMatchRGB48DataKeepingWorld(fLookWorld, buffer, width, height) != noErr) {
        ForgetLookWorld();
        return -2;
    }
    return noErr;
}

// The long pipeline: look profile to Lab, sharpening in Lab, then Lab to the output RGB, all in
// the one buffer. If it returns an error the buffer may be left in Lab or partly treated, so its
// pixels must not be used.
OSErr TBaseKodakProCameraHandler::ColorProcessImage48(char* buffer, KPDCRef image, long width, long height)
{
    if (!buffer)
        return -1;
    // Has to come before GetLookData below: for an image with no usable profile, GetLook may write
    // one into it, and that is then what the first match uses.
    const short look = GetLook(image);
    FSSpec lookSpec {};
    const OSErr lookErr = FindProfile(GetImageProfileName(look), lookSpec);
    FSSpec lab {};
    OSErr err = FindProfile(CStr255_AC(kLabProfile), lab);

    // Into Lab from the picture's own look profile, else from the look's file.
    if (err == noErr) {
        CMWorldRef world = nullptr;
        if (Handle embedded = GetLookData(image)) {
            char** bytes = embedded;
            err = myCreateCWTransform(world, bytes, lab);
            DisposeHandle(embedded);
        } else if ((err = lookErr) == noErr) {
            err = myCreateCWTransform(world, lookSpec, lab);
        }
        if (err == noErr)
            err = MatchBetweenSpaces(world, buffer, width, height, cmRGB48Space, cmLAB48Space);
    }

    if (err == noErr) {
        KPDCRect rect { 0, 0, SInt32(height), SInt32(width) };
        KPDCPixelLayout in = InterleavedLayout(reinterpret_cast<unsigned char*>(buffer), width, height);
        KPDCPixelLayout out = in;
        TSharpenManager manager;
        // Failure to load the sharpening library, or to make its filter, leaves err at noErr: the
        // picture goes on to RGB unsharpened. An error from the sharpening itself stops the
        // pipeline.
        if (manager.Initialize() != noErr) {
            Show("unable to Initialize sharpen lib");
        } else {
            SInt32 p[3] = { 0, 0, 0 };
            GetNewSharpness(image, p);
            if (manager.CreateSharpeningObject(rect, p[0], p[1], p[2]) == noErr
                && (err = manager.Sharpen(&rect, &in, &out)) != noErr)
                Show("unable to apply Sharpen to image");
        }
    }

    if (err == noErr) {
        FSSpec output {};
        if ((err = FindProfile(CStr255_AC(kLabProfile), lab)) == noErr && (err = FindProfile(CStr255_AC(kOutputProfile), output)) == noErr) {
            CMWorldRef world = nullptr;
            err = myCreateCWTransform(world, lab, output);
            if (err == noErr)
                err = MatchBetweenSpaces(world, buffer, width, height, cmLAB48Space, cmRGB48Space);
        }
    }
    return err;
}

// Used by GetImage for sharpened full-size pictures. Null means the colour work failed; the
// conversion into the world starts only from pixels that are back in RGB.
GWorldPtr TBaseKodakProCameraHandler::ProcessImageAndConvertToGWorld(char* buffer, KPDCRef image, long width,
    long height)
{
    GWorldPtr world = nullptr;
    if (ColorProcessImage48(buffer, image, width, height) == noErr)
        myConvert16bitBufferToGWorld(world, reinterpret_cast<unsigned char*>(buffer), width, height);
    return world;
}

GWorldPtr TBaseKodakProCameraHandler::ProcessImageAndConvertToGWorldOld(char* buffer, KPDCRef image, long width,
    long height)
{
    // The look's match and the move into the world in one pass of bands.
    GWorldPtr world = nullptr;
    if (!buffer)
        return nullptr;
    if (KeepLookWorld(image) != noErr) {
        ForgetLookWorld();
        return nullptr;
    }
    const OSErr err = myMatchRGB48DataIntoNewWorld(fLookWorld, buffer, width, height, world);
    // The result -1 leaves the kept world in place; any other error drops it, so that the next
    // call makes a new one.
    if (err != noErr && err != -1)
        ForgetLookWorld();
    return world;
}

// ---- Looks -----------------------------------------------------------------------------------

Handle TBaseKodakProCameraHandler::GetLookData(KPDCRef& image)
{
    if (!image || !IsLibraryReady())
        return nullptr;
    SInt32 type = 0;
    UInt32 count = 0;
    if (fProcs.KPDCGetAttributeInfo(image, kKPDCLookProfileID, &type, &count) != kKPDCNoErr || count == 0)
        return nullptr;
    Handle data = NewHandle(Size(count));
    if (!data)
        return nullptr;
    HLock(data);
    UInt32 capacity = count;
    if (fProcs.KPDCGetAttributeValue(image, kKPDCLookProfileID, &capacity, *data) != kKPDCNoErr) {
        DisposeHandle(data);
        return nullptr;
    }
    return data;
}

// Prefers the description inside the profile and leaves the handle to its caller. Data that opens
// as no profile still gives some text to search for a look.
CStr255_AC TBaseKodakProCameraHandler::GetProfileNameFromDataHandle(Handle profile)
{
    if (!profile || !*profile)
        return CStr255_AC();
    const Size size = GetHandleSize(profile);
    CMProfileRef opened = nullptr;
    CStr255_AC description;
    if (size > 0 && CMOpenProfileFromData(&opened, *profile, UInt32(size)) == noErr) {
        const bool described = ProfileDescription(opened, description);
        CMCloseProfile(opened);
        if (described)
            return description;
    }
    // The last bytes of the data (at most 254) stand for the name.
    const Size taken = std::min<Size>(std::max<Size>(size, 0), 254);
    return CStr255_AC::FromBytes(std::string_view(*profile + (size - taken), std::size_t(taken)));
}

short TBaseKodakProCameraHandler::GetLookFromProfileString(const CStr255_AC& description)
{
    const std::string_view text = description.Bytes();
    for (const LookText& entry : kLookTexts)
        if (text.find(entry.text) != std::string_view::npos)
            return entry.look;
    return -1;
}

// Gives both the name and the look number. A result of -1 can mean no profile, with name left as
// it was, or a profile whose name fits no look.
short TBaseKodakProCameraHandler::GetLookProfileName(CStr255_AC& name)
{
    KPDCRef image = fCurrentImage;
    Handle data = GetLookData(image);
    if (!data)
        return -1;
    name = GetProfileNameFromDataHandle(data);
    DisposeHandle(data);
    return GetLookFromProfileString(name);
}

// Tells which look an image has, and may change the image in doing so. An embedded profile with a
// known name decides; otherwise the look family does, 0 giving 13 and anything else, or an
// unreadable family, giving 8. For families 0 and 1 and unreadable ones the chosen profile is then
// written and saved, so the next call can find it embedded.
short TBaseKodakProCameraHandler::GetLook(KPDCRef& image)
{
    if (Handle data = GetLookData(image)) {
        const short look = GetLookFromProfileString(GetProfileNameFromDataHandle(data));
        DisposeHandle(data);
        if (look > 0)
            return look;
    }
    SInt32 family = 0;
    const OSErr err = Read(image, kKPDCLookFamilyID, &family, 1);
    // SetLook and SaveAttributes work on fCurrentImage, so the image asked about has to become the
    // current one first. GetImage relies on knowing this when it frees its reference.
    fCurrentImage = image;
    if (err != noErr || family == 0 || family == 1) {
        SetLook(err == noErr && family == 0 ? 13 : 8);
        SaveAttributes();
    }
    return err == noErr && family == 0 ? 13 : 8;
}

short TBaseKodakProCameraHandler::GetLook()
{
    KPDCRef image = fCurrentImage;
    return GetLook(image);
}

// On success name holds the profile's description if it can be read, else its file name; the
// volume and folder belong to the file. A caller that needs the file name must ask
// GetImageProfileName again, as SetLook does. When nothing is found, name is the file name that
// was looked for.
bool TBaseKodakProCameraHandler::isProfileAvailable(short look, CStr255_AC& name, short& vRefNum, long& dirID)
{
    name = GetImageProfileName(look);
    std::error_code ec;
    for (const std::string& folder : CMProfileFolderPaths()) {
        const std::string path = folder + "/" + name.ToUtf8();
        FSSpec found {};
        if (!std::filesystem::is_regular_file(path, ec) || PathToFSSpec(path, &found) != noErr)
            continue;
        vRefNum = found.vRefNum;
        dirID = found.parID;
        CMProfileLocation location;
        location.locType = cmFileBasedProfile;
        location.u.fileLoc.fileSpec = found;
        CMProfileRef profile = nullptr;
        if (CMOpenProfile(&profile, &location) == noErr) {
            CStr255_AC description;
            if (ProfileDescription(profile, description))
                name = description;
            CMCloseProfile(profile);
        }
        return true;
    }
    return false;
}

// Embeds the look's profile in the current image by copying the whole file into its look
// attribute. fLook takes the number even if the profile is missing, which is answered with a beep.
// The change lasts only if SaveAttributes follows.
void TBaseKodakProCameraHandler::SetLook(short look)
{
    fLook = look;
    CStr255_AC name;
    short vRefNum = 0;
    long dirID = 0;
    if (!isProfileAvailable(look, name, vRefNum, dirID)) {
        SysBeep(1);
        return;
    }
    FSSpec fileSpec {};
    if (FSMakeFSSpec(vRefNum, SInt32(dirID), GetImageProfileName(look).Data(), &fileSpec) != noErr)
        return;
    TFile file(MakeOSType("prof"), MakeOSType("sync"));
    // A profile is kept in the data fork, and reading is enough here, so a profile in a
    // write-protected folder can be used too.
    file.SetUsesRsrcFork(false);
    file.SetPermissions(fsRdPerm, fsRdPerm);
    if (file.Specify(fileSpec) != noErr || file.OpenFile() != noErr)
        return;
    long length = 0;
    if (file.GetDataLength(length) == noErr && length > 0) {
        std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[std::size_t(length)]);
        long count = length;
        // The attribute is replaced only by a complete profile; after a short or failed read the
        // image keeps the one it had.
        if (bytes && file.ReadData(bytes.get(), count) == noErr && count == length)
            Write(fCurrentImage, kKPDCLookProfileID, kKPDCTypeBytes, UInt32(length), bytes.get());
    }
    file.CloseFile();
}

// Records the look number in the user metadata as well as embedding its profile. Without metadata
// only the profile is set.
void TBaseKodakProCameraHandler::SetLook(tMetaData* metaData, short look)
{
    if (metaData) {
        metaData->look = look;
        SetMetaData(metaData);
    }
    SetLook(look);
}

long TBaseKodakProCameraHandler::GetMyCameraModel(KPDCRef image)
{
    // This starting text equals no table entry, so a model that cannot be read ends the same way
    // as an unknown one: a message and the DCS760C code.
    char model[kModelStringBytes] = "KPDCModelStringID";
    char read[kModelStringBytes] = {};
    if (Read(image, kKPDCModelStringID, read, kModelStringBytes) == noErr) {
        read[kModelStringBytes - 1] = 0;
        std::memcpy(model, read, sizeof model);
    }
    for (const CameraModel& entry : kCameraModels)
        if (std::strcmp(model, entry.name) == 0)
            return entry.code;
    Show("Unknown Camera Model!");
    return kKodakModelDCS760C;
}

// Gives an illuminant from 0 to 3; a stored 5, for example, becomes 0. The DCS760M may lack the
// attribute altogether, which counts as illuminant 0 and no error, while for other models the
// error is passed on.
OSErr TBaseKodakProCameraHandler::GetBaseIlluminantFromImage(KPDCRef image, short& illuminant)
{
    illuminant = 0;
    if (!image)
        return -1;
    const long model = GetMyCameraModel(image);
    UInt16 value = 0;
    const OSErr err = Read(image, kKPDCIlluminantID, &value, 1);
    if (err == kKPDCNoSuchAttributeErr && model == kKodakModelDCS760M)
        return noErr;
    if (err == noErr)
        illuminant = value > 3 ? 0 : short(value);
    return err;
}

// ---- Development settings ---------------------------------------------------------------

OSErr TBaseKodakProCameraHandler::SetNewWhiteBalance(const UInt16 values[3])
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    SInt32 type = 0;
    UInt32 count = 0;
    const OSErr err = OSErr(fProcs.KPDCGetAttributeInfo(fCurrentImage, kKPDCWhiteBalanceID, &type, &count));
    return err != noErr ? err : Write(fCurrentImage, kKPDCWhiteBalanceID, type, count, values);
}

OSErr TBaseKodakProCameraHandler::GetCurrentWhiteBalance(UInt16 values[3])
{
    return Read(fCurrentImage, kKPDCWhiteBalanceID, values, 3);
}

// The caller's own count is passed on, unlike in Read: it must hold the room in ids on entry, and
// what the library stores there reaches the caller.
OSErr TBaseKodakProCameraHandler::GetAvailableWhiteBalanceIDs(SInt32* ids, UInt32& count)
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    return OSErr(fProcs.KPDCGetAttributeValue(fCurrentImage, kKPDCWBPresetIDsID, &count, ids));
}

// Sets the illuminant and, depending on fBalanceMode, also copies a stored balance over the
// current one: the preset of illuminants 0 to 3, the custom or the automatic one. In other modes
// source stays 0 and the balance is kept. Code that wants a balance of its own must therefore call
// SetNewWhiteBalance after this, not before.
OSErr TBaseKodakProCameraHandler::SetIlluminant(short illuminant)
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    SInt32 type = 0;
    UInt32 count = 0;
    OSErr err = OSErr(fProcs.KPDCGetAttributeInfo(fCurrentImage, kKPDCWBIlluminant0ID, &type, &count));
    UInt16 balance[3] = {};
    UInt16 source = 0;
    if (fBalanceMode == kKodakBalancePreset && illuminant >= 0 && illuminant <= 3)
        source = kIlluminantBalanceIDs[illuminant];
    else if (fBalanceMode == kKodakBalanceCustom)
        source = kKPDCWBCustomID;
    else if (fBalanceMode == kKodakBalanceAutomatic)
        source = kKPDCWBAutomaticID;
    if (err == noErr && source) {
        err = Read(fCurrentImage, source, balance, 3);
        if (err == noErr)
            err = SetNewWhiteBalance(balance);
    }
    if (err == noErr) {
        err = OSErr(fProcs.KPDCGetAttributeInfo(fCurrentImage, kKPDCIlluminantID, &type, &count));
        const UInt16 value = UInt16(illuminant);
        if (err == noErr)
            err = Write(fCurrentImage, kKPDCIlluminantID, type, count, &value);
    }
    return err;
}

short TBaseKodakProCameraHandler::GetIlluminant()
{
    UInt16 value = 0;
    Read(fCurrentImage, kKPDCIlluminantID, &value, 1);
    return short(value);
}

// Turns a click in the view into a patch of the full-size picture, has the library sample it and
// makes the result the white balance. The image object gives size and rotation if there is one,
// else the current input handler does. Patches that are too bright or too dark are reported and
// leave the balance alone.
OSErr TBaseKodakProCameraHandler::DoClickBalance(Point where, Point viewSize)
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    CPoint_AC size;
    float rotation = 0;
    if (fImageObject) {
        fImageObject->GetFileSize(size);
        rotation = fImageObject->GetRotation();
    } else if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        size = handler->GetFileSize();
        rotation = handler->GetRotation();
    }
    // A picture turned by a quarter has its sides exchanged in the view, so the file's width and
    // height are swapped before they are compared with it.
    if (rotation != 0.0f && rotation != 180.0f)
        std::swap(size.h, size.v);
    if (viewSize.h <= 0 || viewSize.v <= 0)
        return paramErr;
    const float horizontal = float(size.h) / float(viewSize.h);
    const float vertical = float(size.v) / float(viewSize.v);
    // For a 3000 x 2000 picture in a 600 x 400 view the factor is 5. A click at 301, 100 gives
    // 1505, 500; the odd 1505 goes up to 1506, and the patch spans columns 1498 to 1514 and rows
    // 492 to 508.
    long h = long(float(where.h) * horizontal);
    long v = long(float(where.v) * vertical);
    if (h % 2)
        ++h;
    if (v % 2)
        ++v;
    KPDCRect rect { SInt32(v - 8), SInt32(h - 8), SInt32(v + 8), SInt32(h + 8) };
    UInt16 balance[3] = {};
    UInt32 count = 3;
    const OSErr err = OSErr(fProcs.KPDCSampleBalance(fCurrentImage, 0, &rect, balance, &count));
    switch (err) {
    case noErr: return SetNewWhiteBalance(balance);
    case kKPDCSampleTooBrightErr: Show("One or more pixels in sample area is too bright"); break;
    case kKPDCSampleTooDarkErr: Show("One or more pixels in sample area is too dark"); break;
    default: Show("An unexpected error occurred"); break;
    }
    return err;
}

OSErr TBaseKodakProCameraHandler::GetKelvinBalanceID(UInt16 values[3])
{
    return Read(fCurrentImage, kKPDCKelvinBalanceID, values, 3);
}

OSErr TBaseKodakProCameraHandler::GetKelvinSettings(UInt16 values[3], UInt16 attribute)
{
    return Read(fCurrentImage, attribute, values, 3);
}

OSErr TBaseKodakProCameraHandler::SetKelvinSettings(UInt16 temperature, UInt16 preset)
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    SInt32 type = 0;
    UInt32 count = 0;
    const OSErr err = OSErr(fProcs.KPDCGetAttributeInfo(fCurrentImage, kKPDCKelvinBalanceID, &type, &count));
    // The preset goes on both sides of the temperature, so 5000 with preset 2 is stored as 2,
    // 5000, 2.
    const UInt16 values[3] = { preset, temperature, preset };
    return err != noErr ? err : Write(fCurrentImage, kKPDCKelvinBalanceID, type, count, values);
}

// Writes the value as given. The limits for this image come from GetMinExposure and
// GetMaxExposure, and keeping to them is up to the caller.
OSErr TBaseKodakProCameraHandler::SetExposure(float exposure)
{
    return Write(fCurrentImage, kKPDCExposureID, kKPDCTypeFloat, 1, &exposure);
}

float TBaseKodakProCameraHandler::GetExposure()
{
    float value = 0;
    Read(fCurrentImage, kKPDCExposureID, &value, 1);
    return value;
}

float TBaseKodakProCameraHandler::GetMinExposure()
{
    float value = 0;
    Read(fCurrentImage, kKPDCExposureMinID, &value, 1);
    return value;
}

float TBaseKodakProCameraHandler::GetMaxExposure()
{
    float value = 0;
    Read(fCurrentImage, kKPDCExposureMaxID, &value, 1);
    return value;
}

OSErr TBaseKodakProCameraHandler::GetExposureLevelsID(float levels[3])
{
    return Read(fCurrentImage, kKPDCToneLevelsID, levels, 3);
}

// The flag that levels are set is written before the levels; if it cannot be written, the levels
// are not tried.
OSErr TBaseKodakProCameraHandler::SetExposureLevelsID(const float levels[3])
{
    const UInt8 set = 1;
    const OSErr err = Write(fCurrentImage, kKPDCToneLevelsSetID, kKPDCTypeUInt8, 1, &set);
    return err != noErr ? err : Write(fCurrentImage, kKPDCToneLevelsID, kKPDCTypeListOfFloats, 3, levels);
}

// The gap is read only after the three limits were, so on a failure there it keeps the caller's
// value.
OSErr TBaseKodakProCameraHandler::GetMaxMinMidToneValues(float values[3], float& gap)
{
    const OSErr err = Read(fCurrentImage, kKPDCToneLimitsID, values, 3);
    return err != noErr ? err : Read(fCurrentImage, kKPDCToneGapID, &gap, 1);
}

OSErr TBaseKodakProCameraHandler::SetSharpness(long value)
{
    return WriteLong(kKPDCSharpnessID, value);
}

long TBaseKodakProCameraHandler::GetSharpness()
{
    return ReadLong(kKPDCSharpnessID);
}

OSErr TBaseKodakProCameraHandler::SetNewSharpness(const SInt32 values[3])
{
    return Write(fCurrentImage, kKPDCSharpenParametersID, kKPDCTypeSInt32Triple, 3, values);
}

OSErr TBaseKodakProCameraHandler::GetNewSharpness(SInt32 values[3])
{
    return GetNewSharpness(fCurrentImage, values);
}

// Takes the image as an argument because GetImage and the sharpening pipeline work on one that
// need not be the kept one. On an error the values are not to be relied on, so GetImage sets them
// back to 0.
OSErr TBaseKodakProCameraHandler::GetNewSharpness(KPDCRef image, SInt32 values[3])
{
    return Read(image, kKPDCSharpenParametersID, values, 3);
}

OSErr TBaseKodakProCameraHandler::GetDefaultSharpenSettings(UInt16 attribute, SInt32 values[3])
{
    return Read(fCurrentImage, attribute, values, 3);
}

OSErr TBaseKodakProCameraHandler::SetNoiseReductionMode(long value)
{
    return WriteLong(kKPDCNoiseModeID, value);
}

long TBaseKodakProCameraHandler::GetNoiseReductionMode()
{
    return ReadLong(kKPDCNoiseModeID);
}

OSErr TBaseKodakProCameraHandler::SetNoiseReductionValue(long value)
{
    return WriteLong(kKPDCNoiseStrengthID, value);
}

long TBaseKodakProCameraHandler::GetNoiseReductionValue()
{
    return ReadLong(kKPDCNoiseStrengthID);
}

OSErr TBaseKodakProCameraHandler::SetNoiseRadius(long value)
{
    return WriteLong(kKPDCNoiseRadiusID, value);
}

long TBaseKodakProCameraHandler::GetNoiseRadius()
{
    return ReadLong(kKPDCNoiseRadiusID);
}

// The count works as in GetAvailableWhiteBalanceIDs: room in ids on entry, passed straight to the
// library.
OSErr TBaseKodakProCameraHandler::GetAvailableNoiseReductionModes(SInt32* ids, UInt32& count)
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    return OSErr(fProcs.KPDCGetAttributeValue(fCurrentImage, kKPDCNoiseModesID, &count, ids));
}

OSErr TBaseKodakProCameraHandler::GetDefaultRadiusSettings(SInt32 values[5])
{
    return Read(fCurrentImage, kKPDCDefaultNoiseRadiusID, values, 5);
}

OSErr TBaseKodakProCameraHandler::GetDefaultNoiseStrengthSettings(SInt32 values[5])
{
    return Read(fCurrentImage, kKPDCDefaultNoiseStrengthID, values, 5);
}

short TBaseKodakProCameraHandler::GetColorBalance(SInt16 values[3])
{
    return short(Read(fCurrentImage, kKPDCColorBalanceID, values, 3));
}

short TBaseKodakProCameraHandler::SetColorBalance(const SInt16 values[3])
{
    return short(Write(fCurrentImage, kKPDCColorBalanceID, kKPDCTypeSInt16, 3, values));
}

OSErr TBaseKodakProCameraHandler::SetMetaData(tMetaData* metaData)
{
    return SetMetaData(fCurrentImage, metaData);
}

// The structure is stored as raw bytes, so its layout is also the stored form: moving or resizing
// a field changes how pictures saved earlier are read.
OSErr TBaseKodakProCameraHandler::SetMetaData(KPDCRef image, tMetaData* metaData)
{
    const OSErr err = metaData ? Write(image, kKPDCUserMetaDataID, kKPDCTypeBytes, sizeof(tMetaData), metaData) : -1;
    if (err != noErr)
        Show("TBaseKodakProCameraHandler::SetMetaData - UNABLE to SetAttributeValue KPDCUserMetaDataID\n");
    return err;
}

OSErr TBaseKodakProCameraHandler::GetMetaData(tMetaData* metaData)
{
    return GetMetaData(fCurrentImage, metaData);
}

// Metadata that is missing or carries another signature is replaced by defaults, both in the
// caller's structure and in the image. The result is that of the read, so foreign bytes give noErr
// together with defaults. The structure is usable after either outcome, unless null was passed.
OSErr TBaseKodakProCameraHandler::GetMetaData(KPDCRef image, tMetaData* metaData)
{
    if (!metaData)
        return -1;
    const OSErr err = Read(image, kKPDCUserMetaDataID, metaData, sizeof(tMetaData));
    if (err != noErr)
        Show("TBaseKodakProCameraHandler::GetMetaData - UNABLE to GetAttributeValue KPDCUserMetaDataID\n");
    if (err != noErr || std::memcmp(metaData, kMetaDataSignature, sizeof kMetaDataSignature) != 0) {
        SetMetaData2Default(metaData);
        SetMetaData(image, metaData);
    }
    return err;
}

// Clears the structure before filling it, so fields not named here are at their initial values.
// The signature must be set, or the next GetMetaData would discard the record again.
short TBaseKodakProCameraHandler::SetMetaData2Default(tMetaData* metaData)
{
    if (!metaData)
        return 0;
    *metaData = tMetaData {};
    std::memcpy(metaData->signature, kMetaDataSignature, sizeof metaData->signature);
    metaData->look = short(kDefaultKodakLook);
    metaData->balanceMode = kKodakBalanceClick;
    return 0;
}

// Makes the attributes set so far on the kept image persistent. It has to run while that image is
// still open, thus before Cleanup.
OSErr TBaseKodakProCameraHandler::SaveAttributes()
{
    if (!fCurrentImage || !IsLibraryReady())
        return -1;
    return OSErr(fProcs.KPDCSavePersistentAttributes(fCurrentImage));
}

// Copies the settings of the kept image to the listed pictures, or to the marked ones alone. Only
// files of the same camera model take them, since the model is compared for each file. The kept
// image is closed in the process, and none is open when this returns.
void TBaseKodakProCameraHandler::ApplySettingsToOtherImages(bool onlyMarked)
{
    UInt16 whiteBalance[3] = {};
    GetCurrentWhiteBalance(whiteBalance);
    const long sharpness = GetSharpness();
    const float exposure = GetExposure();
    const short illuminant = GetIlluminant();
    const long noiseMode = GetNoiseReductionMode();
    const long noiseStrength = GetNoiseReductionValue();
    SInt32 sharpening[3] = {};
    GetNewSharpness(sharpening);
    const long noiseRadius = GetNoiseRadius();
    const short look = GetLook();
    const long model = GetMyCameraModel(fCurrentImage);
    tMetaData metaData;
    GetMetaData(&metaData);
    // All settings are in local variables by now. The fields are needed for the other files, which
    // are opened one by one through the same fCurrentImage.
    Cleanup();

    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    long notRaw = 0;
    // The list counts from 1. Files that are not raw are counted for the message at the end; ones
    // that cannot be opened are passed over.
    for (long index = 1; list && index <= list->GetSize(); ++index) {
        TImageFileObject* entry = list->GetImage(index);
        if (!entry || !entry->GetFile() || (onlyMarked && !entry->IsImageMarked()))
            continue;
        FSSpec fileSpec {};
        entry->GetFile()->GetFileSpec(fileSpec);
        if (!IsValidFile(fileSpec)) {
            ++notRaw;
            continue;
        }
        if (OpenFileAndDoAllocation(&fileSpec) != noErr)
            continue;
        if (GetMyCameraModel(fCurrentImage) != model) {
            Cleanup();
            continue;
        }
        SetSharpness(sharpness);
        SetExposure(exposure);
        // The illuminant goes before the white balance because SetIlluminant may put a preset over
        // it; the copied balance has to be the last one written.
        SetIlluminant(illuminant);
        SetNewWhiteBalance(whiteBalance);
        SetMetaData(&metaData);
        SetNoiseReductionMode(noiseMode);
        SetNoiseReductionValue(noiseStrength);
        SetNewSharpness(sharpening);
        SetNoiseRadius(noiseRadius);
        SetLook(look);
        SaveAttributes();
        // The file is saved and closed before the list announces the change, so it is not held
        // open while others react to it.
        Cleanup();
        list->Changed(kZoomShiftColorReplaced, entry);
    }
    if (notRaw > 0)
        Show("NOT All Images Were Kodak DCR File Format;\r Settings Were Applied to DCR Images Only.");
}

// Gives the open image the default settings kept by SetAsDefault, saves them and closes it, so the
// caller must open a picture first and again to go on working with it. The settings are copied at
// the start, and the return value is always 0.
short TBaseKodakProCameraHandler::ApplyColorSettingsFromPref()
{
    const tKodak760Settings settings = *getMyKodak760Settings();
    const UInt16 whiteBalance[3] = { settings.whiteBalance[0], settings.whiteBalance[1], settings.whiteBalance[2] };
    const SInt32 sharpening[3] = { settings.sharpening[0], settings.sharpening[1], settings.sharpening[2] };
    SetSharpness(settings.sharpness);
    SetExposure(settings.exposure);
    // Before the white balance, for the reason given in ApplySettingsToOtherImages.
    SetIlluminant(short(settings.illuminant));
    SetNewWhiteBalance(whiteBalance);
    SetNoiseReductionMode(settings.noiseMode);
    SetNoiseReductionValue(settings.noiseStrength);
    SetNoiseRadius(settings.noiseRadius);
    SetNewSharpness(sharpening);
    SetLook(short(settings.look));
    SaveAttributes();
    Cleanup();
    return 0;
}

// Changes the settings in memory first and then writes them to the preference file. If that file
// is missing or cannot be opened, the new defaults still hold for as long as the program runs.
void TBaseKodakProCameraHandler::SetAsDefault(long illuminant, long look, long sharpness, float exposure,
    const UInt16 whiteBalance[3], long noiseMode, long noiseStrength, long noiseRadius, const SInt32 sharpening[3])
{
    tKodak760Settings* settings = getMyKodak760Settings();
    settings->illuminant = SInt32(illuminant);
    settings->look = SInt32(look);
    settings->sharpness = SInt32(sharpness);
    settings->exposure = exposure;
    for (int n = 0; n < 3; ++n) {
        settings->whiteBalance[n] = whiteBalance[n];
        settings->sharpening[n] = sharpening[n];
    }
    settings->noiseMode = SInt32(noiseMode);
    settings->noiseStrength = SInt32(noiseStrength);
    settings->noiseRadius = SInt32(noiseRadius);
    const CStr255_AC name = GetImageProfileName(look);
    // Stored as a Pascal string, with one byte set aside for the length: a name of 12 characters
    // puts 12 into byte 0 and its text into bytes 1 to 12. A longer name than the field holds is
    // cut.
    const std::size_t length = std::min<std::size_t>(name.Length(), sizeof settings->lookProfileName - 1);
    settings->lookProfileName[0] = static_cast<unsigned char>(length);
    std::memcpy(settings->lookProfileName + 1, name.Data() + 1, length);

    TFile* preferences = GetPreferenceFile();
    if (!preferences)
        return;
    // The preference document usually keeps its file open; it stays as it was.
    const bool wasOpen = preferences->IsRsrcForkOpen();
    if (!wasOpen && preferences->OpenRsrcFork(fsRdWrPerm) != noErr)
        return;
    // SaveStruct is given no file, so the preference file is made the current resource file for
    // it. The one that was current before is put back afterwards, since other resource calls
    // depend on it.
    const SInt16 saved = CurResFile();
    preferences->UseResource();
    SaveStruct(settings, kKodakPrefResID, CStr255_AC("Kodak 760 Prefs"), long(sizeof(tKodak760Settings)),
        kPrefResourceType);
    preferences->UpdateResourceFile();
    UseResFile(saved);
    if (!wasOpen)
        preferences->CloseRsrcFork();
}
