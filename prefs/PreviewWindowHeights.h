#pragma once
// Heights of the preview's strip windows, from the preview preferences, for
// the windows that place themselves below them.

// 162 for thumbnail size 2, 220 for size 3, otherwise 106.
short getThumbNailWindowHeight();
// How much lower the windows below the thumbnail strip stand for the window
// manager's title bar over the strip (which keeps it below the menu bar):
// 0 where no window manager frames the windows.
short getThumbNailWindowTitleBarHeight();
// 225 for the print toolbar of levels 3 and 1 (a column of its controls),
// 694 for level 4's (the school toolbar: the column with its fifty package
// buttons and quantities below), otherwise 201.
short getPrintToolbarWindowHeight();
// How far the print toolbar stands below the top of its place (10 points
// below the screen's top): below the thumbnail window and below the preview
// window's controls along its top, so that it covers none of them. The
// preview window's top lies the strip's height plus 33 down; its button bar
// and the one-up view's button row take 51 more.
short getPrintToolbarWindowOffset();
