/*
 * Runs the ColorSync preferences panel and the modal list from which its profiles are chosen. Most
 * controls write to the live preferences as soon as they are used, while the destructor collects
 * the general switches when the panel goes away. A private copy taken when the panel is set up
 * serves as the state to compare with and revert to. The printer popup decides which printer
 * type's record the printer controls show and change. MyProfileSearch edits a profile and its
 * description directly, after which the panel rewrites the matching text fields.
 */
#include "imaging/ColorSyncPanel.h"

#include "prefs/PanelControls.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "imageio/ColorSync.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>

// A menu item number, counted from 1. It lives outside the panel so that a panel opened later
// starts on the printer chosen last.
SInt16 gLastColorSyncPrinterSelection = 1;

namespace {

constexpr IDType kUse = MakeOSType(" use");
constexpr IDType kApplyEmbedded = MakeOSType("apem");
constexpr IDType kMonitorProof = MakeOSType("usmo");
constexpr IDType kChooseMonitor = MakeOSType("slmp");
constexpr IDType kMonitorName = MakeOSType("mpro");
constexpr IDType kMonitorDesc = MakeOSType("mdes");
constexpr IDType kChooseScanner = MakeOSType("slsp");
constexpr IDType kScannerName = MakeOSType("spro");
constexpr IDType kScannerDesc = MakeOSType("sdes");
constexpr IDType kPrinterPopup = MakeOSType("prtr");
constexpr IDType kUsePrinterProfile = MakeOSType("usep");
constexpr IDType kChoosePrinter = MakeOSType("slpp");
constexpr IDType kPrinterName = MakeOSType("ppro");
constexpr IDType kPrinterDesc = MakeOSType("pdes");
constexpr IDType kEmbed = MakeOSType("embd");
// The control groups that are enabled and disabled together with the main switch.
constexpr IDType kGroups[] = { MakeOSType("clsA"), MakeOSType("cls1"), MakeOSType("cls2"), MakeOSType("cls3") };

// Signatures of profile classes, as found in a profile's header. The output class has the same
// four letters as the printer popup's identifier above, but the two are unrelated and never
// compared.
constexpr OSType kDisplayClass = MakeOSType("mntr");
constexpr OSType kOutputClass = MakeOSType("prtr");
constexpr OSType kInputClass = MakeOSType("scnr");

constexpr short kProfileMessages = 4004;
constexpr short kClassColumnWidth = 35;
constexpr short kRowHeight = 16;

// Both ranges include their ends: 25 and 28 show the switch, 24 and 29 hide it.
bool ShowsEmbedSwitch(short printerType)
{
    return (printerType >= 25 && printerType <= 28) || (printerType >= 49 && printerType <= 52);
}

// A menu item without a printer type in range falls back to type 0, so the result can index the
// per-printer tables without a further check.
short PrinterTypeOfItem(short item)
{
    const short type = GetPrinterTypeFromMenu(kColorSyncPrinterMenu, item);
    return type >= 0 && type < kColorSyncPrinterTypes ? type : 0;
}

std::string OSTypeText(OSType type)
{
    std::string text(4, ' ');
    // The first letter sits in the highest byte. For 'mntr', 0x6D6E7472, the shifts by 24, 16, 8
    // and 0 give m, n, t and r.
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((type >> (24 - 8 * i)) & 0xFF);
    return text;
}

// The profile's file name, or "" when its file does not exist.
CStr255_AC ExistingFileName(const FSSpec& profile)
{
    std::string path;
    // The name is a Pascal string whose first byte is its length, so 0 there means that no profile
    // is set.
    if (profile.name[0] == 0 || FSSpecToPath(profile, path) != noErr || !std::filesystem::exists(path))
        return CStr255_AC();
    return CStr255_AC(profile.name);
}

// Called once for each installed profile, with `refCon` carrying the vector that MyProfileSearch
// passes in. Profiles that are not given by a path are passed over, since the chooser later turns
// the path into a file record. Returning noErr lets the iteration go on. Profiles of every class
// are collected.
OSErr CollectProfile(CMProfileIterateData* data, void* refCon)
{
    auto* found = static_cast<std::vector<tFoundProfile>*>(refCon);
    if (data->location.locType != cmPathBasedProfile)
        return noErr;
    tFoundProfile profile;
    profile.path = data->location.u.pathLoc.path;
    profile.description = CStr255_AC(data->name);
    profile.profileClass = data->header.profileClass;
    found->push_back(std::move(profile));
    return noErr;
}

const char* ChooserTitle(OSType profileClass)
{
    switch (profileClass) {
    case kDisplayClass: return "Select A Display Profile";
    case kOutputClass: return "Select An Ouput Profile";
    case kInputClass: return "Select An Input Profile";
    default: return "Select A Profile";
    }
}

// Gives the position in the message list kProfileMessages; any class other than display and output
// gets the input profile's message.
short NothingFoundMessage(OSType profileClass)
{
    return profileClass == kDisplayClass ? 16 : profileClass == kOutputClass ? 17 : 18;
}

} // namespace

