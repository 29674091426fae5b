/*
 * Gives the preference records their factory values by walking one fixed table, kSteps, in order.
 * Most entries name a step that its owner registered and that RunFactoryStep calls with the
 * entry's argument; the others are handled here. RunFactorySequence walks the table in three
 * variants: for reading the preferences, for the legacy file with some entries left out, and for
 * the factory property list. CopyFactoryPreferencesDictionary makes that list by setting factory
 * values in the live records, writing them out as blocks and putting the earlier bytes back, so no
 * other code may use the records meanwhile.
 */
#include "prefs/FactoryDefaults.h"
#include "prefs/SettingsPassword.h"

#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "foundation/AppFolders.h"

#include "files/Files.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The string list of printer names; string i is the name of printer type i.
constexpr short kPrinterNamesList = 4002;
// Used both by the entry in kSteps and by doAllPrinterFactorySettings, so the order that
// GetFactoryStepOrder reports carries the name that is really run.
constexpr const char kLegacyFactoryCanvasesStep[] = "copyPrinterCanvasesFromPrefFile";

enum class tStepKind : unsigned char {
    kOwner,                 // a registered step, called with its argument
    kGenericCanvases,       // every canvas of every table made generic
    kCanvasFlags,           // first system-printer canvas in use, canvas-changed flags
    kLegacyFactoryCanvases, // doAllPrinterFactorySettings
    kFactoryPropertyList,   // LoadFromVORLXv14PreferencesFile
    kBarcodeFixUp,          // enableJollivane of the barcode group cleared
};

struct tStep {
    tStepKind kind;
    // RunFactoryStep finds kOwner steps by this name, so it has to match the registered name, as
    // with a group's factoryStep. For the kinds handled here, apart from kLegacyFactoryCanvases,
    // it is only a label.
    const char* name;
    short argument;
    // The factory canvases of a legacy table of no printer type, which only
    // the legacy file keeps.
    bool legacyCanvases { false };
};

constexpr tStep Owner(const char* name, short argument = 0)
{
    return { tStepKind::kOwner, name, argument };
}

constexpr tStep LegacyCanvases(const char* name)
{
    // Stays a kOwner step, so the reading and legacy-file sequences call it like the others; only
    // the factory list skips it, by the flag.
    return { tStepKind::kOwner, name, 0, true };
}

