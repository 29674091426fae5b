/*
 * Keeps junk and exclusion masks as archived shape lists in 'Pref' resources of an image's
 * resource fork, and draws them into offscreen worlds. Reading copies the resource bytes out and
 * closes the file before they are decoded, while copying a mask and saving the default set move
 * the raw bytes without decoding them. For rendering, the list is decoded and each entry goes to a
 * QuickDraw routine for rectangles and ovals or to a Core Graphics fill for free forms. A junk
 * mask is white shapes on black, an exclusion mask black shapes on white. QuickDraw shapes land in
 * the current port, so the target has to be made current first.
 */
#include "chromakey/JunkMasks.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/ResourceHelpers.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"

#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/GeometryStrings.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

ArchivedObject fMasterArray;
ArchivedObject fPathArray;

namespace {

constexpr OSType kPrefType = MakeOSType("Pref");
constexpr float kMinCoordinate = -32768.0f;
constexpr float kMaxCoordinate = 32767.0f;

const QString kJunkMaskDefaultsKey = QStringLiteral("junkMaskSettings");
const QString kExclusionMaskDefaultsKey = QStringLiteral("exclusionMaskSettings");

// Governs only the junk mask's part of the default set; the exclusion mask is saved and restored
// regardless.
bool JunkMaskDefaultsOn()
{
    return getMyNewOneUpPrefs()->readAndSaveJunkMask != 0;
}

// A file object for the image with the given resource-fork permission
// (the data fork is opened for reading), or null when it cannot be specified.
bool OpenImage(TFile& file, const FSSpec& image, SInt8 rsrcPermission, bool usesDataFork = true)
{
    // On true the file is open and the caller has to close it; on false there is nothing to close.
    if (file.Specify(image) != noErr)
        return false;
    file.SetUsesDataFork(usesDataFork);
    file.SetUsesRsrcFork(true);
    file.SetPermissions(fsRdPerm, rsrcPermission);
    return file.OpenFile() == noErr;
}

// The bytes of 'Pref' `id` of the open file's own fork; false when absent.
bool ReadOpenResource(short id, QByteArray& bytes)
{
    // Get1Resource searches the current resource file only, so a resource with the same number in
    // another open file is not taken for the mask.
    Handle h = Get1Resource(kPrefType, id);
    if (h == nullptr)
        return false;
    const Size size = GetHandleSize(h);
    // The bytes are copied out of the handle, because the handle goes away with the file. A
    // resource of size 0 gives an empty array that is not null, and still counts as found.
    bytes = size > 0 ? QByteArray(*h, qsizetype(size)) : QByteArray("");
    return true;
}

// Reading a mask: the resource copied whole, the file closed. `opened`
// tells whether the file could be opened at all.
bool ReadMaskResource(const FSSpec& image, short id, QByteArray& bytes, bool* opened = nullptr)
{
    TFile file;
    const bool open = OpenImage(file, image, fsRdPerm);
    // Lets a caller tell an image that cannot be opened from one that has no mask;
    // SaveMaskAsDefault treats the two differently.
    if (opened)
        *opened = open;
    if (!open)
        return false;
    const bool found = ReadOpenResource(id, bytes);
    file.CloseFile();
    return found;
}

bool ReadMaskShapeList(const FSSpec& image, short id, ArchivedObject& shapeList)
{
    // When the resource is missing, shapeList keeps its old contents; when the bytes cannot be
    // decoded, it comes back empty.
    QByteArray bytes;
    if (!ReadMaskResource(image, id, bytes))
        return false;
    return UnarchiveMaskShapeList(bytes, shapeList);
}

bool HasMaskResource(const FSSpec& image, short id)
{
    TFile file;
    if (!OpenImage(file, image, fsRdPerm))
        return false;
    const bool found = Get1Resource(kPrefType, id) != nullptr;
    file.CloseFile();
    return found;
}

// Stores `bytes` as 'Pref' `id` named `name` in the current resource file,
// replacing what was there.
void StoreResource(const QByteArray& bytes, short id, const char* name)
{
    // The caller makes the right file current with UseResource first, as nothing here names the
    // file. A failure is only logged, so callers cannot learn of it.
    Handle h = nullptr;
    if (PtrToHand(bytes.constData(), &h, Size(bytes.size())) != noErr || h == nullptr) {
        NSLog("could not make a handle of %lld bytes for resource %d", static_cast<long long>(bytes.size()), id);
        return;
    }
    SaveHandle(h, id, CStr255_AC(name), kPrefType);
    // The handle made above still belongs to this function after SaveHandle.
    DisposeHandle(h);
}

// Writes `bytes` as the image's 'Pref' `id`, opening the file as it is.
void WriteMaskResource(const FSSpec& image, short id, const QByteArray& bytes, const char* name)
{
    TFile file;
    if (!OpenImage(file, image, fsRdWrPerm))
        return;
    // Without this the mask could go into whichever resource file happened to be current.
    file.UseResource();
    StoreResource(bytes, id, name);
    if (const OSErr closeErr = file.CloseFile())
        NSLog("could not write mask resource %d error = %d", id, int(closeErr));
}

// A stored coordinate times the scale, truncated toward zero and kept in the
// 16-bit coordinate range.
short ToCoordinate(double value)
{
    // The range is tested before the cast, because converting an out-of-range double to short is
    // undefined. So 40000 gives 32767 and -3.7 gives -3. NaN would pass both tests, which is why
    // EntryRect turns away values that are not finite.
    if (value <= double(kMinCoordinate))
        return SInt16(-32768);
    if (value >= double(kMaxCoordinate))
        return SInt16(32767);
    return static_cast<short>(std::trunc(value));
}

// The first element names the kind and the strings after it hold the geometry.
bool IsFreeForm(const ArchivedObject& entry)
{
    return entry.at(0).toString() == QLatin1String("freeForm");
}

// The pixel rectangle of a rectangle or oval entry; false for an entry to
// skip (too short, no rectangle string, coordinates not finite).
bool EntryRect(const ArchivedObject& entry, float scale, Rect& r)
{
    if (entry.count() < 2 || !entry.at(1).isString() || !std::isfinite(scale))
        return false;
    const NSRect f = NSRectFromString(entry.at(1).toString());
    // The far edges are summed before truncation: x 1.5 with width 2.5 gives a right edge of 4,
    // where truncating each part first would give 3.
    const float right = f.origin.x + f.size.width;
    const float bottom = f.origin.y + f.size.height;
    if (!std::isfinite(f.origin.x) || !std::isfinite(f.origin.y) || !std::isfinite(right) || !std::isfinite(bottom))
        return false;
    // Truncates twice, before and after scaling: a stored 3.9 at scale 2 becomes 3 and then 6, not
    // 7. Changing the order would move mask edges by a pixel or more.
    auto scaled = [scale](float stored) {
        const short whole = ToCoordinate(stored);
        return ToCoordinate(float(whole) * scale);
    };
    r.left = scaled(f.origin.x);
    r.top = scaled(f.origin.y);
    r.right = scaled(right);
    r.bottom = scaled(bottom);
    return true;
}

// The scaled vertices of a free-form entry (y up from the bottom edge);
// false for an entry to skip.
bool EntryVertices(const ArchivedObject& entry, float scale, std::vector<CGPoint>& points)
{
    if (entry.count() < 2 || !std::isfinite(scale))
        return false;
    // One bad vertex rejects the whole polygon, since leaving it out would change the outline.
    // Points already added stay in the vector, so the caller must not use them after false.
    for (std::size_t i = 1; i < entry.count(); ++i) {
        if (!entry.at(i).isString())
            return false;
        const NSRect v = NSRectFromString(entry.at(i).toString());
        if (!std::isfinite(v.origin.x) || !std::isfinite(v.origin.y))
            return false;
        // Vertices keep their fractions, unlike rectangle edges, and only the origin of each
        // stored rectangle string is used. Clamping after the multiplication also catches a
        // product that overflowed to infinity.
        const float x = std::clamp(v.origin.x * scale, kMinCoordinate, kMaxCoordinate);
        const float y = std::clamp(v.origin.y * scale, kMinCoordinate, kMaxCoordinate);
        points.push_back({ x, y });
    }
    return true;
}

void DrawShape(const ArchivedObject* entry, float scale, bool exclusion)
{
    if (entry == nullptr)
        return;
    Rect r {};
    if (!EntryRect(*entry, scale, r))
        return;
    // Any other kind that reaches this point is drawn as an oval.
    const bool rectangle = entry->at(0).toString() == QLatin1String("rectangle");
    if (exclusion) {
        ForeColor(blackColor);
        if (rectangle)
            PaintRect(&r);
        else
            PaintOval(&r);
    } else {
        // The erase calls fill with the port's background colour, which RenderJunkMask has set to
        // white.
        if (rectangle)
            EraseRect(&r);
        else
            EraseOval(&r);
    }
}

void FillPath(GWorldPtr world, const ArchivedObject* entry, float scale, bool exclusion)
{
    if (world == nullptr || entry == nullptr)
        return;
    std::vector<CGPoint> points;
    if (!EntryVertices(*entry, scale, points) || points.empty())
        return;
    // The context has its origin at the bottom left, as the stored vertices do, so no flip is
    // needed.
    CGContextRef context = nullptr;
    if (QDBeginCGContext(world, &context) != noErr || context == nullptr)
        return;
    if (exclusion)
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    else
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, points.front().x, points.front().y);
    // With fewer than three vertices the loop adds too few edges to enclose an area, and the fill
    // paints nothing.
    for (std::size_t i = 1; i < points.size(); ++i)
        CGContextAddLineToPoint(context, points[i].x, points[i].y);
    CGContextClosePath(context);
    CGContextFillPath(context);
    // Pairs with QDBeginCGContext; the returns above come before a context exists, so they have
    // none to end.
    QDEndCGContext(world, &context);
}

