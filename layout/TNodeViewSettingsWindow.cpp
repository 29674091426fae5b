/*
 * Moves a node's settings between the node and the window's controls. Binding fills the controls
 * from the node and then saves its values; edits stay in the controls until Apply writes them to
 * the node, and Revert writes the saved values back and binds again. fAppliedRotationItem ties
 * these steps together: it is the rotation the node's bounds are taken to have, and the page check
 * starts from it, so it is renewed at each binding and Apply. The outline view at the end is
 * independent and only fits its frame to its subviews.
 */
#include "layout/TNodeViewSettingsWindow.h"

#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"

#include "foundation/Messages.h"

#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

// The array reference accepts only literals of four characters plus the terminator, so a code of
// the wrong length does not compile.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

constexpr short kMessagesList = 4600;
constexpr short kRotationDoesNotFit = 5; // on Apply
constexpr short kTurnDoesNotFit = 6;     // on choosing a rotation

// The item of 'nrot' that shows a rotation; 0 for no rotation.
short ItemFromRotation(short rotation)
{
    switch (rotation) {
    case kNodeQuarterTurnLeft:
        return 4;
    case kNodeQuarterTurnRight:
        return 2;
    case kNodeUpright:
        return 1;
    case kNodeHalfTurn:
        return 3;
    default:
        return 0;
    }
}

bool IsQuarterTurn(short rotation)
{
    return rotation == kNodeQuarterTurnLeft || rotation == kNodeQuarterTurnRight;
}

// Width and height exchanged about the top-left corner.
CLongRect_AC Exchanged(const CLongRect_AC& r)
{
    // With left 10, top 20, right 110 and bottom 70, a box of 100 by 50, the result is 10, 20, 60,
    // 120: 50 by 100 from the same corner.
    return CLongRect_AC(r.left, r.top, r.left + (r.bottom - r.top), r.top + (r.right - r.left));
}

} // namespace

short TNodeViewSettingsWindow::GetRotationFromIndex(short item)
{
    switch (item) {
    case 2:
        return kNodeQuarterTurnRight;
    case 3:
        return kNodeHalfTurn;
    case 4:
        return kNodeQuarterTurnLeft;
    default:
        return kNodeUpright;
    }
}

short TNodeViewSettingsWindow::CurrentRotationItem() const
{
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(Id("nrot"))))
        return popup->GetCurrentItem();
    // Without the popup the rotation counts as unchanged.
    return fAppliedRotationItem;
}

void TNodeViewSettingsWindow::ShowRotationItem(short item)
{
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(Id("nrot"))))
        popup->SetCurrentItem(item, true);
}

// The controls are filled first and the applied item is read back last, so it matches what the
// popup shows. A null node only unbinds the window; the controls keep their contents.
void TNodeViewSettingsWindow::SetNodeViewObject(TNodeViewObject* node)
{
    fNode = node;
    if (!node)
        return;
    if (auto* file = dynamic_cast<TStaticText*>(FindSubView(Id("file"))))
        file->SetText(CStr255_AC(node->fNodeFile.name), true);
    if (auto* markIndex = dynamic_cast<TNumberText*>(FindSubView(Id("prmi"))))
        markIndex->SetValue(node->fMarkIndex, true);
    // An unknown rotation gives 0 and leaves the popup as it was.
    if (const short item = ItemFromRotation(node->fRotation))
        ShowRotationItem(item);
    auto check = [this](const char(&id)[5], bool on) {
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(Id(id))))
            box->SetState(on, true);
    };
    check("mirr", node->fMirror);
    check("colr", node->fColour);
    check("cpia", node->fSepia);
    check("otph", node->fOldTime != 0);
    check("trsp", node->fTransparent != 0);

    fSavedRotation = node->fRotation;
    fSavedMarkIndex = node->fMarkIndex;
    fSavedMirror = node->fMirror;
    // Saved inverted, so RevertSettings has to negate it again.
    fSavedBlackAndWhite = !node->fColour;
    fSavedSepia = node->fSepia;
    fSavedTransparent = node->fTransparent;
    fSavedOldTime = node->fOldTime != 0;
    fAppliedRotationItem = CurrentRotationItem();
}

