/*
 * Wraps ColorSync profiles as shared objects that do their costly work late. A factory fills in
 * mLocation, ref() opens the profile from it when first needed, and the description, colour space
 * and soft-proof cube all go through ref(); the destructor gives back what was opened. The linear
 * RGB profile is assembled in memory and serves as both ends of the soft-proof cube, while the
 * generic RGB one is written to disk from sRGB when missing. The user's default profiles also
 * serve to tag images that are in a device colour space.
 */
#include "imaging/Profile.h"

#include "base/AtomicFile.h"
#include "files/FSRef.h"
#include "files/Folders.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

constexpr char kGenericRGBName[] = "Generic RGB Profile.icc";
constexpr std::size_t kMaxIterationName = 36;

// --- The built-in linear RGB profile ----------------------------------------------

void Put32(std::vector<unsigned char>& b, std::size_t at, UInt32 v)
{
    // Profile numbers are big-endian, so the most significant byte goes first whatever the host's
    // order.
    b[at] = UInt8(v >> 24), b[at + 1] = UInt8(v >> 16), b[at + 2] = UInt8(v >> 8), b[at + 3] = UInt8(v);
}

void Put16(std::vector<unsigned char>& b, std::size_t at, UInt16 v)
{
    b[at] = UInt8(v >> 8), b[at + 1] = UInt8(v);
}

UInt32 S15Fixed16(double v)
{
    // Signed 16.16: 0.9642 * 65536 rounds to 63190, or 0xF6D6. The step through SInt32 keeps
    // negatives in two's complement: -0.0502 becomes -3290, or 0xFFFFF326.
    return UInt32(SInt32(std::lround(v * 65536.0)));
}

void PutXYZ(std::vector<unsigned char>& b, std::size_t at, double x, double y, double z)
{
    Put32(b, at, MakeOSType("XYZ "));
    // Bytes 4 to 7 stay zero from the fresh vector; three values from byte 8 fill the 20 bytes of
    // kXYZSize.
    Put32(b, at + 8, S15Fixed16(x));
    Put32(b, at + 12, S15Fixed16(y));
    Put32(b, at + 16, S15Fixed16(z));
}

std::vector<unsigned char> BuildLinearRGBProfile()
{
    constexpr std::size_t kSize = 544;
    std::vector<unsigned char> b(kSize, 0);
    // Header.
    Put32(b, 0, kSize);
    Put32(b, 4, MakeOSType("appl"));
    Put32(b, 8, 0x02200000);
    Put32(b, 12, MakeOSType("mntr"));
    Put32(b, 16, MakeOSType("RGB "));
    Put32(b, 20, MakeOSType("XYZ "));
    const UInt16 date[6] = { 2002, 5, 13, 12, 0, 0 };
    for (int i = 0; i < 6; ++i)
        Put16(b, 24 + 2 * std::size_t(i), date[i]);
    Put32(b, 36, MakeOSType("acsp"));
    Put32(b, 40, MakeOSType("APPL"));
    Put32(b, 64, 0); // perceptual
    Put32(b, 68, S15Fixed16(0.9642));
    Put32(b, 72, S15Fixed16(1.0));
    Put32(b, 76, S15Fixed16(0.8249));
    Put32(b, 80, MakeOSType("appl"));

    // Tag data, each starting on a 4-byte boundary.
    constexpr std::size_t kDesc = 252, kDescSize = 109;
    // A 128-byte header, a 4-byte count and ten 12-byte table entries end at 252, where the first
    // data starts. 252 + 109 = 361 is rounded up to 364, and the curve ends at 528 + 14 = 542,
    // padded to 544. Another tag would shift every offset and the total size.
    constexpr std::size_t kCprt = 364, kCprtSize = 40;
    constexpr std::size_t kWtpt = 404, kRXYZ = 424, kGXYZ = 444, kBXYZ = 464, kXYZSize = 20;
    constexpr std::size_t kChad = 484, kChadSize = 44;
    constexpr std::size_t kCurve = 528, kCurveSize = 14;

    // The three TRC entries point at one curve, so changing it changes all channels.
    const struct {
        const char sig[5];
        std::size_t offset;
        std::size_t size;
    } tags[] = {
        { "rXYZ", kRXYZ, kXYZSize }, { "gXYZ", kGXYZ, kXYZSize }, { "bXYZ", kBXYZ, kXYZSize },
        { "wtpt", kWtpt, kXYZSize }, { "chad", kChad, kChadSize }, { "rTRC", kCurve, kCurveSize },
        { "gTRC", kCurve, kCurveSize }, { "bTRC", kCurve, kCurveSize }, { "desc", kDesc, kDescSize },
        { "cprt", kCprt, kCprtSize },
    };
    Put32(b, 128, UInt32(std::size(tags)));
    for (std::size_t i = 0; i < std::size(tags); ++i) {
        Put32(b, 132 + 12 * i, MakeOSType(tags[i].sig));
        Put32(b, 136 + 12 * i, UInt32(tags[i].offset));
        Put32(b, 140 + 12 * i, UInt32(tags[i].size));
    }

    // 'desc': ASCII text with its NUL, no Unicode, an empty script string.
    static constexpr char kDescription[] = "Linear RGB Profile";
    Put32(b, kDesc, MakeOSType("desc"));
    // Counts the NUL: 18 letters give 19. The tag's 109 bytes are 12 before the text, 19 of text,
    // 8 for Unicode language and count, 3 for script code and count, and 67 script bytes.
    Put32(b, kDesc + 8, sizeof kDescription);
    std::memcpy(&b[kDesc + 12], kDescription, sizeof kDescription);
    // Unicode language and count, script code and count stay zero; 67 script bytes follow.

    static constexpr char kCopyright[] = "Public domain";
    Put32(b, kCprt, MakeOSType("text"));
    std::memcpy(&b[kCprt + 8], kCopyright, sizeof kCopyright);

    // The three colorants must add up to about the D50 white in the header: here X 0.96421, Y
    // 1.0004 and Z 0.82477.
    PutXYZ(b, kRXYZ, 0.45427, 0.24263, 0.01482);
    PutXYZ(b, kGXYZ, 0.35332, 0.67441, 0.09042);
    PutXYZ(b, kBXYZ, 0.15662, 0.08336, 0.71953);
    PutXYZ(b, kWtpt, 0.95047, 1.0, 1.0891);

    // Stored row by row, this matrix takes the D65 white point above to D50. The first row gives
    // 0.99598 + 0.02292 - 0.05467 = 0.96423.
    const double chad[9] = { 1.04788, 0.02292, -0.0502, 0.02957, 0.99049, -0.01706, -0.00923, 0.01508, 0.75165 };
    Put32(b, kChad, MakeOSType("sf32"));
    for (int i = 0; i < 9; ++i)
        Put32(b, kChad + 8 + 4 * std::size_t(i), S15Fixed16(chad[i]));

    Put32(b, kCurve, MakeOSType("curv"));
    // With a count of 1 the entry is an exponent in 8.8 fixed point, not a table sample: 0x0100 is
    // 256 / 256.
    Put32(b, kCurve + 8, 1);
    Put16(b, kCurve + 12, 0x0100); // gamma 1.0
    return b;
}

