// ColorSync over Little CMS 2.

#include "imageio/ColorSyncInternal.h"

#include "base/MacMemory.h"
#include "base/MacRoman.h"
#include "base/WholeFile.h"
#include "files/Folders.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Profiles are small; anything larger is not one we want in memory.
constexpr std::size_t kMaxProfileBytes = 64u << 20;

// Profile numbers are stored with the high byte first: 00 00 02 0C gives 524. Each byte is widened
// before the shift, since a first byte of 0x80 or more would not fit a signed int once shifted by
// 24.
UInt32 BigEndian32(const unsigned char* p)
{
    return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | UInt32(p[3]);
}

// The bytes 07 E8 give 2024, for example, the year in a header's date.
UInt16 BigEndian16(const unsigned char* p)
{
    return UInt16(p[0] << 8 | p[1]);
}

// The header as it lies in the first 128 bytes of a profile.
CM2Header ParseHeader(const unsigned char* p)
{
    // The caller must have made sure that 128 bytes are there; OpenFromBytes does so before it
    // calls.
    CM2Header h {};
    h.size = BigEndian32(p);
    h.CMMType = BigEndian32(p + 4);
    h.profileVersion = BigEndian32(p + 8);
    h.profileClass = BigEndian32(p + 12);
    h.dataColorSpace = BigEndian32(p + 16);
    h.profileConnectionSpace = BigEndian32(p + 20);
    h.dateTime = { BigEndian16(p + 24), BigEndian16(p + 26), BigEndian16(p + 28), BigEndian16(p + 30),
        BigEndian16(p + 32), BigEndian16(p + 34) };
    h.CS2profileSignature = BigEndian32(p + 36);
    h.platform = BigEndian32(p + 40);
    h.flags = BigEndian32(p + 44);
    h.deviceManufacturer = BigEndian32(p + 48);
    h.deviceModel = BigEndian32(p + 52);
    h.deviceAttributes[0] = BigEndian32(p + 56);
    h.deviceAttributes[1] = BigEndian32(p + 60);
    h.renderingIntent = BigEndian32(p + 64);
    // The white point is three 16.16 fixed-point numbers, so the raw value 0x0000F6D6 is 63190 /
    // 65536, about 0.9642.
    h.white = { Fixed(BigEndian32(p + 68)), Fixed(BigEndian32(p + 72)), Fixed(BigEndian32(p + 76)) };
    h.creator = BigEndian32(p + 80);
    std::memcpy(h.reserved, p + 84, sizeof h.reserved);
    return h;
}

} // namespace

// An open profile, shared by counting references. The count starts at one for whoever opened it,
// CMCloneProfileRef adds to it, and CMCloseProfile deletes the object with the last one. The
// header is parsed once at opening, so later checks of colour space and intent need no call to
// Little CMS, and the bytes are kept for CMCopyProfileData.
struct OpaqueCMProfileRef {
    std::atomic<int> refCount { 1 };
    cmsHPROFILE handle { nullptr };
    std::vector<unsigned char> bytes;
    CM2Header header {};

    // The handle is closed in the body, before the members and with them the bytes are destroyed.
    ~OpaqueCMProfileRef()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
};

namespace {

// The one way by which every profile here comes into being. The profile pointer is written only on
// success, so callers set it to null beforehand. Fewer than 128 bytes cannot hold a header and are
// refused before ParseHeader reads them.
OSErr OpenFromBytes(CMProfileRef* profile, std::vector<unsigned char> bytes)
{
    if (bytes.size() < 128 || bytes.size() > kMaxProfileBytes)
        return cmProfileError;
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!handle)
        return cmProfileError;
    auto* ref = new OpaqueCMProfileRef;
    ref->handle = handle;
    // The header must be parsed before the next line moves the bytes away.
    ref->header = ParseHeader(bytes.data());
    ref->bytes = std::move(bytes);
    *profile = ref;
    return noErr;
}

// Only reads the file; whether it holds a profile is decided later by OpenFromBytes. A missing
// file, or a path that runs through something that is no folder, becomes fnfErr, and other
// failures become cmInvalidProfileLocation.
OSErr ReadProfileFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    const int error = ReadWholeFile(path, kMaxProfileBytes, bytes);
    if (error == 0)
        return noErr;
    if (error == ENOENT || error == ENOTDIR)
        return fnfErr;
    return cmInvalidProfileLocation;
}

