/*
 * Sets up and keeps one image of a sitting. IImageFileObject takes over the file object and
 * settles the rotation in layers: the argument, then the file's placement record, then the
 * orientation in the metadata, as far as the preferences allow. The chroma-key record in the file
 * is brought into line with the rotation, or made by TakeNewCKProperties from a template or the
 * defaults. Group-photo, movie, yearbook, ordered and tagged images get their flags on the way.
 * Changes of the selected role and tags found at setup are broadcast through the current input
 * handler's list.
 */
#include "sittings/TImageFileObject.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CocoaContext.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageMetadata.h"
#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"
#include "chromakey/JunkMasks.h"
#include "sittings/CKImagePropertySources.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/TextUtils.h"
#include "base/WholeFile.h"
#include "files/Catalog.h"
#include "files/FSRef.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/LogLineGroup.h"

#include <QFileInfo>
#include <QString>
#include <QStringDecoder>

#include <cstring>
#include <memory>

namespace {

// The EXIF orientation of the file; -1 when it has none or cannot be read.
int orientationOf(const FSSpec& fileSpec)
{
    FSRef ref;
    if (FSpMakeFSRef(&fileSpec, &ref) != noErr)
        return -1;
    CImageFile image(&ref, true);
    return image.GetOrientation();
}

// Orientation 1, 6 or 8 as degrees; false for any other.
bool degreesForOrientation(int orientation, float& degrees)
{
    switch (orientation) {
    case 1: degrees = 0; return true;
    case 6: degrees = 90; return true;
    case 8: degrees = 270; return true;
    default: return false;
    }
}

} // namespace

// The object owns its file, which is closed first and then freed, so a TFile handed to
// IImageFileObject or SetFile must not be freed elsewhere while it is held here.
TImageFileObject::~TImageFileObject()
{
    DeleteOffscreen();
    if (fFile) {
        fFile->CloseFile();
        delete fFile;
        fFile = nullptr;
    }
}

CStr255_AC TImageFileObject::GetFileName() const
{
    if (!fFile)
        return {};
    FSSpec fileSpec;
    fFile->GetFileSpec(fileSpec);
    return GetFullFileName(&fileSpec);
}

CStr255_AC TImageFileObject::GetSpecName() const
{
    return fFile ? CStr255_AC(fFile->GetFileSpec().name) : CStr255_AC();
}

CStr255_AC TImageFileObject::GetFolderName() const
{
    if (!fFile)
        return {};
    return getFolderName(CFSSpec_AC(FSSpec { fFile->GetVolRefNum(), fFile->GetFileSpec().parID, {} }));
}

void TImageFileObject::DeleteOffscreen()
{
    fThumbnail = myDisposeGWorld(fThumbnail, false);
}

void TImageFileObject::GetColorAdjustValue(myImageColorAdjustInfo* info) const
{
    if (info)
        *info = fColorAdjust;
}

void TImageFileObject::SetColorAdjustValue(const myImageColorAdjustInfo* info)
{
    if (info)
        fColorAdjust = *info;
}

void TImageFileObject::SetEmails(const TemplatePascalStr<64>* emails)
{
    if (emails)
        fEmails[0] = emails[0];
}

QString TImageFileObject::GetPosixPath() const
{
    if (!fFile)
        return {};
    return FSSpecToNSStringPath(fFile->GetFileSpec());
}

// Character 12 is not looked at; the digits must start at character 13. "Group Photo 12.jpg" gives
// 1 * 10 + 2 = 12, and "Group Photo 7 500.JPG" gives 7, its 14th character being a blank. A first
// digit followed by anything but a digit or a blank gives 0.
short groupPhotoNumberFromName(const CStr255_AC& name)
{
    CStr255_AC upper = name;
    UpperString(upper, false);
    const std::string_view bytes = upper.Bytes();
    if (!bytes.starts_with("GROUP PHOTO"))
        return 0;
    // Characters 13 and 14 (1-based); a character past the end is a blank.
    const char c13 = bytes.size() >= 13 ? bytes[12] : ' ';
    const char c14 = bytes.size() >= 14 ? bytes[13] : ' ';
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(c13))
        return 0;
    if (c14 == ' ')
        return static_cast<short>(c13 - '0');
    if (!digit(c14))
        return 0;
    return static_cast<short>((c13 - '0') * 10 + (c14 - '0'));
}

