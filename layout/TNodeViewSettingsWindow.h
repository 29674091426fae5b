#pragma once
// TNodeViewSettingsWindow (view resource 1114, identifier 'node'): the
// settings window of a node placed on a template: its mark index ('prmi',
// whose arrows send events 100 and 101), rotation ('nrot'), mirror ('mirr'),
// colour ('colr', on when the node is not black and white), sepia ('cpia'),
// old-time photo ('otph') and transparency ('trsp'); 'appl' applies them,
// 'rvrt' restores the settings the node had when the window was bound to it,
// and 'edit' opens the node in the editor through the open template window.
// A rotation that would carry the node off the page is refused.
//
// TOutlineView: a view that sizes itself around its largest subview, centred
// in its superview, with a margin of 1 pixel at the top and left and 2 at
// the bottom and right.
//
// Main thread only.

#include "layout/TSettingsWindow.h"

#include "framework/View.h"

class TNodeViewObject;

class TNodeViewSettingsWindow : public TSettingsWindow {
public:
    static constexpr short kViewID = 1114;

    TNodeViewSettingsWindow() = default;
    // Also copies the node pointer and the saved settings.
    TNodeViewSettingsWindow(const TNodeViewSettingsWindow&) = default;
    TNodeViewSettingsWindow* Clone() const override { return new TNodeViewSettingsWindow(*this); }

    // The node's rotation for an item of 'nrot': 1 upright, 2 a quarter turn
    // right, 3 half a turn, 4 a quarter turn left; any other item upright.
    static short GetRotationFromIndex(short item);
    // Binds the window to `node` (not owned): fills the controls and saves
    // the node's settings for Revert.
    void SetNodeViewObject(TNodeViewObject* node);
    TNodeViewObject* GetNodeViewObject() const { return fNode; }
    // Whether the node, turned as 'nrot' shows now, lies inside the page of
    // the owner layout view.
    bool Check4Boundaries();
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The events of the arrows of 'prmi'.
    static constexpr EventNumber kMarkIndexUp = 100;
    static constexpr EventNumber kMarkIndexDown = 101;

private:
    short CurrentRotationItem() const;
    void ShowRotationItem(short item);
    void ApplySettings();
    void RevertSettings();
    void OpenNodeInEditor();
    void AnnounceChange();

    TNodeViewObject* fNode { nullptr };
    short fSavedRotation { 0 };
    short fSavedMarkIndex { 0 };
    short fAppliedRotationItem { 1 };
    bool fSavedMirror { false };
    bool fSavedBlackAndWhite { false };
    bool fSavedSepia { false };
    bool fSavedOldTime { false };
    short fSavedTransparent { 0 };
    CLongRect_AC fCheckedBounds;
};

class TOutlineView : public TView {
public:
    TOutlineView() = default;
    TOutlineView(const TOutlineView&) = default;
    TOutlineView* Clone() const override { return new TOutlineView(*this); }

    // The view's own set-up, then its frame around its subviews.
    void DoPostCreate(TDocument* itsDocument) override;
    // The largest width and the largest height of the subviews, centred in
    // the superview (when there is one), grown by the margins.
    void ComputeFrame(CLongRect_AC& frame) const;
    // Takes the computed frame.
    void AdjustFrame();
    // A subview's frame changed: the frame follows.
    void SubViewChangedFrame(TView* subView);
    // A thin frame around the content.
    void Draw(const CLongRect_AC& area) override;
};

void RegisterNodeViewSettingsClasses();
