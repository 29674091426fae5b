/*
 * Loads a graphic file, draws it through its mask over a page, and carries the object to and from
 * streams and layout records. Previews and thumbnails go through a cache file and fall back to the
 * full-size graphic, while printing reads the full-size graphic directly. Both loaders share
 * fOffscreen, which they dispose of before loading, and set fFullSizeRect to the graphic's full
 * size. The drawing methods release the pixels when done. The free functions at the end compute
 * the page box, the preview resolution and the export dictionary from the object's position and
 * graphic.
 */
#include "layout/TFileOverlayObject.h"

#include "layout/CurrentCategory.h"
#include "layout/LayoutFile.h"
#include "layout/OverlayObjectParts.h"
#include "layout/OverlayFiles.h"
#include "layout/TFileOverlaySettingsWindow.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/CacheFiles.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

// Written by SetNewFile and read by Set, which may give the same graphic to an object being
// loaded.
FSSpec gGlobalFileSpec {};

namespace {

// Part of the stream layout: WriteTo writes this many zeros and ReadFrom skips as many, so both
// must change together.
constexpr long kStreamPadding = 1023;
constexpr char kInvalidFileName[] = "Invalid File";
constexpr char kUnknownGraphicsFile[] = "unknown graphics file";
constexpr short kDefaultExportDPI = 300;

SInt16 swapped16(SInt16 v)
{
    // The casts through unsigned keep the sign bit out of the byte swap. A kind of 1 stored as
    // bytes 00 01 reads as 256 on a little-endian host and becomes 1 again here.
    return SInt16(_OSSwapInt16(UInt16(v)));
}

void swapFields(COverlayDesc* desc, bool swap)
{
    // Swapping twice gives the first value back, so this one function serves both directions. The
    // names, the category and the stat byte are single bytes and need no swap.
    if (!swap || !kHostIsLittleEndian)
        return;
    desc->usec = swapped16(desc->usec);
    desc->overlayKind = swapped16(desc->overlayKind);
    desc->fileVRefNum = swapped16(desc->fileVRefNum);
    desc->notp = swapped16(desc->notp);
    desc->fileParID = SInt32(_OSSwapInt32(UInt32(desc->fileParID)));
}


// Draws `world` through its mask from its whole port into `box` of `page`.
bool drawMasked(GWorldPtr world, OpaqueGrafPtr* page, const CRect_AC& box)
{
    return myCopyOverlayWithMask(1, world, page, myGetPortRect(world), box);
}

} // namespace

void swapFileOverlayDesc(COverlayDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

void swapFromHost_COverlayDesc(COverlayDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

const LayoutRecordClass& TFileOverlayObject::RecordClass()
{
    // Built on the first call and shared afterwards. It ties the descriptor's layout to its tag,
    // its version and the two swap functions, so a change to COverlayDesc has to be matched in
    // them.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<COverlayDesc, TFileOverlayObject, swapFileOverlayDesc, swapFromHost_COverlayDesc>(
            kFileOverlayObjectTag, kFileOverlayRecordVersion);
    return recordClass;
}

void TFileOverlayObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TFileOverlayObject::~TFileOverlayObject() = default;

TFileOverlayObject* TFileOverlayObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TFileOverlayObject;
    object->IFileOverlayObject(bounds);
    return object;
}

TFileOverlayObject* TFileOverlayObject::New(COverlayDesc* desc)
{
    // The bounds come from the descriptor first, then Set fills in the other fields over the
    // cleared defaults.
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TFileOverlayObject::IFileOverlayObject(const CLongRect_AC& bounds)
{
    IOverlayObject(bounds);
    // Set after the base initializer, so that the tag of this class is the one that stays.
    fObjectType = kFileOverlayObjectTag;
    ClearOverlayFileFields(*this);
}

TFileOverlayObject* TFileOverlayObject::Clone() const
{
    return new TFileOverlayObject(*this);
}

void TFileOverlayObject::ReadFrom(CStream_AC* stream)
{
    // The reads follow the order and the sizes in WriteTo exactly; one field out of step would
    // shift all that come after it.
    TLayoutObject::ReadFrom(stream);
    fStreamFlag = stream->ReadBoolean();
    stream->ReadBytes(&fGraphicFile, sizeof(fGraphicFile));
    UInt8 category[32] {};
    stream->ReadBytes(category, sizeof(category));
    // The first byte is the length, which leaves room for 31 characters. A damaged length of 200
    // is cut to 31, so the string stays within the 32 bytes read.
    category[0] = std::min<UInt8>(category[0], 31);
    fCategory = TemplatePascalStr<32>(category);
    fUseCurrentCategory = stream->ReadBoolean();
    stream->ReadBytes(&fSecondFile, sizeof(fSecondFile));
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
    // The stream has no field for the kind, so it is derived from the flag: 2 when the current
    // category is used, otherwise 1.
    fOverlayKind = fUseCurrentCategory ? 2 : 1;
}

void TFileOverlayObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBoolean(fStreamFlag);
    stream->WriteBytes(&fGraphicFile, sizeof(fGraphicFile));
    // Zeroed first, because the copy takes just the length byte and the characters. "Frames" fills
    // 7 bytes and the other 25 are written as zeros.
    UInt8 category[32] {};
    std::memcpy(category, fCategory.Data(), std::size_t(fCategory.Length()) + 1);
    stream->WriteBytes(category, sizeof(category));
    stream->WriteBoolean(fUseCurrentCategory);
    stream->WriteBytes(&fSecondFile, sizeof(fSecondFile));
    const UInt8 zeros[kStreamPadding] {};
    stream->WriteBytes(zeros, kStreamPadding);
}

