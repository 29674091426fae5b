/*
 * Stores what a command is made with; the work itself is left to subclasses' DoIt and UndoIt.
 */
#include "Command.h"

TCommand::TCommand(CommandNumber commandNumber, TEventHandler* context, bool canUndo, bool causesChange,
                   TObject* objectToNotify)
    : fCommandNumber(commandNumber)
    , fContext(context)
    , fCanUndo(canUndo)
    , fCausesChange(causesChange)
    , fObjectToNotify(objectToNotify)
{
}
