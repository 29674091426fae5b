// The QuickTime readers over the platform's graphics importers.

#include "imaging/QuickTimeReading.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "files/TFile.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "graphics/Pictures.h"
#include "imaging/ImageScaling.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/PictureWriting.h"
#include "imaging/ReadingColor.h"
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "imaging/ThumbnailSize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Closes the importer on every path.
class Importer {
public:
    // Both installers run before the importer is opened, so each reader that builds an Importer
    // has the CMYK conversion in place before it decodes. The CMYK one registers itself once, so
    // repeated construction costs little.
    explicit Importer(const FSSpec& fileSpec)
    {
        InstallReaderScaler();
        InstallProfileCMYKConversion();
        // Without QuickTime the lookup is skipped and the member keeps its null. A failed lookup
        // resets it to null too, so operator bool reports failure and the destructor has nothing
        // to close.
        if (IsQuickTimeAvail(nullptr) && GetGraphicsImporterForFile(&fileSpec, &fImporter) != noErr)
            fImporter = nullptr;
    }
    ~Importer()
    {
        if (fImporter)
            CloseComponent(fImporter);
    }
    // Copying is deleted because two owners would close the same component twice.
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    GraphicsImportComponent get() const { return fImporter; }
    explicit operator bool() const { return fImporter != nullptr; }

private:
    GraphicsImportComponent fImporter { nullptr };
};

// The depth and horizontal resolution of the importer's image description.
bool ReadDescription(GraphicsImportComponent importer, SInt16& depth, Fixed& hRes)
{
    ImageDescriptionHandle desc = nullptr;
    if (GraphicsImportGetImageDescription(importer, &desc) != noErr || !desc)
        return false;
    depth = (*desc)->depth;
    hRes = (*desc)->hRes;
    // The description is a handle handed over to the caller; both fields are copied out before it
    // is disposed.
    DisposeHandle(reinterpret_cast<Handle>(desc));
    return true;
}

// Steps 4 to 6: a protected world of `bounds`, the importer drawing into it
// (scaled), alpha cleared for an image without it. Null on failure.
GWorldPtr DrawIntoNewWorld(GraphicsImportComponent importer, Rect bounds, SInt16 depth, bool forceLock)
{
    GWorldPtr world = myNewGWorld(&bounds);
    if (!world)
        return nullptr;
    // The world is locked or protected before the importer gets it and stays that way on return.
    // The thumbnail picture reader asks for ForceLockGWorld, the other callers for
    // protectTheGworld.
    if (forceLock)
        ForceLockGWorld(world);
    else
        protectTheGworld(world);
    // The target world and the rectangle must be set before the draw. A rectangle smaller than the
    // natural bounds is what makes the importer scale. The first call that fails stops the chain,
    // and the world is disposed here since no caller has seen it yet.
    if (GraphicsImportSetGWorld(importer, world, nullptr) != noErr
        || GraphicsImportSetBoundsRect(importer, &bounds) != noErr || GraphicsImportDraw(importer) != noErr)
        return myDisposeGWorld(world, false);
    if (depth == 24)
        myClearOffscreen(world);
    return world;
}

// The importer path of the two preference-dependent readers.
GWorldPtr ReadThroughImporter(const FSSpec& fileSpec, short reduction, CPoint_AC& fullSize)
{
    Importer importer(fileSpec);
    if (!importer)
        return nullptr;
    SInt16 depth = 0;
    Fixed hRes = 0;
    // The result can be ignored: depth keeps its 0 and the image is still read.
    ReadDescription(importer.get(), depth, hRes);
    Rect bounds;
    if (GraphicsImportGetNaturalBounds(importer.get(), &bounds) != noErr)
        return nullptr;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    // A reduction of 8 is a request for the thumbnail rule, not a division by 8. With a thumbnail
    // size of 100 x 100, a 1000 x 600 image has ratios 10 and 6; the smaller less one gives 5, so
    // it is read at 200 x 120. At 150 x 150 the ratio 1.5 truncates to 0 and is raised to 1.
    if (reduction == 8) {
        // The factor that brings the image nearest the thumbnail size. An
        // image under twice that size would give 0 or less: it is read at
        // full size.
        const CPoint_AC thumbnail = getThumbnailSize();
        const float ratioW = thumbnail.h > 0 ? float(width) / float(thumbnail.h) : 1.0f;
        const float ratioH = thumbnail.v > 0 ? float(height) / float(thumbnail.v) : 1.0f;
        reduction = static_cast<short>(std::max(1.0f, std::trunc(std::min(ratioW, ratioH) - 1.0f)));
    }
    // Guards the divisions below against a zero or negative factor from the caller.
    if (reduction < 1)
        reduction = 1;
    // Taken before the bounds are divided, so the caller gets the unreduced size.
    fullSize = CPoint_AC(static_cast<short>(width), static_cast<short>(height));
    bounds.right = static_cast<short>(bounds.right / reduction);
    bounds.bottom = static_cast<short>(bounds.bottom / reduction);
    // The importer draws the file's samples as they are: a profile embedded
    // in the file is matched here, as the full-size reader with a resolution
    // does.
    GWorldPtr world = DrawIntoNewWorld(importer.get(), bounds, depth, false);
    if (world)
        applyEmbeddedProfile(importer.get(), world);
    return world;
}

} // namespace

