/*
 * Settles the picture and the customer ID of an image and passes them to the e-mail companion, or
 * opens the browser application with the ID. The entry points choose the image number; HandOver,
 * shared by two of them, asks PictureOf for a file and PicturePath for its path, and an empty path
 * ends the hand-off. The picture is the image's own file or, through saveCKedVersion, a JPEG of
 * the composed page. A missing handler or image travels down as 0, -1, null or an empty record, to
 * be caught by the range test or the path test.
 */
#include "print/EmailHandOff.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CopyFileNames.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/AppMode.h"
#include "prefs/CompanionPages.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "print/PreviewWindowForPrinting.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/InputImagePaths.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <QString>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

EmailHandOffServices gServices;

constexpr short kJPEGType = 3;
constexpr short kEmailDpi = 72;
const char* const kNoPathLog = "2012-12-06 jumpToEmailApp - has problem with something.. will not call email app...";

short ImageCount()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetNumberOfFiles() : 0;
}

// Image numbers start at 1. Without an input handler the count is 0, so no number passes.
bool InRange(long number) { return number >= 1 && number <= ImageCount(); }

TImageFileObject* ImageObject(long number)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !handler->GetFileList() || !InRange(number))
        return nullptr;
    return handler->GetFileList()->GetImage(number);
}

short FirstMarkedImage()
{
    // The -1 for a missing handler fails InRange, so the callers need no separate test for it.
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->FindNextMarkedFile(1) : -1;
}

CStr255_AC ImageName(long number)
{
    TImageFileObject* image = ImageObject(number);
    return image ? image->GetFileName() : CStr255_AC();
}

// The file of image `number`; an empty file record when it has none.
FSSpec ImageSpec(long number)
{
    // The record starts zeroed, so an image without a path leaves name[0] at 0, which PicturePath
    // takes as no picture.
    FSSpec imageFile {};
    const QString path = imageFilePath(ImageObject(number));
    if (!path.isEmpty())
        PathToFSSpec(path.toStdString(), &imageFile);
    return imageFile;
}

bool SendsComposedPicture(short mode)
{
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    return mode > 4 && prefs && prefs->sendWhatToEmailApp == 2;
}

// The POSIX path of the picture to send; empty (logged) when there is none.
QString PicturePath(const FSSpec& picture)
{
    std::string path;
    if (picture.name[0] == 0 || FSSpecToPath(picture, path) != noErr || path.empty()) {
        NSLog("%s", kNoPathLog);
        return QString();
    }
    return QString::fromStdString(path);
}

// The picture of image `number`: its file, or the composed page.
FSSpec PictureOf(long number, bool composed)
{
    // The image's own file is looked up in both cases, because saveCKedVersion builds its target
    // name from it.
    const FSSpec file = ImageSpec(number);
    return composed ? saveCKedVersion(file) : file;
}

// The e-mail folder in the miscellaneous folder, made when missing; empty
// when it cannot be had.
std::string EmailFolderPath()
{
    // The miscellaneous folder is held in folder-id form: its own id.
    FSSpec miscFolder = gMiscellaneousFolder;
    miscFolder.name[0] = 0;
    std::string misc;
    // An ID up to fsRtDirID is the volume's root or no folder at all; it is refused so that the
    // e-mail folder is not made there.
    if (miscFolder.parID <= fsRtDirID || FSSpecToPath(miscFolder, misc) != noErr || misc.empty())
        return std::string();
    const std::string folder = misc + "/" + kEmailFolderName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The test of the folder decides, not the error of create_directories, so a folder that was
    // already there is as good as a new one.
    return fs::is_directory(folder, ec) ? folder : std::string();
}

// Steps shared by the e-mail road and the print request's e-mail packages,
// from the choice of the picture on.
void HandOver(short imageNumber, short browser, bool general)
{
    // The composed page is taken for the companion alone. The browser gets just the ID, so no
    // "CK_" file is written for it.
    const bool composed = SendsComposedPicture(getAppMode()) && browser == 2;
    // The path is demanded for the browser too, although only the companion is given it: an image
    // without a file opens neither.
    const QString path = PicturePath(PictureOf(imageNumber, composed));
    if (path.isEmpty())
        return;
    CStr255_AC customerID;
    // With group naming the ID is cut from the image's file name; otherwise it is the camera
    // handler's current student, and it stays empty when there is no camera handler.
    if (isGroupNaming()) {
        customerID = getRandomFileBaseNameForGroup(ImageName(imageNumber));
    } else if (TCameraHandler* camera = getCurrentCameraHandler()) {
        customerID = camera->GetCurrentStudent();
    }
    if (browser == 1) {
        const QString value = CStr255ToNSString(customerID);
        if (general)
            jumpToBrowserAppGeneral(value);
        else
            jumpToBrowserAppPOS(value);
    } else if (browser == 2) {
        mySendEmailNotification(customerID, path);
    }
}

} // namespace

CStr255_AC getRandomFileBaseNameForGroup(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    // The underscore wins even when a dot comes earlier: "A1.B2_3.jpg" gives "A1.B2". With neither
    // character `end` stays npos and substr takes the whole name, while a name that begins with
    // "_" gives an empty ID.
    std::size_t end = bytes.find('_');
    if (end == std::string_view::npos)
        end = bytes.find('.');
    return CStr255_AC::FromBytes(bytes.substr(0, end));
}

void setEmailHandOffServices(const EmailHandOffServices& services) { gServices = services; }

const EmailHandOffServices& getEmailHandOffServices() { return gServices; }

bool isGroupNaming()
{
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    return names && names->type == 8;
}