// Little CMS's sRGB profile as bytes, made once: its header holds the time
// it was made, and every default profile of a run is to be the same.
const std::vector<unsigned char>& SRGBBytes()
{
    // The initialiser of a local static runs once even when several threads arrive together. If
    // the profile cannot be made the vector stays empty, and OpenFromBytes then refuses it as too
    // short.
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made;
        cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        // Saving to a null buffer only reports the size needed; the second call writes the bytes.
        if (sRGB && cmsSaveProfileToMem(sRGB, nullptr, &size) && size > 0) {
            made.resize(size);
            if (!cmsSaveProfileToMem(sRGB, made.data(), &size))
                made.clear();
        }
        if (sRGB)
            cmsCloseProfile(sRGB);
        return made;
    }();
    return bytes;
}

QString DescriptionOf(cmsHPROFILE handle)
{
    // The first call asks for the size, which is in bytes and not in characters.
    const cmsUInt32Number size = cmsGetProfileInfo(handle, cmsInfoDescription, "en", "US", nullptr, 0);
    if (size < sizeof(wchar_t))
        return {};
    // One element more than the text needs, all zero, so the string ends even if no terminator was
    // written. With a wchar_t of four bytes, a size of 20 gives 6 elements.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, 0);
    cmsGetProfileInfo(handle, cmsInfoDescription, "en", "US", text.data(), size);
    return QString::fromWCharArray(text.data());
}

} // namespace

// The handle is lent: it stays the profile's own, must not be closed by the caller, and ends with
// the last reference to the profile.
cmsHPROFILE CMProfileLCMSHandle(CMProfileRef profile)
{
    return profile ? profile->handle : nullptr;
}

// Zero stands for a null profile or a space other than gray, RGB and CMYK. NCWConcatColorWorld
// relies on it to know when it cannot make its early check.
cmsUInt32Number CMProfileFormat8(CMProfileRef profile)
{
    if (!profile)
        return 0;
    switch (profile->header.dataColorSpace) {
    case cmGrayData:
        return TYPE_GRAY_8;
    case cmRGBData:
        return TYPE_RGB_8;
    case cmCMYKData:
        return TYPE_CMYK_8;
    default:
        return 0;
    }
}

// Each kind of location is brought down to a vector of bytes, and OpenFromBytes does the rest. The
// result is set to null once the arguments are accepted, so a later failure leaves no stale
// reference behind.
OSErr CMOpenProfile(CMProfileRef* profile, const CMProfileLocation* location)
{
    if (!profile || !location)
        return paramErr;
    *profile = nullptr;
    std::vector<unsigned char> bytes;
    switch (location->locType) {
    case cmFileBasedProfile: {
        std::string path;
        const OSErr error = FSSpecToPath(location->u.fileLoc.fileSpec, path);
        if (error != noErr)
            return error;
        if (const OSErr read = ReadProfileFile(path, bytes); read != noErr)
            return read;
        break;
    }
    case cmPathBasedProfile: {
        const char* path = location->u.pathLoc.path;
        // The path is a fixed array that may lack a terminator. A length equal to the array's size
        // means none was found, and such a path is refused like an empty one.
        const std::size_t length = strnlen(path, sizeof location->u.pathLoc.path);
        if (length == 0 || length == sizeof location->u.pathLoc.path)
            return cmInvalidProfileLocation;
        if (const OSErr read = ReadProfileFile(std::string(path, length), bytes); read != noErr)
            return read;
        break;
    }
    case cmHandleBasedProfile: {
        Handle h = location->u.handleLoc.h;
        if (!h || !*h)
            return cmInvalidProfileLocation;
        const Size size = GetHandleSize(h);
        if (size <= 0)
            return cmProfileError;
        // The data is copied out of the handle, so the caller may move or dispose of it once the
        // profile is open.
        bytes.assign(*h, *h + size);
        break;
    }
    case cmBufferBasedProfile: {
        const auto* data = static_cast<const unsigned char*>(location->u.bufferLoc.buffer);
        if (!data)
            return cmInvalidProfileLocation;
        // The size is taken from the caller as given, and the buffer must hold that many bytes. It
        // is copied, like the handle's data.
        bytes.assign(data, data + location->u.bufferLoc.size);
        break;
    }
    default:
        return cmInvalidProfileLocation;
    }
    return OpenFromBytes(profile, std::move(bytes));
}

