#pragma once
// Heights of the preview's strip windows, from the preview preferences, for
// the windows that place themselves below them.

// 162 for thumbnail size 2, 220 for size 3, otherwise 106.
short getThumbNailWindowHeight();
// 225 for print toolbar level 3, otherwise 201.
short getPrintToolbarWindowHeight();
