#pragma once
// The utilities window (view resource 1001), the second home screen: the
// set-up and maintenance work that does not belong to a sitting. Each button
// opens its own window, mostly posed modally, and the operator comes back
// here; command 1000 (Escape or 'rtrn') goes back to the main control
// window. At most one exists, held in gUtilitiesWindow. Main thread only.

#include "framework/Window.h"

inline constexpr short kUtilitiesWindowViewResource = 1001;
// The delete-sitting-folder window (a folder list window). The number the
// original layout gave it belongs to the About box here.
inline constexpr short kDeleteSittingFolderViewResource = 2165;
inline constexpr short kInternetUploadViewResource = 1546;
inline constexpr short kFormatCardViewResource = 1186;
inline constexpr short kDiscBurnViewResource = 2045;

class TUtilitiesWindow : public TWindow {
public:
    TUtilitiesWindow() = default;
    TUtilitiesWindow(const TUtilitiesWindow&) = default;
    // Clears gUtilitiesWindow when it is this window.
    ~TUtilitiesWindow() override;
    TUtilitiesWindow* Clone() const override { return new TUtilitiesWindow(*this); }

    // Hides the disc-burn button.
    void DoPostCreate(TDocument* itsDocument) override;
    // Escape while no progress is shown posts command 1000.
    void DoKeyEvent(TToolboxEvent* event) override;
    // Command 8000 brings the window back to the front and redraws.
    void DoMenuCommand(CommandNumber command) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Opens the utilities window from the main control window (hidden
// meanwhile); nothing while one exists.
void OpenUtilitiesWindow();

// The windows of the utilities window, each posed modally and freed after.
// The import window: the pictures of a chosen folder copied into a sitting
// folder of the main images folder.
void GoToImportWindow();
void GoToBackupWindow();
void GoToDeleteSittingFolderWindow();
void GoToFormatCardWindow();
// The internet-upload folder, the location ID and the resizing of uploads.
void GoToInternetUploadWindow();
void GoToCopyToSpoolerWindow();
// The disc-burn dialog, with the utilities window hidden while it is up.
void GoToDiscBurnWindow();
// Configures the hot-folder application: launched when it is used and not
// running, told "Configure", brought to the front.
void ConfigureHotFolderApp();

void RegisterUtilitiesWindowClasses();
