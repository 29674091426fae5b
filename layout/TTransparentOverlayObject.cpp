/*
 * Keeps a file-based overlay graphic as one decoded image and draws it through a single path.
 * DrawContent, Draw4Preview and PrintInto each work out a box in their own scale and hand it to
 * DrawImage, which gets the image from GetCGimageRef and its place from DrawingRect. fImage is the
 * shared state: it is filled on the first successful read and stays until ReleaseImage, so whoever
 * changes fGraphicFile must release the image or the old graphic goes on being drawn. Reading,
 * writing and exporting the record are left to helper functions that take the object's fields.
 */
#include "layout/TTransparentOverlayObject.h"

#include "layout/LayoutFile.h"
#include "layout/OverlayFiles.h"
#include "layout/OverlayImageDrawing.h"
#include "layout/OverlayObjectParts.h"
#include "layout/TTransparentOverlaySettingsWindow.h"
#include "layout/TScalableView.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFile.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStream_AC.h"
#include "files/FSRef.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

const LayoutRecordClass& TTransparentOverlayObject::RecordClass()
{
    // Built on the first call; registration and WriteToNew both use it, so the tag and version
    // written are the ones registered.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<COverlayDesc, TTransparentOverlayObject, swapFileOverlayDesc,
                                swapFromHost_COverlayDesc>(kTransparentOverlayObjectTag,
                                                           kTransparentOverlayRecordVersion);
    return recordClass;
}

void TTransparentOverlayObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

// The image is retained because both destructors release it. A copy made before the first read
// holds null and reads the file for itself.
TTransparentOverlayObject::TTransparentOverlayObject(const TTransparentOverlayObject& other)
    : TOverlayObject(other)
    , fGraphicFile(other.fGraphicFile)
    , fSecondFile(other.fSecondFile)
    , fCategory(other.fCategory)
    , fUseCurrentCategory(other.fUseCurrentCategory)
    , fStatFlag(other.fStatFlag)
    , fOverlayKind(other.fOverlayKind)
    , fImage(other.fImage ? CGImageRetain(other.fImage) : nullptr)
{
}

TTransparentOverlayObject::~TTransparentOverlayObject()
{
    ReleaseImage();
}

TTransparentOverlayObject* TTransparentOverlayObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TTransparentOverlayObject;
    object->IFileOverlayObject(bounds);
    return object;
}

