#pragma once
// The mask editors: modal windows in which the operator draws an image's
// junk mask (TJunkMaskView, view resource 2152) or exclusion mask
// (TExclusionMaskView, 2158) over a fitted picture of it. Rectangles and
// ovals are dragged out with TSelectionTracker (marching ants); free forms
// are clicked vertex by vertex between "Start Free Form" and "End Free
// Form". The 'shap' pop-up (menu 1087) lists the shapes by type and selects
// one, drawn red; 'clma' removes it. GetObjects writes the list into the
// image the editor was opened on, in the stored form of JunkMasks.h.
//
// While the window is open the shape list fMasterArray holds view
// coordinates: rectangles and ovals {x, y, w, h} with y down from the view's
// top, free-form vertices with y up from the view's bottom edge. It holds
// exactly the entries shown: entries that are not mutable arrays are dropped
// on loading, so fShapes, the pop-up and the list stay aligned.
//
// fMasterArray, fPathArray and oddNow are process-wide: one editor at a
// time. Main thread only.

#include "imaging/OffscreenPicture.h"

#include "framework/Tracker.h"
#include "framework/Window.h"
#include "files/Files.h"
#include "graphics/CoreGraphics.h"
#include "system/KeyedArchive.h"

#include <functional>
#include <vector>

class TPopup;

inline constexpr short kShapeMenuID = 1087;
inline constexpr short kJunkMaskEditorViewID = 2152;
inline constexpr short kExclusionMaskEditorViewID = 2158;
inline constexpr short kMaskCursor = 1470;
inline constexpr short kMaskAddCursor = 1471;
inline constexpr CommandNumber cSelectionTracker = 1000;
// The band of the window's content below the mask view.
inline constexpr int kMaskViewBottomBand = 100;

// Alternates the dash pattern of the free-form strokes at every stroke.
extern bool oddNow;

// Where the editor learns the image to edit: the input file handler's
// current file (registered by the application). False when there is none.
void setMaskEditorImageSource(std::function<bool(FSSpec&)> currentImageFile);

// Drags out a rectangle with marching ants in `view`; at the release gives
// it to the view (AddSelectionMask of a 'jmvw' TJunkMaskView, SetSelection
// of any other view that takes selections). A click without movement gives
// the empty rectangle.
class TSelectionTracker : public TTracker {
public:
    TSelectionTracker(CommandNumber itsCommandNumber, TView* view, const CLongPoint_AC& click, OSType shapeCode);
    ~TSelectionTracker() override = default;

    void DoIt() override;
    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;

    CLongRect_AC GetSelection() const { return fSelection; }

private:
    void Frame(const Pattern& pattern) const;

    TView* fView { nullptr };
    CLongRect_AC fSelection;
    bool fMoved { false };
    UInt32 fLastTick { 0 };
    OSType fShapeCode { 0 };
    CLongRect_AC fDrawn; // the frame on the screen now (empty: none)
};

// A view that takes the rectangle a TSelectionTracker dragged out.
class TSelectionTarget {
public:
    virtual ~TSelectionTarget() = default;
    virtual void TakeSelection(const CLongRect_AC& rect, OSType kind) = 0;
};

// One shape of the editor: its bounds (view coordinates; zero for free
// forms), its kind ('rect', 'oval', 'free') and a free form's closed path
// (y up from the view's bottom edge), owned.
class TShapeObject {
public:
    TShapeObject(CGPathRef path, const CLongRect_AC& bounds, OSType kind);
    ~TShapeObject();
    TShapeObject(const TShapeObject&) = delete;
    TShapeObject& operator=(const TShapeObject&) = delete;

    void SetSelected(bool selected) { fSelected = selected; }
    bool IsSelected() const { return fSelected; }
    OSType GetKind() const { return fKind; }
    Rect GetBounds() const { return fBounds; }
    void DrawObject(TView* view) const;

private:
    void DrawRect() const;
    void DrawFreeForm(TView* view) const;

    Rect fBounds {};
    OSType fKind { 0 };
    CGPathRef fPath { nullptr };
    bool fSelected { false };
};

