/*
 * Reads and makes the small pictures that template files carry. To make one, the registered drawer
 * renders the page into an offscreen, the page is copied into a white square, the square becomes a
 * picture, and the picture is written through the file's resource fork. A stage that fails hands
 * back null and the maker stops before opening the fork, while errors of the fork itself are
 * raised. A drawer has to be registered first.
 */
#include "layout/TemplateThumbnails.h"

#include "foundation/AppFolders.h"
#include "foundation/ResourceHelpers.h"

#include "foundation/CropGeometry.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"
#include "imaging/PictureWriting.h"

#include "base/CStr255_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "files/FinderInfo.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imageio/FilePreview.h"
#include "system/Log.h"

#include <atomic>

PicHandle getThumbnailFromTemplateFile(FSSpec fileSpec)
{
    const std::string name = CStr255_AC(fileSpec.name).ToUtf8();
    // The name is looked up inside the templates folder, so one that is not a single path
    // component is turned away before any file is opened.
    if (!IsOnePathComponent(name))
        return nullptr;
    FSSpec file = fileSpec;
    file.vRefNum = gTemplateFSSpec.vRefNum;
    file.parID = gTemplateFSSpec.parID;

    // Opening a resource file makes it the current one, so the caller's current file is noted
    // first and put back after the close.
    const SInt16 previous = CurResFile();
    const SInt16 refNum = FSpOpenResFile(&file, fsRdPerm);
    if (refNum == -1)
        return nullptr;
    UseResFile(refNum);
    Handle thumbnail = nullptr;
    thumbnail = ReadHandle(thumbnail, MakeOSType("PICT"), kTemplateThumbnailID);
    CloseResFile(refNum);
    UseResFile(previous);
    return reinterpret_cast<PicHandle>(thumbnail);
}

// ---- Making thumbnails ----------------------------------------------------------------

namespace {

constexpr short kThumbnailSize = 80;
constexpr short kChromaKeyPreviewSize = 160;
constexpr short kPreviewDPI = 72;

std::atomic<TemplatePageDrawer> gTemplatePageDrawer { nullptr };

// The file's page drawn by the registered drawer; null without one.
GWorldPtr DrawTemplatePage(TFile* file)
{
    // Loaded once, so the null test and the call below use the same drawer even if another is
    // registered in between.
    const TemplatePageDrawer drawer = gTemplatePageDrawer.load();
    if (!drawer) {
        NSLog("createThumbnail: no page drawer is registered");
        return nullptr;
    }
    FSSpec fileSpec {};
    file->GetFileSpec(fileSpec);
    return drawer(fileSpec);
}

// An offscreen of (0, 0, size, size), white, with `page` copied into the
// rectangle that fits it (proportions kept, scaled up when small).
GWorldPtr FittedCopy(GWorldPtr page, short size, CRect_AC& fitted)
{
    const CRect_AC square(0, 0, size, size);
    const CRect_AC pageRect = myGetPortRect(reinterpret_cast<GrafPtr>(page));
    // A page of 576 by 720 pixels is scaled by 80/720 and fills 64 by 80 of an 80-pixel square;
    // the rest stays white.
    fitted = CalculateMaximumRect(square, pageRect, true);
    Rect bounds = square;
    GWorldPtr copy = myNewGWorld(&bounds);
    if (!copy)
        return nullptr;
    const Rect source = pageRect;
    const Rect destination = fitted;
    myCopyBits(page, copy, &source, &destination, srcCopy, nullptr);
    return copy;
}

// A picture with the frame (0, 0, size, size) recorded from `square`.
PicHandle RecordPicture(GWorldPtr square, short size)
{
    const Rect frame = CRect_AC(0, 0, size, size);
    GWorldPtr work = myNewGWorld(const_cast<Rect*>(&frame));
    if (!work)
        return nullptr;
    PicHandle picture = nullptr;
    {
        // This block ends before the offscreen is disposed, so the caller's port is current again
        // by then.
        SavedPort saved;
        SetGWorld(work, nullptr);
        picture = OpenPicture(&frame);
        if (picture) {
            ClipRect(&frame);
            // QuickDraw records what is drawn in the current port while the picture is open, so
            // this copy is what fills the picture.
            myCopyBits(square, work, &frame, &frame, srcCopy, nullptr);
            ClosePicture();
            // A recording can fail partway and still leave a handle, so the error is asked for and
            // a bad picture is dropped.
            if (PictureError() != noErr) {
                KillPicture(picture);
                picture = nullptr;
            }
        }
    }
    myDisposeGWorld(work, true);
    return picture;
}

// Opens the file's resource fork for writing as the current resource file,
// runs `store` and closes the fork again (which writes it); raises the File
// Manager's error.
template <typename Store>
void WithResourceFork(TFile* file, Store store)
{
    const SInt16 previous = CurResFile();
    const OSErr created = file->CreateRsrcFork();
    // dupFNErr means that the file already has a resource fork, which is then reused.
    if (created != noErr && created != dupFNErr)
        Throw_AC(created, "the template's resource fork cannot be made");
    if (OSErr err = file->OpenRsrcFork(fsRdWrPerm))
        Throw_AC(err, "the template's resource fork cannot be opened");
    store(file->GetRsrcRefNum());
    // The close does the writing, so its result is the write error. The former resource file is
    // made current again before that error is raised.
    const OSErr closed = file->CloseRsrcFork();
    UseResFile(previous);
    if (closed != noErr)
        Throw_AC(closed, "the template's thumbnail cannot be written");
}

} // namespace

