/*
 * Keeps one global tPreviewPrefStruct and moves it between memory, a stream, the legacy file's
 * byte order and a readable dictionary. The record lives in gPreviewPrefs; getMyPreviewPrefs()
 * hands out its address, so callers and the stream class change the same memory. Factory values
 * and range repair work in place on a record passed in, while the two swap functions share
 * SwapRecord and differ only in the field swappers they hand it. Reading from the store does not
 * repair ranges, so validatePreviewPrefs has to follow it where values must lie in range.
 */
#include "prefs/PreviewPrefs.h"

#include "prefs/ColorAdjustInfoDictionary.h"
#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

// Static storage, so it is zeroed before any code runs. Zeros are not a usable set:
// validatePreviewPrefs would turn startupMode 0 into 1 and myPreviewDPI 0 into 300.
tPreviewPrefStruct gPreviewPrefs;

namespace {

// The 16-bit fields the legacy file keeps big-endian besides the colour
// adjustment: offsets 0-36, 54-88, 92-94 and 116-118, and the two doubles.
void SwapRecord(tPreviewPrefStruct& prefs, bool flag, void (*fields16)(void*, std::size_t, std::size_t, bool),
                void (*fields64)(void*, std::size_t, std::size_t, bool))
{
    // Each call names its first field and a count, so the runs depend on the declaration order: 19
    // shorts fill bytes 0 to 37, the three colour channels among them, and HRatio follows at 38.
    // Inserting or moving a field means recounting these runs.
    fields16(&prefs, offsetof(tPreviewPrefStruct, startupMode), 19, flag);
    fields64(&prefs, offsetof(tPreviewPrefStruct, HRatio), 2, flag);
    // 18 shorts from offset 54 end with hideExtension at 88. The next run starts at 92, which
    // steps over previewFolderButtonDefault at 90.
    fields16(&prefs, offsetof(tPreviewPrefStruct, halfSizeThumbnailWindow), 18, flag);
    fields16(&prefs, offsetof(tPreviewPrefStruct, removeImagesDefault), 2, flag);
    // Six shorts from 96 reach to 107; the last run starts at 116, stepping over the four fields
    // at 108 to 114.
    fields16(&prefs, offsetof(tPreviewPrefStruct, colorAdjustInfo), 6, flag);
    fields16(&prefs, offsetof(tPreviewPrefStruct, autoDeleteVideosInSittingFolders), 2, flag);
}

// Values outside [low, high] become `replacement`.
void Clamp(SInt16& value, SInt16 low, SInt16 high, SInt16 replacement)
{
    if (value < low || value > high)
        value = replacement;
}

} // namespace

tPreviewPrefStruct* getMyPreviewPrefs()
{
    return &gPreviewPrefs;
}

bool setMyPreviewPrefToFactoryDefaults(tPreviewPrefStruct* prefs)
{
    if (!prefs)
        return false;
    // Zeroing first gives each field not named below the value 0 and clears the reserved bytes, so
    // nothing of an earlier record survives. The assignments must come after it.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->startupMode = 1;
    prefs->highResolutionPreview = 1;
    prefs->croppingMode = 1;
    prefs->printingMode = 1;
    prefs->currentPackage = 1;
    prefs->level = 3;
    prefs->keepAllInMemory = 1;
    prefs->enableKioskMode = 1;
    prefs->thumbnailSize = 2;
    prefs->HRatio = 1.0;
    prefs->VRatio = 1.0;
    prefs->folderButtonDefault = 1;
    prefs->cropWhere = 1;
    prefs->matchOrientation = 1;
    prefs->rotation = 2;
    prefs->finalCropWhere = 1;
    prefs->daysToDeleteSittingFolders = 11;
    prefs->previewFolderButtonDefault = 1;
    // 300 lies outside the 1 to 299 that validatePreviewPrefs accepts but is also its replacement,
    // so the factory value survives validation.
    prefs->myPreviewDPI = 300;
    prefs->daysToDeleteVideosInSittingFolders = 11;
    return true;
}

