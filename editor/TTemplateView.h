#pragma once
// TTemplateView: the layout view of the template editor ('layo' of view
// resource 1112). Beside everything the layout view does it fills the page
// with copies of a node (an N-up page): the operator picks a node file and a
// grid of rows and columns, and a copy of the node is centred in every cell.
// With the option key held the same command (1107) builds an automatic node
// instead: a node page sized so that the chosen grid with the chosen gaps
// fills the template page, holding one image box and, when asked for, a
// file-name stamp. The node editor opens on it; once the operator has saved
// it and the template window comes back, the node is placed N-up
// (PlaceAutoNode, called by the design window).
//
// Main thread only; the dialogs are modal.

#include "layout/TLayoutView.h"

class TNodeViewObject;

class TTemplateView : public TLayoutView {
public:
    // The grid window of a chosen node (rows, columns, marked image, fill
    // order) and the automatic-node window.
    static constexpr short kNodeGridWindowID = 1115;
    static constexpr short kAutoNodeWindowID = 1132;
    // The strip a file-name stamp takes at the bottom of an automatic node.
    static constexpr long kFileNameStripHeight = 20;

    TTemplateView() = default;
    // The layout view's copy and the four automatic-node fields.
    TTemplateView(const TTemplateView& other) = default;
    TTemplateView* Clone() const override { return new TTemplateView(*this); }

    // The layout view's set-up; the automatic node is not transparent.
    void DoPostCreate(TDocument* itsDocument) override;
    // The layout view's menus and command 1107 (place a node).
    void DoSetupMenus() override;
    // 1107 with the option key: CreateAutoNode; 1107 otherwise: a chosen
    // node placed N-up; every other command goes to the layout view.
    void DoMenuCommand(CommandNumber command) override;

    // The node-choice dialog in the nodes folder: a new node object (bounds
    // from the origin to the node page's size, every object deselected), or
    // null. The dialog's automatic-node button runs CreateAutoNode.
    TNodeViewObject* GetObjectFromNodeFile();
    // Asks for the grid (window 1115) and places `node` N-up; a cancel frees
    // the node. Takes the node.
    void CreateNodeLayoutPage(TNodeViewObject* node);
    // Places `node` in every cell of a rows x columns grid over the page,
    // centred in its cell, down the columns first when `byColumns`. The copies
    // keep the first node's settings and mark index `markIndex`. A node larger
    // than the page that fits turned is added once as it is; one that fits
    // neither way, and a grid without rows or columns, adds nothing (the node
    // is freed). Takes the node.
    void CreateN_UP_Page(TNodeViewObject* node, short rows, short columns, short markIndex, bool byColumns);
    // Asks for an automatic node (window 1132) and opens the node editor on a
    // new node page holding an image box (and a file-name stamp); the
    // template window is hidden until the node window closes. A grid without
    // rows or columns, or gaps that leave no room for a node, beep and open
    // nothing.
    void CreateAutoNode();
    // Places the automatic node saved as `name` in the nodes folder N-up with
    // the grid of the last automatic-node request.
    void PlaceAutoNode(CStr255_AC name);

    short GetAutoRows() const { return fAutoRows; }
    short GetAutoColumns() const { return fAutoColumns; }
    bool GetAutoTransparent() const { return fAutoTransparent; }
    bool GetAutoByColumns() const { return fAutoByColumns; }

private:
    short fAutoRows { 0 };
    short fAutoColumns { 0 };
    bool fAutoTransparent { false };
    bool fAutoByColumns { false };
};

void RegisterTemplateViewClasses();
