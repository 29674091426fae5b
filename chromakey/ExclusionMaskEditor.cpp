/*
 * Converts junk-mask records and polygon points from image pixels to view coordinates, lets drags
 * and clicks change them there, and converts them back. SetOffscreen has to come first, because it
 * works out the scale and origin that loading and reading back depend on. A drag passes through
 * DoMouseCommand, which picks the record and posts a tracker, and SetSelection stores the
 * resulting rectangle. Free-form clicks instead extend the point array and the Core Graphics path
 * side by side. The window passes its buttons on to the picture and strokes the path again at idle
 * time.
 */
#include "chromakey/ExclusionMaskEditor.h"

#include "foundation/Messages.h"
#include "foundation/WalkPattern.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cmath>

// DoMouseCommand fills the slot this names and then adds one, so 25 means that slots 1 to 24 are
// taken.
short gPointCounter = 1;

namespace {

constexpr OSType kOvalCode = MakeOSType("oval");
constexpr OSType kPictureID = MakeOSType("view");
const RGBColor kBlack { 0, 0, 0 };

// "…" in MacRoman, as the operator messages take it.
constexpr char kDidNotFitMessage[] = "Original junk mask did not fit in bounds; reset to zero\xC9";
constexpr char kMaximumPointsMessage[] = "You have reached the maximum number of points; closing shape\xC9";

// (0, 0) is the end mark of the polygon: the conversion loops stop at it and leave the points
// behind it as they are.
bool IsEmptyPoint(const CPoint_AC& p)
{
    return p.h == 0 && p.v == 0;
}

// The rectangle alone decides; a record with a shape code but an empty rectangle holds no shape.
bool HasShape(const tJunkMaskStructure& record)
{
    return !record.rect.IsEmpty();
}

} // namespace

// ---- TCompositeMaskPicture ----------------------------------------------------------

TCompositeMaskPicture::TCompositeMaskPicture(const TCompositeMaskPicture& other)
    : TOffscreenPicture(other)
    , TSelectionTarget(other)
    , fFirstVertex(other.fFirstVertex)
    , fScale(other.fScale)
    , fImageOrigin(other.fImageOrigin)
    , fShapeIndex(other.fShapeIndex)
    , fImageRect(other.fImageRect)
    , fShapeRecords(other.fShapeRecords)
    , fFreeFormPoints(other.fFreeFormPoints)
{
    // The copy builds a path of its own from the copied points, since each picture releases its
    // path in its destructor and a shared one would be released twice. Free-form mode is not
    // copied, so the copy starts outside it.
    if (other.fFreeFormPath)
        CreateShapeFromPoints();
}

TCompositeMaskPicture::~TCompositeMaskPicture()
{
    ReleasePath();
}

void TCompositeMaskPicture::ReleasePath()
{
    if (fFreeFormPath)
        CGPathRelease(fFreeFormPath);
    // Null marks the path as gone, so a second call releases nothing.
    fFreeFormPath = nullptr;
}

void TCompositeMaskPicture::ClearPoints()
{
    fFreeFormPoints.fill(CPoint_AC());
    // The counter has to go back with the points. Left at 5, say, the next click would land in
    // slot 5 behind empty slots, and the loops that stop at the first empty point would never
    // reach it.
    gPointCounter = 1;
}

TCluster* TCompositeMaskPicture::ShapeCluster() const
{
    TWindow* window = GetWindow();
    return window ? dynamic_cast<TCluster*>(window->FindSubView(MakeOSType("prim"))) : nullptr;
}

void TCompositeMaskPicture::SetOffscreen(GWorldPtr world)
{
    TOffscreenPicture::SetOffscreen(world);
    // fScale comes out as image pixels per view pixel: loading divides by it and reading back
    // multiplies. Shapes loaded before this call would be placed with the old scale and origin.
    FitPictureIntoView(fOffscreen, GetExtent(), fImageRect, fImageOrigin, fScale);
}