void validatePreviewPrefs(tPreviewPrefStruct* prefs)
{
    if (!prefs)
        return;
    tPreviewPrefStruct& p = *prefs;
    // A value out of range goes back to its factory value here, not to the nearest limit:
    // cropWhere 7 becomes 1, and daysToDeleteSittingFolders 1 becomes 11 rather than 2.
    Clamp(p.cropWhere, 1, 3, 1);
    Clamp(p.finalCropWhere, 1, 3, 1);
    Clamp(p.rotation, 1, 2, 2);
    Clamp(p.daysToDeleteSittingFolders, 2, 11, 11);
    Clamp(p.daysToDeleteVideosInSittingFolders, 2, 11, 11);
    Clamp(p.autoDeleteVideosInSittingFolders, 0, 1, 0);
    if (p.previewFolderButtonDefault == 0 || p.previewFolderButtonDefault > 4)
        p.previewFolderButtonDefault = 1;
    Clamp(p.promptForColorOptions, 0, 1, 0);
    Clamp(p.specialFastDrawOption, 0, 1, 0);
    Clamp(p.myPreviewDPI, 1, 299, 300);
    // startupMode is cut to the nearest limit instead: 9 becomes 6, and 0 or -3 becomes 1.
    if (p.startupMode > 6)
        p.startupMode = 6;
    if (p.startupMode <= 0)
        p.startupMode = 1;
}

void swapFromHost_MyPreviewPrefStruct(tPreviewPrefStruct& prefs, bool flag)
{
    // Works in place on the caller's record: one swapped for writing must be a copy, or be swapped
    // back, before the program uses its fields again.
    SwapRecord(prefs, flag, swapFromHost_Fields16, swapFromHost_Fields64);
}

void swap_MyPreviewPrefStruct(tPreviewPrefStruct& prefs, bool flag)
{
    SwapRecord(prefs, flag, swapFields16, swapFields64);
}

PlistValue myConvertOperationsWindowPrefs(const tPreviewPrefStruct* prefs)
{
    if (!prefs)
        return {};
    const tPreviewPrefStruct p = *prefs;
    PlistValue dictionary = PlistValue::Dictionary();
    auto number = [&dictionary](const char* key, SInt16 value) {
        dictionary.insert(QString::fromLatin1(key), PlistValue::Integer(value));
    };
    number("startupMode", p.startupMode);
    number("highResolutionPreview", p.highResolutionPreview);
    number("higResolutionZoom", p.higResolutionZoom);
    number("croppingMode", p.croppingMode);
    number("printingMode", p.printingMode);
    number("currentPackage", p.currentPackage);
    PlistValue color = PlistValue::Dictionary();
    // A full channel of 65535 is written as -1 through the cast to SInt16; a reader has to turn it
    // back into an unsigned value.
    color.insert(QStringLiteral("red"), PlistValue::Integer(SInt16(p.cropFrameColor.red)));
    color.insert(QStringLiteral("green"), PlistValue::Integer(SInt16(p.cropFrameColor.green)));
    color.insert(QStringLiteral("blue"), PlistValue::Integer(SInt16(p.cropFrameColor.blue)));
    dictionary.insert(QStringLiteral("cropFrameColor"), color);
    number("level", p.level);
    number("keepAllInMemory", p.keepAllInMemory);
    number("enableKioskMode", p.enableKioskMode);
    number("enablePointAndShoot", p.enablePointAndShoot);
    number("wrapAround", p.wrapAround);
    number("findNextEmptyBox", p.findNextEmptyBox);
    number("clearTemplateAfterPrinting", p.clearTemplateAfterPrinting);
    number("startAtSelectedImage", p.startAtSelectedImage);
    number("scrollToEnd", p.scrollToEnd);
    number("thumbnailSize", p.thumbnailSize);
    dictionary.insert(QStringLiteral("HRatio"), PlistValue::Real(p.HRatio));
    dictionary.insert(QStringLiteral("VRatio"), PlistValue::Real(p.VRatio));
    number("halfSizeThumbnailWindow", p.halfSizeThumbnailWindow);
    PlistValue offset = PlistValue::Dictionary();
    offset.insert(QStringLiteral("h"), PlistValue::Integer(p.previewImageOffset.h));
    offset.insert(QStringLiteral("v"), PlistValue::Integer(p.previewImageOffset.v));
    dictionary.insert(QStringLiteral("previewImageOffset"), offset);
    number("previewImageZoom", p.previewImageZoom);
    number("warnBeforePrintingPackage", p.warnBeforePrintingPackage);
    number("deleteWithoutWarning", p.deleteWithoutWarning);
    number("folderButtonDefault", p.folderButtonDefault);
    number("doNotloadImageAtStartup", p.doNotloadImageAtStartup);
    number("zoomImageOnLoad", p.zoomImageOnLoad);
    number("doNotScrollToEnd", p.doNotScrollToEnd);
    number("cropWhere", p.cropWhere);
    number("matchOrientation", p.matchOrientation);
    number("rotation", p.rotation);
    number("finalCropWhere", p.finalCropWhere);
    number("autoDeleteSittingFolders", p.autoDeleteSittingFolders);
    number("daysToDeleteSittingFolders", p.daysToDeleteSittingFolders);
    number("showFileNameUnderThumbnail", p.showFileNameUnderThumbnail);
    number("hideExtension", p.hideExtension);
    number("previewFolderButtonDefault", p.previewFolderButtonDefault);
    number("removeImagesDefault", p.removeImagesDefault);
    number("imageDPI", p.imageDPI);
    // The helper takes a pointer, and this copy stands on its own outside the record packed to 2
    // bytes, so its address has the alignment the type expects.
    const myImageColorAdjustInfo adjust = p.colorAdjustInfo;
    dictionary.insert(QStringLiteral("colorAdjustInfo"), createDictionaryFromImageColorAdjustInfo(&adjust));
    number("promptBeforeRemoving", p.promptBeforeRemoving);
    number("myPreviewDPI", p.myPreviewDPI);
    number("promptForColorOptions", p.promptForColorOptions);
    number("specialFastDrawOption", p.specialFastDrawOption);
    number("autoDeleteVideosInSittingFolders", p.autoDeleteVideosInSittingFolders);
    number("daysToDeleteVideosInSittingFolders", p.daysToDeleteVideosInSittingFolders);
    return dictionary;
}

