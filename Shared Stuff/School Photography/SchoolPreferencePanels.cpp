/*
 * Moves three preference records between their global groups and the controls of their panels.
 * DoPostCreate keeps the group as it was in fCopy and then shows it; the destructors read the
 * controls back, so most edits reach the group only when the panel goes away. The overlay file,
 * the database switch and the factory settings are stored at once instead. Revert merely shows
 * fCopy again and leaves the writing to the destructor. Fields are tied to controls by
 * four-character ids, for the larger panels through tables that loading and saving share.
 */
#include "Shared Stuff/School Photography/SchoolPreferencePanels.h"

#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/Fields.h"
#include "foundation/EventPolling.h"
#include "prefs/FileOverlayFiles.h"
#include "prefs/PackageEntries.h"
#include "prefs/PanelControls.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/canvases/TCanvasPrefs.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The ids must agree with those in the panel's view. The lookups in this file test for a missing
// view and then skip it or use a fallback, so a wrong id shows as a setting that does not stick,
// not as an error.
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
    // The cast gives null both for a missing view and for one of another class, so either case
    // ends in the fallback.
    auto* field = dynamic_cast<TFloatText*>(panel->FindSubView(id));
    if (!field)
        return fallback;
    // The result is dropped on purpose: the call has to come before GetValue so that a refused
    // entry is settled before the amount is read.
    field->GetValidationError();
    // Starts at the fallback, so the stored amount survives if GetValue leaves the variable alone.
    double value = fallback;
    field->GetValue(value);
    return value;
}

// The counterpart of FieldAmount; without the field nothing is shown.
void ShowAmount(TView* panel, IDType id, float value, const char* format)
{
    if (auto* field = dynamic_cast<TFloatText*>(panel->FindSubView(id)))
        field->SetValueNew(value, CStr255_AC(format));
}

// ---- Student database --------------------------------------------------------------------

constexpr IDType kDelimiter = MakeOSType("dlmt");
constexpr IDType kShowRecord = MakeOSType("conf");
constexpr IDType kExactMatch = MakeOSType("exct");
constexpr IDType kCanvas = MakeOSType("size");
constexpr IDType kUseDatabase = MakeOSType("usdb");
constexpr IDType kDatabaseGroup = MakeOSType("clus");
constexpr IDType kNameFromFields = MakeOSType("dbfd");
constexpr IDType kNameFromImage = MakeOSType("imnm");
constexpr IDType kNamePartsView = MakeOSType("view");
constexpr IDType kNameFields[4] = { MakeOSType("fld1"), MakeOSType("fld2"), MakeOSType("fld3"), MakeOSType("fld4") };
constexpr IDType kJoinTexts[4] = { MakeOSType("txt1"), MakeOSType("txt2"), MakeOSType("txt3"), MakeOSType("txt4") };

constexpr short kYearbookPrinterType = 17;
constexpr short kNameLabelMenu = 1039;
// Must not exceed the size of StudentFieldTexts, since InitializeLabelPopup indexes the labels up
// to this count.
constexpr int kLabelCount = 20;
constexpr EventNumber kRadioChosen = 12;

// Runs parallel to kNameFields: index i joins popup i to its record field, so index 0 pairs 'fld1'
// with field1. Both arrays must keep the same order.
SInt16 tDatabasePrefs::*const kFieldMembers[4] = { &tDatabasePrefs::field1, &tDatabasePrefs::field2,
                                                   &tDatabasePrefs::field3, &tDatabasePrefs::field4 };

using JoinTextSlot = unsigned char[kDatabaseTextSlotSize];
// Runs parallel to kJoinTexts in the same way. These point to whole array members, so SlotText can
// still deduce the slot's size from them.
JoinTextSlot tDatabasePrefs::*const kJoinTextMembers[4] = { &tDatabasePrefs::text1, &tDatabasePrefs::text2,
                                                           &tDatabasePrefs::text3, &tDatabasePrefs::text4 };

// The length-prefixed text of a record's slot. A stored length byte may be
// anything: the text never reads past its slot.
template <std::size_t N>
CStr255_AC SlotText(const unsigned char (&slot)[N])
{
    // N counts the length byte, so at most N - 1 characters follow it. In a slot of 32 bytes a
    // stored length of 200 is cut to 31.
    const std::size_t length = std::min<std::size_t>(slot[0], N - 1);
    return CStr255_AC::FromBytes(std::string_view(reinterpret_cast<const char*>(slot + 1), length));
}

