#pragma once
// How the layout editor is entered: the node (view 1106), template (view
// 1118) and chroma-key template (view 1129) entry dialogs, a new layout of a
// size asked for in the page size dialog (1101), and an existing layout file
// chosen in the open-file dialog or, for chroma-key templates, in the
// template picker (2142), each in a design window (TDesignWindow). Layout
// kinds are the files' types: 'tmpl' templates, 'trpr' nodes, 'tmp2'
// chroma-key templates.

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
inline constexpr short kChromaKeyTemplateEntryDialogID = 1129;
inline constexpr short kLoadingProgressWindowID = 9003;

// The node dialog: 'canc' nothing, 'crnw' a new node, anything else an
// existing node.
void GoToNodeWindow();
// The template dialog: 'crnw' and 'crtm' a new template or chroma-key
// template, 'opex' and 'optm' an existing one, 'crtn' the thumbnails of
// every template; anything else nothing.
void GoToTemplateWindow();
// The chroma-key template dialog: 'crnw' a new chroma-key template, 'opex'
// an existing one, 'crtn' the Finder previews of every chroma-key template,
// 'ckut' the template utilities (view 2147) posed until they are done;
// anything else nothing.
void GoToChromaKeyTemplateWindow();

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
// the templates or nodes folder), or a chroma-key template of a category in
// the template picker, and opens it; a cancel does nothing.
void EditExistingLayout(unsigned long kind);

void RegisterEditorEntryClasses();
