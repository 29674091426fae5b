#pragma once
// TCopyToSpoolerWindow (view resource 1396, 'ctsw'): copies the graphics
// library's categories into the spooler folder, or makes their caches, for
// the category chosen in the pop-up (view 1352 placed in 'clus') or for all
// of them. Buttons 'coca' (copy the category), 'coal' (copy all), 'crca'
// (caches of the category), 'cral' (caches of all); 'warn' asks before an
// existing copy or cache is replaced; 'arrw' turns and 'name' shows the
// graphic while one runs; 'ok  ' closes the window, which stores 'warn'
// into the graphics-folder preferences.

#include "framework/Window.h"

class TCopyToSpoolerWindow : public TWindow {
public:
    static constexpr short kViewID = 1396;

    TCopyToSpoolerWindow() = default;
    TCopyToSpoolerWindow(const TCopyToSpoolerWindow&) = default;
    ~TCopyToSpoolerWindow() override;
    TCopyToSpoolerWindow* Clone() const override { return new TCopyToSpoolerWindow(*this); }

    // Places the category pop-up view and sets 'warn' from the preferences.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    // Runs the event `which` ('coca', 'coal', 'crca', 'cral'); false when the
    // operator stopped it.
    bool Run(IDType which);
};
