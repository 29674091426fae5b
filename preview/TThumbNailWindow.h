#pragma once
// The thumbnail window beside the preview window: a strip of small pictures
// of the sitting's images, a page at a time, with the image number (and
// optionally the file name) under each.
//
// - TThumbNailWindow ('tnwd', view resource 1201): the window. It cannot be
//   moved; its check boxes mark the image of their cell.
// - TN_UPThumbNailView ('n_up'): the strip inside the scroller 'scrl'. It
//   follows the current input handler's image list as a dependent (the
//   registration is dropped when either side is destroyed) and pages
//   through it: a page shows fPerPage cells, the last page always ends with
//   the last image and is full, and a page holds at least one cell while
//   there are images, however narrow the strip.
// - A cell is a view made from one of the cell view resources (1300, 1310,
//   1311, 1313, 1314, 1315) with identifier 'tnt0' + its image number; it
//   holds a THideNameView (the cell's popup 'popu') around the picture
//   'pict' (TThumbNailView), the number 'imag', the mark check box 'mark'
//   and, in the resources with names, the file name 'file'.
// - TImageDragger: a tracker that drags the image inside a preview view.
//
// Main thread only.

#include "framework/DrawnViews.h"
#include "framework/Tracker.h"
#include "framework/View.h"
#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"

#include <vector>

class TBehavior;
class TImageFileObject;
class TPreviewImage;

// Identifiers of the window and its views.
inline constexpr IDType kThumbNailWindowID = MakeOSType("tnwd");
inline constexpr IDType kThumbNailStripID = MakeOSType("n_up");
inline constexpr IDType kThumbNailCellBaseID = MakeOSType("tnt0"); // + image number
inline constexpr IDType kThumbNailPictureID = MakeOSType("pict");
inline constexpr IDType kThumbNailPopupID = MakeOSType("popu");

// The view resource of the window.
inline constexpr short kThumbNailWindowResource = 1201;

// The directions of TN_UPThumbNailView::ScrollTo.
inline constexpr OSType kScrollFirst = MakeOSType("frst");
inline constexpr OSType kScrollPrevious = MakeOSType("prev");
inline constexpr OSType kScrollNext = MakeOSType("next");
inline constexpr OSType kScrollLast = MakeOSType("last");
inline constexpr OSType kScrollUp = MakeOSType("up  ");
inline constexpr OSType kScrollDown = MakeOSType("down");

// The cell view resource for a thumbnail size of the preview preferences,
// without or with the file name.
short ThumbNailCellResource(short thumbnailSize, bool withFileName);

class TThumbNailWindow : public TTopBarWindow {
public:
    TThumbNailWindow() = default;
    TThumbNailWindow(const TThumbNailWindow&) = default;
    ~TThumbNailWindow() override = default;
    TThumbNailWindow* Clone() const override { return new TThumbNailWindow(*this); }

    // A check box (event 4) marks or unmarks the image of its cell (1341).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Along the top of the screen, unmovable; lays out 'tntl', 'cont',
    // 'scrl', 'sep1' and 'sep2' for as many whole cells as fit.
    void DoPostCreate(TDocument* itsDocument) override;
    // A mouse-down in the drag region is swallowed.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;

    void SetMouseDownIdentifier(long number) { fMouseDownIdentifier = number; }
    long GetMouseDownIdentifier() const { return fMouseDownIdentifier; }

    // The strip 'n_up', or null.
    class TN_UPThumbNailView* GetStrip() const;

private:
    long fMouseDownIdentifier { 0 };
};

class TN_UPThumbNailView : public TView {
public:
    TN_UPThumbNailView() = default;
    // Every field; the copy owns no hover-help behaviours of its own yet.
    TN_UPThumbNailView(const TN_UPThumbNailView& other);
    // Stops the handler's idle work, removes and frees the behaviours.
    ~TN_UPThumbNailView() override;
    TN_UPThumbNailView* Clone() const override { return new TN_UPThumbNailView(*this); }

    // The image list's change codes.
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;
    // Registers with the image list, sets the handler's rotation from the
    // input preferences and starts its idle work.
    void DoPostCreate(TDocument* itsDocument) override;
    // Activated: ResetCounter.
    virtual void Activate(bool on);

    // Makes the cells first .. fPerPage (the count is not used), shown or
    // hidden, and sets the window's height.
    virtual void CreateThumbNailViews(short first, short count, bool show);

    void ResetCounter();
    void SetNumberOfThumbNails(short count) { fNumberOfImages = count; }
    void CalculateConstants();
    // The file name under the cell of image `imageNumber` (when the cell has
    // a 'file' text and file names are shown), shortened in the middle.
    void DrawFileName(TView* cell, short imageNumber);
    // Shows the page that starts with `imageNumber` (0: the current page).
    void LoadPage(short imageNumber);
    // Beeps for a number outside the list, else LoadPage.
    void JumpTo(long imageNumber);
    // 'frst', 'prev', 'next', 'last', 'up  ', 'down'.
    void ScrollTo(OSType direction, bool all);
    // true: every cell in rows over the whole screen; false: one row.
    void ResetThumbnailView(bool multiRow);
    // Shows and draws every cell at once; Command-period offers to stop.
    void DrawThumbNails();

