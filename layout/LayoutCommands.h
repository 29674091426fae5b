#pragma once
// The layout editor's undoable commands: the drawing-order commands (one step
// toward the front 1100, to the front 1101, one step toward the back 1102, to
// the back 1103), the clear of the selected objects (106) and the move of the
// selected objects by a fixed offset (1301, the arrow keys). Their context
// and object to notify is the layout view; the framework keeps the last one
// for Undo and Redo.
//
// The objects a command refers to are those selected when it was made. An
// object that has left the layout since (other than by the command itself)
// is left alone by Undo and Redo.

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/Geometry.h"
#include "framework/Command.h"

#include <vector>

class TLayoutObject;
class TLayoutView;

inline constexpr long cMoveForward = 1100;
inline constexpr long cMoveFront = 1101;
inline constexpr long cMoveBackward = 1102;
inline constexpr long cMoveBack = 1103;
inline constexpr long cClearSelection = 106;
inline constexpr long cOffsetObjects = 1301;

// Exchanges the view's object list and selection with the ones it keeps: do
// builds the new drawing order, undo and redo exchange again.
class TChangeOrderCommand : public TCommand {
public:
    TChangeOrderCommand(long command, TLayoutView* view);
    ~TChangeOrderCommand() override;

    void UndoIt() override;
    void RedoIt() override;

    // Whether the object was selected when the command was made.
    bool IsObjectSelected(TLayoutObject* object) const;
    // Gives the view the kept lists and keeps the ones it had.
    void UpdateLayoutObjects();

protected:
    CSortedList_AC* fSelection { nullptr };   // owned
    CList_AC* fObjects { nullptr };           // owned (the list, not its objects)
    TLayoutView* fLayoutView { nullptr };
    CSortedList_AC* fSelectedObjects { nullptr }; // owned
};

class TMoveForwardCommand : public TChangeOrderCommand {
public:
    using TChangeOrderCommand::TChangeOrderCommand;
    ~TMoveForwardCommand() override = default;
    void DoIt() override;
};

class TMoveFrontCommand : public TChangeOrderCommand {
public:
    using TChangeOrderCommand::TChangeOrderCommand;
    ~TMoveFrontCommand() override = default;
    void DoIt() override;
};

class TMoveBackwardCommand : public TChangeOrderCommand {
public:
    using TChangeOrderCommand::TChangeOrderCommand;
    ~TMoveBackwardCommand() override = default;
    void DoIt() override;
};

class TMoveBackCommand : public TChangeOrderCommand {
public:
    using TChangeOrderCommand::TChangeOrderCommand;
    ~TMoveBackCommand() override = default;
    void DoIt() override;
};

// 1100-1103 give their command, any other number null.
TChangeOrderCommand* NewChangeOrderCommand(long command, TLayoutView* view);
TMoveForwardCommand* NewMoveForwardCommand(long command, TLayoutView* view);
TMoveFrontCommand* NewMoveFrontCommand(long command, TLayoutView* view);
TMoveBackwardCommand* NewMoveBackwardCommand(long command, TLayoutView* view);
TMoveBackCommand* NewMoveBackCommand(long command, TLayoutView* view);

// Takes the selected objects out of the layout; undo puts them back at the
// front, selected. While they are out of the layout the command owns them:
// when it is freed in that state (committed after do or redo) it frees them;
// after an undo they are the view's again.
class TClearSelectionCommand : public TCommand {
public:
    TClearSelectionCommand(long command, TLayoutView* view);
    ~TClearSelectionCommand() override;

    void IClearSelectionCommand(long command, TLayoutView* view);
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

    const CSortedList_AC* GetObjects() const { return fObjects; }

private:
    CSortedList_AC* fObjects { nullptr }; // owned (the list)
    // The same objects in the drawing order they had when they were taken out.
    std::vector<TLayoutObject*> fInOrder;
    // Where each of them stood (1-based), so that Undo puts it back there.
    std::vector<long> fPlaces;
    TLayoutView* fLayoutView { nullptr };
};

TClearSelectionCommand* MakeClearSelectionCommand(long command, TLayoutView* view);

// Moves the objects selected when it was made by `offset` (page units).
class TOffsetObjectsCommand : public TCommand {
public:
    TOffsetObjectsCommand(long command, TLayoutView* view, const CLongPoint_AC& offset);
    ~TOffsetObjectsCommand() override = default;

    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

    CLongPoint_AC GetOffset() const { return fOffset; }
    const CSortedList_AC& GetObjects() const { return fObjects; }

private:
    CLongPoint_AC fOffset;
    CSortedList_AC fObjects; // a copy of the selection; the objects are the view's
    TLayoutView* fLayoutView { nullptr };
};

TOffsetObjectsCommand* MakeOffsetObjectsCommand(long command, TLayoutView* view, const CLongPoint_AC& offset);

// The objects of `objects` that are still in the view's layout (a command's
// Undo or Redo leaves out any that left it since).
CSortedList_AC ObjectsStillInLayout(TLayoutView* view, const CList_AC& objects);