std::string GenericRGBPath()
{
    return StandardFolderPath(kColorSyncProfilesFolderType) + "/" + kGenericRGBName;
}

// The generic RGB profile's file, written from sRGB when it is missing.
bool EnsureGenericRGBFile(const std::string& path)
{
    // With an error code exists does not throw; when it cannot tell, it answers false and the file
    // is written again.
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return true;
    CMProfileRef sRGB = nullptr;
    if (CMGetDefaultProfileBySpace(cmSRGBData, &sRGB) != noErr)
        return false;
    std::vector<unsigned char> bytes;
    CMCopyProfileData(sRGB, &bytes);
    CMCloseProfile(sRGB);
    // The error is not looked at, because without the folder the write below fails and is logged.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    int writeError = 0;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size(), 0644, &writeError)) {
        NSLog("the generic RGB profile cannot be written to \"%s\" (error %d)", path.c_str(), writeError);
        return false;
    }
    return true;
}

ProfilePtr DefaultFromUserDefaults(const char* key)
{
    const PlistValue value = UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(key));
    // A value that is not a string counts as missing.
    return Profile::profileWithPath(value.isString() ? value.toString() : QString());
}

} // namespace

const std::vector<unsigned char>& LinearRGBProfileBytes()
{
    // Built once and never moved, since profileWithLinearRGB hands out locations that point into
    // these bytes.
    static const std::vector<unsigned char> bytes = BuildLinearRGBProfile();
    return bytes;
}

ProfilePtr Profile::Make()
{
    // The constructor is private, so std::make_shared could not reach it.
    return ProfilePtr(new Profile);
}

Profile::~Profile()
{
    CGColorSpaceRelease(mColorspace);
    CMCloseProfile(mRef);
}

bool Profile::OpenAndReadHeader()
{
    if (!ref())
        return false;
    CM2Header header {};
    CMGetProfileHeader(mRef, &header);
    mClass = header.profileClass;
    mSpace = header.dataColorSpace;
    return true;
}

ProfilePtr Profile::profileDefaultRGB()
{
    return DefaultFromUserDefaults("DefaultRGBProfile");
}

ProfilePtr Profile::profileDefaultGray()
{
    return DefaultFromUserDefaults("DefaultGrayProfile");
}