    // The cell of image `number` ('tnt0' + number), or null.
    TView* GetCell(long number) const;

    short GetNumberOfImages() const { return fNumberOfImages; }
    short GetPerPage() const { return fPerPage; }
    short GetPages() const { return fPages; }
    short GetCurrentPage() const { return fCurrentPage; }
    void SetCurrentPage(short page) { fCurrentPage = page; }
    short GetFirstShown() const { return fFirstShown; }
    short GetCounter() const { return fCounter; }
    bool IsMultiRow() const { return fMultiRow; }
    bool IsAddingFromFolder() const { return fAddingFromFolder; }
    bool GetReloadAfterRemoval() const { return fReloadAfterRemoval; }
    const std::vector<TBehavior*>& GetBehaviors() const { return fBehaviors; }
    // Drops one behaviour from the list (a cell's picture going away).
    void ForgetBehavior(TBehavior* behavior);

private:
    void InstallBehavior(TView* picture, short imageNumber);
    void RemoveAllBehaviors();
    void RenumberCell(TView* cell, short imageNumber);
    TScroller* GetScroller() const;

    short fNumberOfImages { 0 };
    short fPerPage { 0 };
    short fPages { 1 };
    short fCurrentPage { 1 };
    short fFirstShown { 1 };
    short fCounter { 1 };
    std::vector<TBehavior*> fBehaviors;
    bool fMultiRow { false };
    bool fAddingFromFolder { false };
    bool fReloadAfterRemoval { true };
    bool fScrolling { false };
};

// The drag-and-drop page's fast load of a clicked thumbnail: loads the image
// into the selected boxes of the page that the preview window shows in mode
// 3, and answers true; false (nothing done) without such a page. The drop
// view registers it.
using ThumbnailToDropPageHook = bool (*)(TImageFileObject* image);
void setThumbnailToDropPageHook(ThumbnailToDropPageHook hook);

class TThumbNailView : public TPicture {
public:
    TThumbNailView();
    // Every field but the hover-help behaviour, which stays the original's.
    TThumbNailView(const TThumbNailView& other);
    // Removes its hover-help behaviour from the application and the strip.
    ~TThumbNailView() override;
    TThumbNailView* Clone() const override { return new TThumbNailView(*this); }

    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;
    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;
    // Press feedback; a press held drags the image out as a 'prim' package,
    // a single click shows the image (1324) or, with the fast drawing of the
    // drag-and-drop page, loads it into the page's selected boxes.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The release of a click on this thumbnail: 1343, then 1324.
    virtual void DoMouseUp(TToolboxEvent* event);

    void SetThumbNailNumber(short number) { fThumbNailNumber = number; }
    short GetThumbNailNumber() const { return fThumbNailNumber; }
    UInt32 GetLastClickTime() const { return fLastClickTime; }

    // The hover-help behaviour of this picture (owned by the application).
    void SetBehavior(TBehavior* behavior) { fBehavior = behavior; }
    TBehavior* GetBehavior() const { return fBehavior; }

private:
    // Step 3 of a click: after `wait` ticks, a drag of the image starts
    // when the button is still down; else the image is shown (1343 first,
    // as the release would send it). True when the image was shown, put on
    // the page or dragged: the release of the click then shows it no more.
    bool ClickAction(const CLongPoint_AC& where, UInt32 wait, bool setClickTime);
    // A rotation command on the image; the window redrawn, the picture at once.
    void RotateImage(long command);
    TN_UPThumbNailView* GetStrip() const;

    short fThumbNailNumber { 0 };
    UInt32 fLastClickTime { 0 };
    // The press of the click in hand showed the image: one show per click.
    bool fShownByPress { false };
    TBehavior* fBehavior { nullptr };
};

class THideNameView : public TView {
public:
    THideNameView() = default;
    THideNameView(const THideNameView&) = default;
    ~THideNameView() override = default;
    THideNameView* Clone() const override { return new THideNameView(*this); }

    // The cell's popup (event 11).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Drags the shown image of a preview view: SetDragging(true) when tracking
// begins, OffsetRect by every movement, SetDragging(false) at the end.
class TImageDragger : public TTracker {
public:
    static constexpr CommandNumber kCommandNumber = 1100;
    TImageDragger(TPreviewImage* view, const CLongPoint_AC& mouse);
    ~TImageDragger() override = default;

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;

private:
    TPreviewImage* fPreview { nullptr };
};

// Registers the window, the strip, the picture and the popup view for the
// view resources.
void RegisterThumbNailClasses();
