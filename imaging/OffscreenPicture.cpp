/*
 * Shows an offscreen world fitted into a view's extent, keeping it in a shared holder that can
 * dispose of it when the last reference goes. SetOffscreen gives up the old world, stores the new
 * one and forces a redraw; both Draw methods take their target from FittedRect. One copies the
 * world directly, or through a resampled copy when enlarging on screen; the other hands it to
 * simpleDraw. Double-clicks are passed on to an enclosing view with a particular identifier.
 */
#include "imaging/OffscreenPicture.h"

#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "foundation/CropGeometry.h"
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"

// The destructor disposes of the world only if `dispose` was set; otherwise the world outlives its
// holder. The flag sits here so that whichever reference goes last acts on it.
struct TOffscreenPicture::SharedWorld {
    explicit SharedWorld(GWorldPtr w)
        : world(w)
    {
    }
    ~SharedWorld()
    {
        if (dispose && world)
            myDisposeGWorld(world, true);
    }
    // Two holders of one world could dispose of it twice.
    SharedWorld(const SharedWorld&) = delete;
    SharedWorld& operator=(const SharedWorld&) = delete;

    GWorldPtr world;
    bool dispose { false };
};

std::shared_ptr<TOffscreenPicture::SharedWorld> TOffscreenPicture::Share(GWorldPtr world)
{
    return world ? std::make_shared<SharedWorld>(world) : nullptr;
}

TOffscreenPicture::~TOffscreenPicture()
{
    DisposeOffscreen();
}

// Returns null once the world is given up, or the world still held when fDisposeOffscreen is
// false. Setting the flag disposes of nothing by itself: the world goes with its last share.
GWorldPtr TOffscreenPicture::DisposeOffscreen()
{
    if (fDisposeOffscreen) {
        if (fOffscreenShare)
            fOffscreenShare->dispose = true;
        fOffscreenShare.reset();
        fOffscreen = nullptr;
    }
    ReleaseScaledCopy();
    return fOffscreen;
}

void TOffscreenPicture::ReleaseScaledCopy()
{
    fScaledShare.reset();
    fScaledCopy = nullptr;
}

void TOffscreenPicture::SetOffscreen(GWorldPtr world)
{
    DisposeOffscreen();
    fOffscreen = world;
    fOffscreenShare = Share(world);
    ForceRedraw();
}

CLongRect_AC TOffscreenPicture::FittedRect() const
{
    if (!fOffscreen)
        return CLongRect_AC();
    Rect bounds;
    GetPortBounds(fOffscreen, &bounds);
    const CLongRect_AC extent = GetExtent();
    const CRect_AC container(0, 0, short(extent.Width()), short(extent.Height()));
    const CRect_AC image(0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top));
    if (container.IsEmpty() || image.IsEmpty())
        return CLongRect_AC();
    const CRect_AC fitted = CalculateMaximumRect(container, image, true);
    return CLongRect_AC(fitted.left, fitted.top, fitted.right, fitted.bottom);
}

void TOffscreenPicture::Draw(const CLongRect_AC&)
{
    if (!Focus())
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    if (!fOffscreen)
        return;
    const CLongRect_AC dst = FittedRect();
    if (dst.IsEmpty())
        return;
    Rect src;
    GetPortBounds(fOffscreen, &src);
    Rect dstRect = dst.ToRect();
    WindowPtr port = savedPort;
    // One larger side is enough: a 400 x 300 target for a 200 x 150 world enlarges. Printing skips
    // the resampling.
    const bool enlarging = dst.Width() > src.right - src.left || dst.Height() > src.bottom - src.top;
    if (!fDrawForPrinting && enlarging) {
        // A fresh enlarged copy at every such draw, kept until the next one.
        ReleaseScaledCopy();
        // Rect runs top, left, bottom, right, so height comes first: 400 x 300 gives {0, 0, 300,
        // 400}.
        Rect dst0 { 0, 0, short(dst.Height()), short(dst.Width()) };
        fScaledCopy = myNewGWorld(&dst0);
        fScaledShare = Share(fScaledCopy);
        // Set at once, so ReleaseScaledCopy disposes of this copy when it drops the last share.
        if (fScaledShare)
            fScaledShare->dispose = true;
        if (fScaledCopy) {
            protectTheGworld(fScaledCopy);
            betterResizeGworldToGworld(fOffscreen, src, fScaledCopy, dst0, 2, false);
            SetGWorld(savedPort, savedDevice);
            CopyWorldBits(fScaledCopy, port, &dstRect);
        }
        SetGWorld(savedPort, savedDevice);
        return;
    }
    CopyWorldBits(fOffscreen, port, &dstRect);
    SetGWorld(savedPort, savedDevice);
}

void TOffscreenPicture::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    TView* cell = GetSuperView();
    if (!event || event->GetClickCount() < 2 || !cell || cell->GetIdentifier() != MakeOSType("ckvw"))
        return;
    // Converted in a copy, leaving the caller's point in this view's coordinates.
    CLongPoint_AC inCell = where;
    LocalToSuper(inCell);
    cell->DoMouseCommand(inCell, event, hysteresis);
}

// Draws into whatever port is current, without calling Focus, and makes no scaled copy even when
// enlarging.
void TFramedOffscreenPicture::Draw(const CLongRect_AC&)
{
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    if (!fOffscreen)
        return;
    const CLongRect_AC dst = FittedRect();
    if (dst.IsEmpty())
        return;
    Rect src;
    GetPortBounds(fOffscreen, &src);
    simpleDraw(fOffscreen, CRect_AC(src.left, src.top, src.right, src.bottom),
               CRect_AC(short(dst.left), short(dst.top), short(dst.right), short(dst.bottom)));
    SetGWorld(savedPort, savedDevice);
}

void RegisterOffscreenPictureClasses()
{
    RegisterViewClass<TOffscreenPicture>("TOffscreenPicture");
    RegisterViewClass<TFramedOffscreenPicture>("TFramedOffscreenPicture");
}
