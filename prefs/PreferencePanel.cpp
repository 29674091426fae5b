/*
 * Ties the rows of the preferences window to the stored groups and gives the panels their common
 * behaviour. A row's text is looked up among the labels, and the position found, the constant,
 * indexes both the key table and the lock flags. The flags sit in one array behind a mutex and
 * travel to and from the user defaults as a list of constants. The panel base reads
 * gLastSelectedPreference to find its lock picture and its factory key, so the row must be set
 * before a panel is created.
 */
#include "prefs/PreferencePanel.h"

#include "prefs/PreferenceFiles.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/SettingsPassword.h"

#include "foundation/EventPolling.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QString>

#include <mutex>

// Position is meaning here: entry n belongs to entry n of gPreferencesKeyList and to view 1040 +
// n, so "Resizing" at 7 goes with "resizePrefs" and view 1047. Inserting or removing an entry
// shifts the groups behind it, and stored locks, which are kept as constants, would then name
// other groups. The leading blanks take part in the comparison with the row texts.
const std::array<const char*, kPreferenceConstantCount> gPreferenceStringList = {
    "StartOfList",
    "Input",
    "Operations Window",
    "Start Sitting",
    "Sitting Folders",
    "Output Canvases",
    "  Editable Text",
    "Resizing",
    "Output Files",
    "Vorl-Processor",
    "Setup Printing\u2026",
    "  Sony",
    "  Kodak",
    "  Fuji",
    "  OS Print Center",
    "General Options",
    "VORL-X Quintelo Prefs",
    "ColorSync",
    "  Shinko",
    "External Video Monitors",
    "Advanced Prefs 2",
    "  Print To File",
    "Slide Show Prefs",
    "  Prompt For Images",
    "Halvane Startup Prefs",
    "Halvane Prefs",
    "Card Reader Prefs",
    "Preview Images",
    "  Graphics",
    "  Thumbnail Window",
    "  Print Toolbar",
    "  ChromaKey Prefs",
    "CD-Write Prefs",
    "Print Count Prefs",
    "Customer Order Prefs",
    "  Sepiatone Prefs",
    "Database Prefs",
    "  Mitsubishi",
    "  Kodak 8500",
    "Network Options",
    "  Camera Station",
    "  Sales Station",
    "  Reprint Station",
    "Log-File Prefs",
    "CD-Burn Prefs",
    "  Noritsu",
    "  Olmec OP800",
    "  Old Time Color Prefs",
    "Advanced Prefs 1",
    "  DNP Printer",
    "Flash Card Write Prefs",
    "Video Prefs",
    "EndOfList",
};

// Several constants may share a key: 27, 29 and 30 all name "previewImagesPref", so restoring the
// factory value for one of them restores it for the other two as well.
const std::array<const char*, kPreferenceConstantCount> gPreferencesKeyList = {
    "kPrefKeyFirstString",
    "inputPref",
    "previewWindowPref",
    "startSittingPref2",
    "sittingFoldersPref",
    "outputCanvasesPref",
    "EditableTextContentPrefs",
    "resizePrefs",
    "outputFilesPref",
    "printServerPref",
    "generalPrintingPrefs",
    "Sony 8800 Prefs",
    "Kodak 86xx Prefs",
    "FujiPG3000Prefs",
    "OSPrintCenterPrefs",
    "generalDefaultsPref",
    "kPrefKeyDummyKey",
    "colorsyncPrefs",
    "Shinko 1245 Prefs",
    "exernalVideoPrefs",
    "kPrefKeyDummyKey",
    "OldPrintToFilePrefs",
    "slideShowPrefs",
    "promptForImagesPref",
    "kPrefKeyDummyKey",
    "kPrefKeyDummyKey",
    "kPrefKeyDummyKey",
    "previewImagesPref",
    "kPrefKeyDummyKey",
    "previewImagesPref",
    "previewImagesPref",
    "chromaKeyModePref",
    "CDWritePrefs",
    "printCountPref",
    "customerOrderPrefs",
    "sepiaTonePref",
    "databasePrefs",
    "Mitsu9550Prefs",
    "Kodak 8500 Prefs",
    "kPrefKeyDummyKey",
    "kPrefKeyDummyKey",
    "kPrefKeyDummyKey",
    "kPrefKeyDummyKey",
    "logFilePrefs",
    "CDBurnPrefs",
    "NoritsuNetOrderPrefs",
    "OlmecOP800Prefs",
    "oldTimeColorPref",
    "barcodeAPPrefs",
    "DNPPrinterPrefs",
    "kPrefKeyEndOfString",
    nullptr,
    nullptr,
};