// Set comes last because New runs IFileOverlayObject, which resets the file fields that Set fills
// from the descriptor.
TTransparentOverlayObject* TTransparentOverlayObject::New(COverlayDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TTransparentOverlayObject::IFileOverlayObject(const CLongRect_AC& bounds)
{
    IOverlayObject(bounds);
    // Set after IOverlayObject, so that this tag is the one that stands.
    fObjectType = kTransparentOverlayObjectTag;
    ClearOverlayFileFields(*this);
    ReleaseImage();
}

TTransparentOverlayObject* TTransparentOverlayObject::Clone() const
{
    return new TTransparentOverlayObject(*this);
}

void TTransparentOverlayObject::Set(COverlayDesc* desc)
{
    ReadOverlayDescFields(*this, desc);
}

void TTransparentOverlayObject::Get(COverlayDesc* desc) const
{
    WriteOverlayDescFields(*this, desc);
}

void TTransparentOverlayObject::WriteToNew(CStream_AC* stream)
{
    COverlayDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

PlistValue TTransparentOverlayObject::CreateObjectDictionary(CRect_AC pageRect)
{
    return OverlayObjectDictionary(*this, fGraphicFile, fCategory, fOverlayKind, pageRect);
}

// ---- The graphic --------------------------------------------------------------------------------

CGImageRef TTransparentOverlayObject::GetCGimageRef()
{
    if (fImage)
        return fImage;
    // A failure is not remembered: fImage stays null, and the next call looks for the file again.
    if (!IsExistingOverlayFile(&fGraphicFile, fCategory, fOverlayKind))
        return nullptr;
    // The input handler is given the name only on the way to reading the file, not when the kept
    // image is returned above; cut-outs do not report theirs.
    if (!(fCategory == kCutOutFilesCategory))
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetGraphicsName(CStr255_AC(fGraphicFile.name));
    FSRef reference {};
    if (FSpMakeFSRef(&fGraphicFile, &reference) != noErr)
        return nullptr;
    // The whole image: the graphic is printed at the page's resolution.
    CImageFile reader(&reference);
    fImage = reader.GetCurrentCGImage();
    return fImage;
}

void TTransparentOverlayObject::ReleaseImage()
{
    if (fImage)
        CGImageRelease(fImage);
    // Null makes the next GetCGimageRef read the file again and a second ReleaseImage do nothing.
    fImage = nullptr;
}

// ---- Drawing ------------------------------------------------------------------------------------

CGRect TTransparentOverlayObject::DrawingRect(CGrafPtr port, const CRect_AC& box)
{
    Rect bounds {};
    GetPortBounds(port, &bounds);
    // The box counted from the port's top-left corner.
    CRect_AC local = box;
    // With port bounds starting at left 100, top 50, a box at left 120, top 80 becomes 20, 30. In
    // a port 500 high, a box 40 high then has its lower edge at y = 500 - 30 - 40 = 430.
    local.Offset(short(-bounds.left), short(-bounds.top));
    return CRectToCGRect(CRect_AC(bounds), local);
}

void TTransparentOverlayObject::DrawImage(CGrafPtr port, const CRect_AC& box)
{
    if (CGImageRef image = GetCGimageRef())
        DrawOverlayImageToGWorld(image, port, DrawingRect(port, box));
}

void TTransparentOverlayObject::DrawContent(TScalableView* view)
{
    // A copy, since Real2ViewRect converts in place and fBounds must stay in layout units. The
    // drawing goes to whichever port is current, so the caller has to set it first.
    CLongRect_AC real = fBounds;
    view->Real2ViewRect(real);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    DrawImage(port, view->ViewToQD(real));
}

void TTransparentOverlayObject::Draw4Preview(OpaqueGrafPtr* page)
{
    DrawImage(page, OverlayBoxAt(*this, OverlayPreviewResolution()));
}

bool TTransparentOverlayObject::PrintInto(OpaqueGrafPtr* page, short dpi, bool lockPixels)
{
    const CRect_AC box = OverlayBoxAt(*this, dpi);
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC("Reading Overlay From File\xC9"));
    // A graphic that is left out or cannot be read does not count as a failed page.
    if (fCategory == kCutOutFilesCategory)
        return true;
    // Reads the image before any pixels are locked, so this early return has nothing to unlock;
    // DrawImage then finds the image already kept.
    if (!GetCGimageRef())
        return true;
    UInt32 state = 0;
    PixMapHandle pixels = lockPixels ? GetPixMapAndLockIt(page, &state) : nullptr;
    DrawImage(page, box);
    // Hands back the state received when locking; pixels is null when the caller asked for no
    // lock.
    if (pixels)
        mySetPixelsState(pixels, state);
    return true;
}

bool TTransparentOverlayObject::Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView*)
{
    return PrintInto(page, dpi, true);
}

bool TTransparentOverlayObject::SimpleDraw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView*)
{
    return PrintInto(page, dpi, false);
}

// ---- Before a job -------------------------------------------------------------------------------

void TTransparentOverlayObject::SetCurrentCategory()
{
    TakeCurrentCategoryForJob(*this);
}

// Works from fCategory as it stands, so SetCurrentCategory has to run first. A cut-out is not
// copied, as PrintInto does not draw it.
void TTransparentOverlayObject::CopyOverlayFileToSpoolerFolder()
{
    if (fCategory == kCutOutFilesCategory)
        return;
    copyOverlayFileToSpoolerFolder(fGraphicFile, fCategory, fOverlayKind);
}

void TTransparentOverlayObject::SetObjectSettings(TView* layoutView)
{
    TLayoutObject::SetObjectSettings(layoutView);
    TSettingsWindow::OpenFor(TTransparentOverlaySettingsWindow::kViewID, layoutView, this, &TTransparentOverlaySettingsWindow::SetFileOverlayObject);
}