namespace {

// The 16-bit fields of the stream in its order, as offsets into the record;
// the doubles and the reserved bytes are written between them by the
// writer and reader below.
constexpr std::size_t kLeading[] = {
    offsetof(tPreviewPrefStruct, startupMode),
    offsetof(tPreviewPrefStruct, highResolutionPreview),
    offsetof(tPreviewPrefStruct, higResolutionZoom),
    offsetof(tPreviewPrefStruct, croppingMode),
    offsetof(tPreviewPrefStruct, printingMode),
    offsetof(tPreviewPrefStruct, currentPackage),
    offsetof(tPreviewPrefStruct, cropFrameColor) + offsetof(RGBColor, red),
    offsetof(tPreviewPrefStruct, cropFrameColor) + offsetof(RGBColor, green),
    offsetof(tPreviewPrefStruct, cropFrameColor) + offsetof(RGBColor, blue),
    offsetof(tPreviewPrefStruct, level),
    offsetof(tPreviewPrefStruct, keepAllInMemory),
    offsetof(tPreviewPrefStruct, enableKioskMode),
    offsetof(tPreviewPrefStruct, enablePointAndShoot),
    offsetof(tPreviewPrefStruct, wrapAround),
    offsetof(tPreviewPrefStruct, findNextEmptyBox),
    offsetof(tPreviewPrefStruct, clearTemplateAfterPrinting),
    offsetof(tPreviewPrefStruct, startAtSelectedImage),
    offsetof(tPreviewPrefStruct, scrollToEnd),
    offsetof(tPreviewPrefStruct, thumbnailSize),
};

// Follows the stream's order, not the record's: h comes before v, and previewFolderButtonDefault
// stands after promptBeforeRemoving. With the 19 entries above, these 33 make 52 shorts, or 104
// bytes; two doubles and 50 reserved bytes bring the stream to 170. Changing the order or number
// of entries would make stored streams read into the wrong fields.
constexpr std::size_t kTrailing[] = {
    offsetof(tPreviewPrefStruct, halfSizeThumbnailWindow),
    offsetof(tPreviewPrefStruct, previewImageOffset) + offsetof(Point, h),
    offsetof(tPreviewPrefStruct, previewImageOffset) + offsetof(Point, v),
    offsetof(tPreviewPrefStruct, previewImageZoom),
    offsetof(tPreviewPrefStruct, warnBeforePrintingPackage),
    offsetof(tPreviewPrefStruct, deleteWithoutWarning),
    offsetof(tPreviewPrefStruct, folderButtonDefault),
    offsetof(tPreviewPrefStruct, doNotloadImageAtStartup),
    offsetof(tPreviewPrefStruct, zoomImageOnLoad),
    offsetof(tPreviewPrefStruct, doNotScrollToEnd),
    offsetof(tPreviewPrefStruct, cropWhere),
    offsetof(tPreviewPrefStruct, matchOrientation),
    offsetof(tPreviewPrefStruct, rotation),
    offsetof(tPreviewPrefStruct, finalCropWhere),
    offsetof(tPreviewPrefStruct, autoDeleteSittingFolders),
    offsetof(tPreviewPrefStruct, daysToDeleteSittingFolders),
    offsetof(tPreviewPrefStruct, showFileNameUnderThumbnail),
    offsetof(tPreviewPrefStruct, hideExtension),
    offsetof(tPreviewPrefStruct, removeImagesDefault),
    offsetof(tPreviewPrefStruct, imageDPI),
    offsetof(tPreviewPrefStruct, colorAdjustInfo) + offsetof(myImageColorAdjustInfo, red),
    offsetof(tPreviewPrefStruct, colorAdjustInfo) + offsetof(myImageColorAdjustInfo, green),
    offsetof(tPreviewPrefStruct, colorAdjustInfo) + offsetof(myImageColorAdjustInfo, blue),
    offsetof(tPreviewPrefStruct, colorAdjustInfo) + offsetof(myImageColorAdjustInfo, dark),
    offsetof(tPreviewPrefStruct, colorAdjustInfo) + offsetof(myImageColorAdjustInfo, light),
    offsetof(tPreviewPrefStruct, colorAdjustInfo) + offsetof(myImageColorAdjustInfo, gamma),
    offsetof(tPreviewPrefStruct, promptBeforeRemoving),
    offsetof(tPreviewPrefStruct, previewFolderButtonDefault),
    offsetof(tPreviewPrefStruct, myPreviewDPI),
    offsetof(tPreviewPrefStruct, promptForColorOptions),
    offsetof(tPreviewPrefStruct, specialFastDrawOption),
    offsetof(tPreviewPrefStruct, autoDeleteVideosInSittingFolders),
    offsetof(tPreviewPrefStruct, daysToDeleteVideosInSittingFolders),
};

unsigned char* Bytes(tPreviewPrefStruct* prefs)
{
    return reinterpret_cast<unsigned char*>(prefs);
}

void WriteShortAt(CStream_AC* stream, const tPreviewPrefStruct* prefs, std::size_t offset)
{
    SInt16 value;
    // memcpy moves the two bytes without forming an SInt16 pointer into the raw record, so no
    // alignment or aliasing rule comes into play.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(prefs) + offset, sizeof value);
    stream->WriteInteger(value);
}

void ReadShortAt(CStream_AC* stream, tPreviewPrefStruct* prefs, std::size_t offset)
{
    const SInt16 value = stream->ReadInteger();
    std::memcpy(Bytes(prefs) + offset, &value, sizeof value);
}

} // namespace

