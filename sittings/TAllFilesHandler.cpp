/*
 * Reads the current image file by trying readers in turn, and records which listed pictures can be
 * decoded. ReadThumbnail, ReadPreview and ReadFullSize pick the reader: the new handler first,
 * then the Kodak readers for previews and full-size images of Kodak files, otherwise the generic
 * handler. Their public callers pass the result through Checked, which updates the marks on the
 * list entry. RefusesUndecodablePicture uses those marks to stop a copy before the base class
 * makes it. fCurrentFileSpec must be set before an image is requested.
 */
#include "sittings/TAllFilesHandler.h"

#include "sittings/kodak/KodakRawReader.h"
#include "foundation/Messages.h"
#include "sittings/TGenericFileHandler.h"
#include "sittings/TNewAllFilesHandler.h"

#include "imageio/ImageCodecs.h"
#include "imaging/ImageFile.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/MacErrors.h"
#include "files/TFile.h"
#include "graphics/QuickDraw.h"

namespace {

constexpr int kKodakHandlerCount = 3;

} // namespace

TAllFilesHandler::TAllFilesHandler()
    : TAllFilesHandler(MakeKodakRawReader(0), MakeKodakRawReader(1), MakeKodakRawReader(2))
{
}

TAllFilesHandler::TAllFilesHandler(std::unique_ptr<TKodakRawReader> pro3SLR,
    std::unique_ptr<TKodakRawReader> proBack, std::unique_ptr<TKodakRawReader> pro4SLR)
    : fKodakPro3SLR(std::move(pro3SLR))
    , fKodakProBack(std::move(proBack))
    , fKodakPro4SLR(std::move(pro4SLR))
    , fGenericHandler(std::make_unique<TGenericFileHandler>())
    , fNewHandler(std::make_unique<TNewAllFilesHandler>())
{
}

TAllFilesHandler::~TAllFilesHandler() = default;

// Any n other than 0 or 1 yields the third reader, so the loops keep n below kKodakHandlerCount.
// The result may be null.
TKodakRawReader* TAllFilesHandler::KodakHandler(int n) const
{
    switch (n) {
    case 0: return fKodakPro3SLR.get();
    case 1: return fKodakProBack.get();
    default: return fKodakPro4SLR.get();
    }
}

// Reader 0 alone decides; without it no file counts as a Kodak file and the generic handler gets
// its turn.
bool TAllFilesHandler::IsKodakFile() const
{
    return fKodakPro3SLR && fKodakPro3SLR->IsValidFile(fCurrentFileSpec);
}

GWorldPtr TAllFilesHandler::KodakImage(unsigned short resolution)
{
    for (int n = 0; n < kKodakHandlerCount; ++n) {
        TKodakRawReader* kodak = KodakHandler(n);
        if (!kodak)
            continue;
        // GetImage takes a writable spec, so each reader gets a fresh copy and fCurrentFileSpec
        // stays as it was.
        FSSpec file = fCurrentFileSpec;
        bool unused = false;
        if (GWorldPtr image = kodak->GetImage(&file, resolution, unused))
            return image;
    }
    return nullptr;
}

bool TAllFilesHandler::NewHandlerTakesCurrentFile()
{
    fNewHandler->SetCurrentFile(fCurrentFileSpec);
    return fNewHandler->IsValidFile();
}

bool TAllFilesHandler::GenericHandlerTakesCurrentFile()
{
    fGenericHandler->SetCurrentFile(fCurrentFileSpec);
    // The generic handler turns its images itself, so it needs the rotation before a read, and its
    // results are not turned again here.
    fGenericHandler->SetRotationFloat(fRotation);
    return fGenericHandler->IsValidFile();
}

bool TAllFilesHandler::IsValidFile(TFile* file)
{
    return fNewHandler->IsValidFile(file);
}

GWorldPtr TAllFilesHandler::GetThumbnailImage()
{
    // A thumbnail may come from a small stored picture, so it does not prove that the whole
    // picture decodes: `whole` is false.
    return Checked(ReadThumbnail(), false, true);
}

GWorldPtr TAllFilesHandler::GetPreviewImage()
{
    return Checked(ReadPreview(), true, false);
}

GWorldPtr TAllFilesHandler::GetFullSizeImage()
{
    return Checked(ReadFullSize(), true, false);
}

GWorldPtr TAllFilesHandler::Checked(GWorldPtr image, bool whole, bool later)
{
    // List positions count from 1; with no list or no entry the image is still returned, but
    // nothing is marked.
    const long index = fImageList ? fImageList->IndexOfFile(fCurrentFileSpec) : 0;
    TImageFileObject* object = index >= 1 ? fImageList->GetImage(index) : nullptr;
    if (image) {
        if (object && whole) {
            object->SetKnownReadable(true);
            object->SetUnreadable(false);
        }
        return image;
    }
    NoteUndecodableRead(later);
    return nullptr;
}

