#include "preview/TRGBValuesWindow.h"

#include "prefs/PreviewWindowHeights.h"

#include "framework/ViewResources.h"

namespace {

// Just below the thumbnail strip.
constexpr short kBelowThumbnailStrip = 41;
constexpr short kRightOfAlignment = 3;

} // namespace

CPoint_AC TRGBValuesWindow::GetOffset()
{
    return CPoint_AC(kRightOfAlignment, short(getThumbNailWindowHeight() + kBelowThumbnailStrip));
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
    window->Open();
    return window;
}
