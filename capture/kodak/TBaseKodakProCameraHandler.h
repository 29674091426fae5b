#pragma once
// One Kodak professional camera library (3-series SLR, digital back or
// 4-series SLR) and the raw pictures it develops: loading and initialising
// the library, developing a ".dcr" file into an offscreen world (in bands at
// full size) through the look's colour transform and, when sharpening is
// asked for, the sharpening library; the picture's look, camera model and
// development settings (white balance, exposure, noise, sharpening,
// metadata), and copying settings to the sitting's other raw pictures.
// The tethered camera: finding it, its memory, copying its pictures out,
// the shutter and the clock. Main thread only, but for the camera event
// callback, which only sets the process-wide event flags.

#include "capture/kodak/KPDCLoader.h"
#include "sittings/kodak/KodakRawReader.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "devices/kodak/KPDCTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "imageio/ColorSync.h"

#include <cstddef>
#include <string>

class TImageFileObject;

// The program's own record inside each raw file (attribute 1901), host order.
#pragma pack(push, 2)
struct tMetaData {
    char signature[8] {};   // "quintelo", no terminator
    SInt16 terminator { 0 }; // 0: the signature's terminator when compared
    SInt16 look { 8 };
    SInt16 balanceMode { 2 };
    UInt8 reserved[128] {};
};
#pragma pack(pop)
static_assert(sizeof(tMetaData) == 142 && offsetof(tMetaData, look) == 10 && offsetof(tMetaData, balanceMode) == 12);

// Camera model codes (GetMyCameraModel).
enum : long {
    kKodakModelDCS760C = 0x760,
    kKodakModelDCS720X = 0x720,
    kKodakModelDCSPro14N = 0x800,
    kKodakModelDCS760M = 0x761,
    kKodakModelProBack = 0x4000,
    kKodakModelDCSProSLRn = 0x801,
    kKodakModelProBack645 = 0x4001,
    kKodakModelDCSProSLRc = 0x802,
};

// Balance modes: the white balance taken from the illuminant's preset, a
// clicked sample, the custom balance or the automatic one.
enum : short {
    kKodakBalancePreset = 1,
    kKodakBalanceClick = 2,
    kKodakBalanceCustom = 3,
    kKodakBalanceAutomatic = 4,
};

// The sharpening library for one pipeline run.
class TSharpenManager {
public:
    TSharpenManager() = default;
    ~TSharpenManager();
    TSharpenManager(const TSharpenManager&) = delete;
    TSharpenManager& operator=(const TSharpenManager&) = delete;

    // Loads and initialises "KPDCSharpenCarbonLib"; its error (-1111 when it
    // answered no library).
    OSErr Initialize();
    // A filter for the rectangle; -1 without a library.
    OSErr CreateSharpeningObject(KPDCRect rect, long p1, long p2, long p3);
    // Sharpens the rectangle from `in` into `out`; -1 without a filter.
    OSErr Sharpen(KPDCRect* rect, KPDCPixelLayout* in, KPDCPixelLayout* out);

private:
    KPDCSharpenRef fLibrary { nullptr };
    KPDCSharpenProcs_struct fProcs {};
    KPDCSharpenFilter fFilter { nullptr };
    bool fLoaded { false };
};

class TBaseKodakProCameraHandler : public TKodakRawReader {
public:
    // `libraryName` is the library loaded by name, `messageName` how the
    // messages name it.
    TBaseKodakProCameraHandler(const char* libraryName, const char* messageName);
    ~TBaseKodakProCameraHandler() override;

    // ---- The library -------------------------------------------------------------------
    // The base answers -1. The subclasses load their library when it is not
    // loaded yet and initialise it in `mode` (false: files); the load or
    // initialisation error (0 when it was loaded already).
    virtual OSErr Initialize(bool mode);
    // Frees the camera reference, terminates and unloads the library.
    void DCS760UnloadAndFreeLibrary();
    bool IsLibraryReady() const { return fLibraryLoaded && fLibraryInitialized; }

