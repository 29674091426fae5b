#include "orders/T_NUP_POSViewWindow.h"

#include "foundation/Messages.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "orders/PrintCountFiles.h"
#include "printers/SpoolerFolders.h"
#include "foundation/CompanionApps.h"

#include "foundation/CloseWindowCommand.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <cstdio>
#include <string>

namespace {

constexpr long kPictureClicked = 26;
constexpr long kReturnToMainWindow = 1000;
constexpr short kCountOrderBatch = 10;

NewCustomerSittingStarter gNewCustomerSittingStarter = nullptr;

// The index of a control whose identifier is the prefix and one digit
// between first and last; -1 otherwise.
int IndexOf(IDType id, const char* prefix, char first, char last)
{
    const char c0 = char((id >> 24) & 0xFF), c1 = char((id >> 16) & 0xFF), c2 = char((id >> 8) & 0xFF);
    const char digit = char(id & 0xFF);
    if (c0 != prefix[0] || c1 != prefix[1] || c2 != prefix[2] || digit < first || digit > last)
        return -1;
    return digit - '0';
}

IDType QuantityFieldID(int index)
{
    return MakeOSType("qty0") + IDType(index);
}

long NumberIn(const std::string& text)
{
    // Text that is not a whole number counts as 0.
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

void SetFieldText(TView* field, const std::string& text)
{
    if (auto* edit = dynamic_cast<TEditText*>(field)) {
        edit->SetTextUtf8(text);
        edit->ForceRedraw();
    } else if (auto* label = dynamic_cast<TStaticText*>(field)) {
        label->SetText(CStr255_AC(text.c_str()), true);
    }
}

std::string FieldText(TView* field)
{
    if (auto* edit = dynamic_cast<TEditText*>(field))
        return edit->GetTextUtf8();
    if (auto* label = dynamic_cast<TStaticText*>(field)) {
        CStr255_AC text;
        label->GetText(text);
        return text.ToUtf8();
    }
    return {};
}

} // namespace

void setNewCustomerSittingStarter(NewCustomerSittingStarter starter)
{
    gNewCustomerSittingStarter = starter;
}

T_NUP_POSViewWindow::~T_NUP_POSViewWindow() = default;

void T_NUP_POSViewWindow::StepQuantity(TView* button, int index, int step)
{
    TView* super = button ? button->GetSuperView() : nullptr;
    TView* field = super ? super->FindSubView(QuantityFieldID(index)) : nullptr;
    if (!field)
        return;
    long value = NumberIn(FieldText(field));
    if (step > 0)
        ++value;
    else if (value > 0)
        --value;
    SetFieldText(field, std::to_string(value));
}

void T_NUP_POSViewWindow::ShowPicture(TView* picture)
{
    auto* source = dynamic_cast<TOffscreenPicture*>(picture);
    auto* large = dynamic_cast<TOffscreenPicture*>(FindSubView(MakeOSType("phto")));
    if (source && large)
        large->SetOffscreen(source->GetOffscreen() ? myDuplicateGWorld(source->GetOffscreen()) : nullptr);
    // A new picture starts with empty quantities.
    for (int i = 0; i <= 4; ++i)
        if (TView* field = FindSubView(QuantityFieldID(i)))
            SetFieldText(field, "0");
}

bool T_NUP_POSViewWindow::Confirm(const char* what)
{
    const CStr255_AC text(what);
    ParamText(text.Data(), CStr255_AC().Data(), CStr255_AC().Data(), CStr255_AC().Data());
    return MacAppAlert(kOrderConfirmAlert, nullptr) == 1;
}

void T_NUP_POSViewWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    flushStickyFingers();
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    const auto is = [id](const char (&name)[5]) { return id == MakeOSType(name); };

    if (const int up = IndexOf(id, "qup", '0', '4'); up >= 0) {
        if (eventNumber == mPictureHit)
            StepQuantity(view, up, +1);
        CalculateTotal();
    } else if (const int down = IndexOf(id, "qdn", '0', '4'); down >= 0) {
        if (eventNumber == mPictureHit)
            StepQuantity(view, down, -1);
        CalculateTotal();
    } else if (IndexOf(id, "pct", '1', '6') >= 0) {
        if (eventNumber == kPictureClicked) {
            char message[64];
            std::snprintf(message, sizeof message, "event number = %d", int(eventNumber));
            DisplayNormalMessage(message);
        }
        ShowPicture(view);
    } else if (is("pral")) {
        if (!WereAnyPackagesSelected()) {
            DisplayNormalMessage("You have not selected any packages!");
        } else if (Confirm("print all orders")) {
            PrintAllOrders();
            addToPrintCount(1, kCountOrderBatch, 0, 0);
        }
    } else if (is("clal")) {
        if (Confirm("clear all orders"))
            ClearAllOrders();
    } else if (is("mkcd")) {
        if (!WereAnyPackagesSelected())
            DisplayNormalMessage("You have not selected any packages!");
        else
            MakeCD(false);
    } else if (is("hrcd") || is("cntl")) {
        MakeCD(true);
    } else if (is("newc")) {
        if (FindWindowWithIdentifier(MakeOSType("prev"))) {
            if (gNewCustomerSittingStarter)
                gNewCustomerSittingStarter(CStr255_AC());
            else
                NSLog("Order entry: a new customer sitting cannot be started from here");
        }
    } else if (is("proc")) {
        if (MyBringApplicationToFront(MakeOSType("QVIb"), MakeOSType("APPL")) != noErr) {
            if (MacAppAlert(kStartSpoolerAlert, nullptr) == 1)
                LaunchSpoolerApp(false);
        }
    } else if (is("clse")) {
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        ShowMenuBar();
    } else if (is("canc")) {
        if (gApplication)
            gApplication->DoMenuCommand(kReturnToMainWindow);
    } else {
        TFloatWindow::DoEvent(eventNumber, source, event);
    }
}

void RegisterOrderEntryWindowClasses()
{
    RegisterViewClass<T_NUP_POSViewWindow>("T_NUP_POSViewWindow");
}
