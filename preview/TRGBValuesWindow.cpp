#include "preview/TRGBValuesWindow.h"

#include "foundation/FreeScreenArea.h"
#include "preview/TPreviewImageWindow.h"

#include "framework/ViewResources.h"

#include <algorithm>

namespace {

constexpr long kRightOfPreviewLeft = 3;
constexpr long kAbovePreviewBottom = 5;

} // namespace

// The view resource aligns the window with the bottom left corner of the
// screen (its left at 0, its bottom 1 above the screen's). The offset moves
// it to the bottom left corner of the part of the preview window that the
// screen shows, 3 pixels in and 5 up: beside the picture, clear of the
// window's row of controls along its top and of the print toolbar below that
// row. Without a shown preview window it stays in the screen's corner.
CPoint_AC TRGBValuesWindow::GetOffset()
{
    const CLongRect_AC screen = GetScreenRect();
    long left = 0;
    long bottom = screen.bottom;
    if (TWindow* preview = FindWindowWithIdentifier(kPreviewWindowIdentifier); preview && preview->IsShown()) {
        const CLongRect_AC frame = preview->GetFrame();
        left = frame.left;
        bottom = std::min(frame.bottom, screen.bottom);
    }
    return CPoint_AC(short(left + kRightOfPreviewLeft), short(bottom - kAbovePreviewBottom - (screen.bottom - 1)));
}

TRGBValuesWindow* FindOpenRGBValuesWindow()
{
    auto* window = dynamic_cast<TRGBValuesWindow*>(FindWindowWithIdentifier(kRGBValuesWindowIdentifier));
    return window && window->IsShown() ? window : nullptr;
}

TRGBValuesWindow* OpenRGBValuesWindow()
{
    auto* window = dynamic_cast<TRGBValuesWindow*>(FindWindowWithIdentifier(kRGBValuesWindowIdentifier));
    if (!window) {
        TWindow* made = NewTemplateWindow(kRGBValuesWindowID, nullptr);
        window = dynamic_cast<TRGBValuesWindow*>(made);
        if (!window) {
            if (made)
                made->Close();
            return nullptr;
        }
    }
    // Its corner by the picture, unless a floating window already lies
    // there (a toolbar tall enough to reach down to it): then the nearest
    // place clear of them.
    if (!window->IsShown())
        window->SetFrame(FrameClearOfFloatingWindows(*window), false);
    window->Open();
    return window;
}
