/*
 * Turns a foreground and a background world into maps, keys them through PBSetup and writes the
 * composite or matte into an output world. The usual path is Initialize or InitializeNew, then
 * SetParameters and SetDoExclusionMask, then DisplayImage, which runs a keying pass only while
 * fReshaped is set and refills the output world either way. The keyed map is what a pass leaves
 * behind, and composite and matte rows are derived from it on demand in shownRows. Map sizes all
 * follow fPixelCount, so the image size has to be set before allocating, and the conversions
 * refuse a world of another size.
 */
#include "chromakey/ShellKeyMgr.h"
#include "base/CLocaleText.h"

#include "chromakey/JunkMasks.h"
#include "chromakey/PrintKeying.h"

#include "foundation/MemoryUtilities.h"
#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "imaging/Offscreen.h"
#include "imaging/RowBands.h"
#include "prefs/PreviewPrefs.h"

#include "keyer/Composite.h"
#include "keyer/KeyBands.h"
#include "keyer/Histogram.h"
#include "keyer/KeyPass.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"

#include "base/HugePages.h"
#include "base/MacMemory.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// Read in runKeyingPass only: when false the engine gets zeros for a pass, while the manager keeps
// its own defocus, inward and shrink values for the next one.
bool gUseDefocus = true;

namespace {

// The object is built at the first call, so the sources can be set or asked for during static
// initialisation, whatever order the program's files start in.
KeyManagerSources& Sources()
{
    static KeyManagerSources sources;
    return sources;
}

// The width and height of a world's port rectangle (ints: a rectangle may be
// wider than a manager can key).
void portSize(GWorldPtr world, int& width, int& height)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    width = int(bounds.right) - int(bounds.left);
    height = int(bounds.bottom) - int(bounds.top);
}

// Saves the current port and device and restores them when it goes.
class SavedGWorld {
public:
    SavedGWorld() { GetGWorld(&fPort, &fDevice); }
    ~SavedGWorld() { SetGWorld(fPort, fDevice); }
    SavedGWorld(const SavedGWorld&) = delete;
    SavedGWorld& operator=(const SavedGWorld&) = delete;

private:
    CGrafPtr fPort { nullptr };
    GDHandle fDevice { nullptr };
};

// Locked pixel access to one world for the length of a conversion.
class LockedWorld {
public:
    explicit LockedWorld(GWorldPtr world)
    {
        fInfo.theGworld = world;
        fLocked = getMyGworldInfo(&fInfo);
    }
    ~LockedWorld()
    {
        // The saved state is put back only when the lock was had, since it is getMyGworldInfo that
        // fills the info record.
        if (fLocked)
            mySetPixelsState(fInfo.pixMap, fInfo.savedState);
        checkMyMemError(MemError());
    }
    LockedWorld(const LockedWorld&) = delete;
    LockedWorld& operator=(const LockedWorld&) = delete;

    bool ok() const { return fLocked; }
    // The first byte (alpha) of pixel (h, v).
    unsigned char* pixel(int h, int v) const
    {
        // The offset is counted in pixels, not bytes, and uses the world's own row length, which
        // may exceed the port's width. With 100 pixels per row, pixel (3, 2) is 203 pixels in, or
        // 812 bytes.
        return reinterpret_cast<unsigned char*>(fInfo.baseAddr + std::ptrdiff_t(v) * fInfo.pixelsPerRow + h);
    }

private:
    theGworldInfoStruct fInfo {};
    bool fLocked { false };
};

// Every alpha byte 0xFF: the rotated drawing composes by alpha, and the
// QuickDraw drawing of the mask leaves alpha 0 (transparent).
void makeOpaque(GWorldPtr world)
{
    int width = 0, height = 0;
    portSize(world, width, height);
    const LockedWorld locked(world);
    if (!locked.ok())
        return;
    for (int v = 0; v < height; ++v) {
        unsigned char* p = locked.pixel(0, v);
        for (int h = 0; h < width; ++h, p += 4)
            p[0] = 0xFF;
    }
}

} // namespace

void setKeyManagerSources(KeyManagerSources sources)
{
    Sources() = std::move(sources);
}

bool keyingInPrintPreview()
{
    // The function object is tested first because calling an empty std::function throws.
    return Sources().isPrintPreview && Sources().isPrintPreview();
}

// ---- PBSetup ------------------------------------------------------------------

PBSetup::PBSetup()
{
    gen_axtable();
    pb_init();
}