// Takes a bare pointer, so the limit comes from the constant and not from the array: the slot
// needs room for kDatabaseTextMaxLength characters plus the length byte.
void SetSlotText(unsigned char* slot, const CStr255_AC& text)
{
    const std::size_t length = std::min<std::size_t>(text.Length(), kDatabaseTextMaxLength);
    slot[0] = static_cast<unsigned char>(length);
    // Bytes behind the new text stay as they were. Writing "ab" over "hello" leaves "llo" in the
    // slot, which SlotText does not read because the length is now 2.
    std::memcpy(slot + 1, text.Bytes().data(), length);
}

// ---- Barcode workflow --------------------------------------------------------------------

struct SwitchControl {
    IDType id;
    // A pointer to member lets one loop serve all rows, for loading as well as saving.
    SInt16 tBarcodeAppPrefs::*field;
    // Decides what is stored when the panel lacks the control: true gives 0, false keeps the
    // present value.
    bool clearedWithoutControl;
};

// A new row is enough to have a switch shown by SetSettings and saved by the destructor. IsChanged
// and ViewsEnable do not use the table and name their switches themselves.
const SwitchControl kBarcodeSwitches[] = {
    { MakeOSType("thre"), &tBarcodeAppPrefs::threeIDs, false },
    { MakeOSType("ause"), &tBarcodeAppPrefs::autoSelect, false },
    { MakeOSType("uloc"), &tBarcodeAppPrefs::useLocationID, false },
    { MakeOSType("joll"), &tBarcodeAppPrefs::enableJollivane, true },
    { MakeOSType("dem0"), &tBarcodeAppPrefs::XdemoMode0, true },
    { MakeOSType("dem1"), &tBarcodeAppPrefs::XdemoMode1, true },
    { MakeOSType("dem2"), &tBarcodeAppPrefs::autoFillWithDate, false },
    { MakeOSType("dem4"), &tBarcodeAppPrefs::XdoNotAutoEnterStartSitting, true },
    { MakeOSType("dem5"), &tBarcodeAppPrefs::XdoDisplayMessageToUser, true },
    { MakeOSType("swed"), &tBarcodeAppPrefs::swapEditableTextWithLocationID, true },
    { MakeOSType("negq"), &tBarcodeAppPrefs::useNewPOSNegativeQtyMethod, false },
    { MakeOSType("oppr"), &tBarcodeAppPrefs::openPreviewerApp, false },
    { MakeOSType("dses"), &tBarcodeAppPrefs::doNOTUseSesionPrinting, false },
    { MakeOSType("hexf"), &tBarcodeAppPrefs::autoFillWithRandomHexString, false },
    { MakeOSType("hide"), &tBarcodeAppPrefs::hideEmailButton, false },
    { MakeOSType("prsp"), &tBarcodeAppPrefs::printSpecialPackageOnReturnToMain, false },
    { MakeOSType("prs2"), &tBarcodeAppPrefs::printSpecialPackageBeforeCommand1, false },
    { MakeOSType("prom"), &tBarcodeAppPrefs::promptBeforeSending, false },
    { MakeOSType("befq"), &tBarcodeAppPrefs::printSpecialPackage2OnReturnToMain, false },
    { MakeOSType("chck"), &tBarcodeAppPrefs::enableNewCheckForEmailMethod, false },
    { MakeOSType("erro"), &tBarcodeAppPrefs::showErrorsForNewCheckForEmailMethod, false },
    { MakeOSType("clex"), &tBarcodeAppPrefs::clearExternalMonitors, false },
    { MakeOSType("appd"), &tBarcodeAppPrefs::appendLSSuffix, false },
    { MakeOSType("skip"), &tBarcodeAppPrefs::skipTillwo, false },
    { MakeOSType("acct"), &tBarcodeAppPrefs::getCustomerIDThroughVorlBrowser, false },
};

struct PopupControl {
    IDType id;
    SInt16 tBarcodeAppPrefs::*field;
};

constexpr IDType kSpecialPackage = MakeOSType("pack");
constexpr IDType kSpecialPackage2 = MakeOSType("pac2");

