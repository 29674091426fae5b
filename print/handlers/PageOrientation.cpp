/*
 * Answers a turned copy when the page's shape does not fit the wanted orientation, else the page
 * itself, so a caller compares the pointers to learn whether it now has two pages to free.
 */
#include "print/handlers/PageOrientation.h"

#include "foundation/DateUtilities.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

namespace {

constexpr short kLandscape = 1;
constexpr short kPortrait = 2;

} // namespace

GWorldPtr PageTurnedToOrientation(GWorldPtr page, short orientation, short rotation)
{
    if (!page)
        return page;
    Rect bounds {};
    GetPortBounds(page, &bounds);
    const bool landscape = isLandscape(bounds);
    if (!((landscape && orientation == kPortrait) || (!landscape && orientation == kLandscape)))
        return page;
    // A Rect lists top, left, bottom, right, so a page 1800 wide and 1200 high gets bounds 1200
    // wide and 1800 high.
    Rect turned { 0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top) };
    GWorldPtr newPage = myNewGWorld(&turned);
    if (!newPage)
        return page;
    if (!rotateImage90Degrees(rotation, page, newPage)) {
        // The caller gets the old page back and would never see this one, so it is freed here.
        myDisposeGWorld(newPage, false);
        return page;
    }
    progressImage(newPage);
    return newPage;
}