// Draws every mutable-array entry of the list into `world` (the current
// port), in order.
void DrawShapeList(GWorldPtr world, const ArchivedObject& shapeList, float scale, bool exclusion)
{
    // The world has to be the current port as well as the argument: the path routines draw through
    // the argument, the shape routines ignore it and use the port.
    for (const ArchivedObject& entry : shapeList.elements) {
        if (!entry.isMutableArray())
            continue;
        if (IsFreeForm(entry)) {
            if (exclusion)
                drawArrayAsPathToOffscreenForExclusionMask(world, &entry, scale);
            else
                drawArrayAsPathToOffscreen(world, &entry, scale);
        } else {
            if (exclusion)
                drawArrayAsShapeToOffscreenForExclusionMask(world, &entry, scale);
            else
                drawArrayAsShapeToOffscreen(world, &entry, scale);
        }
    }
}

GWorldPtr RenderJunkMask(GWorldPtr like, const FSSpec& image, float scale)
{
    if (like == nullptr)
        return nullptr;
    ArchivedObject shapeList;
    // Read before the world is made, so an image without a mask costs no allocation and leaves
    // nothing to dispose of. A stored list with no entries is not a failure: it gives a mask that
    // is black all over.
    if (!ReadMaskShapeList(image, kJunkMaskResourceID, shapeList))
        return nullptr;
    Rect bounds {};
    GetPortBounds(like, &bounds);
    GWorldPtr mask = myNewGWorld(&bounds); // 32 bits, protected; reports a failure itself
    if (mask == nullptr)
        return nullptr;
    // The caller's port and device are put back at the end, so rendering does not redirect its
    // later drawing.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(mask, nullptr);
    ForeColor(blackColor);
    BackColor(whiteColor);
    PaintRect(&bounds);
    DrawShapeList(mask, shapeList, scale, false);
    SetGWorld(savedPort, savedDevice);
    // The caller owns the returned world and disposes of it, as
    // copyJunkMaskToAlphaChannelOffscreen does.
    return mask;
}

} // namespace