OSErr CMOpenProfileFromData(CMProfileRef* profile, const void* data, UInt32 size)
{
    if (!profile || !data)
        return paramErr;
    *profile = nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Copies the data, so the caller's buffer is not needed after the call.
    return OpenFromBytes(profile, std::vector<unsigned char>(bytes, bytes + size));
}

OSErr CMCloneProfileRef(CMProfileRef profile)
{
    if (!profile)
        return paramErr;
    // No second object is made: the clone is the same reference with one more owner, and each
    // clone needs a CMCloseProfile of its own.
    profile->refCount.fetch_add(1);
    return noErr;
}

OSErr CMCloseProfile(CMProfileRef profile)
{
    // fetch_sub answers the count before the subtraction, so 1 means this was the last owner. A
    // profile opened and cloned once goes from 2 to 1 at the first close and is deleted at the
    // second. Null is accepted and does nothing.
    if (profile && profile->refCount.fetch_sub(1) == 1)
        delete profile;
    return noErr;
}

OSErr CMGetProfileHeader(CMProfileRef profile, CM2Header* header)
{
    if (!profile || !header)
        return paramErr;
    *header = profile->header;
    return noErr;
}

// A profile without a readable description gives an empty string and still noErr.
OSErr CMCopyProfileDescriptionString(CMProfileRef profile, QString* description)
{
    if (!profile || !description)
        return paramErr;
    *description = DescriptionOf(profile->handle);
    return noErr;
}

// Gives a copy of the bytes the profile was opened from, not a new serialisation by Little CMS.
OSErr CMCopyProfileData(CMProfileRef profile, std::vector<unsigned char>* data)
{
    if (!profile || !data)
        return paramErr;
    *data = profile->bytes;
    return noErr;
}

// --- Default profiles -------------------------------------------------------------------

namespace {

// Reads one property of a colord object; an invalid variant when it cannot.
QVariant ColordProperty(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ColorManager"), path,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    // Blocks the calling thread for at most two seconds. The value comes wrapped in a D-Bus
    // variant, which the next line takes off.
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

// The file of the profile colord gives the primary display (the display
// device marked primary, else the first), or "" when colord does not answer.
std::string ColordDisplayProfilePath()
{
    if (!QCoreApplication::instance())
        return {}; // Qt's bus connections need the application object
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ColorManager"),
        QStringLiteral("/org/freedesktop/ColorManager"), QStringLiteral("org.freedesktop.ColorManager"),
        QStringLiteral("GetDevicesByKind"));
    call << QStringLiteral("display");
    const QDBusReply<QList<QDBusObjectPath>> devices = bus.call(call, QDBus::Block, 2000);
    if (!devices.isValid() || devices.value().isEmpty())
        return {};
    const QString deviceInterface = QStringLiteral("org.freedesktop.ColorManager.Device");
    // The first device is the fallback, kept when no device's metadata names it as primary.
    QString chosen = devices.value().first().path();
    for (const QDBusObjectPath& device : devices.value()) {
        const QVariant metadata = ColordProperty(bus, device.path(), deviceInterface, QStringLiteral("Metadata"));
        // Maps and lists arrive as a QDBusArgument still to be decoded. A device whose metadata
        // could not be read is passed over, not treated as an error.
        if (!metadata.canConvert<QDBusArgument>())
            continue;
        const auto values = qdbus_cast<QMap<QString, QString>>(metadata.value<QDBusArgument>());
        if (values.value(QStringLiteral("OutputPriority")) == QLatin1String("primary")) {
            chosen = device.path();
            break;
        }
    }
    const QVariant profiles = ColordProperty(bus, chosen, deviceInterface, QStringLiteral("Profiles"));
    if (!profiles.canConvert<QDBusArgument>())
        return {};
    const auto list = qdbus_cast<QList<QDBusObjectPath>>(profiles.value<QDBusArgument>());
    if (list.isEmpty())
        return {}; // the first profile is the device's default
    const QVariant file = ColordProperty(bus, list.first().path(), QStringLiteral("org.freedesktop.ColorManager.Profile"),
        QStringLiteral("Filename"));
    // An invalid variant turns into an empty string, which the caller takes as no answer.
    return file.toString().toStdString();
}

} // namespace