bool IsQuickTimeAvail(long* version)
{
    long response = 0;
    if (Gestalt(gestaltQuickTime, &response) != noErr)
        return false;
    if (version)
        *version = response;
    return true;
}

void CheckIfQuickTimeInstalled()
{
    if (IsQuickTimeAvail(nullptr))
        return;
    SysBeep(30);
    SysBeep(30);
    DisplayNormalMessage("Warning: QuickTime is NOT Installed\xC9\r\rNOT All Features Will Work Properly!");
}

// Only finds and opens an importer, then closes it as the object goes out of scope. No pixels are
// decoded, so a true result does not promise that a later draw succeeds.
bool isValidQTFile(FSSpec fileSpec)
{
    Importer importer(fileSpec);
    return static_cast<bool>(importer);
}

bool isValidFile(TFile* file)
{
    return file && isValidQTFile(file->GetFileSpec());
}

GWorldPtr getGWorldFromFileSpec(FSSpec fileSpec, short& dpi)
{
    Importer importer(fileSpec);
    if (!importer)
        return nullptr;
    SInt16 depth = 0;
    Fixed hRes = 0;
    // The resolution is 16.16 fixed point, so the shift drops the fraction: 72.5 becomes 72.
    // Without a description `dpi` keeps the caller's value.
    if (ReadDescription(importer.get(), depth, hRes))
        dpi = static_cast<short>(hRes >> 16);
    Rect bounds;
    const OSErr err = GraphicsImportGetNaturalBounds(importer.get(), &bounds);
    // A failure to get the bounds is shown to the user here, unlike in the other readers, which
    // return null silently at this step.
    if (err != noErr) {
        char text[96];
        std::snprintf(text, sizeof text, "An error occured trying to read this file, error code = %d", err);
        DisplayNormalMessage(text);
        return nullptr;
    }
    GWorldPtr world = DrawIntoNewWorld(importer.get(), bounds, depth, false);
    if (world)
        applyEmbeddedProfile(importer.get(), world);
    return world;
}

GWorldPtr getGWorldFromFileSpec(FSSpec fileSpec)
{
    CPoint_AC fullSize;
    return getGWorldFromFileSpec(fileSpec, 1, fullSize);
}

// The preference selects the path, and the two paths treat a reduction of 8 differently: the
// importer path applies the thumbnail rule, the picture path divides by 8.
GWorldPtr getGWorldFromFileSpec(FSSpec fileSpec, short reduction, CPoint_AC& fullSize)
{
    if (!ReadersApplyEmbeddedProfile())
        return getGWorldFromFileSpecWithoutColorsyncProfile(fileSpec, reduction, fullSize);
    return ReadThroughImporter(fileSpec, reduction, fullSize);
}

GWorldPtr getGWorldFromFileSpecWithoutColorsyncProfile(FSSpec fileSpec, short reduction, CPoint_AC& fullSize)
{
    PicHandle picture = getPicHandleFromFileSpec(fileSpec);
    if (!picture)
        return nullptr;
    PictInfo info {};
    GWorldPtr world = nullptr;
    // If the picture can't be examined, `fullSize` is left untouched and null is returned, but the
    // picture is still released below.
    if (GetPictInfo(picture, &info, 0, 0, 0, 0) == noErr) {
        if (reduction < 1)
            reduction = 1;
        Rect rect = info.sourceRect;
        fullSize = CPoint_AC(static_cast<short>(rect.right - rect.left), static_cast<short>(rect.bottom - rect.top));
        rect.right = static_cast<short>(rect.right / reduction);
        rect.bottom = static_cast<short>(rect.bottom / reduction);
        world = myNewGWorld(&rect);
        // Drawing can fail in two ways, by the returned code or by the error PictureError holds,
        // and either one discards the world.
        if (world && (myDrawPicture(world, picture, &rect) != 0 || PictureError() != noErr))
            world = myDisposeGWorld(world, false);
    }
    // The picture belongs to this function and is no longer needed once it has been drawn.
    KillPicture(picture);
    return world;
}

