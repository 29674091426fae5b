#pragma once
// Inside the framework: while the print loop prints a view, that view and
// its subviews focus on the page's printer port instead of their window's
// backing port (TView::Focus asks here first).

class TView;

// Makes the printer port current for `view`, with its origin and clip set
// for the page being printed; false when no print loop prints `view` or a
// view that contains it.
bool FocusForPrinting(const TView* view);
