#pragma once
// The panels of the school photography groups in the preferences window.

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"

#include "prefs/DatabasePrefs.h"
#include "prefs/PreferencePanel.h"

// Customer orders: the two switches, the sales tax and shipping amounts and
// the overlay file of the printed order summary (view 1074).
class TCustomerOrderPrefs : public TPreferencesView {
public:
    TCustomerOrderPrefs() = default;
    TCustomerOrderPrefs(const TCustomerOrderPrefs&) = default;
    // Writes the switches and the two amounts into the group.
    ~TCustomerOrderPrefs() override;
    TCustomerOrderPrefs* Clone() const override { return new TCustomerOrderPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    // The two switches only: the amounts and the file are not compared.
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows the switches and amounts of `prefs`; the file shown is always
    // the group's own (it is never reverted).
    void SetSettings(const tCustomerOrderPref& prefs);
    // Lets the operator choose the overlay file in a category folder of the
    // graphics folder (its cache files hidden meanwhile); a file taken is
    // stored in the group at once. True when a file was taken.
    bool SelectOverlayFile();

private:
    tCustomerOrderPref fCopy {};
};

// The student database: its switches, delimiter, yearbook canvas and the
// name parts of the print-to-file output (view 1076). Switching the
// database on or off takes effect at once.
class TDatabasePreferences : public TPreferencesView {
public:
    TDatabasePreferences() = default;
    TDatabasePreferences(const TDatabasePreferences&) = default;
    // Writes every control into the group (a delimiter item other than 1
    // gives a comma).
    ~TDatabasePreferences() override;
    TDatabasePreferences* Clone() const override { return new TDatabasePreferences(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override { return false; }
    void ViewsEnable(bool enable) override;

    void SetSettings(const tDatabasePrefs& prefs);
    // The canvas popup lists the 40 canvases of the yearbook printer type
    // (separator canvases as a separator text); unchanged without a table.
    void SetupCanvasMenu();
    // Menu 1039: "Leave Empty", then the labels of the 20 predefined texts;
    // the name-part popups show it again.
    void InitializeLabelPopup();

private:
    tDatabasePrefs fCopy {};
};

// The barcode workflow: one or three IDs, automatic IDs, the special
// packages, the e-mail companion and the group-code service (view 1056).
class TBarcodeAppPreferences : public TPreferencesView {
public:
    TBarcodeAppPreferences() = default;
    TBarcodeAppPreferences(const TBarcodeAppPreferences&) = default;
    // Writes the controls into the group; six switches without a control
    // are cleared, every other field without one keeps its value.
    ~TBarcodeAppPreferences() override;
    TBarcodeAppPreferences* Clone() const override { return new TBarcodeAppPreferences(*this); }

    // Only the second special package's switch acts (on its two options);
    // no event goes further.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    // The three-ID switch only.
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tBarcodeAppPrefs& prefs);

private:
    tBarcodeAppPrefs fCopy {};
};

void RegisterSchoolPreferencePanelClasses();