void PBSetup::pb_init()
{
    // Each round calls pb_spillproc, which changes set 0's flag and copies it over the flags of
    // sets 1 and 2. Set 0 goes first and gains the float bit at the end of its round, so the later
    // rounds hand that bit on and all three sets finish with the same flag word.
    for (fixcoef& set : fSets)
        pb_init(&set);
    fDefocus = 0;
    fShrink = 0.0f;
    fInward = 0;
    fMargins = keymargins { 0, 0, 0, 0 };
    std::memset(fMaskShapes, 0, sizeof fMaskShapes);
    std::memset(fMaskShapes2, 0, sizeof fMaskShapes2);
    fMaskShapeCount = 0;
    fMaskShapeCount2 = 0;
    fSets[0].mask_shapes = 0;
    fSets[0].mask_shapes2 = 0;
}

void PBSetup::pb_init(fixcoef* set)
{
    initialize_data(set);
    // This works on set 0 and shares its flag, whichever record was passed. For a record outside
    // fSets only the float bit is added to the flag that initialize_data left.
    pb_spillproc(0);
    set->trans.r = set->trans.g = set->trans.b = 0x7FFF;
    set->flag |= kKeyFlagFloat;
    set->maskfilename[0] = 0;
    set->transfilename[0] = 0;
}

void PBSetup::set(const fixcoef* record)
{
    // The whole record is replaced, flag word included, but for set 0 alone. Sets 1 and 2 keep
    // their old flags until pb_spillproc or extmsk next shares set 0's.
    std::memcpy(static_cast<void*>(&fSets[0]), record, sizeof(fixcoef));
}

void PBSetup::get(fixcoef* record) const
{
    std::memcpy(static_cast<void*>(record), &fSets[0], sizeof(fixcoef));
}

void PBSetup::shareFlag()
{
    fSets[1].flag = fSets[0].flag;
    fSets[2].flag = fSets[0].flag;
}

void PBSetup::pb_spillproc(int mode)
{
    // Mode 0 leaves the fixed-replacement bit as it was, whereas modes 1 and 2 settle both bits.
    // An unknown mode changes no bit of set 0 but still shares its flag.
    int32_t& flag = fSets[0].flag;
    switch (mode) {
    case 0:
        flag |= kKeyFlagNoReplacement;
        break;
    case 1:
        flag = (flag & ~kKeyFlagNoReplacement) | kKeyFlagFixedReplacement;
        break;
    case 2:
        flag &= ~(kKeyFlagNoReplacement | kKeyFlagFixedReplacement);
        break;
    default:
        break;
    }
    shareFlag();
}

void PBSetup::extmsk(int on)
{
    if (on == 1)
        fSets[0].flag |= kKeyFlagExternalMask;
    else
        fSets[0].flag &= ~kKeyFlagExternalMask;
    shareFlag();
}

void PBSetup::translate_begin()
{
    // A pass runs translate_begin, pixelproc, maskpp and translate_finish in that order, all on
    // set 0. The count goes up here, so it tells of passes begun, not finished.
    ++fPassCount;
    keycoef_begin(&fSets[0]);
}

void PBSetup::pixelproc(const pixeli* fg, pixeli* out, const pixeli* bg, const pixeli* mask, int width, int height)
{
    doKeyProc(fg, out, bg, mask, width, height, &fSets[0], &fMargins);
}

void PBSetup::maskpp(pixeli* map, int width, int height)
{
    // Works in place on the map that pixelproc has just filled, with the values last given to
    // defocus, inward_flag and shrink_val.
    doDefocusMask(map, width, height, fDefocus, fInward, fShrink);
}

void PBSetup::composite(const pixeli* keyed, const pixeli* bg, pixeli* comp, pixeli* matte, int width, int height) const
{
    doComposite(keyed, bg, comp, matte, width, height);
}

void PBSetup::translate_finish()
{
    keycoef_finish(&fSets[0]);
}

void PBSetup::pb_select_bg(const pixeli* colour)
{
    // A new backing colour goes to all three sets. Of the later edits, the inner ones (clean
    // background, detail) go to sets 0 and 1, the outer ones (clean foreground, spill) to sets 0
    // and 2, and the middle ones (matte) to all three.
    for (fixcoef& set : fSets)
        shellkey_select_bg(colour, &set);
}

void PBSetup::pb_select_fg_histogram(pixeli* image, int width, int height)
{
    select_fg_histogram(image, width, height, &fSets[0], false);
}

void PBSetup::pb_clean_bg(int x0, int y0, int x1, int y1, int, int, pixeli* samples)
{
    for (fixcoef* set : { &fSets[0], &fSets[1] }) {
        // Both corners belong to the rectangle, hence the + 1: x0 = 10 and x1 = 14 give 5 columns
        // of samples.
        jut_in(samples, x1 - x0 + 1, y1 - y0 + 1, set);
        remove_inconsistence(0, set);
    }
}

