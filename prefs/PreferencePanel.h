#pragma once
// The panel base of the preferences window and the numbering of the
// preference groups.
//
// Every group has a constant 0-52: its place in gPreferenceStringList (the
// group's label) and gPreferencesKeyList (its user-defaults key). The window
// lists the rows of string list 4000 (strings.json); a row's text is looked
// up among the labels, and the constant found selects the panel: the views
// of resource 1040 + constant (resources/views/<1040 + constant>.json). A
// row whose text is no label gets constant 0 and so view 1040.
//
// A panel's view resource has a root view of a registered subclass of
// TPreferencesView with the id 'dtel'; the panel's subsystem registers the
// class from RegisterMacAppClasses (RegisterViewClass<TMyPanel>("TMyPanel")).
// The window creates the panel when its row is chosen and frees it when
// another row is chosen, when the panel is rebuilt (command 1344, the lock)
// or when the window closes.
//
// The pattern of a panel:
// - DoPostCreate: TPreferencesView::DoPostCreate first, then keep a copy of
//   the group's record as it is now and show the group's record.
// - SetFactorySettings: the group's record to its factory values, then show it.
// - Revert: show the copy taken at opening (the record is not touched).
// - IsChanged: whether the controls differ from the copy.
// - ViewsEnable(enable): TPreferencesView::ViewsEnable first, then the
//   panel's own controls (a locked row calls it with false).
// - Destructor: the controls written back into the group's record. This is
//   where changes reach the record.

#include "framework/Events.h"
#include "framework/View.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <array>

// ---- Numbering -----------------------------------------------------------------------

inline constexpr short kPreferenceConstantCount = 53;
inline constexpr short kPreferencesWindowID = 1035;   // view resource of the window ('prfW')
inline constexpr short kPreferencePanelBaseID = 1040; // a panel's view resource: 1040 + constant
inline constexpr short kPreferenceRowsStringList = 4000;
inline constexpr short kUnlockedPictureID = 1214;     // the 'lock' picture of an unlocked row
inline constexpr short kLockedPictureID = 1215;
// Rebuilds the panel of row gLastSelectedPreference (posted to the window).
inline constexpr CommandNumber cShowPreferencePanel = 1344;

// Constants other subsystems name when they open the window on their group.
enum : short {
    kPrefConstantInput = 1,
    kPrefConstantPreviewWindow = 2,
    kPrefConstantSittingFolders = 4,
    kPrefConstantOutputCanvases = 5,
    kPrefConstantResizing = 7,
    kPrefConstantOutputFiles = 8,
    kPrefConstantGeneral = 15,
    kPrefConstantColorSync = 17,
    kPrefConstantAdvanced2 = 20,
    kPrefConstantSlideShow = 22,
    kPrefConstantPromptForImages = 23,
    kPrefConstantEdition = 25,
    kPrefConstantPreviewImages = 27,
    kPrefConstantChromaKey = 31,
    kPrefConstantSepia = 35,
    kPrefConstantOldTimeColor = 47,
    kPrefConstantAdvanced = 48,
    kPrefConstantVideo = 51,
};

// The groups' labels (UTF-8; "  " in front: shown indented under the group
// above) and keys, by constant. Keys 51 and 52 are null; "kPrefKeyDummyKey"
// names no stored group.
extern const std::array<const char*, kPreferenceConstantCount> gPreferenceStringList;
extern const std::array<const char*, kPreferenceConstantCount> gPreferencesKeyList;

// A constant's label as the list shows it (MacRoman); "" outside 0-52.
CStr255_AC GetPreferenceLabel(short constant);
// The constant whose label equals `text`, or 0.
short GetPreferenceConstantFromLabel(const CStr255_AC& text);

// The row (1-51) of string list 4000 that shows the constant's label, or 0.
// Set gLastSelectedPreference to it before opening the window, or before
// posting cShowPreferencePanel to it, to show that group.
short getItemNumberFromConstant(short constant);

// The row chosen last (1 at the start of a run); the window opens on it.
extern short gLastSelectedPreference;

// ---- Lock flags ----------------------------------------------------------------------
// One per group, by its constant, so that a lock stays with its group when
// rows of string list 4000 are added, removed or moved. They are kept in the
// user defaults under kSettingsLocksKey together with the password option
// of the general panel (gPasswordStructRef().enablePassword), so that a
// restart keeps what the owner locked; the legacy preference file keeps them
// too (LegacyPreferences.h). Constants outside 0-52 are never locked.
bool IsPreferenceGroupLocked(short constant);
void SetPreferenceGroupLocked(short constant, bool locked);
// The constant whose label row `row` of string list 4000 shows (0 for a
// row that shows none), -1 for rows below 1.
short GetPreferenceConstantOfRow(short row);
// The lock of the group that row `row` of string list 4000 shows.
bool IsPreferenceRowLocked(short row);
void SetPreferenceRowLocked(short row, bool locked);
// Unlocks every group (tests).
void ClearPreferenceLocks();

// The stored form of the locks and the password option: a dictionary with
// "passwordOption" (0 or 1) and "lockedGroups" (the locked constants in
// ascending order). No import ever copies it.
inline constexpr const char kSettingsLocksKey[] = "settingsLocks";
// Puts the locks and the password option into the user defaults, writing
// them to disk when `synchronize` is true; false when that write failed.
bool WriteSettingsLocks(bool synchronize);
// Takes the stored locks and password option into memory; a station that
// stores none has every group unlocked and the option off.
void ReadSettingsLocks();

// ---- The panel base ------------------------------------------------------------------

class TPreferencesView : public TView {
public:
    TPreferencesView() = default;
    TPreferencesView(const TPreferencesView&) = default;
    TPreferencesView* Clone() const override { return new TPreferencesView(*this); }

    // The window's revert button disabled and dimmed, the panel's 'type'
    // control disabled, the 'lock' picture set from the row's lock flag.
    void DoPostCreate(TDocument* itsDocument) override;

    // Nothing here.
    virtual void SetFactorySettings();
    virtual void Revert();
    // The revert button enabled (undimmed) when IsChanged(), else disabled
    // (dimmed). The window calls it after the panel's controls sent an event.
    virtual void CheckIfChanged();
    // True here.
    virtual bool IsChanged();
    // False: revert disabled and dimmed. True: revert enabled when
    // IsChanged() (else left as it is). Then the factory button follows
    // `enable`.
    virtual void ViewsEnable(bool enable);

    void Lock(bool locked) { fLocked = locked ? 1 : 0; }
    bool IsLocked() const { return fLocked != 0; }

    // Replaces the stored value of the key of row gLastSelectedPreference's
    // group with the factory property list's value (CopyOneObjectFrom-
    // FactoryDefaultToNSUserDefaults, whose answer it gives). False without
    // the window's list and for a constant without a key (51, 52).
    bool CopyFromDefaultPrefFile();

protected:
    // The window's control with `id` ('rvrt', 'fact', 'lock' ...), or null.
    TView* FindWindowView(IDType id) const;

    SInt32 fSavedChoice { 0 }; // the main cluster's choice at opening
    UInt8 fLocked { 0 };       // the row's lock flag
};

// Registers the window's classes and the panel base.
void RegisterPreferencesWindowClasses();
