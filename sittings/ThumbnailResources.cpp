#include "sittings/ThumbnailResources.h"

#include "imaging/QuickTimeReading.h"

#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/Pictures.h"
#include "imageio/FilePreview.h"

#include <memory>

namespace {

constexpr OSType kPictureType = MakeOSType("PICT");
// A stored picture smaller than this in both width and height is replaced.
constexpr SInt16 kThumbnailSide = 128;

// The id of the picture that the open file's preview record names; false
// when the current resource file has no record or one too short to hold
// the id (it then counts as missing).
bool FindPreviewID(SInt16& pictureID)
{
    Handle record = Get1Resource(kPreviewRecordType, 0);
    if (!record)
        return false;
    const bool usable = GetHandleSize(record) >= kPreviewRecordSize;
    if (usable) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*record);
        pictureID = static_cast<SInt16>((bytes[10] << 8) | bytes[11]);
    }
    ReleaseResource(record);
    return usable;
}

bool IsTooSmall(PicHandle picture)
{
    PictInfo info;
    if (GetPictInfo(picture, &info, 0, 0, 0, 0) != noErr)
        return false;
    const Rect& frame = info.sourceRect;
    return frame.right - frame.left < kThumbnailSide && frame.bottom - frame.top < kThumbnailSide;
}

// The stored picture of the open file (made anew when too small); null when
// the record names a missing picture or a new one could not be made.
// `isResource` tells whether the handle is the Resource Manager's (else a
// new picture the file did not take, which is the caller's).
Handle StoredPicture(const FSSpec& file, SInt16 pictureID, bool& isResource)
{
    isResource = true;
    Handle picture = Get1Resource(kPictureType, pictureID);
    if (!picture || !IsTooSmall(reinterpret_cast<PicHandle>(picture)))
        return picture;
    RemoveResource(picture);
    DisposeHandle(picture);
    Handle made = reinterpret_cast<Handle>(getScaledPicHandleFromFileSpec(file));
    if (made) {
        AddResource(made, kPictureType, pictureID, reinterpret_cast<const unsigned char*>(""));
        isResource = ResError() == noErr;
    }
    return made;
}

enum class tOutcome { kNone, kStored, kAdded };

// The steps shared by the two callers: the stored preview (kept or
// replaced), else with `create` a new one added to the file. `picture` gets
// an ordinary copy when one is at hand and `wanted` is set.
tOutcome ThumbnailFromFile(const FSSpec& file, bool create, bool wanted, PicHandle& picture)
{
    picture = nullptr;
    TFile imageFile;
    imageFile.Specify(file);
    imageFile.SetUsesRsrcFork(true);
    imageFile.SetPermissions(fsRdWrPerm, fsRdWrPerm);

    bool missing = true;
    if (imageFile.OpenFile() == noErr) {
        imageFile.UseResource();
        SInt16 pictureID = 0;
        if (FindPreviewID(pictureID)) {
            bool isResource = true;
            if (Handle stored = StoredPicture(file, pictureID, isResource)) {
                missing = false;
                if (!isResource && !wanted)
                    DisposeHandle(stored);
                else if (!isResource || (wanted && PermHandToHand(stored) == noErr))
                    picture = reinterpret_cast<PicHandle>(stored);
            }
        }
    }
    if (!create || !missing) {
        imageFile.CloseFile();
        return missing ? tOutcome::kNone : tOutcome::kStored;
    }

    // A new preview: the fork is created when the file has none, with the
    // file's own type and creator.
    imageFile.CloseFile();
    imageFile.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    imageFile.ReadFinderInfo();
    imageFile.CreateRsrcFork();
    tOutcome outcome = tOutcome::kNone;
    if (imageFile.OpenFile() == noErr) {
        if (PicHandle made = getScaledPicHandleFromFileSpec(file)) {
            AddFilePreview(imageFile.GetRsrcRefNum(), kPictureType, reinterpret_cast<Handle>(made));
            outcome = tOutcome::kAdded;
            if (wanted)
                picture = made;
            else
                KillPicture(made);
        }
    }
    imageFile.CloseFile();
    return outcome;
}

} // namespace

PicHandle GetThumbnailResourceFromFile(const FSSpec& file, bool create)
{
    PicHandle picture = nullptr;
    ThumbnailFromFile(file, create, true, picture);
    return picture;
}

bool createThumbnailResourceForFile(const FSSpec& file)
{
    PicHandle unused = nullptr;
    return ThumbnailFromFile(file, true, false, unused) == tOutcome::kAdded;
}

bool hasThumbNail(TFile* file)
{
    if (!file)
        return false;
    file->SetUsesRsrcFork(true);
    file->SetPermissions(fsRdPerm, fsRdPerm);
    if (file->OpenFile() != noErr)
        return false;
    file->UseResource();
    SInt16 pictureID = 0;
    const bool found = FindPreviewID(pictureID);
    file->CloseFile();
    return found;
}

PicHandle GetThumbnailFromFile(const FSSpec& file)
{
    return getTNGWorldFromFileSpec(file);
}
