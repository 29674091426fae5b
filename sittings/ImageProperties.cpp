/*
 * Stores and reloads an image's settings as resources of its file, and keeps the application's
 * default colour values. The save and load calls test their preference switch, then share one
 * writer and one reader that open the resource fork, make it current and move the bytes; byte
 * order and range checks are added around these per record. Chroma-key templates bypass that path
 * and use a header and a record in a data fork. Colour values move between the defaults, a
 * snapshot and the global current values, and the defaults reach the preference store through
 * callbacks that must be registered first.
 */
#include "sittings/ImageProperties.h"

#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/FolderCreation.h"
#include "imaging/ColorCorrectionValues.h"
#include "prefs/ByteSwap.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceGroups.h"
#include "foundation/ResourceHelpers.h"

#include "base/CStream_AC.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "system/Log.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr OSType kPrefType = MakeOSType("Pref");
constexpr OSType kTemplateFileType = MakeOSType("TEXT");
constexpr OSType kTemplateFileCreator = MakeOSType("ZARe");

// Returns the neutral record by value, so that the file-level colour records below hold usable
// values from their initialisation on.
myCocoaImageColorAdjustInfo NeutralColorAdjust()
{
    myCocoaImageColorAdjustInfo info;
    SetDefaultForMyCocoaImageColorAdjust(&info);
    return info;
}

myCocoaImageColorAdjustInfo myAppColorDefaults = NeutralColorAdjust();

bool ImagePropertiesOn()
{
    return getMyInputPrefs()->autoLoadImageProperties != 0;
}

bool ColorAdjustOn()
{
    return getMyNewOneUpPrefs()->enableNewColorAdjust != 0;
}

bool CKPropertiesOn()
{
    return getMyNewOneUpPrefs()->autoLoadImageProperties != 0;
}

// Writes one 'Pref' resource into the file's resource fork, creating the
// fork when the file has none and keeping the file's type and creator.
// `beforeWrite` runs once the fork is open (the conversions of the record).
// `verbose` is the chroma-key record's: it opens the owner's permissions on
// the image first and logs what fails.
template <typename BeforeWrite>
void WritePropertyResource(TFile* file, short id, const char* name, const void* record, long size, bool verbose,
                           BeforeWrite&& beforeWrite)
{
    if (!file)
        return;
    file->ReadFinderInfo();
    if (verbose) {
        file->CloseFile();
        std::string path;
        // Read and write for the owner only: setPermission never gives
        // group or others write permission, so the image stays as private
        // as it was; the record itself lives in the sidecar.
        if (FSSpecToPath(file->GetFileSpec(), path) == noErr)
            setPermission(path.c_str(), 0666);
    }
    file->SetPermissions(fsRdPerm, fsRdWrPerm);
    // A fork that already exists answers dupFNErr, the normal case when an image is saved again.
    // No creation error ends the save here, because the open that follows decides whether writing
    // is possible.
    const OSErr createErr = file->CreateRsrcFork();
    if (verbose && createErr != noErr && createErr != dupFNErr)
        NSLog("aFile->CreateRsrcFork error = %d while saving properties", int(createErr));
    const OSErr openErr = file->OpenRsrcFork(fsRdWrPerm);
    if (openErr != noErr) {
        if (verbose)
            NSLog("aFile->OpenRsrcFork error = %d while saving properties", int(openErr));
        return;
    }
    // SaveStruct is given no file: it writes to the current resource file, so this fork must be
    // made current first.
    file->UseResource();
    // The conversion waits until the fork is open. If the open fails, the caller's record is still
    // in host order; once this has run, the record holds the stored form, and the caller must not
    // read it as host values.
    beforeWrite();
    SaveStruct(record, id, CStr255_AC(name), size, kPrefType);
    file->CloseFile();
}

