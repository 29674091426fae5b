/*
 * Turns the bytes of a Kodak raw file into pixels through LibRaw, steered by a list of typed
 * attributes. Opening unpacks the raw data, fills in default attributes and lays the settings
 * saved in the file's sidecar over them; Store checks both those and the caller's, and drops the
 * developed picture when one is accepted. GetImageRectangle has Develop run LibRaw with the
 * current attributes unless the picture of that resolution is still there, then copies the
 * rectangle into the caller's planes. A picture let go undeveloped waits in one global slot, from
 * which ReopenKept can bring it back without unpacking again. The picture's fMutex guards its
 * state once it is handed out, and gKeptMutex guards the slot; Develop, Store and the balance
 * helpers take no lock themselves.
 */
#include "devices/kodak/KodakRawImage.h"
#include "base/CLocaleText.h"

#include "devices/kodak/KodakInternal.h"

#include "base/MacErrors.h"
#include "files/AppleDouble.h"
#include "files/ResourceFork.h"
#include "files/Sidecar.h"
#include "imageio/CoreImage.h"
#include "imageio/ImageCodecs.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libraw/libraw.h>
#include <new>

namespace {

// The table below gives this as both count and maximum, so a block of any other length is refused.
constexpr UInt32 kMetaDataBytes = 142;
// 16 MiB, the largest look profile Store accepts from a caller or a sidecar.
constexpr UInt32 kMaxProfileBytes = 16u << 20;
// Leads the saved resource. ParseSavedAttributes refuses a list with another number, so a change
// of the record layout needs a new one here.
constexpr UInt16 kSavedAttributesVersion = 1;

// Kelvin presets 0-3 (daylight, tungsten, fluorescent, flash): minimum,
// default, maximum temperature.
constexpr UInt16 kKelvinRanges[4][3] = { { 4000, 5500, 8000 }, { 2500, 2850, 3500 }, { 3500, 4200, 5000 },
    { 5000, 5900, 7000 } };
// The fixed sharpening presets (none, low, medium, high, very high).
constexpr SInt32 kSharpenPresets[5][3] = { { 0, 0, 0 }, { 5, 25, 4 }, { 10, 50, 2 }, { 15, 75, 1 }, { 20, 100, 0 } };
constexpr SInt32 kDefaultNoiseRadius[5] = { 0, 20, 40, 60, 80 };
constexpr SInt32 kDefaultNoiseStrength[5] = { 0, 25, 50, 75, 100 };

// Bytes per element; count x this is an attribute's length throughout. The default of 4 also
// serves the triple and float-list types, whose counts are of single numbers: a sharpening triple
// has count 3 and takes 12 bytes. An unknown type read from a sidecar gets 4 as well and is then
// refused by Store for not matching the table.
std::size_t ElementSize(SInt32 type)
{
    switch (type) {
    case kKPDCTypeUInt8:
    case kKPDCTypeString:
    case kKPDCTypeBytes:
        return 1;
    case kKPDCTypeUInt16:
    case kKPDCTypeSInt16:
        return 2;
    default:
        return 4;
    }
}

// What an attribute is: its type, its element count (0: any up to
// `maxCount`), whether the caller may set it.
struct AttributeKind {
    UInt16 id;
    SInt32 type;
    UInt32 count;
    UInt32 maxCount;
    // Store holds the caller and the sidecar to this alike; SetUpAttributes bypasses it to give
    // read-only attributes their values.
    bool writable;
};

// An id that SetUpAttributes fills in must have a row here, because its helper uses KindOf's
// result without a null check.
constexpr AttributeKind kAttributeKinds[] = {
    { kKPDCWhiteBalanceID, kKPDCTypeUInt16, 3, 3, true },
    { kKPDCWBIlluminant1ID, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCWBIlluminant3ID, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCWBIlluminant2ID, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCWBCustomID, kKPDCTypeUInt16, 3, 3, true },
    { kKPDCWBIlluminant0ID, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCWBAutomaticID, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCWBPresetIDsID, kKPDCTypeSInt32, 4, 4, false },
    { kKPDCKelvinBalanceID, kKPDCTypeUInt16, 3, 3, true },
    { kKPDCKelvinPreset0ID, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCKelvinPreset0ID + 1, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCKelvinPreset0ID + 2, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCKelvinPreset0ID + 3, kKPDCTypeUInt16, 3, 3, false },
    { kKPDCColorBalanceID, kKPDCTypeSInt16, 3, 3, true },
    { kKPDCWidthRes0ID, kKPDCTypeUInt16, 1, 1, false },
    { kKPDCHeightRes0ID, kKPDCTypeUInt16, 1, 1, false },
    { kKPDCWidthRes1ID, kKPDCTypeUInt16, 1, 1, false },
    { kKPDCHeightRes1ID, kKPDCTypeUInt16, 1, 1, false },
    { kKPDCWidthRes2ID, kKPDCTypeUInt16, 1, 1, false },
    { kKPDCHeightRes2ID, kKPDCTypeUInt16, 1, 1, false },
    { kKPDCModelStringID, kKPDCTypeString, 0, 128, false },
    { kKPDCExposureID, kKPDCTypeFloat, 1, 1, true },
    { kKPDCExposureMinID, kKPDCTypeFloat, 1, 1, false },
    { kKPDCExposureMaxID, kKPDCTypeFloat, 1, 1, false },
    { kKPDCSharpnessID, kKPDCTypeSInt32, 1, 1, true },
    { kKPDCNoiseStrengthID, kKPDCTypeSInt32, 1, 1, true },
    { kKPDCNoiseModesID, kKPDCTypeSInt32, 4, 4, false },
    { kKPDCNoiseModeID, kKPDCTypeSInt32, 1, 1, true },
    { kKPDCIlluminantID, kKPDCTypeUInt16, 1, 1, true },
    { kKPDCNoiseRadiusID, kKPDCTypeSInt32, 1, 1, true },
    { kKPDCSharpenParametersID, kKPDCTypeSInt32Triple, 3, 3, true },
    { kKPDCDefaultSharpen1ID, kKPDCTypeSInt32Triple, 3, 3, false },
    { kKPDCDefaultSharpen1ID + 1, kKPDCTypeSInt32Triple, 3, 3, false },
    { kKPDCDefaultSharpen1ID + 2, kKPDCTypeSInt32Triple, 3, 3, false },
    { kKPDCDefaultSharpen1ID + 3, kKPDCTypeSInt32Triple, 3, 3, false },
    { kKPDCDefaultSharpen1ID + 4, kKPDCTypeSInt32Triple, 3, 3, false },
    { kKPDCUserMetaDataID, kKPDCTypeBytes, kMetaDataBytes, kMetaDataBytes, true },
    { kKPDCLookProfileID, kKPDCTypeBytes, 0, kMaxProfileBytes, true },
    { kKPDCDevelopReadyID, kKPDCTypeSInt32, 1, 1, false },
    { kKPDCScaleBy16ID, kKPDCTypeUInt8, 1, 1, true },
    { kKPDCOutputColorSpaceID, kKPDCTypeSInt32, 1, 1, true },
    { kKPDCLookFamilyID, kKPDCTypeSInt32, 1, 1, true },
    { kKPDCDefaultNoiseRadiusID, kKPDCTypeSInt32, 5, 5, false },
    { kKPDCDefaultNoiseStrengthID, kKPDCTypeSInt32, 5, 5, false },
    { kKPDCToneLevelsID, kKPDCTypeListOfFloats, 3, 3, true },
    { kKPDCToneLimitsID, kKPDCTypeFloat, 3, 3, false },
    { kKPDCToneLevelsSetID, kKPDCTypeUInt8, 1, 1, true },
    { kKPDCToneGapID, kKPDCTypeFloat, 1, 1, false },
};

// Null for an id outside the table, which Store reports as kKPDCNoSuchAttributeErr.
const AttributeKind* KindOf(UInt16 id)
{
    for (const AttributeKind& kind : kAttributeKinds)
        if (kind.id == id)
            return &kind;
    return nullptr;
}

// Copies the bytes out instead of casting the pointer, so alignment does not matter. Bytes that do
// not fill a whole element are dropped: 7 bytes read as UInt16 give 3 elements. Callers index the
// result unchecked and rely on Store having verified the count.
template <typename T>
std::vector<T> Elements(const KodakRawImage::Value& value)
{
    std::vector<T> out(value.bytes.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), value.bytes.data(), out.size() * sizeof(T));
    return out;
}

