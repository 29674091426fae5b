/*
 * Builds ColorSync worlds from pairs of profiles and matches pixels through them. The camera paths
 * make a world with myCreateCWTransform and then pass 48-bit buffers through it; the page and
 * image paths check the preferences, lock an offscreen world's pixels, build a colour world of
 * their own and end in myCWMatchPixMap. Ownership of the colour world differs: the plain matching
 * calls dispose of it even when they fail, while myMatchRGB48DataKeepingWorld and
 * myMatchRGB48DataIntoNewWorld leave it to the caller.
 */
#include "imaging/ColorSyncMatching.h"

#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/ColorSyncPrefs.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelBuffers.h"
#include "imaging/RowBands.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/Folders.h"
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <atomic>
#include <cstddef>
#include <cstdio>

namespace {

void ShowStatus()
{
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC::FromUtf8("Applying ColorSync…"));
}

// The format must hold exactly one integer conversion. Text beyond 255 characters is cut off.
void ShowError(const char* format, int error)
{
    char text[256];
    std::snprintf(text, sizeof text, format, error);
    DisplayNormalMessage(text);
}

// The two-profile world of the camera paths: best quality, each profile
// with its own rendering intent.
OSErr TwoProfileWorld(CMWorldRef& world, CMProfileRef source, CMProfileRef destination)
{
    // The library's set structure has room for one profile entry. The member behind it supplies
    // the storage for the second, and the assertion below checks that the two together have the
    // size of a set of two.
    struct {
        NCMConcatProfileSet set;
        NCMConcatProfileSpec second;
    } pair;
    static_assert(sizeof(pair) == NCMConcatProfileSetSize(2));
    pair.set.cmm = kDefaultCMMSignature;
    // The mask limits the flags to the quality bits.
    pair.set.flags = cmBestMode;
    pair.set.flagsMask = cmQualityMask;
    pair.set.profileCount = 2;
    // The order is the direction of the match: device values of the source go into the profile
    // connection space, and from there to device values of the destination.
    pair.set.profileSpecs[0] = { kUseProfileIntent, kDeviceToPCS, source };
    pair.second = { kUseProfileIntent, kPCSToDevice, destination };
    return NCWConcatColorWorld(&world, &pair.set, nullptr, nullptr);
}

// Shared by both forms of myCreateCWTransform, which differ only in where the source profile comes
// from. Each step runs only if the one before succeeded, and the first error is the one shown and
// returned. The world is cleared at the start, so a profile that fails to open leaves it null.
OSErr CreateTransform(CMWorldRef& world, const CMProfileLocation& sourceLocation, FSSpec& destination)
{
    world = nullptr;
    CMProfileRef source = nullptr;
    CMProfileRef target = nullptr;
    OSErr error = CMOpenProfile(&source, &sourceLocation);
    if (error == noErr)
        error = OpenProfileFSSpec(destination, &target);
    if (error == noErr)
        error = TwoProfileWorld(world, source, target);
    // The world is already built here, so the profiles are released whatever the outcome.
    CMCloseProfile(source);
    CMCloseProfile(target);
    if (error != noErr)
        ShowError("Inside myCreateCWTransform Error: %i", error);
    return error;
}

OSErr MatchInWorld(CMWorldRef world, char* pixels, long width, long height, UInt32 space)
{
    if (!world)
        return -1;
    CMBitmap bitmap;
    bitmap.image = pixels;
    bitmap.width = SInt32(width);
    bitmap.height = SInt32(height);
    // A pixel is three samples of 16 bits: 6 bytes here, 48 bits in pixelSize. A row of 100 pixels
    // takes 600 bytes.
    bitmap.rowBytes = SInt32(width * 6);
    bitmap.pixelSize = 48;
    bitmap.space = space;
    OSErr error = paramErr;
    // The limit is 357913941 pixels, the widest row whose 6 bytes per pixel still fit a signed
    // 32-bit rowBytes. Anything outside these ranges returns paramErr with the pixels untouched.
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF / 6) {
        // In bands of rows on the worker pool: each band is matched through
        // the world's one transform (made once, under the world's lock) and
        // touches only its own rows. The first error of a band is answered.
        std::atomic<OSErr> failed { noErr };
        // A band runs from first up to but not including last. With rows of 600 bytes, a band
        // starting at row 64 begins 38400 bytes into the buffer; the offset is computed in size_t
        // so that it can exceed 32 bits.
        RunInRowBands(height, [&](long first, long last) {
            CMBitmap band = bitmap;
            band.image = pixels + std::size_t(first) * std::size_t(bitmap.rowBytes);
            band.height = SInt32(last - first);
            const OSErr bandError = CWMatchBitmap(world, &band, nullptr, nullptr, nullptr);
            OSErr none = noErr;
            // The exchange succeeds only while no error is stored, so the one kept is the first in
            // time, not the one nearest the top of the image. A failed exchange overwrites its
            // expected value, which is why each band has its own.
            if (bandError != noErr)
                failed.compare_exchange_strong(none, bandError);
        });
        error = failed.load();
    }
    return error;
}

