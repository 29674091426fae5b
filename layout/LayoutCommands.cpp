/*
 * Carries out the layout editor's reorder, clear and offset edits so that each can be undone.
 * Reordering builds a complete second list and exchanges it with the view's; clearing takes
 * objects out and remembers their places; an offset is undone by applying its negative. Before
 * acting again on objects kept from an earlier moment, reordering and offsetting compare them with
 * the view's present list. Lists are one-based and run from back to front, so "last" means
 * frontmost.
 */
#include "layout/LayoutCommands.h"

#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"

#include <algorithm>

namespace {

TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// A position of 0 means not found; a null list contains nothing.
bool Contains(const CList_AC* list, const void* item)
{
    return list && list->GetEqualItemNo(item) > 0;
}

// Whether both lists hold the same objects (in any order).
bool SameObjects(const CList_AC* a, const CList_AC* b)
{
    // With equal sizes, searching in one direction is enough, provided a list holds each object
    // once.
    if (!a || !b || a->GetSize() != b->GetSize())
        return false;
    for (long i = 1; i <= a->GetSize(); ++i)
        if (!Contains(b, a->At(i)))
            return false;
    return true;
}

} // namespace

// The result comes in the sorted list's own order, not in drawing order.
CSortedList_AC ObjectsStillInLayout(TLayoutView* view, const CList_AC& objects)
{
    CSortedList_AC kept;
    const CList_AC* layout = view->GetLayoutObjects();
    for (long i = 1; i <= objects.GetSize(); ++i)
        if (Contains(layout, objects.At(i)))
            kept.Insert(objects.At(i));
    return kept;
}

// ---- Drawing order ------------------------------------------------------------------------------

TChangeOrderCommand::TChangeOrderCommand(long command, TLayoutView* view)
    : TCommand(CommandNumber(command), view, true, true, view)
    , fSelection(new CSortedList_AC(*view->GetSelection()))
    , fObjects(new CList_AC)
    , fLayoutView(view)
    , fSelectedObjects(new CSortedList_AC(*view->GetSelection()))
{
}

// After an exchange these fields hold the lists the view had before, so what is freed here is the
// pair the view is not using. The objects themselves are untouched.
TChangeOrderCommand::~TChangeOrderCommand()
{
    delete fSelection;
    delete fObjects;
    delete fSelectedObjects;
}

// Asks fSelectedObjects, not fSelection: the latter is handed to the view in an exchange and then
// follows the operator's later selections.
bool TChangeOrderCommand::IsObjectSelected(TLayoutObject* object) const
{
    return Contains(fSelectedObjects, object);
}

// The exchange is its own inverse, which is why undo and redo both just call it. With [A, B, C] in
// the view and [B, C, A] kept, one call swaps the two and the next swaps them back. DoIt must have
// filled fObjects first.
void TChangeOrderCommand::UpdateLayoutObjects()
{
    // Both pointers are fetched before SetLayoutObjects, since afterwards the view would return
    // the lists it was just given.
    CList_AC* objects = fLayoutView->GetLayoutObjects();
    CSortedList_AC* selection = fLayoutView->GetSelection();
    // An exchange would bring back objects that left the layout since, or
    // drop ones that came in: the order stays as it is then.
    if (!SameObjects(objects, fObjects))
        return;
    // The kept selection holds only objects of the layout.
    for (long i = fSelection->GetSize(); i >= 1; --i)
        if (!Contains(fObjects, fSelection->At(i)))
            fSelection->AtDelete(i);
    fLayoutView->SetLayoutObjects(fObjects, fSelection, 0);
    fLayoutView->InvalidateObjects(fSelectedObjects);
    // Ownership changes hands here: the view has the lists given above, and the destructor now
    // frees the ones it had.
    fObjects = objects;
    fSelection = selection;
    fLayoutView->ForceRedraw();
}

void TChangeOrderCommand::UndoIt()
{
    UpdateLayoutObjects();
}

void TChangeOrderCommand::RedoIt()
{
    UpdateLayoutObjects();
}