bool isMovieFileName(const CStr255_AC& name)
{
    const QString text = CStr255ToNSString(name);
    const int last = text.lastIndexOf('.');
    // A position of 0 or less means no dot, or only a leading one. "clip.MOV.jpg" leaves the stem
    // "clip.MOV" and counts as a movie; a plain "clip.mov" leaves "clip" and does not.
    if (last <= 0)
        return false;
    const QString stem = text.left(last);
    return stem.endsWith(".MOV", Qt::CaseInsensitive) || stem.endsWith(".mp4", Qt::CaseInsensitive);
}

int getOrientationFromMetaData(const FSSpec* fileSpec)
{
    if (!fileSpec)
        return -1;
    const int orientation = orientationOf(*fileSpec);
    return orientation >= 1 && orientation <= 8 ? orientation : -1;
}

short getRotationFromMetaData(const FSSpec* fileSpec)
{
    if (!fileSpec)
        return -1;
    switch (orientationOf(*fileSpec)) {
    case 1: return 3;
    case 6: return 2;
    case 8: return 1;
    default: return -1;
    }
}

// Meant for one call on a new object: a second call would replace the first file object without
// freeing it. The order of steps matters. The group-photo role comes first because a static image
// skips both property records, and the metadata orientation comes after the records so that it
// replaces the stored rotation.
void TImageFileObject::IImageFileObject(TFile* file, float rotation)
{
    fRotation = rotation;
    fFile = file;
    // Takes the size the current input handler holds at this moment; the file itself is not
    // measured here. Without a handler the size is left as it was.
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        fFileSize = handler->GetFileSize();
    if (!fFile)
        return;
    const FSSpec fileSpec = fFile->GetFileSpec();
    const CStr255_AC specName(fileSpec.name);

    // A file named as a group photo takes that number.
    if (const short number = groupPhotoNumberFromName(specName))
        MarkAsStaticImage(number);

    if (isMovieFileName(specName)) {
        fIsMovie = true;
        NSLog("Found a movie file");
    }

    const tInputPrefs* input = getMyInputPrefs();
    const tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();

    // The image's own placement record, made from the preview preferences
    // the first time the image is seen.
    if (input->autoLoadImageProperties && !fStatic) {
        tImageProperties props;
        // A stored record replaces the rotation passed in. Without one, a new record is written
        // with that rotation.
        if (loadPropertiesFromFile(fFile, &props))
            fRotation = props.rotation;
        else {
            props = imagePropertiesFromPreviewPrefs(rotation);
            savePropertiesToFile(fFile, &props);
        }
    }

    // The chroma-key record follows the rotation.
    if (oneUp->autoLoadImageProperties && !fStatic) {
        // When records are read only, the orientation is applied before the chroma-key record is
        // loaded. Both variables are set: fRotation is compared with the record, and `rotation`
        // goes into a new one.
        if (oneUp->readOnlyAtStartup && input->useMetaData4Rotation) {
            float degrees = 0;
            if (degreesForOrientation(orientationOf(fileSpec), degrees)) {
                rotation = degrees;
                fRotation = rotation;
            }
        }
        const auto ckProps = std::make_unique<tCKImageProperties>();
        if (loadCKPropertiesFromFile(fFile, ckProps.get())) {
            // The image's rotation wins over the record's. When records are read only at startup,
            // the changed copy is dropped at the end of this block and the file keeps its old
            // value.
            if (ckProps->imageProperties.rotation != fRotation) {
                ckProps->imageProperties.rotation = fRotation;
                if (!oneUp->readOnlyAtStartup)
                    saveCKPropertiesToFile(fFile, ckProps.get());
            }
        } else {
            NSLog("image has no properties yet");
            if (!readOldCKPropertiesFromFile(fFile, ckProps.get()))
                TakeNewCKProperties(*ckProps, rotation);
        }
    }

    // School photography: the customer's yearbook image and the images the
    // customer ordered show as such from the start.
    if (input->enableCustomerOrderMode) {
        // The handler is pointed at this file before the customer lookups and is not set back
        // afterwards.
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetCurrentFile(fileSpec);
        const CStr255_AC longName = GetFileName();
        const CStr255_AC yearbook = getYearbookPhotoFileName(getCustomerNameFromFileName(longName));
        // The length test keeps an empty name from matching an empty yearbook name.
        // MarkAsSpecialImage toggles, and a new object starts without the role, so this call turns
        // it on; false means the choice is not recorded again.
        if (longName.Length() > 0
            && CompareText(longName.Bytes().data(), yearbook.Bytes().data(), longName.Length(), yearbook.Length()) == 0)
            MarkAsSpecialImage(false);
        if (getMyCustomerOrderPrefs()->autoMarkOrderedImages && doesStudentHaveOrders(fileSpec))
            fMarked = true;
    }

    // The camera's orientation wins over the stored rotation.
    if (input->useMetaData4Rotation) {
        const int orientation = orientationOf(fileSpec);
        float degrees = 0;
        // Orientation 6 gives 90 degrees, 8 gives 270 and 1 gives 0. With any other value the
        // rotation found so far stays.
        if (degreesForOrientation(orientation, degrees))
            fRotation = degrees;
        if (oneUp->autoLoadImageProperties && orientation > 0) {
            const auto ckProps = std::make_unique<tCKImageProperties>();
            // The record is loaded again from the file, because the step above may have just
            // written it with another rotation. It is saved only if the rotations differ, which
            // spares a write for an image already in line.
            if (loadCKPropertiesFromFile(fFile, ckProps.get())) {
                NSLog("read back properties were loadCKPropertiesFromFile ,shrink value == %f,offset.h = %d v = %d, "
                      "zoom = %d",
                      double(ckProps->keySettings.shrink), ckProps->imageProperties.offset.h,
                      ckProps->imageProperties.offset.v, ckProps->imageProperties.zoom);
                if (ckProps->imageProperties.rotation != fRotation) {
                    ckProps->imageProperties.rotation = fRotation;
                    if (!oneUp->readOnlyAtStartup)
                        saveCKPropertiesToFile(fFile, ckProps.get());
                }
            }
        }
    }

    // Tagged by photo-browsing software: marked on arrival.
    if (DoesImageHaveTag()) {
        fMarked = true;
        // The broadcast does not check that the image is in the list, so dependents may receive
        // one that has no place there yet.
        if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
            handler->GetFileList()->Changed(kImageMarkOrTagChanged, this);
    }
}

