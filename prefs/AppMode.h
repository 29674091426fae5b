#pragma once
// The preview mode the application works in (1-6: 3 the drop view, 4 the
// entertainment mode): the preview window's own while it is open, else the
// start-up mode of the preview preferences.

// Whether a preview window is open, and then its mode. The preview window's
// layer gives it at start-up (the application's layer connections).
using PreviewWindowModeSource = bool (*)(short& mode);
void setPreviewWindowModeSource(PreviewWindowModeSource source);

short getAppMode();

// The preview window is open in mode 5 or 6 (the chroma-key template modes).
bool isPreviewWindowInKeyMode();
