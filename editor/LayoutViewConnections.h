#pragma once
// The layout editor's windows the layout view asks for: the page size dialog
// (1101) and a new editor window for a node. Connect registers both with the
// layout view.

#include "base/Geometry.h"
#include "files/Files.h"

class TWindow;

// Window 1101 with `current` (whole points) in inches, shown modally; the
// new size in whole points on OK, false when cancelled.
bool AskForLayoutPageSize(const CLongPoint_AC& current, CLongPoint_AC& newSize);
// The node file in a new node editor window that returns to `returnWindow`.
void OpenNodeInEditor(const FSSpec& nodeFile, TWindow* returnWindow);

void ConnectLayoutViewToEditor();