void PBSetup::pb_clean_fg(pixeli* samples, int a, int b)
{
    for (fixcoef* set : { &fSets[0], &fSets[2] }) {
        dnt_out(samples, a, b, set);
        remove_inconsistence(2, set);
    }
}

void PBSetup::pb_spill_minus(pixeli colour)
{
    for (fixcoef* set : { &fSets[0], &fSets[2] })
        ljut_out(colour, set);
}

void PBSetup::pb_spill_plus(pixeli colour)
{
    for (fixcoef* set : { &fSets[0], &fSets[2] }) {
        ldnt_out(colour, set);
        remove_inconsistence(2, set);
    }
}

void PBSetup::pb_matte_minus(pixeli colour)
{
    for (fixcoef& set : fSets) {
        ljut_mid(colour, &set);
        remove_inconsistence(1, &set);
    }
}

void PBSetup::pb_matte_plus(pixeli colour)
{
    for (fixcoef& set : fSets) {
        ldnt_mid(colour, &set);
        remove_inconsistence(1, &set);
    }
}

void PBSetup::pb_detail_minus(pixeli colour)
{
    for (fixcoef* set : { &fSets[0], &fSets[1] }) {
        ljut_in(colour, set);
        remove_inconsistence(0, set);
    }
}

void PBSetup::pb_detail_plus(pixeli colour)
{
    for (fixcoef* set : { &fSets[0], &fSets[1] })
        ldnt_in(colour, set);
}

// ---- TShellKeyMgr -------------------------------------------------------------

TShellKeyMgr::~TShellKeyMgr()
{
    // A derived destructor has already run by now, so only the base's maps can be released here; a
    // derived class must free its own.
    TShellKeyMgr::CleanMemory();
    fWidth = fHeight = 0;
    fPixelCount = 0;
}

std::size_t TShellKeyMgr::computePixelCount()
{
    // Widened before multiplying because byte sizes are built on this count: 32767 x 32767 is
    // 1,073,676,289 pixels, and at 8 bytes each that no longer fits 32 bits.
    fPixelCount = std::size_t(fWidth) * std::size_t(fHeight);
    return fPixelCount;
}

pixeli* TShellKeyMgr::newMap(bool cleared) const
{
    if (fPixelCount == 0)
        return nullptr;
    auto* map = reinterpret_cast<pixeli*>(NewPtr(Size(fPixelCount * sizeof(pixeli))));
    // Asked for before clearMap writes to the memory, because the first write to a page is when
    // the system provides it.
    PreferHugePages(map, fPixelCount * sizeof(pixeli));
    if (map && cleared)
        clearMap(map);
    return map;
}

unsigned char* TShellKeyMgr::newBackgroundMap() const
{
    if (fPixelCount == 0)
        return nullptr;
    auto* map = reinterpret_cast<unsigned char*>(NewPtr(Size(fPixelCount * 4)));
    PreferHugePages(map, fPixelCount * 4);
    return map;
}

void TShellKeyMgr::clearMap(pixeli* map) const
{
    if (!map || fPixelCount == 0)
        return;
    const std::size_t width = std::size_t(fWidth);
    // Each band clears its own rows, first up to but not including last, so the workers need no
    // lock.
    runKeyBands(long(fHeight), [&](long first, long last) {
        std::memset(static_cast<void*>(map + std::size_t(first) * width), 0,
                    std::size_t(last - first) * width * sizeof(pixeli));
    });
}

void TShellKeyMgr::releaseMap(pixeli*& map)
{
    // The pointer is taken by reference and nulled below, so releasing the same map twice does
    // nothing the second time.
    if (map) {
        DisposePtr(reinterpret_cast<Ptr>(map));
        checkMyMemError(MemError());
    }
    map = nullptr;
}

void TShellKeyMgr::releaseMap(unsigned char*& map)
{
    if (map) {
        DisposePtr(reinterpret_cast<Ptr>(map));
        checkMyMemError(MemError());
    }
    map = nullptr;
}

bool TShellKeyMgr::AllocateMemory()
{
    // A zero size returns before CleanMemory, so maps held from earlier are not released on this
    // path.
    if (computePixelCount() == 0)
        return false;
    // Named with its class so that only the base's three maps go; TShellKeyMgr2::AllocateMemory
    // releases the exclusion map itself before calling here.
    TShellKeyMgr::CleanMemory();
    // The foreground and background maps are filled whole by their
    // conversions; only the keyed map is read before a pass writes it.
    fFGMap = newMap(false);
    fBGMap = newBackgroundMap();
    fKeyedMap = newMap(true);
    // On false some of the maps may exist. They stay owned by the manager until the next
    // CleanMemory or the destructor.
    return fFGMap && fBGMap && fKeyedMap;
}

