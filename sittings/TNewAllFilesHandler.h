#pragma once
// The image-library reader of the image-file handler: TIFF, JPEG, Canon and
// Nikon raw and Photoshop files through CImageFile, read with the image's
// own colour settings when per-image colour records are on, and blurred when
// the advanced preferences ask for it. Its images are not rotated: the
// owning TAllFilesHandler turns them. Main thread only.

#include "sittings/TVORLFileHandler.h"

class TNewAllFilesHandler : public TVORLFileHandler {
public:
    TNewAllFilesHandler() = default;

    // Half size; stores twice its size and the scaling factor 2 in the
    // current input handler. A new world owned by the caller, or null.
    GWorldPtr GetPreviewImage() override;
    // Full size; stores its size in the current input handler.
    GWorldPtr GetFullSizeImage() override;
    // The camera face's filter of the current input handler accepts the
    // file, and its name passes IsValidName.
    bool IsValidFile(TFile* file) override;

    // The thumbnail stored in the file, else one made from the image, its
    // longer side at most 160 pixels; no blur, no stored size.
    GWorldPtr GetThumbNailImage();
    // The name of the current file passes IsValidName.
    bool IsValidFile();

    // More than 3 characters and an image-file extension the library reads.
    static bool IsValidName(const CStr255_AC& name);
};
