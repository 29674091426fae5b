// The image node's loading and display pipeline: reading the shown image at
// the node's size, its grey, mirror and sepia looks, the crop or fit
// rectangles, the view offscreen built with zoom, shift and junk mask, the
// snapshots of the page around the node, and the image list's changes.

#include "dropview/T_NUPCKViewWindow.h"
#include "dropview/TDropPreviewImage.h"

#include "dropview/ExternalVideoMonitors.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropView.h"
#include "dropview/TOverlayView.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/MenuHelpers.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "imaging/SepiaPrefs.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "sittings/Backups.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>

namespace {

constexpr IDType kKeepZoomBoxID = MakeOSType("mtzo");
constexpr IDType kKeepShiftBoxID = MakeOSType("mtsh");
constexpr IDType kKeepColourBoxID = MakeOSType("mtco");
constexpr IDType kPackageButtonsWindowID = MakeOSType("pabu");
constexpr IDType kSchoolWindowID = MakeOSType("spho");
constexpr IDType kSchoolOrderViewID = MakeOSType("scho");
constexpr IDType kFolderFieldID = MakeOSType("fold");
constexpr short kProgressWindowID = 9003;
constexpr short kFolderPathMenuID = 2017;
constexpr long kShowFoundImage = 1335;
constexpr long kShowSearchedImage = 1370;
constexpr SInt32 kServerCopyEnabled = 5507;
constexpr short kServerCopySlot = 7;

TVORLFileHandler* Handler() { return getCurrentInputHandler(); }

// 0 stands for no handler or no image. List positions count from 1, so callers test for a value
// above 0.
short ListIndexOf(const TImageFileObject* image)
{
    TVORLFileHandler* handler = Handler();
    return handler && image ? short(handler->GetFileList()->IndexOfImage(image)) : 0;
}

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

bool IsKeyMode(short mode) { return mode == 5 || mode == 6; }

// A missing window, a missing control and a control of another class all count as unchecked, which
// makes the caller reset the value.
bool IsCheckedBox(TWindow* window, IDType id)
{
    auto* box = window ? dynamic_cast<TCheckBox*>(window->FindSubView(id)) : nullptr;
    return box && box->IsOn();
}

TSchoolPhotographyView* SchoolOrderView()
{
    TWindow* school = FindWindowWithIdentifier(kSchoolWindowID);
    return school ? dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolOrderViewID)) : nullptr;
}

void StartLoadingProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC("Loading Preview Image"), 0);
}

void StopProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

} // namespace

// ---- Small helpers ----------------------------------------------------------------------------

bool TDropPreviewImage::InModalPreview() const
{
    const TWindow* window = GetWindow();
    return window && window->GetIdentifier() == kModalPreviewWindowIdentifier;
}

// The mode is that of the main preview window, found by its identifier, even if this node sits
// elsewhere. 0 means a modal preview or no preview window, so the mode 5 and 6 branches stay off
// there.
short TDropPreviewImage::PreviewMode() const
{
    if (InModalPreview())
        return 0;
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    return preview ? preview->GetMode() : 0;
}

void TDropPreviewImage::ApplyImageSettings(GWorldPtr picture) const
{
    // The picture is changed in place, and grey comes before sepia so that the sepia tone is not
    // turned grey again. PreviewImage has its own variant of these steps because the colour popup
    // can take over the colour part.
    protectAndLockGworld(picture);
    if (!fColor)
        doGrayScaleTheImageInGWorld(picture);
    if (fMirror)
        doMirrorTheImageInGWorld(picture);
    if (fConversionType == kSepiaMode || fConversionType == kOldTimePhotoMode)
        ConvertOffscreenToSepiaNew(picture, getMySepiatonePrefs()->colorAdjustInfo, picture, fConversionType);
}

void TDropPreviewImage::ResetWhatTheToolWindowDoesNotKeep(const TImageFileObject* image)
{
    TWindow* tools = FindWindowWithIdentifier(kDragAndDropToolWindowID);
    // Callers run this before they assign fImage: the test compares the new image with the old
    // one, and loading the same image again keeps zoom, shift and colours. With no tool window
    // nothing is reset.
    if (!tools || image == fImage)
        return;
    if (!IsCheckedBox(tools, kKeepZoomBoxID))
        fZoomSteps = 0;
    if (!IsCheckedBox(tools, kKeepShiftBoxID))
        fOffset = CPoint_AC(0, 0);
    if (!IsCheckedBox(tools, kKeepColourBoxID))
        fColorSettings = myImageColorAdjustInfo {};
}