void TImageFileObject::TakeNewCKProperties(tCKImageProperties& ckProps, float rotation)
{
    ckProps = tCKImageProperties();
    const FSSpec fileSpec = fFile->GetFileSpec();
    myCocoaImageColorAdjustInfo colour;
    SetDefaultForMyCocoaImageColorAdjustFromPrefs(&colour);
    // A template supplies the record, the colour values and the exclusion mask together, and the
    // defaults below are then not used. Only the rotation is the image's own.
    if (loadCKPropertiesFromSittingTemplate(&ckProps, &colour, GetFileName())) {
        NSLog("properties were read from template file");
        ckProps.imageProperties.rotation = rotation;
        saveCKPropertiesToFile(fFile, &ckProps);
        saveColorAdjustToFile(fFile, &colour);
        copyExclusionMaskFromSittingTemplate(fileSpec);
        return;
    }
    loadFromDefault(&ckProps);
    NSLog("loadFromDefault ,shrink value == %f,offset.h = %d v = %d, zoom = %d", double(ckProps.keySettings.shrink),
          ckProps.imageProperties.offset.h, ckProps.imageProperties.offset.v, ckProps.imageProperties.zoom);
    ckProps.imageProperties.rotation = rotation;
    saveCKPropertiesToFile(fFile, &ckProps);
    // The default masks are added only while the handler reports a started sitting; otherwise the
    // image gets just the record.
    if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->IsStartSitting())
        readFromDefaultAndSaveToImage(fileSpec);
}