bool TShellKeyMgr::AllocateMemory1()
{
    computePixelCount();
    // The old map goes first, so the two are never held at once. With a zero pixel count newMap
    // gives null and the result is false.
    releaseMap(fFGMap);
    fFGMap = newMap(false);
    return fFGMap != nullptr;
}

bool TShellKeyMgr::AllocateMemory2()
{
    computePixelCount();
    releaseMap(fBGMap);
    fBGMap = newBackgroundMap();
    return fBGMap != nullptr;
}

bool TShellKeyMgr::AllocateMemory3()
{
    computePixelCount();
    releaseMap(fKeyedMap);
    fKeyedMap = newMap(true);
    return fKeyedMap != nullptr;
}

void TShellKeyMgr::CleanMemory()
{
    releaseMap(fFGMap);
    releaseMap(fBGMap);
    releaseMap(fKeyedMap);
}

std::size_t TShellKeyMgr::MapBytes() const
{
    return (fFGMap ? fPixelCount * sizeof(pixeli) : 0) + (fBGMap ? fPixelCount * 4 : 0)
        + (fKeyedMap ? fPixelCount * sizeof(pixeli) : 0);
}

pixeli TShellKeyMgr::GetBGPixel(std::size_t index) const
{
    if (!fBGMap || index >= fPixelCount)
        return pixeli {};
    const unsigned char* p = fBGMap + index * 4;
    // The world stores alpha first and pixeli takes it last. Bytes FF 80 40 20 become r 0x8000, g
    // 0x4000, b 0x2000, a 0xFF00.
    return pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), uint16_t(p[0] << 8) };
}

short TShellKeyMgr::checkWorlds(int& width, int& height) const
{
    if (!fFGWorld || !fBGWorld)
        return -2;
    portSize(fFGWorld, width, height);
    int bgWidth = 0, bgHeight = 0;
    portSize(fBGWorld, bgWidth, bgHeight);
    if (width != bgWidth || height != bgHeight) {
        DisplayNormalMessage(kKeyMapMessages, kKeyWorldSizeMismatch);
        return -1;
    }
    // The size is kept in shorts: a side of 32,768 would turn negative in the cast and
    // SetImageSizeX would make it 0. Unlike a size mismatch, this refusal shows no message.
    if (width > kMaxKeyImageSide || height > kMaxKeyImageSide)
        return -1;
    return 0;
}

void TShellKeyMgr::beginNewImage(int width, int height)
{
    fOperationMode = 0;
    fDisplayMode = 0;
    // Makes the next DisplayImage run a pass, since no keyed map exists for the new images yet.
    fReshaped = 1;
    SetImageSizeX(short(width));
    SetImageSizeY(short(height));
    // A virtual call: on a TShellKeyMgr2 it also drops the exclusion map of the previous image,
    // whose size may differ.
    CleanMemory();
}

short TShellKeyMgr::Initialize()
{
    int width = 0, height = 0;
    if (const short refused = checkWorlds(width, height))
        return refused;
    beginNewImage(width, height);
    // The result is not needed here: a map that could not be had is null, and the conversion that
    // wants it then reports the missing map and returns -1.
    AllocateMemory();
    short result = ConvertFGGWorldToPIXELMap();
    if (result == 0)
        result = ConvertBGGWorldToPIXELMap();
    if (result != 0) {
        // Nothing of the pixels' memory before them is keyed.
        clearMap(fFGMap);
        if (fBGMap)
            std::memset(fBGMap, 0, fPixelCount * 4);
    }
    return result;
}

short TShellKeyMgr::InitializeNew()
{
    int width = 0, height = 0;
    if (const short refused = checkWorlds(width, height))
        return refused;
    beginNewImage(width, height);
    if (!AllocateMemory1() || !AllocateMemory2() || !AllocateMemory3())
        return -1;
    if (ConvertFGGWorldToPIXELMap() != 0 || ConvertBGGWorldToPIXELMap() != 0)
        return -1;
    // Reached only once both maps hold the pixels, because after this the worlds are gone. Copies
    // of the two pointers that the caller still holds are no longer valid.
    fFGWorld = myDisposeGWorld(fFGWorld, false);
    fBGWorld = myDisposeGWorld(fBGWorld, false);
    return 0;
}