void TDropPreviewImage::MakeCurrentAndTurn(float rotation)
{
    if (TVORLFileHandler* handler = Handler()) {
        // The handler reads whichever file is current, at the rotation last set, so both have to
        // be set before a picture is asked for. The setting stays in force afterwards for other
        // users of the handler.
        handler->SetCurrentFile(ListIndexOf(fImage));
        handler->SetRotationFloat(rotation);
    }
}

void TDropPreviewImage::SetKeyScaling()
{
    if (!fKeyMgr || !fImage)
        return;
    CPoint_AC size;
    fImage->GetFileSize(size);
    // The handler's size stands in only when the image reports 0 by 0.
    if (size.h == 0 && size.v == 0)
        if (TVORLFileHandler* handler = Handler())
            handler->GetFileSize(size);
    // A node without width keys at full scale rather than dividing by zero.
    const long width = GetExtent().Width();
    // The division is done in whole numbers before the conversion: a file 3000 pixels wide in a
    // node 800 wide gives 3.0.
    fKeyMgr->SetScalingFactor(width > 0 ? float(size.h / width) : 1.0f);
}

void TDropPreviewImage::ShowFileName(const CStr255_AC& name)
{
    if (TDropView* page = Page())
        if (auto* field = dynamic_cast<TStaticText*>(page->FindSubView(kFileNameFieldID)))
            field->SetText(name, true);
}

void TDropPreviewImage::InvalidateOnPage()
{
    TDropView* page = Page();
    // A node outside a drop page has to redraw itself; on a page, the page repaints the node's
    // frame at once.
    if (!page) {
        ForceRedraw();
        return;
    }
    page->InvalidRect(GetFrame());
    page->Update();
}

// ---- Reading ----------------------------------------------------------------------------------

GWorldPtr TDropPreviewImage::GetImageFromImageSize()
{
    // Reads the handler's current file, not fImage, so the caller must have made the image current
    // and set its rotation. The caller owns the picture returned.
    TVORLFileHandler* handler = Handler();
    if (!handler)
        return nullptr;
    if (fImageSize == 2 && getMyPreviewPrefs()->thumbnailSize == 3) {
        const short current = handler->GetCurrentFile();
        TImageFileList* list = handler->GetFileList();
        // ListIndexOf gives 0 for a missing image, which fails this range check and falls through
        // to the handler's own reading. The thumbnail is duplicated because the image keeps its
        // offscreen while the node disposes of its own.
        if (current >= 1 && current <= list->GetSize())
            if (GWorldPtr thumbnail = list->GetImage(current)->GetOffscreen())
                return myDuplicateGWorld(thumbnail);
    }
    const short input = getMyInputPrefs()->input;
    if ((input == 2 || input == 7 || input == 10) && fImageSize == 2)
        return handler->GetThumbnailImage();
    return handler->GetPreviewImage();
}

void TDropPreviewImage::LoadImage(TImageFileObject* image, bool)
{
    // This has to come before fImage is replaced, since it compares the new image with the old.
    ResetWhatTheToolWindowDoesNotKeep(image);
    fPreviewOffscreen = myDisposeGWorld(fPreviewOffscreen, false);
    fImage = image;
    TVORLFileHandler* handler = Handler();
    if (handler) {
        // The file is made current first; the name shown and the picture read below both follow
        // the handler's current file.
        handler->SetCurrentFile(ListIndexOf(fImage));
        ShowFileName(handler->GetFileName());
    }
    // The image's own turn and the node's start value add up: 90 and 180 give 270. The sum is not
    // reduced here, and a missing image counts as 0.
    const float rotation = (fImage ? fImage->GetRotation() : 0) + fRotationStartValue;
    if (handler)
        handler->SetRotationFloat(rotation);
    SetRotation(rotation);

    fPreviewOffscreen = GetImageFromImageSize();
    if (fPreviewOffscreen)
        ApplyImageSettings(fPreviewOffscreen);
    LoadCKPropertiesFromFile();
    fColorSettings = myImageColorAdjustInfo {};
    // The rectangles are measured from the new picture, and Prepare4Drawing reads them, so this
    // order has to stay. Passing false there builds the view without the node's own repaint, which
    // ForceRedraw then asks for.
    CalculateResizeRects();
    SetKeyScaling();
    Prepare4Drawing(false);
    ForceRedraw();
    SetFileSpecs();
    // The student look-up by file name belongs to the school database, not
    // built yet; the page's texts are reset without it.
}

