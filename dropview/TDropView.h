#pragma once
// TDropView: the drag-and-drop page of the preview window (modes 3, 5 and 6,
// 'view' in view resource 1308). It reads a layout template and shows it as
// live sub-views: every image object becomes an image node 'pict'
// (TDropPreviewImage), overlays become overlay views 'ovly' and texts and
// background colours text views 'text' (TOverlayView), all scaled from
// template points to page pixels by one factor. The page is double-buffered:
// its sub-views compose into one drawing offscreen the size of the page,
// which is copied onto the screen once a drawing pass.
//
// The object list is shared with clones and freed by the last of them (the
// print view's rule); the drawing offscreen and the tool window belong to
// the page that made them: a clone starts without them.
//
// Main thread only.

#include "layout/DropViewPlacing.h"
#include "print/view/TPrintView.h"

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <vector>

class CLongintList_AC;
class TDropPreviewImage;
class TImageFileObject;
class TWindow;

inline constexpr IDType kDropViewID = MakeOSType("view");
inline constexpr IDType kDropNodeViewID = MakeOSType("pict");

// Tool codes the nodes read (GetCurrentTool).
inline constexpr OSType kPointerTool = MakeOSType("mous");
inline constexpr OSType kZoomShiftTool = MakeOSType("zmsh");
inline constexpr OSType kMoveTool = MakeOSType("move");
inline constexpr OSType kZoomTool = MakeOSType("zoom");
inline constexpr OSType kColorAdjustTool = MakeOSType("clad");
inline constexpr OSType kKeyingTool = MakeOSType("keyi");

// The cursor over the page while the RGB values window reads its pixels.
inline constexpr short kPixelReadoutCursorID = 501;

// Set while a view answers the pixel readout (a window's GetCursorID that
// asks the page again finds it set).
extern bool gInGetCursorIDFunction;

class TDropView : public TPrintView, public DropPageForLayout {
public:
    TDropView();
    // The object list shared, every counter copied; no drawing offscreen,
    // no tool window, no auto-fill node.
    TDropView(const TDropView& other);
    TDropView& operator=(const TDropView&) = delete;
    // Closes the tool window, disposes the drawing offscreen; the print
    // view frees the objects with the last owner of the list.
    ~TDropView() override;
    TDropView* Clone() const override { return new TDropView(*this); }

    // The print view's step; with point-and-shoot on, the page follows the
    // sitting's image list.
    void DoPostCreate(TDocument* itsDocument) override;

    // ---- Building --------------------------------------------------------------------------
    // Builds the page from a template: found (with `chromaKeyTemplate` also
    // in the chroma-key category folder), read, framed at 72 dpi, scaled into
    // `maxRect` and each object placed by its tag under the progress window.
    // A missing or unreadable template leaves the page as it was.
    void DrawViews(CRect_AC maxRect, FSSpec templateFile, bool chromaKeyTemplate) override;
    // The same without the progress window and the log line (the chroma-key
    // look-up always).
    void DrawViewsNoProgress(CRect_AC maxRect, FSSpec templateFile);
    // Called on a page that holds a node file's objects: places them on
    // `targetPage` moved by `offset`, turned by `rotation` inside the node,
    // with the node's specs. Always 0.
    short Draw4DragAndDrop(TView* targetPage, CPoint_AC offset, short rotation, bool isColor, bool isMirror,
                           const unsigned char* nodeName, short markedImageNumber, short conversionType) override;
    // A node file read into the page (a nested node's own page).
    bool ReadNodeFile(FSSpec nodeFile) override;
    CList_AC* GetPageObjects() const override { return GetObjectList(); }
    // Deletes every object, empties the list, disposes the drawing offscreen
    // (a hosted page before it is rebuilt); the view stays.
    void CleanUp();

    // ---- Images on the page -----------------------------------------------------------------
    // The first image dropped on a drag-and-drop canvas goes to every other
    // node: nodes laid out like `node` take its pixels, offset and zoom, the
    // others read the image themselves. Once per page.
    void CheckFirstDrag(TDropPreviewImage* node);
    // Editable texts, database fields and stamps show their texts again
    // (`point` is where the page stands: a nested node's top-left corner)
    // and nested nodes theirs; in mode 3 the image of each image object's
    // node becomes the input handler's current file, in object order.
    void ResetEditText(CPoint_AC point) override;
    // The preview window's mode for this page: its own window's, else the
    // open preview window's; 0 without one.
    short GetWindowMode() const;

