// An image drawn into its thumbnail cell and its orientation, which read the
// thumbnail once through the current input handler and keep it; and the
// image shown full screen or at 1:1, read afresh each time.

#include "sittings/TImageFileObject.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/CropGeometry.h"
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/PicturePreviews.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Controls.h"
#include "framework/View.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

// Draws an image into its cell, tells wide images from tall ones, and shows an image full screen
// or at 1:1. Pictures come from the current input handler, which has to be given the file index
// and the rotation before each read. DrawContents and GetOrientation share fThumbnail, so
// whichever runs first reads the picture and the other uses what was kept. The previews leave that
// field alone and read their own picture.
constexpr short kResampleMethod = 2;
constexpr short kHighResProgressWindow = 9003;
constexpr short kOneToOneWindow = 1027;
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
    // The handler works on one current file, so index and rotation must be set before the read.
    // The size is fetched even when no thumbnail comes back.
    handler->SetCurrentFile(index);
    handler->SetRotationFloat(rotation);
    GWorldPtr thumbnail = handler->GetThumbnailImage();
    handler->GetFileSize(fileSize);
    return thumbnail;
}

// The image's index in the current input handler's list; 0 when it is not
// there.
short IndexInCurrentList(const TImageFileObject* image)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // A missing handler or list also gives 0, which no listed image has, as positions start at 1.
    return list ? static_cast<short>(list->IndexOfImage(image)) : 0;
}

// The message about a picture that cannot be read, shown from the event
// loop: a drawing does not put up an alert of its own.
class TTellUnreadableCommand : public TCommand {
public:
    explicit TTellUnreadableCommand(const CStr255_AC& text)
        : TCommand(cNoCommand, nullptr, false, false, nullptr)
        , fText(text)
    {
    }
    void DoIt() override { DisplayNormalMessagePascal(fText.Data()); }

private:
    // Held by value, because the text built in TellUnreadable is gone by the time the command
    // runs.
    CStr255_AC fText;
};

// Crosses out the cell of a picture that cannot be read.
void CrossOut(const CRect_AC& extent)
{
    constexpr RGBColor red { 0xDDDD, 0, 0 };
    // The pen state does not include the foreground colour, so the two are saved and restored
    // separately; otherwise later drawing in this port would stay red and thick.
    PenState saved;
    GetPenState(&saved);
    RGBColor savedColour;
    GetForeColor(&savedColour);
    RGBForeColor(&red);
    PenSize(3, 3);
    Rect box = extent;
    FrameRect(&box);
    MoveTo(box.left, box.top);
    // The pen hangs down and to the right of its position, so the lines stop 3 short: with right
    // at 100 the pen sits at 97 and covers 97 to 99.
    LineTo(short(box.right - 3), short(box.bottom - 3));
    MoveTo(short(box.right - 3), box.top);
    LineTo(box.left, short(box.bottom - 3));
    RGBForeColor(&savedColour);
    SetPenState(&saved);
}

} // namespace

void TImageFileObject::TellUnreadable(bool later)
{
    if (fUnreadableTold)
        return;
    // Set before the message goes out, so a further call for this image does nothing while the
    // first message is still waiting or on screen.
    fUnreadableTold = true;
    CStr255_AC text("Unable to open image file: ");
    text += GetFileName();
    if (later && gApplication) {
        gApplication->PostCommand(new TTellUnreadableCommand(text));
        return;
    }
    DisplayNormalMessagePascal(text.Data());
}

CRect_AC FitThumbnailRect(CRect_AC area, CRect_AC image)
{
    const CRect_AC fitted = CalculateMaximumRect(area, image, true);
    // An extremely long or flat image can fit to a side of 0; at least 1 keeps the offscreen made
    // from this size from being empty. The result sits at the area's top left and is not centred.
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
            // A Rect lists top, left, bottom, right, so height comes before width: a fit 120 wide
            // and 80 high gives { 0, 0, 80, 120 }.
            Rect size { 0, 0, static_cast<short>(fitted.Height()), static_cast<short>(fitted.Width()) };
            GWorldPtr kept = myNewGWorld(&size);
            if (kept)
                betterResizeGworldToGworld(read, readBounds, kept, size, kResampleMethod, false);
            // The offscreen work may have left another port current, so the cell is focused again
            // before it is drawn into.
            cell->Focus();
            myDisposeGWorld(read, false);
            // Only the copy scaled to the cell is kept. If it could not be made, this stays null
            // without setting fNoThumbnail, and the next drawing reads again.
            fThumbnail = kept;
            if (kept)
                simpleDraw(kept, CRect_AC(size), fitted);
        } else {
            // Remembers the failed read, so that redrawing the cell does not go back to the file
            // each time.
            fNoThumbnail = true;
        }
    }
    if (fUnreadable) {
        cell->Focus();
        CrossOut(extent);
    }

    TView* enclosing = cell->GetSuperView() ? cell->GetSuperView()->GetSuperView() : nullptr;
    if (!enclosing)
        return;
    // The cast gives null for a missing view as well as for one of another type; in either case
    // the mark box below is left as it was.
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
        const short index = IndexInCurrentList(this);
        if (index > 0) {
            CPoint_AC unused;
            fThumbnail = ReadThumbnail(index, fRotation, unused);
        }
    }
    if (!fThumbnail)
        return 2;
    const CRect_AC bounds = BoundsOf(fThumbnail);
    // 1 means wider than high. Square images count as 2, the same answer as when no thumbnail
    // could be read.
    return bounds.Width() > bounds.Height() ? 1 : 2;
}

void TImageFileObject::ShowFullScreenPreview(short index, bool highRes)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    handler->SetCurrentFile(index);
    // The name must be asked for after SetCurrentFile, since the handler answers for its current
    // file.
    const CStr255_AC name = handler->GetFileName();
    handler->SetRotationFloat(fRotation);
    GWorldPtr image = nullptr;
    if (getMyPreviewPrefs()->higResolutionZoom || highRes) {
        TMyProgressIndicator* progress = getTMyProgressIndicator();
        progress->Start(-1, kHighResProgressWindow, CStr255_AC::FromUtf8("Loading High Res Image…"), 0);
        progress->SetText1(name);
        image = handler->GetFullSizeImage();
        // Stopped before the null test below, so the indicator also goes away when the read fails.
        progress->Stop();
    } else {
        image = handler->GetPreviewImage();
    }
    if (!image)
        return;
    protectTheGworld(image);
    showFullScreenPreview(image, false, name, this);
}

void TImageFileObject::ShowOne2OnePreview()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short index = IndexInCurrentList(this);
    // No index is passed in here, so the image is looked up; the handler reads by list position
    // and cannot show an image outside its list.
    if (!handler || index == 0)
        return;
    handler->SetCurrentFile(index);
    handler->SetRotationFloat(fRotation);
    GWorldPtr image = handler->GetFullSizeImage();
    if (!image)
        return;
    protectTheGworld(image);
    showOneToOnePreview(image, kOneToOneWindow, true, handler->GetFileName());
}