void TDropPreviewImage::PreviewImage(TImageFileObject* image, bool)
{
    if (!image)
        return;
    image->MarkAsSelectedImage(true);
    // The order view is told about the old image while fImage still points to it; BeginPreview
    // follows further down for the new one.
    if (fImage && GetWindow())
        if (TSchoolPhotographyView* order = SchoolOrderView())
            order->EndPreview(fImage);
    ResetWhatTheToolWindowDoesNotKeep(image);

    fPreviewOffscreen = myDisposeGWorld(fPreviewOffscreen, false);
    // An image the list no longer holds is left alone, as it may be gone. Clearing comes before
    // setting, so showing the same image again leaves it marked as in preview.
    if (fImage && ListIndexOf(fImage) > 0)
        fImage->SetInPreview(false);
    image->SetInPreview(true);
    fImage = image;

    TVORLFileHandler* handler = Handler();
    // The progress display opened here is closed by StopProgress once the picture is read; a
    // return added in between would leave it open.
    StartLoadingProgress();
    if (handler) {
        handler->SetCurrentFile(ListIndexOf(fImage));
        const CStr255_AC name = handler->GetFileName();
        if (gProgressIndicator) {
            gProgressIndicator->SetText1(name);
            gProgressIndicator->Continue(1);
        }
        ShowFileName(name);
    }
    const float rotation = fImage->GetRotation() + fRotationStartValue;
    if (handler)
        handler->SetRotationFloat(rotation);
    SetRotation(rotation);

    fPreviewOffscreen = GetImageFromImageSize();
    if (fPreviewOffscreen) {
        protectAndLockGworld(fPreviewOffscreen);
        // The preview window's colour popup applies its look when drawing.
        if (ColorEffect() == 0) {
            if (!fColor)
                doGrayScaleTheImageInGWorld(fPreviewOffscreen);
            if (fConversionType == kSepiaMode || fConversionType == kOldTimePhotoMode)
                ConvertOffscreenToSepiaNew(fPreviewOffscreen, getMySepiatonePrefs()->colorAdjustInfo,
                                           fPreviewOffscreen, fConversionType);
        }
        // Mirroring stays outside the colour effect test because it is not part of the popup's
        // look.
        if (fMirror)
            doMirrorTheImageInGWorld(fPreviewOffscreen);
    }
    LoadCKPropertiesFromFile();
    fColorSettings = myImageColorAdjustInfo {};
    StopProgress();

    CalculateResizeRects();
    SetKeyScaling();
    Prepare4Drawing(true);
    InvalidateOnPage();
    if (TDropView* page = Page())
        page->CheckFirstDrag(this);
    if (auto* tools = dynamic_cast<TDragAndDropToolWindow*>(FindWindowWithIdentifier(kDragAndDropToolWindowID)))
        tools->UpdateInfo();

    TDropView* page = Page();
    // Under the colour tool the selection work runs once more.
    if (page && fSelected && page->GetCurrentTool() == kColorAdjustTool) {
        // The flag is cleared first so that SetSelected(true) starts from an unselected node.
        fSelected = false;
        SetSelected(true);
    }
    // Mode 6: the node taking an image is the one the all-tools window edits.
    const short mode = PreviewMode();
    if (!InModalPreview() && mode == 6) {
        if (TWindow* buttons = FindWindowWithIdentifier(kPackageButtonsWindowID))
            buttons->Select();
        fSelected = false;
        SetSelected(true);
        BecomeTarget();
        StartEdit();
    }

    SetFileSpecs();
    if (fImage && GetWindow())
        if (TSchoolPhotographyView* order = SchoolOrderView()) {
            order->BeginPreview(fImage);
            // The school window follows the selection: for an unselected node Show receives false.
            if (!getMyInputPrefs()->doNotOpenUpCustomerOrderWindow)
                if (TWindow* school = FindWindowWithIdentifier(kSchoolWindowID))
                    school->Show(fSelected, true);
        }
    if (page)
        page->ResetEditText(CPoint_AC(0, 0));

    auto* preview = dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    if (preview && fImage) {
        const UInt32 keys = GetCurrentKeyModifiers();
        // Option and Command held together while the image comes up print it, whatever the mode.
        // The automatic printing below needs mode 5 or 6, so it stays off in a modal preview,
        // where the mode is 0.
        if ((keys & optionKey) && (keys & cmdKey))
            preview->Print(mode, false, false, true, false);
        if (IsKeyMode(mode)) {
            const tKestrovanePrefs* edition = getMyKestrovanePrefs();
            // The two print settings are tested separately, so one image can print both the canvas
            // and a package. Orientation 1 has its own package number and the other orientations
            // share one.
            if (edition->autoPrintCanvasMode)
                preview->PrintAsImageComesUp(mode);
            if (edition->autoPrintPackageMode)
                preview->PrintPackageAsImageComesUp(fImage->GetOrientation() == 1 ? edition->orientation1Package
                                                                                   : edition->otherOrientationPackage);
        }
    }
    if (TWindow* window = GetWindow())
        if (auto* folder = dynamic_cast<TStaticText*>(window->FindSubView(kFolderFieldID)))
            if (handler) {
                CStr255_AC folderName;
                TemplatePascalStr<64> volumeName;
                handler->GetFolderInfo(folderName, volumeName);
                folder->SetText(folderName, true);
                CStr255_AC path;
                handler->GetPathName(path);
                PathToMenu(path, kFolderPathMenuID);
            }
}