// ---- The chooser -------------------------------------------------------------------------------

void TProfileListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // The second click of a double-click goes to the inherited handling. Single clicks are handled
    // here, where Shift and Command are passed on to the selection; without an event both count as
    // not pressed.
    if (event && event->GetClickCount() > 1) {
        TTextGridView::DoMouseCommand(where, event, hysteresis);
        return;
    }
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell)
        return;
    ClickSelect(cell, event && event->IsShiftKeyPressed(), event && event->IsCommandKeyPressed(), true);
    Update();
}

void TProfileListView::SetProfiles(std::vector<tFoundProfile> profiles)
{
    fProfiles = std::move(profiles);
    // The widths are saved because SetDimensions below puts every column back to the cell size;
    // without this the template's layout would be lost with each new list.
    const short columns = GetNumberOfColumns();
    std::vector<long> widths;
    for (short column = 1; column <= columns; ++column)
        widths.push_back(GetColumnWidth(column));
    // Grid rows are counted in a short, so at most 32767 profiles get a row.
    const short rows = static_cast<short>(std::min<std::size_t>(fProfiles.size(), 0x7FFF));
    SetDimensions(rows, columns); // every row and column at the cell size
    for (short column = 1; column <= columns; ++column)
        SetColumnWidth(column, widths[static_cast<std::size_t>(column - 1)]);
    for (short row = 1; row <= rows; ++row) {
        SetRowHeight(row, kRowHeight);
        // Grid rows start at 1 and the vector at 0, so row 1 shows element 0. MyProfileSearch
        // relies on the same offset and order to find the chosen profile.
        const tFoundProfile& profile = fProfiles[static_cast<std::size_t>(row - 1)];
        const QString name = QFileInfo(QString::fromStdString(profile.path)).fileName();
        SetText(GridCell { row, 1 }, CStr255_AC::FromUtf8(name.toStdString()));
        // Only the file name needs a column of its own; description and class appear if the grid
        // has a second and a third.
        if (columns >= 2)
            SetText(GridCell { row, 2 }, profile.description);
        if (columns >= 3)
            SetText(GridCell { row, 3 }, CStr255_AC(OSTypeText(profile.profileClass).c_str()));
    }
    ForceRedraw();
}

// Returns true only if the operator picked a profile or chose none at all. Any other answer, and
// OK with nothing selected, leaves `profile` and `description` as they were. The class sets the
// title and the message for an empty list.
bool MyProfileSearch(OSType profileClass, FSSpec* profile, bool, CStr255_AC& description)
{
    std::vector<tFoundProfile> found;
    UInt32 count = 0;
    CMIterateColorSyncFolder(CollectProfile, nullptr, &count, &found);
    if (found.empty()) {
        MessageAlert(kProfileMessages, NothingFoundMessage(profileClass));
        return false;
    }
    TWindow* window = NewTemplateWindow(kProfileChooserWindowID, nullptr);
    if (!window)
        return false;
    bool changed = false;
    // The window has to be closed even if filling or posing it throws, so the handler closes it
    // and passes the exception on.
    try {
        SetPanelText(window, MakeOSType("text"), CStr255_AC(ChooserTitle(profileClass)));
        auto* list = dynamic_cast<TProfileListView*>(window->FindSubView(MakeOSType("list")));
        if (list) {
            // Adds one narrow column for the class code to those of the template. This has to come
            // before SetProfiles, which keeps the widths it finds and fills only the columns that
            // exist.
            const short columns = static_cast<short>(list->GetNumberOfColumns() + 1);
            list->SetDimensions(list->GetNumberOfRows(), columns);
            list->SetColumnWidth(columns, kClassColumnWidth);
            list->SetProfiles(std::move(found));
        }
        const IDType answer = window->PoseModally();
        if (answer == MakeOSType("ok  ") && list && list->AnyCellSelected()) {
            const short row = list->FirstSelectedCell().row;
            // A reference into the list's own vector, so path and description are copied out
            // before the window is closed.
            const tFoundProfile& chosen = list->GetProfiles()[static_cast<std::size_t>(row - 1)];
            *profile = pathToFSSpec(QString::fromStdString(chosen.path));
            description = chosen.description;
            changed = true;
        } else if (answer == MakeOSType("none")) {
            // A name of length 0 is how an unset profile is recorded, and ExistingFileName tests
            // for the same thing.
            profile->name[0] = 0;
            description = CStr255_AC();
            changed = true;
        }
    } catch (...) {
        window->Close();
        throw;
    }
    window->Close();
    return changed;
}

