#pragma once
// The panel of the ColorSync group in the preferences window (view 1057)
// and the profile chooser (view 1192).
//
// The panel shows one printer type at a time, the one of the item of 'prtr'
// (menu 1008) chosen last in this run (gLastColorSyncPrinterSelection).
// Profiles chosen in the chooser, ' use', 'usep' and 'embd' go into the
// group at once; 'apem' and 'usmo' when the panel closes. 'embd' is shown
// only for the printer types 25-28 and 49-52. The groups 'clsA', 'cls1',
// 'cls2' and 'cls3' are usable only while ' use' is on.
//
// The button 'opcp' of the view resource stays hidden: the system colour
// utility it would open does not exist on this platform.

#include "prefs/ColorSyncPrefs.h"
#include "prefs/PreferencePanel.h"

#include "framework/DrawnViews.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr short kProfileChooserWindowID = 1192;
inline constexpr short kColorSyncPrinterMenu = 1008;

// The item of 'prtr' chosen last (1 at the start of a run).
extern SInt16 gLastColorSyncPrinterSelection;

// One installed profile found by the search.
struct tFoundProfile {
    std::string path;
    CStr255_AC description; // MacRoman
    OSType profileClass { 0 };
};

// The chooser's list: one row per profile found (its file name, its
// description and its class). A click selects the whole row (Shift
// extends, Command toggles); a double click confirms as the Return key.
class TProfileListView : public TTextGridView {
public:
    TProfileListView() = default;
    TProfileListView(const TProfileListView&) = default;
    TProfileListView* Clone() const override { return new TProfileListView(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Keeps the search's result and shows it, one row of height 16 each.
    void SetProfiles(std::vector<tFoundProfile> profiles);
    const std::vector<tFoundProfile>& GetProfiles() const { return fProfiles; }

private:
    std::vector<tFoundProfile> fProfiles;
};

// Lets the operator choose an installed profile for `profileClass` ('mntr'
// display, 'prtr' output, 'scnr' input: the title and the message when
// none is installed). 'ok  ' stores the first selected profile's location
// and description; 'none' empties the profile's name and the description
// (its volume and folder stay); any other way out changes nothing. The
// third argument has no effect. True when the profile was changed.
bool MyProfileSearch(OSType profileClass, FSSpec* profile, bool, CStr255_AC& description);

class TColorSyncPreferences : public TPreferencesView {
public:
    TColorSyncPreferences();
    TColorSyncPreferences(const TColorSyncPreferences& other);
    ~TColorSyncPreferences() override;
    TColorSyncPreferences* Clone() const override { return new TColorSyncPreferences(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tColorSyncPrefs& prefs);
    short GetShownPrinterType() const { return fPrinterType; }

private:
    void EnableGroups(bool enable);

    std::unique_ptr<tColorSyncPrefs> fCopy; // 47,550 bytes: kept on the heap
    short fPrinterType { 0 };
};

void RegisterColorSyncPanelClasses();