namespace {

// A world and a map can be converted into each other only when both exist
// and the world has the manager's size; otherwise the operator is told which.
bool CanConvert(GWorldPtr world, const void* map, int width, int height)
{
    if (!world) {
        DisplayNormalMessage(kKeyMapMessages, kKeyWorldMissing);
        return false;
    }
    if (!map) {
        DisplayNormalMessage(kKeyMapMessages, kKeyMapMissing);
        return false;
    }
    // Map rows are packed at the manager's width and the conversion loops run to the manager's
    // size, so a world of another size would be read or written outside its pixels.
    int worldWidth = 0, worldHeight = 0;
    portSize(world, worldWidth, worldHeight);
    if (worldWidth != width || worldHeight != height) {
        DisplayNormalMessage(kKeyMapMessages, kKeyWorldSizeMismatch);
        return false;
    }
    return true;
}

} // namespace

short TShellKeyMgr::ConvertGWorldToPIXELMap(GWorldPtr world, pixeli* map)
{
    if (!CanConvert(world, map, fWidth, fHeight))
        return -1;
    const int width = fWidth, height = fHeight;
    const LockedWorld locked(world);
    if (!locked.ok())
        return -1;
    // In bands of rows on the worker pool, as the keying pass itself.
    RunInRowBands(height, [&](long first, long last) {
        for (long v = first; v < last; ++v) {
            const unsigned char* p = locked.pixel(0, int(v));
            pixeli* to = map + std::size_t(v) * std::size_t(width);
            // A byte is moved to the high half, so 0xFF becomes 0xFF00 and not 0xFFFF, and
            // shifting right by 8 later gives the same byte back.
            for (int h = 0; h < width; ++h, p += 4, ++to)
                *to = pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), uint16_t(p[0] << 8) };
        }
    });
    return 0;
}

short TShellKeyMgr::ConvertBGGWorldToPIXELMap()
{
    if (!CanConvert(fBGWorld, fBGMap, fWidth, fHeight))
        return -1;
    const int width = fWidth, height = fHeight;
    const LockedWorld locked(fBGWorld);
    if (!locked.ok())
        return -1;
    const std::size_t rowBytes = std::size_t(width) * 4;
    runKeyBands(long(height), [&](long first, long last) {
        // Copied row by row since the world's rows may be longer than width x 4 bytes, while the
        // map's rows follow each other without a gap.
        for (long v = first; v < last; ++v)
            std::memcpy(fBGMap + std::size_t(v) * rowBytes, locked.pixel(0, int(v)), rowBytes);
    });
    return 0;
}

short TShellKeyMgr::ConvertPIXELMapToGWorld(GWorldPtr world, const pixeli* map)
{
    if (!CanConvert(world, map, fWidth, fHeight))
        return -1;
    const int width = fWidth, height = fHeight;
    const LockedWorld locked(world);
    if (!locked.ok())
        return -1;
    RunInRowBands(height, [&](long first, long last) {
        for (long v = first; v < last; ++v) {
            unsigned char* p = locked.pixel(0, int(v));
            const pixeli* from = map + std::size_t(v) * std::size_t(width);
            for (int h = 0; h < width; ++h, p += 4, ++from) {
                // The alpha byte is written as 0 whatever the map holds, and the low half of each
                // colour is dropped: 0x80FF is stored as 0x80.
                p[0] = 0;
                p[1] = static_cast<unsigned char>(from->r >> 8);
                p[2] = static_cast<unsigned char>(from->g >> 8);
                p[3] = static_cast<unsigned char>(from->b >> 8);
            }
        }
    });
    return 0;
}

short TShellKeyMgr::GetPixelValueFromGWorld(GWorldPtr world, short h, short v, pixeli* out)
{
    if (!world || !out)
        return -1;
    Rect bounds {};
    GetPortBounds(world, &bounds);
    if (h < bounds.left || h >= bounds.right || v < bounds.top || v >= bounds.bottom)
        return -1;
    const LockedWorld locked(world);
    if (!locked.ok())
        return -1;
    // The point is given in port coordinates and the pixels count from the port's corner: with
    // bounds.left at 10, h = 12 is column 2.
    const unsigned char* p = locked.pixel(h - bounds.left, v - bounds.top);
    // The bytes are stored as they are, 0 to 255, unlike the pixels of a map, which are byte x
    // 256.
    out->r = p[1];
    out->g = p[2];
    out->b = p[3];
    return 0;
}

// ---- TShellKeyMgr2 ------------------------------------------------------------

TShellKeyMgr2::TShellKeyMgr2()
    : fDefocus(gDefocusValue)
    , fInward(gInwardFlag)
    , fShrink(gShrinkValue)
{
    // fParameters is still all zero here, so this replaces the record that PBSetup's constructor
    // put into set 0. The actual key comes later, through SetParameters or the shell edits.
    fEngine.set(&fParameters);
    fEngine.pb_spillproc(0);
}