    // ---- Filling pages (DropPageFilling.cpp) -------------------------------------------------------------
    // Fills page `page` (1-based) from all images or from the marked images
    // of the sitting, as the current canvas says; Command-period asks to stop.
    void LoadPage(short page);
    // Page 1 from the first image; the first drop no longer propagates.
    void FillAsDefault() override;
    // One page on or back; a beep past either end.
    void LoadNextPage() override;
    void LoadPreviousPage() override;
    void SetPageOfImage(long imageNumber) override;
    // Empties every node after alert 1003 answered 1 and returns the page to
    // its first state; any other answer changes nothing.
    void ResetTemplate() override;
    // Empties every node under the progress window; the page keeps its place.
    void ClearTemplate();
    // The image numbers the nodes show, in node order (the caller owns the list).
    CLongintList_AC* GetCurrentImagesUsed() const override;
    // Shows the listed images in the nodes in order, up to the first entry
    // that is not an image of the sitting.
    void SetCurrentImagesUsed(const CLongintList_AC* images) override;
    void SetFirstDragDone() override { fFirstDragDone = 1; }
    // Captured images land in the next (or next empty) node; change 1350 for
    // this page steps it back by one.
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;

    // ---- Queries ---------------------------------------------------------------------------------
    // Sub-views that are neither overlay nor text views.
    short GetNumberNodes() const;
    // Objects of the kind `tag`, those inside nested nodes' files included.
    bool HasCertainObject(OSType tag) const;
    short GetNumberOfCertainObject(OSType tag) const override;
    TView* GetFirstViewOfType(IDType identifier) const override;
    // The first selected node, else null.
    TView* GetSelectedView() const override;
    // The image number shown by the first node that shows one; 0 when none.
    short GetFirstImageFile() override;
    // 'mous', 'zmsh', 'move', 'zoom', 'clad' or 'keyi' (see the .cpp).
    OSType GetCurrentTool() const override;
    // A double click on a key page (modes 5 and 6) with showWhatWhenZooming
    // 1 or 2 previews the keyed page through the first node, and is taken
    // whether or not it did. An Option-press on a graphic ('ovly') drags its
    // frame across the page; a file overlay of its own category then becomes
    // the target (its graphics window opens) and the click is done. Other
    // clicks take the target from a graphic of the page and go to the
    // sub-views, topmost first.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;
    // Every graphic of the page ('ovly') that follows the current record or
    // category takes its graphic again.
    void UpdateRelativeGraphics() override;
    // The page's file overlays of their own category (not "CUT-OUT FILES"),
    // topmost first: with several the operator chooses one in window 1130,
    // and 'ok  ' makes it the target; a single one becomes the target at
    // once; with none nothing happens.
    void GetGraphicToChange() override;
    // Makes the drag-and-drop tool window (view resource 1204) on first use
    // and attaches it to the page, then opens it in front.
    void ShowToolWindow();

    // ---- Drawing ---------------------------------------------------------------------------------
    // Makes the drawing offscreen on first use, erases `area` in it, lets
    // the sub-views compose into it and completes the drawing.
    void Draw(const CLongRect_AC& area) override;
    // Copies `area` of the drawing offscreen onto the page (focused).
    void CompleteDrawing(const CLongRect_AC& area);
    // Erases `area` in the drawing offscreen, when there is one, and marks it
    // for redrawing.
    void MyInvalidate(const CLongRect_AC& area);
    // The pixel readout of the RGB values window; cursor 501 while it reads.
    short GetCursorID() const override;
    // The page as a colour picture of its extent at 72 dpi (the caller owns
    // it). Throws -108 for an empty page, another error when it cannot be
    // recorded (the picture disposed, the port restored).
    PicHandle AsPict();

    // ---- Rendering the page for print (DropPagePrinting.cpp) ------------------------------------
    // Each renderer answers a new 32-bit offscreen of the page at its
    // resolution (round(inches x dpi) pixels each way), owned by the caller,
    // or null: it could not be made, the operator cancelled, an object did
    // not draw or an error occurred. Every renderer leaves the input
    // handler's preview state off.
    using TPrintView::Draw4Printing;
    // At the canvas's dpi, or the preview resolution for a preview; then
    // mirrored, grey and sepia as the current canvas says. `saveToFile` has
    // no effect on the page.
    GWorldPtr Draw4Printing(bool forPreview, bool saveToFile);
    // The same, every image object drawing image `imageNumber`.
    GWorldPtr Draw4PrintingWithFileToPrint(bool forPreview, bool saveToFile, short imageNumber);
    // Chroma-key pages at a given dpi (the second always draws the
    // current pictures and cannot be cancelled).
    GWorldPtr Draw4CKPrinting(short dpi);
    GWorldPtr Draw4CKPrintingNew(short dpi) override;
    // A chroma-key template with one image, at 300 dpi (`highResolution`)
    // or 72; with `readTemplate` the template is read into the page first.
    GWorldPtr DrawPreviewForCKWithImage(FSSpec templateFile, short imageNumber, CStr255_AC fileName,
                                        bool readTemplate, bool highResolution);
    // Called on the temporary page of a nested node file: the node's page
    // at `dpi`, over the area `nodeRect` of `page` when `copyBackground` is
    // non-zero.
    GWorldPtr Draw4DragAndDropPrinting(GWorldPtr page, short dpi, CRect_AC nodeRect, short copyBackground) override;
    // Whether the last page rendered had image places and drew a picture
    // into none of them (a page that would print blank where its pictures go).
    bool LastRenderDrewNoPicture() const { return fLastRenderPlaces > 0 && fLastRenderPictures == 0; }
    // What the image objects read while the page prints.
    tNewCanvasSizesVersion14* GetCanvasBeingPrinted() const override;
    void TakePrintTemplateInfo(const templateInfo& info) override;
    short NextKeyedImageToPrint(const templateInfo& info) override;

