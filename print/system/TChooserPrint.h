#pragma once
// The page image on its way to a printer of the operating system (printer
// type 8): the view the system print handler prints, which draws the image
// it is given scaled to the printable page, and the fitting rules.

#include "framework/View.h"

#include "graphics/QDTypes.h"

// The preview window's print view (view resource 1009). It owns the image
// from SetOffScreen until it has drawn it once; drawing disposes of it, so a
// second draw prints nothing.
class TChooserPrint : public TView {
public:
    TChooserPrint() = default;
    TChooserPrint(const TChooserPrint& other); // without the image
    ~TChooserPrint() override;

    TChooserPrint* Clone() const override;

    // Hands the image to the view (an image it held before is disposed of).
    void SetOffScreen(GWorldPtr image);
    GWorldPtr GetOffScreen() const { return offScreen; }

    // Draws the image into the current (printer) port, scaled to its
    // rectangle, at the image resolution of the system printer's canvas (142
    // dots per inch for any other printer type), then disposes of it.
    void Draw(const CLongRect_AC& area) override;

private:
    GWorldPtr offScreen { nullptr };
};

// Replaces `pageRect` by the rectangle, relative to the page's top left
// corner, into which an image of `imageRect` at the image resolutions is
// drawn on a page of the printer resolutions: its size in printer dots,
// centred when it fits, else scaled down to fit, proportions kept, and
// centred. Answers 1.
short computeAdjustedRect(const Rect& imageRect, Rect& pageRect, short imageResV, short imageResH,
                          short printerResV, short printerResH);

// Sets `pageRect` as computeAdjustedRect does and answers the image to draw:
// with matchOrientation, an image whose orientation differs from the page's
// is turned into a new world (the caller disposes of it); otherwise, or
// when the turn fails, the image itself. Null for a null image.
GWorldPtr rescaleImageForChooserPrinting(GWorldPtr image, short imageRes, Rect& pageRect, short printerRes,
                                         bool matchOrientation);

// Test seam: the function that turns the image (rotateImage90Degrees unless set).
using ChooserImageTurner = bool (*)(short direction, GWorldPtr src, GWorldPtr dst);
void setChooserImageTurner(ChooserImageTurner turner);