void TDropPreviewImage::FastPreviewImage(TImageFileObject*, bool)
{
    // The image passed in is ignored: the view is rebuilt from the picture already read, with the
    // keying properties loaded afresh. Without a picture there is nothing to rebuild.
    if (!fPreviewOffscreen)
        return;
    LoadCKPropertiesFromFile();
    Prepare4Drawing(true);
    InvalidateOnPage();
}

void TDropPreviewImage::ReloadImage()
{
    // Reads the same image again at the node's present rotation. Zoom, shift and stored colour
    // values stay, but the colour values are not applied to the new picture, which is how the
    // colour panel's reset gets rid of an adjustment.
    if (!fImage)
        return;
    fPreviewOffscreen = myDisposeGWorld(fPreviewOffscreen, false);
    StartLoadingProgress();
    if (TVORLFileHandler* handler = Handler()) {
        handler->SetCurrentFile(ListIndexOf(fImage));
        const CStr255_AC name = handler->GetFileName();
        if (gProgressIndicator) {
            gProgressIndicator->SetText1(name);
            gProgressIndicator->Continue(1);
        }
        ShowFileName(name);
        handler->SetRotationFloat(fRotation);
    }
    fPreviewOffscreen = GetImageFromImageSize();
    StopProgress();
    if (fPreviewOffscreen)
        ApplyImageSettings(fPreviewOffscreen);
    CalculateResizeRects();
    Prepare4Drawing(true);
    ForceRedraw();
}

GWorldPtr TDropPreviewImage::GetOriginalPreviewImage()
{
    // The result is always a picture the caller owns: a duplicate of the kept unadjusted one, or a
    // new reading with the grey, mirror and sepia looks applied. The new reading moves the handler
    // to this node's image.
    if (fUnadjustedOffscreen)
        return myDuplicateGWorld(fUnadjustedOffscreen);
    if (!fImage)
        return nullptr;
    MakeCurrentAndTurn(fRotation);
    GWorldPtr picture = GetImageFromImageSize();
    if (picture)
        ApplyImageSettings(picture);
    return picture;
}

void TDropPreviewImage::ResetView()
{
    // Placement, colours, selection and the derived offscreens are cleared only when a picture was
    // loaded; the base's reset and the page's repaint do not depend on it.
    if (fPreviewOffscreen) {
        fViewOffscreen = myDisposeGWorld(fViewOffscreen, true);
        fUnadjustedOffscreen = myDisposeGWorld(fUnadjustedOffscreen, true);
        fCompositeOffscreen = myDisposeGWorld(fCompositeOffscreen, true);
        fColorSettings = myImageColorAdjustInfo {};
        fOverlayReady = false;
        fOffset = CPoint_AC(0, 0);
        fZoomSteps = 0;
        fSelected = false;
        if (TWindow* tools = FindWindowWithIdentifier(kDragAndDropToolWindowID))
            tools->Show(false, false);
    }
    // The image reference goes in every case: a node whose image could not
    // be read still holds it, and the list may be about to free it.
    TPreviewImage::ResetView();
    TDropView* page = Page();
    if (!page)
        return;
    const CRect_AC frame = GetFrame().ToRect();
    if (GWorldPtr drawing = page->GetDrawOffscreen()) {
        // The page's drawing offscreen is erased at the node's frame, in page coordinates, before
        // the page is updated, or the old picture could come back from it. The saved port returns
        // when this block ends.
        SavedPort saved;
        SetGWorld(drawing, nullptr);
        EraseRect(&frame);
    }
    page->InvalidRect(GetFrame());
    page->Update();
    ForceRedraw();
    Update();
}

// ---- Placement and the view offscreen -------------------------------------------------------------