// The fixed order of setAllMyDefaults. Arguments are the printer type (or
// Mitsubishi model, or print-to-file printer type) the step is called with;
// functions that find their own record get the printer type they fill, or 0.
constexpr tStep kSteps[] = {
    Owner("setCurrentPrinterTypeIfUnset"),
    { tStepKind::kGenericCanvases, "genericCanvases", 0 },
    // The printers' factory canvases.
    Owner("doPictrography3000FactorySettings", 12),
    Owner("doPictrography3500FactorySettings", 20),
    Owner("doPictrography4000FactorySettings", 13),
    Owner("doFujiNC600FactorySettings", 19),
    Owner("doSonyD50FactorySettings", 18),
    Owner("doSony8800FactorySettings", 1),
    Owner("doSony8800dpi300FactorySettings", 10),
    Owner("doSony5500FactorySettings", 2),
    Owner("doSony1500FactorySettings", 3),
    LegacyCanvases("doSony2500FactorySettings"),
    LegacyCanvases("doSony2550FactorySettings"),
    Owner("doSonyR100FactorySettings", 21),
    LegacyCanvases("doSonyM55FactorySettings"),
    Owner("doKodak8600XLSFactorySettings", 5),
    Owner("doKodakDS8650FactorySettings", 6),
    Owner("doKodakDS8657FactorySettings", 7),
    Owner("doPrint2FileFactorySettings", 17),
    Owner("doCDWriteFactorySettings", 22),
    Owner("doMitsubishiFactorySettings", 23),
    Owner("doKodak6800Settings", 24),
    Owner("doFloppyWriteFactorySettings", 4),
    Owner("doPrintToFileSetFactorySettings", 25),
    Owner("doPrintToFileSetFactorySettings", 26),
    Owner("doPrintToFileSetFactorySettings", 27),
    Owner("doPrintToFileSetFactorySettings", 28),
    Owner("doPrintToFileSetFactorySettings", 49),
    Owner("doPrintToFileSetFactorySettings", 50),
    Owner("doPrintToFileSetFactorySettings", 51),
    Owner("doPrintToFileSetFactorySettings", 52),
    Owner("doPrintToFileSetFactorySettings", 35),
    Owner("doKodak8500FactorySettings", 29),
    Owner("doMitsubishi9000FactorySettings", 11),
    Owner("doCHCS1245FactorySettings", 15),
    Owner("doCHCS2145FactorySettings", 40),
    Owner("doCHCS9045FactorySettings", 16),
    Owner("doSonyR150FactorySettings", 9),
    Owner("doOSPrintCenterFactorySettings", 8),
    Owner("doMitsubishi9550FactorySettings", 31),
    Owner("doMitsubishi9800FactorySettings", 43),
    Owner("doMitsubishi3020FactorySettings", 32),
    Owner("doMitsubishi3020FactorySettings", 36),
    Owner("doNoritsuNetOrderFactorySettings", 30),
    Owner("doKodak9810FactorySettings", 33),
    Owner("doSonyUPD75FactorySettings", 34),
    Owner("doSonyUPGR700FactorySettings", 41),
    Owner("doSonyCX1FactorySettings", 37),
    // Sony colour settings; the UP-DR150 uses the UP-DR100's function.
    Owner("initializeUpd5500SettingToFactory", 2),
    Owner("initializeUpd8800SettingToFactory", 1),
    Owner("initializeUpd50SettingToFactory", 18),
    Owner("initializeUpdR100SettingToFactory", 21),
    Owner("initializeUpdR100SettingToFactory", 9),
    { tStepKind::kCanvasFlags, "canvasFlags", 0 },
    Owner("setUsePrinterFlags", kLastPrinterType),
    // The groups' factory functions.
    Owner("setMyResizePrefToFactoryDefaults"),
    Owner("setMyStartSittingPrefToFactoryDefaults"),
    Owner("setMySittingDirectoryPrefToFactoryDefaults"),
    Owner("setMyPrintingPrefToFactoryDefaults"),
    Owner("setMyOutputPrefToFactoryDefaults"),
    Owner("setMyKodakPrinterPrefToFactoryDefaults"),
    Owner("setMyChooserPrefToFactoryDefaults"),
    Owner("setMyGeneralPrefToFactoryDefaults"),
    Owner("setMyAdvancedPrefToFactoryDefaults"),
    Owner("setMyInputPrefToFactoryDefaults"),
    Owner("setMyPrintServerPrefToFactoryDefaults"),
    Owner("setMyPreviewPrefToFactoryDefaults"),
    Owner("setMyInternetUploadPrefToFactoryDefaults"),
    Owner("setMyPrintToFilePrefToFactoryDefaults"),
    Owner("setMySlideShowPrefToFactoryDefaults"),
    Owner("setMyExternalVideoPrefToFactoryDefaults"),
    Owner("setMySelectImagePrefToFactoryDefaults"),
    Owner("setMyPreviewImagePrefToFactoryDefaults"),
    Owner("setMySelectOverlayfolderPrefToFactoryDefaults"),
    Owner("setMyNewOneUpPrefToFactoryDefaults"),
    Owner("setMyCustomerOrderPrefsToFactoryDefaults"),
    Owner("setMySepiatonePrefToFactoryDefaults"),
    // Media settings; the 3020 DAU uses the 3020's function.
    Owner("setSonyDR100MediaTypePrefToFactoryDefaults", 21),
    Owner("setSonyDR150MediaTypePrefToFactoryDefaults", 9),
    Owner("setMyMitsubishi9000MediaPrefToFactoryDefaults", 11),
    Owner("setMyCHCS1245MediaTypePrefToFactoryDefaults", 15),
    Owner("setMyCHCS2145MediaTypePrefToFactoryDefaults", 40),
    Owner("setMyCHCS9045MediaTypePrefToFactoryDefaults", 16),
    Owner("setMyMitsubishi3020MediaPrefToFactoryDefaults", 32),
    Owner("setMyMitsubishi9550MediaPrefToFactoryDefaults", 31),
    Owner("setMyMitsubishi9800MediaPrefToFactoryDefaults", 43),
    Owner("setMyMitsubishi3020MediaPrefToFactoryDefaults", 36),
    Owner("setMyNoritsuMediaPrefToFactoryDefaults", 30),
    Owner("setMyCDWritePrefToFactoryDefaults"),
    Owner("setMyFloppyWritePrefToFactoryDefaults"),
    Owner("setMyMitsubishiPrefToFactoryDefaults", 23),
    // Mitsubishi printer settings by model; model 2 (3020 DAU) is not reset.
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 5),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 4),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 3),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 1),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 6),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 7),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 8),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 9),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 10),
    Owner("setMyMitsubishiPrinterPrefToFactoryDefaults", 11),
    Owner("setMyShinkoPrinterPrefToFactoryDefaults", 15),
    Owner("setMyShinkoPrinterPrefToFactoryDefaults", 16),
    Owner("setMyNoritsuPrinterPrefToFactoryDefaults"),
    Owner("setMyKodak6800MediaPrefToFactoryDefaults", 24),
    Owner("setMyKodak8500MediaPrefToFactoryDefaults", 29),
    Owner("setMyKodak9810MediaPrefToFactoryDefaults", 33),
    Owner("setMyNikonCameraSettingsToDefault"),
    Owner("setMyCanonCameraSettingsToDefault"),
    // Print-to-file sets 1-8 by their printer types; the print-to-CD set
    // (type 35) has no set settings to reset.
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 25),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 26),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 27),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 28),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 49),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 50),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 51),
    Owner("setMyPrint2FileSetPrefToFactoryDefaults", 52),
    Owner("initializePictrography3000SettingToFactory", 12),
    Owner("initializePictrography3500SettingToFactory", 20),
    Owner("initializePictrography4000SettingToFactory", 13),
    Owner("initializeFujiNC600SettingToFactory", 19),
    Owner("setMyDNPPrinterPrefToFactoryDefaults", 45),
    Owner("setMyDNPPrinterPrefToFactoryDefaults", 46),
    Owner("setMyDNPPrinterPrefToFactoryDefaults", 48),
    Owner("setMyDNPPrinterPrefToFactoryDefaults", 54),
    Owner("setMyDNPPrinterPrefToFactoryDefaults", 55),
    Owner("setMyDNPPrinterPrefToFactoryDefaults", 58),
    Owner("setMyCDBurnPrefsToFactoryDefaults"),
    Owner("setMyKodak760SettingsToFactoryDefaults"),
    Owner("setMyLogFilePrefToFactoryDefaults"),
    Owner("setMyCombineSittingPrefToFactoryDefaults"),
    Owner("setMyOldTimePhotoPrefToFactoryDefaults"),
    Owner("setMyNewBackupPrefsToFactoryDefaults"),
    Owner("setMyFlashCardWritePrefsToFactoryDefaults"),
    Owner("setMyVideoPrefToFactoryDefaults"),
    { tStepKind::kLegacyFactoryCanvases, kLegacyFactoryCanvasesStep, 0 },
    Owner("setMyDatabasePrefsToFactoryDefaults"),
    { tStepKind::kFactoryPropertyList, "LoadFromVORLXv14PreferencesFile", 0 },
    { tStepKind::kBarcodeFixUp, "barcodeFixUp", 0 },
};