// Both RGB codes get the same sRGB profile. Each call opens a new reference over the shared bytes,
// and the caller must close it.
OSErr CMGetDefaultProfileBySpace(OSType dataColorSpace, CMProfileRef* profile)
{
    if (!profile)
        return paramErr;
    *profile = nullptr;
    if (dataColorSpace != cmSRGBData && dataColorSpace != cmRGBData)
        return cmProfileNotFound;
    return OpenFromBytes(profile, SRGBBytes());
}

// Only the display has a default by use. The profile colord names is tried first, and sRGB stands
// in when there is none or it cannot be opened, so a missing colour service is not an error for
// the caller.
OSErr CMGetDefaultProfileByUse(OSType use, CMProfileRef* profile)
{
    if (!profile)
        return paramErr;
    *profile = nullptr;
    if (use != cmDisplayUse)
        return cmProfileNotFound;
    const std::string path = ColordDisplayProfilePath();
    if (!path.empty()) {
        std::vector<unsigned char> bytes;
        // A failure in either step leaves the profile null, so the fallback below starts clean.
        // The log line is reached only when colord did name a file.
        if (ReadProfileFile(path, bytes) == noErr && OpenFromBytes(profile, std::move(bytes)) == noErr)
            return noErr;
        NSLog("the display profile \"%s\" from colord cannot be opened; sRGB is used", path.c_str());
    }
    return CMGetDefaultProfileBySpace(cmSRGBData, profile);
}

// --- Profile folders --------------------------------------------------------------------

std::vector<std::string> CMProfileFolderPaths()
{
    // The order matters: CMIterateColorSyncFolder visits the folders in this order, and its seed
    // depends on it.
    return { StandardFolderPath(kColorSyncProfilesFolderType), "/usr/share/color/icc" };
}

// Gathers the files of all profile folders first, then opens them one after another and calls the
// callback for each that is a profile. Files that cannot be read or opened are skipped silently.
// The first result other than noErr ends the walk and is returned; seed and count then cover the
// profiles up to and including that one. Without a callback the profiles are only counted and the
// seed is made.
OSErr CMIterateColorSyncFolder(CMProfileIterateUPP proc, UInt32* seed, UInt32* count, void* refCon)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    UInt32 folderSeed = 0;
    for (const std::string& folder : CMProfileFolderPaths()) {
        std::vector<std::string> found;
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        // A folder that is missing or cannot be opened sets the error at once, so the loop does
        // not run and the next folder follows. An error during the walk ends this folder but keeps
        // what was found.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code statError;
            // Names that begin with a dot are hidden files and are left out.
            if (it->is_regular_file(statError) && it->path().filename().string().front() != '.')
                found.push_back(it->path().string());
        }
        // Directory order is not defined. Sorting gives the callback a steady order and makes the
        // seed come out the same for the same files.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }

    UInt32 profiles = 0;
    OSErr result = noErr;
    for (const std::string& path : files) {
        std::vector<unsigned char> bytes;
        CMProfileRef profile = nullptr;
        // The path must fit the fixed array of the location together with its terminator, since
        // the copy below writes size() + 1 bytes.
        if (path.size() >= sizeof(CMPathLocation::path) || ReadProfileFile(path, bytes) != noErr
            || OpenFromBytes(&profile, std::move(bytes)) != noErr)
            continue;
        ++profiles;
        // The factor makes the seed depend on order as well as on the paths: hashes 5 then 7 give
        // 5 * 31 + 7 = 162, while 7 then 5 give 222. Overflow simply wraps, as the type is
        // unsigned.
        folderSeed = folderSeed * 31 + UInt32(std::hash<std::string> {}(path));
        if (proc) {
            const QString description = DescriptionOf(profile->handle);
            std::vector<UniChar> unicode(description.utf16(), description.utf16() + description.size());
            // The terminating zero is part of the vector, so uniCodeNameCount below includes it.
            unicode.push_back(0);
            const std::string ascii = description.toLatin1().toStdString();
            // The name pointers set below lead into strings local to this pass of the loop. The
            // callback must copy what it wants to keep.
            CMProfileIterateData data;
            data.header = profile->header;
            const std::string roman = Utf8ToMacRoman(description.toStdString());
            // A Pascal string: the first byte holds the length, so at most 255 characters follow
            // and a longer name is cut.
            data.name[0] = UInt8(std::min<std::size_t>(roman.size(), 255));
            std::memcpy(data.name + 1, roman.data(), data.name[0]);
            // The callback gets a path, not the open profile, and can open it again with
            // CMOpenProfile.
            data.location.locType = cmPathBasedProfile;
            std::memcpy(data.location.u.pathLoc.path, path.c_str(), path.size() + 1);
            data.uniCodeNameCount = unicode.size();
            data.uniCodeName = unicode.data();
            data.asciiName = reinterpret_cast<const unsigned char*>(ascii.c_str());
            result = proc(&data, refCon);
        }
        // Closed before the result is looked at, so that stopping early does not leak the profile.
        CMCloseProfile(profile);
        if (result != noErr)
            break;
    }
    if (seed)
        *seed = folderSeed;
    if (count)
        *count = profiles;
    return result;
}