ProfilePtr Profile::profileDefaultCMYK()
{
    return DefaultFromUserDefaults("DefaultCMYKProfile");
}

ProfilePtr Profile::profileWithGenericRGB()
{
    const std::string path = GenericRGBPath();
    // The test is >= because the copy below also takes the terminating NUL.
    if (!EnsureGenericRGBFile(path) || path.size() >= sizeof(CMPathLocation::path))
        return nullptr;
    ProfilePtr profile = Make();
    profile->mLocation.locType = cmPathBasedProfile;
    std::memcpy(profile->mLocation.u.pathLoc.path, path.c_str(), path.size() + 1);
    profile->mClass = cmDisplayClass;
    profile->mSpace = cmRGBData;
    // Opened at once, so that a failure gives null here and not an object that fails later.
    if (!profile->ref())
        return nullptr;
    return profile;
}

ProfilePtr Profile::profileWithLinearRGB()
{
    ProfilePtr profile = Make();
    profile->mLocation.locType = cmBufferBasedProfile;
    // Borrowed from the static vector, not copied; the cast is there because the field is not
    // const.
    profile->mLocation.u.bufferLoc.buffer = const_cast<unsigned char*>(LinearRGBProfileBytes().data());
    profile->mLocation.u.bufferLoc.size = UInt32(LinearRGBProfileBytes().size());
    profile->mClass = cmDisplayClass;
    profile->mSpace = cmRGBData;
    if (!profile->ref())
        return nullptr;
    return profile;
}

ProfilePtr Profile::profileWithPath(const QString& path)
{
    ProfilePtr profile = Make();
    // Nothing sets a location here, so ref() stays null for this object.
    if (path.isEmpty())
        return profile;
    profile->mPath = path;
    const QByteArray fileSystemForm = path.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 130 two-byte letters make 260 and are refused.
    if (fileSystemForm.size() > 255)
        return nullptr;
    profile->mLocation.locType = cmPathBasedProfile;
    // With its terminating NUL: the union's other bytes are not zeroed.
    std::memcpy(profile->mLocation.u.pathLoc.path, fileSystemForm.constData(), std::size_t(fileSystemForm.size()) + 1);
    if (!profile->OpenAndReadHeader())
        return nullptr;
    return profile;
}

ProfilePtr Profile::profileWithIterateData(const CMProfileIterateData* data)
{
    if (!data)
        return nullptr;
    ProfilePtr profile = Make();
    profile->mLocation = data->location;
    profile->mClass = data->header.profileClass;
    profile->mSpace = data->header.dataColorSpace;
    // The count includes the NUL, so 1 means an empty name; mNameRead then stays false and
    // description() asks the profile itself.
    if (data->uniCodeName && data->uniCodeNameCount > 1) {
        // A count of 12 gives 11 characters, a count of 50 gives min(49, 36) = 36.
        const std::size_t length = std::min<std::size_t>(data->uniCodeNameCount - 1, kMaxIterationName);
        profile->mName = QString::fromUtf16(reinterpret_cast<const char16_t*>(data->uniCodeName), qsizetype(length));
        profile->mNameRead = true;
    }
    return profile;
}

OSErr profileIterate(CMProfileIterateData* data, void* refCon)
{
    auto* profiles = static_cast<std::vector<ProfilePtr>*>(refCon);
    if (ProfilePtr profile = Profile::profileWithIterateData(data))
        profiles->push_back(std::move(profile));
    return noErr;
}

std::vector<ProfilePtr> Profile::arrayOfAllProfiles()
{
    std::vector<ProfilePtr> profiles;
    CMIterateColorSyncFolder(profileIterate, nullptr, nullptr, &profiles);
    return profiles;
}

std::vector<ProfilePtr> Profile::arrayOfAllProfilesWithSpace(OSType space)
{
    std::vector<ProfilePtr> matching;
    for (ProfilePtr& profile : arrayOfAllProfiles()) {
        // The space is compared first because description() may have to open the profile.
        if (profile->spaceType() != space || profile->description().isEmpty())
            continue;
        if (profile->classType() == cmDisplayClass || profile->classType() == cmOutputClass)
            matching.push_back(profile);
    }
    return matching;
}

CMProfileRef Profile::ref()
{
    // A failed open is not remembered: while mRef is null, each call tries again.
    if (!mRef && mLocation.locType != cmNoProfileBase)
        CMOpenProfile(&mRef, &mLocation);
    return mRef;
}

QString Profile::description()
{
    if (!mNameRead) {
        // Set before the attempt, so a profile without a readable description is asked once.
        mNameRead = true;
        if (ref())
            CMCopyProfileDescriptionString(mRef, &mName);
    }
    return mName.isNull() ? QStringLiteral("") : mName;
}