TShellKeyMgr2::~TShellKeyMgr2()
{
    // The exclusion map has to be released here, as the base destructor can only reach the base's
    // CleanMemory.
    TShellKeyMgr2::CleanMemory();
    fWidth = fHeight = 0;
    fPixelCount = 0;
}

bool TShellKeyMgr2::AllocateMemory()
{
    if (computePixelCount() == 0)
        return false;
    releaseMap(fExclusionMap);
    return TShellKeyMgr::AllocateMemory();
}

bool TShellKeyMgr2::AllocateMemory3()
{
    if (computePixelCount() == 0)
        return false;
    releaseMap(fExclusionMap);
    return TShellKeyMgr::AllocateMemory3();
}

void TShellKeyMgr2::CleanMemory()
{
    TShellKeyMgr::CleanMemory();
    releaseMap(fExclusionMap);
}

std::size_t TShellKeyMgr2::MapBytes() const
{
    return TShellKeyMgr::MapBytes() + (fExclusionMap ? fPixelCount * sizeof(pixeli) : 0);
}

void TShellKeyMgr2::SetParameters(fixcoef record)
{
    fParameters = record;
    fEngine.set(&fParameters);
}

fixcoef* TShellKeyMgr2::GetParameters()
{
    // Shell edits made on the engine change its set 0 only, so the record is fetched anew on each
    // call. Changes written through the returned pointer reach the engine only when passed to
    // SetParameters, and the next call here overwrites them.
    fEngine.get(&fParameters);
    return &fParameters;
}

void TShellKeyMgr2::SetDefocusValues(short defocus, short inward, float shrink)
{
    fDefocus = defocus;
    fInward = inward;
    fShrink = shrink;
}

void TShellKeyMgr2::GetDefocusValues(short* defocus, short* inward, float* shrink) const
{
    if (defocus)
        *defocus = fDefocus;
    if (inward)
        *inward = fInward;
    if (shrink)
        *shrink = fShrink;
}

void TShellKeyMgr2::GetDefocusValues() const
{
    gDefocusValue = fDefocus;
    gInwardFlag = fInward;
    gShrinkValue = fShrink;
}

void TShellKeyMgr2::SetDoExclusionMask(FSSpec image, GWorldPtr source, CRect_AC sourceRect, CRect_AC destRect,
                                       short rotation, bool keepPlacement, float maskScale)
{
    fDoExclusionMask = hasExclusionMask(image) ? 1 : 0;
    if (!fDoExclusionMask) {
        releaseMap(fExclusionMap);
        return;
    }
    // The mask's map, cleared, before anything that may give up: a pass keys
    // against it as drawn so far.
    if (!fExclusionMap)
        fExclusionMap = newMap(true);
    // The placed mask takes its size from the output world, so SetOutGWorldPtr must come before
    // this call for the mask to be drawn.
    if (!source || !fOutWorld)
        return;

    Rect sourceBounds {};
    GetPortBounds(source, &sourceBounds);
    Rect outBounds {};
    GetPortBounds(fOutWorld, &outBounds);
    GWorldPtr maskWorld = nullptr;
    GWorldPtr placedWorld = nullptr;
    {
        // Drawing is redirected to the mask world below; the caller's port and device come back at
        // the end of the block, on the early return too.
        const SavedGWorld saved;
        maskWorld = myNewGWorld(&sourceBounds);
        if (!maskWorld)
            return;
        SetGWorld(maskWorld, nullptr);
        EraseRect(&sourceBounds);
        copyExclusionMaskToOffscreen(maskWorld, image, maskScale);
    }
    {
        const SavedGWorld saved;
        placedWorld = myNewGWorld(&outBounds);
        if (!placedWorld) {
            myDisposeGWorld(maskWorld, false);
            return;
        }
        SetGWorld(placedWorld, nullptr);
        if (!keepPlacement) {
            const short width = short(destRect.right - destRect.left);
            const short height = short(destRect.bottom - destRect.top);
            // The size is kept and only the place is lost: left 40, top 30, right 140, bottom 110
            // becomes 0, 0, 100, 80.
            destRect = CRect_AC(0, 0, width, height);
        }
        // An unturned mask is copied straight into place. A turned one is first placed in a world
        // of its own, made opaque, and then drawn turned about the centre of the output's bounds.
        if (rotation == 0) {
            myCopyBits(maskWorld, placedWorld, &sourceRect, &destRect, srcCopy, nullptr);
        } else if (GWorldPtr rotationWorld = myNewGWorld(&outBounds)) {
            myCopyBits(maskWorld, rotationWorld, &sourceRect, &destRect, srcCopy, nullptr);
            makeOpaque(rotationWorld);
            if (Sources().drawRotatedGWorld)
                Sources().drawRotatedGWorld(rotation, placedWorld, rotationWorld, CRect_AC(outBounds), 0);
            myDisposeGWorld(rotationWorld, false);
        }
    }
    // The conversion compares the placed world, and so the output world, with the manager's size.
    // On a mismatch it shows a message and the map keeps what it held.
    ConvertGWorldToPIXELMap(placedWorld, fExclusionMap);
    myDisposeGWorld(placedWorld, false);
    myDisposeGWorld(maskWorld, false);
}