void TImageFileObject::MarkAsSelectedImage(bool on)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (on) {
        // The search stops at the first selected image, which relies on the list holding at most
        // one.
        for (long i = 1; list && i <= list->GetSize(); ++i) {
            TImageFileObject* image = list->GetImage(i);
            if (image && image->fSelected) {
                // The old holder is cleared and broadcast before the new one is set, so dependents
                // find no selected image in the list during this broadcast. Selecting the image
                // that already has the role goes the same way: cleared, broadcast, set again and
                // broadcast a second time.
                image->fSelected = false;
                list->Changed(kImageMarkOrTagChanged, image);
                break;
            }
        }
        fSelected = true;
    } else {
        fSelected = false;
    }
    if (list && list->IndexOfImage(this) > 0)
        list->Changed(kImageMarkOrTagChanged, this);
}

namespace {

// Whether the companion file beside the image at `path` (its last extension
// replaced by "xml") marks it.
bool companionMarks(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Only the last extension is replaced: "a.b.jpg" is accompanied by "a.b.xml" in the same
    // folder.
    const QString companion = info.path() + "/" + info.completeBaseName() + ".xml";
    // Companions are small text files; a larger one is no companion, and a
    // missing one (as for most pictures) costs one failed open.
    constexpr std::size_t kMaxCompanionBytes = 16 * 1024 * 1024;
    QByteArray bytes;
    if (ReadWholeFile(companion.toStdString(), kMaxCompanionBytes, bytes) != 0)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString contents = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    NSLog("my FileContents = %s", qUtf8Printable(contents));
    const int at = contents.indexOf("<marked>");
    if (at < 0)
        return false;
    // Skips the 8 characters of the opening tag and takes the next 4. "True" matches, "false" is
    // cut to "fals" and does not, and a blank before the word also fails. Only the first such tag
    // in the file counts.
    const QString value = contents.mid(at + 8, 4);
    NSLog("my subString = %s", qUtf8Printable(value));
    return value.compare("true", Qt::CaseInsensitive) == 0;
}

} // namespace

bool TImageFileObject::DoesImageHaveMarkedTag() const
{
    CocoaContext context;
    return companionMarks(GetPosixPath());
}

bool TImageFileObject::DoesImageHaveTag() const
{
    CocoaContext context;
    // The path is built once for both looks.
    const QString path = GetPosixPath();
    // A marked companion settles the question, and the image's metadata are not read.
    if (companionMarks(path))
        return true;
    NSLog("imagepath = %s", qUtf8Printable(path));
    if (path.isEmpty())
        return false;
    const QString tag = "photomechanic:Tagged";
    const QString value = GetImageDataWithTag(path, tag);
    // The answer's two lines go out together.
    LogLineGroup lines;
    lines.Add("foundValue = %s", qUtf8Printable(value));
    // A null string means the tag was not found, while an empty value goes on to the comparison
    // and counts as not tagged. Both answer false; only the log lines differ.
    if (value.isNull()) {
        lines.Add("Did NOT find Tag=[%s]", qUtf8Printable(tag));
        return false;
    }
    if (value.compare("true", Qt::CaseInsensitive) == 0) {
        lines.Add("this image is TAGGED");
        return true;
    }
    lines.Add("this image is NOT Tagged");
    return false;
}

// Fields not set below stay zero. The record is only returned; writing it to the file is left to
// the caller.
tImageProperties imagePropertiesFromPreviewPrefs(float rotation)
{
    const tPreviewPrefStruct* preview = getMyPreviewPrefs();
    tImageProperties props {};
    props.offset = preview->previewImageOffset;
    props.zoom = preview->previewImageZoom;
    props.rotation = rotation;
    props.croppingMode = preview->croppingMode;
    props.hRatio = static_cast<float>(preview->HRatio);
    props.vRatio = static_cast<float>(preview->VRatio);
    props.cropWhere = preview->cropWhere;
    return props;
}