// What the legacy preference object leaves out of the sequence: the
// printers and groups that the legacy file does not hold. An argument of -1
// stands for every call of the step.
constexpr tFactoryStepCall kNotForLegacyFile[] = {
    { "doPrintToFileSetFactorySettings", 49 },
    { "doPrintToFileSetFactorySettings", 50 },
    { "doPrintToFileSetFactorySettings", 51 },
    { "doPrintToFileSetFactorySettings", 52 },
    { "doMitsubishi9800FactorySettings", -1 },
    { "doSonyUPGR700FactorySettings", -1 },
    { "doSonyCX1FactorySettings", -1 },
    { "setMyMitsubishi9800MediaPrefToFactoryDefaults", -1 },
    { "setMyMitsubishiPrinterPrefToFactoryDefaults", 6 },
    { "setMyMitsubishiPrinterPrefToFactoryDefaults", 7 },
    { "setMyMitsubishiPrinterPrefToFactoryDefaults", 8 },
    { "setMyMitsubishiPrinterPrefToFactoryDefaults", 9 },
    { "setMyMitsubishiPrinterPrefToFactoryDefaults", 10 },
    { "setMyMitsubishiPrinterPrefToFactoryDefaults", 11 },
    { "setMyNikonCameraSettingsToDefault", -1 },
    { "setMyCanonCameraSettingsToDefault", -1 },
    { "setMyPrint2FileSetPrefToFactoryDefaults", 49 },
    { "setMyPrint2FileSetPrefToFactoryDefaults", 50 },
    { "setMyPrint2FileSetPrefToFactoryDefaults", 51 },
    { "setMyPrint2FileSetPrefToFactoryDefaults", 52 },
    { "setMyDNPPrinterPrefToFactoryDefaults", -1 },
    { "setMyOldTimePhotoPrefToFactoryDefaults", -1 },
    { "setMyNewBackupPrefsToFactoryDefaults", -1 },
    { "setMyFlashCardWritePrefsToFactoryDefaults", -1 },
    { "setMyVideoPrefToFactoryDefaults", -1 },
    { "setMyDatabasePrefsToFactoryDefaults", -1 },
};

