/*
 * Implements two icon controls, a radio and a check box, whose state is a flag that their drawing
 * shows. A click goes through TrackControl first; when that succeeds the state changes, and only
 * then is the hit reported with DoEvent, so a handler that asks the control sees the new value.
 * SetState alone sends no event. The radio keeps the icon radios of its super-view exclusive and
 * tells an enclosing cluster of the choice.
 */
#include "framework/IconRadio.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "files/Resources.h"
#include "graphics/Icons.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

void TIconRadio::SetState(bool on, bool redraw)
{
    // Runs before the test for an unchanged state, so turning on a radio that is already on still
    // clears its siblings and informs the cluster. The nested calls pass false, skip this block
    // and so go no deeper. Turning a radio off selects no other, which can leave none on.
    if (on) {
        if (TView* super = GetSuperView())
            for (TView* sibling : super->GetSubViews())
                if (auto* radio = dynamic_cast<TIconRadio*>(sibling); radio && radio != this && radio->fOn)
                    radio->SetState(false, redraw);
        if (auto* cluster = dynamic_cast<TCluster*>(GetSuperView()))
            cluster->SetCurrentChoice(GetIdentifier());
    }
    if (fOn == on)
        return;
    fOn = on;
    if (redraw) {
        ForceRedraw();
        Update();
    }
}

void TIconRadio::SetContentRsrcID(short kind, short resourceID)
{
    if (kind != kIconContent && kind != kColorIconContent)
        return;
    // Draw chooses its branch by this kind, while the resource number is kept as the icon's ID for
    // both kinds.
    fContentKind = kind;
    SetIconID(resourceID, false);
}

void TIconRadio::Draw(const CLongRect_AC& area)
{
    if (fContentKind == kColorIconContent) {
        const Rect r = GetExtent().ToRect();
        if (fOn) {
            // The selected transform darkens the icon, which leaves a black
            // one as it was: the chosen radio also stands on a shaded,
            // framed ground.
            const RGBColor ground { 0xB400, 0xC800, 0xE600 };
            const RGBColor edge { 0x5000, 0x6400, 0x8C00 };
            RGBForeColor(&ground);
            PaintRect(&r);
            RGBForeColor(&edge);
            FrameRect(&r);
            // Sets the foreground back from the edge colour before the icon is plotted.
            ForeColor(blackColor);
        }
        PlotIconID(&r, kAlignNone, fOn ? kTransformSelected : kTransformNone, GetIconID());
        return;
    }
    TIcon::Draw(area);
    if (fOn) {
        const Rect r = GetExtent().ToRect();
        // Has to follow the icon's own drawing, since it inverts what is already there.
        InvertRect(&r);
    }
}

void TIconRadio::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    if (!TrackControl(where, event))
        return;
    // Changes nothing when the radio is already on, but the hit below is sent all the same.
    SetState(true, true);
    DoEvent(mRadioHit, this, event);
}

// ---- TIconCheckBox ------------------------------------------------------------------------------

void TIconCheckBox::SetState(bool on, bool redraw)
{
    if (fOn == on)
        return;
    fOn = on;
    if (redraw) {
        ForceRedraw();
        Update();
    }
}

void TIconCheckBox::SetContent(short kind, short resourceID, bool redraw)
{
    // The kind is not checked: any kind but kPictureContent is drawn as an icon. A picture is only
    // noted by its ID here and fetched at each Draw.
    fContentKind = kind;
    fContentID = resourceID;
    if (kind == kIconContent)
        SetIconID(resourceID, false);
    if (redraw) {
        ForceRedraw();
        Update();
    }
}

void TIconCheckBox::Draw(const CLongRect_AC& area)
{
    const Rect extent = GetExtent().ToRect();
    if (fContentKind == kPictureContent) {
        if (PicHandle picture = ::GetPicture(fContentID)) {
            Rect bounds {};
            QDGetPictureBounds(picture, &bounds);
            const short width = short(bounds.right - bounds.left);
            const short height = short(bounds.bottom - bounds.top);
            Rect target;
            // Centres the picture at its own size: in a frame 100 wide, a picture 40 wide runs
            // from 30 to 70. One 140 wide starts at -20 and overhangs both sides equally. If the
            // picture cannot be fetched, only the state's box is drawn.
            target.left = short(extent.left + (extent.right - extent.left - width) / 2);
            target.top = short(extent.top + (extent.bottom - extent.top - height) / 2);
            target.right = short(target.left + width);
            target.bottom = short(target.top + height);
            DrawPicture(picture, &target);
        }
    } else {
        TIcon::Draw(area);
    }
    // The state's box in the top-left corner.
    const RGBColor black { 0, 0, 0 };
    const RGBColor grey { 0x8000, 0x8000, 0x8000 };
    const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    // Rect takes top, left, bottom, right. The box is 12 by 12 and starts 2 in from the corner.
    const Rect box { short(extent.top + 2), short(extent.left + 2), short(extent.top + 14), short(extent.left + 14) };
    // The white ground covers the content beneath, so that the mark stays readable on a dark icon.
    RGBForeColor(&white);
    PaintRect(&box);
    RGBForeColor(IsDimmed() ? &grey : &black);
    PenSize(1, 1);
    FrameRect(&box);
    if (fOn) {
        // The check mark uses the frame's colour, grey when dimmed. With the extent at 0, 0 it
        // runs from (4, 8) down to (7, 11) and up to (11, 4), horizontal first.
        MoveTo(short(box.left + 2), short(box.top + 6));
        LineTo(short(box.left + 5), short(box.bottom - 3));
        LineTo(short(box.right - 3), short(box.top + 2));
    }
    RGBForeColor(&black);
}

void TIconCheckBox::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    // A dimmed control returns before any tracking starts.
    if (IsDimmed() || !TrackControl(where, event))
        return;
    SetState(!fOn, true);
    DoEvent(mCheckBoxHit, this, event);
}
