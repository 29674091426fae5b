#pragma once
// The framework's About window (contents: view resource 1015) with two link
// texts, 'url1' and 'url2', whose text is an address that a click opens.

#include "framework/Controls.h"
#include "framework/Window.h"

class TAboutWindow : public TWindow {
public:
    TAboutWindow() = default;
    TAboutWindow(const TAboutWindow&) = default;
    TAboutWindow* Clone() const override { return new TAboutWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// A link text: a static text whose click sends mClick up the view chain.
class TAboutLinkText : public TStaticText {
public:
    TAboutLinkText() = default;
    TAboutLinkText(const TAboutLinkText&) = default;
    TAboutLinkText* Clone() const override { return new TAboutLinkText(*this); }

    bool TakesMouseDowns() const override { return true; }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

// Registers TAboutWindow and TAboutLinkText by class name for view resources.
void RegisterAboutWindowClass();
