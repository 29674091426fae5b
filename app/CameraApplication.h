#pragma once
// The camera application the operator chose once: remembered as the alias
// file in the camera-application folder and started from there.

#include "files/Files.h"

// Launches the application whose alias file is the first visible file of
// `folder` (messages off; brought forward with `show`): 0 when it started.
// When the folder holds no visible file, or the application cannot be
// started (-192), the operator chooses one (prompt 28): the first 20
// characters of its name become the input preferences' cameraAppName, the
// camera-application folder is emptied and holds its alias file, and the
// launch is tried once more. Cancelled or failed: the launch result.
short myJumpToApp(FSSpec* folder, bool show);