// Reads one 'Pref' resource of at most `size` bytes into the front of
// `record`; the record is untouched unless the read succeeded.
bool ReadPropertyResource(TFile* file, short id, void* record, long size, bool verbose)
{
    if (!file)
        return false;
    const OSErr openErr = file->OpenRsrcFork(fsRdPerm);
    if (openErr != noErr) {
        if (verbose)
            NSLog("OpenRsrcFork(fsRdPerm) failed with error = %d while loading properties", int(openErr));
        return false;
    }
    file->UseResource();
    // The buffer starts as a copy of the caller's record, so bytes that a shorter resource does
    // not supply keep their old content. With a 100-byte resource and a size of 144, bytes 100 to
    // 143 of the buffer are still the caller's. Reading into the buffer rather than the record is
    // what leaves the record untouched on failure.
    std::vector<unsigned char> buffer(static_cast<const unsigned char*>(record),
                                      static_cast<const unsigned char*>(record) + size);
    const bool read = ReadStruct2(buffer.data(), size, kPrefType, id) == 0;
    file->CloseFile();
    if (read)
        std::memcpy(record, buffer.data(), buffer.size());
    return read;
}

// The FSSpec forms: a file object of their own for the operation.
template <typename Operation>
auto WithFile(const FSSpec& fileSpec, Operation&& operation)
{
    // The file object lives just as long as the operation, which must not keep the pointer. A file
    // that cannot be specified is passed on as null; the writer then does nothing and the reader
    // answers false.
    auto file = std::make_unique<TFile>();
    const bool specified = file->Specify(fileSpec) == noErr;
    return operation(specified ? file.get() : nullptr);
}

// Inclusive range, else the neutral value (a NaN is outside every range).
float Kept(float value, float low, float high, float neutral)
{
    return value >= low && value <= high ? value : neutral;
}

// Exclusive range.
float KeptInside(float value, float low, float high, float neutral)
{
    // The bounds themselves count as outside: with -1.5 to 1.5, a value of exactly 1.5 becomes
    // neutral.
    return value > low && value < high ? value : neutral;
}

// The nearest value of an inclusive range (a NaN stays, for the validation
// to make neutral).
float Nearest(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

// The nearest value of an exclusive range: the float just inside a bound.
float NearestInside(float value, float low, float high)
{
    // Returning the bound itself would not do, since KeptInside rejects it. The adjacent float
    // towards the other bound is the closest value that passes.
    if (value <= low)
        return std::nextafter(low, high);
    if (value >= high)
        return std::nextafter(high, low);
    return value;
}

void StoreLittleEndian32(UInt8 (&bytes)[4], UInt32 value)
{
    // Shifting takes the lowest byte first whatever the host's byte order: 1100 is 0x044C and is
    // stored as 4C 04 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = UInt8(value >> (8 * i));
}

} // namespace

// Starts neutral, so RestoreDefaults gives neutral values even when no snapshot has been taken
// yet.
myCocoaImageColorAdjustInfo tmpColorSettings = NeutralColorAdjust();

// ---- Resource 5000 ----

void savePropertiesToFile(TFile* file, tImageProperties* props)
{
    if (!ImagePropertiesOn() || !props)
        return;
    WritePropertyResource(file, kImagePropertiesResID, "Image Properties", props, long(sizeof *props), false,
                          [props] { swapFromHost_ImageProperties(props); });
}

void savePropertiesToFile(const FSSpec& fileSpec, tImageProperties* props)
{
    // Tested here as well as in the TFile form, so that no file object is made when the switch is
    // off or there is no record.
    if (!ImagePropertiesOn() || !props)
        return;
    WithFile(fileSpec, [props](TFile* file) { savePropertiesToFile(file, props); });
}

bool loadPropertiesFromFile(TFile* file, tImageProperties* props)
{
    if (!ImagePropertiesOn() || !props)
        return false;
    if (!ReadPropertyResource(file, kImagePropertiesResID, props, long(sizeof *props), false))
        return false;
    // Reached only after a successful read. Swapping after a failed one would scramble the
    // host-order values the caller still holds.
    swapImageProperties(props);
    return true;
}

bool loadPropertiesFromFile(const FSSpec& fileSpec, tImageProperties* props)
{
    if (!ImagePropertiesOn() || !props)
        return false;
    return WithFile(fileSpec, [props](TFile* file) { return loadPropertiesFromFile(file, props); });
}