TemplatePageDrawer setTemplatePageDrawer(TemplatePageDrawer drawer)
{
    return gTemplatePageDrawer.exchange(drawer);
}

void createThumbnail4TemplateFile(TFile* file)
{
    if (!file)
        return;
    GWorldPtr page = DrawTemplatePage(file);
    if (!page)
        return;
    CRect_AC fitted;
    GWorldPtr square = FittedCopy(page, kThumbnailSize, fitted);
    myDisposeGWorld(page, true);
    PicHandle picture = square ? RecordPicture(square, kThumbnailSize) : nullptr;
    myDisposeGWorld(square, true);
    if (!picture)
        return;
    try {
        WithResourceFork(file, [&](SInt16) {
            SaveHandle(reinterpret_cast<Handle>(picture), kTemplateThumbnailID, CStr255_AC("Thumbnail"),
                       MakeOSType("PICT"));
        });
    } catch (...) {
        // The picture still belongs to this function, so it is killed when storing raises as well
        // as after a store.
        KillPicture(picture);
        throw;
    }
    KillPicture(picture);
}

void createThumbnail4CKTemplateFile(TFile* file)
{
    if (!file)
        return;
    // The file's own type decides.
    TFile probe(file->GetFileType(), file->GetFileCreator());
    FSSpec fileSpec {};
    file->GetFileSpec(fileSpec);
    if (probe.Specify(fileSpec) != noErr || probe.ReadFinderInfo() != noErr)
        return;
    const OSType type = probe.GetFileType();
    if (type != MakeOSType("tmpl") && type != MakeOSType("tmp2"))
        return;

    GWorldPtr page = DrawTemplatePage(file);
    if (!page)
        return;
    CRect_AC fitted;
    GWorldPtr square = FittedCopy(page, kChromaKeyPreviewSize, fitted);
    myDisposeGWorld(page, true);
    PicHandle picture = square ? Offscreen2PicHandle(square, kPreviewDPI) : nullptr;
    myDisposeGWorld(square, true);
    if (!picture)
        return;
    try {
        WithResourceFork(file, [&](SInt16 refNum) {
            if (OSErr err = AddFilePreview(refNum, MakeOSType("PICT"), reinterpret_cast<Handle>(picture)))
                NSLog("createThumbnail4CKTemplateFile: the preview was not added (%d)", err);
        });
    } catch (...) {
        KillPicture(picture);
        throw;
    }
    KillPicture(picture);

    FInfo info {};
    if (FSpGetFInfo(&fileSpec, &info) == noErr) {
        // The bit is added to the flags just read, so the others stay: 0x0100 becomes 0x0500.
        info.fdFlags |= kHasCustomIcon;
        FSpSetFInfo(&fileSpec, &info);
    }
}