void TDropPreviewImage::CalculateResizeRects()
{
    if (!fPreviewOffscreen)
        return;
    const CRect_AC source = BoundsOf(fPreviewOffscreen);
    const CRect_AC extent = GetExtent().ToRect();
    // Only one rectangle is renewed: mode 1 chooses the part of the picture to show, the other
    // modes the part of the view to fill. Prepare4Drawing makes the same choice, so the one left
    // over is not read there.
    if (fResizeMode == 1)
        fResizeSrcRect = CropAndResize(source, extent, getMyPreviewPrefs()->cropWhere);
    else
        fResizeDstRect = CalculateMaximumRect(extent, source, true);
}

void TDropPreviewImage::PrepareAgain()
{
    if (!fPreviewOffscreen)
        return;
    // The snapshot of the surrounding views is dropped along with the overlay flag, so neither
    // survives into the rebuilt view.
    fOverlayReady = false;
    SetOverlayOffscreen(nullptr);
    Prepare4Drawing(false);
}

bool TDropPreviewImage::Prepare4Drawing(bool redraw)
{
    // Everything below works from fPreviewOffscreen. Without it the view offscreen stays as it was
    // and the result is false.
    if (!fPreviewOffscreen)
        return false;
    GWorldPtr preview = fPreviewOffscreen;
    const CRect_AC extent = GetExtent().ToRect();
    {
        // The port is restored at the end of this block, before the page and the node take the
        // focus for drawing.
        SavedPort saved;
        const CRect_AC source = BoundsOf(preview);
        CRect_AC target = extent;
        const CRect_AC box = extent;
        // The view offscreen is made once and then reused. An empty extent or a failed allocation
        // leaves it null, so each use below tests it, while the rectangles are still worked out.
        if (!fViewOffscreen && !extent.IsEmpty()) {
            Rect bounds = extent;
            fViewOffscreen = myNewGWorld(&bounds);
            if (fViewOffscreen)
                protectAndLockGworld(fViewOffscreen);
        }

        // The variable area is in the picture's coordinates and target in the view's. Mode 1
        // starts from the cropped area and the full extent, the other modes from the full picture
        // and the fitted rectangle.
        CRect_AC area = source;
        if (fResizeMode == 1)
            area = fResizeSrcRect;
        else
            target = fResizeDstRect;
        // Steps stored elsewhere (a key record, the defaults, a kept zoom)
        // are held to what the picture takes too.
        fZoomSteps = std::min(fZoomSteps, MaxZoomSteps());
        // One zoom step is three units, so 4 steps pass 12 to InsetRects. Only the upper limit is
        // held above; negative steps go through, and 0 leaves the rectangles alone.
        if (const short zoom = short(fZoomSteps * 3); zoom != 0)
            InsetRects(area, target, source, box, zoom, fCropWhere);
        // Taken after the zoom but before OffsetRects changes the area, and moved against the
        // shift: a shift of 10 across and -5 down moves it by -10 and 5.
        fNewTestBnds = area;
        fNewTestBnds.Offset(short(-fOffset.h), short(-fOffset.v));
        if (fOffset.h != 0 || fOffset.v != 0)
            OffsetRects(area, target, source, box, fOffset);
        // These rectangles are kept before the area is trimmed below, so fCKSrcRect can reach past
        // the picture's right or bottom edge.
        fLastDstRect = target;
        fCKSrcRect = area;
        fCKDstRect = target;

        if (fViewOffscreen) {
            // A keyed node's margins show its backing colour, which follows
            // the key's backing until the operator picks one.
            static constexpr RGBColor kWhite { 65535, 65535, 65535 };
            if (fComposite && !fBackingColorPicked && fKeyMgr) {
                const fixcoef* key = fKeyMgr->GetParameters();
                fBackingColor = { static_cast<unsigned short>(key->center_r),
                                  static_cast<unsigned short>(key->center_g),
                                  static_cast<unsigned short>(key->center_b) };
            }
            // The whole view is erased first, since the picture may cover only part of it and an
            // earlier picture would show in the margins. The back colour then returns to white so
            // that the backing colour cannot affect the copies that follow.
            SetGWorld(fViewOffscreen, nullptr);
            RGBBackColor(fComposite ? &fBackingColor : &kWhite);
            const Rect all = BoundsOf(fViewOffscreen);
            EraseRect(&all);
            RGBBackColor(&kWhite);
        }
        // With a picture 800 wide, an area ending at 820 is cut to 800. The target keeps its size.
        area.right = std::min(area.right, source.right);
        area.bottom = std::min(area.bottom, source.bottom);

        const FSSpec file = fImage && fImage->GetFile() ? FSSpec(fImage->GetFile()->GetFileSpec()) : FSSpec {};
        // An image without a file never has its mask looked up: the tests before hasExternalMask
        // stop there, so the empty file record is not used.
        const bool junkMask = fImage && fImage->GetFile() && hasExternalMask(file);
        if (fComposite && fAnyAngleOn != 0) {
            // A keyed node turns its picture before keying; an empty
            // placement has nothing to turn.
            if (fViewOffscreen && !target.IsEmpty())
                DrawTurnedComposite(preview, area, target, junkMask);
        } else {
            if (fKeyMgr)
                fKeyMgr->SetDoExternalMask(junkMask);
            // While dragging, a picture with a junk mask is copied plainly without it, for speed.
            // Otherwise the mask goes into the picture's alpha channel before the resize, so that
            // it is scaled along with the picture.
            if (fViewOffscreen && junkMask && fDragging) {
                myCopyBits(preview, fViewOffscreen, &area, &target, srcCopy, nullptr);
            } else if (fViewOffscreen && junkMask) {
                copyJunkMaskToAlphaChannelOffscreen(preview, file, 1.0f);
                betterResizeGworldToGworld(preview, area, fViewOffscreen, target, 2, false);
            } else if (fViewOffscreen) {
                myNewCopyGWorldToGWorld(preview, fViewOffscreen, area, target);
            }
        }

        if (!fDragging) {
            // fLastExtent holds the placement of the last build outside a drag. If it fell short
            // of the view in either direction, the node is redrawn whole, margins included. Drags
            // do not update it, so the comparison is with the last settled placement.
            if ((fLastExtent.bottom < extent.Height() || fLastExtent.right < extent.Width()) && ColorEffect() != 4)
                ForceRedraw();
            fLastExtent = target;
        }
        // The composite comes after the view offscreen has been filled.
        if (fComposite)
            BuildComposite(box);
        // During a drag of an unkeyed, unturned node, the snapshot of the other views is laid over
        // the fresh picture, so they stay visible without being drawn again for each movement.
        if (!fComposite && fDragging && fOverlayOffscreen && fViewOffscreen && fAnyAngleOn == 0)
            myCopyOverlayWithMask(0, fOverlayOffscreen, fViewOffscreen, BoundsOf(fOverlayOffscreen), extent);
    }

    TDropView* page = Page();
    // A drag draws straight away and lets the page finish only the node's frame, with the focus
    // moving from node to page in between. A turned node has fZoomBoxRect repainted instead of its
    // frame, and the rest invalidate the frame.
    if (redraw) {
        if (!page) {
            ForceRedraw();
        } else if (fDragging) {
            if (Focus())
                Draw(GetExtent());
            page->Focus();
            page->CompleteDrawing(GetFrame());
        } else if (fAnyAngleOn != 0) {
            page->InvalidRect(CLongRect_AC(fZoomBoxRect));
            page->Update();
        } else {
            page->InvalidRect(GetFrame());
            page->Update();
        }
    }
    // This part does not depend on redraw: in modes 5 and 6 a page with another image node is
    // repainted whole even when the caller passed false, except during a drag. The result reports
    // that condition, so it is true even when specialFastDrawOption skips the repaint.
    const bool wholePage = !fDragging && MoreThanOneImageObject() && IsKeyMode(PreviewMode());
    if (wholePage && page && !getMyPreviewPrefs()->specialFastDrawOption) {
        page->ForceRedraw();
        page->Update();
    }
    return wholePage;
}