short TAllFilesHandler::SaveAndReturnSavedFSSpec(short vRefNum, long dirID, long index, FSSpec* saved)
{
    if (fImageList && index >= 1 && index <= fImageList->GetSize()) {
        TImageFileObject* image = fImageList->GetImage(index);
        FSSpec file {};
        if (image && image->GetFile())
            image->GetFile()->GetFileSpec(file);
        if (image && image->GetFile() && RefusesUndecodablePicture(file))
            return codecBadDataErr;
    }
    return TVORLFileHandler::SaveAndReturnSavedFSSpec(vRefNum, dirID, index, saved);
}

bool TAllFilesHandler::RefusesUndecodablePicture(const FSSpec& file)
{
    const long index = fImageList ? fImageList->IndexOfFile(file) : 0;
    TImageFileObject* image = index >= 1 ? fImageList->GetImage(index) : nullptr;
    // A file outside the list is never refused, and one known readable is not decoded again.
    if (!image || image->IsKnownReadable())
        return false;
    const OSErr status = image->IsUnreadable() ? codecBadDataErr : ImageFileDecodeStatus(file);
    if (status == noErr)
        image->SetKnownReadable(true);
    // An error that does not mean an undecodable image neither refuses the copy nor sets a mark,
    // so the next call tests the file again.
    if (!IsUndecodableImageStatus(status))
        return false;
    image->SetUnreadable(true);
    image->TellUnreadable(false);
    return true;
}

GWorldPtr TAllFilesHandler::ReadThumbnail()
{
    // Accepting the file is not enough: when this handler returns no image, the generic one still
    // gets its try.
    if (NewHandlerTakesCurrentFile())
        if (GWorldPtr image = fNewHandler->GetThumbNailImage())
            return RotateImage(image);

    if (!GenericHandlerTakesCurrentFile())
        return nullptr;
    GWorldPtr image = fGenericHandler->GetThumbnailImage();
    SetFileSize(fGenericHandler->GetFileSize());
    return image;
}

GWorldPtr TAllFilesHandler::ReadPreview()
{
    if (NewHandlerTakesCurrentFile())
        if (GWorldPtr image = fNewHandler->GetPreviewImage())
            return RotateImage(image);

    // From here a Kodak file is not passed on to the generic handler, even when no Kodak reader
    // delivers an image.
    if (IsKodakFile()) {
        GWorldPtr image = KodakImage(1);
        if (image) {
            // The rounded ratio of the full width to the preview width.
            Rect bounds;
            GetPortBounds(image, &bounds);
            // Measured before RotateImage, as a quarter turn would swap width and height. A full
            // width of 3000 over a preview of 800 gives 3.75; adding 0.5 makes 4.25, which is cut
            // to 4.
            const int previewWidth = bounds.right - bounds.left;
            if (previewWidth > 0)
                SetScalingFactor(static_cast<short>(0.5 + static_cast<double>(fFileSize.h) / previewWidth));
        }
        return RotateImage(image);
    }

    if (!GenericHandlerTakesCurrentFile())
        return nullptr;
    GWorldPtr image = fGenericHandler->GetPreviewImage();
    SetScalingFactor(fGenericHandler->GetScalingFactor());
    return image;
}

GWorldPtr TAllFilesHandler::ReadFullSize()
{
    if (NewHandlerTakesCurrentFile())
        if (GWorldPtr image = fNewHandler->GetFullSizeImage())
            return RotateImage(image);

    if (IsKodakFile()) {
        for (int n = 0; n < kKodakHandlerCount; ++n)
            if (TKodakRawReader* kodak = KodakHandler(n))
                kodak->SetRotation(fRotation);
        return RotateImage(KodakImage(0));
    }

    if (!GenericHandlerTakesCurrentFile())
        return nullptr;
    return fGenericHandler->GetFullSizeImage();
}

long TAllFilesHandler::DoColorBalance()
{
    long result = static_cast<long>(MakeOSType("unkn"));
    if (!IsKodakFile())
        return result;
    for (int n = 0; n < kKodakHandlerCount; ++n) {
        TKodakRawReader* kodak = KodakHandler(n);
        if (!kodak)
            continue;
        // noErr makes this reader's answer final and permErr ends the search with 'canc'; any
        // other error moves on to the next reader.
        const OSErr err = kodak->CanHandleFile(fCurrentFileSpec);
        if (err == noErr)
            return kodak->DoNewClickBalance(fCurrentFileSpec);
        if (err == permErr) {
            DisplayNormalMessage("File is write protected!");
            return static_cast<long>(MakeOSType("canc"));
        }
    }
    return result;
}