bool validateProperties(tImageProperties* props)
{
    if (!props)
        return true;
    if (props->croppingMode < 1 || props->croppingMode > 6)
        props->croppingMode = 1;
    // Written as "not greater than 0" so that a NaN is caught together with zero and negative
    // numbers. Both halves are replaced, because one half alone gives no proportion: 8 by 0
    // becomes 1 by 1, not 8 by 1.
    if (!(props->hRatio > 0) || !(props->vRatio > 0)) {
        props->hRatio = 1.0f;
        props->vRatio = 1.0f;
    }
    if (props->cropWhere < 1 || props->cropWhere > 3)
        props->cropWhere = 1;
    // The six values are judged as a set: a red of 40 also clears a valid green of 5. The loop
    // reads from this copy while the reset writes to the record.
    const myImageColorAdjustInfo c = props->colorAdjust;
    for (SInt16 value : { c.red, c.green, c.blue, c.dark, c.light, c.gamma })
        if (value < -32 || value > 32) {
            props->colorAdjust = myImageColorAdjustInfo {};
            break;
        }
    return true;
}

void swapImageProperties(tImageProperties* props)
{
    if (!props)
        return;
    // The runs follow the layout and step over the padding. Three 16-bit values are the two halves
    // of offset and zoom (bytes 0 to 5), then come rotation at 8, croppingMode at 12 and the two
    // ratios at 16. The last nine, from byte 24, are cropWhere, six colour values and the two
    // halves of imageSize; they end at byte 42, where reserved begins. A field added to the record
    // needs its place here.
    swapFields16(props, offsetof(tImageProperties, offset), 3, true);
    swapFields32(props, offsetof(tImageProperties, rotation), 1, true);
    swapFields16(props, offsetof(tImageProperties, croppingMode), 1, true);
    swapFields32(props, offsetof(tImageProperties, hRatio), 2, true);
    swapFields16(props, offsetof(tImageProperties, cropWhere), 9, true);
}

void swapFromHost_ImageProperties(tImageProperties* props)
{
    if (!props)
        return;
    // The same runs as in swapImageProperties. The two lists must change together, or a saved
    // record will not load back as it was.
    swapFromHost_Fields16(props, offsetof(tImageProperties, offset), 3, true);
    swapFromHost_Fields32(props, offsetof(tImageProperties, rotation), 1, true);
    swapFromHost_Fields16(props, offsetof(tImageProperties, croppingMode), 1, true);
    swapFromHost_Fields32(props, offsetof(tImageProperties, hRatio), 2, true);
    swapFromHost_Fields16(props, offsetof(tImageProperties, cropWhere), 9, true);
}

// ---- Resource 5002 ----

void saveColorAdjustToFile(TFile* file, myCocoaImageColorAdjustInfo* info)
{
    if (!ColorAdjustOn() || !info)
        return;
    WritePropertyResource(file, kCocoaColorAdjustResID, "Cocoa Color Adjust", info, long(sizeof *info), false,
                          [info] {
                              // Validation has to come before the swap, since range checks mean
                              // nothing on floats whose bytes are reversed. The caller's record is
                              // therefore both corrected and converted by a save.
                              validateMyCocoaImageColorAdjustInfo(info);
                              swapFromHost_MyCocoaImageColorAdjustInfo(info);
                          });
}

void saveColorAdjustToFile(const FSSpec& fileSpec, myCocoaImageColorAdjustInfo* info)
{
    if (!ColorAdjustOn() || !info)
        return;
    WithFile(fileSpec, [info](TFile* file) { saveColorAdjustToFile(file, info); });
}

bool loadColorAdjustFromFile(TFile* file, myCocoaImageColorAdjustInfo* info)
{
    if (!ColorAdjustOn() || !info)
        return false;
    if (!ReadPropertyResource(file, kCocoaColorAdjustResID, info, long(sizeof *info), false))
        return false;
    // The reverse of the save's order: the values must be in host order before their ranges can be
    // checked.
    swapMyCocoaImageColorAdjustInfo(info);
    validateMyCocoaImageColorAdjustInfo(info);
    return true;
}

bool loadColorAdjustFromFile(const FSSpec& fileSpec, myCocoaImageColorAdjustInfo* info)
{
    if (!ColorAdjustOn() || !info)
        return false;
    return WithFile(fileSpec, [info](TFile* file) { return loadColorAdjustFromFile(file, info); });
}

void validateMyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info)
{
    if (!info)
        return;
    // Only logs, and only for a colour factor below 0.5; the corrections follow whether or not
    // anything was logged.
    if (info->red < 0.5f || info->green < 0.5f || info->blue < 0.5f)
        NSLog("invalid color adjust Values: red = %f, green = %f, blue is %f", double(info->red),
              double(info->green), double(info->blue));
    // A value out of range goes to neutral, not to the nearer limit: a saturation of 1.6 becomes
    // 1.0, while 1.5 is kept.
    info->saturation = Kept(info->saturation, 0.5f, 1.5f, 1.0f);
    info->brightness = Kept(info->brightness, -0.5f, 0.5f, 0.0f);
    info->contrast = Kept(info->contrast, 0.5f, 2.0f, 1.0f);
    info->red = Kept(info->red, 0.5f, 1.5f, 1.0f);
    info->green = Kept(info->green, 0.5f, 1.5f, 1.0f);
    info->blue = Kept(info->blue, 0.5f, 1.5f, 1.0f);
    info->sharpness = Kept(info->sharpness, 0.0f, 2.0f, 0.0f);
    info->gamma = Kept(info->gamma, 0.1f, 1.5f, 1.0f);
    // Exposure and hue exclude their limits: an exposure of 1.5 becomes 0, and so does a hue of
    // -1.
    info->exposure = KeptInside(info->exposure, -1.5f, 1.5f, 0.0f);
    info->hue = KeptInside(info->hue, -1.0f, 1.0f, 0.0f);
}

void limitMyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info)
{
    if (!info)
        return;
    // The limits of validateMyCocoaImageColorAdjustInfo.
    info->saturation = Nearest(info->saturation, 0.5f, 1.5f);
    info->brightness = Nearest(info->brightness, -0.5f, 0.5f);
    info->contrast = Nearest(info->contrast, 0.5f, 2.0f);
    info->red = Nearest(info->red, 0.5f, 1.5f);
    info->green = Nearest(info->green, 0.5f, 1.5f);
    info->blue = Nearest(info->blue, 0.5f, 1.5f);
    info->sharpness = Nearest(info->sharpness, 0.0f, 2.0f);
    info->gamma = Nearest(info->gamma, 0.1f, 1.5f);
    // An exposure of 2.0 becomes the largest float below 1.5, which validation then keeps; 1.5
    // itself would be turned into 0. The ranges in the two functions must stay equal for this to
    // hold.
    info->exposure = NearestInside(info->exposure, -1.5f, 1.5f);
    info->hue = NearestInside(info->hue, -1.0f, 1.0f);
}

void swapMyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info)
{
    // Ten 4-byte floats from the start of the record, 40 bytes in all; the reserved bytes behind
    // them are not swapped.
    if (info)
        swapFields32(info, 0, 10, true);
}

void swapFromHost_MyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info)
{
    if (info)
        swapFromHost_Fields32(info, 0, 10, true);
}

// ---- Resource 5003 ----

void saveCKPropertiesToFile(TFile* file, tCKImageProperties* props)
{
    if (!CKPropertiesOn() || !props)
        return;
    // There is nothing to convert, so the empty step leaves the caller's record unchanged, and one
    // record can be saved into several files without copies.
    WritePropertyResource(file, kCKImagePropertiesResID, "CK Image Properties", props, long(sizeof *props), true,
                          [] {});
}

void saveCKPropertiesToFile(const FSSpec& fileSpec, tCKImageProperties* props)
{
    if (!CKPropertiesOn() || !props)
        return;
    WithFile(fileSpec, [props](TFile* file) { saveCKPropertiesToFile(file, props); });
}

bool loadCKPropertiesFromFile(TFile* file, tCKImageProperties* props)
{
    if (!CKPropertiesOn() || !props)
        return false;
    if (!ReadPropertyResource(file, kCKImagePropertiesResID, props, long(sizeof *props), true))
        return false;
    // Checks just the image properties at the front; the coefficients and key settings are taken
    // as they were stored.
    validateCKProperties(props);
    return true;
}

bool loadCKPropertiesFromFile(const FSSpec& fileSpec, tCKImageProperties* props)
{
    if (!CKPropertiesOn() || !props)
        return false;
    return WithFile(fileSpec, [props](TFile* file) { return loadCKPropertiesFromFile(file, props); });
}

bool validateCKProperties(tCKImageProperties* props)
{
    // A null record is passed on as null, for which validateProperties also answers true, so the
    // result does not show that a record was there.
    return validateProperties(props ? &props->imageProperties : nullptr);
}