// Decides whether an entry belongs to the legacy-file sequence. Generic canvases and canvas flags
// always do, the last three kinds never; a registered step does unless kNotForLegacyFile lists its
// name with the same argument or with -1.
bool RunsForLegacyFile(const tStep& step)
{
    switch (step.kind) {
    case tStepKind::kLegacyFactoryCanvases:
    case tStepKind::kFactoryPropertyList:
    case tStepKind::kBarcodeFixUp:
        return false;
    case tStepKind::kOwner:
        // For example, setMyMitsubishiPrinterPrefToFactoryDefaults is listed with 6 to 11, so its
        // call with 5 runs and its call with 6 does not; setMyDNPPrinterPrefToFactoryDefaults is
        // listed with -1, so all its calls drop out.
        for (const tFactoryStepCall& left : kNotForLegacyFile)
            if (std::strcmp(left.name, step.name) == 0 && (left.argument == -1 || left.argument == step.argument))
                return false;
        return true;
    default:
        return true;
    }
}

// "<printer name> print <n>", cut to 31 characters.
void MakeGenericCanvasName(const unsigned char* printerName, short canvas, Str31 out)
{
    // Both names are Pascal strings: byte 0 is the length and the text starts at byte 1. A printer
    // name of 25 characters with canvas 12 makes 34, and the first 31 are kept, which fill the
    // Str31 exactly.
    std::string name(reinterpret_cast<const char*>(printerName + 1), printerName[0]);
    name += " print " + std::to_string(canvas);
    const std::size_t length = std::min<std::size_t>(name.size(), 31);
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, name.data(), length);
}

// Runs ahead of the printers' own canvas steps in kSteps, so that a canvas they fill replaces the
// generic one and the rest keep it. Run later, it would overwrite the factory canvases.
void SetGenericCanvases(SInt16 dpi)
{
    // Without the canvas tables, or without their setGenericCanvas, nothing is set; a type that
    // has no table is passed over below.
    const tCanvasTables* tables = FindCanvasTables();
    if (!tables || !tables->setGenericCanvas)
        return;
    for (short type = 1; type <= kLastPrinterType; ++type) {
        if (!tables->table(type))
            continue;
        Str255 printerName;
        GetIndString(printerName, kPrinterNamesList, type);
        for (short canvas = 1; canvas <= kCanvasesPerPrinter; ++canvas) {
            tGenericCanvasValues values;
            values.dpi = dpi;
            MakeGenericCanvasName(printerName, canvas, values.name);
            tables->setGenericCanvas(type, canvas, values);
        }
    }
}