// Two passes keep the relative order within each group: [A, B, C, D] with A and C selected becomes
// [B, D, A, C].
void TMoveFrontCommand::DoIt()
{
    const CList_AC* objects = fLayoutView->GetLayoutObjects();
    fObjects->DeleteAll();
    for (long i = 1; i <= objects->GetSize(); ++i)
        if (!IsObjectSelected(ObjectAt(objects, i)))
            fObjects->InsertLast(objects->At(i));
    for (long i = 1; i <= objects->GetSize(); ++i)
        if (IsObjectSelected(ObjectAt(objects, i)))
            fObjects->InsertLast(objects->At(i));
    UpdateLayoutObjects();
}

// The selected pass comes first here: [A, B, C, D] with A and C selected becomes [A, C, B, D].
void TMoveBackCommand::DoIt()
{
    const CList_AC* objects = fLayoutView->GetLayoutObjects();
    fObjects->DeleteAll();
    for (long i = 1; i <= objects->GetSize(); ++i)
        if (IsObjectSelected(ObjectAt(objects, i)))
            fObjects->InsertLast(objects->At(i));
    for (long i = 1; i <= objects->GetSize(); ++i)
        if (!IsObjectSelected(ObjectAt(objects, i)))
            fObjects->InsertLast(objects->At(i));
    UpdateLayoutObjects();
}

void TMoveForwardCommand::DoIt()
{
    // From the front end: a run of selected objects changes places with the
    // nearest unselected object after it.
    const CList_AC* objects = fLayoutView->GetLayoutObjects();
    fObjects->DeleteAll();
    // The unselected object waiting for the selected run behind it to go in first. [A, B, C, D]
    // with B and C selected: D is held, C and B go in, A releases D and is held in turn, giving
    // [A, D, B, C]. A run already at the front stays there.
    void* held = nullptr;
    for (long i = objects->GetSize(); i >= 1; --i) {
        void* object = objects->At(i);
        if (IsObjectSelected(static_cast<TLayoutObject*>(object))) {
            fObjects->InsertFirst(object);
        } else {
            if (held)
                fObjects->InsertFirst(held);
            held = object;
        }
    }
    // The backmost unselected object is still waiting. Without this it would be missing from the
    // new list, and SameObjects would refuse the exchange.
    if (held)
        fObjects->InsertFirst(held);
    UpdateLayoutObjects();
}

void TMoveBackwardCommand::DoIt()
{
    // The mirror image: a run of selected objects changes places with the
    // nearest unselected object before it.
    const CList_AC* objects = fLayoutView->GetLayoutObjects();
    fObjects->DeleteAll();
    // [A, B, C, D] with B and C selected: A is held, B and C go in, D releases A and is held in
    // turn, giving [B, C, A, D].
    void* held = nullptr;
    for (long i = 1; i <= objects->GetSize(); ++i) {
        void* object = objects->At(i);
        if (IsObjectSelected(static_cast<TLayoutObject*>(object))) {
            fObjects->InsertLast(object);
        } else {
            if (held)
                fObjects->InsertLast(held);
            held = object;
        }
    }
    // Puts in the frontmost unselected object, which no later one has released; null when
    // everything is selected.
    if (held)
        fObjects->InsertLast(held);
    UpdateLayoutObjects();
}

TMoveForwardCommand* NewMoveForwardCommand(long command, TLayoutView* view)
{
    return new TMoveForwardCommand(command, view);
}

TMoveFrontCommand* NewMoveFrontCommand(long command, TLayoutView* view)
{
    return new TMoveFrontCommand(command, view);
}

TMoveBackwardCommand* NewMoveBackwardCommand(long command, TLayoutView* view)
{
    return new TMoveBackwardCommand(command, view);
}

TMoveBackCommand* NewMoveBackCommand(long command, TLayoutView* view)
{
    return new TMoveBackCommand(command, view);
}

TChangeOrderCommand* NewChangeOrderCommand(long command, TLayoutView* view)
{
    switch (command) {
    case cMoveForward:
        return NewMoveForwardCommand(command, view);
    case cMoveFront:
        return NewMoveFrontCommand(command, view);
    case cMoveBackward:
        return NewMoveBackwardCommand(command, view);
    case cMoveBack:
        return NewMoveBackCommand(command, view);
    default:
        return nullptr;
    }
}

