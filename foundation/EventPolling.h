#pragma once
// Hooks that long operations call to let the system handle events while they
// work, and helpers that switch views on and off together with their dimmed
// look.

class TView;
class TButton;

// Empty operations: the inner loops of image processing call them.
void myPollEvent();
void myPollEventOnTicks();
// Calls the application's polling hook (an empty operation as well).
void doApplicationPollEvent();
void myApplicationPollEvent();

// For a non-null view: ViewEnable(enable, no redraw), then the dim state
// (controls) !enable with redraw. Returns `enable`.
bool EnableControl(TView* view, bool enable);
bool EnableButton(TButton* button, bool enable);
// Show(show, no redraw) first, then EnableControl(view, enable).
bool EnableControl(TView* view, bool enable, bool show);
// EnableControl on every direct subview, in forward order.
void EnableSubViews(TView* view, bool enable);
// The view must not be null. Enabling: EnableControl(view, true). Disabling:
// the view gives up the keyboard target first, then ViewEnable(false,
// redraw); its dim state stays as it was.
void EnableText(TView* view, bool enable);