// ---- Snapshots of the page -----------------------------------------------------------------------

namespace {

// How a snapshot builder takes the page's other views.
enum class Snapshot { beneath, above, all, overlaysBeneath };

} // namespace

// Draws the chosen neighbours of a node into its fOverlayOffscreen, in page order. An existing
// offscreen is drawn over, so callers wanting a fresh snapshot dispose of it first.
static void DrawIntoSnapshot(TDropPreviewImage& node, Snapshot kind)
{
    TView* page = node.GetSuperView();
    if (!page)
        return;
    const std::vector<TView*>& views = page->GetSubViews();
    size_t mine = 0;
    // The position in the page's list decides the layering: earlier views lie below the node,
    // later ones above.
    for (size_t j = 0; j < views.size(); ++j)
        if (views[j] == &node)
            mine = j;
    for (size_t j = 0; j < views.size(); ++j) {
        TView* view = views[j];
        if (view == &node)
            continue;
        const IDType id = view->GetIdentifier();
        const bool below = j < mine;
        const bool overlay = id == kOverlayViewID;
        const bool text = id == kTextViewID;
        bool take = false;
        // Take a page holding node A, this node, a text view and node B, in that order. The kind
        // beneath takes A and the text, above takes the text and B, all takes the three, and
        // overlaysBeneath takes none. Overlays and texts count as beneath wherever they stand.
        switch (kind) {
        case Snapshot::beneath: take = overlay || text || below; break;
        case Snapshot::above: take = !below; break;
        case Snapshot::all: take = true; break;
        case Snapshot::overlaysBeneath: take = overlay && below; break;
        }
        if (!take)
            continue;
        // The offscreen is made at the first view taken, so a node with nothing to show keeps a
        // null snapshot. Its bounds are the frame in page coordinates, unlike the view offscreen,
        // which uses the node's extent. A failed allocation ends the work.
        if (!node.fOverlayOffscreen) {
            Rect bounds = node.GetFrame().ToRect();
            node.fOverlayOffscreen = myNewGWorld(&bounds);
            if (!node.fOverlayOffscreen)
                return;
            protectTheGworld(node.fOverlayOffscreen);
        }
        SavedPort saved;
        // The second argument is false only for a text view in a beneath snapshot. A view of
        // neither class draws nothing, though the offscreen has been made by then.
        if (auto* overlayView = dynamic_cast<TOverlayView*>(view))
            overlayView->DrawWithOffset(node.fOverlayOffscreen, !(kind == Snapshot::beneath && text));
        else if (auto* other = dynamic_cast<TDropPreviewImage*>(view))
            other->DrawWithOffset(node.fOverlayOffscreen);
    }
}