bool readOldCKPropertiesFromFile(TFile*, tCKImageProperties*)
{
    return false;
}

// ---- ".ck" files ----

void fillHeaderInfo(tHeaderInfo* header)
{
    if (!header)
        return;
    *header = tHeaderInfo {};
    header->marker[0] = 'M';
    header->marker[1] = 'M';
    // The numbers are stored byte by byte, low byte first, unlike the record that follows them,
    // which keeps the order it has in memory. The size 11340 is 0x2C4C and becomes 4C 2C 00 00.
    StoreLittleEndian32(header->version, 1100);
    StoreLittleEndian32(header->count, 1);
    StoreLittleEndian32(header->recordSize, UInt32(sizeof(tCKImageProperties)));
}

void saveCKPropertiesToTemplateFile(const FSSpec& fileSpec, tCKImageProperties* props)
{
    // No preference switch is tested for templates, in contrast to the calls for resource 5003.
    if (!props)
        return;
    TFile file(kTemplateFileType, kTemplateFileCreator);
    if (file.Specify(fileSpec) != noErr)
        return;
    // The result is not needed: if there is no file to write to, the open below fails and ends the
    // save.
    file.CreateFile(); // an existing file is kept
    file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if (file.OpenFile() != noErr)
        return;
    tHeaderInfo header;
    fillHeaderInfo(&header);
    // Writing starts at byte 0 even in an existing file, so the record lands at byte 528, right
    // behind the header, where the reader expects it.
    file.SetDataMark(0, fsFromStart);
    long count = long(sizeof header);
    // The record is written only behind a complete header; after a failed header write it would
    // lie at the wrong place.
    if (file.WriteData(&header, count) == noErr) {
        count = long(sizeof *props);
        file.WriteData(props, count);
    }
    file.CloseFile();
}

bool loadCKPropertiesFromTemplateFile(const FSSpec& fileSpec, tCKImageProperties* props)
{
    if (!props)
        return false;
    TFile file;
    if (file.Specify(fileSpec) != noErr || !file.FileExists())
        return false;
    file.SetPermissions(fsRdPerm, fsRdPerm);
    if (file.OpenFile() != noErr)
        return false;
    // A file cut short would give the image half a record: only a whole
    // header and a whole record are taken.
    tHeaderInfo header;
    // The count goes in as the bytes wanted and is compared afterwards with the full size, so a
    // short read is noticed even if no error comes back.
    long headerCount = long(sizeof header);
    const OSErr headerErr = file.ReadData(&header, headerCount);
    // Read into a record of its own, so that the caller's keeps its content until the whole length
    // has arrived.
    auto record = std::make_unique<tCKImageProperties>();
    long recordCount = long(sizeof *record);
    // When the header failed or was short, the record is not read at all, and eofErr takes the
    // place of its result so that the single test below covers both cases.
    const OSErr recordErr = headerErr == noErr && headerCount == long(sizeof header)
        ? file.ReadData(record.get(), recordCount)
        : OSErr(eofErr);
    // Closed before the results are judged, so the file is closed on success and on failure alike.
    file.CloseFile();
    if (recordErr != noErr || recordCount != long(sizeof *record))
        return false;
    std::memcpy(static_cast<void*>(props), record.get(), sizeof *props);
    return true;
}

// ---- The application's colour defaults ----

myCocoaImageColorAdjustInfo* getMyCocoaImageColorDefaults()
{
    // Gives the live record, not a copy: a change made through the pointer takes effect at once
    // but is not stored until myWriteCocoaImageColorAdjustDefaults runs.
    return &myAppColorDefaults;
}

void SetDefaultForMyCocoaImageColorAdjustFromPrefs(myCocoaImageColorAdjustInfo* info)
{
    if (!info)
        return;
    // Copied before the target is cleared, because `info` may point at the defaults themselves, as
    // getMyCocoaImageColorDefaults hands them out. Without the copy, the clearing would wipe the
    // values about to be used.
    const myCocoaImageColorAdjustInfo defaults = myAppColorDefaults;
    *info = myCocoaImageColorAdjustInfo {};
    // Takes just the ten leading floats, 40 bytes, so the reserved part stays zero. This relies on
    // the floats lying together at the start of the record.
    std::memcpy(static_cast<void*>(info), &defaults, 10 * sizeof(float));
}