// Comes after the printers' canvas steps in kSteps, so the in-use flag is set on a canvas already
// filled. With markChanged false only that flag is set: making the factory list must not mark the
// station's canvases as changed.
void SetCanvasFlags(bool markChanged)
{
    const tCanvasTables* tables = FindCanvasTables();
    if (!tables)
        return;
    constexpr short kSystemPrinter = 8;
    if (tables->setCanvasInUse && tables->table(kSystemPrinter))
        tables->setCanvasInUse(kSystemPrinter, 1, true);
    if (markChanged && tables->setCanvasChanged)
        for (short type = 1; type <= kLastPrinterType; ++type)
            tables->setCanvasChanged(type);
}

void RunBarcodeFixUp()
{
    // The last entry of kSteps, so the fix-up sees the group as the factory property list left it.
    // A group that is not registered or has no fixUp is passed over.
    if (const tPreferenceGroup* barcode = FindPreferenceGroup(QString::fromLatin1(kBarcodeAppPrefKey)))
        if (barcode->fixUp)
            barcode->fixUp();
}

} // namespace

namespace {

enum class tSequence {
    kReading,     // setAllMyDefaults
    kLegacyFile,  // setAllMyDefaultsForLegacyFile
    kFactoryList, // the values of the factory property list: no legacy
                  // factory file, no property list, no legacy canvas tables
                  // (they are not stored), no canvas marked changed
};

// Runs the steps of kSteps one after the other for one of the three purposes. The legacy file's
// exclusions are decided ahead of the switch by RunsForLegacyFile, those of the factory list
// inside it, so a new step kind needs a decision in both places.
void RunFactorySequence(tSequence sequence)
{
    // Before the first step: the steps are run by their registered names, and the barcode group is
    // looked up among the registered groups.
    RegisterAllPreferenceGroups();
    const bool forLegacyFile = sequence == tSequence::kLegacyFile;
    const bool forList = sequence == tSequence::kFactoryList;
    for (const tStep& step : kSteps) {
        if (forLegacyFile && !RunsForLegacyFile(step))
            continue;
        switch (step.kind) {
        case tStepKind::kOwner:
            if (!(forList && step.legacyCanvases))
                RunFactoryStep(step.name, step.argument);
            break;
        case tStepKind::kGenericCanvases:
            // The legacy file's generic canvases are made at 300 dpi, those of the other two
            // sequences at 150.
            SetGenericCanvases(forLegacyFile ? 300 : 150);
            break;
        case tStepKind::kCanvasFlags:
            SetCanvasFlags(!forList);
            break;
        case tStepKind::kLegacyFactoryCanvases:
            if (!forList)
                doAllPrinterFactorySettings();
            break;
        case tStepKind::kFactoryPropertyList:
            if (!forList)
                LoadFromVORLXv14PreferencesFile();
            break;
        case tStepKind::kBarcodeFixUp:
            if (!forList)
                RunBarcodeFixUp();
            break;
        }
    }
}

} // namespace

void setAllMyDefaults()
{
    RunFactorySequence(tSequence::kReading);
}

void setAllMyDefaultsForLegacyFile()
{
    RunFactorySequence(tSequence::kLegacyFile);
}

void doAllPrinterFactorySettings()
{
    // Each printer type gets its own call of the same step, whether or not it has a canvas table.
    // The groups must have been registered before, which RunFactorySequence does and this function
    // does not.
    for (short type = 1; type <= kLastPrinterType; ++type)
        RunFactoryStep(kLegacyFactoryCanvasesStep, type);
}

// Spells the table out as the calls that reach RunFactoryStep in the reading sequence: the legacy
// canvases entry becomes one call per printer type, with arguments 1, 2 and so on up to
// kLastPrinterType. The steps handled here are not listed, and the exclusions of the other two
// sequences are not applied.
std::vector<tFactoryStepCall> GetFactoryStepOrder()
{
    std::vector<tFactoryStepCall> order;
    for (const tStep& step : kSteps) {
        if (step.kind == tStepKind::kOwner)
            order.push_back({ step.name, step.argument });
        else if (step.kind == tStepKind::kLegacyFactoryCanvases)
            for (short type = 1; type <= kLastPrinterType; ++type)
                order.push_back({ step.name, type });
    }
    return order;
}