// Each field holds the item number of its popup itself, with no conversion in either direction.
const PopupControl kBarcodePopups[] = {
    { MakeOSType("chc1"), &tBarcodeAppPrefs::XpackageForLandscapeImage },
    { MakeOSType("chc2"), &tBarcodeAppPrefs::XpackageForPortraitImage },
    { kSpecialPackage, &tBarcodeAppPrefs::specialPackageNumber },
    { kSpecialPackage2, &tBarcodeAppPrefs::specialPackageNumber2 },
    { MakeOSType("gcem"), &tBarcodeAppPrefs::getEmailAppMode },
    { MakeOSType("what"), &tBarcodeAppPrefs::sendWhatToEmailApp },
};

// This id and the next repeat rows of kBarcodeSwitches so that single switches can be addressed; a
// change of id has to be made in both places.
constexpr IDType kThreeIDs = MakeOSType("thre");
constexpr IDType kAutoSelect = MakeOSType("ause");
constexpr IDType kLocation = MakeOSType("lcnm");
constexpr IDType kIPAddress = MakeOSType("ipad");
constexpr IDType kAcceptNotifications = MakeOSType("acno");
// Also a row of the switch table, as are its two options below: the table loads and saves them,
// while these names serve only to enable the options.
constexpr IDType kSecondPackageSwitch = MakeOSType("prs2");
constexpr IDType kSecondPackageOptions[2] = { MakeOSType("prom"), MakeOSType("befq") };
constexpr IDType kGrabDelays[2] = { MakeOSType("val1"), MakeOSType("val2") };
// The delays lie unaligned in the packed record: copied, never referenced.
constexpr std::size_t kDelayOffsets[2] = { offsetof(tBarcodeAppPrefs, value1), offsetof(tBarcodeAppPrefs, value2) };

// The index must be 0 or 1, as there are two offsets. They count bytes, hence the cast to a
// character pointer before adding.
float GetDelay(const tBarcodeAppPrefs& prefs, int i)
{
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const char*>(&prefs) + kDelayOffsets[i], sizeof value);
    return value;
}

void SetDelay(tBarcodeAppPrefs& prefs, int i, float value)
{
    std::memcpy(reinterpret_cast<char*>(&prefs) + kDelayOffsets[i], &value, sizeof value);
}

constexpr char kDelayFormat[] = "##0.00";
// The largest amount that three digits before the point and two after it can hold, to match
// kDelayFormat.
constexpr double kDelayMaximum = 999.99;
constexpr short kPackageMenu = kPackagePopupMenu;

} // namespace

// ---- Customer orders -----------------------------------------------------------------------

TCustomerOrderPrefs::~TCustomerOrderPrefs()
{
    // The controls are read in the destructor's body, while the base class part of the panel still
    // exists; after it FindSubView could no longer be called.
    tCustomerOrderPref* prefs = getMyCustomerOrderPrefs();
    prefs->showEmptyOrders = GetPanelSwitch(this, kShowEmptyOrders, prefs->showEmptyOrders);
    prefs->autoMarkOrderedImages = GetPanelSwitch(this, kAutoMark, prefs->autoMarkOrderedImages);
    // The stored amount is the fallback. Going from float to double and back is exact, so a panel
    // without the field leaves the amount unchanged.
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
    // Taken before the operator can change anything, as it is what Revert shows and IsChanged
    // compares with.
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
    // The button's event ends here and is not passed to the base class.
    if (IsEventFrom(source, kChangeOverlay)) {
        SelectOverlayFile();
        return;
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

bool TCustomerOrderPrefs::SelectOverlayFile()
{
    // Must be paired with the call at the end. That is why a cancelled or failed choice runs on
    // with taken still false instead of returning early.
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, false);
    // The dialog is handed the overlay folder to begin with. The choice goes into this local copy,
    // so the group keeps its old file unless the choice is accepted.
    FSSpec chosen = gOverlayFilesFSSpec;
    bool taken = false;
    // The file is validated only after the dialog has reported success; both tests must pass
    // before anything is stored.
    if (myChooseOverlayFile(&chosen, kOverlayFilePrompt) == noErr && validateFSSpec(chosen)) {
        getMyCustomerOrderPrefs()->fileSpec = chosen;
        SetSettings(*getMyCustomerOrderPrefs());
        taken = true;
    }
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, true);
    return taken;
}

// Changes the group at once, not just the display. fCopy is left alone, so Revert can still bring
// back the switches and amounts from the opening of the panel.
void TCustomerOrderPrefs::SetFactorySettings()
{
    setMyCustomerOrderPrefsToFactoryDefaults(getMyCustomerOrderPrefs());
    SetSettings(*getMyCustomerOrderPrefs());
}

