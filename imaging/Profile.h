#pragma once
// One colour profile as an object: where it lies, its class and colour
// space, its description, its path, the Core Graphics colour space made from
// it and a soft-proof lookup cube. The class operations find the user's
// default RGB, grey and CMYK profiles (the user defaults "DefaultRGBProfile",
// "DefaultGrayProfile" and "DefaultCMYKProfile", read only), the generic RGB
// profile, the built-in linear RGB profile and the installed profiles.
//
// Made, asked and released on the main thread. The reference, colour space,
// description and path are filled on first use and freed with the object.

#include "graphics/CoreGraphics.h"
#include "imageio/ColorSync.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class Profile;
using ProfilePtr = std::shared_ptr<Profile>;

class Profile {
public:
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Profiles at the paths of the user defaults; an object with nothing set
    // (its colour space empty) when the default is missing, null when the
    // file there cannot be opened.
    static ProfilePtr profileDefaultRGB();
    static ProfilePtr profileDefaultGray();
    static ProfilePtr profileDefaultCMYK();
    // sRGB, kept as "Generic RGB Profile.icc" in the user's profile folder
    // (written there when missing) so that it has a path.
    static ProfilePtr profileWithGenericRGB();
    // The built-in 544-byte linear RGB profile.
    static ProfilePtr profileWithLinearRGB();
    // Class and space from the file's header; an empty path gives an object
    // with nothing set, a file that cannot be opened gives null.
    static ProfilePtr profileWithPath(const QString& path);
    // From one record of the profile-folder iteration: its location, class
    // and space, and as name its Unicode name without the ending NUL, at
    // most 36 characters.
    static ProfilePtr profileWithIterateData(const CMProfileIterateData* data);

    // Every profile the iteration reports, in its order.
    static std::vector<ProfilePtr> arrayOfAllProfiles();
    // Those of one space that have a description and are display or output profiles.
    static std::vector<ProfilePtr> arrayOfAllProfilesWithSpace(OSType space);

    CMProfileRef ref(); // opened on first use; null when it cannot be
    const CMProfileLocation& location() const { return mLocation; }
    OSType classType() const { return mClass; }
    OSType spaceType() const { return mSpace; }
    QString description(); // "" when the profile has none or cannot be opened
    QString path();        // null for a profile in memory
    // Equal when both have the same path.
    bool isEqual(const Profile* other);
    CGColorSpaceRef colorspace(); // owned by the object; null when the profile cannot be opened
    // n x n x n x 4 floats (0..1) of the look-up cube that shows this
    // profile's gamut: linear RGB through this profile and back. Zeros as
    // far as the cube could not be made; empty without the linear profile.
    QByteArray dataForCISoftproofTextureWithGridSize(std::size_t n);

private:
    Profile() = default;
    static ProfilePtr Make();
    bool OpenAndReadHeader();

    CMProfileRef mRef { nullptr };
    CGColorSpaceRef mColorspace { nullptr };
    CMProfileLocation mLocation {};
    OSType mClass { 0 };
    OSType mSpace { 0 };
    QString mName;
    QString mPath;
    bool mNameRead { false };
};

// The iteration callback of arrayOfAllProfiles: appends a profile made from
// each record to the vector<ProfilePtr> `refCon`; always noErr.
OSErr profileIterate(CMProfileIterateData* data, void* refCon);

// An untagged (device RGB, grey or CMYK) image in the user's default profile
// of its kind; otherwise the image itself. The caller owns the result.
CGImageRef CGImageCreateCopyWithDefaultSpace(CGImageRef image);

// The 544 bytes of the built-in linear RGB profile.
const std::vector<unsigned char>& LinearRGBProfileBytes();