short gLastSelectedPreference = 1;

CStr255_AC GetPreferenceLabel(short constant)
{
    if (constant < 0 || constant >= kPreferenceConstantCount)
        return CStr255_AC();
    // The conversion makes the label comparable with string-list text; the ellipsis in label 10 is
    // several bytes in UTF-8 and a single character in MacRoman.
    return CStr255_AC::FromUtf8(gPreferenceStringList[static_cast<std::size_t>(constant)]);
}

// The search runs upwards and stops at the first equal label, blanks included: "  Sony" gives 11,
// while "Sony" without the blanks gives 0. An answer of 0 can also mean the label "StartOfList".
short GetPreferenceConstantFromLabel(const CStr255_AC& text)
{
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        if (GetPreferenceLabel(constant) == text)
            return constant;
    return 0;
}

short getItemNumberFromConstant(short constant)
{
    const CStr255_AC label = GetPreferenceLabel(constant);
    // An out-of-range constant has an empty label. Without this test it would equal the empty
    // string that GetIndString delivers past the end of the list, and a row would be reported for
    // it.
    if (label.Length() == 0)
        return 0;
    for (short row = 1; row <= 51; ++row) {
        Str255 entry { 0 };
        GetIndString(entry, kPreferenceRowsStringList, row);
        if (label == entry)
            return row;
    }
    return 0;
}

// ---- Lock flags ------------------------------------------------------------------------

namespace {

// The preferences window runs on the main thread only; the mutex keeps a
// stray reader safe.
std::mutex& LocksMutex()
{
    // A function-local static is built at the first call, and the language makes that construction
    // thread-safe, so the order in which source files are initialised does not matter.
    static std::mutex mutex;
    return mutex;
}

std::array<bool, kPreferenceConstantCount>& Locks()
{
    static std::array<bool, kPreferenceConstantCount> locks {};
    return locks;
}

} // namespace

short GetPreferenceConstantOfRow(short row)
{
    // The -1 fails the range tests of IsPreferenceGroupLocked and SetPreferenceGroupLocked, so row
    // 0 reads as unlocked and cannot be locked. An answer of 0 would pass those tests.
    if (row < 1)
        return -1;
    Str255 entry { 0 };
    GetIndString(entry, kPreferenceRowsStringList, row);
    return GetPreferenceConstantFromLabel(CStr255_AC(entry));
}

bool IsPreferenceGroupLocked(short constant)
{
    if (constant < 0 || constant >= kPreferenceConstantCount)
        return false;
    std::lock_guard lock(LocksMutex());
    return Locks()[static_cast<std::size_t>(constant)];
}

void SetPreferenceGroupLocked(short constant, bool locked)
{
    if (constant < 0 || constant >= kPreferenceConstantCount)
        return;
    std::lock_guard lock(LocksMutex());
    Locks()[static_cast<std::size_t>(constant)] = locked;
}

bool IsPreferenceRowLocked(short row)
{
    return IsPreferenceGroupLocked(GetPreferenceConstantOfRow(row));
}

void SetPreferenceRowLocked(short row, bool locked)
{
    SetPreferenceGroupLocked(GetPreferenceConstantOfRow(row), locked);
}

void ClearPreferenceLocks()
{
    std::lock_guard lock(LocksMutex());
    Locks().fill(false);
}

