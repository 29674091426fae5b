#pragma once
// The companion's web page for the customer of the image the preview window
// shows in its operations area. The other companion pages are in
// prefs/CompanionPages.h.

// Opens the helper dictionary's "browserAppURL" with the customer's name (from
// the image's file name) when its "browserToUse" is 1; "No Image!" without an
// image in the operations area.
void jumpToBrowserApp();