// True only for names that RunFactoryStep is called with, compared letter by letter;
// "genericCanvases" or "barcodeFixUp" give false although the table holds them, and so does null.
bool IsFactoryStepName(const char* name)
{
    if (!name)
        return false;
    for (const tStep& step : kSteps)
        if ((step.kind == tStepKind::kOwner || step.kind == tStepKind::kLegacyFactoryCanvases) &&
            std::strcmp(step.name, name) == 0)
            return true;
    return false;
}

namespace {

// Records put aside while their factory values are made, and put back (in
// the reverse order) when this goes.
class tKeptRecords {
public:
    tKeptRecords() = default;
    // A copy would write the saved bytes back a second time, over whatever the records hold by
    // then.
    tKeptRecords(const tKeptRecords&) = delete;
    tKeptRecords& operator=(const tKeptRecords&) = delete;
    ~tKeptRecords()
    {
        // Newest first, so that when the same bytes were kept twice the oldest copy, taken before
        // a Keep with `clear` zeroed them, is written last and stands.
        for (auto it = fKept.rbegin(); it != fKept.rend(); ++it)
            std::memcpy(it->first, it->second.data(), it->second.size());
    }
    // With `clear`, the record then starts out zero.
    void Keep(void* record, std::size_t size, bool clear = false)
    {
        if (!record || size == 0)
            return;
        auto* bytes = static_cast<unsigned char*>(record);
        // The copy is taken before the clearing. The record must stay at this address until the
        // destructor has run, and must be plain data, since its bytes are copied raw both ways.
        fKept.emplace_back(bytes, std::vector<unsigned char>(bytes, bytes + size));
        if (clear)
            std::memset(bytes, 0, size);
    }

private:
    std::vector<std::pair<unsigned char*, std::vector<unsigned char>>> fKept;
};

// Tells a family member that got no factory values from one that did; InsertFamilies clears the
// members first, and the answer means this only after that. A size of 0 gives true.
bool AllZero(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    return std::all_of(bytes, bytes + size, [](unsigned char c) { return c == 0; });
}

// The canvas tables and the numbered families as the factory order leaves
// them on a new station, where every record starts out zero: every canvas
// table (generic canvases, the printer's factory canvases, the system
// printer's first canvas in use; template links by name, without folder
// ids), and every family member the order gives factory values. A member it
// leaves zero has none and gets no key: a reset of it answers that the list
// cannot restore it.
void InsertFamilies(PlistValue& inner)
{
    const tCanvasTables* tables = FindCanvasTables();
    // Every record the order sets is put back afterwards.
    tKeptRecords kept;
    // The groups are kept too, because the sequence run below calls the groups' steps along with
    // the canvas and family ones. They are not cleared, as their blocks are made in
    // CopyFactoryPreferencesDictionary.
    for (const tPreferenceGroup* group : GetRegisteredPreferenceGroups())
        if (group->record)
            kept.Keep(group->record(), group->recordSize);
    for (int f = 0; f < kPreferenceFamilyCount; ++f) {
        const auto family = static_cast<tPreferenceFamily>(f);
        // Canvas tables come from the canvas code's callbacks, not from a family owner, hence the
        // separate branch here and in the second loop.
        if (family == tPreferenceFamily::kOutputCanvases) {
            if (tables)
                for (short type : GetPreferenceFamilyKeys(family).numbers)
                    kept.Keep(tables->table(type), tables->tableSize, true);
        } else if (const tPreferenceFamilyGroup* owner = FindPreferenceFamily(family)) {
            // Cleared after being kept, so that a member the sequence does not touch reads as zero
            // afterwards rather than as the station's own settings.
            for (short number : GetPreferenceFamilyKeys(family).numbers)
                kept.Keep(owner->record(number), owner->recordSize, true);
        }
    }
    // A factory canvas links its template by name only: the folder ids of
    // the station that makes the list do not belong in it.
    const FSSpec templates = gTemplateFSSpec;
    gTemplateFSSpec.vRefNum = kUnsetDirID;
    gTemplateFSSpec.parID = kUnsetDirID;
    RunFactorySequence(tSequence::kFactoryList);
    // Put back here rather than by kept, whose records return only when the function ends.
    gTemplateFSSpec = templates;

    // Must run while kept is alive: the factory values sit in the live records only until its
    // destructor puts the station's bytes back.
    for (int f = 0; f < kPreferenceFamilyCount; ++f) {
        const auto family = static_cast<tPreferenceFamily>(f);
        const tPreferenceFamilyKeys& keys = GetPreferenceFamilyKeys(family);
        if (family == tPreferenceFamily::kOutputCanvases) {
            for (short type : keys.numbers) {
                if (!tables || !tables->table(type))
                    continue;
                PlistValue canvases = PlistValue::Array();
                // Canvases are appended in order, so element 0 is canvas 1. An array is written
                // for each type with a table, even where canvases hold nothing but generic values.
                for (short canvas = 1; canvas <= kCanvasesPerPrinter; ++canvas)
                    canvases.append(PlistValue(MakePreferenceBlock(
                        keys.initialSize, [tables, type, canvas](CStream_AC* s) { tables->writeCanvas(s, type, canvas); })));
                inner.insert(GetPreferenceFamilyKey(family, type), canvases);
            }
            continue;
        }
        const tPreferenceFamilyGroup* owner = FindPreferenceFamily(family);
        if (!owner)
            continue;
        for (short number : keys.numbers) {
            const void* record = owner->record(number);
            if (!record || AllZero(record, owner->recordSize))
                continue;
            // writeTo gets only the stream and the number, so the owner writes from its live
            // record, which holds the factory values at this point.
            const QByteArray block =
                MakePreferenceBlock(keys.initialSize, [owner, number](CStream_AC* s) { owner->writeTo(s, number); });
            inner.insert(GetPreferenceFamilyKey(family, number), PlistValue(block));
        }
    }
}

} // namespace