    void SetImageObject(TImageFileObject* image) { fImageObject = image; }
    void SetRotation(float degrees) override { fRotation = degrees; }
    float GetRotation() const { return fRotation; }
    void SetNumberOfLines(short lines) { fBandHeight = lines; }
    short GetNumberOfLines() const { return fBandHeight; }
    short SetBalanceMode(short mode)
    {
        fBalanceMode = mode;
        return 0;
    }
    short GetBalanceMode() const { return fBalanceMode; }

    // ---- The tethered camera (KodakCameraOperations.cpp) ----------------------------------
    // Starts from a fresh library in camera mode and looks for a body; with
    // one, empties its memory and prepares it. 0 with a camera, -1 without,
    // or the library's initialisation error.
    short FindCamera();
    bool HasCamera() const { return fHasCamera; }
    // The number of pictures in the body's memory.
    short CheckFor760MemoryBuffer();
    // Copies the first picture in the body's memory into `destination` with
    // the stored defaults written in, then deletes it from the body. A
    // failed copy leaves the folder as it was and the picture on the body.
    bool CopyImageToFolder(FSSpec* destination);
    void CleanupImageFromCameraBody();
    // Releases the shutter; 0 or the library's error (0 and a beep without
    // a camera).
    OSErr GrabMode();
    OSErr SetCameraTimeToThisMacTime();
    OSErr SetClockTime(const unsigned char clock[4]);
    // Seconds since 1904 as the body's clock value, most significant byte
    // first into `out`; the value.
    static UInt32 ConvertLongToStiffKodak(UInt32 seconds, unsigned char out[4]);
    bool DCS760FindFirstCamera(KPDCRef& camera);
    OSErr DCS760GetCameraMemoryFolderName();
    OSErr DCS760InstallCameraEventFilter(bool install);
    OSErr DCS760SetProperty(const char* name, const void* value);
    OSErr DCS760DisableCapture(short flag);
    OSErr DCS760DeleteImages();
    // The library's event callback; may run on any thread.
    static void CameraEventHandler(unsigned long event, unsigned long, const char*, unsigned long, void*);
    static bool checkKPDCCheckIfFileWritten();
    static bool resetKPDCCheckFolderContent();

    // ---- Raw files ---------------------------------------------------------------------
    static bool isKodakProImageFile(const FSSpec& file) { return IsValidFile(file); }
    static bool IsValidKodakFile(const FSSpec&) { return false; }
    OSErr CanHandleFile(const FSSpec& file) override;
    // Opens the file as the current image (kept until Cleanup); 507 shows
    // " •• NOT a DCR File! ••".
    OSErr OpenFileAndDoAllocation(FSSpec* file);
    void Cleanup();
    KPDCRef GetCurrentImage() const { return fCurrentImage; }

    GWorldPtr GetImage(FSSpec* file, unsigned short resolution, bool& flag) override;
    // The 4-series SLR develops the newest picture in the camera; none here.
    virtual GWorldPtr GetImageFromCameraBody(unsigned short resolution);
    // Opens and develops a raw file for the click-balance window and keeps
    // it open; GetMyImage develops it again with the current attributes.
    GWorldPtr OpenKodak760Image(FSSpec* file, short resolution);
    GWorldPtr GetMyImage();
    // The click-balance window of the file (RunClickBalance).
    long DoNewClickBalance(const FSSpec& file) override;

    // The sharpening pipeline and the plain one, in place on a 48-bit buffer.
    OSErr ColorProcessImage48(char* buffer, KPDCRef image, long width, long height);
    OSErr ColorProcessImage48OLD(char* buffer, KPDCRef image, long width, long height);
    // Each pipeline followed by the conversion to a new world (null on failure).
    GWorldPtr ProcessImageAndConvertToGWorld(char* buffer, KPDCRef image, long width, long height);
    GWorldPtr ProcessImageAndConvertToGWorldOld(char* buffer, KPDCRef image, long width, long height);

    // While the progress indicator shows: true when the operator stopped the
    // work and confirmed it in alert 1035.
    bool checkForCancel();