// ---- The stored form ------------------------------------------------------------

KeyedArchiveLimits MaskArchiveLimits()
{
    // The bounds handed to the unarchiver for mask data: 1048576 bytes, 16 levels of nesting,
    // 100000 objects. A mask consists of arrays and strings, so no other classes are listed.
    KeyedArchiveLimits limits;
    limits.maxBytes = 1024 * 1024;
    limits.maxDepth = 16;
    limits.maxObjects = 100000;
    limits.allowedClasses = { QStringLiteral("NSArray"), QStringLiteral("NSMutableArray"), QStringLiteral("NSString"),
                              QStringLiteral("NSMutableString") };
    return limits;
}

QByteArray ArchiveMaskShapeList(const ArchivedObject& shapeList)
{
    return ArchivedDataWithRootObject(shapeList);
}

bool UnarchiveMaskShapeList(const QByteArray& bytes, ArchivedObject& shapeList)
{
    // Decoding goes into a local first, so shapeList receives either a complete array or an empty
    // object, never a partial result.
    ArchivedObject root;
    if (!UnarchiveObjectWithData(bytes, MaskArchiveLimits(), root) || !root.isArray()) {
        shapeList = ArchivedObject();
        return false;
    }
    shapeList = std::move(root);
    return true;
}

// ---- Existence, removal, copies ------------------------------------------------------

