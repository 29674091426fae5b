#include "layout/TSettingsWindow.h"

#include "layout/TLayoutView.h"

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
    SetFrame(CLongRect_AC(screen.right - size.h, screen.top + kTopMargin, screen.right, screen.top + kTopMargin + size.v),
             false);
    fOwnerView = nullptr;
}

void TSettingsWindow::AttachToOwner(TView* owner)
{
    if (auto* layoutView = dynamic_cast<TLayoutView*>(owner))
        layoutView->SetCurrentObjectSettingsWindow(this);
    SetOwnerView(owner);
}

IDType TSettingsWindow::SourceIdentifier(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}