// --- Colour worlds ---------------------------------------------------------------------------

struct OpaqueCMWorldRef {
    // One step of the chain. The entry owns a reference to its profile, taken when the world is
    // built and given back by the destructor.
    struct Entry {
        CMProfileRef profile { nullptr };
        cmsUInt32Number intent { INTENT_PERCEPTUAL };
    };
    std::vector<Entry> entries; // after PCS-to-PCS entries were expanded
    cmsUInt32Number flags { 0 };
    // Guards the map of transforms, the only member that changes once the world has been built.
    std::mutex lock;
    // Keyed by input and output pixel format. The world owns the transforms and deletes them with
    // itself.
    std::map<std::pair<cmsUInt32Number, cmsUInt32Number>, cmsHTRANSFORM> transforms;

    ~OpaqueCMWorldRef()
    {
        for (auto& [formats, transform] : transforms)
            cmsDeleteTransform(transform);
        for (Entry& entry : entries)
            CMCloseProfile(entry.profile);
    }

    // The transform for these pixel formats, made on first use; null when
    // Little CMS cannot make it.
    cmsHTRANSFORM Transform(cmsUInt32Number input, cmsUInt32Number output)
    {
        // Held while the transform is made too, so two threads asking for the same formats do not
        // both build it.
        std::lock_guard guard(lock);
        auto found = transforms.find({ input, output });
        if (found != transforms.end())
            return found->second;
        cmsUInt32Number transformFlags = flags;
        // Alpha is carried over only when both formats have the same number of extra channels.
        // RGBA to ARGB has one on each side and copies it; RGB to RGBA has none against one and
        // does not.
        if (T_EXTRA(input) && T_EXTRA(input) == T_EXTRA(output))
            transformFlags |= cmsFLAGS_COPY_ALPHA;
        cmsHTRANSFORM transform = Create(input, output, transformFlags);
        // A failure is not stored, so the next call tries again.
        if (transform)
            transforms.emplace(std::pair { input, output }, transform);
        return transform;
    }

    // A new transform through the world's profiles (the caller owns it).
    cmsHTRANSFORM Create(cmsUInt32Number input, cmsUInt32Number output, cmsUInt32Number transformFlags) const
    {
        // Four parallel arrays with one element per entry, as Little CMS wants them. Black point
        // compensation is off throughout, and the adaptation state of 1.0 means full adaptation to
        // the white point, which matters for the absolute intent.
        std::vector<cmsHPROFILE> handles;
        std::vector<cmsBool> blackPoint;
        std::vector<cmsUInt32Number> intents;
        std::vector<cmsFloat64Number> adaptation;
        for (const Entry& entry : entries) {
            handles.push_back(entry.profile->handle);
            blackPoint.push_back(FALSE);
            intents.push_back(entry.intent);
            adaptation.push_back(1.0);
        }
        return cmsCreateExtendedTransform(nullptr, cmsUInt32Number(handles.size()), handles.data(), blackPoint.data(),
            intents.data(), adaptation.data(), nullptr, 0, input, output, transformFlags);
    }