// The chromaticity of a black body (daylight above 4000 K follows the same
// curve closely enough for a white balance) as XYZ with Y = 1.
void KelvinToXYZ(double kelvin, double xyz[3])
{
    // The fitted curves below hold only within this range of temperatures, so anything outside it
    // takes the nearer end.
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t1 = 1e3 / t, t2 = t1 * t1, t3 = t2 * t1;
    // Cubic fits in 1000 / T for x, then in x for y, in pieces by temperature. 5500 K gives x =
    // 0.332 and y = 0.341, so XYZ comes out near (0.974, 1, 0.958).
    const double x = t <= 4000 ? -0.2661239 * t3 - 0.2343589 * t2 + 0.8776956 * t1 + 0.179910
                               : -3.0258469 * t3 + 2.1070379 * t2 + 0.2226347 * t1 + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    const double y = t <= 2222 ? -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683
        : t <= 4000            ? -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867
                               : 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    xyz[0] = x / y;
    xyz[1] = 1;
    xyz[2] = (1 - x - y) / y;
}

// LibRaw's white-balance table index of illuminants 0-3.
constexpr int kIlluminantWBIndex[4] = { LIBRAW_WBI_Daylight, LIBRAW_WBI_Tungsten, LIBRAW_WBI_Fluorescent,
    LIBRAW_WBI_Flash };

// Low byte first whatever the machine's own order; GetLE is the reverse.
void PutLE16(std::vector<unsigned char>& out, UInt16 v)
{
    out.push_back(UInt8(v)), out.push_back(UInt8(v >> 8));
}
void PutLE32(std::vector<unsigned char>& out, UInt32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(UInt8(v >> (8 * i)));
}
// Works down from the highest byte: 34 12 gives 0x12, then 0x1234. The caller must have checked
// that `bytes` bytes are there, and more than four would not fit the result.
UInt32 GetLE(const unsigned char* p, int bytes)
{
    UInt32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// One record of the saved list: a 12-byte header with id (2 bytes), type (2), element count (4)
// and byte length (4), followed by the value's bytes. SavePersistentAttributes writes the fields
// in this same order.
struct SavedAttribute {
    UInt16 id;
    SInt32 type;
    UInt32 count;
    std::vector<unsigned char> bytes;
};

// The saved list; false when the resource is damaged.
bool ParseSavedAttributes(const std::vector<unsigned char>& data, std::vector<SavedAttribute>& out)
{
    // The size test must come first, as GetLE reads without checking.
    if (data.size() < 4 || GetLE(data.data(), 2) != kSavedAttributesVersion)
        return false;
    const UInt32 count = GetLE(data.data() + 2, 2);
    std::size_t at = 4;
    for (UInt32 i = 0; i < count; ++i) {
        // The subtraction cannot wrap: `at` starts at 4 with at least 4 bytes present, and moves
        // on only past bytes already found to be there.
        if (data.size() - at < 12)
            return false;
        SavedAttribute a;
        a.id = UInt16(GetLE(data.data() + at, 2));
        // The type was saved as its low 16 bits; going through SInt16 restores the sign, so FFFF
        // comes back as -1.
        a.type = SInt16(GetLE(data.data() + at + 2, 2));
        a.count = GetLE(data.data() + at + 4, 4);
        const UInt32 length = GetLE(data.data() + at + 8, 4);
        at += 12;
        // The length must fit in what is left and also agree with count and type: three UInt16
        // must say 6. Store depends on the second test, since it copies count x element size bytes
        // without being told how long the buffer is.
        if (data.size() - at < length || std::size_t(a.count) * ElementSize(a.type) != length)
            return false;
        a.bytes.assign(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length));
        at += length;
        out.push_back(std::move(a));
    }
    // Bytes left over count as damage too. On false, `out` may already hold some records, so the
    // caller must not use it.
    return at == data.size();
}

// LibRaw may report damaged data here and still return success from unpack, so Open checks this
// flag as well as the result.
void NoteDataError(void* failed, const char*, const int)
{
    *static_cast<bool*>(failed) = true;
}
// Nothing to note: Open judges memory trouble by LibRaw's results and by exceptions.
void IgnoreMemoryError(void*, const char*, const char*) { }

// LibRaw with the 16-bit output curve that its copy into memory applies.
class DevelopingRaw : public LibRaw {
public:
    DevelopingRaw()
        : LibRaw(LIBRAW_OPTIONS_NONE)
    {
    }
    // The curve each developed sample goes through on its way out, made as
    // LibRaw's copy_mem_image makes it; null where that copy would brighten
    // the picture by its histogram (never with our settings).
    const UInt16* OutputCurve()
    {
        const libraw_output_params_t& params = imgdata.params;
        if (libraw_internal_data.output_data.histogram) {
            // Only with no_auto_bright set, or a highlight mode other than 0 and 2, does LibRaw's
            // copy leave the histogram out of the white point. Develop sets no_auto_bright.
            if (!((params.highlight & ~2) || params.no_auto_bright))
                return nullptr;
            // With a brightness of 1, 0x2000 << 3 is 65536, so the white point is the full 16-bit
            // range; a brightness of 2 would halve it. gamma_curve writes its table into
            // color.curve, the array returned below, so the next development overwrites it.
            const int white = 0x2000;
            gamma_curve(params.gamm[0], params.gamm[1], 2, int((white << 3) / params.bright));
        }
        return imgdata.color.curve;
    }
};

// Runs rows(first, last) over 0 ... count - 1 in bands on the installed
// scheduler's threads (one band on this thread without one).
template <typename Rows>
void InRowBands(long count, Rows&& rows)
{
    const CIBandScheduler scheduler = CICurrentBandScheduler();
    // At least 16 rows a band, so that small pictures are not split for nothing: 100 rows allow at
    // most 6 bands, and fewer than 32 rows stay on this thread.
    const int bands = scheduler.bandCount && scheduler.run
        ? int(std::clamp<long>(scheduler.bandCount(), 1, std::max(1L, count / 16)))
        : 1;
    if (bands <= 1) {
        rows(0L, count);
        return;
    }
    // This lives on the stack, as do the variables the callers' lambdas capture, so scheduler.run
    // must not return before its last band has finished.
    struct Job {
        Rows* rows;
        long count;
        int bands;
    } job { &rows, count, bands };
    // Neighbouring bands share their boundary value, so no row is missed or done twice: 100 rows
    // in 3 bands are 0-33, 33-66 and 66-100, each end excluded. Bands may run at the same time, so
    // a callback may write only to its own rows.
    scheduler.run(bands, [](void* context, int band) {
        const Job& j = *static_cast<Job*>(context);
        (*j.rows)(j.count * band / j.bands, j.count * (band + 1) / j.bands);
    }, &job);
}

} // namespace

KodakRawImage::KodakRawImage() = default;
KodakRawImage::~KodakRawImage() = default;