// The world is taken by reference so that the caller's variable becomes null after disposal. This
// happens after a failed match too, so a retry needs a new world.
OSErr Match48(CMWorldRef& world, char* pixels, long width, long height, UInt32 space)
{
    if (!world)
        return -1;
    const OSErr error = MatchInWorld(world, pixels, width, height, space);
    CWDisposeColorWorld(world);
    world = nullptr;
    return error;
}

// The record of the current printer type; null for a type without one.
const tPrinterColorSyncPrefs* CurrentPrinterRecord()
{
    const short type = getMyPrinterType();
    // The type is used as an array index, so it is checked against both ends of the table.
    if (type < 0 || type >= kColorSyncPrinterTypes)
        return nullptr;
    return &getMyColorSyncPrefs()->printerPrefs[type];
}

} // namespace

bool CS2_available()
{
    long version = 0;
    // The version is coded with the major number in the high byte, so 2.0 is 0x200 and the test
    // accepts it and everything above.
    return Gestalt(gestaltColorMatchingVersion, &version) == noErr && version > 0x1FF;
}

OSErr OpenProfileFSSpec(FSSpec fileSpec, CMProfileRef* profile)
{
    CMProfileLocation location;
    location.locType = cmFileBasedProfile;
    location.u.fileLoc.fileSpec = fileSpec;
    return CMOpenProfile(profile, &location);
}

OSErr myFindProfileByName(FSSpec& fileSpec, CStr255_AC& name)
{
    // The lookups write to a separate record, so `fileSpec` keeps its old contents when neither
    // folder has the file.
    FSSpec found {};
    OSErr error = FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, name.Data(), &found);
    if (error != noErr) {
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        error = FindFolder(kOnSystemDisk, kColorSyncProfilesFolderType, kDontCreateFolder, &vRefNum, &dirID);
        if (error == noErr)
            error = FSMakeFSSpec(vRefNum, dirID, name.Data(), &found);
    }
    if (error == noErr) {
        fileSpec = found;
        return noErr;
    }
    // At this point `error` belongs to the last step tried, the folder search or the lookup in
    // that folder, and no longer to the first lookup.
    CStr255_AC text("Unable to Find the Profile:\r");
    text += name.Bytes();
    DisplayNormalMessage(text.Data());
    return error;
}

OSErr myCreateCWTransform(CMWorldRef& world, FSSpec& source, FSSpec& destination)
{
    CMProfileLocation location;
    location.locType = cmFileBasedProfile;
    location.u.fileLoc.fileSpec = source;
    return CreateTransform(world, location, destination);
}

OSErr myCreateCWTransform(CMWorldRef& world, char**& sourceProfile, FSSpec& destination)
{
    CMProfileLocation location;
    location.locType = cmHandleBasedProfile;
    // The location refers to the caller's handle, which therefore has to stay valid during the
    // call.
    location.u.handleLoc.h = sourceProfile;
    return CreateTransform(world, location, destination);
}

OSErr myMatchRGB48Data(CMWorldRef& world, char* pixels, long width, long height)
{
    if (!world)
        return -1;
    const OSErr error = Match48(world, pixels, width, height, cmRGB48Space);
    if (error != noErr)
        ShowError("Inside myMatchRGB48Data Error: %i", error);
    return error;
}

OSErr myMatchRGB48DataKeepingWorld(CMWorldRef world, char* pixels, long width, long height)
{
    if (!world)
        return -1;
    // The message names the disposing form, so the operator sees the same text from both.
    const OSErr error = MatchInWorld(world, pixels, width, height, cmRGB48Space);
    if (error != noErr)
        ShowError("Inside myMatchRGB48Data Error: %i", error);
    return error;
}

OSErr myMatchRGB48DataIntoNewWorld(CMWorldRef world, char* pixels, long width, long height, GWorldPtr& result)
{
    result = nullptr;
    if (!world)
        return -1;
    // The conversion calls this with a range of rows before it moves them into the new world. It
    // needs no lock or shared bitmap, since each call describes its own rows in a local record.
    const std::function<OSErr(long, long)> match = [&](long first, long last) -> OSErr {
        CMBitmap band;
        band.image = pixels + std::size_t(first) * std::size_t(width) * 6;
        band.width = SInt32(width);
        band.height = SInt32(last - first);
        band.rowBytes = SInt32(width * 6);
        band.pixelSize = 48;
        band.space = cmRGB48Space;
        return CWMatchBitmap(world, &band, nullptr, nullptr, nullptr);
    };
    OSErr error = noErr;
    GWorldPtr made = nullptr;
    // Two failures arrive here. If `error` is still 0 the matching did not fail but the world
    // could not be made, which returns -1 silently; otherwise the match's own code is shown and
    // returned. `result` is set only after both have succeeded.
    if (myConvert16bitBufferToGWorld(made, reinterpret_cast<unsigned char*>(pixels), width, height, &match, &error) != 0) {
        if (error == noErr)
            return -1;
        ShowError("Inside myMatchRGB48Data Error: %i", error);
        return error;
    }
    result = made;
    return noErr;
}