void TShellKeyMgr2::DisplayImage()
{
    char text[64];
    if (fDefocus < 0 || fDefocus > 50) {
        std::snprintf(text, sizeof text, "fDefocusValue is out of range %i", int(fDefocus));
        DisplayNormalMessage(text);
        fDefocus = 0;
    }
    // Written as a negated range so that a NaN, for which both comparisons are false, is caught
    // and reset as well.
    if (!(fShrink >= 0.0f && fShrink <= 1.0f)) {
        SnprintfC(text, sizeof text, "fShrinkValue is %f", double(fShrink));
        DisplayNormalMessage(text);
        fShrink = 0.0f;
    }
    // Returning here leaves fReshaped set, so the pass is still due at the next call that finds
    // the world and the maps in place.
    if (!fOutWorld || !fFGMap || !fBGMap || !fKeyedMap)
        return;
    // An image with an exclusion mask keys against its map (a cleared one
    // when the mask could not be drawn).
    if (fDoExclusionMask && !fExclusionMap) {
        fExclusionMap = newMap(true);
        if (!fExclusionMap)
            return;
    }
    // With fReshaped at 0 the keyed map is reused and only the output is filled again, which is
    // enough after a change of display mode.
    if (fReshaped)
        runKeyingPass();
    fillOutputWorld();
    fReshaped = 0;
}

void TShellKeyMgr2::runKeyingPass()
{
    // Set again for each pass, because SetParameters copies a whole record, flag word included,
    // over set 0.
    fEngine.pb_spillproc(0);
    fEngine.extmsk(fDoExclusionMask);
    if (gUseDefocus) {
        // The defocus is halved except in a high-resolution print preview, and the cast drops the
        // fraction: 5 gives 2 (from 2.5), 1 gives 0, and in such a preview 5 stays 5. The
        // preference is read only while a print preview is shown.
        const double divisor = keyingInPrintPreview() && getMyPreviewPrefs()->highResolutionPreview != 0 ? 1.0 : 2.0;
        fEngine.defocus(int(fDefocus / divisor));
        fEngine.inward_flag(fInward);
        fEngine.shrink_val(fShrink);
    } else {
        fEngine.defocus(0);
        fEngine.inward_flag(0);
        fEngine.shrink_val(0.0f);
    }
    fEngine.translate_begin();
    // The pass keeps no replacement colour (pb_spillproc(0) above) and no
    // margins, so it reads no background; without an exclusion mask it
    // reads no mask either. The composite step runs as the output is filled.
    fEngine.pixelproc(fFGMap, fKeyedMap, nullptr, fDoExclusionMask ? fExclusionMap : nullptr, fWidth, fHeight);
    fEngine.maskpp(fKeyedMap, fWidth, fHeight);
    fEngine.translate_finish();
}

namespace {

// Pixels of the output a band makes at a time (whole rows, at least one):
// its work rows stay in the processor's cache.
constexpr long kShownPixelsAtOnce = 65536;

} // namespace

