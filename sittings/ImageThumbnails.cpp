// An image drawn into its thumbnail cell, and its orientation: both read the
// thumbnail once through the current input handler and keep it.

#include "sittings/TImageFileObject.h"

#include "app/CurrentInputHandler.h"
#include "imaging/CropGeometry.h"
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/View.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

constexpr short kResampleMethod = 2;
constexpr RGBColor kMarkedLabelColor { 65535, 0, 0 };
constexpr RGBColor kLabelColor { 0, 0, 0 };

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds;
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

// Reads the thumbnail of list image `index` through the current input
// handler with `rotation`; the handler's image size goes to `fileSize`.
GWorldPtr ReadThumbnail(short index, float rotation, CPoint_AC& fileSize)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return nullptr;
    handler->SetCurrentFile(index);
    handler->SetRotationFloat(rotation);
    GWorldPtr thumbnail = handler->GetThumbnailImage();
    handler->GetFileSize(fileSize);
    return thumbnail;
}

} // namespace

CRect_AC FitThumbnailRect(CRect_AC area, CRect_AC image)
{
    const CRect_AC fitted = CalculateMaximumRect(area, image, true);
    const short width = static_cast<short>(std::max(fitted.Width(), 1));
    const short height = static_cast<short>(std::max(fitted.Height(), 1));
    return CRect_AC(area.left, area.top, static_cast<short>(area.left + width), static_cast<short>(area.top + height));
}

void TImageFileObject::DrawContents(TView* cell, short index)
{
    if (!cell)
        return;
    cell->Focus();
    const CRect_AC extent = cell->GetExtent().ToRect();
    if (fThumbnail) {
        const CRect_AC bounds = BoundsOf(fThumbnail);
        simpleDraw(fThumbnail, bounds, FitThumbnailRect(extent, bounds));
    } else if (!fNoThumbnail) {
        GWorldPtr read = ReadThumbnail(index, fStatic ? 0 : fRotation, fFileSize);
        if (read) {
            protectTheGworld(read);
            const CRect_AC readBounds = BoundsOf(read);
            const CRect_AC fitted = FitThumbnailRect(extent, readBounds);
            Rect size { 0, 0, static_cast<short>(fitted.Height()), static_cast<short>(fitted.Width()) };
            GWorldPtr kept = myNewGWorld(&size);
            if (kept)
                betterResizeGworldToGworld(read, readBounds, kept, size, kResampleMethod, false);
            cell->Focus();
            myDisposeGWorld(read, false);
            fThumbnail = kept;
            if (kept)
                simpleDraw(kept, CRect_AC(size), fitted);
        } else {
            fNoThumbnail = true;
        }
    }

    TView* enclosing = cell->GetSuperView() ? cell->GetSuperView()->GetSuperView() : nullptr;
    if (!enclosing)
        return;
    auto* label = dynamic_cast<TStaticText*>(enclosing->FindSubView(MakeOSType("imag")));
    if (!label)
        return;
    TextStyle style = label->GetTextStyle();
    style.color = fMarked ? kMarkedLabelColor : kLabelColor;
    label->SetTextStyle(style, true);
    if (auto* markBox = dynamic_cast<TCheckBox*>(enclosing->FindSubView(MakeOSType("mark"))))
        markBox->SetState(fMarked, true);
}

short TImageFileObject::GetOrientation()
{
    if (!fThumbnail) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        TImageFileList* list = handler ? handler->GetFileList() : nullptr;
        short index = 0;
        for (long i = 1; list && i <= list->GetSize() && index == 0; ++i)
            if (list->GetImage(i) == this)
                index = static_cast<short>(i);
        if (index > 0) {
            CPoint_AC unused;
            fThumbnail = ReadThumbnail(index, fRotation, unused);
        }
    }
    if (!fThumbnail)
        return 2;
    const CRect_AC bounds = BoundsOf(fThumbnail);
    return bounds.Width() > bounds.Height() ? 1 : 2;
}
