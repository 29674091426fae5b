#pragma once
// The image-file face of every input handler: it reads the current image
// file as a thumbnail, a preview or the full-size image, turned by the
// handler's rotation, by handing each request to the first of its readers
// that takes the file: the image-library reader (TIFF, JPEG, camera raw,
// Photoshop), the Kodak raw libraries for ".dcr" files, and the generic
// reader for everything an importer reads. Only files the image-library
// reader accepts enter a sitting's list. The hot-folder, Kodak, Nikon and
// Canon handlers derive from it. Main thread only.

#include "sittings/TVORLFileHandler.h"

#include <memory>

class TKodakRawReader;
class TGenericFileHandler;
class TNewAllFilesHandler;

class TAllFilesHandler : public TVORLFileHandler {
public:
    // With the three Kodak readers the application registered
    // (SetKodakRawReaderMaker); none when it registered none.
    TAllFilesHandler();
    // With the given Kodak readers, asked in this order: 3-series SLR,
    // digital back, 4-series SLR. The handler owns them.
    TAllFilesHandler(std::unique_ptr<TKodakRawReader> pro3SLR,
                     std::unique_ptr<TKodakRawReader> proBack,
                     std::unique_ptr<TKodakRawReader> pro4SLR);
    ~TAllFilesHandler() override;

    // Each a new world owned by the caller, turned by the rotation, or null.
    // A picture that cannot be decoded comes back null and is noted
    // (NoteUndecodableRead): marked unreadable, the operator told once.
    GWorldPtr GetThumbnailImage() override;
    GWorldPtr GetPreviewImage() override;
    GWorldPtr GetFullSizeImage() override;
    // The image-library reader's test only.
    bool IsValidFile(TFile* file) override;
    // The Kodak click balance of a ".dcr" file: the answer of the first
    // library that reads the file; 'canc' ("File is write protected!") when
    // the file is write-protected; 'unkn' when nothing was done.
    long DoColorBalance() override;
    // The job copy of the base, refused (codecBadDataErr, nothing copied)
    // for a picture that cannot be decoded: the spooler would print it
    // blank. A picture not yet read whole is decoded once here to know.
    short SaveAndReturnSavedFSSpec(short vRefNum, long dirID, long index, FSSpec* saved) override;
    bool RefusesUndecodablePicture(const FSSpec& file) override;

    TGenericFileHandler* GetGenericHandler() const { return fGenericHandler.get(); }
    TNewAllFilesHandler* GetNewHandler() const { return fNewHandler.get(); }

protected:
    // The Kodak readers in the order they are asked: 0 the 3-series SLR, 1
    // the digital back, 2 the 4-series SLR.
    TKodakRawReader* KodakHandler(int n) const;

private:
    // The first non-null image of the Kodak readers at `resolution`.
    GWorldPtr KodakImage(unsigned short resolution);
    bool IsKodakFile() const;
    // Give the reader the current file (the generic reader also the
    // rotation) and answer whether it reads it.
    bool NewHandlerTakesCurrentFile();
    bool GenericHandlerTakesCurrentFile();
    // The readers' answers for the current file.
    GWorldPtr ReadThumbnail();
    GWorldPtr ReadPreview();
    GWorldPtr ReadFullSize();
    // `image` as read: a picture read whole is known readable; none is noted
    // when its picture cannot be decoded (`later`: asked from a drawing).
    GWorldPtr Checked(GWorldPtr image, bool whole, bool later);

    std::unique_ptr<TKodakRawReader> fKodakPro3SLR;
    std::unique_ptr<TKodakRawReader> fKodakProBack;
    std::unique_ptr<TKodakRawReader> fKodakPro4SLR;
    std::unique_ptr<TGenericFileHandler> fGenericHandler;
    std::unique_ptr<TNewAllFilesHandler> fNewHandler;
};
