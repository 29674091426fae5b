#pragma once
// TPickOverlayWindow (view resource 1130): asks which of several graphics of
// the drag-and-drop page the operator wants to change. Its popup 'pick'
// lists the graphics' file names, its picture 'pict' shows the graphic of
// the chosen item; 'ok  ' and 'canc' end the question.
//
// Main thread only.

#include "framework/Window.h"

#include <vector>

class TOverlayView;

inline constexpr short kPickOverlayWindowResource = 1130;

class TPickOverlayWindow : public TWindow {
public:
    TPickOverlayWindow() = default;
    TPickOverlayWindow(const TPickOverlayWindow&) = default;
    TPickOverlayWindow* Clone() const override { return new TPickOverlayWindow(*this); }

    // The window's own handling; a posed window ends with 'ok  ' or 'canc';
    // a choice in 'pick' shows that graphic in 'pict'.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Keeps the candidates (not owned), lists their file names in 'pick' in
    // that order and shows the first one's graphic.
    void SetAttributes(const std::vector<TOverlayView*>& overlays);
    // The candidate of the item chosen in 'pick', else null.
    TOverlayView* GetChosenOverlay() const;

private:
    // Shows the graphic of candidate `item` (1-based) in 'pict'.
    void ShowOverlay(short item);

    std::vector<TOverlayView*> fOverlays; // not owned
};

// Poses window 1130 over `overlays`: the one chosen when the operator
// answered 'ok  ', else null.
TOverlayView* ChooseOverlayToChange(const std::vector<TOverlayView*>& overlays);

extern const char* const ClassName_TPickOverlayWindow;
TView* _DefaultConstructor_TPickOverlayWindow();