void TCompositeMaskPicture::SetSelection3(const tJunkMaskStructure records[kMaskShapeRecordCount],
                                          const CPoint_AC points[kKeyMaskPointCount])
{
    std::copy(points, points + kKeyMaskPointCount, fFreeFormPoints.begin());
    std::copy(records, records + kMaskShapeRecordCount, fShapeRecords.begin());
    // An empty record stays all zero: moved by the origin it would come
    // back as a rectangle of no area that is not the stored "no shape".
    for (int i = 1; i <= 2; ++i) {
        CRect_AC& r = fShapeRecords[std::size_t(i)].rect;
        if (r.IsEmpty()) {
            r = CRect_AC();
            continue;
        }
        // With scale 2 and origin h 10, an image left of 101 becomes trunc(50.5) + 10 = 60.
        // Reading it back gives (60 - 10) * 2 = 100, so a round trip can lose a pixel.
        const CLongRect_AC inView(SInt32(std::trunc(r.left / fScale)) + fImageOrigin.h,
                                  SInt32(std::trunc(r.top / fScale)) + fImageOrigin.v,
                                  SInt32(std::trunc(r.right / fScale)) + fImageOrigin.h,
                                  SInt32(std::trunc(r.bottom / fScale)) + fImageOrigin.v);
        r = inView.ToRect();
    }
    for (int i = 1; i <= 2; ++i) {
        CRect_AC& r = fShapeRecords[std::size_t(i)].rect;
        // Both sides are view coordinates by now. Only the top left corner is compared with the
        // picture's bottom and right edges, so a shape that merely sticks out there is kept.
        if (HasShape(fShapeRecords[std::size_t(i)]) && (r.top > fImageRect.bottom || r.left > fImageRect.right)) {
            DisplayNormalMessage(kDidNotFitMessage);
            r = CRect_AC();
        }
    }
    // The shape buttons follow record 1. A code that no button carries leaves the present choice
    // alone.
    const OSType code = fShapeRecords[1].shape;
    if (TCluster* cluster = ShapeCluster())
        if (cluster->FindSubView(code) != nullptr)
            cluster->SetCurrentChoice(code);
    // Only the polygon's own points move into the view: an empty point
    // stays empty, so it still ends the polygon wherever the picture lies.
    for (int i = 1; i <= kLastMaskPoint; ++i) {
        CPoint_AC& p = fFreeFormPoints[std::size_t(i)];
        if (IsEmptyPoint(p))
            break;
        p.v = ClampToShort(std::trunc(p.v / fScale) + fImageOrigin.v);
        p.h = ClampToShort(std::trunc(p.h / fScale) + fImageOrigin.h);
    }
    // The path is made of view coordinates, so it can only be built once the points have been
    // converted.
    CreateShapeFromPoints();
    ForceRedraw();
}

void TCompositeMaskPicture::CreateShapeFromPoints()
{
    ReleasePath();
    const CPoint_AC& first = fFreeFormPoints[1];
    if (IsEmptyPoint(first))
        return;
    fFreeFormPath = CGPathCreateMutable();
    CGPathMoveToPoint(fFreeFormPath, nullptr, first.h, first.v);
    for (int i = 2; i <= kLastMaskPoint; ++i) {
        const CPoint_AC& p = fFreeFormPoints[std::size_t(i)];
        // Point 2 ends the path only when both its coordinates are 0; from point 3 on, one
        // coordinate of 0 is enough.
        const bool kept = i == 2 ? (p.h != 0 || p.v != 0) : (p.h != 0 && p.v != 0);
        if (!kept)
            break;
        CGPathAddLineToPoint(fFreeFormPath, nullptr, p.h, p.v);
    }
    CGPathCloseSubpath(fFreeFormPath);
}

void TCompositeMaskPicture::GetSelectionData2(tJunkMaskStructure records[kMaskShapeRecordCount])
{
    for (int i = 1; i <= 2; ++i) {
        // The record is converted in place, so afterwards the picture itself holds image pixels.
        // Call this once, when editing is over: a second call would shift and scale the rectangles
        // again.
        tJunkMaskStructure& record = fShapeRecords[std::size_t(i)];
        if (!HasShape(record))
            continue;
        const CRect_AC& r = record.rect;
        record.rect = CLongRect_AC(SInt32(std::trunc((r.left - fImageOrigin.h) * double(fScale))),
                                   SInt32(std::trunc((r.top - fImageOrigin.v) * double(fScale))),
                                   SInt32(std::trunc((r.right - fImageOrigin.h) * double(fScale))),
                                   SInt32(std::trunc((r.bottom - fImageOrigin.v) * double(fScale))))
                          .ToRect();
    }
    std::copy(fShapeRecords.begin(), fShapeRecords.end(), records);
}