const pixeli* TShellKeyMgr2::shownRows(long first, long last, pixeli* work, int parts) const
{
    // The work memory is split into runs of count pixels: background, composite, matte and, when
    // parts is 4, the mixed rows. The returned pointer leads into it and holds good only until the
    // next call with the same memory.
    const std::size_t width = std::size_t(fWidth);
    const std::size_t count = std::size_t(last - first) * width;
    const std::size_t at = std::size_t(first) * width;
    const pixeli* keyed = fKeyedMap + at;
    pixeli* background = work;
    pixeli* composite = work + count;
    pixeli* matte = work + 2 * count;
    if (fDisplayMode != 0) {
        // The composite step's matte: the keyed alpha as grey.
        for (std::size_t i = 0; i < count; ++i)
            matte[i] = pixeli { keyed[i].a, keyed[i].a, keyed[i].a, 0 };
        return matte;
    }
    const unsigned char* p = fBGMap + at * 4;
    for (std::size_t i = 0; i < count; ++i, p += 4)
        background[i] = pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), uint16_t(p[0] << 8) };
    // The work memory comes uncleared and is used again for run after run, so without this the
    // composite step would start on leftovers of earlier rows.
    std::memset(static_cast<void*>(composite), 0, count * sizeof(pixeli));
    fEngine.composite(keyed, background, composite, matte, fWidth, int(last - first));
    if (fDoExternalMask && parts > 3) {
        pixeli* mixed = work + 3 * count;
        // The foreground map's alpha supplies the weights here, which is how the junk mask keeps
        // the photograph over the keyed composite.
        finalCompositeRun(fFGMap + at, composite, mixed, long(count));
        return mixed;
    }
    return composite;
}

// The show function is called from several worker threads at once, so it may write only to the
// rows it is given, and it must copy them before returning because the work memory is reused.
template <class Show>
bool TShellKeyMgr2::forShownRows(const Show& show) const
{
    if (!fKeyedMap || !fBGMap || !fFGMap || fPixelCount == 0)
        return false;
    const long height = fHeight;
    const int bands = keyBandCount(height);
    // For a 6,000 pixel wide image this is 65536 / 6000 = 10 rows, a run of 60,000 pixels; with
    // three parts one band's work memory is 180,000 pixels, or 1,440,000 bytes.
    const long rowsAtOnce = std::max(1L, kShownPixelsAtOnce / long(fWidth));
    const std::size_t run = std::size_t(rowsAtOnce) * std::size_t(fWidth);
    // The final composite's rows first: without them the plain composite
    // shows.
    int parts = fDisplayMode == 0 && fDoExternalMask ? 4 : 3;
    Ptr work = NewPtr(Size(std::size_t(bands) * run * std::size_t(parts) * sizeof(pixeli)));
    if (!work && parts == 4) {
        // Lowering parts also tells shownRows to leave out the final composite, for which there is
        // now no room.
        parts = 3;
        work = NewPtr(Size(std::size_t(bands) * run * std::size_t(parts) * sizeof(pixeli)));
    }
    if (!work)
        return false;
    if (parts == 4)
        initUInt8ToFloatTable(gUInt8ToFloatTable); // read by every band
    runKeyBands(bands, height, [&](int band, long first, long last) {
        // Each band has its own slice of the work memory, so bands never write over each other's
        // rows.
        pixeli* mine = reinterpret_cast<pixeli*>(work) + std::size_t(band) * run * std::size_t(parts);
        for (long from = first; from < last; from += rowsAtOnce) {
            // The last run of a band may be shorter. shownRows then lays its parts closer
            // together, so they still fit the slice.
            const long to = std::min(last, from + rowsAtOnce);
            show(from, to, shownRows(from, to, mine, parts));
        }
    });
    DisposePtr(work);
    checkMyMemError(MemError());
    return true;
}

std::vector<pixeli> TShellKeyMgr2::ShownMap() const
{
    std::vector<pixeli> map(fPixelCount);
    const std::size_t width = std::size_t(fWidth);
    if (!forShownRows([&](long first, long last, const pixeli* rows) {
            std::memcpy(static_cast<void*>(map.data() + std::size_t(first) * width), rows,
                        std::size_t(last - first) * width * sizeof(pixeli));
        }))
        map.clear();
    // An empty vector means that no rows could be made, since a shown image has at least one
    // pixel.
    return map;
}

void TShellKeyMgr2::fillOutputWorld()
{
    // The keyed map stands for the rows to be shown: this checks that it exists and that the
    // output world has the manager's size before any row is written.
    if (!CanConvert(fOutWorld, fKeyedMap, fWidth, fHeight))
        return;
    const LockedWorld locked(fOutWorld);
    if (!locked.ok())
        return;
    const std::size_t width = std::size_t(fWidth);
    forShownRows([&](long first, long last, const pixeli* rows) {
        for (long v = first; v < last; ++v) {
            unsigned char* p = locked.pixel(0, int(v));
            // The rows begin at row first of the image, while the world is addressed by the full
            // row number, hence v - first on this side only.
            const pixeli* from = rows + std::size_t(v - first) * width;
            for (std::size_t h = 0; h < width; ++h, p += 4, ++from) {
                p[0] = 0;
                p[1] = static_cast<unsigned char>(from->r >> 8);
                p[2] = static_cast<unsigned char>(from->g >> 8);
                p[3] = static_cast<unsigned char>(from->b >> 8);
            }
        }
    });
}