// ---- Clear ----------------------------------------------------------------------------------------

TClearSelectionCommand::TClearSelectionCommand(long command, TLayoutView* view)
    : TCommand(CommandNumber(command), view, true, true, view)
{
}

TClearSelectionCommand::~TClearSelectionCommand()
{
    // Done (or redone) and never brought back: the objects are out of the
    // layout and nobody else holds them.
    if (IsDone())
        for (TLayoutObject* object : fInOrder)
            delete object;
    delete fObjects;
}

void TClearSelectionCommand::IClearSelectionCommand(long, TLayoutView* view)
{
    // The constructor sets neither field, so DoIt does nothing until this has run. A repeated call
    // replaces the kept copy of the selection.
    fLayoutView = view;
    delete fObjects;
    fObjects = new CSortedList_AC(*view->GetSelection());
}

void TClearSelectionCommand::DoIt()
{
    if (!fLayoutView || !fObjects)
        return;
    // Taken out in drawing order, so that Undo puts them back in it.
    fInOrder.clear();
    fPlaces.clear();
    const CList_AC* layout = fLayoutView->GetLayoutObjects();
    for (long i = 1; i <= layout->GetSize(); ++i)
        if (Contains(fObjects, layout->At(i))) {
            fInOrder.push_back(ObjectAt(layout, i));
            fPlaces.push_back(i);
        }
    // Removal waits until all places are recorded: deleting during the walk would shift the
    // positions still to be read. With B and D selected in [A, B, C, D], the places are 2 and 4.
    for (TLayoutObject* object : fInOrder)
        fLayoutView->DelObject(object);
}

// Uses the objects DoIt collected, not the present selection, so the recorded places still belong
// to them.
void TClearSelectionCommand::RedoIt()
{
    for (TLayoutObject* object : fInOrder)
        fLayoutView->DelObject(object);
}

void TClearSelectionCommand::UndoIt()
{
    // Back to the places they were taken from: from the bottom up, each
    // earlier one is in again when the next goes in.
    for (size_t i = 0; i < fInOrder.size(); ++i) {
        // Continuing that example, B goes into [A, C] at 2 and makes [A, B, C], so place 4 is
        // right for D. The reverse order would ask for place 4 in a list of two.
        TLayoutObject* object = fInOrder[i];
        fLayoutView->AddObjectAt(object, i < fPlaces.size() ? fPlaces[i] : 0);
        fLayoutView->SelectObject(object, true, false);
    }
}

TClearSelectionCommand* MakeClearSelectionCommand(long command, TLayoutView* view)
{
    auto* clear = new TClearSelectionCommand(command, view);
    clear->IClearSelectionCommand(command, view);
    return clear;
}

// ---- Offset -----------------------------------------------------------------------------------------

TOffsetObjectsCommand::TOffsetObjectsCommand(long command, TLayoutView* view, const CLongPoint_AC& offset)
    : TCommand(CommandNumber(command), view, true, true, view)
    , fOffset(offset)
    , fObjects(*view->GetSelection())
    , fLayoutView(view)
{
}

void TOffsetObjectsCommand::DoIt()
{
    RedoIt();
}

void TOffsetObjectsCommand::RedoIt()
{
    // Filtered anew on every call, because objects can leave the layout between do, undo and redo.
    CSortedList_AC objects = ObjectsStillInLayout(fLayoutView, fObjects);
    fLayoutView->OffsetObjects(&objects, fOffset);
}

void TOffsetObjectsCommand::UndoIt()
{
    // An offset of (5, -3) is taken back with (-5, 3), for the objects still present.
    CSortedList_AC objects = ObjectsStillInLayout(fLayoutView, fObjects);
    fLayoutView->OffsetObjects(&objects, CLongPoint_AC(-fOffset.h, -fOffset.v));
}

TOffsetObjectsCommand* MakeOffsetObjectsCommand(long command, TLayoutView* view, const CLongPoint_AC& offset)
{
    return new TOffsetObjectsCommand(command, view, offset);
}