class TJunkMaskView : public TOffscreenPicture, public TSelectionTarget {
public:
    TJunkMaskView();
    TJunkMaskView(const TJunkMaskView& other);
    ~TJunkMaskView() override;
    TJunkMaskView* Clone() const override { return new TJunkMaskView(*this); }

    virtual short GetRsrcID() const;

    void SetOffscreen(GWorldPtr world);
    // Loads the mask of the current image and remembers that image.
    void SetObjects();
    // Writes the shapes into the image SetObjects loaded.
    void GetObjects();
    // Adds a dragged rectangle or oval (both sides above 3 pixels) and
    // selects it.
    void AddSelectionMask(const CLongRect_AC& rect, OSType kind);
    void TakeSelection(const CLongRect_AC& rect, OSType kind) override { AddSelectionMask(rect, kind); }
    void StartFreeForm();
    void EndFreeForm();
    // Removes the shape selected in 'shap'.
    void ResetMasks();
    // The idle stroke of the free form being entered, then the shapes.
    void DrawPath();

    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    short GetCursorID() const override;

    // Loaded entries into view coordinates and shapes.
    void DrawArrayAsPath(ArchivedObject& entry);
    void DrawArrayAsShape(ArchivedObject& entry);

    // For the window and tests.
    std::size_t GetShapeCount() const { return fShapes.size(); }
    const TShapeObject* GetShape(std::size_t index) const;
    bool IsInFreeForm() const { return fInFreeForm; }
    float GetScale() const { return fScale; }
    CLongPoint_AC GetImageOrigin() const { return fImageOrigin; }
    CLongRect_AC GetImageRect() const { return fImageRect; }

private:
    TPopup* ShapePopup() const;
    void AppendShape(TShapeObject* shape, const char* typeText);
    void SelectLastShape() const;
    void ComputeFit();
    // Strokes `path` in the window port's Quartz context (y up from the
    // view's bottom edge).
    void StrokePath(CGPathRef path, bool idle);

    CGMutablePathRef fFreeFormPath { nullptr };
    bool fFirstVertex { false };
    short fVertexCount { 0 };
    bool fInFreeForm { false };
    float fScale { 1.0f };
    CLongPoint_AC fImageOrigin;
    CLongRect_AC fImageRect;
    std::vector<TShapeObject*> fShapes;
    FSSpec fFile {};
    bool fHasFile { false };
};

class TExclusionMaskView : public TJunkMaskView {
public:
    TExclusionMaskView() = default;
    TExclusionMaskView(const TExclusionMaskView&) = default;
    TExclusionMaskView* Clone() const override { return new TExclusionMaskView(*this); }
    short GetRsrcID() const override;
};

class TJunkMaskWindow : public TWindow {
public:
    TJunkMaskWindow()
        : TWindow(WindowKind::modal)
    {
    }
    TJunkMaskWindow(const TJunkMaskWindow&) = default;
    TJunkMaskWindow* Clone() const override { return new TJunkMaskWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    bool DoIdle(IdlePhase phase) override;

    TJunkMaskView* GetMaskView() const;
};

// The window frame of a mask editor: the screen it lies on less 12 pixels
// at the bottom.
void FitMaskWindowToScreen(TWindow& window);

// Shared by the mask pictures.
// `world`'s port rectangle fitted and centred into `extent`: the fitted
// rectangle, its top-left corner and the image pixels per view pixel.
// False, and nothing changed, without a world or with an empty fit.
bool FitPictureIntoView(GWorldPtr world, const CLongRect_AC& extent, CLongRect_AC& fitted, CLongPoint_AC& origin,
                        float& scale);
// A coordinate kept within the 16-bit range (NaN: the lowest).
short ClampToShort(double value);
// The 'free' button of `view`'s window shows `title`.
void SetFreeFormButtonTitle(const TView* view, const char* title);
// One dashed stroke of a free-form path in `view`'s window port (y up from
// the view's bottom edge), flipping oddNow: idle strokes white/black at
// width 1, others grey/black at width 2; red when selected.
void StrokeMaskPath(TView* view, CGPathRef path, bool idle, bool selected);

void RegisterMaskEditorClasses();
