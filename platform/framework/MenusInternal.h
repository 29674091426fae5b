#pragma once
// The menus' side of the application object.

// Frees the application's menu bar (ShowApplicationMenuBar): done when the
// application object goes, while the Qt application still runs.
void DestroyApplicationMenuBar();
// Raises the application's menu bar, when it exists and shows, above the
// windows (a window shown or brought to the front would cover it otherwise).
void RaiseApplicationMenuBar();
