/*
 * Moves one print-to-file item into a modal dialog and back, turning its sub-folder flags into a
 * choice of one radio button and that choice into flags again.
 * goToPrint2FileItemPrefSettingsWindow hands two lambdas to PosePanelDialog: the first fills the
 * controls from the item, the second reads them back into it. While the dialog is up, the window's
 * DoEvent keeps the three custom check boxes in step with the radio that was clicked.
 */
#include "printers/PrintToFileSettingsWindow.h"

#include "printers/Print2FileSets.h"

#include "prefs/PanelControls.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kSetPopup = MakeOSType("type");
constexpr IDType kAlphSwitch = MakeOSType("alph");
constexpr IDType kNoSubFolder = MakeOSType("sub1");
constexpr IDType kAllLevels = MakeOSType("sub2");
constexpr IDType kParentOnly = MakeOSType("sub3");
constexpr IDType kParentAndCustomer = MakeOSType("sub4");
constexpr IDType kCustomLevels = MakeOSType("sub5");
constexpr IDType kCustomGrandparent = MakeOSType("cus1");
constexpr IDType kCustomParent = MakeOSType("cus2");
constexpr IDType kCustomCustomer = MakeOSType("cus3");

// A box that is absent, or is not a TControl, is passed over.
void DimCustomLevels(TView* window, bool dim)
{
    for (IDType id : { kCustomGrandparent, kCustomParent, kCustomCustomer })
        if (auto* control = dynamic_cast<TControl*>(window->FindSubView(id)))
            control->DimState(dim, true);
}

// The order of the tests settles records with several flags set: createSubFolder at 0 wins, then
// parent only, then parent and customer, then custom. With createSubFolder 1 and the other three
// 0, no test matches and the result is 'sub2'.
IDType RadioOfItem(const tPrint2FileItem& item)
{
    if (item.createSubFolder == 0)
        return kNoSubFolder;
    if (item.subFolderParentOnly == 1)
        return kParentOnly;
    if (item.subFolderParentAndCustomer == 1)
        return kParentAndCustomer;
    if (item.subFolderCustom == 1)
        return kCustomLevels;
    return kAllLevels;
}

} // namespace

void goToPrint2FileItemPrefSettingsWindow(tPrint2FileItem* item)
{
    if (!item)
        return;
    PosePanelDialog(
        kPrintToFileSettingsWindowID,
        [item](TWindow* window) {
            SetPanelPopupItem(window, kSetPopup, item->setNumber);
            SetPanelCheckBox(window, kAlphSwitch, item->alphFlag != 0);
            ChoosePanelRadio(window, RadioOfItem(*item));
            SetPanelCheckBox(window, kCustomGrandparent, item->customGrandparent != 0);
            SetPanelCheckBox(window, kCustomParent, item->customParent != 0);
            SetPanelCheckBox(window, kCustomCustomer, item->customCustomer != 0);
            // No radio has been clicked yet when the dialog opens, so DoEvent has had no chance to
            // set the dimming.
            DimCustomLevels(window, item->subFolderCustom == 0);
        },
        [item](TWindow* window) {
            item->setNumber = GetPanelPopupItem(window, kSetPopup, item->setNumber);
            item->alphFlag = GetPanelSwitch(window, kAlphSwitch, item->alphFlag);
            // The three custom ticks are stored whichever radio is on, so choosing another layout
            // does not discard them.
            item->customGrandparent = GetPanelSwitch(window, kCustomGrandparent, item->customGrandparent);
            item->customParent = GetPanelSwitch(window, kCustomParent, item->customParent);
            item->customCustomer = GetPanelSwitch(window, kCustomCustomer, item->customCustomer);
            // All four flags are cleared first, so a flag of the earlier choice cannot survive and
            // mislead RadioOfItem next time. The cleared state is exactly 'sub1', hence the early
            // return.
            item->createSubFolder = 0;
            item->subFolderParentOnly = 0;
            item->subFolderParentAndCustomer = 0;
            item->subFolderCustom = 0;
            if (IsPanelRadioOn(window, kNoSubFolder))
                return;
            if (IsPanelRadioOn(window, kAllLevels)) {
                item->createSubFolder = 1;
            } else if (IsPanelRadioOn(window, kParentOnly)) {
                item->createSubFolder = 1;
                item->subFolderParentOnly = 1;
            } else if (IsPanelRadioOn(window, kParentAndCustomer)) {
                item->createSubFolder = 1;
                item->subFolderParentAndCustomer = 1;
            } else if (IsPanelRadioOn(window, kCustomLevels)) {
                item->createSubFolder = 1;
                item->subFolderCustom = 1;
            }
        });
}

void TPrintToFileSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // A source that is no view gets 0, which matches none of the radios, so its event goes to
    // TWindow.
    const auto* view = dynamic_cast<const TView*>(source);
    const IDType from = view ? view->GetIdentifier() : 0;
    if (from == kNoSubFolder || from == kAllLevels || from == kParentOnly || from == kParentAndCustomer) {
        DimCustomLevels(this, true);
        return;
    }
    if (from == kCustomLevels) {
        DimCustomLevels(this, false);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void RegisterPrintToFileSettingsWindowClass()
{
    RegisterViewClass<TPrintToFileSettingsWindow>("TPrintToFileSettingsWindow");
}
