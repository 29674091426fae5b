/*
 * Ties a control's highlight flag to what the user sees: a frame and the keyboard target for the
 * target controls, a change of icon number for the selectors. A click on an icon reaches the
 * cluster as an event; the cluster turns the sibling icons off, records the choice and informs its
 * window. The highlight methods return early when nothing changes, which keeps the flag, frame and
 * icon number in step.
 */
#include "foundation/TargetControls.h"

#include "foundation/Adorners.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QWidget>

#include <typeinfo>

namespace {

const UInt32 kFrameAdornerID = MakeOSType("frme");

// Draws the view now (with its adorners) and shows it.
void DrawNow(TView& view)
{
    // A hidden view, or one that cannot be focused, is left undrawn.
    if (view.IsVisible() && view.Focus()) {
        view.DrawContents(view.GetExtent());
        view.Update();
    }
}

// The target's frame, added once.
void AddTargetFrame(TControl& control)
{
    if (!control.FindAdorner(kFrameAdornerID))
        control.AddAdorner(new T3DFrameAdorner, kTargetFramePriority, false);
}

} // namespace

// ---- Target controls --------------------------------------------------------------------

void TTargetControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    TControl::DoMouseCommand(where, event, hysteresis);
}

void TTargetControl::HiliteState(bool state, bool redraw)
{
    if (state == IsHilited())
        return;
    SetHiliteFlag(state);
    if (state) {
        BecomeTarget();
        AddTargetFrame(*this);
    } else {
        DeleteAdorner(kFrameAdornerID, true);
        // The window becomes the target, so that this control no longer gets the keyboard.
        if (TWindow* window = GetWindow())
            window->BecomeTarget();
    }
    if (redraw)
        DrawNow(*this);
}

void TStaysTargetControl::HiliteState(bool state, bool redraw)
{
    if (state == IsHilited())
        return;
    SetHiliteFlag(state);
    // Release clears just the flag; the frame stays until ResignedTarget removes it.
    if (!state)
        return;
    BecomeTarget();
    AddTargetFrame(*this);
    if (redraw)
        DrawNow(*this);
}

void TStaysTargetControl::ResignedTarget()
{
    DeleteAdorner(kFrameAdornerID, true);
    TControl::ResignedTarget();
}

// ---- Icons ----------------------------------------------------------------------------------

void TFolderIcon::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
    SetIconID(GetIconID() == 130 ? 131 : short(GetIconID() - 1), true);
}

void TFolderIcon::HiliteState(bool state, bool)
{
    // Highlighting records the flag but leaves the image alone, since the icon number changes on a
    // click.
    SetHiliteFlag(state);
}

QWidget* TNoBoxCluster::MakeWidget(QWidget* surface)
{
    auto* widget = new QWidget(surface);
    // Clicks go to what lies beneath, and lowering the widget keeps it behind its siblings.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->lower();
    return widget;
}

void TNoBoxCluster::Draw(const CLongRect_AC&)
{
}

void TNoBoxCluster::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* chosen = dynamic_cast<TView*>(source);
    if (eventNumber == mIconHit && chosen && chosen->GetSuperView() == this) {
        // The loop runs over a copy, so a handler that changes the sub-view list cannot disturb
        // it.
        for (TView* sub : std::vector<TView*>(GetSubViews()))
            if (sub != chosen)
                sub->DoEvent(mTurnOff, this, event);
        // The choice must be set before the window is told, because the event number is read back
        // from it.
        SetCurrentChoice(chosen->GetIdentifier());
        if (TWindow* window = GetWindow())
            window->DoEvent(EventNumber(GetCurrentChoice()), this, event);
    }
    TCluster::DoEvent(eventNumber, source, event);
}

void TIconSelect::SetState(bool selected, bool redraw)
{
    if (selected == fSelected)
        return;
    fSelected = selected;
    // fSelected must be set first: HiliteState inverts its argument for a selected icon, so false
    // shows the highlighted image when selected and the plain one when not.
    HiliteState(false, redraw);
}

void TIconSelect::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // These two events end here and do not reach the base class.
    if (eventNumber == mTurnOn || eventNumber == mTurnOff) {
        SetState(eventNumber == mTurnOn, true);
        return;
    }
    if (eventNumber == mIconHit)
        SetState(true, true);
    TIcon::DoEvent(eventNumber, source, event);
}

void TIconSelect::DoPostCreate(TDocument* itsDocument)
{
    TIcon::DoPostCreate(itsDocument);
    fSelected = GetSelectedFlag();
    HiliteState(false, false);
    // An icon that starts selected makes itself the cluster's choice, so both agree before the
    // first click.
    if (fSelected)
        if (auto* cluster = dynamic_cast<TCluster*>(GetSuperView()))
            cluster->SetCurrentChoice(GetIdentifier());
}

void TIconSelect::HiliteState(bool state, bool redraw)
{
    // A selected icon already showing its highlighted image ignores mouse tracking; inverting
    // again would drop it to the plain image.
    if (fSelected && IsHilited())
        return;
    if (fSelected)
        state = !state;
    // With icon number -1 there is no pair to step through, so only the flag is kept.
    if (GetIconID() == -1) {
        SetHiliteFlag(state);
        return;
    }
    if (state == IsHilited())
        return;
    // The step is relative, for example 200 to 201 and back. It is right only while flag and
    // number change together; a repeated step would drift to 202, which the check above prevents.
    SetIconID(short(GetIconID() + (state ? 1 : -1)), redraw);
    Update();
    SetHiliteFlag(state);
}

void RegisterTargetControlClasses()
{
    RegisterViewClass<TTargetControl>("TTargetControl");
    RegisterViewClass<TStaysTargetControl>("TStaysTargetControl");
    RegisterViewClass<TFolderIcon>("TFolderIcon");
    RegisterViewClass<TNoBoxCluster>("TNoBoxCluster");
    RegisterViewClass<TIconSelect>("TIconSelect");
}