namespace {

bool IsWrittenOnlyByItsOwner(const char* key)
{
    for (const char* owned : { kNikonCameraPrefKey, kCanonCameraPrefKey, kCocoaColorDefaultsKey })
        if (std::strcmp(owned, key) == 0)
            return true;
    return false;
}

} // namespace

PlistValue CopyFactoryPreferencesDictionary()
{
    RegisterAllPreferenceGroups();
    PlistValue inner = PlistValue::Dictionary();
    for (const tPreferenceKey& row : GetPreferenceGroupKeys()) {
        // The groups that only their owners write stay out: the list is
        // added to the user defaults at every reset, which would store them.
        if (IsWrittenOnlyByItsOwner(row.key))
            continue;
        const tPreferenceGroup* group = FindPreferenceGroup(QString::fromLatin1(row.key));
        if (!group || !group->setToFactoryDefaults || !group->record)
            continue;
        auto* record = static_cast<unsigned char*>(group->record());
        // Saves, fills, writes and restores one group in turn. writeTo gets only the stream, so
        // the factory values have to stand in the live record while the block is made.
        const std::vector<unsigned char> saved(record, record + group->recordSize);
        // Zeroed first because a factory function may leave fields alone, as
        // setMyCombineSittingPrefToFactoryDefaults does with its reserved bytes; otherwise the
        // station's present values would end up in the list.
        std::memset(record, 0, group->recordSize);
        group->setToFactoryDefaults();
        const QByteArray block = MakePreferenceBlock(row.initialSize, [group](CStream_AC* s) { group->writeTo(s); });
        std::memcpy(record, saved.data(), saved.size());
        inner.insert(QString::fromLatin1(row.key), PlistValue(block));
    }
    // Comes after the loop, when the group records hold their own bytes again, so the copies
    // InsertFamilies keeps are the station's values.
    InsertFamilies(inner);
    // The settings password's factory value is its hash, never the word.
    inner.insert(QString::fromLatin1(kSettingsPasswordKey), CopyFactorySettingsPasswordValue());
    PlistValue root = PlistValue::Dictionary();
    // The values sit one level down: root has a single key, and the group and family keys are
    // inside its dictionary.
    root.insert(QString::fromLatin1(kPrefsDictionaryKey), inner);
    return root;
}