// Null when the attribute has no value. The pointer leads into fValues, so use it before anything
// is added there.
KodakRawImage::Value* KodakRawImage::Find(UInt16 attribute)
{
    auto it = std::find_if(fValues.begin(), fValues.end(), [attribute](const auto& v) { return v.first == attribute; });
    return it == fValues.end() ? nullptr : &it->second;
}

// Keeps each id once, in the order of first change. SavePersistentAttributes writes exactly the
// attributes listed here.
void KodakRawImage::NoteChanged(UInt16 attribute)
{
    if (std::find(fChanged.begin(), fChanged.end(), attribute) == fChanged.end())
        fChanged.push_back(attribute);
}

namespace {

// The picture let go before it was developed, kept for the next open.
std::mutex gKeptMutex;
std::unique_ptr<KodakRawImage> gKept; // guarded by gKeptMutex

} // namespace

// Takes the picture over. One without a path, or one that was ever developed, is destroyed instead
// of kept, so the kept one never carries output buffers.
void KodakRawImage::LetGo(std::unique_ptr<KodakRawImage> image)
{
    if (!image)
        return;
    {
        // This lock ends before the parameter is destroyed, so the mutex is not held when its own
        // picture goes.
        std::lock_guard lock(image->fMutex);
        if (image->fPath.empty() || image->fEverDeveloped)
            return; // freed here
    }
    std::lock_guard lock(gKeptMutex);
    // The earlier picture leaves in `image`, which outlives the lock; freeing it therefore does
    // not hold up others waiting for the slot.
    std::swap(gKept, image);
    // The one kept before goes here.
}

void KodakRawImage::ForgetKept()
{
    // Declared before the lock so that it is destroyed after it, with the slot already free again.
    std::unique_ptr<KodakRawImage> kept;
    std::lock_guard lock(gKeptMutex);
    std::swap(kept, gKept);
}

// The stamp must belong to the very bytes this picture was opened from: ReopenKept takes an equal
// stamp as proof that they are unchanged and then does not read the file.
void KodakRawImage::NoteFileStamp(const ForkStamp& stamp)
{
    std::lock_guard lock(fMutex);
    fStamp = stamp;
    fStamped = true;
}

// Hands back the kept picture if the file at `path` still has the same bytes. On false `out` is
// null and the caller has to open the file in full.
bool KodakRawImage::ReopenKept(const std::string& path, std::size_t size, const ForkStamp* now,
    const std::function<bool(std::size_t offset, unsigned char* into, std::size_t count)>& read,
    std::unique_ptr<KodakRawImage>& out)
{
    out.reset();
    std::unique_ptr<KodakRawImage> kept;
    {
        // The picture leaves the slot before any test, so a failed match also frees it, and no
        // other thread can reach it while it is being set up again without its lock.
        std::lock_guard lock(gKeptMutex);
        std::swap(kept, gKept);
    }
    if (!kept || path.empty() || kept->fSize != size)
        return false;
    // Skipping the comparison takes a noted stamp, a current one equal to it, and a size in it
    // that agrees with the caller's.
    const bool unchanged = kept->fStamped && now && *now == kept->fStamp && std::uint64_t(now->size) == size;
    if (!unchanged) {
        if (!read)
            return false;
        // Compared in parts of 1 MiB, so a second copy of the whole file is never in memory: 2.5
        // MiB goes as 1, 1 and 0.5. A failed read counts as a difference.
        constexpr std::size_t kPart = std::size_t(1) << 20;
        std::unique_ptr<unsigned char[]> part(new (std::nothrow) unsigned char[std::min(kPart, size)]);
        if (!part)
            return false;
        for (std::size_t offset = 0; offset < size;) {
            const std::size_t count = std::min(kPart, size - offset);
            if (!read(offset, part.get(), count)
                || std::memcmp(kept->fBytes.get() + offset, part.get(), count) != 0)
                return false;
            offset += count;
        }
        // Compared, not stamped: the stamp noted was of another state.
        kept->fStamped = false;
    }
    // The bytes as they were let go: their unpacked data serve again, now as
    // the picture of `path` (a file moved into place since it was opened
    // keeps its bytes), with the attributes read afresh from that file's
    // sidecar (it may have been written since).
    try {
        // The path must be set before the sidecar is read through it, and the old values cleared
        // before SetUpAttributes, which only appends. fAutomaticDone goes back to false because
        // the automatic balance is reset to its placeholder of 200s and has to be worked out anew.
        kept->fPath = path;
        kept->fValues.clear();
        kept->fChanged.clear();
        kept->fDeveloped = Developed {};
        kept->fAutomaticDone = false;
        kept->SetUpAttributes();
        kept->LoadSavedAttributes();
    } catch (const std::bad_alloc&) {
        return false;
    }
    out = std::move(kept);
    return true;
}

// Takes the bytes over whatever the outcome. `out` is set only when the file was unpacked whole
// and its attributes are in place; otherwise it stays null.
KPDCError KodakRawImage::Open(std::unique_ptr<unsigned char[]> bytes, std::size_t size, const std::string& path,
    std::unique_ptr<KodakRawImage>& out)
{
    out.reset();
    if (!bytes || size == 0)
        return kKPDCNotRawImageErr;
    ForgetKept(); // a picture opened from its bytes ends the one kept
    try {
        std::unique_ptr<KodakRawImage> image(new KodakRawImage);
        // LibRaw reads from this buffer without copying it, so the picture has to own it for as
        // long as fRaw is in use. ReopenKept also compares a file against it.
        image->fBytes = std::move(bytes);
        image->fSize = size;
        image->fPath = path;
        image->fRaw = std::make_unique<DevelopingRaw>();
        LibRaw& raw = *image->fRaw;
        bool dataError = false;
        raw.set_dataerror_handler(NoteDataError, &dataError);
        raw.set_memerror_handler(IgnoreMemoryError, nullptr);
        if (raw.open_buffer(image->fBytes.get(), image->fSize) != LIBRAW_SUCCESS)
            return kKPDCNotRawImageErr;
        const libraw_iparams_t& idata = raw.imgdata.idata;
        const bool kodak = idata.maker_index == LIBRAW_CAMERAMAKER_Kodak || EqualsIgnoringAsciiCase(idata.make, "Kodak");
        const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
        // Tested before unpack, so an oversized picture is refused before memory is taken for it.
        // The product is made in size_t because two 16-bit sides can exceed an int.
        if (!kodak || sizes.width == 0 || sizes.height == 0
            || std::size_t(sizes.raw_width) * sizes.raw_height > kImagePixelBudget)
            return kKPDCNotRawImageErr;
        if (raw.unpack() != LIBRAW_SUCCESS || dataError)
            return kKPDCNotRawImageErr;
        // The handler points at the local dataError, while the LibRaw object lives on after this
        // function; it must be detached before returning.
        raw.set_dataerror_handler(nullptr, nullptr);
        // Defaults first, then the saved settings, which Store writes over them.
        image->SetUpAttributes();
        image->LoadSavedAttributes();
        out = std::move(image);
        return kKPDCNoErr;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    } catch (...) {
        return kKPDCNotRawImageErr;
    }
}

