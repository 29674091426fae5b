#pragma once
// One image of a sitting: its file, the operator's mark, its rotation, its
// group-photo, selected and special roles, e-mail addresses, scaling factor
// and cached thumbnail. Image objects live in the input handler's image list
// (TImageFileList), which owns none of them: the input handler makes and
// frees them. Main thread only.

#include "prefs/myImageColorAdjustInfo.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

class QString;
class TFile;
class TView;
struct FSSpec;
struct tImageProperties;
struct tCKImageProperties;

class TImageFileObject {
public:
    TImageFileObject() = default;
    ~TImageFileObject(); // disposes the thumbnail, closes and frees the file
    TImageFileObject(const TImageFileObject&) = delete;
    TImageFileObject& operator=(const TImageFileObject&) = delete;

    // Sets the new object up from its file before it is inserted: rotation,
    // file size, group-photo number taken from a "GROUP PHOTO n" name, movie
    // flag, the property records of the file (made from the preview
    // preferences when missing), in school photography the customer's
    // yearbook choice (special) and orders (marked, when ordered images are
    // marked automatically), the metadata orientation and the tags written
    // by photo-browsing software. Takes the file object.
    void IImageFileObject(TFile* file, float rotation);

    TFile* GetFile() const { return fFile; }
    void SetFile(TFile* file) { fFile = file; } // the old file object is not freed
    // The long name of the file in MacRoman; empty when the catalog cannot
    // be read.
    CStr255_AC GetFileName() const;
    // The name the file's FSSpec holds (a long name's short form); empty
    // without a file.
    CStr255_AC GetSpecName() const;
    // The name of the folder that holds the file; empty without a file.
    CStr255_AC GetFolderName() const;

    // None of these broadcasts: their callers send 1341.
    void MarkImage(bool mark) { fMarked = mark; }
    void MarkImage() { fMarked = !fMarked; }
    bool IsImageMarked() const { return fMarked; }

    float GetRotation() const { return fRotation; }
    void SetRotation(float degrees) { fRotation = degrees; }

    GWorldPtr GetOffscreen() const { return fThumbnail; }
    void DeleteOffscreen(); // the next drawing makes the thumbnail again

    // Draws the image into a thumbnail cell: the kept thumbnail fitted into
    // the cell's extent at its top left, read once through the current
    // input handler (image `index`, unturned for a group photo) and kept at
    // the fitted size. A file that cannot be read draws nothing and is not
    // read again; one whose picture cannot be decoded is crossed out in red.
    // The label 'imag' of the cell's enclosing view turns red while the
    // image is marked, its check box 'mark' follows the mark.
    void DrawContents(TView* cell, short index);

    // A picture whose file the readers found damaged, cut off or of a kind
    // they cannot decode (IsUndecodableImageStatus): it stays in the sitting,
    // the strip crosses it out, and no print or save of it is made. A read
    // that succeeds later clears it.
    bool IsUnreadable() const { return fUnreadable; }
    void SetUnreadable(bool unreadable) { fUnreadable = unreadable; }
    // A preview or full-size read of the picture succeeded since it was
    // listed (its data decode whole).
    bool IsKnownReadable() const { return fKnownReadable; }
    void SetKnownReadable(bool readable) { fKnownReadable = readable; }
    // Tells the operator "Unable to open image file: " and the file's name,
    // the first time only for this picture. `later` posts the message to the
    // event loop (from inside a drawing), where there is one.
    void TellUnreadable(bool later);
    // 1 when the thumbnail is wider than high, 2 otherwise (also when none
    // can be made); reads and keeps the thumbnail when there is none yet.
    short GetOrientation();

    void GetFileSize(CPoint_AC& size) const { size = fFileSize; }
    void SetFileSize(CPoint_AC size) { fFileSize = size; }

    void GetColorAdjustValue(myImageColorAdjustInfo* info) const;
    void SetColorAdjustValue(const myImageColorAdjustInfo* info);

    // Copies the first address (at most 63 bytes) into the first slot; the
    // other four slots are left alone.
    void SetEmails(const TemplatePascalStr<64>* emails);
    const TemplatePascalStr<64>& GetEmail(short index) const { return fEmails[index]; } // 0..4

    short GetScalingFactor() const { return fScalingFactor; }
    void SetScalingFactor(short factor) { fScalingFactor = factor; }

    bool IsStaticImage() const { return fStatic; }
    long GetStaticNumber() const { return fStaticNumber; }
    bool IsSelectedImage() const { return fSelected; }
    bool IsSpecialImage() const { return fSpecial; }
    bool IsMovie() const { return fIsMovie; }
    bool IsInPreview() const { return fInPreview; }
    void SetInPreview(bool inPreview) { fInPreview = inPreview; }

