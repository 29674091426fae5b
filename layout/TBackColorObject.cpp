/*
 * Paints one solid colour over the object's rectangle and stores that colour in a layout.
 * DrawContent works from fBounds through the view's scaling, while printing and preview compute
 * pixels from the inch fields fX, fY, fWidth and fHeight and share DrawBackground. Get and Set
 * exchange the colour and flag with a CBackColorDesc for layout records; the plain stream form of
 * ReadFrom and WriteTo holds the colour without the flag.
 */
#include "layout/TBackColorObject.h"

#include "layout/TBackColorSettingsWindow.h"
#include "layout/LayoutFile.h"
#include "layout/TScalableView.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The stream form pads the colour to a fixed size.
constexpr long kStreamPadding = 1024;
constexpr CRGBColor_AC kWhite(65535, 65535, 65535);
constexpr RGBColor kBlack { 0, 0, 0 };

void swapWord(UInt16& w)
{
    w = _OSSwapInt16(w);
}

// The same exchange serves reading and writing, as doing it twice restores the value: a channel of
// 0x1234 becomes 0x3412 and back. White, 0xFFFF in each channel, looks the same either way.
void swapFields(CBackColorDesc* desc, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    swapWord(desc->color.red);
    swapWord(desc->color.green);
    swapWord(desc->color.blue);
    desc->notp = SInt16(_OSSwapInt16(UInt16(desc->notp)));
}

short truncated(double v)
{
    return TruncatedPageCoordinate(v);
}

// The nearest drawing coordinate, halves away from zero (as lround).
short nearest(double v)
{
    // Rounding comes first, so truncation finds no fraction to cut: 149.6 gives 150, where
    // truncation alone would give 149.
    return truncated(std::round(v));
}

} // namespace

void swapBackColorDesc(CBackColorDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

void swapFromHost_CBackColorDesc(CBackColorDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

const LayoutRecordClass& TBackColorObject::RecordClass()
{
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CBackColorDesc, TBackColorObject, swapBackColorDesc, swapFromHost_CBackColorDesc>(
            kBackColorObjectTag, 1101);
    return recordClass;
}

void TBackColorObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TBackColorObject::~TBackColorObject() = default;

TBackColorObject* TBackColorObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TBackColorObject;
    object->IBackColorObject(bounds);
    return object;
}

TBackColorObject* TBackColorObject::New(CBackColorDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TBackColorObject::IBackColorObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fObjectType = kBackColorObjectTag;
    // fColor has no initialiser in the class, so this is where a new object gets a defined colour;
    // New from a descriptor then replaces it through Set.
    fColor = kWhite;
}

TBackColorObject* TBackColorObject::Clone() const
{
    return new TBackColorObject(*this);
}

void TBackColorObject::ReadFrom(CStream_AC* stream)
{
    TLayoutObject::ReadFrom(stream);
    stream->ReadBytes(&fColor, sizeof(fColor));
    // Steps over the zeros WriteTo adds after the 6 colour bytes, 1030 bytes in all beyond the
    // base part. Both sides must change together.
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
}

void TBackColorObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBytes(&fColor, sizeof(fColor));
    const UInt8 zeros[kStreamPadding] { };
    stream->WriteBytes(zeros, kStreamPadding);
}

void TBackColorObject::DrawContent(TScalableView* view)
{
    // A copy, because Real2ViewRect converts the rectangle in place and fBounds must keep its page
    // coordinates.
    CLongRect_AC r = fBounds;
    view->Real2ViewRect(r);
    const CRect_AC qd = view->ViewToQD(r);
    RGBForeColor(&fColor);
    PaintRect(&qd);
    // The foreground colour belongs to the port and outlasts this call, so it is put back to black
    // for whatever draws next.
    RGBForeColor(&kBlack);
}

bool TBackColorObject::Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView*)
{
    // Products in single precision, as the inch values are.
    const float r = resolution;
    // The extra half carries the right and bottom edges to the next pixel, so a partly covered one
    // is painted. At 300 dpi, with fX 0.5 and fWidth 2, the left edge is 150 and the right is
    // 750.5, rounded to 751.
    const CRect_AC rect(nearest(r * fX), nearest(r * fY), nearest(0.5 + r * (fX + fWidth)),
                        nearest(0.5 + r * (fY + fHeight)));
    DrawBackground(rect, port);
    return true;
}

void TBackColorObject::Draw4Preview(OpaqueGrafPtr* port)
{
    // Fractions are dropped at each edge: fX 0.33 gives 23.76 and so 23, and with fWidth 1 the
    // right edge is 95.76 and so 95.
    const CRect_AC rect(truncated(72 * fX), truncated(72 * fY), truncated(72 * (fX + fWidth)),
                        truncated(72 * (fY + fHeight)));
    DrawBackground(rect, port);
}

void TBackColorObject::WriteToNew(CStream_AC* stream)
{
    CBackColorDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

void TBackColorObject::DrawBackground(CRect_AC rect, OpaqueGrafPtr* port)
{
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    RGBForeColor(&fColor);
    PaintRect(&rect);
    // Must come before the old port is restored, since RGBForeColor acts on the current port;
    // afterwards it would recolour the caller's port and leave this one in fColor.
    RGBForeColor(&kBlack);
    SetGWorld(savedPort, savedDevice);
}

void TBackColorObject::Get(CBackColorDesc* desc) const
{
    // Zeroes the 256 reserved bytes as well, so equal objects do not differ there when written.
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    desc->color = fColor;
    desc->notp = fNotpFlag;
}

void TBackColorObject::Set(const CBackColorDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fColor = desc->color;
    fNotpFlag = desc->notp;
}

void TBackColorObject::SetObjectSettings(TView* owner)
{
    TLayoutObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TBackColorSettingsWindow>(TBackColorSettingsWindow::kViewID, owner);
    if (!window)
        return;
    window->SetBackColorObject(this);
    window->Open();
}