    // First and Last need at least one entry. NCWConcatColorWorld sees to that by refusing an
    // empty set.
    CMProfileRef First() const { return entries.front().profile; }
    CMProfileRef Last() const { return entries.back().profile; }
};

namespace {

// The header's intent comes straight from a file and can be any number, so it goes through the
// same range check as the caller's. Values in range are passed on unchanged, because ColorSync and
// Little CMS number the four intents alike.
cmsUInt32Number IntentFor(UInt32 intent, CMProfileRef profile)
{
    if (intent == kUseProfileIntent)
        intent = profile->header.renderingIntent;
    return intent <= kAbsoluteColorimetric ? intent : INTENT_PERCEPTUAL;
}

cmsUInt32Number QualityFlags(UInt32 flags, UInt32 mask)
{
    // The mask says which flag bits the caller meant to set. Quality bits outside it are dropped,
    // and what is left selects the precision of the precalculated table, with 0 for the default.
    switch (flags & mask & cmQualityMask) {
    case cmBestMode:
        return cmsFLAGS_HIGHRESPRECALC;
    case cmDraftMode:
        return cmsFLAGS_LOWRESPRECALC;
    default:
        return 0;
    }
}

// The Little CMS format of a bitmap layout, the profile space it needs and
// its bytes per pixel; false for a layout that is not offered.
bool BitmapFormat(UInt32 space, cmsUInt32Number& format, OSType& dataSpace, int& bytesPerPixel)
{
    // The output arguments are written only when the answer is true.
    switch (space) {
    case cmGray8Space:
        format = TYPE_GRAY_8, dataSpace = cmGrayData, bytesPerPixel = 1;
        return true;
    case cmRGB24Space:
        format = TYPE_RGB_8, dataSpace = cmRGBData, bytesPerPixel = 3;
        return true;
    case cmARGB32Space:
        format = TYPE_ARGB_8, dataSpace = cmRGBData, bytesPerPixel = 4;
        return true;
    case cmRGBA32Space:
        format = TYPE_RGBA_8, dataSpace = cmRGBData, bytesPerPixel = 4;
        return true;
    case cmCMYK32Space:
        format = TYPE_CMYK_8, dataSpace = cmCMYKData, bytesPerPixel = 4;
        return true;
    case cmRGB48Space:
        format = TYPE_RGB_16, dataSpace = cmRGBData, bytesPerPixel = 6;
        return true;
    case cmLAB48Space:
        format = TYPE_Lab_16, dataSpace = cmLabData, bytesPerPixel = 6;
        return true;
    default:
        return false;
    }
}

bool BitmapFits(const CMBitmap& bitmap, int bytesPerPixel)
{
    if (!bitmap.image || bitmap.width <= 0 || bitmap.height <= 0 || bitmap.rowBytes <= 0)
        return false;
    // The product is taken in 64 bits, as a very wide bitmap could overflow 32. At 4 bytes a
    // pixel, a width of 100 needs rowBytes of at least 400; more is padding.
    return std::int64_t(bitmap.width) * bytesPerPixel <= bitmap.rowBytes;
}

} // namespace

