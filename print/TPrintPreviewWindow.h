#pragma once
// Showing a rendered page or an image before (or instead of) printing.
//
// DoPrintPreview is the one way every preview path shows a picture: full
// screen in the modal single-picture preview window. TPrintPreviewWindow is
// a floating window that draws one offscreen fitted into itself; while it is
// open the application's other floating windows are hidden, and it closes on
// a click or on Return, Enter or Escape. TChoosePictureWindow lets the
// operator choose one picture among cells that each carry a check box: its
// buttons end its modal pose, and turning one cell's box on turns the
// others off.

#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

#include <memory>

class TImageFileObject;
class THiddenFloatingWindows;

// Shows `offscreen` full screen and takes it (the preview frees it): 102 when
// the operator ended the preview with 'kill', else 0. Without an offscreen
// pending keystrokes are discarded and the answer is 0. The flag and the
// title are not used.
short DoPrintPreview(GWorldPtr offscreen, bool mode, const CStr255_AC& title, TImageFileObject* image);

class TPrintPreviewWindow : public TAlignWindow {
public:
    TPrintPreviewWindow();
    TPrintPreviewWindow(const TPrintPreviewWindow& other);
    ~TPrintPreviewWindow() override; // shows the hidden windows again, frees the offscreen
    TPrintPreviewWindow* Clone() const override { return new TPrintPreviewWindow(*this); }

    // The offscreen to show; the window owns it from now on. Must be given
    // before the window is drawn.
    void SetDrawOffscreen(GWorldPtr offscreen);
    GWorldPtr GetDrawOffscreen() const { return fDrawOffscreen; }

    // Shows the floating windows hidden at opening again (not those closed
    // meanwhile), disposes the offscreen and closes the window.
    void DoCloseThisWindow();

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Return, Enter and Escape close the window; other keys go on.
    void DoKeyEvent(TToolboxEvent* event) override;
    // Enables nothing.
    void DoSetupMenus() override;
    // Hides every visible floating window.
    void DoPostCreate(TDocument* itsDocument) override;
    // The offscreen fitted into the window, centred, framed in black.
    void Draw(const CLongRect_AC& area) override;
    // A click posts a Return, which closes the window.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    std::unique_ptr<THiddenFloatingWindows> fHiddenWindows;
    GWorldPtr fDrawOffscreen { nullptr };
    bool fSetUp { false };
};

class TChoosePictureWindow : public TWindow {
public:
    TChoosePictureWindow() = default;
    TChoosePictureWindow(const TChoosePictureWindow&) = default;
    TChoosePictureWindow* Clone() const override { return new TChoosePictureWindow(*this); }

    // A button of the window ends its pose with its identifier; a check box
    // turned on in a cell of the view 'view' turns off every other cell's
    // box ('mrk0' + the cell's image number).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The check box identifiers of the cells: 'mrk0' + the image number.
inline constexpr IDType kChoosePictureBoxBase = MakeOSType("mrk0");
inline constexpr IDType kChoosePictureCellsID = MakeOSType("view");

// Registers TPrintPreviewWindow and TChoosePictureWindow for view resources.
void RegisterPrintPreviewClasses();
