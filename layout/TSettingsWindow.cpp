#include "layout/TSettingsWindow.h"

#include "layout/TLayoutView.h"

#include "foundation/FreeScreenArea.h"

#include "base/CStr255_AC.h"
#include "framework/ColorPicker.h"
#include "framework/Menus.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

TSettingsWindow::~TSettingsWindow()
{
    // Only when the view still holds this window: a newer settings window it
    // holds stays registered.
    auto* layoutView = dynamic_cast<TLayoutView*>(fOwnerView);
    if (layoutView && layoutView->GetObjectSettingsWindow() == this)
        layoutView->SetCurrentObjectSettingsWindow(nullptr);
}

void TSettingsWindow::DoPostCreate(TDocument* itsDocument)
{
    TFloatWindow::DoPostCreate(itsDocument);
    const CLongRect_AC screen = GetScreenRect();
    const CLongPoint_AC size = GetSize();
    // Never under the application's menu bar where that runs along the
    // screen's top: the window's title and first controls stay within reach.
    const long top = screen.top + std::max<long>(kTopMargin, ApplicationMenuBarInset(screen.left, screen.top));
    SetFrame(CLongRect_AC(screen.right - size.h, top, screen.right, top + size.v), false);
    // Nor with its title bar under the menu bar, nor over the controls of the
    // floating windows shown (the page and object info, the object list).
    SetFrame(FrameClearOfFloatingWindows(*this), false);
    fOwnerView = nullptr;
}

void TSettingsWindow::AttachToOwner(TView* owner)
{
    if (auto* layoutView = dynamic_cast<TLayoutView*>(owner))
        layoutView->SetCurrentObjectSettingsWindow(this);
    SetOwnerView(owner);
}

void TSettingsWindow::PaintSwatch(IDType swatch, const RGBColor& colour)
{
    TView* view = FindSubView(swatch);
    if (!view)
        return;
    const Rect r = view->GetFrameInWindow().ToRect();
    RGBForeColor(&colour);
    PaintRect(&r);
    ForeColor(blackColor);
}

bool TSettingsWindow::PickSwatchColour(RGBColor& colour, TEventHandler* source)
{
    constexpr Point kPickerPlace { 100, 100 };
    RGBColor picked = colour;
    if (!GetColor(kPickerPlace, CStr255_AC("Pick color").Data(), &colour, &picked))
        return false;
    colour = picked;
    if (auto* swatch = dynamic_cast<TView*>(source))
        swatch->ForceRedraw();
    return true;
}

IDType TSettingsWindow::SourceIdentifier(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}
