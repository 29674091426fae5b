#pragma once
// The preview window's commands that open its tool windows, apply the
// default image properties, check the sitting's database and restart the
// sitting; and the commands it takes without doing anything, so that they
// never reach the application while the window is in front.

class TPreviewImageWindow;

enum : long {
    cColorAdjustWindow = 1184,        // the shown image's colour adjustment
    cOverlayFolderWindow = 1215,      // the overlay-folder window 'slow'
    cDefaultPropsShownImage = 1223,   // mode 4: the shown image
    cDefaultPropsAllImages = 1224,
    cDefaultPropsMarkedImages = 1225,
    cImportFileWindow = 1226,         // the student database window
    cRestartSitting = 1240,           // alert 1075, then the camera restarts the sitting
    cChooseTemplateCommand = 1260,    // modes 5 and 6: as the 'chtm' button
    cToggleEmailApps = 1279,
    cCheckSittingDatabase = 1316,
    cDragAndDropMode = 6101,          // posted by the print toolbar
    cRefreshFloatWindows = 1235,      // the application's: the floating windows again
};
// Alert 1075: delete every image of the sitting and restart it (item 1).
inline constexpr short kRestartSittingAlert = 1075;
// Alert 1071: the sitting's database has no data; item 1 imports it.
inline constexpr short kNoSittingDatabaseAlert = 1071;

// Carries out one of the commands above (and 1199, 1221, and the ones taken
// without effect: 1230, 1250, 1358, 4444, 4445); false for any other number.
bool DoPreviewToolCommand(TPreviewImageWindow& window, long command);
// 1184 in modes 1 and 4; 1199, 1215, 1240, 1279 and 1358 always; 1221 and
// 1230 in school work; 1223 to 1225 in mode 4 with the input preference
// `autoLoadImageProperties`; 1226 and 1316 with `useDatabase`; 1250 for
// input type 18 (else as the application set it); 1260 in modes 5 and 6.
void SetupPreviewToolCommands(const TPreviewImageWindow& window);