// ---- The panel ---------------------------------------------------------------------------------

TColorSyncPreferences::TColorSyncPreferences()
    : fCopy(std::make_unique<tColorSyncPrefs>(*getMyColorSyncPrefs()))
{
}

// The copy gets a snapshot of its own, since a unique_ptr cannot be shared between two panels.
TColorSyncPreferences::TColorSyncPreferences(const TColorSyncPreferences& other)
    : TPreferencesView(other)
    , fCopy(std::make_unique<tColorSyncPrefs>(*other.fCopy))
    , fPrinterType(other.fPrinterType)
{
}

// Runs before the base class is torn down, so the controls can still be read. Each switch is given
// the current preference as its fallback.
TColorSyncPreferences::~TColorSyncPreferences()
{
    tColorSyncPrefs* prefs = getMyColorSyncPrefs();
    prefs->doUseColorMatching = GetPanelSwitch(this, kUse, prefs->doUseColorMatching);
    prefs->applyEmbeddedProfile = GetPanelSwitch(this, kApplyEmbedded, prefs->applyEmbeddedProfile);
    prefs->useMonitorProfile = GetPanelSwitch(this, kMonitorProof, prefs->useMonitorProfile);
}

void TColorSyncPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The printer type has to be set before SetSettings, which uses it as an index. The snapshot
    // is then taken anew, replacing the one made by the constructor.
    fPrinterType = PrinterTypeOfItem(gLastColorSyncPrinterSelection);
    SetPanelPopupItem(this, kPrinterPopup, gLastColorSyncPrinterSelection);
    ShowPanelControl(this, kEmbed, ShowsEmbedSwitch(fPrinterType));
    SetSettings(*getMyColorSyncPrefs());
    *fCopy = *getMyColorSyncPrefs();
}

// Writes to the controls only and leaves `prefs` unchanged, so it can show the live preferences as
// well as the snapshot.
void TColorSyncPreferences::SetSettings(const tColorSyncPrefs& prefs)
{
    SetPanelCheckBox(this, kUse, prefs.doUseColorMatching != 0);
    SetPanelCheckBox(this, kApplyEmbedded, prefs.applyEmbeddedProfile != 0);
    SetPanelCheckBox(this, kMonitorProof, prefs.useMonitorProfile != 0);
    SetPanelText(this, kMonitorName, CStr255_AC(prefs.monitorProfile.name));
    SetPanelText(this, kMonitorDesc, prefs.monitorProfileDesc);
    SetPanelText(this, kScannerName, CStr255_AC(prefs.scannerProfile.name));
    SetPanelText(this, kScannerDesc, prefs.scannerProfileDesc);
    const tPrinterColorSyncPrefs& printer = prefs.printerPrefs[fPrinterType];
    // A printer profile whose file has gone shows an empty name, while the monitor and input
    // profiles above show the stored name without looking for the file.
    SetPanelText(this, kPrinterName, ExistingFileName(printer.profile));
    SetPanelText(this, kPrinterDesc, prefs.printerProfileDesc[fPrinterType]);
    SetPanelCheckBox(this, kUsePrinterProfile, printer.useProfile != 0);
    SetPanelCheckBox(this, kEmbed, printer.embedSourceImageProfileInOutput != 0);
    EnableGroups(prefs.doUseColorMatching != 0);
    ShowPanelControl(this, kEmbed, ShowsEmbedSwitch(fPrinterType));
}

