#pragma once
// What the print queue's and the checkout's grids share: the quantity dialog
// of one line (view resource 1028) and the selection of a clicked row.

#include "base/Geometry.h"
#include "framework/DrawnViews.h"

class TToolboxEvent;

// Shows `quantity` in the dialog; OK with a value of 1 to 200 stores it and
// answers true. Any other value beeps and keeps the quantity.
bool AskPrintQuantity(short& quantity);

// Selects the clicked row (shift extends, command toggles) when it can be
// selected and is not selected yet; true when this click selected it.
bool SelectClickedRow(TGridView* grid, CLongPoint_AC& where, TToolboxEvent* event, const GridCell& cell);
