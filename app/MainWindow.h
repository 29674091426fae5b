#pragma once
// The main control window (view resource 1000): the application's home
// screen between sittings. Its title names the product and the input source,
// 'vers' shows the software version, and its buttons and pop-up menus start
// sittings, open images, run batch jobs, open the utilities window, show the
// about box and quit. Made once by start-up command 1311 and kept in the
// application's fMainWindow; hidden while another working window is in front.
//
// TQuinteloPicture is the maker's logo: a 'PICT' resource rendered once into
// an offscreen of the view's size, drawn through a mask made from it so that
// the logo's white background lets the window show through.

#include "framework/DrawnViews.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

class TMainWindow : public TWindow {
public:
    TMainWindow();
    TMainWindow(const TMainWindow& other) = default;
    ~TMainWindow() override = default;
    TMainWindow* Clone() const override { return new TMainWindow(*this); }

    bool DoIdle(IdlePhase phase) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Escape quits through the application's command 36.
    void DoKeyEvent(TToolboxEvent* event) override;
    // Sets the title and the version line.
    void DoPostCreate(TDocument* itsDocument) override;
    // The close box asks to quit (command 36, with its checks); the window
    // itself stays until the application ends.
    void Close() override;
    // Activated: focused and erased, so that it is drawn afresh.
    void Activate(bool entering) override;

    // The title by the input type of the input preferences.
    void UpdateTitle();
    // 'stsi' and item 3 of 'pop2': the memory-card sitting for input type 1,
    // otherwise the sitting start.
    void doStartSittingSwitch();
    // Item 4 of 'pop2': the start that copies a memory card.
    void DoCardSittingItem();
};

class TQuinteloPicture : public TPicture {
public:
    TQuinteloPicture() = default;
    // A copy renders its own offscreen in its own DoPostCreate.
    TQuinteloPicture(const TQuinteloPicture& other);
    ~TQuinteloPicture() override;
    TQuinteloPicture* Clone() const override { return new TQuinteloPicture(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;

    // The rendered logo (null before DoPostCreate or without the picture).
    GWorldPtr GetRenderedWorld() const { return fWorld; }

private:
    GWorldPtr fWorld { nullptr };
};

// The title for an input type: "Quintelo VORL-X", with " [Input: …]" for
// every type but 14.
CStr255_AC MainWindowTitleForInputType(short inputType);

// Builds view resource 1000, opens and draws it; null (logged) when the
// resource cannot be built.
TWindow* CreateMainWindow();

void RegisterMainWindowClasses();