void TFileOverlayObject::Set(COverlayDesc* desc)
{
    ReadOverlayDescFields(*this, desc);
    if (isLoadingThroughSpecialColorPopup()) {
        // IsExistingFile takes a pointer, so it is given a copy and the shared spec stays as the
        // picker left it. If the file is gone, the graphic from the descriptor is kept.
        FSSpec picked = gGlobalFileSpec;
        if (IsExistingFile(&picked))
            fGraphicFile = gGlobalFileSpec;
    }
}

void TFileOverlayObject::Get(COverlayDesc* desc) const
{
    WriteOverlayDescFields(*this, desc);
}

void TFileOverlayObject::WriteToNew(CStream_AC* stream)
{
    COverlayDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

void TFileOverlayObject::SetNewFile(const FSSpec& file, TemplatePascalStr<32> category)
{
    fGraphicFile = file;
    fCategory = category;
    gGlobalFileSpec = file;
}

// ---- Loading ------------------------------------------------------------------------------

GWorldPtr TFileOverlayObject::GetFullSizeOverlayOffscreen()
{
    // The pixels held so far are released before the lookup, so a failed load leaves no earlier
    // graphic to be drawn by mistake.
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    if (!IsExistingOverlayFile(&fGraphicFile, fCategory, fOverlayKind))
        return nullptr;
    fOffscreen = getGWorldFromFileSpec(fGraphicFile, fImageResolution);
    if (!fOffscreen) {
        // The name is a Pascal string: the length 12 goes into byte 0 and the characters follow
        // without a closing zero. The object's spec changes, not the file on disk, and later
        // lookups use the new name.
        fGraphicFile.name[0] = UInt8(std::strlen(kInvalidFileName));
        std::memcpy(fGraphicFile.name + 1, kInvalidFileName, fGraphicFile.name[0]);
        return nullptr;
    }
    fFullSizeRect = myGetPortRect(fOffscreen);
    return fOffscreen;
}

GWorldPtr TFileOverlayObject::GetOverlayOffscreenFromRecordNumber()
{
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    if (!IsExistingOverlayFile(&fGraphicFile, fCategory, fOverlayKind))
        return nullptr;
    // Cut-outs are left out, so the handler's graphics name stays that of another graphic.
    if (!(fCategory == kCutOutFilesCategory))
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetGraphicsName(CStr255_AC(fGraphicFile.name));
    unsigned long creation = 0, modification = 0;
    long length = 0;
    // The dates of the graphic go to both the cache reader and the cache writer, which lets a
    // cache be matched to the file it was made from.
    getCreationAndModDate(fGraphicFile, creation, modification, length);
    const FSSpec cache = GraphicCacheFileSpec(fGraphicFile);
    FSSpec existing = cache;
    if (IsExistingFile(&existing)) {
        CPoint_AC fullSize;
        if (GWorldPtr cached = readOffscreenFromCacheFileNew(cache, long(creation), long(modification), fullSize)) {
            // The size comes from the cache's record of the original, not from the cached pixels.
            // The settings window fits the object's bounds to this rectangle.
            fFullSizeRect = CRect_AC(0, 0, fullSize.h, fullSize.v);
            fOffscreen = cached;
            return fOffscreen;
        }
    }
    // Without a usable cache the full graphic is decoded, which also sets fFullSizeRect for the
    // call below. The result then replaces fOffscreen, so callers get the same kind of pixels on
    // both paths.
    if (!GetFullSizeOverlayOffscreen())
        return nullptr;
    fOffscreen = createCacheFileForOffscreen(fOffscreen, cache, long(creation), long(modification), fFullSizeRect);
    return fOffscreen;
}

// ---- Drawing ------------------------------------------------------------------------------

void TFileOverlayObject::DrawCached(OpaqueGrafPtr* page, short dpi)
{
    const CRect_AC box = OverlayBoxAt(*this, dpi);
    if (GetOverlayOffscreenFromRecordNumber())
        drawMasked(fOffscreen, page, box);
    // Nothing is kept between drawings. A graphic that could not be loaded draws nothing.
    fOffscreen = myDisposeGWorld(fOffscreen, false);
}

void TFileOverlayObject::Draw4Preview(OpaqueGrafPtr* page)
{
    DrawCached(page, OverlayPreviewResolution());
}

void TFileOverlayObject::Draw4Thumbnail(OpaqueGrafPtr* page)
{
    Draw4Preview(page);
}

bool TFileOverlayObject::Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView*)
{
    const CRect_AC box = OverlayBoxAt(*this, dpi);
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC("Reading Overlay From File\xC9"));
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    // The held pixels are already released here, and true tells the caller that leaving out a
    // cut-out is no failure.
    if (fCategory == kCutOutFilesCategory)
        return true;
    // Stays true when the graphic cannot be found or decoded; the result turns false just when the
    // masked copy fails.
    bool drawn = true;
    if (GWorldPtr graphic = GetFullSizeOverlayOffscreen())
        drawn = drawMasked(graphic, page, box);
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    return drawn;
}