    // ---- Looks ---------------------------------------------------------------------------
    short GetLook();
    short GetLook(KPDCRef& image);
    // Stores the look's profile (its bytes) in the current image; beeps and
    // leaves it when the profile is not available.
    void SetLook(short look);
    void SetLook(tMetaData* metaData, short look);
    // The image's own look profile as a new handle (null when none).
    Handle GetLookData(KPDCRef& image);
    short GetLookProfileName(CStr255_AC& name);
    static short GetLookFromProfileString(const CStr255_AC& description);
    static CStr255_AC GetProfileNameFromDataHandle(Handle profile);
    // Whether the look's profile file is in the profile folders (the
    // user's first); its folder and, from the profile, its description.
    bool isProfileAvailable(short look, CStr255_AC& name, short& vRefNum, long& dirID);
    short GetLookNumber() const { return fLook; }

    long GetMyCameraModel(KPDCRef image);
    // Attribute 1841 of the image (values above 3 count as 0); -1 without one.
    OSErr GetBaseIlluminantFromImage(KPDCRef image, short& illuminant);

    // ---- Development settings of the current image ---------------------------------------
    OSErr SetNewWhiteBalance(const UInt16 values[3]);
    OSErr GetCurrentWhiteBalance(UInt16 values[3]);
    OSErr GetAvailableWhiteBalanceIDs(SInt32* ids, UInt32& count);
    OSErr SetIlluminant(short illuminant);
    short GetIlluminant();
    // The sample around the point of a view of `viewSize` (h width, v height).
    OSErr DoClickBalance(Point where, Point viewSize);
    OSErr GetKelvinBalanceID(UInt16 values[3]);
    OSErr GetKelvinSettings(UInt16 values[3], UInt16 attribute);
    OSErr SetKelvinSettings(UInt16 temperature, UInt16 preset);
    OSErr SetExposure(float exposure);
    float GetExposure();
    float GetMinExposure();
    float GetMaxExposure();
    OSErr GetExposureLevelsID(float levels[3]);
    OSErr SetExposureLevelsID(const float levels[3]);
    OSErr GetMaxMinMidToneValues(float values[3], float& gap);
    OSErr SetSharpness(long value);
    long GetSharpness();
    OSErr SetNewSharpness(const SInt32 values[3]);
    OSErr GetNewSharpness(SInt32 values[3]);
    OSErr GetNewSharpness(KPDCRef image, SInt32 values[3]);
    OSErr GetDefaultSharpenSettings(UInt16 attribute, SInt32 values[3]);
    OSErr SetNoiseReductionMode(long value);
    long GetNoiseReductionMode();
    OSErr SetNoiseReductionValue(long value);
    long GetNoiseReductionValue();
    OSErr SetNoiseRadius(long value);
    long GetNoiseRadius();
    OSErr GetAvailableNoiseReductionModes(SInt32* ids, UInt32& count);
    OSErr GetDefaultRadiusSettings(SInt32 values[5]);
    OSErr GetDefaultNoiseStrengthSettings(SInt32 values[5]);
    short GetColorBalance(SInt16 values[3]);
    short SetColorBalance(const SInt16 values[3]);
    OSErr SetMetaData(tMetaData* metaData);
    OSErr SetMetaData(KPDCRef image, tMetaData* metaData);
    OSErr GetMetaData(tMetaData* metaData);
    OSErr GetMetaData(KPDCRef image, tMetaData* metaData);
    static short SetMetaData2Default(tMetaData* metaData);
    OSErr SaveAttributes();

    // Copies the current image's settings to the raw pictures of the same
    // camera model in the sitting's list (only the marked ones when asked).
    void ApplySettingsToOtherImages(bool onlyMarked);
    // Writes the stored defaults into the current image, saves and closes it.
    short ApplyColorSettingsFromPref();
    // Makes these values the stored defaults and writes them into the
    // preference file.
    void SetAsDefault(long illuminant, long look, long sharpness, float exposure, const UInt16 whiteBalance[3],
        long noiseMode, long noiseStrength, long noiseRadius, const SInt32 sharpening[3]);

protected:
    // The subclasses' Initialize: loads and initialises the library when
    // it is not loaded yet, then the base's Initialize.
    OSErr LoadLibrary(bool mode);
    // The back's and the 4-series' GetImage: full size (any resolution but
    // 1 and 2) in bands of 512 rows, kept for later calls.
    GWorldPtr GetImageInLargeBands(FSSpec* file, unsigned short resolution, bool& flag);
    // Allocates the 48-bit buffer of width x height (64-bit size, refused
    // above the imaging limit); false when it cannot be had.
    bool AllocateBuffer(long width, long height);
    void SetUpPixelLayout();
    // The 4-series' GetImageFromCameraBody: the first picture in the body's
    // memory, sharpened and converted (KodakCameraOperations.cpp).
    GWorldPtr DevelopFromCameraBody(unsigned short resolution);