// Works on a copy, leaving the node's bounds untouched. Edges that coincide with the page's edges
// still fit. False without a node.
bool TNodeViewSettingsWindow::Check4Boundaries()
{
    if (!fNode)
        return false;
    CLongPoint_AC pageSize;
    if (auto* layoutView = dynamic_cast<TLayoutView*>(fOwnerView))
        layoutView->GetRealSize(pageSize);
    const CLongRect_AC page(0, 0, pageSize.h, pageSize.v);
    fCheckedBounds = fNode->fBounds;
    // Back to the node's unturned shape, then turned as the popup shows.
    if (IsQuarterTurn(GetRotationFromIndex(fAppliedRotationItem)))
        fCheckedBounds = Exchanged(fCheckedBounds);
    // Two quarter turns cancel out: going from item 2 to item 4 exchanges the sides twice and
    // keeps the box, while going from 1 to 2 exchanges them once.
    if (IsQuarterTurn(GetRotationFromIndex(CurrentRotationItem())))
        fCheckedBounds = Exchanged(fCheckedBounds);
    return fCheckedBounds.left >= page.left && fCheckedBounds.top >= page.top && fCheckedBounds.right <= page.right
        && fCheckedBounds.bottom <= page.bottom;
}

void TNodeViewSettingsWindow::AnnounceChange()
{
    if (auto* layoutView = dynamic_cast<TLayoutView*>(fOwnerView); layoutView && fNode)
        layoutView->Changed(kLayoutObjectChanged, fNode);
}

// All or nothing: when the turned node does not fit, none of the other settings are written
// either, and they stay in the controls for another try.
void TNodeViewSettingsWindow::ApplySettings()
{
    if (!fNode)
        return;
    if (Check4Boundaries()) {
        auto isOn = [this](const char(&id)[5], bool otherwise) {
            auto* box = dynamic_cast<TCheckBox*>(FindSubView(Id(id)));
            // A missing check box keeps the node's present value.
            return box ? box->IsOn() : otherwise;
        };
        if (auto* markIndex = dynamic_cast<TNumberText*>(FindSubView(Id("prmi"))))
            fNode->fMarkIndex = short(std::clamp<long>(markIndex->GetValue(), -32768, 32767));
        fNode->fRotation = GetRotationFromIndex(CurrentRotationItem());
        fNode->fMirror = isOn("mirr", fNode->fMirror);
        fNode->fColour = isOn("colr", fNode->fColour);
        fNode->fSepia = isOn("cpia", fNode->fSepia);
        fNode->fTransparent = isOn("trsp", fNode->fTransparent != 0) ? 1 : 0;
        fNode->fOldTime = isOn("otph", fNode->fOldTime != 0) ? 1 : 0;
    } else {
        DisplayNormalMessage(kMessagesList, kRotationDoesNotFit);
        fNode->fRotation = GetRotationFromIndex(fAppliedRotationItem);
        ShowRotationItem(fAppliedRotationItem);
    }
    // After a refusal the popup has been set back, so this keeps the earlier item.
    fAppliedRotationItem = CurrentRotationItem();
    fNode->Apply();
    AnnounceChange();
}

void TNodeViewSettingsWindow::RevertSettings()
{
    if (!fNode)
        return;
    fNode->fMarkIndex = fSavedMarkIndex;
    fNode->fRotation = fSavedRotation;
    fNode->fMirror = fSavedMirror;
    fNode->fColour = !fSavedBlackAndWhite;
    fNode->fSepia = fSavedSepia;
    fNode->fOldTime = fSavedOldTime ? 1 : 0;
    fNode->fTransparent = fSavedTransparent;
    // Refreshes the controls from the restored node. It also saves the same values again, so a
    // further Revert returns to the same state, and it resets the applied rotation item.
    SetNodeViewObject(fNode);
    fNode->Apply();
    AnnounceChange();
}