    // ---- Background job of the page (DropPageJob.cpp) -------------------------------------------
    // Writes the page as one background job for the spooler (its images
    // copied once each into the images folder) and starts the spooler. A
    // marked-images page that went out steps back by one when the printing
    // preferences unmark printed images. false, nothing launched, when no
    // job was handed over (the operator was told why).
    bool CreateJobFile4BackgroundPrinting(bool jobFileFlag);
    // Writes the job file for `canvas` and hands it over; false when there
    // is none (the operator was told why; a temporary file is removed).
    using TPrintView::FillInImageFSSpec4BGPrinting;
    bool FillInImageFSSpec4BGPrinting(tNewCanvasSizesVersion14* canvas, tPrintSettings* settings, bool jobFileFlag);
    // The object count and every object's record, each image place naming
    // its copy in the images folder ("No File" without an image). The image
    // of each place: from `startImage` on, as the preview mode and the
    // canvas say; the New form gives every place `imageNumber`. The answer
    // is the last image number. Throws (after logging) when an image could
    // not be copied or a place refused its file: the job must not go out.
    short WriteViewObjects(CStream_AC* stream, short startImage);
    short WriteViewObjectsNew(CStream_AC* stream, short imageNumber);

    TView* GetPageView() override { return this; }
    float GetFactor() const override { return fFactor; }
    GWorldPtr GetDrawOffscreen() const override { return fDrawOffscreen; }
    long GetLastChange() const { return fLastChange; }

    // ---- Fields ----------------------------------------------------------------------------------
    TWindow* fToolWindow { nullptr };  // owned; made by the tool window's code
    UInt8 fFirstDragDone { 0 };
    short fCurrentPage { 0 };
    short fNextMarkedFile { 1 };
    GWorldPtr fDrawOffscreen { nullptr }; // owned
    float fFactor { 1 };
    long fLastChange { 0 };
    TView* fAutoFillNode { nullptr };  // a sub-view, not owned

private:
    // The template of the print the image objects handed the page (a copy;
    // fTemplateInfo points at it while it is set).
    std::shared_ptr<templateInfo> fPrintTemplateInfo;
    enum class PageImages { kNodeImages, kGivenImage, kAlwaysCurrent };
    // The page's objects drawn into a new page at `dpi`, then finished as
    // the current canvas says (DropPagePrinting.cpp).
    GWorldPtr RenderPage(short dpi, PageImages images, short imageNumber, bool cancellable);

    // The image places of the last page rendered, and the pictures drawn into them.
    long fLastRenderPlaces { 0 };
    long fLastRenderPictures { 0 };

    // Objects of the list that the last build placed: a new template
    // replaces them (objects added since are placed with the new ones).
    long fPlacedObjects { 0 };

    void BuildPage(CRect_AC maxRect, FSSpec templateFile, bool chromaKeyTemplate, bool withProgress);
    // Places one object of the page's own list; false for an unknown tag.
    bool PlaceObject(TLayoutObject* object);
    // Takes out and frees every sub-view.
    void RemoveSubViews();
    // Erases `area` of the drawing offscreen and draws the sub-views into it.
    void Compose(const CLongRect_AC& area);
    void EnsureDrawOffscreen();
    // The image nodes in sub-view order (overlay and text views skipped).
    std::vector<TDropPreviewImage*> Nodes() const;
    // The node a captured image goes to (point-and-shoot).
    void PlaceCapturedImage(TImageFileObject* image);
    // The writer of both WriteViewObjects forms; the copies it made go to
    // `copies` (they go with a job that is not handed over).
    short WriteObjectsForJob(CStream_AC* stream, short image, bool fixedImage, std::vector<FSSpec>* copies);
};

extern const char* const ClassName_TDropView;
TView* _DefaultConstructor_TDropView();

// The fast load of a clicked thumbnail: `image` goes into every selected
// box of the drag-and-drop page that the preview window shows in mode 3;
// false (nothing loaded) without such a page.
bool LoadIntoSelectedNodesOfPreviewPage(TImageFileObject* image);

// True for a sub-view that no node walk visits (overlay and text views).
bool IsOverlayOrTextView(const TView* view);

// Registers what the print request and the preview window ask of the page
// (print/DropPageServices.h): its job, its print render, its image query,
// its print counters and its reset after a print.
void ConnectDropPagePrinting();
