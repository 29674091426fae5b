#include "Shared Stuff/School Photography/SchoolPreferencePanels.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/Fields.h"
#include "prefs/FileOverlayFiles.h"
#include "prefs/PanelControls.h"

#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kShowEmptyOrders = MakeOSType("shem");
constexpr IDType kAutoMark = MakeOSType("auto");
constexpr IDType kSalesTax = MakeOSType("stax");
constexpr IDType kShipping = MakeOSType("shah");
constexpr IDType kOverlayFileText = MakeOSType("file");
constexpr IDType kChangeOverlay = MakeOSType("chng");

constexpr char kSalesTaxFormat[] = "###0.000";
constexpr char kShippingFormat[] = "###0.00";
constexpr short kOverlayFilePrompt = 32;

// The amount of a decimal field as typed (a refused entry keeps the last
// valid value); `fallback` without the field.
double FieldAmount(const TView* panel, IDType id, double fallback)
{
    auto* field = dynamic_cast<TFloatText*>(panel->FindSubView(id));
    if (!field)
        return fallback;
    field->GetValidationError();
    double value = fallback;
    field->GetValue(value);
    return value;
}

void ShowAmount(TView* panel, IDType id, float value, const char* format)
{
    if (auto* field = dynamic_cast<TFloatText*>(panel->FindSubView(id)))
        field->SetValueNew(value, CStr255_AC(format));
}

} // namespace

// ---- Customer orders -----------------------------------------------------------------------

TCustomerOrderPrefs::~TCustomerOrderPrefs()
{
    tCustomerOrderPref* prefs = getMyCustomerOrderPrefs();
    prefs->showEmptyOrders = GetPanelSwitch(this, kShowEmptyOrders, prefs->showEmptyOrders);
    prefs->autoMarkOrderedImages = GetPanelSwitch(this, kAutoMark, prefs->autoMarkOrderedImages);
    const double tax = FieldAmount(this, kSalesTax, prefs->salesTax);
    NSLog("my Value = %f", tax);
    prefs->salesTax = static_cast<float>(tax);
    const double shipping = FieldAmount(this, kShipping, prefs->shippingHandling);
    NSLog("my Value = %f", shipping);
    prefs->shippingHandling = static_cast<float>(shipping);
    NSLog("ptr->salesTax = %f", static_cast<double>(prefs->salesTax));
}

void TCustomerOrderPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyCustomerOrderPrefs();
    SetSettings(*getMyCustomerOrderPrefs());
    if (auto* tax = dynamic_cast<TFloatText*>(FindSubView(kSalesTax)))
        tax->SetFormat(CStr255_AC(kSalesTaxFormat), true);
    if (auto* shipping = dynamic_cast<TFloatText*>(FindSubView(kShipping)))
        shipping->SetFormat(CStr255_AC(kShippingFormat), true);
}

void TCustomerOrderPrefs::SetSettings(const tCustomerOrderPref& prefs)
{
    SetPanelCheckBox(this, kShowEmptyOrders, prefs.showEmptyOrders != 0);
    SetPanelCheckBox(this, kAutoMark, prefs.autoMarkOrderedImages != 0);
    // The overlay file lives only in the group.
    SetPanelText(this, kOverlayFileText, CStr255_AC(getMyCustomerOrderPrefs()->fileSpec.name));
    ShowAmount(this, kSalesTax, prefs.salesTax, kSalesTaxFormat);
    ShowAmount(this, kShipping, prefs.shippingHandling, kShippingFormat);
}

void TCustomerOrderPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (IsEventFrom(source, kChangeOverlay)) {
        SelectOverlayFile();
        return;
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

bool TCustomerOrderPrefs::SelectOverlayFile()
{
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, false);
    FSSpec chosen = gOverlayFilesFSSpec;
    bool taken = false;
    if (myChooseOverlayFile(&chosen, kOverlayFilePrompt) == noErr && validateFSSpec(chosen)) {
        getMyCustomerOrderPrefs()->fileSpec = chosen;
        SetSettings(*getMyCustomerOrderPrefs());
        taken = true;
    }
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, true);
    return taken;
}

void TCustomerOrderPrefs::SetFactorySettings()
{
    setMyCustomerOrderPrefsToFactoryDefaults(getMyCustomerOrderPrefs());
    SetSettings(*getMyCustomerOrderPrefs());
}

void TCustomerOrderPrefs::Revert()
{
    SetSettings(fCopy);
}

bool TCustomerOrderPrefs::IsChanged()
{
    return GetPanelCheckBox(this, kShowEmptyOrders, fCopy.showEmptyOrders != 0) != (fCopy.showEmptyOrders != 0)
        || GetPanelCheckBox(this, kAutoMark, fCopy.autoMarkOrderedImages != 0) != (fCopy.autoMarkOrderedImages != 0);
}

void TCustomerOrderPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kShowEmptyOrders, kAutoMark, kSalesTax, kShipping })
        EnablePanelControl(this, id, enable);
}

void RegisterSchoolPreferencePanelClasses()
{
    RegisterViewClass<TCustomerOrderPrefs>("TCustomerOrderPrefs");
}