// ---- Before a job and for the job export ----------------------------------------------------

void TFileOverlayObject::SetCurrentCategory()
{
    TakeCurrentCategoryForJob(*this);
}

void TFileOverlayObject::CopyOverlayFileToSpoolerFolder()
{
    // Printing skips cut-outs, so the job has no need of their file. SetCurrentCategory has to run
    // earlier, since it can change the category tested and copied here.
    if (fCategory == kCutOutFilesCategory)
        return;
    copyOverlayFileToSpoolerFolder(fGraphicFile, fCategory, fOverlayKind);
}

PlistValue TFileOverlayObject::CreateObjectDictionary(CRect_AC pageRect)
{
    return OverlayObjectDictionary(*this, fGraphicFile, fCategory, fOverlayKind, pageRect);
}

// ---- What the overlay classes share -----------------------------------------------------------

CRect_AC OverlayBoxAt(const TLayoutObject& o, short dpi)
{
    const float r = dpi;
    // The far edges are converted from the sum, so the fractions of position and size are not cut
    // off separately. At 300 dpi, fX 1.5 and fWidth 2 give a left edge of 450 and a right edge of
    // 1050.
    return CRect_AC(TruncatedPageCoordinate(r * o.fX), TruncatedPageCoordinate(r * o.fY),
                    TruncatedPageCoordinate(r * (o.fX + o.fWidth)), TruncatedPageCoordinate(r * (o.fY + o.fHeight)));
}

short OverlayPreviewResolution()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The preference counts just while the current handler is in a print preview; without a
    // handler the result is 72.
    if (handler && handler->IsPrintPreview() && getMyPreviewPrefs()->highResolutionPreview)
        return getMyPreviewPrefs()->myPreviewDPI;
    return 72;
}

PlistValue OverlayObjectDictionary(const TLayoutObject& object, FSSpec graphic, TemplatePascalStr<32> category,
                                   short kind, CRect_AC pageRect)
{
    // The placeholder stays unless the lookup succeeds and yields a path. The spec was passed by
    // value, so a lookup that changes it does not touch the object.
    QString path = QString::fromLatin1(kUnknownGraphicsFile);
    if (IsExistingOverlayFile(&graphic, category, kind)) {
        const QString found = FSSpecToNSStringPath(graphic);
        if (!found.isEmpty())
            path = found;
    }
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    short dpi = canvas ? canvas->templateInfo.dpi : kDefaultExportDPI;
    // A canvas with a resolution of 0 or less is treated like no canvas, as it would otherwise
    // collapse the box to nothing.
    if (dpi < 1)
        dpi = kDefaultExportDPI;
    const float r = dpi;
    const int x = int(r * object.fX);
    const int y = int(r * object.fY);
    const int w = int(r * object.fWidth);
    const int h = int(r * object.fHeight);
    const CRect_AC box(short(x), short(y), short(x + w), short(y + h));
    // The converted rectangle supplies just the width and height; the start values below are the
    // pixel positions computed above.
    const CGRect g = CRectToCGRect(pageRect, box);

    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (path.startsWith(QLatin1Char('/')))
        components.prepend(QStringLiteral("/"));
    // Keeps the folder and the file name: "/Graphics/Frames/a.tif" becomes "Frames/a.tif". Paths
    // with fewer than three components, counting the leading slash, stay whole, as the placeholder
    // does.
    const QString filePath = components.size() < 3 ? path : components[components.size() - 2] + QLatin1Char('/')
            + components.last();

    PlistValue dictionary = PlistValue::Dictionary();
    // Numbers are stored as text. An fX of 0.5 at 300 dpi gives "150", while sizes carry six
    // decimals, such as "600.000000".
    dictionary.insert(QStringLiteral("startx"), QString::asprintf("%d", x));
    dictionary.insert(QStringLiteral("starty"), QString::asprintf("%d", y));
    dictionary.insert(QStringLiteral("width"), QString::asprintf("%f", double(g.size.width)));
    dictionary.insert(QStringLiteral("height"), QString::asprintf("%f", double(g.size.height)));
    dictionary.insert(QStringLiteral("filepath"), filePath);
    dictionary.insert(QStringLiteral("gravity"), QStringLiteral("resize"));
    // The copy gets the full path, since the shortened one does not locate the file.
    doGraphicsFileCopy(path);
    return dictionary;
}

void TFileOverlayObject::SetObjectSettings(TView* layoutView)
{
    TLayoutObject::SetObjectSettings(layoutView);
    TSettingsWindow::OpenFor(TFileOverlaySettingsWindow::kViewID, layoutView, this, &TFileOverlaySettingsWindow::SetFileOverlayObject);
}