OSErr myMatchLAB48Data(CMWorldRef& world, char* pixels, long width, long height)
{
    if (!world)
        return -1;
    const OSErr error = Match48(world, pixels, width, height, cmLAB48Space);
    if (error != noErr)
        ShowError("Inside myMatchLAB48Data Error: %i", error);
    return error;
}

// Takes over the world in every case, including the early refusal, so callers must not dispose of
// it or use it again.
OSErr myCWMatchPixMap(CMWorldRef world, PixMap* pixMap)
{
    if (!CS2_available() || !world || !pixMap) {
        CWDisposeColorWorld(world);
        return -1;
    }
    const OSErr error = CWMatchPixMap(world, pixMap, nullptr, nullptr);
    CWDisposeColorWorld(world);
    return error;
}

OSErr MyMatchBitmap(PixMap** pixMap, FSSpec source, FSSpec destination)
{
    if (!CS2_available())
        return -1;
    CMProfileRef from = nullptr;
    OSErr error = OpenProfileFSSpec(source, &from);
    if (error != noErr) {
        NSLog("OpenProfileFSSpec error = %d", error);
        return error;
    }
    CMProfileRef to = nullptr;
    error = OpenProfileFSSpec(destination, &to);
    if (error != noErr) {
        NSLog("OpenProfileFSSpec B error = %d", error);
        // The first profile is already open here and would leak without this.
        CMCloseProfile(from);
        return error;
    }
    CMWorldRef world = nullptr;
    error = NCWNewColorWorld(&world, from, to);
    // Both profiles are released as soon as the attempt to build the world is over, before its
    // error is looked at, so no later exit has to close them.
    CMCloseProfile(from);
    CMCloseProfile(to);
    if (error != noErr) {
        NSLog("NCWNewColorWorld error = %d", error);
        return error;
    }
    // The world is not disposed of here because the call does so itself.
    error = myCWMatchPixMap(world, pixMap ? *pixMap : nullptr);
    if (error != noErr)
        NSLog("myCWMatchPixMap error = %d", error);
    return error;
}

bool matchInputAndOutput(GWorldPtr gworld)
{
    const tColorSyncPrefs* prefs = getMyColorSyncPrefs();
    const tPrinterColorSyncPrefs* printer = CurrentPrinterRecord();
    // All conditions are tested before the status text appears or the pixels are locked, so a page
    // that is not to be matched costs nothing and changes nothing.
    if (!CS2_available() || !prefs->doUseColorMatching || !printer || !printer->useProfile || !gworld)
        return false;
    ShowStatus();
    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(gworld, &state);
    if (!pixMap)
        return false;
    const OSErr error = MyMatchBitmap(pixMap, prefs->scannerProfile, printer->profile);
    // Restored after a failed match as well; the result is looked at only afterwards.
    mySetPixelsState(pixMap, state);
    return error == noErr;
}

bool matchImageToMonitorProof(GWorldPtr gworld)
{
    if (!getMyColorSyncPrefs()->useMonitorProfile)
        return false;
    return matchInputAndOutput(gworld);
}

// `source` stays open and belongs to the caller; only the sRGB profile opened here is closed. If
// there is no sRGB profile, the operator hears a beep and the original error is replaced by
// cmProfileNotFound.
OSErr myMatchBitmapTEST(PixMap** pixMap, CMProfileRef source)
{
    CMProfileRef sRGB = nullptr;
    if (CMGetDefaultProfileBySpace(cmSRGBData, &sRGB) != noErr) {
        SysBeep(1);
        return cmProfileNotFound;
    }
    CMWorldRef world = nullptr;
    const OSErr error = NCWNewColorWorld(&world, source, sRGB);
    CMCloseProfile(sRGB);
    if (error != noErr)
        return error;
    return myCWMatchPixMap(world, pixMap ? *pixMap : nullptr);
}

OSErr myMatchBitmap2(PixMap** pixMap, CMProfileRef source)
{
    return myMatchBitmapTEST(pixMap, source);
}

// The profile is opened from the handle's bytes just for this match and closed again. A profile
// that cannot be opened is logged and leaves the pixels as they were, and the pixel state is
// restored on both paths.
bool applyProfile(GWorldPtr gworld, char** embeddedProfile)
{
    if (!getMyColorSyncPrefs()->applyEmbeddedProfile || !CS2_available() || !gworld)
        return false;
    ShowStatus();
    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(gworld, &state);
    if (!pixMap)
        return false;
    CMProfileLocation location;
    location.locType = cmHandleBasedProfile;
    location.u.handleLoc.h = embeddedProfile;
    CMProfileRef embedded = nullptr;
    OSErr error = CMOpenProfile(&embedded, &location);
    if (error == noErr) {
        error = myMatchBitmapTEST(pixMap, embedded);
        CMCloseProfile(embedded);
    } else {
        NSLog("the embedded profile cannot be opened (error %d)", error);
    }
    mySetPixelsState(pixMap, state);
    return error == noErr;
}