// Only the controls change here; the group receives these values when the destructor reads them
// back.
void TCustomerOrderPrefs::Revert()
{
    SetSettings(fCopy);
}

bool TCustomerOrderPrefs::IsChanged()
{
    // Both sides are reduced to true or false, so a stored 2 and a ticked box count as equal. The
    // copy's own value is the fallback, which makes a missing control count as unchanged.
    return GetPanelCheckBox(this, kShowEmptyOrders, fCopy.showEmptyOrders != 0) != (fCopy.showEmptyOrders != 0)
        || GetPanelCheckBox(this, kAutoMark, fCopy.autoMarkOrderedImages != 0) != (fCopy.autoMarkOrderedImages != 0);
}

void TCustomerOrderPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // The button for the overlay file is not in this list.
    for (IDType id : { kShowEmptyOrders, kAutoMark, kSalesTax, kShipping })
        EnablePanelControl(this, id, enable);
}

// ---- Student database ----------------------------------------------------------------------

TDatabasePreferences::~TDatabasePreferences()
{
    tDatabasePrefs* prefs = getMyDatabasePrefs();
    // The reverse of SetSettings, where item 1 stands for the tab and item 2 for the comma.
    prefs->delimiter = GetPanelPopupItem(this, kDelimiter, 1) == 1 ? '\t' : ',';
    prefs->showDatabaseRecord = GetPanelSwitch(this, kShowRecord, prefs->showDatabaseRecord);
    prefs->useExactMatch = GetPanelSwitch(this, kExactMatch, prefs->useExactMatch);
    prefs->canvasNumber = GetPanelPopupItem(this, kCanvas, prefs->canvasNumber);
    prefs->useDatabase = GetPanelSwitch(this, kUseDatabase, prefs->useDatabase);
    // Unlike the switches around it this has no stored fallback: whenever the radio button is not
    // on, 0 is written.
    prefs->useDbFields4Name = IsPanelRadioOn(this, kNameFromFields) ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        prefs->*kFieldMembers[i] = GetPanelPopupItem(this, kNameFields[i], prefs->*kFieldMembers[i]);
    for (int i = 0; i < 4; ++i) {
        CStr255_AC text;
        // The slot is rewritten only if a text was obtained; otherwise it keeps its old content.
        if (GetPanelText(this, kJoinTexts[i], text))
            SetSlotText(prefs->*kJoinTextMembers[i], text);
    }
}

void TDatabasePreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyDatabasePrefs();
    // The canvas popup gets its items first, so that SetSettings can then select the stored canvas
    // number among them. The label menu comes after SetSettings because rebuilding it puts back
    // the items the popups hold by then.
    SetupCanvasMenu();
    SetSettings(*getMyDatabasePrefs());
    InitializeLabelPopup();
    ShowPanelControl(this, kNamePartsView, getMyDatabasePrefs()->useDbFields4Name != 0);
}

void TDatabasePreferences::SetupCanvasMenu()
{
    FillCanvasPopup(dynamic_cast<TPopup*>(FindSubView(kCanvas)), kYearbookPrinterType);
}

void TDatabasePreferences::InitializeLabelPopup()
{
    // The menu may not be loaded yet, so a failed lookup is tried once more after LoadMenus. If it
    // is still missing, the popups stay as they are.
    MenuRef menu = GetMenuHandle(kNameLabelMenu);
    if (!menu && LoadMenus())
        menu = GetMenuHandle(kNameLabelMenu);
    if (!menu) {
        NSLog("The name-field menu %d is missing", kNameLabelMenu);
        return;
    }
    // Emptied before it is filled, or every opening of the panel would add another set of labels.
    DeleteAllMenuItems(menu);
    const StudentFieldTexts labels = getStudentFieldLabels();
    // The first byte is the length, 0x0B or 11 characters. This takes item 1, so label n stands at
    // item n + 1: label 1 is item 2 and label 20 is item 21. The stored name fields are these item
    // numbers.
    AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x0BLeave Empty"));
    for (int i = 0; i < kLabelCount; ++i) {
        // Appended under a plain name, then named: a label may hold ';'.
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x01x"));
        // The item just appended is the last one, so the count is its number.
        SetMenuItemText(menu, static_cast<short>(CountMenuItems(menu)), labels[static_cast<std::size_t>(i)]);
    }
    // The name-part popups show the menu as it is now, on the items they had.
    for (IDType id : kNameFields)
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(id))) {
            // Read before the menu is set again, so the selection can be restored whatever
            // SetMenuID does to it.
            const short item = popup->GetCurrentItem();
            popup->SetMenuID(kNameLabelMenu);
            popup->SetCurrentItem(item, true);
        }
}