void TDropPreviewImage::NewPrepareOverlayOffscreen()
{
    fOverlayOffscreen = myDisposeGWorld(fOverlayOffscreen, false);
    DrawIntoSnapshot(*this, Snapshot::beneath);
}

void TDropPreviewImage::PrepareOverlayOffscreen(bool onlyAbove)
{
    // An existing snapshot is kept, whatever kind it is, while the two New variants dispose of it
    // and build again. Call SetOverlayOffscreen(nullptr) first to force a fresh one here.
    if (fOverlayOffscreen)
        return;
    DrawIntoSnapshot(*this, onlyAbove ? Snapshot::above : Snapshot::all);
}

void TDropPreviewImage::NewPrepareOverlayOffscreen2()
{
    fOverlayOffscreen = myDisposeGWorld(fOverlayOffscreen, false);
    DrawIntoSnapshot(*this, Snapshot::overlaysBeneath);
}

void TDropPreviewImage::SetOverlayOffscreen(GWorldPtr offscreen)
{
    // The node takes over the offscreen passed in and disposes of the one it held. Passing the one
    // already held changes nothing.
    if (offscreen != fOverlayOffscreen)
        myDisposeGWorld(fOverlayOffscreen, false);
    fOverlayOffscreen = offscreen;
}

void TDropPreviewImage::DrawRotated(GWorldPtr page, GWorldPtr picture, CRect_AC frame)
{
    // Direction 1 turns the other way round: an angle of 30 becomes 330, while direction 2 keeps
    // 30. Other directions draw unturned.
    const short angle = fAngleDirection == 1 ? short(360 - fAngle) : fAngleDirection == 2 ? fAngle : 0;
    myFillOffscreen(picture);
    DrawRotatedGWorld(angle, page, picture, frame, fZoomBoxFactor);
}

bool TDropPreviewImage::CheckForIntersection() const
{
    const TView* page = GetSuperView();
    if (!page)
        return false;
    const CLongRect_AC frame = GetFrame();
    // Only views with the image node's identifier count, so overlays and texts lying over the node
    // do not make an intersection. Visibility is not tested.
    for (const TView* view : page->GetSubViews()) {
        if (view == this || view->GetIdentifier() != kDropNodeViewID)
            continue;
        if (frame.Intersects(view->GetFrame()))
            return true;
    }
    return false;
}

bool TDropPreviewImage::MoreThanOneImageObject() const
{
    const TView* page = GetSuperView();
    if (!page)
        return false;
    for (const TView* view : page->GetSubViews())
        if (view != this && view->GetIdentifier() == kDropNodeViewID)
            return true;
    return false;
}

// ---- Colour ----------------------------------------------------------------------------------------

void TDropPreviewImage::GetColorSettings(myImageColorAdjustInfo* settings) const
{
    if (settings)
        *settings = fColorSettings;
}

void TDropPreviewImage::GetColorAdjustValues(myImageColorAdjustInfo* settings)
{
    GetColorSettings(settings);
}