bool hasExternalMask(FSSpec file)
{
    TFile object;
    // An image that cannot be opened is reported as having no mask.
    if (!OpenImage(object, file, fsRdPerm))
        return false;
    const bool found = Get1Resource(kPrefType, kJunkMaskResourceID) != nullptr;
    object.CloseFile();
    myCheckResError(ResError());
    return found;
}

bool hasExclusionMask(FSSpec file)
{
    return HasMaskResource(file, kExclusionMaskResourceID);
}

void removeObjectResource(FSSpec file, short id)
{
    TFile object;
    if (!OpenImage(object, file, fsRdWrPerm))
        return;
    object.UseResource();
    if (Handle h = Get1Resource(kPrefType, id)) {
        // Once RemoveResource succeeds, the handle is ordinary memory and needs DisposeHandle. If
        // it fails, the handle still belongs to the resource map and has to be released as a
        // resource instead.
        RemoveResource(h);
        if (ResError() == noErr) {
            DisposeHandle(h);
        } else {
            NSLog("RemoveResource theID = %d error = %d", id, int(ResError()));
            ReleaseResource(h);
        }
    }
    object.CloseFile();
}

void copyMaskFromSrcToDstFile(FSSpec src, FSSpec dst, short id)
{
    QByteArray bytes;
    {
        // The inner block finishes with the source before the destination is touched, so the two
        // are never open together. If the source has no mask, the function returns and the
        // destination keeps its own.
        TFile source;
        if (!OpenImage(source, src, fsRdPerm, false)) {
            NSLog("could not open mask srcFile to copy from");
            return;
        }
        const bool found = ReadOpenResource(id, bytes);
        // Fetched before CloseFile, because closing makes Resource Manager calls that overwrite
        // the error.
        const OSErr err = ResError();
        source.CloseFile();
        if (!found) {
            NSLog("could not get mask resource from srcFile error = %d", int(err));
            return;
        }
    }
    TFile destination;
    OSErr specifyErr = destination.Specify(dst);
    if (specifyErr == noErr && !destination.FileExists())
        specifyErr = fnfErr; // a mask is never the start of a new file
    if (specifyErr != noErr) {
        NSLog("could not open destination file error = %d", int(specifyErr));
        return;
    }
    destination.ReadFinderInfo(); // a new fork keeps the file's type and creator
    // Lets a mask be copied to an image that never had a resource fork; WriteMaskResource has no
    // such step.
    destination.CreateRsrcFork(); // dupFNErr when it has one already
    destination.SetUsesRsrcFork(true);
    destination.SetPermissions(fsRdPerm, fsRdWrPerm);
    const OSErr openErr = destination.OpenFile();
    if (openErr != noErr) {
        NSLog("could not open destination file error = %d", int(openErr));
        return;
    }
    destination.UseResource();
    StoreResource(bytes, id, "mask");
    if (const OSErr closeErr = destination.CloseFile())
        NSLog("could not write mask resource %d into destination file error = %d", id, int(closeErr));
}

short saveCurrentExclusionMaskSettingsFromFileToFile(FSSpec src, FSSpec dst)
{
    QByteArray bytes;
    // A source without an exclusion mask leaves the destination's mask in place. The result is 1
    // whether or not anything was copied.
    if (ReadMaskResource(src, kExclusionMaskResourceID, bytes))
        WriteMaskResource(dst, kExclusionMaskResourceID, bytes, "Exlusion Mask");
    return 1;
}

// ---- The default set --------------------------------------------------------------

namespace {

void SaveMaskAsDefault(const FSSpec& image, short id, const QString& key)
{
    QByteArray bytes;
    bool opened = false;
    const bool found = ReadMaskResource(image, id, bytes, &opened);
    // An image that could not be opened says nothing about its mask, so the stored default stays.
    if (!opened)
        return;
    if (found) {
        WriteToMyUserDefaults(PlistValue(bytes), key, true);
    } else {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // "No mask" is stored as a missing key, which RestoreMaskFromDefault turns back into
        // removing the mask from the image.
        defaults.removeObjectForKey(key);
        defaults.synchronize();
    }
}

void RestoreMaskFromDefault(const FSSpec& image, short id, const QString& key, const char* name)
{
    const PlistValue stored = ReadFromMyUserDefaults(key);
    // Data replaces the image's mask and a missing key removes it; a value of another type leaves
    // the image alone.
    if (stored.isData())
        WriteMaskResource(image, id, stored.toData(), name);
    else if (stored.isNull())
        removeObjectResource(image, id);
}

} // namespace

