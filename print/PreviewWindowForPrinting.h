#pragma once
// What the print request asks of the sitting's preview window: its mode, the
// image it shows and the chroma-key template it shows. The preview window
// sits above the print request, which also serves the order and checkout
// windows; the preview window derives from this, and the preview layer gives
// the open window at start-up (the application's layer connections).

#include "files/Files.h"
#include "graphics/QDTypes.h"

class TNamedStdPrintHandler;
class TView;

class PreviewWindowForPrinting {
public:
    virtual ~PreviewWindowForPrinting() = default;

    // The window's mode (1-6).
    virtual short GetMode() const = 0;
    // The image a single-image print uses: 1 while the current canvas's
    // template mode is not 1 (unless forced), else the shown image's number;
    // -1 when there is none.
    virtual short GetImageToPrint(bool force) const = 0;
    virtual short GetCurrentImageInOperationsWindow() const = 0;
    // The chroma-key template the window shows.
    virtual const FSSpec& GetTemplateSpec() const = 0;
    // The main view of a mode (modes 1-6), or null.
    virtual TView* GetPreviewMainView(short mode) const = 0;
    // The page of the current canvas rendered from the shown image (the
    // caller owns it), or null; with `chooser`, on the system printer's
    // canvas for printer type 8.
    virtual GWorldPtr GetPrintOffscreen(bool saveToFile, bool flag, bool chooser) = 0;
    // The system printer's print of the current canvas (print commands 177
    // and 178): previewed, saved to a file or printed through the window's
    // system-printer handler. A window without that path prints nothing.
    // True when the print was made (a page went to the system printer);
    // false when it was cancelled or could not be made, which a window
    // that could not even try tells the operator.
    virtual bool DoChooserPrint(bool preview, bool saveToFile, long command);
    // Before a print: the settings the operator gave the shown images (the
    // one-up view's shift and zoom, the keyed nodes' keys) go into their
    // image files, so that the print reads them. A window that shows no
    // such view saves nothing.
    virtual void SaveCurrentImageSettings() { }
    // The window's handler for the system printer, or null.
    virtual TNamedStdPrintHandler* GetSystemPrintHandler() const { return nullptr; }
    // Mode 4: the part of the preview image that the one-up view ('cpic')
    // shows, in preview-image pixels (a processor job crops the image to
    // it). False, `source` untouched, in the other modes or while the view
    // shows no picture.
    virtual bool GetOneUpSourceRect(Rect& source) const
    {
        (void)source;
        return false;
    }

protected:
    PreviewWindowForPrinting() = default;
    PreviewWindowForPrinting(const PreviewWindowForPrinting&) = default;
    PreviewWindowForPrinting& operator=(const PreviewWindowForPrinting&) = default;
};

// The open preview window, or null.
using PreviewWindowForPrintingSource = PreviewWindowForPrinting* (*)();
void setPreviewWindowForPrintingSource(PreviewWindowForPrintingSource source);

// The open preview window, or null (also, logged, while no source is given).
PreviewWindowForPrinting* getPreviewWindowForPrinting();

// A window 'prev' is open and in mode 5 or 6.
bool isNewOneUpMode();

// In modes 3, 5 and 6 the drag-and-drop page of the open preview window
// shows the predefined texts again (after the operator changed them).
void ResetTextsOfPreviewDropPage();

// The drop view of the open preview window in mode 5 or 6 (the sub-view
// 'view' of the window's main view for that mode); null otherwise.
TView* getKeyModeDropView();

// Set while the special package of the return to the main window prints
// (the preview window sets it; its job files are dated by their priority).
extern bool IsSpecialReturnToMainPrinting;