void TPreviewWindowPrefClass::WriteTo(CStream_AC* stream) const
{
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    // Leading shorts, both doubles, trailing shorts, then the reserved bytes: ReadFrom takes them
    // in this same order. The calls pass no field names, so a change to one method needs the same
    // change in the other.
    for (std::size_t offset : kLeading)
        WriteShortAt(stream, prefs, offset);
    stream->WriteDouble(prefs->HRatio);
    stream->WriteDouble(prefs->VRatio);
    for (std::size_t offset : kTrailing)
        WriteShortAt(stream, prefs, offset);
    stream->WriteBytes(prefs->reserved, sizeof prefs->reserved);
}

void TPreviewWindowPrefClass::ReadFrom(CStream_AC* stream)
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    for (std::size_t offset : kLeading)
        ReadShortAt(stream, prefs, offset);
    prefs->HRatio = stream->ReadDouble();
    prefs->VRatio = stream->ReadDouble();
    for (std::size_t offset : kTrailing)
        ReadShortAt(stream, prefs, offset);
    // Read into a local buffer first, so that if ReadBytes throws partway the record's reserved
    // block keeps its old contents whole.
    unsigned char reserved[sizeof prefs->reserved];
    stream->ReadBytes(reserved, sizeof reserved);
    std::memcpy(prefs->reserved, reserved, sizeof reserved);
}

MStreamable_AC* TPreviewWindowPrefClass::Clone() const
{
    // The class adds no data of its own, so a clone reads and writes the same global record as the
    // object cloned. The caller gets a new heap object to delete.
    return new TPreviewWindowPrefClass(*this);
}

void myWritePreviewPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kPreviewWindowPrefKey), synchronize);
}

void myReadPreviewPref()
{
    // Call this after the factory values are set, not before: fields that the store does not
    // supply then hold usable values, and the stored ones are not overwritten by the defaults.
    myReadPreferenceGroup(QString::fromLatin1(kPreviewWindowPrefKey));
}
