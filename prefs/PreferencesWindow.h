#pragma once
// The preferences window (view resource 1035, identifier 'prfW'): on the
// left the list of groups ('cate', the rows of string list 4000), on the
// right the chosen group's panel inside 'view' (at 1, 18), the group's label
// in 'text', the lock picture 'lock' and the revert ('rvrt') and factory
// ('fact') buttons. The settings command poses it modally; OK and Cancel
// dismiss it, and the command saves or re-reads all preferences.

#include "prefs/PreferencePanel.h"

#include "framework/DrawnViews.h"
#include "framework/Window.h"

inline constexpr IDType kPreferencesWindowIdentifier = MakeOSType("prfW");

class TPreferencesListView : public TTextListView {
public:
    TPreferencesListView() = default;
    // A copy shows no panel of its own.
    TPreferencesListView(const TPreferencesListView& other);
    TPreferencesListView* Clone() const override { return new TPreferencesListView(*this); }

    // Fills the rows from string list 4000 (up to its first empty entry) and
    // builds the panel of row gLastSelectedPreference, locked as its flag
    // says, and selects the row.
    void DoPostCreate(TDocument* itsDocument) override;
    // A click on a row other than the last chosen one selects it and (on a
    // single click) builds its panel; the framework's list handling follows.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // The entry of string list 4000 at the cell's row.
    CStr255_AC GetText(GridCell cell) const;
    // The constant whose label is `text`, or 0.
    static short GetPrefFromItemText(const CStr255_AC& text);
    // The first row 1-52 of string list 4000 holding `text`, or 0.
    static short GetPositionInList(const CStr255_AC& text);

    // Frees the panel shown (its destructor writes its record), creates the
    // views of resource 1040 + constant in 'view', sets the factory button
    // and the title text.
    void PrepareView(short constant);
    // Whether the group may be reset to its factory values now.
    bool checkIfOptionAvailable(short constant);
    // Disables what the group may not change now, and the factory button.
    void DisableViews(short constant);

    TPreferencesView* GetPrefView() const { return fPrefView; }
    // Takes the panel out of 'view' and frees it (nothing when none is shown).
    void FreePrefView();

private:
    TPreferencesView* fPrefView { nullptr };
};

class TPreferencesWindow : public TWindow {
public:
    TPreferencesWindow();
    TPreferencesWindow(const TPreferencesWindow&) = default;
    TPreferencesWindow* Clone() const override { return new TPreferencesWindow(*this); }

    // 'fact' and 'rvrt' reach the panel; the panel's control events make it
    // check for changes; 'lock' switches the row's lock behind the settings
    // password; OK ('ok  ') and Cancel ('canc') dismiss the window.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // cShowPreferencePanel rebuilds the panel of row gLastSelectedPreference.
    void DoMenuCommand(CommandNumber command) override;
    // Entering: the window takes the focus and is erased so that it is drawn
    // anew (after other windows covered it, such as the password windows).
    void Activate(bool entering) override;

    TPreferencesListView* GetList() const;
};

// Applies a row's lock flag to the panel shown and to the 'lock' picture.
void ApplyPreferenceRowLock(TPreferencesListView* list, short row);

// The application's main control window, or null while there is none: a
// group that changes what that window shows may be reset only while it is
// shown. The application's layer gives it at start-up (the layer
// connections).
using MainControlWindowSource = TWindow* (*)();
void setMainControlWindowSource(MainControlWindowSource source);
