#pragma once
// The chroma-key preferences panel of the preferences window (group 31,
// view 1071, row "  ChromaKey Prefs"), and the first template folder made at
// start-up.
//
// The panel shows the process-wide chroma-key record; its destructor writes
// every control back (the current template, the preview template, the
// default offset, zoom and colour settings are not the panel's). The two
// choosers, 'link' (a chroma-key template, type 'tmp2', from the folder
// chosen in 'ovfo') and 'psel' (a layout template, type 'tmpl', from the
// templates folder), change the record at once. The folder pop-up 'ovfo'
// shows menu 2040, refilled from the entries of the chroma-key templates
// folder whenever the panel is made.

#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/PreferencePanel.h"

inline constexpr short kCKCategoryMenuID = 2040;

class TNewOneUpPrefs : public TPreferencesView {
public:
    TNewOneUpPrefs() = default;
    TNewOneUpPrefs(const TNewOneUpPrefs&) = default;
    ~TNewOneUpPrefs() override;
    TNewOneUpPrefs* Clone() const override { return new TNewOneUpPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // 'matc' or 'resi' differs from the record as the panel found it; no
    // other control counts.
    bool IsChanged() override;
    void Revert() override;
    // From the default preference file when the window can copy it (the
    // orientation switch of the templates then on), else the factory values.
    void SetFactorySettings() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tNewOneUpPrefStruct& prefs);

private:
    void ChooseCKTemplate();
    void ChoosePreviewTemplate();
    void ShowZoomView();

    tNewOneUpPrefStruct fSaved {};
    bool fMade { false }; // set up by DoPostCreate: only then are the controls written back
};

// Empties menu 2040 and fills it with the entries of the chroma-key
// templates folder (upper case, in case-insensitive order, dot-names left
// out). The number of items.
short fillCKCategoryMenu();

// Once, when the chroma-key templates folder holds no folder yet: makes
// "Default ChromaKey Folder" in it, moves every file of the folder into it,
// makes it the default folder of the chroma-key preferences and saves the
// preferences. A folder that already holds a folder is left alone.
void setupNewCKFolder();

void RegisterChromaKeyPrefsPanelClass();