    // The group-photo role: on a group photo it only clears the role. A
    // number of 0 asks for one in window 1184 (Cancel changes nothing); the
    // image that held that number loses the role (1341) and, when it is a
    // group-photo file, leaves the list. Then the role is set and, when the
    // number was asked, the image's full-size picture is written beside it
    // as "Group Photo n <ticks>.JPG ", replacing that number's earlier files.
    void MarkAsStaticImage(short number);
    // Toggles the customer's yearbook (special) image. With `record` the
    // role moves from the customer's other image (1341) and the image's name
    // is recorded in the customer's info file; taking the role away records
    // the empty name. 1341 when the image is in the list.
    void MarkAsSpecialImage(bool record);
    // Makes this the one selected image of the current input handler's list
    // (the image that had the role loses it and is broadcast with 1341), or
    // clears the role; then 1341 with this image when it is in the list.
    void MarkAsSelectedImage(bool on);

    // Reads the image (list image `index`, turned by its rotation) through the
    // current input handler, at full size when `highRes` or the preview
    // preference higResolutionZoom is on, else at preview size, and shows it
    // full screen (DoPrintPreview), titled with the handler's file name.
    void ShowFullScreenPreview(short index, bool highRes);
    // Reads the full-size image through the current input handler and shows
    // it in the preview window 1027; nothing when it cannot be read.
    void ShowOne2OnePreview();
    // The ".xml" companion beside the image holds "<marked>" followed by
    // "true" (case ignored).
    bool DoesImageHaveMarkedTag() const;
    // The companion says so, or the embedded metadata value
    // "photomechanic:Tagged" is "true" (case ignored).
    bool DoesImageHaveTag() const;

    // The image's POSIX path; empty without a file or when it does not exist.
    QString GetPosixPath() const;

    // The date-formed suffix of the base-name preferences goes before the
    // extension (a free customer name in school photography); the file, the
    // file object and the order file follow, and 1376 is broadcast. A failed
    // rename (a name that is taken: -48) keeps the old name, only logged.
    void RenameFileWithsuffix();
    // The suffix first, then the date-formed prefix in front.
    void RenameFileWithprefix();
    // Rename window 1007 (at the frame it was last closed with): the typed
    // name must be one file name; a name that is taken or cannot be used is
    // reported and the window is posed again until it is cancelled or the
    // file was renamed (then 1341).
    void RenameFile();

    // A rotation command (1151 +90, 1152 +180, 1153 +270, 1166 back to the
    // input preference's default) applied to the stored rotation; the
    // thumbnail is made again, and the rotation is written into the file's
    // existing property records. No broadcast: the callers send 1331.
    void Rotate(long command);

    // Moves the file to `newName` in its folder with its order file (which
    // then ends in ".i"); the file object follows. The error; a name that is
    // taken gives dupFNErr (-48).
    OSErr MoveToName(const CStr255_AC& newName);

private:
    // A new chroma-key record for a file without one: from the sitting's
    // chroma-key template (with its colour record and exclusion mask), else
    // from the chroma-key defaults (with the default masks while a sitting
    // runs); `rotation` is the rotation given. Written into the file.
    void TakeNewCKProperties(tCKImageProperties& ckProps, float rotation);

    float fRotation { 0 };
    bool fMarked { false };
    bool fInPreview { false };
    bool fNoThumbnail { false };
    bool fUnreadable { false };
    bool fUnreadableTold { false };
    bool fKnownReadable { false };
    myImageColorAdjustInfo fColorAdjust {};
    TemplatePascalStr<64> fEmails[5];
    GWorldPtr fThumbnail { nullptr };
    TFile* fFile { nullptr };
    CPoint_AC fFileSize;
    bool fStatic { false };
    bool fSelected { false };
    long fStaticNumber { 0 };
    bool fSpecial { false };
    short fScalingFactor { 0 };
    bool fIsMovie { false };
};

// The frame of the rename window when it was last closed; empty until then.
extern CLongRect_AC gRenameWindowFrame;

// The input-preference rotation code for the orientation in the file's
// metadata: 1 gives 3 (none), 6 gives 2 (90 degrees), 8 gives 1 (270
// degrees); -1 when the file cannot be read or for any other orientation.
short getRotationFromMetaData(const FSSpec* fileSpec);
// The file's EXIF orientation (1-8); -1 when it has none or cannot be read.
int getOrientationFromMetaData(const FSSpec* fileSpec);

// A new image's placement record: offset, zoom, crop mode, ratios and crop
// place from the preview preferences, with `rotation`.
tImageProperties imagePropertiesFromPreviewPrefs(float rotation);

// The group-photo number a file name carries: its first 11 characters,
// upper-cased, are "GROUP PHOTO" and characters 13 and 14 are one or two
// digits (a missing character counts as a blank). 0 for any other name.
short groupPhotoNumberFromName(const CStr255_AC& name);
// The name without its last extension itself ends in the extension "MOV"
// or "MP4" (case ignored): "clip.MOV.jpg".
bool isMovieFileName(const CStr255_AC& name);

// The rectangle of `image`'s proportions fitted into `area` (enlarged when
// smaller) and moved to the area's top left corner; each side is at least 1
// pixel, so that a very narrow image still gets a world to be drawn into.
CRect_AC FitThumbnailRect(CRect_AC area, CRect_AC image);