void TColorSyncPreferences::EnableGroups(bool enable)
{
    for (IDType id : kGroups)
        EnablePanelControl(this, id, enable);
}

void TColorSyncPreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    tColorSyncPrefs* prefs = getMyColorSyncPrefs();
    // Bound to the printer type shown when the event arrives. The popup branch below changes
    // fPrinterType, and SetSettings then looks the record up again by the new index, so this
    // reference is not used there.
    tPrinterColorSyncPrefs& printer = prefs->printerPrefs[fPrinterType];
    if (eventNumber == mButtonHit && IsEventFrom(source, kChooseMonitor)) {
        // The result can be ignored: after a cancelled choice the two lines below write the same
        // texts again.
        MyProfileSearch(kDisplayClass, &prefs->monitorProfile, false, prefs->monitorProfileDesc);
        SetPanelText(this, kMonitorName, CStr255_AC(prefs->monitorProfile.name));
        SetPanelText(this, kMonitorDesc, prefs->monitorProfileDesc);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kChoosePrinter)) {
        MyProfileSearch(kOutputClass, &printer.profile, false, prefs->printerProfileDesc[fPrinterType]);
        SetPanelText(this, kPrinterName, ExistingFileName(printer.profile));
        SetPanelText(this, kPrinterDesc, prefs->printerProfileDesc[fPrinterType]);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kChooseScanner)) {
        MyProfileSearch(kInputClass, &prefs->scannerProfile, false, prefs->scannerProfileDesc);
        SetPanelText(this, kScannerName, CStr255_AC(prefs->scannerProfile.name));
        SetPanelText(this, kScannerDesc, prefs->scannerProfileDesc);
    } else if (eventNumber == mPopupHit && IsEventFrom(source, kPrinterPopup)) {
        // The selection is stored first, since the type is derived from it and a later panel
        // starts from it.
        gLastColorSyncPrinterSelection = GetPanelPopupItem(this, kPrinterPopup, gLastColorSyncPrinterSelection);
        fPrinterType = PrinterTypeOfItem(gLastColorSyncPrinterSelection);
        SetSettings(*prefs);
    } else if (eventNumber == mCheckBoxHit && IsEventFrom(source, kUsePrinterProfile)) {
        printer.useProfile = GetPanelSwitch(this, kUsePrinterProfile, printer.useProfile);
    } else if (eventNumber == mCheckBoxHit && IsEventFrom(source, kEmbed)) {
        printer.embedSourceImageProfileInOutput = GetPanelSwitch(this, kEmbed, printer.embedSourceImageProfileInOutput);
    } else if (eventNumber == mCheckBoxHit && IsEventFrom(source, kUse)) {
        prefs->doUseColorMatching = GetPanelSwitch(this, kUse, prefs->doUseColorMatching);
        EnableGroups(prefs->doUseColorMatching != 0);
    }
    // Reached for every event, including those handled above, so the base class sees them all.
    TPreferencesView::DoEvent(eventNumber, source, event);
}

bool TColorSyncPreferences::IsChanged()
{
    // The preference is a number rather than a bool, so it is reduced to true or false on both
    // sides; the snapshot's value is the fallback for the control.
    return GetPanelCheckBox(this, kUse, fCopy->doUseColorMatching != 0) != (fCopy->doUseColorMatching != 0);
}

void TColorSyncPreferences::Revert()
{
    SetSettings(*fCopy);
}

// The defaults go into the live preferences at once and are then shown. The snapshot is not
// touched, so it still holds the earlier state.
void TColorSyncPreferences::SetFactorySettings()
{
    setMyColorSyncPrefToFactoryDefaults(getMyColorSyncPrefs());
    SetSettings(*getMyColorSyncPrefs());
}

void TColorSyncPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kUse, enable);
    EnableGroups(enable);
}

// Makes both classes known by name to the view templates. It has to run before the panel or the
// chooser window is built from one; MyProfileSearch finds its list by a cast to TProfileListView.
void RegisterColorSyncPanelClasses()
{
    RegisterViewClass<TColorSyncPreferences>("TColorSyncPreferences");
    RegisterViewClass<TProfileListView>("TProfileListView");
}