// Builds the chain of profiles from the set, in its order. The world takes references of its own,
// so the caller may close the profiles afterwards. The two callback arguments are not used.
OSErr NCWConcatColorWorld(CMWorldRef* world, NCMConcatProfileSet* set, CMConcatCallBackUPP, void*)
{
    if (!world)
        return paramErr;
    *world = nullptr;
    if (!set || set->profileCount == 0)
        return paramErr;
    // Held by a unique_ptr so that each early return below also closes the profiles already taken
    // into the world.
    auto made = std::make_unique<OpaqueCMWorldRef>();
    made->flags = QualityFlags(set->flags, set->flagsMask);
    for (UInt32 i = 0; i < set->profileCount; ++i) {
        const NCMConcatProfileSpec& profileEntry = set->profileSpecs[i];
        if (!profileEntry.profile)
            return paramErr;
        const cmsUInt32Number intent = IntentFor(profileEntry.renderingIntent, profileEntry.profile);
        // Through the profile's gamut: out to its device space and back.
        const int uses = profileEntry.transformTag == kPCSToPCS && i > 0 ? 2 : 1;
        // Little CMS chooses a profile's direction by the colour space the chain has reached, so
        // the same profile twice in a row goes into its device space and out again. The set A, B,
        // C with B as kPCSToPCS becomes A, B, B, C.
        for (int use = 0; use < uses; ++use) {
            // One reference for each entry, also when the same profile is entered twice, because
            // the destructor closes each entry.
            CMCloneProfileRef(profileEntry.profile);
            made->entries.push_back({ profileEntry.profile, intent });
        }
    }
    // A world that cannot go from its first device space to its last is
    // refused now. The check builds the chain without its precalculation
    // (the costly part), which the first match makes for its own layouts.
    const cmsUInt32Number in = CMProfileFormat8(made->First());
    const cmsUInt32Number out = CMProfileFormat8(made->Last());
    // Without an 8-bit format for both ends, as with a Lab profile, the check is left out. A chain
    // that does not work then shows up as cmMethodError at the first match.
    if (in && out) {
        cmsHTRANSFORM check = made->Create(in, out, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        if (!check)
            return cmMethodError;
        cmsDeleteTransform(check);
    }
    *world = made.release();
    return noErr;
}

OSErr NCWNewColorWorld(CMWorldRef* world, CMProfileRef source, CMProfileRef destination)
{
    if (!world)
        return paramErr;
    *world = nullptr;
    if (!source || !destination)
        return paramErr;
    // A set of two entries: the second follows the set's own first one.
    struct {
        NCMConcatProfileSet set;
        NCMConcatProfileSpec second;
    } pair;
    // NCWConcatColorWorld reads the second entry as profileSpecs[1]. The sizes must agree, as
    // padding before the second member would put it elsewhere.
    static_assert(sizeof(pair) == NCMConcatProfileSetSize(2));
    NCMConcatProfileSet* set = &pair.set;
    set->profileCount = 2;
    set->profileSpecs[0] = { kUseProfileIntent, kDeviceToPCS, source };
    pair.second = { kUseProfileIntent, kPCSToDevice, destination };
    return NCWConcatColorWorld(world, set, nullptr, nullptr);
}

// Closes the world's references to its profiles and deletes its transforms. Null is allowed; no
// other thread may still be matching with the world.
void CWDisposeColorWorld(CMWorldRef world)
{
    delete world;
}

// Everything is checked before a pixel is written: layouts, sizes, then the world's end spaces
// against those of the bitmaps. Errors on the source side give cmInvalidSrcMap, on the target side
// cmInvalidDstMap. The callback is not called.
OSErr CWMatchBitmap(CMWorldRef world, CMBitmap* bitmap, CMBitmapCallBackUPP, void*, CMBitmap* matchedBitmap)
{
    if (!world || !bitmap)
        return paramErr;
    // Without a second bitmap the match is done in place, so the world must then end in the colour
    // space it starts from.
    CMBitmap* target = matchedBitmap ? matchedBitmap : bitmap;
    cmsUInt32Number inFormat = 0, outFormat = 0;
    OSType inSpace = 0, outSpace = 0;
    int inBytes = 0, outBytes = 0;
    if (!BitmapFormat(bitmap->space, inFormat, inSpace, inBytes))
        return cmInvalidSrcMap;
    if (!BitmapFormat(target->space, outFormat, outSpace, outBytes))
        return cmInvalidDstMap;
    if (!BitmapFits(*bitmap, inBytes) || !BitmapFits(*target, outBytes))
        return paramErr;
    // Matching converts colours and does not scale, so both bitmaps must have the same dimensions.
    if (target->width != bitmap->width || target->height != bitmap->height)
        return paramErr;
    if (world->First()->header.dataColorSpace != inSpace)
        return cmInvalidSrcMap;
    if (world->Last()->header.dataColorSpace != outSpace)
        return cmInvalidDstMap;
    if (target == bitmap && inBytes != outBytes)
        return cmInvalidDstMap;
    cmsHTRANSFORM transform = world->Transform(inFormat, outFormat);
    if (!transform)
        return cmMethodError;
    // Each bitmap has its own row stride, so rows may be padded differently. The two last zeros
    // are plane strides, which these interleaved formats do not use.
    cmsDoTransformLineStride(transform, bitmap->image, target->image, cmsUInt32Number(bitmap->width),
        cmsUInt32Number(bitmap->height), cmsUInt32Number(bitmap->rowBytes), cmsUInt32Number(target->rowBytes), 0, 0);
    return noErr;
}

OSErr CWMatchPixMap(CMWorldRef world, PixMap* pixMap, CMBitmapCallBackUPP progress, void* refCon)
{
    if (!world || !pixMap || !pixMap->baseAddr)
        return paramErr;
    if (pixMap->pixelSize != 32)
        return cmInvalidSrcMap;
    CMBitmap bitmap;
    bitmap.image = pixMap->baseAddr;
    // Empty or inverted bounds give a width or height of zero or less, which CWMatchBitmap refuses
    // with paramErr.
    bitmap.width = pixMap->bounds.right - pixMap->bounds.left;
    bitmap.height = pixMap->bounds.bottom - pixMap->bounds.top;
    bitmap.rowBytes = pixMap->rowBytes;
    bitmap.pixelSize = 32;
    bitmap.space = cmARGB32Space;
    // No target is given, so the pixel map is converted in place.
    return CWMatchBitmap(world, &bitmap, progress, refCon, nullptr);
}

// Fills a cube of RGBA texels with the world's result for evenly spaced RGB inputs, for use as a
// 3D lookup table. Red runs fastest, then green, then blue, and the texels lie without gaps.
OSErr CWFillLookupTexture(CMWorldRef world, UInt32 gridPoints, UInt32, UInt32 dataSize, void* data)
{
    // Two points are the least, since the steps are divided by gridPoints - 1. At the upper limit
    // the table takes 256 * 256 * 256 * 4 = 67108864 bytes, which still fits the 32-bit size.
    if (!world || !data || gridPoints < 2 || gridPoints > 256)
        return paramErr;
    const std::size_t texels = std::size_t(gridPoints) * gridPoints * gridPoints;
    // For 33 points that is 35937 texels, or 143748 bytes.
    if (dataSize < texels * 4)
        return paramErr;
    if (world->First()->header.dataColorSpace != cmRGBData || world->Last()->header.dataColorSpace != cmRGBData)
        return cmInvalidSrcMap;
    cmsHTRANSFORM transform = world->Transform(TYPE_RGBA_8, TYPE_RGBA_8);
    if (!transform)
        return cmMethodError;
    auto* out = static_cast<unsigned char*>(data);
    std::vector<unsigned char> row(std::size_t(gridPoints) * 4);
    for (UInt32 b = 0; b < gridPoints; ++b) {
        for (UInt32 g = 0; g < gridPoints; ++g) {
            for (UInt32 r = 0; r < gridPoints; ++r) {
                unsigned char* texel = &row[std::size_t(r) * 4];
                // Maps the grid index to 0 through 255, rounded to nearest by adding half the
                // divisor. With 33 points, index 16 gives (4080 + 16) / 32 = 128, and index 32
                // gives 255.
                texel[0] = UInt8((r * 255 + (gridPoints - 1) / 2) / (gridPoints - 1));
                texel[1] = UInt8((g * 255 + (gridPoints - 1) / 2) / (gridPoints - 1));
                texel[2] = UInt8((b * 255 + (gridPoints - 1) / 2) / (gridPoints - 1));
                texel[3] = 255;
            }
            // One row of red values is converted per call. The source row is a buffer apart from
            // the output, so it can be refilled for the next row.
            cmsDoTransform(transform, row.data(), out, gridPoints);
            // Sets the alpha directly, so an opaque table does not depend on how the transform
            // treats the extra channel.
            for (UInt32 r = 0; r < gridPoints; ++r)
                out[std::size_t(r) * 4 + 3] = 255;
            out += row.size();
        }
    }
    return noErr;
}
