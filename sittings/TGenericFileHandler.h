#pragma once
// The generic reader of the image-file handler: any image file an importer
// reads (PICT, PNG, GIF, BMP, ... as well as the formats of the image
// library), at half size for previews, as the thumbnail stored in the file
// or its resource-fork preview when the preferences allow, or reduced to
// the thumbnail size. Its images come turned by its rotation. Without
// QuickTime every operation answers nothing. Main thread only.

#include "sittings/TVORLFileHandler.h"

class TGenericFileHandler : public TVORLFileHandler {
public:
    TGenericFileHandler(); // asks the system for QuickTime

    GWorldPtr GetPreviewImage() override;
    GWorldPtr GetThumbnailImage() override;
    GWorldPtr GetFullSizeImage() override;
    // An importer reads the file.
    bool IsValidFile(TFile* file) override;
    // An importer reads the current file.
    bool IsValidFile();
    // The export dialog for the file of image `index` (1-based) of this
    // handler's list; nothing for an index outside it.
    void SaveAs(short index) override;

    bool HasQuickTime() const { return fHasQuickTime; }

private:
    // Gives the file's full pixel size to this handler and to the current
    // input handler's current image object.
    void StoreFileSize(CPoint_AC fullSize);

    bool fHasQuickTime { false };
};