QString Profile::path()
{
    if (!mPath.isNull())
        return mPath;
    if (mLocation.locType == cmFileBasedProfile) {
        FSRef fileRef;
        UInt8 buffer[1024];
        if (FSpMakeFSRef(&mLocation.u.fileLoc.fileSpec, &fileRef) == noErr
            && FSRefMakePath(&fileRef, buffer, sizeof buffer) == noErr)
            mPath = QString::fromUtf8(reinterpret_cast<const char*>(buffer));
    } else if (mLocation.locType == cmPathBasedProfile) {
        const char* p = mLocation.u.pathLoc.path;
        // strnlen keeps the read inside the array even if no NUL is found.
        mPath = QString::fromUtf8(p, qsizetype(strnlen(p, sizeof mLocation.u.pathLoc.path)));
    }
    return mPath;
}

bool Profile::isEqual(const Profile* other)
{
    if (other == this)
        return true;
    if (!other)
        return false;
    const QString mine = path();
    // Profiles in memory have no path, so two separate ones are unequal even with the same bytes.
    // The cast is needed because path() caches its answer.
    return !mine.isNull() && mine == const_cast<Profile*>(other)->path();
}

CGColorSpaceRef Profile::colorspace()
{
    if (!mColorspace && ref())
        mColorspace = CGColorSpaceCreateWithPlatformColorSpace(mRef);
    return mColorspace;
}

QByteArray Profile::dataForCISoftproofTextureWithGridSize(std::size_t n)
{
    const std::size_t count = n * n * n * 4;
    ProfilePtr linear = profileWithLinearRGB();
    if (!linear)
        return {};
    // Zero bytes read as 0.0f, so the early returns below still answer a full-sized cube. For n =
    // 16 that is 16384 floats, or 65536 bytes.
    QByteArray data(qsizetype(count * sizeof(float)), '\0');
    CMProfileRef linearRef = linear->ref();
    CMProfileRef mine = ref();
    if (!mine || n < 2)
        return data;
    CM2Header linearHeader {}, myHeader {};
    CMGetProfileHeader(linearRef, &linearHeader);
    CMGetProfileHeader(mine, &myHeader);

    // The set ends in a variable number of entries, so it lives in a byte buffer sized for three.
    std::vector<unsigned char> storage(NCMConcatProfileSetSize(3));
    auto* set = reinterpret_cast<NCMConcatProfileSet*>(storage.data());
    set->cmm = 0; // any
    set->flags = 655360;
    set->flagsMask = 0xFFFFFFFF;
    set->profileCount = 3;
    NCMConcatProfileSpec* entries = set->profileSpecs;
    // The middle entry enters and leaves in the connection space, so the chain starts and ends in
    // linear RGB. `linear` must outlive the calls that use linearRef.
    entries[0] = { linearHeader.renderingIntent, kDeviceToPCS, linearRef };
    entries[1] = { myHeader.renderingIntent, kPCSToPCS, mine };
    entries[2] = { linearHeader.renderingIntent, kPCSToDevice, linearRef };
    CMWorldRef world = nullptr;
    if (NCWConcatColorWorld(&world, set, nullptr, nullptr) != noErr)
        return data;
    std::vector<unsigned char> bytes(count);
    if (CWFillLookupTexture(world, UInt32(n), cmTextureRGBtoRGBX8, UInt32(count), bytes.data()) == noErr) {
        auto* floats = reinterpret_cast<float*>(data.data());
        // Maps 0..255 to 0..1: 51 becomes 0.2. The fourth value of each entry is filler.
        for (std::size_t i = 0; i < count; ++i)
            floats[i] = float(bytes[i]) / 255.0f;
    }
    CWDisposeColorWorld(world);
    return data;
}

CGImageRef CGImageCreateCopyWithDefaultSpace(CGImageRef image)
{
    if (!image)
        return nullptr;
    const ProfilePtr defaults[3] = { Profile::profileDefaultRGB(), Profile::profileDefaultGray(),
        Profile::profileDefaultCMYK() };
    CGColorSpaceRef devices[3] = { CGColorSpaceCreateDeviceRGB(), CGColorSpaceCreateDeviceGray(),
        CGColorSpaceCreateDeviceCMYK() };
    CGImageRef copy = nullptr;
    CGColorSpaceRef space = CGImageGetColorSpace(image);
    for (int i = 0; i < 3 && !copy; ++i) {
        // Index i pairs a device space with the default of the same kind. An unset default has no
        // colour space and is passed over.
        if (defaults[i] && defaults[i]->colorspace() && CGColorSpaceEqualToColorSpace(space, devices[i]))
            copy = CGImageCreateCopyWithColorSpace(image, defaults[i]->colorspace());
    }
    for (CGColorSpaceRef device : devices)
        CGColorSpaceRelease(device);
    // Retained so that the caller releases one reference in either case.
    return copy ? copy : CGImageRetain(image);
}
