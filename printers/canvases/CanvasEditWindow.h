#pragma once
// The canvas editor: a modal dialog (view resource 1093) that changes one
// canvas in place, opened from the print toolbar for the current canvas.
// It edits dpi, print mode, pages, repeat, mirror, grey, sepia and
// old-time photo, and shows the linked template (it cannot change it).
// With 'svpr' on, OK also saves the preferences. Main thread only.

#include "framework/Window.h"

#include "files/Files.h"

struct tNewCanvasSizesVersion14;

inline constexpr short kCanvasEditWindowID = 1093;

// Edits `canvas` modally; the canvas changes only on OK. Nothing for null.
void EditCanvas(tNewCanvasSizesVersion14* canvas);

class TCanvasEditWindow : public TWindow {
public:
    TCanvasEditWindow() = default;
    TCanvasEditWindow(const TCanvasEditWindow&) = default;
    ~TCanvasEditWindow() override = default;
    TCanvasEditWindow* Clone() const override { return new TCanvasEditWindow(*this); }

    // Every event shows the template link and the controls of the print
    // mode as they stand, then goes to the window's own handling.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The link starts without volume and folder.
    void DoPostCreate(TDocument* itsDocument) override;

    FSSpec& TemplateFile() { return fTemplateFile; }
    // 'file' shows the link's name when the file is in the templates folder
    // (the link is re-based there), else the unlinked text.
    void ShowTemplateLink();

private:
    FSSpec fTemplateFile {};
};

void RegisterCanvasEditWindowClass();
