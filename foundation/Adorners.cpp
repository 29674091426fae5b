/*
 * Draws two-pixel raised and sunken frames on views and fills short edit and number fields with
 * leading zeros. The two 3-D adorners share one helper and differ only in the order of the colours
 * they hand it; the plain frame adds no drawing of its own. The zero padder paints nothing and
 * uses the draw call as its moment to change the field's text.
 */
#include "foundation/Adorners.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

const RGBColor kDarkGrey { 0x9000, 0x9000, 0x9000 };
const RGBColor kLightGrey { 0xF000, 0xF000, 0xF000 };
const RGBColor kBlack { 0, 0, 0 };

void SetIfColor(const RGBColor& color)
{
    RGBForeColor(&color);
}

// Two passes of a 3-D frame on the view's adorn extent.
void Draw3DFrame(TView* view, const CLongRect_AC& area, const RGBColor& first, const RGBColor& second)
{
    const CLongRect_AC extent = view->GetAdornExtent();
    if (extent.Intersect(area).IsEmpty())
        return;
    Rect r = extent.ToRect();
    // QuickDraw's pen hangs below and to the right of its position, so the last row and column lie
    // one short of the edges. An extent 20 wide and 10 high gives lines at 0 and 19 across, 0 and
    // 9 down, then 1 and 18, 1 and 8.
    --r.right;
    --r.bottom;
    PenNormal();
    for (int pass = 0; pass < 2; ++pass) {
        SetIfColor(first);
        MoveTo(r.left, r.bottom);
        LineTo(r.left, r.top);
        LineTo(r.right, r.top);
        SetIfColor(second);
        LineTo(r.right, r.bottom);
        LineTo(r.left, r.bottom);
        ++r.left;
        ++r.top;
        --r.right;
        --r.bottom;
    }
    SetIfColor(kBlack);
}

} // namespace

TInFrameAdorner::TInFrameAdorner()
    : TFrameAdorner(MakeOSType("fram"), true)
{
}

T3DFrameAdorner::T3DFrameAdorner()
    : TFrameAdorner(MakeOSType("frme"), true)
{
}

void T3DFrameAdorner::Draw(TView* view, const CLongRect_AC& area)
{
    Draw3DFrame(view, area, kDarkGrey, kLightGrey);
}

T3DButtonAdorner::T3DButtonAdorner()
    : TFrameAdorner(MakeOSType("fram"), true)
{
}

T3DButtonAdorner::T3DButtonAdorner(UInt32 identifier)
    : TFrameAdorner(identifier, true)
{
}

void T3DButtonAdorner::Draw(TView* view, const CLongRect_AC& area)
{
    Draw3DFrame(view, area, kLightGrey, kDarkGrey);
}

TLeadingZerosAdorner::TLeadingZerosAdorner()
    : TAdorner(MakeOSType("    "), true)
{
}

void TLeadingZerosAdorner::Draw(TView* view, const CLongRect_AC&)
{
    const IDType signature = view->GetStandardSignature();
    if (signature != MakeOSType("edit") && signature != MakeOSType("nmbr"))
        return;
    auto* field = dynamic_cast<TEditText*>(view);
    if (!field)
        return;
    CStr255_AC text;
    field->GetText(text);
    // A text holds at most 255 characters: a longer maximum pads to 255.
    const int length = std::min<int>(field->GetMaxLength(), 255);
    // A full text ends here, so a padded field is not set again at the next draw, and the zero
    // count below stays positive: "42" with a maximum of 5 becomes "00042".
    if (text.Length() >= length)
        return;
    std::string padded(std::size_t(length - text.Length()), '0');
    padded += std::string(text.Bytes());
    field->SetText(CStr255_AC::FromBytes(padded), false);
}

void RegisterAdornerClasses()
{
    RegisterAdornerClass("TInFrameAdorner", [] () -> TAdorner* { return new TInFrameAdorner; });
    RegisterAdornerClass("T3DFrameAdorner", [] () -> TAdorner* { return new T3DFrameAdorner; });
    RegisterAdornerClass("T3DButtonAdorner", [] () -> TAdorner* { return new T3DButtonAdorner; });
    RegisterAdornerClass("TLeadingZerosAdorner", [] () -> TAdorner* { return new TLeadingZerosAdorner; });
}