// Collects the set flags in rising order: with groups 7 and 15 locked, "lockedGroups" becomes [7,
// 15]. With no lock set the array is stored empty, which ReadSettingsLocks takes as everything
// unlocked.
bool WriteSettingsLocks(bool synchronize)
{
    PlistValue locked = PlistValue::Array();
    {
        // The inner block ends the lock before the user defaults are touched, so the mutex is held
        // just for the copying.
        std::lock_guard lock(LocksMutex());
        for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
            if (Locks()[static_cast<std::size_t>(constant)])
                locked.append(PlistValue::Integer(constant));
    }
    PlistValue record = PlistValue::Dictionary();
    record.insert(QStringLiteral("passwordOption"), PlistValue::Integer(gPasswordStructRef().enablePassword != 0 ? 1 : 0));
    record.insert(QStringLiteral("lockedGroups"), locked);
    return WriteToMyUserDefaults(record, QString::fromLatin1(kSettingsLocksKey), synchronize);
}

void ReadSettingsLocks()
{
    const PlistValue record = ReadFromMyUserDefaults(QString::fromLatin1(kSettingsLocksKey));
    // The flags are gathered in a fresh array that then replaces the shared one whole. A lock set
    // in memory but absent from the store is therefore dropped, and a concurrent reader sees
    // either the old set or the new one.
    std::array<bool, kPreferenceConstantCount> locks {};
    const PlistValue& locked = record.value(QStringLiteral("lockedGroups"));
    for (std::size_t i = 0; i < locked.count(); ++i) {
        // An entry that yields no integer becomes -1 and fails the range test below, as a stored
        // 53 does; the other entries still count.
        const std::int64_t constant = locked.at(i).toInteger(-1);
        if (constant >= 0 && constant < kPreferenceConstantCount)
            locks[static_cast<std::size_t>(constant)] = true;
    }
    {
        std::lock_guard lock(LocksMutex());
        Locks() = locks;
    }
    gPasswordStructRef().enablePassword = record.value(QStringLiteral("passwordOption")).toInteger(0) != 0 ? 1 : 0;
}

// ---- The panel base --------------------------------------------------------------------------

TView* TPreferencesView::FindWindowView(IDType id) const
{
    TWindow* window = GetWindow();
    return window ? window->FindSubView(id) : nullptr;
}

void TPreferencesView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    // The revert button and the lock picture belong to the window and are looked up there; the
    // 'type' control below is looked up inside the panel itself.
    if (TView* revert = FindWindowView(MakeOSType("rvrt")))
        EnableControl(revert, false);
    if (TView* type = FindSubView(MakeOSType("type")))
        EnableControl(type, false);
    if (auto* lock = dynamic_cast<TPicture*>(FindWindowView(MakeOSType("lock"))))
        lock->SetPictureID(IsPreferenceRowLocked(gLastSelectedPreference) ? kLockedPictureID : kUnlockedPictureID, true);
}

void TPreferencesView::SetFactorySettings() { }

void TPreferencesView::Revert() { }

bool TPreferencesView::IsChanged()
{
    // A panel that does not override this gets its revert button enabled at every CheckIfChanged.
    return true;
}

void TPreferencesView::CheckIfChanged()
{
    if (TView* revert = FindWindowView(MakeOSType("rvrt")))
        EnableControl(revert, IsChanged());
}

void TPreferencesView::ViewsEnable(bool enable)
{
    if (TView* revert = FindWindowView(MakeOSType("rvrt"))) {
        if (!enable)
            EnableControl(revert, false);
        else if (IsChanged())
            EnableControl(revert, true);
    }
    if (TView* factory = FindWindowView(MakeOSType("fact")))
        EnableControl(factory, enable);
}

// Goes from the chosen row's text in the list to its constant and from there to the key. This
// method replaces the stored value and rereads nothing, so the group's record in memory has to be
// read again before the factory values take effect.
bool TPreferencesView::CopyFromDefaultPrefFile()
{
    auto* list = dynamic_cast<TPreferencesListView*>(FindWindowView(MakeOSType("cate")));
    if (!list)
        return false;
    const short constant = TPreferencesListView::GetPrefFromItemText(list->GetText(GridCell { gLastSelectedPreference, 1 }));
    const char* key = gPreferencesKeyList[static_cast<std::size_t>(constant)];
    if (!key)
        return false;
    return CopyOneObjectFromFactoryDefaultToNSUserDefaults(QString::fromLatin1(key));
}
