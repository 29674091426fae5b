#pragma once
// The old exclusion-mask editor: a picture of a drop node's image, fitted
// into the view, on which the operator drags out up to two shapes
// (rectangles or ovals, with TSelectionTracker) and clicks one free-form
// polygon of up to 24 points. It lives, as 'view', in a
// TExclusionMaskWindow (view resource 2159), run modally by its host.
//
// The shapes come in and go out as four tJunkMaskStructure records (only
// records 1 and 2 are shapes here; 0 and 3 are carried through) and the
// polygon as 25 points (point 0 empty), in image pixels: rectangles y down
// from the image's top, points y up. While the window is open the records
// hold view rectangles and the points view coordinates with v measured up
// from the view's bottom edge.
//
// A plain drag replaces both shapes with shape 1; with Shift held a drag
// draws the missing shape, or, when both are there, replaces the one under
// the click (shape 2 when inside neither). A click that does not move
// removes the shape it addresses.
//
// gPointCounter is process-wide: one such editor at a time. Main thread
// only.

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/MaskEditors.h"

#include <array>

class TCluster;

inline constexpr short kExclusionMaskWindowViewID = 2159;
inline constexpr int kMaskShapeRecordCount = 4;
// The last free-form point (points 1 to 24).
inline constexpr short kLastMaskPoint = kKeyMaskPointCount - 1;

// The index of the next free-form point, 1 to 25.
extern short gPointCounter;

class TCompositeMaskPicture : public TOffscreenPicture, public TSelectionTarget {
public:
    TCompositeMaskPicture() = default;
    TCompositeMaskPicture(const TCompositeMaskPicture& other);
    ~TCompositeMaskPicture() override;
    TCompositeMaskPicture* Clone() const override { return new TCompositeMaskPicture(*this); }

    void SetOffscreen(GWorldPtr world);
    // Loads the shapes and the polygon (image pixels) into the view.
    void SetSelection3(const tJunkMaskStructure records[kMaskShapeRecordCount],
                       const CPoint_AC points[kKeyMaskPointCount]);
    // The four records, 1 and 2 converted to image pixels.
    void GetSelectionData2(tJunkMaskStructure records[kMaskShapeRecordCount]);
    // The 25 points, converted to image pixels up to the first empty one.
    void GetMaskPoints(CPoint_AC points[kKeyMaskPointCount]);
    // The shape being drawn takes `rect` (the empty one removes it).
    void SetSelection(const CLongRect_AC& rect);
    void TakeSelection(const CLongRect_AC& rect, OSType) override { SetSelection(rect); }
    void ResetMasks();
    void StartFreeForm();
    void EndFreeForm();
    // fFreeFormPath from the points, up to the first that ends the polygon.
    void CreateShapeFromPoints();
    // The idle stroke of the free form.
    void DrawPath();

    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    short GetCursorID() const override;

    // For the window and tests.
    const tJunkMaskStructure& GetRecord(int index) const { return fShapeRecords[std::size_t(index)]; }
    const CPoint_AC& GetPoint(int index) const { return fFreeFormPoints[std::size_t(index)]; }
    short GetShapeIndex() const { return fShapeIndex; }
    bool IsInFreeForm() const { return fInFreeForm; }
    CGPathRef GetFreeFormPath() const { return fFreeFormPath; }
    float GetScale() const { return fScale; }
    CLongPoint_AC GetImageOrigin() const { return fImageOrigin; }
    CLongRect_AC GetImageRect() const { return fImageRect; }

private:
    void ReleasePath();
    void ClearPoints();
    TCluster* ShapeCluster() const;

    CGMutablePathRef fFreeFormPath { nullptr };
    bool fFirstVertex { false };
    bool fInFreeForm { false };
    float fScale { 1.0f };
    CLongPoint_AC fImageOrigin;
    short fShapeIndex { 1 };
    CLongRect_AC fImageRect;
    std::array<tJunkMaskStructure, kMaskShapeRecordCount> fShapeRecords {};
    std::array<CPoint_AC, kKeyMaskPointCount> fFreeFormPoints {};
};

class TExclusionMaskWindow : public TWindow {
public:
    TExclusionMaskWindow()
        : TWindow(WindowKind::modal)
    {
    }
    TExclusionMaskWindow(const TExclusionMaskWindow&) = default;
    TExclusionMaskWindow* Clone() const override { return new TExclusionMaskWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    bool DoIdle(IdlePhase phase) override;

    TCompositeMaskPicture* GetPicture() const;
};

void RegisterExclusionMaskEditorClasses();