void TNodeViewSettingsWindow::OpenNodeInEditor()
{
    TWindow* templateWindow = FindWindowWithIdentifier(Id("tmpd"));
    if (!templateWindow)
        return;
    // The command is posted to the layout view of the template window, not to fOwnerView. Without
    // that window nothing happens.
    if (auto* layoutView = dynamic_cast<TLayoutView*>(templateWindow->FindSubView(Id("layo"))))
        layoutView->PostViewCommand(cOpenNode, 0);
}

void TNodeViewSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The arrows change only the number shown; the node gets it on Apply. The event then continues
    // through the dispatch below.
    if (eventNumber == kMarkIndexUp || eventNumber == kMarkIndexDown)
        if (auto* markIndex = dynamic_cast<TNumberText*>(FindSubView(Id("prmi"))))
            markIndex->SetValue(markIndex->GetValue() + (eventNumber == kMarkIndexUp ? 1 : -1), true);

    const IDType id = SourceIdentifier(source);
    if (id == kApplyButton) {
        ApplySettings();
    } else if (id == Id("nrot")) {
        // A turn that does not fit is refused as soon as it is chosen. One that fits is not
        // written to the node yet, and ApplySettings checks it again.
        if (fNode && !Check4Boundaries()) {
            DisplayNormalMessage(kMessagesList, kTurnDoesNotFit);
            fNode->fRotation = GetRotationFromIndex(fAppliedRotationItem);
            ShowRotationItem(fAppliedRotationItem);
        }
    } else if (id == kRevertButton) {
        RevertSettings();
    } else if (id == Id("edit")) {
        OpenNodeInEditor();
    } else {
        // Only sources not handled above reach the base class.
        TSettingsWindow::DoEvent(eventNumber, source, event);
    }
}

// ---- TOutlineView ---------------------------------------------------------------------------

void TOutlineView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    AdjustFrame();
}

// Width and height are maximised separately and may come from different subviews. A largest size
// of 100 by 40 in a superview of 200 by 100 is centred at 50, 30 and, with the margins, gives 49,
// 29, 152, 72. Without subviews or a superview a frame of 3 by 3 remains.
void TOutlineView::ComputeFrame(CLongRect_AC& frame) const
{
    SInt32 width = 0;
    SInt32 height = 0;
    for (const TView* sub : GetSubViews()) {
        const CLongPoint_AC size = sub->GetSize();
        width = std::max<SInt32>(width, size.h);
        height = std::max<SInt32>(height, size.v);
    }
    frame = CLongRect_AC(0, 0, width, height);
    if (const TView* super = GetSuperView()) {
        const CLongPoint_AC room = super->GetSize();
        // The offset never goes below 0, so content larger than the superview starts at its
        // top-left corner and runs over at the right and bottom.
        frame.Offset(CLongPoint_AC(std::max<SInt32>(0, (room.h - width) / 2), std::max<SInt32>(0, (room.v - height) / 2)));
    }
    frame.left -= 1;
    frame.top -= 1;
    frame.right += 2;
    frame.bottom += 2;
}

void TOutlineView::AdjustFrame()
{
    CLongRect_AC frame;
    ComputeFrame(frame);
    SetFrame(frame, true);
}

void TOutlineView::SubViewChangedFrame(TView*)
{
    AdjustFrame();
}

void TOutlineView::Draw(const CLongRect_AC& area)
{
    TView::Draw(area);
    const Rect r = GetExtent().ToRect();
    // Resets whatever pen earlier drawing left, so the frame is one pixel wide and solid.
    PenNormal();
    FrameRect(&r);
}

void RegisterNodeViewSettingsClasses()
{
    RegisterViewClass<TNodeViewSettingsWindow>("TNodeViewSettingsWindow");
    RegisterViewClass<TOutlineView>("TOutlineView");
}