GWorldPtr ReadFileNew(FSSpec* fileSpec)
{
    if (!fileSpec)
        return nullptr;
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, 9003, CStr255_AC("Loading Image\xC9"), 0);
        gProgressIndicator->SetText1(CStr255_AC(fileSpec->name));
    }
    GWorldPtr world = getGWorldFromFileSpec(*fileSpec);
    // Stopped before the result is looked at, so the indicator also ends when reading failed.
    if (gProgressIndicator)
        gProgressIndicator->Stop();
    // The importer path has already protected its world, but the picture path has not; this covers
    // both.
    if (world)
        protectTheGworld(world);
    return world;
}

// On success the caller owns the picture and must release it. Running out of memory is the one
// failure reported to the user; the others just return null.
PicHandle getPicHandleFromFileSpec(FSSpec fileSpec)
{
    Importer importer(fileSpec);
    if (!importer)
        return nullptr;
    PicHandle picture = nullptr;
    const OSErr err = GraphicsImportGetAsPicture(importer.get(), &picture);
    if (err == memFullErr)
        DisplayNormalMessage("Not enough memory available to load image\xC9");
    return err == noErr ? picture : nullptr;
}

PicHandle getScaledPicHandleFromFileSpec(FSSpec fileSpec)
{
    Importer importer(fileSpec);
    if (!importer)
        return nullptr;
    SInt16 depth = 0;
    Fixed hRes = 0;
    ReadDescription(importer.get(), depth, hRes);
    Rect natural;
    if (GraphicsImportGetNaturalBounds(importer.get(), &natural) != noErr)
        return nullptr;
    const int width = natural.right - natural.left;
    const int height = natural.bottom - natural.top;
    // Rules out a division by zero in the ratio below.
    if (width <= 0 || height <= 0)
        return nullptr;
    const float ratio = float(width) / float(height);
    Rect bounds { 0, 0, 128, 128 };
    // The longer side stays 128 and the other follows the ratio. A 300 x 200 image has ratio 1.5,
    // so its height is 85.33, cut to 85 and raised to the even 86. A 200 x 400 image has ratio 0.5
    // and becomes 64 wide; a square one stays 128 x 128.
    if (width > height) {
        bounds.bottom = static_cast<short>(std::trunc(128.0f / ratio));
        if (bounds.bottom & 1)
            ++bounds.bottom;
    } else {
        bounds.right = static_cast<short>(std::trunc(128.0f * ratio));
    }
    GWorldPtr world = DrawIntoNewWorld(importer.get(), bounds, depth, true);
    if (!world)
        return nullptr;
    PicHandle picture = Offscreen2PicHandle(world, 72);
    // The world was only a canvas for the picture and is disposed whether or not the picture was
    // made.
    myDisposeGWorld(world, false);
    return picture;
}

PicHandle getTNGWorldFromFileSpec(FSSpec fileSpec)
{
    Importer importer(fileSpec);
    // The importer must be switched to the thumbnail before the picture is taken, or the main
    // image would be returned. A file without a stored thumbnail fails here and gives null.
    if (!importer || GraphicsImportSetImageIndexToThumbnail(importer.get()) != noErr)
        return nullptr;
    PicHandle picture = nullptr;
    if (GraphicsImportGetAsPicture(importer.get(), &picture) != noErr)
        return nullptr;
    return picture;
}

void applyEmbeddedProfile(GraphicsImportComponent importer, GWorldPtr world)
{
    // The preference is tested here, so readers can call this after any successful draw.
    if (!importer || !world || !ReadersApplyEmbeddedProfile())
        return;
    Handle profile = nullptr;
    if (GraphicsImportGetColorSyncProfile(importer, &profile) != noErr || !profile)
        return;
    MatchWorldFromEmbeddedProfile(world, profile);
    // The importer hands over a new handle, released here once the world has been matched.
    DisposeHandle(profile);
}