// 0 is the full size, 1 half of it rounded up, 2 half of that rounded down but at least 1. 3039 x
// 2014 gives 1520 x 1007, then 760 x 503. A picture without a colour filter mosaic is not halved
// by LibRaw, so there 1 equals the full size and 2 is half of it.
void KodakRawImage::Size(int resolution, int& width, int& height) const
{
    const libraw_image_sizes_t& sizes = fRaw->imgdata.sizes;
    width = sizes.width;
    height = sizes.height;
    if (resolution >= 1 && fRaw->imgdata.idata.filters) {
        // LibRaw's half size rounds up.
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    if (resolution == 2) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

// The file's own colour data is read from LibRaw's copy of it (rawdata):
// developing changes the working copy (its multipliers above all).
void KodakRawImage::AsShotMultipliers(double mul[3]) const
{
    const libraw_colordata_t& color = fRaw->imgdata.rawdata.color;
    // The camera's multipliers count only if all three are positive; otherwise LibRaw's own are
    // used, with 1 for a missing one. The results are thus always positive, and RelativeBalance
    // may divide by them.
    const bool camera = color.cam_mul[0] > 0 && color.cam_mul[1] > 0 && color.cam_mul[2] > 0;
    for (int c = 0; c < 3; ++c)
        mul[c] = camera ? color.cam_mul[c] : (color.pre_mul[c] > 0 ? color.pre_mul[c] : 1.0);
}

// Expresses multipliers in the attributes' unit, where 200 means as shot and green is the
// reference. With as-shot multipliers 2, 1, 1.5, a balance of 3, 1, 1.5 becomes 300, 200, 200. A
// common factor cancels out, so callers need not normalise, but green must not be zero. The lower
// limit of 1 keeps the result acceptable to Store, which refuses zeros.
void KodakRawImage::RelativeBalance(const double multipliers[3], UInt16 out[3]) const
{
    double asShot[3];
    AsShotMultipliers(asShot);
    for (int c = 0; c < 3; ++c) {
        const double relative = (multipliers[c] / multipliers[1]) / (asShot[c] / asShot[1]);
        out[c] = static_cast<UInt16>(std::clamp(std::lround(200 * relative), 1L, 65535L));
    }
}

bool KodakRawImage::KelvinMultipliers(double kelvin, double mul[3]) const
{
    const libraw_colordata_t& color = fRaw->imgdata.rawdata.color;
    // The camera's own table first: interpolate between its temperatures.
    const float(*table)[5] = color.WBCT_Coeffs;
    // Finds the nearest usable rows at or below and at or above the temperature. The table need
    // not be sorted, and rows with a missing temperature or multiplier are passed over.
    int below = -1, above = -1;
    for (int i = 0; i < 64; ++i) {
        if (table[i][0] <= 0 || table[i][1] <= 0 || table[i][2] <= 0 || table[i][3] <= 0)
            continue;
        if (table[i][0] <= kelvin && (below < 0 || table[i][0] > table[below][0]))
            below = i;
        if (table[i][0] >= kelvin && (above < 0 || table[i][0] < table[above][0]))
            above = i;
    }
    // Beyond the table's ends the end row is used as it stands, without extrapolating.
    if (below >= 0 || above >= 0) {
        if (below < 0)
            below = above;
        if (above < 0)
            above = below;
        const double span = table[above][0] - table[below][0];
        // Both rows are the same on an exact hit or past an end; the zero span then gives 0 and
        // avoids a division by zero. Between 5000 K with red 2.0 and 6000 K with red 2.4, 5500 K
        // gives 0.5 and a red of 2.2.
        const double f = span > 0 ? (kelvin - table[below][0]) / span : 0;
        for (int c = 0; c < 3; ++c)
            mul[c] = table[below][c + 1] + f * (table[above][c + 1] - table[below][c + 1]);
        return true;
    }
    // Else what the camera's colour matrix sees of that light.
    double xyz[3];
    KelvinToXYZ(kelvin, xyz);
    for (int c = 0; c < 3; ++c) {
        double response = 0;
        for (int j = 0; j < 3; ++j)
            response += color.cam_xyz[c][j] * xyz[j];
        // Such a response has no usable reciprocal. An all-zero matrix ends here too, and the
        // caller falls back to as shot.
        if (response <= 0)
            return false;
        // The more strongly a channel sees the light, the less it is raised: a response of 0.8
        // gives 1.25.
        mul[c] = 1 / response;
    }
    return true;
}

// Takes the camera's own multipliers for the illuminant if it has them, else those of a typical
// temperature, else leaves the as-shot 200s.
void KodakRawImage::IlluminantBalance(int illuminant, UInt16 out[3]) const
{
    // The same temperatures as the default column of kKelvinRanges; keep the two in step.
    static constexpr double kIlluminantKelvin[4] = { 5500, 2850, 4200, 5900 };
    out[0] = out[1] = out[2] = 200;
    const int* coeffs = fRaw->imgdata.rawdata.color.WB_Coeffs[kIlluminantWBIndex[illuminant]];
    double mul[3];
    if (coeffs[0] > 0 && coeffs[1] > 0 && coeffs[2] > 0) {
        for (int c = 0; c < 3; ++c)
            mul[c] = coeffs[c];
    } else if (!KelvinMultipliers(kIlluminantKelvin[illuminant], mul)) {
        return;
    }
    RelativeBalance(mul, out);
}

// Gives each attribute but the look profile a starting value; that one has none until it is
// stored. Call it with fValues empty, since a second entry for an id would be hidden behind the
// first.
void KodakRawImage::SetUpAttributes()
{
    // Goes round Store, so read-only attributes can be filled and none of these defaults is noted
    // as changed or written by a save.
    auto put = [this](UInt16 id, const void* data, UInt32 count) {
        const AttributeKind* kind = KindOf(id);
        Value value { kind->type, count, {} };
        const auto* bytes = static_cast<const unsigned char*>(data);
        value.bytes.assign(bytes, bytes + count * ElementSize(kind->type));
        fValues.emplace_back(id, std::move(value));
    };
    const UInt16 asShot[3] = { 200, 200, 200 };
    put(kKPDCWhiteBalanceID, asShot, 3);
    put(kKPDCWBCustomID, asShot, 3);
    const UInt16 illuminantIDs[4] = { kKPDCWBIlluminant0ID, kKPDCWBIlluminant1ID, kKPDCWBIlluminant2ID,
        kKPDCWBIlluminant3ID };
    for (int i = 0; i < 4; ++i) {
        UInt16 balance[3];
        IlluminantBalance(i, balance);
        put(illuminantIDs[i], balance, 3);
    }
    // Automatic: worked out when first asked for.
    put(kKPDCWBAutomaticID, asShot, 3);
    const SInt32 presetIDs[4] = { 0, 1, 2, 3 };
    put(kKPDCWBPresetIDsID, presetIDs, 4);
    // Preset, then temperature; Store checks these two against kKelvinRanges.
    const UInt16 kelvin[3] = { 0, kKelvinRanges[0][1], 0 };
    put(kKPDCKelvinBalanceID, kelvin, 3);
    for (int p = 0; p < 4; ++p)
        put(UInt16(kKPDCKelvinPreset0ID + p), kKelvinRanges[p], 3);
    const SInt16 colorBalance[3] = {};
    put(kKPDCColorBalanceID, colorBalance, 3);
    // Counts on the ids running width, height, width, height through the three resolutions. Sides
    // are capped at what a UInt16 can hold.
    for (int r = 0; r < 3; ++r) {
        int width = 0, height = 0;
        Size(r, width, height);
        const UInt16 w = UInt16(std::min(width, 65535)), h = UInt16(std::min(height, 65535));
        put(UInt16(kKPDCWidthRes0ID + 2 * r), &w, 1);
        put(UInt16(kKPDCHeightRes0ID + 2 * r), &h, 1);
    }
    const char* model = fRaw->imgdata.idata.model;
    // The count includes the closing zero: a name of four letters is stored as five elements.
    put(kKPDCModelStringID, model, UInt32(std::strlen(model) + 1));
    // The minimum and maximum shown to callers are the limits Store enforces on the exposure;
    // change them together.
    const float exposure[3] = { 0.0f, -2.0f, 2.0f };
    put(kKPDCExposureID, &exposure[0], 1);
    put(kKPDCExposureMinID, &exposure[1], 1);
    put(kKPDCExposureMaxID, &exposure[2], 1);
    const SInt32 zero = 0;
    put(kKPDCSharpnessID, &zero, 1);
    put(kKPDCNoiseStrengthID, &zero, 1);
    const SInt32 noiseModes[4] = { 0, 1, 2, 3 };
    put(kKPDCNoiseModesID, noiseModes, 4);
    put(kKPDCNoiseModeID, &zero, 1);
    const UInt16 illuminant = 0;
    put(kKPDCIlluminantID, &illuminant, 1);
    put(kKPDCNoiseRadiusID, &zero, 1);
    put(kKPDCSharpenParametersID, kSharpenPresets[0], 3);
    for (int p = 0; p < 5; ++p)
        put(UInt16(kKPDCDefaultSharpen1ID + p), kSharpenPresets[p], 3);
    const unsigned char metaData[kMetaDataBytes] = {};
    put(kKPDCUserMetaDataID, metaData, kMetaDataBytes);
    put(kKPDCDevelopReadyID, &zero, 1);
    const UInt8 one8 = 1;
    const SInt32 one = 1;
    put(kKPDCScaleBy16ID, &one8, 1);
    put(kKPDCOutputColorSpaceID, &one, 1);
    put(kKPDCLookFamilyID, &one, 1);
    put(kKPDCDefaultNoiseRadiusID, kDefaultNoiseRadius, 5);
    put(kKPDCDefaultNoiseStrengthID, kDefaultNoiseStrength, 5);
    const float levels[3] = { -2.0f, 0.0f, 2.0f };
    put(kKPDCToneLevelsID, levels, 3);
    // The first and last are the bounds Store applies to each tone level.
    const float limits[3] = { -10.0f, 0.0f, 6.0f };
    put(kKPDCToneLimitsID, limits, 3);
    const UInt8 zero8 = 0;
    put(kKPDCToneLevelsSetID, &zero8, 1);
    const float gap = 0.5f;
    put(kKPDCToneGapID, &gap, 1);
}

// Grey world over the picture (each 2 x 2 cell one pixel of the half-size
// picture), leaving out clipped samples.
void KodakRawImage::WorkOutAutomaticBalance()
{
    if (fAutomaticDone)
        return;
    // Set before the work, so a picture without usable raw data is not tried again. The result
    // depends on the raw samples alone, so changed attributes do not call for a new one.
    fAutomaticDone = true;
    const libraw_image_sizes_t& sizes = fRaw->imgdata.sizes;
    const libraw_colordata_t& color = fRaw->imgdata.rawdata.color;
    const UInt16* rawImage = fRaw->imgdata.rawdata.raw_image;
    if (!rawImage)
        return; // not a one-sample-a-pixel raw: the factory balance stays
    double sum[3] = {}, n[3] = {};
    for (int row = 0; row < sizes.height; ++row) {
        // raw_pitch counts bytes, hence the half for 16-bit samples. The margins lead past the
        // sensor's border to the visible picture.
        const UInt16* line = rawImage + std::size_t(row + sizes.top_margin) * (sizes.raw_pitch / 2) + sizes.left_margin;
        for (int col = 0; col < sizes.width; ++col) {
            int c = fRaw->COLOR(row, col);
            if (c < 0 || c > 3 || line[col] >= color.maximum)
                continue;
            // The black level must be looked up before the next line folds colour 3, the second
            // green, into green, because each of the four has its own.
            const double black = color.black + color.cblack[c];
            c = c == 3 ? 1 : c;
            sum[c] += std::max(0.0, line[col] - black);
            n[c] += 1;
        }
    }
    UInt16 automatic[3] = { 200, 200, 200 };
    if (sum[0] > 0 && sum[1] > 0 && sum[2] > 0) {
        // Reciprocals of the channel means, so that the average comes out grey. With red averaging
        // 500 and green 1000, red gets twice green's multiplier, or 400 if the as-shot multipliers
        // are equal.
        const double mul[3] = { n[0] / sum[0], n[1] / sum[1], n[2] / sum[2] };
        RelativeBalance(mul, automatic);
    }
    if (Value* value = Find(kKPDCWBAutomaticID))
        std::memcpy(value->bytes.data(), automatic, sizeof automatic);
}

// A picture without a path, a sidecar or a resource fork simply keeps its defaults; none of these
// is an error to the caller.
void KodakRawImage::LoadSavedAttributes()
{
    if (fPath.empty())
        return;
    AppleDouble sidecar;
    if (ReadSidecarOf(fPath, sidecar) != noErr)
        return;
    const std::vector<unsigned char>* forkBytes = sidecar.GetEntry(AppleDouble::kResourceForkID);
    if (!forkBytes || forkBytes->empty())
        return;
    ResourceFork fork;
    if (ResourceFork::Parse(*forkBytes, fork) != noErr)
        return;
    for (const ResourceForkEntry& entry : fork.entries) {
        if (entry.type != kKodakAttributesResType || entry.id != kKodakAttributesResID)
            continue;
        std::vector<SavedAttribute> saved;
        if (!ParseSavedAttributes(entry.data, saved)) {
            NSLog("Kodak raw file %s: its saved development settings are damaged and were ignored", fPath.c_str());
            return;
        }
        for (const SavedAttribute& a : saved) {
            // A refused attribute does not stop the rest. It is not noted as changed either, so
            // the next save leaves it out.
            if (KPDCError err = Store(a.id, a.type, a.count, a.bytes.data(), false))
                NSLog("Kodak raw file %s: saved attribute %u ignored (%d)", fPath.c_str(), unsigned(a.id), int(err));
        }
    }
}

// Either pointer may be null. The count is in elements, not bytes, and the look profile is unknown
// here until one is stored.
KPDCError KodakRawImage::GetAttributeInfo(UInt16 attribute, SInt32* type, UInt32* count)
{
    std::lock_guard lock(fMutex);
    const Value* value = Find(attribute);
    if (!value)
        return kKPDCNoSuchAttributeErr;
    if (type)
        *type = value->type;
    if (count)
        *count = value->count;
    return kKPDCNoErr;
}

// `count` brings the buffer's room in elements and takes back the number written. If the room is
// too small nothing is copied: a white balance needs at least 3, that is 6 bytes.
KPDCError KodakRawImage::GetAttributeValue(UInt16 attribute, UInt32* count, void* buffer)
{
    if (!count || !buffer)
        return paramErr;
    std::lock_guard lock(fMutex);
    if (attribute == kKPDCWBAutomaticID)
        WorkOutAutomaticBalance();
    const Value* value = Find(attribute);
    if (!value)
        return kKPDCNoSuchAttributeErr;
    if (*count < value->count)
        return paramErr;
    if (!value->bytes.empty())
        std::memcpy(buffer, value->bytes.data(), value->bytes.size());
    *count = value->count;
    return kKPDCNoErr;
}

KPDCError KodakRawImage::SetAttributeValue(UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    std::lock_guard lock(fMutex);
    return Store(attribute, type, count, value, true);
}

// Checks come before any change, so a refused value leaves the picture as it was. `data` must hold
// count x element size readable bytes. `fromCaller` is false for settings read from the sidecar.
KPDCError KodakRawImage::Store(UInt16 attribute, SInt32 type, UInt32 count, const void* data, bool fromCaller)
{
    const AttributeKind* kind = KindOf(attribute);
    if (!kind)
        return kKPDCNoSuchAttributeErr;
    // A fixed count must match exactly; a variable one may be anything from 1 to the maximum.
    if (!kind->writable || type != kind->type || !data || count == 0 || count > kind->maxCount
        || (kind->count != 0 && count != kind->count))
        return paramErr;
    Value value { type, count, {} };
    const auto* bytes = static_cast<const unsigned char*>(data);
    value.bytes.assign(bytes, bytes + std::size_t(count) * ElementSize(type));
    // Ranges.
    switch (attribute) {
    case kKPDCWhiteBalanceID:
    case kKPDCWBCustomID: {
        const auto v = Elements<UInt16>(value);
        // Develop scales each channel by its value / 200, so a zero would leave that channel no
        // multiplier.
        if (v[0] == 0 || v[1] == 0 || v[2] == 0)
            return paramErr;
        break;
    }
    case kKPDCKelvinBalanceID: {
        const auto v = Elements<UInt16>(value);
        // The preset is tested first because it indexes the table. Preset 1, for example, accepts
        // 2500 to 3500.
        if (v[0] > 3 || v[1] < kKelvinRanges[v[0]][0] || v[1] > kKelvinRanges[v[0]][2])
            return paramErr;
        if (!fromCaller)
            break; // a saved Kelvin balance comes with its saved white balance
        double mul[3];
        UInt16 balance[3] = { 200, 200, 200 };
        if (KelvinMultipliers(v[1], mul))
            RelativeBalance(mul, balance);
        // Setting a temperature also replaces the white balance, which is what Develop reads. It
        // is noted as changed so that a save keeps the two together. If the camera data give no
        // multipliers for the temperature, this writes the as-shot 200s.
        std::memcpy(Find(kKPDCWhiteBalanceID)->bytes.data(), balance, sizeof balance);
        NoteChanged(kKPDCWhiteBalanceID);
        break;
    }
    case kKPDCExposureID: {
        const float ev = Elements<float>(value)[0];
        // Written as a negated range so that NaN, for which every comparison is false, is refused
        // as well; the tone levels below do the same.
        if (!(ev >= -2.0f && ev <= 2.0f))
            return paramErr;
        break;
    }
    case kKPDCSharpnessID:
    case kKPDCNoiseStrengthID:
    case kKPDCNoiseRadiusID:
        if (Elements<SInt32>(value)[0] < 0 || Elements<SInt32>(value)[0] > 100)
            return paramErr;
        break;
    case kKPDCNoiseModeID:
        if (Elements<SInt32>(value)[0] < 0 || Elements<SInt32>(value)[0] > 3)
            return paramErr;
        break;
    case kKPDCIlluminantID:
        if (Elements<UInt16>(value)[0] > 3)
            return paramErr;
        break;
    case kKPDCSharpenParametersID: {
        const auto v = Elements<SInt32>(value);
        if (v[0] < 0 || v[0] > 20 || v[1] < 0 || v[1] > 100 || v[2] < 0 || v[2] > 255)
            return paramErr;
        break;
    }
    case kKPDCToneLevelsID: {
        const auto v = Elements<float>(value);
        for (float level : v)
            if (!(level >= -10.0f && level <= 6.0f))
                return paramErr;
        break;
    }
    default:
        break;
    }
    // An attribute without a value yet (the look profile) gets one.
    if (Value* stored = Find(attribute))
        *stored = std::move(value);
    else
        fValues.emplace_back(attribute, std::move(value));
    // Saved attributes count as changed too: the next save keeps them.
    NoteChanged(attribute);
    // The old pixels no longer match the settings. This holds for any attribute, even one Develop
    // does not read.
    fDeveloped = Developed {};
    return kKPDCNoErr;
}

KPDCError KodakRawImage::Develop(int resolution)
{
    // Store empties fDeveloped, so a match also means that no attribute was set since.
    if (fDeveloped.resolution == resolution)
        return kKPDCNoErr;
    // Emptied first because the work below overwrites the buffers it may point into, and so that a
    // failure leaves no half-made picture behind.
    fDeveloped = Developed {};
    fEverDeveloped = true;
    // Every attribute the development reads has a value from the start.
    auto value = [this](UInt16 id) -> const Value& { return *Find(id); };
    LibRaw& raw = *fRaw;
    libraw_output_params_t& params = raw.imgdata.params;
    params.output_bps = 16;
    params.output_color = 1;
    // Without rotation, rows and columns stay those that Size and the callers' rectangles count
    // in.
    params.user_flip = 0;
    params.no_auto_bright = 1;
    params.use_camera_wb = 0;
    params.use_auto_wb = 0;
    // The sRGB curve.
    params.gamm[0] = 1 / 2.4;
    params.gamm[1] = 12.92;
    params.half_size = resolution >= 1 ? 1 : 0;
    double asShot[3];
    AsShotMultipliers(asShot);
    const auto balance = Elements<UInt16>(value(kKPDCWhiteBalanceID));
    const auto offsets = Elements<SInt16>(value(kKPDCColorBalanceID));
    // Balance 200 is as shot, and 200 units of colour balance are one stop. An as-shot 2.0 with
    // balance 300 and offset 200 becomes 2.0 x 1.5 x 2 = 6.0.
    for (int c = 0; c < 3; ++c)
        params.user_mul[c] = static_cast<float>(asShot[c] * balance[std::size_t(c)] / 200.0
            * std::exp2(offsets[std::size_t(c)] / 200.0));
    // LibRaw keeps a multiplier for the second green; it has to equal the first.
    params.user_mul[3] = params.user_mul[1];
    const float ev = Elements<float>(value(kKPDCExposureID))[0];
    params.exp_correc = ev != 0 ? 1 : 0;
    // A linear factor: +1 stop gives 2, -2 stops give 0.25.
    params.exp_shift = std::exp2(ev);
    params.exp_preser = 0;
    const SInt32 mode = Elements<SInt32>(value(kKPDCNoiseModeID))[0];
    const SInt32 strength = Elements<SInt32>(value(kKPDCNoiseStrengthID))[0];
    // Mode 0 turns both noise filters off. Mode 1 uses the wavelet threshold alone, 500 for a
    // strength of 50; modes 2 and 3 add LibRaw's FBDD filter at levels 1 and 2.
    params.threshold = mode > 0 ? 10.0f * static_cast<float>(strength) : 0.0f;
    params.fbdd_noiserd = mode >= 2 ? mode - 1 : 0;

    if (raw.dcraw_process() != LIBRAW_SUCCESS)
        return ioErr;
    int imageWidth = 0, imageHeight = 0, colors = 0, bits = 0;
    raw.get_mem_image_format(&imageWidth, &imageHeight, &colors, &bits);
    // Everything below counts on three 16-bit samples, 6 bytes, a pixel.
    if (bits != 16 || colors != 3 || imageWidth <= 0 || imageHeight <= 0)
        return ioErr;
    int width = 0, height = 0;
    // LibRaw has no quarter size, so resolution 2 is developed at half size and reduced here;
    // until then width and height are those of the half size.
    Size(resolution == 2 ? 1 : resolution, width, height);
    Developed out;
    out.resolution = resolution;
    out.width = width;
    out.height = height;
    // LibRaw's developed samples go through its output curve at the size
    // the attributes promise whatever LibRaw rounded to (rows and columns
    // past LibRaw's repeat its last ones), in bands of rows on the worker
    // pool: as they are copied out of LibRaw's image where nothing more is
    // done to them, else into the buffers this picture keeps for its next
    // development (each click of a balance develops again).
    const SInt32 sharpness = Elements<SInt32>(value(kKPDCSharpnessID))[0];
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    // LibRaw's image may be read directly only if it is unrotated and as large as its output;
    // otherwise `curve` is null and copy_mem_image does the work. The cast holds because Open
    // makes fRaw a DevelopingRaw.
    const UInt16* curve = sizes.flip == 0 && raw.imgdata.image && imageWidth == sizes.iwidth
            && imageHeight == sizes.iheight
        ? static_cast<DevelopingRaw&>(raw).OutputCurve()
        : nullptr;
    const UInt16(*image)[4] = raw.imgdata.image;
    const std::size_t stride = std::size_t(imageWidth);
    // The developed pixel at (x, y) of the promised size.
    auto developed = [&](int x, int y) {
        return image[std::size_t(std::min(y, imageHeight - 1)) * stride + std::size_t(std::min(x, imageWidth - 1))];
    };
    // With both sides at least 2, each cell has its full four pixels; the rounded-down size leaves
    // out an odd last row or column.
    if (resolution == 2 && curve && width >= 2 && height >= 2) {
        // Each pixel the rounded mean of its 2 x 2 cell of the half size.
        int w2 = 0, h2 = 0;
        Size(2, w2, h2);
        fReduced.resize(std::size_t(w2) * h2 * 3);
        InRowBands(h2, [&](long first, long last) {
            for (int y = int(first); y < int(last); ++y) {
                UInt16* to = &fReduced[std::size_t(y) * w2 * 3];
                for (int x = 0; x < w2; ++x, to += 3) {
                    const UInt16* a = developed(2 * x, 2 * y);
                    const UInt16* b = developed(2 * x + 1, 2 * y);
                    const UInt16* c = developed(2 * x, 2 * y + 1);
                    const UInt16* d = developed(2 * x + 1, 2 * y + 1);
                    // Averaged after the curve, with 2 added for rounding: 10, 11, 11, 11 give 45
                    // / 4 = 11.
                    for (int k = 0; k < 3; ++k)
                        to[k] = UInt16(
                            (unsigned(curve[a[k]]) + curve[b[k]] + curve[c[k]] + curve[d[k]] + 2) / 4);
                }
            }
        });
        out.pixels = fReduced.data();
        out.width = w2;
        out.height = h2;
    } else if (curve && resolution != 2 && sharpness <= 0) {
        // Leaves out.pixels null, by which GetImageRectangle knows to apply the curve itself. The
        // image stays LibRaw's and lasts only until it develops again. Sharpening cannot go this
        // way, as it needs a buffer to write to.
        out.image = image;
        out.curve = curve;
        out.imageWidth = imageWidth;
        out.imageHeight = imageHeight;
    } else {
        if (curve) {
            fOutput.resize(std::size_t(width) * height * 3);
            InRowBands(height, [&](long first, long last) {
                for (int y = int(first); y < int(last); ++y) {
                    UInt16* to = &fOutput[std::size_t(y) * width * 3];
                    for (int x = 0; x < width; ++x, to += 3) {
                        const UInt16* from = developed(x, y);
                        to[0] = curve[from[0]];
                        to[1] = curve[from[1]];
                        to[2] = curve[from[2]];
                    }
                }
            });
            out.pixels = fOutput.data();
        } else {
            // LibRaw's own copy, brought to the promised size.
            fOutput.resize(std::size_t(imageWidth) * std::size_t(imageHeight) * 3);
            if (raw.copy_mem_image(fOutput.data(), imageWidth * 6, 0) != LIBRAW_SUCCESS)
                return ioErr;
            const UInt16* src = fOutput.data();
            if (imageWidth == width && imageHeight == height) {
                out.pixels = fOutput.data();
            } else {
                // A second buffer, because fOutput is the source and its rows have another length.
                out.rgb.resize(std::size_t(width) * height * 3);
                // Columns both sizes share are copied, the rest repeat the last one: if LibRaw
                // gives 1519 where 1520 are promised, column 1519 repeats column 1518.
                const int copied = std::min<int>(width, imageWidth);
                for (int y = 0; y < height; ++y) {
                    const UInt16* from = src + std::size_t(std::min<int>(y, imageHeight - 1)) * imageWidth * 3;
                    UInt16* to = &out.rgb[std::size_t(y) * width * 3];
                    std::memcpy(to, from, std::size_t(copied) * 6);
                    for (int x = copied; x < width; ++x)
                        std::memcpy(to + std::size_t(x) * 3, from + std::size_t(copied - 1) * 3, 6);
                }
                out.pixels = out.rgb.data();
            }
        }
        // Also reached with full-sized pictures when the curve could not be used.
        if (resolution == 2) {
            // A side of one pixel: cells of fewer than four.
            int w2 = 0, h2 = 0;
            Size(2, w2, h2);
            fReduced.resize(std::size_t(w2) * h2 * 3);
            const UInt16* half = out.pixels;
            for (int y = 0; y < h2; ++y) {
                UInt16* to = &fReduced[std::size_t(y) * w2 * 3];
                for (int x = 0; x < w2; ++x)
                    for (int c = 0; c < 3; ++c) {
                        unsigned sum = 0, n = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx) {
                                const int sy = 2 * y + dy, sx = 2 * x + dx;
                                if (sy < height && sx < width) {
                                    sum += half[(std::size_t(sy) * width + sx) * 3 + c];
                                    ++n;
                                }
                            }
                        // n is at least 1, since the cell's first pixel is always inside. Half of
                        // n rounds: 10 and 11 give (21 + 1) / 2 = 11.
                        to[std::size_t(x) * 3 + c] = UInt16((sum + n / 2) / n);
                    }
            }
            // Only now, since `half` may have pointed into it.
            out.rgb.clear();
            out.pixels = fReduced.data();
            out.width = w2;
            out.height = h2;
        }
    }
    // out.pixels is set here, because the path that leaves it null requires a sharpness of zero.
    // Each colour is sharpened in place as its own plane, 3 samples from pixel to pixel; a
    // sharpness of 50 gives an amount of 0.5.
    if (sharpness > 0) {
        std::vector<float> scratch(2 * std::size_t(out.width) * out.height);
        for (int c = 0; c < 3; ++c)
            UnsharpMaskPlane(out.pixels + c, out.width, out.height, 3, std::ptrdiff_t(out.width) * 3, 1.0,
                sharpness / 100.0, 0, scratch.data());
    }
    // Moving the vector keeps its storage, so a `pixels` that points into out.rgb stays valid.
    fDeveloped = std::move(out);
    return kKPDCNoErr;
}

// The rectangle is in pixels of the chosen resolution, with bottom and right excluded. It has to
// lie wholly inside the picture and must not be empty.
KPDCError KodakRawImage::GetImageRectangle(SInt32 resolution, const KPDCRect* rect, const KPDCPixelLayout* layout)
{
    if (resolution < 0 || resolution > 2 || !rect || !layout)
        return paramErr;
    std::lock_guard lock(fMutex);
    int width = 0, height = 0;
    Size(resolution, width, height);
    const KPDCRect r = *rect;
    if (r.top < 0 || r.left < 0 || r.bottom > height || r.right > width || r.top >= r.bottom || r.left >= r.right)
        return paramErr;
    if (layout->planes != 3 || layout->bitsPerSample != 16 || layout->rows < r.bottom - r.top
        || layout->columns < r.right - r.left || !layout->plane[0] || !layout->plane[1] || !layout->plane[2])
        return paramErr;
    try {
        if (KPDCError err = Develop(resolution))
            return err;
    } catch (const std::bad_alloc&) {
        // Drops whatever a development cut short by lack of memory left, so the next call starts
        // anew.
        fDeveloped = Developed {};
        return memFullErr;
    }
    const auto* first = static_cast<const char*>(layout->plane[0]);
    // True when the planes are the red, green and blue samples of one packed 6-byte pixel, which
    // lets whole pixels or rows be copied at once.
    const bool interleaved = layout->pixelBytes == 6 && static_cast<const char*>(layout->plane[1]) == first + 2
        && static_cast<const char*>(layout->plane[2]) == first + 4;
    if (!fDeveloped.pixels) {
        // Through the output curve straight out of LibRaw's image.
        const Developed& d = fDeveloped;
        InRowBands(r.bottom - r.top, [&](long firstRow, long lastRow) {
            for (long row = firstRow; row < lastRow; ++row) {
                // The promised size can exceed LibRaw's by a row or column; the last one is
                // repeated, as in Develop.
                const int y = std::min<int>(r.top + int(row), d.imageHeight - 1);
                const UInt16(*from)[4] = d.image + std::size_t(y) * std::size_t(d.imageWidth);
                const std::ptrdiff_t line = std::ptrdiff_t(row) * layout->rowBytes;
                if (interleaved) {
                    auto* to = static_cast<unsigned char*>(layout->plane[0]) + line;
                    for (int x = r.left; x < r.right; ++x, to += 6) {
                        const UInt16* px = from[std::min(x, d.imageWidth - 1)];
                        const UInt16 rgb[3] = { d.curve[px[0]], d.curve[px[1]], d.curve[px[2]] };
                        // memcpy, since the caller's planes need not be aligned for 16-bit access.
                        std::memcpy(to, rgb, 6);
                    }
                } else {
                    for (int x = r.left; x < r.right; ++x) {
                        const UInt16* px = from[std::min(x, d.imageWidth - 1)];
                        const std::ptrdiff_t at = line + std::ptrdiff_t(x - r.left) * layout->pixelBytes;
                        for (int c = 0; c < 3; ++c) {
                            const UInt16 v = d.curve[px[c]];
                            std::memcpy(static_cast<char*>(layout->plane[c]) + at, &v, 2);
                        }
                    }
                }
            }
        });
        return kKPDCNoErr;
    }
    // Here fDeveloped.width is the row length of the source: in a picture 1520 wide, row 10 from
    // column 5 starts at sample (10 x 1520 + 5) x 3 = 45615. Only one of the two loops runs,
    // depending on the layout.
    for (int y = r.top; y < r.bottom && interleaved; ++y)
        std::memcpy(static_cast<char*>(layout->plane[0]) + std::ptrdiff_t(y - r.top) * layout->rowBytes,
            fDeveloped.pixels + (std::size_t(y) * fDeveloped.width + r.left) * 3, std::size_t(r.right - r.left) * 6);
    for (int y = r.top; y < r.bottom && !interleaved; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const UInt16* from = fDeveloped.pixels + (std::size_t(y) * fDeveloped.width + x) * 3;
            const std::ptrdiff_t at = std::ptrdiff_t(y - r.top) * layout->rowBytes
                + std::ptrdiff_t(x - r.left) * layout->pixelBytes;
            for (int c = 0; c < 3; ++c)
                std::memcpy(static_cast<char*>(layout->plane[c]) + at, from + c, 2);
        }
    return kKPDCNoErr;
}

// Returns the white balance that would make the rectangle neutral, without storing it. It reads
// the raw samples, so the current settings have no influence on the answer.
KPDCError KodakRawImage::SampleBalance(SInt32 resolution, const KPDCRect* rect, UInt16* values, UInt32* count)
{
    if (resolution < 0 || resolution > 2 || !rect || !values || !count || *count < 3)
        return paramErr;
    std::lock_guard lock(fMutex);
    // From the resolution's pixels to the sensor's: at resolution 2, rows 10 to 20 become 40 to
    // 80. Parts outside the picture are cut off, and only a rectangle with nothing left is
    // refused.
    const int scale = 1 << resolution;
    const libraw_image_sizes_t& sizes = fRaw->imgdata.sizes;
    const libraw_colordata_t& color = fRaw->imgdata.rawdata.color;
    const int top = std::max(0, rect->top * scale), left = std::max(0, rect->left * scale);
    const int bottom = std::min<int>(sizes.height, rect->bottom * scale);
    const int right = std::min<int>(sizes.width, rect->right * scale);
    if (top >= bottom || left >= right)
        return paramErr;
    const UInt16* rawImage = fRaw->imgdata.rawdata.raw_image;
    if (!rawImage)
        return paramErr; // sampling reads one-sample-a-pixel raw data
    double sum[3] = {}, n[3] = {};
    bool bright = false, dark = false;
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col) {
            int c = fRaw->COLOR(row, col);
            if (c < 0 || c > 3)
                return paramErr;
            const unsigned value = rawImage[std::size_t(row + sizes.top_margin) * (sizes.raw_pitch / 2)
                + std::size_t(col + sizes.left_margin)];
            const unsigned black = color.black + color.cblack[c];
            // A single clipped or black sample is enough to refuse the whole area, since it would
            // shift the means. Too bright is reported ahead of too dark.
            bright = bright || value >= color.maximum;
            dark = dark || value <= black;
            c = c == 3 ? 1 : c;
            sum[c] += double(value) - black;
            n[c] += 1;
        }
    if (bright)
        return kKPDCSampleTooBrightErr;
    if (dark)
        return kKPDCSampleTooDarkErr;
    // A very small area may lack a colour; at full size a single pixel always does. Past this
    // point every sample lies above its black level, so the sums divided by below are positive.
    if (n[0] == 0 || n[1] == 0 || n[2] == 0)
        return paramErr;
    const double mul[3] = { n[0] / sum[0], n[1] / sum[1], n[2] / sum[2] };
    RelativeBalance(mul, values);
    *count = 3;
    return kKPDCNoErr;
}

