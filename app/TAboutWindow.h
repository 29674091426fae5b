#pragma once
// The framework's About window (contents: view resource 1015) with two link
// texts, 'url1' and 'url2', whose text is an address that a click opens.

#include "framework/Window.h"

class TAboutWindow : public TWindow {
public:
    TAboutWindow() = default;
    TAboutWindow(const TAboutWindow&) = default;
    TAboutWindow* Clone() const override { return new TAboutWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Registers TAboutWindow by class name for view resources.
void RegisterAboutWindowClass();