namespace {

// The ten current colour values, in the order of the record.
void SetCurrentColorValues(const myCocoaImageColorAdjustInfo& info)
{
    // The current values are separate globals, not a record, so a new colour value must be added
    // here and in SetNewColorDefaults.
    mySaturation = info.saturation;
    myBrightness = info.brightness;
    myContrast = info.contrast;
    myRedness = info.red;
    myGreenness = info.green;
    myBlueness = info.blue;
    mySharpness = info.sharpness;
    myGamma = info.gamma;
    myExposure = info.exposure;
    myHue = info.hue;
}

} // namespace

void SetDefaultFromPrefs()
{
    SetCurrentColorValues(myAppColorDefaults);
}

void RestoreDefaults()
{
    SetCurrentColorValues(tmpColorSettings);
}

void SetNewColorDefaults(bool ask)
{
    if (ask && MacAppAlert(kSetNewColorDefaultsAlert, nullptr) != 5)
        return;
    // Set one by one rather than by replacing the record, so the reserved bytes read from the
    // store survive and are written back with the new values.
    myAppColorDefaults.saturation = float(mySaturation);
    myAppColorDefaults.brightness = float(myBrightness);
    myAppColorDefaults.contrast = float(myContrast);
    myAppColorDefaults.red = float(myRedness);
    myAppColorDefaults.green = float(myGreenness);
    myAppColorDefaults.blue = float(myBlueness);
    myAppColorDefaults.sharpness = float(mySharpness);
    myAppColorDefaults.gamma = float(myGamma);
    myAppColorDefaults.exposure = float(myExposure);
    myAppColorDefaults.hue = float(myHue);
    myWriteCocoaImageColorAdjustDefaults();
}

void myWriteCocoaImageColorAdjustDefaults()
{
    // The group is named by its key alone; what is stored comes from the callbacks registered in
    // RegisterImagePropertiesPreferenceGroups.
    myWritePreferenceGroup(QString::fromLatin1(kCocoaColorDefaultsKey), true);
}

void myReadCocoaImageColorAdjustDefaults()
{
    myReadPreferenceGroup(QString::fromLatin1(kCocoaColorDefaultsKey));
}

void RegisterImagePropertiesPreferenceGroups()
{
    tPreferenceGroup defaults;
    defaults.name = "myCocoaImageColorAdjustInfo";
    defaults.key = kCocoaColorDefaultsKey;
    defaults.record = [] { return static_cast<void*>(getMyCocoaImageColorDefaults()); };
    defaults.recordSize = sizeof(myCocoaImageColorAdjustInfo);
    // The stored form has no field names, so position alone tells the values apart. Writer and
    // reader must keep the same order and the same count, with the reserved bytes last.
    defaults.writeTo = [](CStream_AC* stream) {
        const myCocoaImageColorAdjustInfo& d = *getMyCocoaImageColorDefaults();
        for (float value : { d.saturation, d.brightness, d.contrast, d.red, d.green, d.blue, d.sharpness, d.gamma,
                             d.exposure, d.hue })
            stream->WriteFloat(value);
        stream->WriteBytes(d.reserved, long(sizeof d.reserved));
    };
    defaults.readFrom = [](CStream_AC* stream) {
        myCocoaImageColorAdjustInfo& d = *getMyCocoaImageColorDefaults();
        d.saturation = stream->ReadFloat();
        d.brightness = stream->ReadFloat();
        d.contrast = stream->ReadFloat();
        d.red = stream->ReadFloat();
        d.green = stream->ReadFloat();
        d.blue = stream->ReadFloat();
        d.sharpness = stream->ReadFloat();
        d.gamma = stream->ReadFloat();
        d.exposure = stream->ReadFloat();
        d.hue = stream->ReadFloat();
        stream->ReadBytes(d.reserved, long(sizeof d.reserved));
    };
    // Puts the record back to neutral ahead of a read, so that values set earlier in the run are
    // not the starting point.
    defaults.resetBeforeReading = [] { SetDefaultForMyCocoaImageColorAdjust(getMyCocoaImageColorDefaults()); };
    RegisterPreferenceGroup(defaults);
}
