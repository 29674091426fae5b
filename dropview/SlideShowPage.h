#pragma once
// One page of the slide show: TSlideShowMainView ('ssvw', view 1030) holds a
// 32-bit offscreen of its own size and a grid of rows x cols cells
// (TSlideShowView, view 1609, 'ima0', 'ima1', ... left to right, top to
// bottom). Each cell fetches its image from the input handler at the size
// the slide-show preferences ask for (or keyed into the chroma-key preview
// template), fits it into the cell, paints its frame and prints the
// preferences' text stamps over it, all into the page offscreen; the view
// shows the offscreen.
//
// The same page serves the full-screen print preview (SetPreview,
// SetCurrentOffscreen): its cells take finished offscreens and a click on
// them ends nothing.
//
// Ownership: a cell disposes every image it is given; the page disposes its
// offscreen unless SetDisposeOffscreen(false) (a monitor window took it).
//
// Main thread only.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "files/Files.h"
#include "framework/View.h"
#include "graphics/QDTypes.h"

class TImageFileObject;
class TWindow;
struct tMonitorStamp;

inline constexpr IDType kSlideShowMainViewID = MakeOSType("ssvw");
inline constexpr short kSlideShowMainViewResource = 1030;
inline constexpr short kSlideShowCellResource = 1609;
inline constexpr short kSlideShowCellMargin = 5;

// The background of the print-preview use (black).
extern CRGBColor_AC grayColor;

// A cell's texts, by stamp type: [0] empty, [1] date, [2] time, [3] file
// name, [4] folder name, [5] package name (1,536 bytes).
struct TSlideShowViewInfo {
    Str255 text[6] {};
};
static_assert(sizeof(TSlideShowViewInfo) == 1536);

// A zero-filled record, null when memory is short; the caller frees it.
TSlideShowViewInfo* NewSlideShowViewInfoPtr();
// The texts of `image`: the sitting's date and time, the file's name, its
// folder's name and the current package; null for a null image.
TSlideShowViewInfo* CreateSlideViewInfo(TImageFileObject* image);
// Paints `rect` of `world` in `colour`; black foreground and the previous
// world afterwards.
void PaintFrame(GWorldPtr world, CRect_AC rect, CRGBColor_AC colour);

class TSlideShowMainView : public TView {
public:
    TSlideShowMainView() = default;
    TSlideShowMainView(const TSlideShowMainView& other);
    ~TSlideShowMainView() override;
    TSlideShowMainView* Clone() const override { return new TSlideShowMainView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoSetupMenus() override { }
    bool DoIdle(IdlePhase phase) override;
    void Draw(const CLongRect_AC& area) override;

    // The offscreen (once) and the cells; rows and cols below 1 count as 1.
    void Setup(short rows, short cols);
    void SetCurrentImage(short image);
    short GetCurrentImage() const { return fCurrentImage; }
    // Fills the cells with the next images; answers the new current image
    // (0 when nothing was built).
    short NextPage();
    // The print preview's one or two finished pictures in 'ima0' and 'ima1';
    // the cells take them.
    void SetCurrentOffscreen(GWorldPtr first, GWorldPtr second, TImageFileObject* firstFile,
                             TImageFileObject* secondFile);
    void SetPreview(bool preview) { fPreview = preview; }
    bool IsPreview() const { return fPreview; }
    void SetDisposeOffscreen(bool dispose) { fDisposeOffscreen = dispose; }
    GWorldPtr GetOffscreen() const { return fOffscreen; }
    short GetRows() const { return fRows; }
    short GetCols() const { return fCols; }

private:
    short fCurrentImage { 0 };
    bool fMarkedOnly { false };
    short fRows { 1 };
    short fCols { 1 };
    GWorldPtr fOffscreen { nullptr };
    UInt32 fLastPageTime { 0 };
    bool fPreview { false };
    bool fDisposeOffscreen { true };
};

class TSlideShowView : public TView {
public:
    TSlideShowView() = default;
    TSlideShowView(const TSlideShowView& other);
    ~TSlideShowView() override;
    TSlideShowView* Clone() const override { return new TSlideShowView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // Ends the show (at once, or when the page being built is done).
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Image `imageNumber` of the sitting drawn into `page`; the cell's frame,
    // the zero rectangle when the number is beyond the images.
    CRect_AC DisplayImage(short imageNumber, GWorldPtr page);
    // `image` fitted into the cell of `page`, framed and stamped; disposes
    // the image. The cell's frame.
    CRect_AC DrawImage(GWorldPtr image, GWorldPtr page);
    // One stamp on the current world, along the cell or along `imageRect`.
    void DrawStamp(const tMonitorStamp* stamp, const CRect_AC& imageRect, CStr255_AC text);
    // Stops the show, closes the slide window and, with jumpToLastSlide,
    // shows the cell's image in the preview window: only for a slide window.
    // The image is found by its file where it stands now; one that has left
    // the sitting is not replaced by the image at its old place: the
    // operator is told.
    void CloseAndJumpToImageNumber();

    const TSlideShowViewInfo& GetDrawInfo() const { return fDrawInfo; }
    void SetDrawInfo(const TSlideShowViewInfo* info);
    short GetImageNumber() const { return fImageNumber; }

private:
    GWorldPtr ChromaKeyPreview(short imageNumber, TImageFileObject* image);
    bool InPreviewPage() const;

    short fImageNumber { 0 }; // where the image stood when it was shown
    FSSpec fImageFile {};     // the image shown
    TSlideShowViewInfo fDrawInfo;
    TView* fCKPreviewHolder { nullptr }; // a subview: freed with the cell
};

// The print preview's page: made from view 1030 inside `window` at (0,0),
// laid out as rows x cols cells for a preview, with both pictures (taken);
// null when it cannot be made (the pictures are then freed).
TView* MakePrintPreviewPage(TWindow* window, short rows, short cols, GWorldPtr first, GWorldPtr second,
                            TImageFileObject* firstImage, TImageFileObject* secondImage);
// The page's picture, null for another view.
GWorldPtr PrintPreviewPageOffscreen(TView* page);

void RegisterSlideShowPageClasses();