    KPDCProcs_struct fProcs {};
    KPDCRef fLibrary { nullptr };
    KPDCRef fCurrentImage { nullptr };
    KPDCRef fCamera { nullptr };
    short fBandHeight { 64 };
    SInt16 fFileRefNum { 0 };
    KPDCRef fIORef { nullptr };
    unsigned char* fBuffer { nullptr };
    KPDCPixelLayout fLayout {};
    unsigned short fResolution { 0 };
    unsigned short fHeight { 0 };
    unsigned short fWidth { 0 };
    KPDCRect fRect {};
    short fLook { 8 };
    bool fLibraryLoaded { false };
    bool fLibraryInitialized { false };

private:
    // The colour world of the last look transform and what it was made from
    // (the look's profile bytes or file, and the output profile), kept for
    // the next development of the same look until Cleanup.
    CMWorldRef fLookWorld { nullptr };
    std::string fLookWorldSource;
    // Drops the kept look world.
    void ForgetLookWorld();
    // Makes the kept look world for the image's look unless it is kept
    // already; the error code when it cannot be made.
    OSErr KeepLookWorld(KPDCRef image);

    // Attribute helpers on an image.
    OSErr SetOne(KPDCRef image, UInt16 attribute, long value);
    OSErr Read(KPDCRef image, UInt16 attribute, void* buffer, UInt32 count);
    OSErr Write(KPDCRef image, UInt16 attribute, SInt32 type, UInt32 count, const void* value);
    OSErr WriteLong(UInt16 attribute, long value);
    long ReadLong(UInt16 attribute);
    void FreeBuffer();
    GWorldPtr DevelopKeptImage();
    OSErr LoadAndInitializeLibrary(bool mode);

    const char* fMessageName;
    float fRotation { 0 };
    TImageFileObject* fImageObject { nullptr };
    short fBalanceMode { kKodakBalancePreset };
    // The tethered camera.
    // `writeback` (optional) is a descriptor of the file written: the disk is
    // asked to take the blocks written, every few blocks.
    bool TransferFile(KPDCRef source, KPDCRef destination, UInt32 size, int writeback = -1);
    // Opens the picture of the file open on `refNum` with the library and
    // lets it go unchanged: the library keeps it unpacked for the next open
    // of a file of the same bytes. Errors are left to that open.
    void UnpackAhead(SInt16 refNum);
    char fMemoryPath[128] {};
    char fMemoryFolderName[64] {};
    bool fHasCamera { false };
    bool fTransferring { false };
};

class TKodakPro3SLRCameraHandler : public TBaseKodakProCameraHandler {
public:
    TKodakPro3SLRCameraHandler();
    OSErr Initialize(bool mode) override;
};

class TKodakProBackCameraHandler : public TBaseKodakProCameraHandler {
public:
    TKodakProBackCameraHandler();
    OSErr Initialize(bool mode) override;
    // Full size in bands of 512 rows (kept for later calls).
    GWorldPtr GetImage(FSSpec* file, unsigned short resolution, bool& flag) override;
};

class TKodakPro4SLRCameraHandler : public TBaseKodakProCameraHandler {
public:
    TKodakPro4SLRCameraHandler();
    OSErr Initialize(bool mode) override;
    GWorldPtr GetImage(FSSpec* file, unsigned short resolution, bool& flag) override;
    // Develops the newest picture in the body's memory (KodakCameraOperations.cpp).
    GWorldPtr GetImageFromCameraBody(unsigned short resolution) override;
};

// The three readers of the image-file handler, in its order (0 3-series
// SLR, 1 back, 2 4-series SLR); null for another number.
std::unique_ptr<TKodakRawReader> MakeKodakProCameraHandler(int n);
