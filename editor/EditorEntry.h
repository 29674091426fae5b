#pragma once
// How the layout editor is entered: the node (view 1106) and template
// (view 1118) entry dialogs, a new layout of a size asked for in the page
// size dialog (1101), and an existing layout file chosen in the open-file
// dialog, each in a design window (TDesignWindow). Layout kinds are the
// files' types: 'tmpl' templates, 'trpr' nodes, 'tmp2' chroma-key templates.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "framework/Window.h"

// The entry dialogs: modal windows whose buttons dismiss them with their own
// identifier.
class TEditorEntryDialog : public TWindow {
public:
    TEditorEntryDialog();
    TEditorEntryDialog(const TEditorEntryDialog&) = default;
    TEditorEntryDialog* Clone() const override { return new TEditorEntryDialog(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

inline constexpr short kNodeEntryDialogID = 1106;
inline constexpr short kTemplateEntryDialogID = 1118;
inline constexpr short kLoadingProgressWindowID = 9003;

// The node dialog: 'canc' nothing, 'crnw' a new node, anything else an
// existing node.
void GoToNodeWindow();
// The template dialog: 'crnw' and 'crtm' a new template or chroma-key
// template, 'opex' an existing template, 'crtn' the thumbnails of every
// template; anything else nothing.
void GoToTemplateWindow();

// Asks for the page size (5 x 7 inches for a node, 10 x 8 otherwise) and
// opens an empty, untitled design window of that size at 72 dpi; a cancelled
// size dialog opens nothing.
void CreateNewLayout(unsigned long kind);

// Opens the file in a new design window. A template or node is looked for in
// the templates or nodes folder under its name, wherever the FSSpec points.
// A missing file shows message 3 of list 4600 and throws the silent failure
// (error 0); no window is made. When reading fails the window is closed
// again, the progress window stopped and the file closed before the reader's
// error is raised. The editor's commands 1334 (fit the page) and 7777
// (redraw) are posted to the layout view.
void gotoTemplateEditor(unsigned long kind, FSSpec file, TWindow* returnWindow);

// Lets the operator choose a template or node in the open-file dialog (in
// the templates or nodes folder) and opens it; a cancel does nothing.
// Chroma-key templates are chosen in their own picker, which is not part of
// the editor here: nothing happens for them.
void EditExistingLayout(unsigned long kind);

void RegisterEditorEntryClasses();
