#pragma once
// The panels of the school photography groups in the preferences window.

#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"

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

void RegisterSchoolPreferencePanelClasses();
