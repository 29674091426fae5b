#pragma once
// The modal window that edits how a sitting folder is named (view resource
// 1263): the typed name ('rad1', group 'vue1'), the composed name of a text,
// today's date and the location id ('rad2', group 'vue2', example 'eg.2'),
// or today's date ('rad3', group 'vue4'). Only GetSettings writes the
// start-sitting preferences.

#include "framework/Window.h"

#include "base/Geometry.h"

inline constexpr short kCustomFolderNameWindowID = 1263;

class TCustomFolderNameWindow : public TWindow {
public:
    TCustomFolderNameWindow() = default;
    TCustomFolderNameWindow(const TCustomFolderNameWindow&) = default;
    ~TCustomFolderNameWindow() override = default;
    TCustomFolderNameWindow* Clone() const override { return new TCustomFolderNameWindow(*this); }

    bool DoIdle(IdlePhase phase) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void Activate(bool entering) override;

    void SetSettings();
    void GetSettings();
    void SetViews();
    // The composed name as the views compose it, not cut.
    void ShowExample();

private:
    CLongPoint_AC fGroupPlace { 8, 16 };
};

// Registers the window class for view resources.
void RegisterCustomFolderNameWindowClass();