short saveCurrentImageSettingsToFactoryDefault(FSSpec image)
{
    SaveMaskAsDefault(image, kExclusionMaskResourceID, kExclusionMaskDefaultsKey);
    if (JunkMaskDefaultsOn())
        SaveMaskAsDefault(image, kJunkMaskResourceID, kJunkMaskDefaultsKey);
    return 1;
}

void readFromDefaultAndSaveToImage(FSSpec image)
{
    RestoreMaskFromDefault(image, kExclusionMaskResourceID, kExclusionMaskDefaultsKey, "Exclusion mask");
    if (JunkMaskDefaultsOn())
        RestoreMaskFromDefault(image, kJunkMaskResourceID, kJunkMaskDefaultsKey, "Junk mask");
}

// ---- Rendering --------------------------------------------------------------------

GWorldPtr getNewJunkMaskOffscreen(GWorldPtr like, FSSpec image, float scale)
{
    return RenderJunkMask(like, image, scale);
}

void copyJunkMaskToAlphaChannelOffscreen(GWorldPtr target, FSSpec image, float scale)
{
    // The target serves as the size pattern here and is cleared only once the mask exists, so an
    // image without a mask leaves it unchanged.
    GWorldPtr mask = RenderJunkMask(target, image, scale);
    if (mask == nullptr)
        return;
    myClearOffscreen(target);
    myCopyMaskGworldToAlphaChannel(target, mask);
    myDisposeGWorld(mask, false);
}

void copyExclusionMaskToOffscreen(GWorldPtr target, FSSpec image, float scale)
{
    if (target == nullptr)
        return;
    ArchivedObject shapeList;
    // Returning before the port is switched leaves both the target and the current port as they
    // were.
    if (!ReadMaskShapeList(image, kExclusionMaskResourceID, shapeList))
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(target, nullptr);
    Rect bounds {};
    GetPortBounds(target, &bounds);
    // EraseRect fills with the background colour, so white has to be set first; the shapes then go
    // in black. At scale 0.5 a stored rectangle from 100 to 201 covers 50 to 100.
    BackColor(whiteColor);
    EraseRect(&bounds);
    DrawShapeList(target, shapeList, scale, true);
    SetGWorld(savedPort, savedDevice);
}

void drawArrayAsShapeToOffscreen(GWorldPtr, const ArchivedObject* entry, float scale)
{
    // Draws into the current port, whichever world is passed.
    DrawShape(entry, scale, false);
}

void drawArrayAsPathToOffscreen(GWorldPtr world, const ArchivedObject* entry, float scale)
{
    FillPath(world, entry, scale, false);
}

void drawArrayAsShapeToOffscreenForExclusionMask(GWorldPtr, const ArchivedObject* entry, float scale)
{
    DrawShape(entry, scale, true);
}

void drawArrayAsPathToOffscreenForExclusionMask(GWorldPtr world, const ArchivedObject* entry, float scale)
{
    FillPath(world, entry, scale, true);
}

bool readMaskShapeList(FSSpec image, short id, ArchivedObject& shapeList)
{
    return ReadMaskShapeList(image, id, shapeList);
}

OSErr writeMaskShapeList(FSSpec image, short id, const ArchivedObject& shapeList, const char* name)
{
    TFile file;
    // Opens the file step by step instead of through OpenImage, so that the error code can be
    // returned. That code covers specifying and opening; trouble while storing or closing goes to
    // the log only.
    OSErr err = file.Specify(image);
    if (err == noErr) {
        file.SetUsesDataFork(true);
        file.SetUsesRsrcFork(true);
        file.SetPermissions(fsRdPerm, fsRdWrPerm);
        err = file.OpenFile();
    }
    if (err != noErr)
        return err;
    file.UseResource();
    StoreResource(ArchiveMaskShapeList(shapeList), id, name);
    if (const OSErr closeErr = file.CloseFile())
        NSLog("could not write mask resource %d error = %d", id, int(closeErr));
    return noErr;
}
