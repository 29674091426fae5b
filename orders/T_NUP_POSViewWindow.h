#pragma once
// The floating order-entry window of a point-of-sale station: up to six
// pictures of the customer ('pct1'-'pct6'), one of them large ('phto'), five
// quantity fields ('qty0'-'qty4') with up and down buttons, and buttons to
// print or clear all orders, make a CD, start a new customer, bring the
// spooler forward, close or cancel. The window keeps the quantities; the
// order behind them (totals, selection, printing, clearing, CD) lies in the
// hooks, which do nothing here. Made from a view resource only.

#include "orders/OrderQuantityFields.h"

#include "framework/Window.h"

#include "base/CStr255_AC.h"

inline constexpr short kStartSpoolerAlert = 1062;

// Starts a new customer sitting in the preview window with that customer ID;
// registered by the application. None: 'newc' is only logged.
using NewCustomerSittingStarter = void (*)(const CStr255_AC& customerID);
void setNewCustomerSittingStarter(NewCustomerSittingStarter starter);

class T_NUP_POSViewWindow : public TFloatWindow {
public:
    T_NUP_POSViewWindow() = default;
    T_NUP_POSViewWindow(const T_NUP_POSViewWindow&) = default;
    ~T_NUP_POSViewWindow() override;
    T_NUP_POSViewWindow* Clone() const override { return new T_NUP_POSViewWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The order hooks.
    void CalculateTotal() { }
    bool WereAnyPackagesSelected() { return false; }
    void PrintAllOrders() { }
    void ClearAllOrders() { }
    void MakeCD(bool /*highResolution*/) { }

private:
    void ShowPicture(TView* picture);
};

void RegisterOrderEntryWindowClasses();