void TCompositeMaskPicture::GetMaskPoints(CPoint_AC points[kKeyMaskPointCount])
{
    CLongRect_AC fitted = fImageRect;
    CLongPoint_AC origin;
    float scale = fScale; // the points use fScale itself
    FitPictureIntoView(fOffscreen, GetExtent(), fitted, origin, scale);
    for (int i = 1; i <= kLastMaskPoint; ++i) {
        CPoint_AC& p = fFreeFormPoints[std::size_t(i)];
        if (IsEmptyPoint(p))
            break;
        // This too overwrites the member, so it runs once per load. With fitted.left 10 and scale
        // 2, a view h of 60 gives (60 - 10) * 2 = 100.
        p.h = ClampToShort(std::trunc((p.h - fitted.left) * double(fScale)));
        p.v = ClampToShort(std::trunc((p.v - fitted.top) * double(fScale)));
    }
    std::copy(fFreeFormPoints.begin(), fFreeFormPoints.end(), points);
}

void TCompositeMaskPicture::SetSelection(const CLongRect_AC& rect)
{
    // Anything without area is the stored "no shape", all zero.
    fShapeRecords[std::size_t(fShapeIndex)].rect = rect.IsEmpty() ? CRect_AC() : rect.ToRect();
    InvalidRect(rect);
    Update();
}

void TCompositeMaskPicture::ResetMasks()
{
    fShapeIndex = 1;
    fShapeRecords[1].rect = CRect_AC();
    fShapeRecords[2].rect = CRect_AC();
    // Free-form mode is left as it was. If it is on, the next click finds no path and starts a new
    // polygon at point 1.
    ReleasePath();
    fFirstVertex = true;
    ClearPoints();
    ForceRedraw();
}

void TCompositeMaskPicture::StartFreeForm()
{
    // The same button starts and ends the mode, so a press while it is on closes the polygon and
    // keeps its points.
    if (fInFreeForm) {
        EndFreeForm();
        return;
    }
    ReleasePath();
    fFreeFormPath = CGPathCreateMutable();
    fFirstVertex = true;
    fInFreeForm = true;
    ClearPoints();
    SetFreeFormButtonTitle(this, "End Free Form");
    ForceRedraw();
}

void TCompositeMaskPicture::EndFreeForm()
{
    // Ending before the first click leaves an empty path, which has no subpath to close.
    if (fFreeFormPath && !CGPathIsEmpty(fFreeFormPath))
        CGPathCloseSubpath(fFreeFormPath);
    fInFreeForm = false;
    ForceRedraw();
    SetFreeFormButtonTitle(this, "Start Free Form");
}

void TCompositeMaskPicture::Draw(const CLongRect_AC& area)
{
    if (!Focus())
        return;
    if (fOffscreen) {
        TOffscreenPicture::Draw(area);
        CLongRect_AC fitted;
        CLongPoint_AC origin;
        FitPictureIntoView(fOffscreen, GetExtent(), fitted, origin, fScale);
        Focus();
    }
    PenState saved;
    GetPenState(&saved);
    PenNormal();
    PenPat(&gWalkSelectionAnts);
    RGBForeColor(&kBlack);
    for (int i = 1; i <= 2; ++i) {
        const tJunkMaskStructure& record = fShapeRecords[std::size_t(i)];
        if (!HasShape(record))
            continue;
        // Any code other than the oval's is framed as a rectangle.
        if (record.shape == kOvalCode)
            FrameOval(&record.rect);
        else
            FrameRect(&record.rect);
    }
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
    SetPenState(&saved);
    StrokeMaskPath(this, fFreeFormPath, false, false);
}

void TCompositeMaskPicture::DrawPath()
{
    StrokeMaskPath(this, fFreeFormPath, true, false);
}