FSSpec saveCKedVersion(FSSpec image)
{
    FSSpec result {};
    const std::string folder = EmailFolderPath();
    FSSpec folderSpec {};
    if (folder.empty() || PathToFSSpec(folder, &folderSpec) != noErr) {
        NSLog("saveCKedVersion: the e-mail folder cannot be had");
        return result;
    }
    const SInt32 folderID = SInt32(GetFolderDirID(folderSpec));
    // image.name is a Pascal string: its first byte is the length and the characters follow
    // without a closing zero, so the length has to be passed along.
    const CStr255_AC targetName
        = CStr255_AC::FromBytes("CK_" + std::string(reinterpret_cast<const char*>(image.name + 1), image.name[0]));
    // The rename at the end needs the target name to be free, so a file left by an earlier
    // hand-off of the same image is deleted first.
    FSSpec target {};
    if (FSMakeFSSpec(folderSpec.vRefNum, folderID, targetName, &target) == noErr)
        FSpDelete(&target);

    // The picture is written under a temporary name, made unique when a file
    // of that name exists, and renamed once it is whole.
    FSSpec temporary {};
    // fnfErr is the good case here: the record is filled in and the name is free. Any other error
    // means the record cannot be used, and the empty result is returned.
    const OSErr found = FSMakeFSSpec(folderSpec.vRefNum, folderID, CStr255_AC("tmpFile.jpg"), &temporary);
    if (found == noErr)
        getUniqueNameWithCopy(&temporary);
    else if (found != fnfErr)
        return result;
    FSpDelete(&temporary);

    GWorldPtr page = gServices.composedPage ? gServices.composedPage() : nullptr;
    if (!page) {
        NSLog("saveCKedVersion: there is no composed page to save");
        return result;
    }
    Rect bounds {};
    GetPortBounds(page, &bounds);
    // One pixel is dropped on each side. A page 602 wide and 402 high gives a copy of 600 by 400
    // with its origin at (0, 0); a page 2 pixels wide leaves a width of 0 and is refused below.
    Rect inset = bounds;
    InsetRect(&inset, 1, 1);
    Rect size { 0, 0, short(inset.bottom - inset.top), short(inset.right - inset.left) };
    if (size.bottom <= 0 || size.right <= 0) {
        NSLog("saveCKedVersion: the composed page is too small to save");
        return result;
    }
    GWorldPtr copy = myNewGWorld(&size);
    if (!copy)
        return result;
    myNewCopyGWorldToGWorld(page, copy, CRect_AC(inset), CRect_AC(size));
    const OSErr written = writeGWorldToImageFile(copy, &temporary, kJPEGType, kEmailDpi);
    // The copy belongs to this function and is disposed of before the result is tested, so both
    // outcomes release it. `page` belongs to the drop view and is left alone.
    myDisposeGWorld(copy, false);
    if (written != noErr) {
        NSLog("saveCKedVersion: the composed page could not be written (%d)", int(written));
        DisplayNormalMessage(kComposedFileNotSavedMessage);
        return temporary;
    }
    // The rename does not give back a record of the renamed file, so the target is looked up again
    // to fill `result`.
    if (FSpRename(&temporary, targetName) != noErr
        || FSMakeFSSpec(folderSpec.vRefNum, folderID, targetName, &result) != noErr) {
        DisplayNormalMessage(kComposedFileNotSavedMessage);
        return temporary;
    }
    return result;
}

void jumpToEmailApp(bool)
{
    PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
    short number = preview ? preview->GetCurrentImageInOperationsWindow() : 0;
    // Without a preview window the number is 0 and stops here. With group naming this image must
    // exist as well, although the first marked one then takes its place.
    if (!InRange(number)) {
        DisplayNormalMessage(kNoImageMessage);
        return;
    }
    if (isGroupNaming()) {
        number = FirstMarkedImage();
        if (!InRange(number)) {
            DisplayNormalMessage(kMarkGroupImageMessage);
            return;
        }
    }
    const bool composed = preview && SendsComposedPicture(preview->GetMode());
    const QString path = PicturePath(PictureOf(number, composed));
    if (path.isEmpty())
        return;
    // The ID comes from the file name here whether or not images are named by group, unlike in
    // HandOver, which otherwise asks the camera handler.
    mySendEmailNotification(getRandomFileBaseNameForGroup(ImageName(number)), path);
}

void jumpToEmailApplication(short imageNumber)
{
    const short browser = whatBrowserToUse();
    if (browser == 0)
        return;
    // The marked image replaces the argument before the range test, so with group naming the
    // number passed in does not matter.
    if (isGroupNaming()) {
        imageNumber = FirstMarkedImage();
        if (!InRange(imageNumber)) {
            DisplayNormalMessage(kMarkGroupImageMessage);
            return;
        }
    }
    if (!InRange(imageNumber)) {
        DisplayNormalMessage(kNoImageMessage);
        return;
    }
    HandOver(imageNumber, browser, false);
}

void jumpToEmailApplicationGeneral(short imageNumber)
{
    const short browser = whatBrowserToUse();
    if (browser == 0)
        return;
    // This shortcut needs no picture file, as it goes round HandOver. When no image is marked, the
    // request continues with `imageNumber` below.
    if (browser == 1 && IsSchoolPhotographyMode()) {
        const short first = FirstMarkedImage();
        if (InRange(first)) {
            jumpToBrowserAppGeneral(CStr255ToNSString(getRandomFileBaseNameForGroup(ImageName(first))));
            return;
        }
    }
    HandOver(imageNumber, browser, true);
}
