// The driver settings in the preference store: the numbered families of the
// Sony and Kodak colour records, the Shinko, DNP, Mitsubishi and Fuji
// records (each numbered by printer type), the Noritsu, Olmec and Kodak
// switch groups, their factory steps and their dictionaries in the dump.

#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/PrinterSettingsSwaps.h"
#include "printers/settings/SmallPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "prefs/PreferenceGroups.h"

#include "system/PlistValue.h"

namespace {

// The colour record of a Sony or Kodak printer type; nullptr for a type
// without one.
myUpdColorAdjustInfo2* SonyKodakRecord(short type)
{
    // This lookup has priority; the switch below only serves types for which it returns null.
    if (myUpdColorAdjustInfo2* sony = getMyUpdColorAdjustInfoPtr(type))
        return sony;
    switch (type) {
    case 5:
    case 6:
    case 7:
        // Types 5, 6 and 7 share one record, so a change or reset made for one of them shows in
        // the other two.
        return &gKodak86xxSettings;
    case 9:
        return &gCurUpdR150ColorAdjSettings;
    case 24:
        return &gKodak6800Settings;
    case 29:
        return &gKodak8500Settings;
    case 33:
        return &gKodak9810Settings;
    case 37:
        return &gCurUPCX1ColorAdjSettings;
    case 39:
        return &gCurUPCR10LColorAdjSettings;
    case 41:
        return &gCurUPGR700ColorAdjSettings;
    case 42:
        return &gCurUpdR200ColorAdjSettings;
    default:
        return nullptr;
    }
}

// The factory values of a Sony or Kodak colour record by printer type; the
// UP-DR150 takes the UP-DR100's. The models without factory values stay
// as they are.
void SetSonyKodakRecordToFactory(short type)
{
    // The record may be null for an unknown type, but it is handed on only in the cases listed
    // below. Types 1, 2, 10, 18 and 21 have no case in SonyKodakRecord's own switch, so their
    // record comes from getMyUpdColorAdjustInfoPtr.
    myUpdColorAdjustInfo2* record = SonyKodakRecord(type);
    switch (type) {
    case 1:
    case 10:
        initializeUpd8800SettingToFactory(record);
        break;
    case 2:
        initializeUpd5500SettingToFactory(record);
        break;
    case 18:
        initializeUpd50SettingToFactory(record);
        break;
    case 9:
    case 21:
        initializeUpdR100SettingToFactory(record);
        break;
    case 5:
    case 6:
    case 7:
        setMyKodak86xxPrinterPrefToFactoryDefaults(record);
        break;
    default:
        break;
    }
}

// A family's record of a printer type that has a key in the family; the
// stream objects' own choice of a default model is not a stored record.
template <typename Record>
Record* KeyedRecord(tPreferenceFamily family, short type, Record* (*forType)(short))
{
    // The key is tested before forType is called, so a type outside the family gives null rather
    // than the record of some default model. Callers can thus tell a stored record from a
    // substitute.
    return GetPreferenceFamilyKey(family, type).isNull() ? nullptr : forType(type);
}

tShinkoPrinterSettings* ShinkoRecord(short type)
{
    return KeyedRecord(tPreferenceFamily::kShinkoSettings, type, getMyShinkoPrinterPrefsForType);
}

tDNPPrinterSettings* DNPRecord(short type)
{
    return KeyedRecord(tPreferenceFamily::kDNPSettings, type, getMyDNPPrinterPrefsForType);
}

tMitsubishiSettings* MitsubishiRecord(short type)
{
    // Membership is decided by the model index here, not by a preference key: index 0 means that
    // the type is no Mitsubishi model, and the result is null.
    return getMitsubishiModelIndexFromPrinterType(type) != 0 ? getMyMitsubishiPrinterPrefsForType(type) : nullptr;
}

myFujiColorAdjustInfo* FujiRecord(short type)
{
    return KeyedRecord(tPreferenceFamily::kFujiSettings, type, getMyFujiPrinterPrefs);
}

void SetFujiRecordToFactory(short type)
{
    // Each case looks up the record itself, so a type without a factory set causes no lookup and
    // changes nothing.
    switch (type) {
    case 12:
        initializePictrography3000SettingToFactory(FujiRecord(type));
        break;
    case 13:
        initializePictrography4000SettingToFactory(FujiRecord(type));
        break;
    case 19:
        initializeFujiNC600SettingToFactory(FujiRecord(type));
        break;
    case 20:
        initializePictrography3500SettingToFactory(FujiRecord(type));
        break;
    default:
        break;
    }
}

// Adapts a typed swap function to the untyped signature that the groups hold. The swap function is
// a template argument, so every pairing becomes a plain function without captured state. The cast
// is unchecked: the pointer must really address a Record, which is why the type named here has to
// match the group's record and recordSize.
template <typename Record, void (*Swap)(Record&, bool)>
void SwapImage(void* record, bool flag)
{
    Swap(*static_cast<Record*>(record), flag);
}

// Fills one callback table for each maker and registers it. The callbacks take a printer type and
// look the record up when they are called, not at registration, so no record pointer is kept in
// the table. Callbacks that a family does not assign stay as the group type initialises them.
void RegisterFamilies()
{
    tPreferenceFamilyGroup sony;
    sony.family = tPreferenceFamily::kSonyKodakSettings;
    sony.record = [](short type) { return static_cast<void*>(SonyKodakRecord(type)); };
    sony.recordSize = sizeof(myUpdColorAdjustInfo2);
    // The Sony stream object is given the record itself, whereas the stream objects of the other
    // families take the printer type.
    sony.writeTo = [](CStream_AC* s, short type) { TUpdColorAdjustObject().WriteTo(s, SonyKodakRecord(type)); };
    sony.readFrom = [](CStream_AC* s, short type) { TUpdColorAdjustObject().ReadFrom(s, SonyKodakRecord(type)); };
    sony.swapFromHost = SwapImage<myUpdColorAdjustInfo2, swapFromHost_MyUpdColorAdjustInfo2>;
    sony.setToFactoryDefaults = SetSonyKodakRecordToFactory;
    RegisterPreferenceFamily(sony);

    tPreferenceFamilyGroup shinko;
    shinko.family = tPreferenceFamily::kShinkoSettings;
    shinko.record = [](short type) { return static_cast<void*>(ShinkoRecord(type)); };
    shinko.recordSize = sizeof(tShinkoPrinterSettings);
    shinko.writeTo = [](CStream_AC* s, short type) { TShinkoPrinterPrefObj().WriteDataTo(s, type); };
    shinko.readFrom = [](CStream_AC* s, short type) { TShinkoPrinterPrefObj().ReadDataFrom(s, type); };
    // Shinko assigns its validation to the legacy import callback only; the general validate
    // callback stays unassigned.
    shinko.validateLegacyImport = [](short type) { validateMyShinkoPrinterPrefs(ShinkoRecord(type)); };
    shinko.swapFromHost = SwapImage<tShinkoPrinterSettings, swapFromHost_tShinkoPrinterSettings>;
    // Shinko, Mitsubishi and Fuji name a separate function for each swap direction. Sony and DNP
    // assign only swapFromHost.
    shinko.swapToHost = SwapImage<tShinkoPrinterSettings, swapMyShinkoPrinterSettings>;
    shinko.setToFactoryDefaults = [](short type) { setMyShinkoPrinterPrefToFactoryDefaults(ShinkoRecord(type)); };
    RegisterPreferenceFamily(shinko);

    tPreferenceFamilyGroup dnp;
    dnp.family = tPreferenceFamily::kDNPSettings;
    dnp.record = [](short type) { return static_cast<void*>(DNPRecord(type)); };
    dnp.recordSize = sizeof(tDNPPrinterSettings);
    dnp.writeTo = [](CStream_AC* s, short type) { TDNPPrinterPrefObj().WriteDataTo(s, type); };
    dnp.readFrom = [](CStream_AC* s, short type) { TDNPPrinterPrefObj().ReadDataFrom(s, type); };
    // DNP is the one family here that assigns validate, which checks a single record by printer
    // type.
    dnp.validate = [](short type) { validateMyDNPPrinterPrefs(DNPRecord(type)); };
    dnp.swapFromHost = SwapImage<tDNPPrinterSettings, swapFromHost_MyDNPPrinterSettings>;
    dnp.setToFactoryDefaults = [](short type) { setMyDNPPrinterPrefToFactoryDefaults(DNPRecord(type)); };
    RegisterPreferenceFamily(dnp);

    // Numbered by printer type like the other families: the model index of
    // a type chooses its factory set.
    tPreferenceFamilyGroup mitsubishi;
    mitsubishi.family = tPreferenceFamily::kMitsubishiSettings;
    mitsubishi.record = [](short type) { return static_cast<void*>(MitsubishiRecord(type)); };
    mitsubishi.recordSize = sizeof(tMitsubishiSettings);
    mitsubishi.writeTo = [](CStream_AC* s, short type) { TMitsubishiPrinterPrefObj().WriteDataTo(s, type); };
    mitsubishi.readFrom = [](CStream_AC* s, short type) { TMitsubishiPrinterPrefObj().ReadDataFrom(s, type); };
    // Takes no printer type: the arguments 10 and 11 are model indexes, which
    // getMyMitsubishiPrinterPrefs expects, so these two records are checked in one call. The
    // legacy import callback below starts from a printer type instead and goes through
    // MitsubishiRecord.
    mitsubishi.validateFamily = [] {
        validateMyMitsubishiPrinterPrefs(getMyMitsubishiPrinterPrefs(10));
        validateMyMitsubishiPrinterPrefs(getMyMitsubishiPrinterPrefs(11));
    };
    mitsubishi.validateLegacyImport = [](short type) { validateMyMitsubishiPrinterPrefs(MitsubishiRecord(type)); };
    mitsubishi.swapFromHost = SwapImage<tMitsubishiSettings, swapFromHost_tMitsubishiSettings>;
    mitsubishi.swapToHost = SwapImage<tMitsubishiSettings, swapMyMitsubishiSettings>;
    mitsubishi.setToFactoryDefaults = [](short type) {
        // The type is used twice, once to find the record and once as a model index to choose the
        // factory values. Both must come from the same type, or a record would receive another
        // model's values.
        setMyMitsubishiPrinterPrefToFactoryDefaults(MitsubishiRecord(type), getMitsubishiModelIndexFromPrinterType(type));
    };
    RegisterPreferenceFamily(mitsubishi);

    tPreferenceFamilyGroup fuji;
    fuji.family = tPreferenceFamily::kFujiSettings;
    fuji.record = [](short type) { return static_cast<void*>(FujiRecord(type)); };
    fuji.recordSize = sizeof(myFujiColorAdjustInfo);
    fuji.writeTo = [](CStream_AC* s, short type) { TFujiPrinterPrefObject().WriteTo(s, type); };
    fuji.readFrom = [](CStream_AC* s, short type) { TFujiPrinterPrefObject().ReadFrom(s, type); };
    fuji.swapFromHost = SwapImage<myFujiColorAdjustInfo, swapFromHost_myFujiColorAdjustInfo>;
    fuji.swapToHost = SwapImage<myFujiColorAdjustInfo, swapMyFujiColorAdjustInfo>;
    // A named function rather than a single setter call, because each of the four Fuji types has
    // its own factory function.
    fuji.setToFactoryDefaults = SetFujiRecordToFactory;
    RegisterPreferenceFamily(fuji);
}

// Registers records that exist once and not per printer type, so their callbacks take no type. A
// group with a key can be written and read by that key through the functions at the end.
void RegisterGroups()
{
    tPreferenceGroup noritsu;
    noritsu.name = "tNoritsuPrinterSettings";
    noritsu.key = kNoritsuPrinterPrefKey;
    noritsu.record = [] { return static_cast<void*>(getMyNoritsuPrinterPrefs()); };
    noritsu.recordSize = sizeof(tNoritsuPrinterSettings);
    noritsu.writeTo = [](CStream_AC* s) { TNoritsuPrinterPrefObject().WriteTo(s); };
    noritsu.readFrom = [](CStream_AC* s) { TNoritsuPrinterPrefObject().ReadFrom(s); };
    // Passes on the setter's result, unlike the family callbacks, which return nothing. The name
    // of the step is stored in the group itself, so RegisterFactorySteps has no entry for Noritsu
    // or Kodak.
    noritsu.setToFactoryDefaults = [] { return setMyNoritsuPrinterPrefToFactoryDefaults(getMyNoritsuPrinterPrefs()); };
    noritsu.factoryStep = "setMyNoritsuPrinterPrefToFactoryDefaults";
    noritsu.validateLegacyImport = [] { validateMyNoritsuPrinterPrefs(getMyNoritsuPrinterPrefs()); };
    noritsu.swapFromHost = SwapImage<tNoritsuPrinterSettings, swapFromHost_tNoritsuPrinterSettings>;
    noritsu.swapToHost = SwapImage<tNoritsuPrinterSettings, swapMyNoritsuPrinterSettings>;
    RegisterPreferenceGroup(noritsu);

    // No factory values here: the record starts every run as zero bytes and
    // takes the stored stream; only its panel's factory button resets it.
    tPreferenceGroup olmec;
    olmec.name = "tOlmecOP800PrinterSettings";
    olmec.key = kOlmecOP800PrinterPrefKey;
    olmec.record = [] { return static_cast<void*>(getMyOlmecOP800PrinterPrefs()); };
    olmec.recordSize = sizeof(tOlmecOP800PrinterSettings);
    olmec.writeTo = [](CStream_AC* s) { TOlmecOP800PrinterPrefObject().WriteTo(s); };
    olmec.readFrom = [](CStream_AC* s) { TOlmecOP800PrinterPrefObject().ReadFrom(s); };
    // The record type is an alias of the Noritsu one, so the compiler would accept either maker's
    // swap function here; only the name given as template argument keeps them apart.
    olmec.swapFromHost = SwapImage<tOlmecOP800PrinterSettings, swapFromHost_tOlmecOP800PrinterSettings>;
    RegisterPreferenceGroup(olmec);

    // Kept in memory and in the legacy file only.
    tPreferenceGroup kodak;
    kodak.name = "KodakSettings";
    // Neither a key nor stream callbacks are assigned, so the record and its size are what
    // describe the data, together with the two swap functions below.
    kodak.record = [] { return static_cast<void*>(getMyKodakPrinterPrefs()); };
    kodak.recordSize = sizeof(KodakSettings);
    kodak.setToFactoryDefaults = [] { return setMyKodakPrinterPrefToFactoryDefaults(getMyKodakPrinterPrefs()); };
    kodak.factoryStep = "setMyKodakPrinterPrefToFactoryDefaults";
    kodak.swapFromHost = SwapImage<KodakSettings, swapFromHost_KodakSettings>;
    kodak.swapToHost = SwapImage<KodakSettings, swapMyKodakSettings>;
    RegisterPreferenceGroup(kodak);
}

// Makes single factory functions callable by name with one number. For these steps the name alone
// decides which values are written and the number only selects the record, whereas the family
// callbacks derive both from the printer type.
void RegisterFactorySteps()
{
    RegisterFactoryStep("initializeUpd5500SettingToFactory",
                        [](short type) { initializeUpd5500SettingToFactory(SonyKodakRecord(type)); });
    RegisterFactoryStep("initializeUpd8800SettingToFactory",
                        [](short type) { initializeUpd8800SettingToFactory(SonyKodakRecord(type)); });
    RegisterFactoryStep("initializeUpd50SettingToFactory",
                        [](short type) { initializeUpd50SettingToFactory(SonyKodakRecord(type)); });
    RegisterFactoryStep("initializeUpdR100SettingToFactory",
                        [](short type) { initializeUpdR100SettingToFactory(SonyKodakRecord(type)); });
    // The number is a model index here, not a printer type as in the other steps. It selects the
    // record and the factory values directly, without getMitsubishiModelIndexFromPrinterType.
    RegisterFactoryStep("setMyMitsubishiPrinterPrefToFactoryDefaults", [](short model) {
        setMyMitsubishiPrinterPrefToFactoryDefaults(getMyMitsubishiPrinterPrefs(model), model);
    });
    RegisterFactoryStep("setMyShinkoPrinterPrefToFactoryDefaults",
                        [](short type) { setMyShinkoPrinterPrefToFactoryDefaults(ShinkoRecord(type)); });
    // The four Fuji steps reach their record through FujiRecord, so the number must be a printer
    // type that has a key in the Fuji family.
    RegisterFactoryStep("initializePictrography3000SettingToFactory",
                        [](short type) { initializePictrography3000SettingToFactory(FujiRecord(type)); });
    RegisterFactoryStep("initializePictrography3500SettingToFactory",
                        [](short type) { initializePictrography3500SettingToFactory(FujiRecord(type)); });
    RegisterFactoryStep("initializePictrography4000SettingToFactory",
                        [](short type) { initializePictrography4000SettingToFactory(FujiRecord(type)); });
    RegisterFactoryStep("initializeFujiNC600SettingToFactory",
                        [](short type) { initializeFujiNC600SettingToFactory(FujiRecord(type)); });
    RegisterFactoryStep("setMyDNPPrinterPrefToFactoryDefaults",
                        [](short type) { setMyDNPPrinterPrefToFactoryDefaults(DNPRecord(type)); });
}

} // namespace

void myWriteNoritsuPrinterPref(bool synchronize)
{
    // Uses the same key constant that RegisterGroups puts into the group; the two must stay equal
    // for the name to mean this record.
    myWritePreferenceGroup(QString::fromLatin1(kNoritsuPrinterPrefKey), synchronize);
}

void myReadNoritsuPrinterPref() { myReadPreferenceGroup(QString::fromLatin1(kNoritsuPrinterPrefKey)); }

void myWriteOlmecOP800PrinterPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kOlmecOP800PrinterPrefKey), synchronize);
}

void myReadOlmecOP800PrinterPref() { myReadPreferenceGroup(QString::fromLatin1(kOlmecOP800PrinterPrefKey)); }

// Hands the preference store everything it needs to know about the printer records: first the
// families numbered by type, then the single groups, then the named factory steps. Dump converters
// are added here for the Sony and DNP dictionaries only.
void RegisterPrinterSettingsPreferenceGroups()
{
    RegisterFamilies();
    RegisterGroups();
    RegisterFactorySteps();
    RegisterPreferenceDumpConverter("sonyPrinterPrefs", myConvertSonyPrinters);
    RegisterPreferenceDumpConverter("dnpPrinterPrefs", myConvertDNPPrinters);
}
