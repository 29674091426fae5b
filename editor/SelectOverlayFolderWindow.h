#pragma once
// The graphics-folder window ('slow', view resource 1123) beside the preview
// window: a category pop-up 'fold' and the first graphics of the category as
// thumbnails ('pi01', 'pi02' ...) with their names ('st01', 'st02' ...);
// choosing a category shows its graphics and makes it the current category.
// And the prompt that printing poses before templates whose file overlays
// follow the current category (view resource 1124).

#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"
#include "framework/View.h"

#include <vector>

class TBehavior;

inline constexpr short kSelectOverlayFolderWindowID = 1123;
inline constexpr short kOverlayCategoryPromptID = 1124;

// Shows the graphics of the pop-up's category in its picture views and
// their names in its texts, with a hover label per graphic.
class TSelectOverlayFolderView : public TView {
public:
    TSelectOverlayFolderView() = default;
    // The copy adds its own hover labels when it shows a category.
    TSelectOverlayFolderView(const TSelectOverlayFolderView& other);
    TSelectOverlayFolderView& operator=(const TSelectOverlayFolderView&) = delete;
    ~TSelectOverlayFolderView() override;
    TSelectOverlayFolderView* Clone() const override { return new TSelectOverlayFolderView(*this); }

    // Rebuilds the category menu, makes the preference's category the
    // current one, selects it and shows its graphics.
    void DoPostCreate(TDocument* itsDocument) override;
    // A category chosen in 'fold' is shown; every event goes on.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The first graphics of `category`, one for each picture view 'pi0'n.
    void CreatePreviewForFolder(TemplatePascalStr<32> category);

private:
    void RemoveBalloons();
    std::vector<TBehavior*> fBalloonList;
};

class TSelectOverlayFolderWindow : public TAlignWindow {
public:
    TSelectOverlayFolderWindow() = default;
    TSelectOverlayFolderWindow(const TSelectOverlayFolderWindow&) = default;
    TSelectOverlayFolderWindow* Clone() const override { return new TSelectOverlayFolderWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // A category chosen in 'fold' becomes the current category.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The category prompt's window: 'ok  ' and 'canc' end it.
class TOverlayCategoryPromptWindow : public TWindow {
public:
    TOverlayCategoryPromptWindow()
        : TWindow(WindowKind::modal)
    {
    }
    TOverlayCategoryPromptWindow(const TOverlayCategoryPromptWindow&) = default;
    TOverlayCategoryPromptWindow* Clone() const override { return new TOverlayCategoryPromptWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The graphics-folder window (not opened) with the category pop-up view
// (1352) at its top-left corner; null when it cannot be built.
TWindow* CreateSelectOverlayFolderWindow();

// Asks for the category of the graphics that follow the current category
// before a print: true when the operator confirmed one with OK (it is then
// the current category). It starts on the category the graphics-folder
// window shows when that window exists, else on the preference's. Each
// choice in the prompt's pop-up already becomes the current category, so a
// cancel leaves the one last browsed.
bool promptForOverlayCategoryBeforePrinting();

void RegisterSelectOverlayFolderClasses();