void TDatabasePreferences::SetSettings(const tDatabasePrefs& prefs)
{
    // Any other delimiter selects nothing, and the popup stays on the item it had.
    if (prefs.delimiter == '\t')
        SetPanelPopupItem(this, kDelimiter, 1);
    else if (prefs.delimiter == ',')
        SetPanelPopupItem(this, kDelimiter, 2);
    SetPanelCheckBox(this, kShowRecord, prefs.showDatabaseRecord != 0);
    SetPanelCheckBox(this, kExactMatch, prefs.useExactMatch != 0);
    SetPanelCheckBox(this, kUseDatabase, prefs.useDatabase != 0);
    SetPanelPopupItem(this, kCanvas, prefs.canvasNumber);
    for (int i = 0; i < 4; ++i)
        SetPanelPopupItem(this, kNameFields[i], prefs.*kFieldMembers[i]);
    // The controls of the group can be used only while the database is switched on; DoEvent
    // reaches this line again when the switch is clicked.
    EnablePanelControl(this, kDatabaseGroup, prefs.useDatabase != 0);
    for (int i = 0; i < 4; ++i)
        SetPanelText(this, kJoinTexts[i], SlotText(prefs.*kJoinTextMembers[i]));
    ShowPanelControl(this, kNamePartsView, prefs.useDbFields4Name != 0);
    ChoosePanelRadio(this, prefs.useDbFields4Name == 1 ? kNameFromFields : kNameFromImage);
}

void TDatabasePreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (IsEventFrom(source, kUseDatabase)) {
        // Takes effect at once; edits not yet written make way for the group.
        getMyDatabasePrefs()->useDatabase = GetPanelSwitch(this, kUseDatabase, getMyDatabasePrefs()->useDatabase);
        SetSettings(*getMyDatabasePrefs());
    }
    // Any other source of this event hides the name parts, since only the button for names from
    // fields needs them.
    if (eventNumber == kRadioChosen)
        ShowPanelControl(this, kNamePartsView, IsEventFrom(source, kNameFromFields));
    // Reached in every case: the events handled above go on to the base class as well.
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TDatabasePreferences::SetFactorySettings()
{
    // Replaces the whole group, including the database switch, before the controls are refreshed
    // from it.
    setMyDatabasePrefsToFactoryDefaults(getMyDatabasePrefs());
    SetSettings(*getMyDatabasePrefs());
}

void TDatabasePreferences::Revert()
{
    // Brings the useDatabase box back too, although its click was stored at once; the group
    // follows when the destructor runs.
    SetSettings(fCopy);
}

void TDatabasePreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kDelimiter, kShowRecord, kExactMatch, kCanvas, kDatabaseGroup })
        EnablePanelControl(this, id, enable);
}

// ---- Barcode workflow ----------------------------------------------------------------------

TBarcodeAppPreferences::~TBarcodeAppPreferences()
{
    tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    // The second argument of each call is the row's fallback, 0 or the field's present value, so
    // the table alone settles what a missing control means.
    for (const SwitchControl& control : kBarcodeSwitches)
        prefs->*control.field = GetPanelSwitch(this, control.id, control.clearedWithoutControl ? 0 : prefs->*control.field);
    for (const PopupControl& control : kBarcodePopups)
        prefs->*control.field = GetPanelPopupItem(this, control.id, prefs->*control.field);
    for (int i = 0; i < 2; ++i)
        SetDelay(*prefs, i, static_cast<float>(FieldAmount(this, kGrabDelays[i], GetDelay(*prefs, i))));
    // The box says the opposite of the field: ticked means notifications are accepted and stores
    // 0. The test for the control keeps the field as it was when there is no box.
    if (PanelHasControl(this, kAcceptNotifications))
        prefs->doNotAcceptNotifications = GetPanelCheckBox(this, kAcceptNotifications, true) ? 0 : 1;
    CStr255_AC text;
    if (GetPanelText(this, kLocation, text))
        prefs->location = CStr31_AC(text);
    if (GetPanelText(this, kIPAddress, text))
        prefs->ipAddress = CStr63_AC(text);
}

void TBarcodeAppPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // Without a 'prev' window the package menu is prepared first, before the popups below are
    // attached to it. With one open, the menu is used as it stands.
    if (!FindWindowWithIdentifier(MakeOSType("prev")))
        PreparePackagePopupMenu();
    // The package popups offer the packages 1 to the number stored.
    for (IDType id : { kSpecialPackage, kSpecialPackage2 })
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(id)))
            popup->SetMenuID(kPackageMenu);
    // Selected only now, because the popups have just been given their menu and the item must
    // refer to that one.
    SetPanelPopupItem(this, kSpecialPackage, getMyBarcodeAppPrefs()->specialPackageNumber);
    SetPanelPopupItem(this, kSpecialPackage2, getMyBarcodeAppPrefs()->specialPackageNumber2);
    fCopy = *getMyBarcodeAppPrefs();
    for (IDType id : kGrabDelays)
        if (auto* field = dynamic_cast<TFloatText*>(FindSubView(id))) {
            // Format and limits are in place before SetSettings enters the delays, so the values
            // are shown under them.
            field->SetFormat(CStr255_AC(kDelayFormat), false);
            field->SetMin(0.0, false);
            field->SetMax(kDelayMaximum, false);
        }
    SetSettings(*getMyBarcodeAppPrefs());
}

void TBarcodeAppPreferences::SetSettings(const tBarcodeAppPrefs& prefs)
{
    for (const SwitchControl& control : kBarcodeSwitches)
        SetPanelCheckBox(this, control.id, prefs.*control.field != 0);
    for (const PopupControl& control : kBarcodePopups)
        SetPanelPopupItem(this, control.id, prefs.*control.field);
    for (int i = 0; i < 2; ++i)
        if (auto* field = dynamic_cast<TFloatText*>(FindSubView(kGrabDelays[i])))
            field->SetValue(GetDelay(prefs, i), true);
    // The same reversal as in the destructor: a field of 0 ticks the box.
    SetPanelCheckBox(this, kAcceptNotifications, prefs.doNotAcceptNotifications == 0);
    SetPanelText(this, kLocation, CStr255_AC(prefs.location));
    SetPanelText(this, kIPAddress, CStr255_AC(prefs.ipAddress));
    // Sets the two options by the record; DoEvent does the same by the box while the panel is in
    // use.
    for (IDType id : kSecondPackageOptions)
        EnablePanelControl(this, id, prefs.printSpecialPackageBeforeCommand1 != 0);
}

void TBarcodeAppPreferences::DoEvent(EventNumber, TEventHandler* source, TEvent*)
{
    if (!IsEventFrom(source, kSecondPackageSwitch))
        return;
    // Asks the box and not the group, whose field is not written until the destructor runs.
    const bool on = GetPanelCheckBox(this, kSecondPackageSwitch, false);
    for (IDType id : kSecondPackageOptions)
        EnablePanelControl(this, id, on);
}

void TBarcodeAppPreferences::SetFactorySettings()
{
    setMyBarcodeAppPrefToFactoryDefaults(getMyBarcodeAppPrefs());
    SetSettings(*getMyBarcodeAppPrefs());
}

void TBarcodeAppPreferences::Revert()
{
    SetSettings(fCopy);
}

bool TBarcodeAppPreferences::IsChanged()
{
    // Of the many switches only this one is compared, so edits to the others do not make the panel
    // count as changed.
    return GetPanelCheckBox(this, kThreeIDs, fCopy.threeIDs != 0) != (fCopy.threeIDs != 0);
}

void TBarcodeAppPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // Only these two switches follow the call directly; the two package options depend on their
    // own switch instead.
    for (IDType id : { kThreeIDs, kAutoSelect })
        EnablePanelControl(this, id, enable);
}

void RegisterSchoolPreferencePanelClasses()
{
    // The name is typed by hand beside each type, and the compiler does not check that they agree.
    // Keep both in step when renaming a class.
    RegisterViewClass<TCustomerOrderPrefs>("TCustomerOrderPrefs");
    RegisterViewClass<TDatabasePreferences>("TDatabasePreferences");
    RegisterViewClass<TBarcodeAppPreferences>("TBarcodeAppPreferences");
}