// Writes the changed attributes into one resource of the sidecar, leaving its other entries and
// resources in place. The raw file itself is not touched.
KPDCError KodakRawImage::SavePersistentAttributes()
{
    std::lock_guard lock(fMutex);
    if (fPath.empty())
        return fnfErr;
    std::vector<unsigned char> data;
    PutLE16(data, kSavedAttributesVersion);
    PutLE16(data, UInt16(fChanged.size()));
    for (UInt16 id : fChanged) {
        // An id gets into fChanged only once it has a value, so Find cannot return null here.
        const Value& value = *Find(id);
        PutLE16(data, id);
        PutLE16(data, UInt16(value.type));
        PutLE32(data, value.count);
        PutLE32(data, UInt32(value.bytes.size()));
        data.insert(data.end(), value.bytes.begin(), value.bytes.end());
    }
    AppleDouble sidecar;
    // fnfErr only means there is no sidecar yet; the empty one is filled and written.
    if (OSErr err = ReadSidecarOf(fPath, sidecar); err != noErr && err != fnfErr)
        return err; // a sidecar we cannot read is never overwritten
    ResourceFork fork;
    const std::vector<unsigned char>* forkBytes = sidecar.GetEntry(AppleDouble::kResourceForkID);
    // An empty or blank fork counts as one without resources. Any other must parse, or the save
    // stops before it could lose what is in there.
    if (forkBytes && !forkBytes->empty() && !ResourceFork::IsBlankImage(forkBytes->data(), forkBytes->size())) {
        if (OSErr err = ResourceFork::Parse(*forkBytes, fork))
            return err;
    }
    auto it = std::find_if(fork.entries.begin(), fork.entries.end(), [](const ResourceForkEntry& e) {
        return e.type == kKodakAttributesResType && e.id == kKodakAttributesResID;
    });
    // insert may move the entries, so the iterator has to be taken from its result.
    if (it == fork.entries.end()) {
        ResourceForkEntry entry;
        entry.type = kKodakAttributesResType;
        entry.id = kKodakAttributesResID;
        it = fork.entries.insert(fork.entries.end(), std::move(entry));
    }
    it->data = std::move(data);
    std::vector<unsigned char> image;
    // Serialized before the sidecar is changed, so a failure leaves the file on disk as it was.
    if (OSErr err = fork.Serialize(image))
        return err;
    sidecar.SetEntry(AppleDouble::kResourceForkID, std::move(image));
    return WriteSidecarOf(fPath, sidecar);
}