void TCompositeMaskPicture::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    if (fInFreeForm) {
        // Guards the array: slot 0 stays empty, and a click after point 24 is dropped.
        if (gPointCounter < 1 || gPointCounter > kLastMaskPoint)
            return;
        const short h = ClampToShort(where.h);
        // The mouse measures v down from the top, the path up from the bottom: in a view 400 high,
        // a click at 100 is stored as 300.
        const short v = ClampToShort(double(GetExtent().Height()) - where.v);
        if (fFreeFormPath == nullptr) {
            fFreeFormPath = CGPathCreateMutable();
            fFirstVertex = true;
        }
        const bool linePoint = !fFirstVertex;
        if (fFirstVertex) {
            CGPathMoveToPoint(fFreeFormPath, nullptr, h, v);
            fFirstVertex = false;
        } else {
            CGPathAddLineToPoint(fFreeFormPath, nullptr, h, v);
        }
        fFreeFormPoints[std::size_t(gPointCounter)] = CPoint_AC(h, v);
        ++gPointCounter;
        ForceRedraw();
        // Storing point 24 raises the counter to 25, which ends the mode at once, so a polygon
        // never needs a 25th point.
        if (linePoint && gPointCounter == kKeyMaskPointCount) {
            DisplayNormalMessage(kMaximumPointsMessage);
            EndFreeForm();
        }
        return;
    }
    const CPoint_AC click(ClampToShort(where.h), ClampToShort(where.v));
    if (GetCurrentKeyModifiers() & shiftKey) {
        // Shape 1 is tested first, so a click where both shapes overlap addresses shape 1.
        if (HasShape(fShapeRecords[1]) && HasShape(fShapeRecords[2]))
            fShapeIndex = fShapeRecords[1].rect.Contains(click) ? 1 : 2;
        else
            fShapeIndex = HasShape(fShapeRecords[1]) ? 2 : 1;
    } else {
        // Both shapes go before the drag begins, so a plain click that draws nothing still removes
        // them.
        fShapeIndex = 1;
        fShapeRecords[1].rect = CRect_AC();
        fShapeRecords[2].rect = CRect_AC();
    }
    ForceRedraw();
    Update();
    tJunkMaskStructure& record = fShapeRecords[std::size_t(fShapeIndex)];
    // The code is taken from the buttons before the tracker is made, because the tracker is given
    // it. Without the cluster the record keeps its earlier code.
    if (TCluster* cluster = ShapeCluster())
        record.shape = cluster->GetCurrentChoice();
    if (gApplication)
        gApplication->PostCommand(new TSelectionTracker(cSelectionTracker, this, where, record.shape));
}

short TCompositeMaskPicture::GetCursorID() const
{
    return (GetCurrentKeyModifiers() & shiftKey) ? kMaskAddCursor : kMaskCursor;
}

// ---- TExclusionMaskWindow -------------------------------------------------------------

void TExclusionMaskWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    FitMaskWindowToScreen(*this);
}

TCompositeMaskPicture* TExclusionMaskWindow::GetPicture() const
{
    return dynamic_cast<TCompositeMaskPicture*>(FindSubView(kPictureID));
}

void TExclusionMaskWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<const TView*>(source);
    // A source that is not a view gets id 0, matches none of the buttons and goes on to TWindow.
    // So does 'ok  ' when the window is not running modally.
    const OSType id = view ? view->GetIdentifier() : 0;
    TCompositeMaskPicture* picture = GetPicture();
    if (picture && id == MakeOSType("clma"))
        picture->ResetMasks();
    else if (picture && id == MakeOSType("free"))
        picture->StartFreeForm();
    else if (id == MakeOSType("ok  ") && IsPosing())
        Dismiss(id); // the host reads the shapes back
    else
        TWindow::DoEvent(eventNumber, source, event);
}

bool TExclusionMaskWindow::DoIdle(IdlePhase phase)
{
    // Strokes the path alone, without redrawing the picture under it.
    if (phase == idleContinue)
        if (TCompositeMaskPicture* picture = GetPicture())
            picture->DrawPath();
    return false;
}

void RegisterExclusionMaskEditorClasses()
{
    RegisterViewClass<TExclusionMaskWindow>("TExclusionMaskWindow");
    RegisterViewClass<TCompositeMaskPicture>("TCompositeMaskPicture");
}