void TDropPreviewImage::RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool rebuild)
{
    fColorSettings = settings;
    if (rebuild) {
        // Colours are applied to an unadjusted picture, not to the one already adjusted, so
        // repeated changes do not add up. If no picture can be had, fPreviewOffscreen stays null
        // and Prepare4Drawing returns at once.
        fPreviewOffscreen = myDisposeGWorld(fPreviewOffscreen, false);
        fPreviewOffscreen = GetOriginalPreviewImage();
        if (fPreviewOffscreen)
            ApplyColorSettingsToOffscreen(fPreviewOffscreen, fColorSettings, fPreviewOffscreen);
    }
    Prepare4Drawing(true);
}

// ---- Changes of the image list ----------------------------------------------------------------------

void TDropPreviewImage::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                                 CDependencySpace_AC* dependencySpace)
{
    // The cast is unchecked, so the pointer may be used only under codes whose data is an image;
    // the default case passes on the raw data instead.
    auto* image = static_cast<TImageFileObject*>(changeData);
    switch (changeCode) {
    case kShowThisImage:
        // A hidden node, or one not showing in its window, ignores the request.
        if (!IsShown() || (GetWindow() && !IsShownInWindow()))
            break;
        NSLog("Image Double clciked");
        // An image that brought its own chroma-key template is shown on it.
        if (loadNewTemplateIfNecessary(image, false))
            break;
        // The only image node of a page takes the image even when it is not selected; among
        // several, only a selected one does.
        if (TDropView* page = Page(); (page && page->GetNumberOfCertainObject(kImageObjectTag) == 1) || fSelected)
            PreviewImage(image, true);
        break;
    case kShowFoundImage:
    case kShowSearchedImage: PreviewImage(image, true); break;
    case kNewFilesInPolledFolder: {
        // The server copy comes before the monitor setting is tested, so it is made even when
        // automatic preview on the monitors is off.
        if (getMyStartSittingPrefs()->backupImagesPrefIDs[kServerCopySlot] == kServerCopyEnabled && image
            && image->GetFile())
            doServerCopy(image->GetFile()->GetFileSpec());
        if (!getMyInputPrefs()->doAutoPreviewNewImageToExtMon)
            break;
        // On a keyed page the monitors show the keyed page.
        if (const short kind = getMyNewOneUpPrefs()->showWhatWhenZooming;
            IsKeyMode(PreviewMode()) && (kind == 1 || kind == 2)) {
            // The old monitor picture goes before the new one is built. With no server or no
            // picture nothing is sent, and the base's handling is skipped in either case.
            fExtMonitorOffscreen = myDisposeGWorld(fExtMonitorOffscreen, true);
            fExtMonitorOffscreen = CreateCKOffscreen(kind);
            if (TExternalVideoWindowServer* server = getTExternalVideoWindowServer(); server && fExtMonitorOffscreen)
                server->DisplayImage(CreateDisplayImageInfo(fExtMonitorOffscreen, fImage));
            break;
        }
        TPreviewImage::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
        break;
    }
    case kSepiaSettingsApplied:
        // Only nodes shown in sepia or old-time look depend on these settings, so the others skip
        // the reading.
        if (fConversionType == kSepiaMode || fConversionType == kOldTimePhotoMode)
            ReloadImage();
        break;
    case kImageRenamedWithAffix:
        if (TDropView* page = Page()) {
            if (IsKeyMode(PreviewMode()))
                page->ResetEditText(CPoint_AC(0, 0));
            if (fImage)
                if (auto* field = dynamic_cast<TStaticText*>(page->FindSubView(kFileNameFieldID)))
                    field->SetText(fImage->GetFileName(), true);
        }
        break;
    default: TPreviewImage::DoUpdate(changeCode, changedObject, changeData, dependencySpace); break;
    }
}

bool TDropPreviewImage::TakeFirstDrop(const TDropPreviewImage& first)
{
    // The image and rotation are taken over even when the picture cannot be copied and the result
    // is false.
    fImage = first.fImage;
    SetRotation(first.fRotation);
    // Each node owns its picture, so the first node's is duplicated, and this node's old one is
    // freed only once the copy exists.
    GWorldPtr copy = first.fPreviewOffscreen ? myDuplicateGWorld(first.fPreviewOffscreen) : nullptr;
    if (!copy)
        return false;
    myDisposeGWorld(fPreviewOffscreen, false);
    fPreviewOffscreen = copy;
    fOffset = first.fOffset;
    fZoomSteps = first.fZoomSteps;
    // Shift and zoom come from the first node, but the rectangles are worked out again because
    // this node may have another size.
    CalculateResizeRects();
    Prepare4Drawing(true);
    ForceRedraw();
    return true;
}
