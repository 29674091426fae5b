#pragma once
// The panel of the input group in the preferences window (view 1041) and
// the hot-folder options window (view 1170).
//
// The panel works on the current input record at once: the kind, the
// current input set and the camera application change the record as they
// are chosen; the other controls reach it when the panel closes
// (GetSettings). The popup 'filp' lists the file types or the cameras
// (menu 1100, filled for the kind shown), 'mode' the modes (menu 1101).
// 'conf' opens the search order of the Kodak camera (view 1095) while the
// camera list shows "Kodak", else the hot-folder options; 'edit' renames the
// current input set (view 1021); 'chap' chooses the camera application,
// whose alias file then is the only file of the camera application folder.
// Optional controls ('atlo', 'como', 'alws', 'meta', 'enva', 'dgts', 'btod')
// are used only when the view resource has them.

#include "prefs/InputPrefs.h"
#include "prefs/PreferencePanel.h"

#include "files/Files.h"
#include "framework/Window.h"

#include <cstddef>

inline constexpr short kInputFileTypeMenu = 1100;
inline constexpr short kInputModeMenu = 1101;
inline constexpr short kKodakSearchOrderWindowID = 1095;
inline constexpr short kHotFolderOptionsWindowID = 1170;

class TInputPreferences : public TPreferencesView {
public:
    TInputPreferences() = default;
    TInputPreferences(const TInputPreferences&) = default;
    ~TInputPreferences() override;
    TInputPreferences* Clone() const override { return new TInputPreferences(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows a record in the controls.
    void SetSettings(const tInputPrefs* prefs);
    // Writes the controls into the current record (not the names, not 'alca').
    void GetSettings();
    void GetSourceItems(tSource* source) const;
    void SetSourceItems(const tSource* source);
    // Fill menus 1100 and 1101 for a kind and load them into the popups; a
    // missing menu raises CMacException_AC(resNotFound).
    void PrepareInputPopup(OSType kind);
    void PrepareModePopup(OSType kind);
    // Enables the modes that the camera shown in 'filp' offers.
    void EnableModeItems4Camera();
    // Runs the hot-folder options window on `prefs`; 'ok  ' keeps its values.
    static void GoToHotFolderSettingsWindow(tInputPrefs* prefs);

private:
    void RenameInputSet();
    void ChooseKodakSearchOrder();
    // 'conf', 'clvw' and 'btod' shown for a camera kind and the camera item.
    void ShowCameraControls(OSType kind, short camera);

    tInputPrefs fSavedPrefs {};
};

class THotFolderOptionsWindow : public TWindow {
public:
    THotFolderOptionsWindow() = default;
    THotFolderOptionsWindow(const THotFolderOptionsWindow&) = default;
    THotFolderOptionsWindow* Clone() const override { return new THotFolderOptionsWindow(*this); }

    // 'chap' chooses the camera application (20 characters of its name are
    // kept); the buttons 'ok  ' and 'canc' end the pose.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Lets the operator choose the camera application (starting at `start`,
// which may be unset). When one is chosen, the current record's
// cameraAppName takes the first `maxLength` characters of its name, the
// camera application folder is emptied and holds its alias file, and the
// answer is true.
bool ChooseCameraApplication(const FSSpec& start, std::size_t maxLength, CStr255_AC& chosenName);

void RegisterInputPanelClasses();
