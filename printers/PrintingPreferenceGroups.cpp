// The printing groups' registration with the preference store: the general
// and system-printer switches, the print server, the print-to-file settings, the media sets
// of the printers and the print-to-file set printers' sets, with their
// factory steps.

#include "printers/ChooserPrefs.h"
#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"

#include "printers/canvases/PrinterTypes.h"

#include "prefs/PreferenceGroups.h"

#include "system/PlistValue.h"

#include <iterator>
#include <utility>

namespace {

// The factory function of each printer type's media set, under the name of
// its step in the factory sequence.
struct tMediaFactory {
    // A null step keeps the row out of the registered factory steps, while MediaFactoryOfType
    // still finds it by its printer types.
    const char* step;
    // A row that lists one type leaves the second element at 0, which the lookup treats as an
    // empty place.
    short printerTypes[2];
    bool (*function)(tDefaultMediaTypePref*);
};

// One row serves two users: RegisterMediaFactorySteps reads the step names, and the media family's
// factory reset finds the function by printer type. The number of steps is taken from the table's
// size, so a new row needs no count changed elsewhere. A printer type should stand in one row
// only, since the lookup stops at the first match.
const tMediaFactory kMediaFactories[] = {
    { "setSonyDR100MediaTypePrefToFactoryDefaults", { 21 }, setSonyDR100MediaTypePrefToFactoryDefaults },
    { "setSonyDR150MediaTypePrefToFactoryDefaults", { 9 }, setSonyDR150MediaTypePrefToFactoryDefaults },
    { "setMyMitsubishi9000MediaPrefToFactoryDefaults", { 11 }, setMyMitsubishi9000MediaPrefToFactoryDefaults },
    { "setMyCHCS1245MediaTypePrefToFactoryDefaults", { 15 }, setMyCHCS1245MediaTypePrefToFactoryDefaults },
    { "setMyCHCS2145MediaTypePrefToFactoryDefaults", { 40 }, setMyCHCS2145MediaTypePrefToFactoryDefaults },
    { "setMyCHCS9045MediaTypePrefToFactoryDefaults", { 16 }, setMyCHCS9045MediaTypePrefToFactoryDefaults },
    { "setMyMitsubishi3020MediaPrefToFactoryDefaults", { 32, 36 }, setMyMitsubishi3020MediaPrefToFactoryDefaults },
    { "setMyMitsubishi9550MediaPrefToFactoryDefaults", { 31 }, setMyMitsubishi9550MediaPrefToFactoryDefaults },
    { "setMyMitsubishi9800MediaPrefToFactoryDefaults", { 43 }, setMyMitsubishi9800MediaPrefToFactoryDefaults },
    { "setMyNoritsuMediaPrefToFactoryDefaults", { 30 }, setMyNoritsuMediaPrefToFactoryDefaults },
    { "setMyKodak6800MediaPrefToFactoryDefaults", { 24 }, setMyKodak6800MediaPrefToFactoryDefaults },
    { "setMyKodak8500MediaPrefToFactoryDefaults", { 29 }, setMyKodak8500MediaPrefToFactoryDefaults },
    { "setMyKodak9810MediaPrefToFactoryDefaults", { 33 }, setMyKodak9810MediaPrefToFactoryDefaults },
    { nullptr, { 41 }, setMySonyUPGR700MediaPrefToFactoryDefaults }, // run by the UP-GR700's factory canvases
};

// Returns the row that lists the type, or null when none does. Types 32 and 36 both lead to the
// same row.
const tMediaFactory* MediaFactoryOfType(short printerType)
{
    // The test against 0 skips the unused second places. Without it a printer type of 0 would
    // match the empty place of the first row, { 21, 0 }, and get that row's function.
    for (const tMediaFactory& row : kMediaFactories)
        for (short type : row.printerTypes)
            if (type != 0 && type == printerType)
                return &row;
    return nullptr;
}

// A factory step gets the printer type whose set it resets.
template <std::size_t Index>
void RunMediaFactoryStep(short printerType)
{
    // The row is a template argument, so each row yields a plain function that takes only the
    // printer type, as the registration wants. The type is not compared with the row's own types:
    // the caller's type alone decides which set is reset.
    kMediaFactories[Index].function(getMyMediaPrefsForPrinterType(printerType));
}

// The fold over the comma operator visits the rows in table order and registers those with a step
// name. Both arms of the conditional are cast to void because they must have the same type.
// RunMediaFactoryStep is still instantiated for a row with a null step, but it is not registered.
template <std::size_t... I>
void RegisterMediaFactorySteps(std::index_sequence<I...>)
{
    ((kMediaFactories[I].step ? void(RegisterFactoryStep(kMediaFactories[I].step, &RunMediaFactoryStep<I>)) : void()),
     ...);
}

// The legacy import's validation of the old models' sets.
void ValidateLegacyMediaSet(short printerType)
{
    tDefaultMediaTypePref* set = getMyMediaPrefsForPrinterType(printerType);
    // Types 32 and 36 share a validator, just as they share a factory row. A type not listed here
    // leaves the switch with its set unchanged.
    switch (printerType) {
    case 15:
        validateMyCHCS1245MediaTypePrefs(set);
        break;
    case 32:
    case 36:
        validateMyMitsubishi3020MediaPref(set);
        break;
    case 9:
        validateMyUPDR150Pref(set);
        break;
    case 33:
        validateKodak9810MediaPrefs(set);
        break;
    case 30:
        validateMyNoritsuMediaPrefs(set);
        break;
    default:
        break;
    }
}

// Sets 1-4 belong to printer types 25-28, sets 5-8 to 49-52.
short PrinterTypeOfSet(short set)
{
    // Set 1 gives 25 and set 4 gives 28; set 5 gives 49 and set 8 gives 52. The range is not
    // checked here: 0 would give 24, a type that belongs to the media table.
    return static_cast<short>(set <= 4 ? set + 24 : set + 44);
}

// Each group is filled in a local and then handed to the registration. The callbacks capture
// nothing and fetch the global record when they are called, so they don't depend on these locals.
void RegisterSingleGroups()
{
    tPreferenceGroup printing;
    printing.name = "tPrintingPrefs";
    printing.key = kGeneralPrintingPrefKey;
    // The record travels as void*, and the swap callbacks cast it back. The record, its recordSize
    // and those casts must therefore all name the same struct.
    printing.record = [] { return static_cast<void*>(getMyPrintingPrefs()); };
    printing.recordSize = sizeof(tPrintingPrefs);
    // The stream object is a temporary because it has no state of its own: it writes and reads the
    // global record directly.
    printing.writeTo = [](CStream_AC* stream) { TPrintingPrefObject().WriteTo(stream); };
    printing.readFrom = [](CStream_AC* stream) { TPrintingPrefObject().ReadFrom(stream); };
    printing.setToFactoryDefaults = [] { return setMyPrintingPrefToFactoryDefaults(getMyPrintingPrefs()) != 0; };
    printing.factoryStep = "setMyPrintingPrefToFactoryDefaults";
    // Removing printed images from the thumbnail bar never survives a restart.
    printing.fixUp = [] { getMyPrintingPrefs()->autoRemoveAfterPrinting = 0; };
    printing.validateLegacyImport = [] { validateMyPrintingPref(getMyPrintingPrefs()); };
    printing.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyPrintingPrefs(*static_cast<tPrintingPrefs*>(record), flag);
    };
    // The two directions use differently named functions: swap_MyPrintingPrefs goes from file to
    // host, swapFromHost_MyPrintingPrefs from host to file. Exchanging them would matter wherever
    // the two treat the flag or the processor's byte order differently.
    printing.swapToHost = [](void* record, bool flag) { swap_MyPrintingPrefs(*static_cast<tPrintingPrefs*>(record), flag); };
    // The readable dump uses this name, which differs from the key the record is stored under.
    printing.dumpKey = "printingPrefs";
    printing.convertToDictionary = [] { return myConvertPrintingPrefs(getMyPrintingPrefs()); };
    RegisterPreferenceGroup(printing);

    // Built like the printing group, but without a fixUp, so nothing is registered here to adjust
    // the chooser record after a read.
    tPreferenceGroup chooser;
    chooser.name = "tChooserPreferences";
    chooser.key = kChooserPrefKey;
    chooser.record = [] { return static_cast<void*>(getMyChooserPrefs()); };
    chooser.recordSize = sizeof(tChooserPreferences);
    chooser.writeTo = [](CStream_AC* stream) { TChooserPrefObject().WriteTo(stream); };
    chooser.readFrom = [](CStream_AC* stream) { TChooserPrefObject().ReadFrom(stream); };
    chooser.setToFactoryDefaults = [] { return setMyChooserPrefToFactoryDefaults(getMyChooserPrefs()) != 0; };
    chooser.factoryStep = "setMyChooserPrefToFactoryDefaults";
    chooser.validateLegacyImport = [] { validateChooserPrefs(getMyChooserPrefs()); };
    chooser.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyChooserPref(*static_cast<tChooserPreferences*>(record), flag);
    };
    chooser.swapToHost = [](void* record, bool flag) {
        swap_MyChooserPref(*static_cast<tChooserPreferences*>(record), flag);
    };
    chooser.dumpKey = "chooserPrinterPrefs";
    chooser.convertToDictionary = [] { return myConvertChooserPrinterSettings(getMyChooserPrefs()); };
    RegisterPreferenceGroup(chooser);

    // The legacy file keeps this record in host order: no swaps.
    tPreferenceGroup printToFile;
    printToFile.name = "tPrintToFilePrefs";
    printToFile.key = kPrintToFilePrefKey;
    printToFile.record = [] { return static_cast<void*>(getMyPrintToFilePrefs()); };
    printToFile.recordSize = sizeof(tPrintToFilePrefs);
    printToFile.writeTo = [](CStream_AC* stream) { TPrintToFilePrefObject().WriteTo(stream); };
    printToFile.readFrom = [](CStream_AC* stream) { TPrintToFilePrefObject().ReadFrom(stream); };
    printToFile.setToFactoryDefaults = [] { return setMyPrintToFilePrefToFactoryDefaults(getMyPrintToFilePrefs()) != 0; };
    printToFile.factoryStep = "setMyPrintToFilePrefToFactoryDefaults";
    printToFile.validateLegacyImport = [] { validatePrintToFilePrefs(getMyPrintToFilePrefs()); };
    // This group also sets neither dumpKey nor convertToDictionary, unlike the two above.
    RegisterPreferenceGroup(printToFile);
}

// A family is a row of records of one struct, picked by a short. What that number means depends on
// the family: a printer type for the media and Mitsubishi families, a set number from 1 to 8 for
// the print-to-file sets.
void RegisterFamilies()
{
    tPreferenceFamilyGroup media;
    media.family = tPreferenceFamily::kMediaPrefs;
    media.record = [](short type) { return static_cast<void*>(getMyMediaPrefsForPrinterType(type)); };
    media.recordSize = sizeof(tDefaultMediaTypePref);
    // The writer has to be pointed at a printer before it can stream. When SetPrinter refuses the
    // type, nothing is written; the read callback follows the same rule and leaves the stream
    // untouched.
    media.writeTo = [](CStream_AC* stream, short type) {
        tMyMediaWriteClass writer;
        if (writer.SetPrinter(type))
            writer.WriteTo(stream);
    };
    media.readFrom = [](CStream_AC* stream, short type) {
        tMyMediaWriteClass reader;
        if (reader.SetPrinter(type))
            reader.ReadFrom(stream);
    };
    // This callback gets no printer type, so it fetches its two sets by name and checks both on
    // each call.
    media.validateFamily = [] {
        validateMyMitsubishiDSeriesMediaPref(getMyMitsubishiCPD80DMediaPrefs());
        validateMyMitsubishiD90SeriesMediaPref(getMyMitsubishiCPD90DMediaPrefs());
    };
    media.validateLegacyImport = ValidateLegacyMediaSet;
    media.swapFromHost = [](void* record, bool flag) {
        swapFromHost_AllMediaData(*static_cast<tDefaultMediaTypePref*>(record), flag);
    };
    media.swapToHost = [](void* record, bool flag) {
        swapAllMediaData(*static_cast<tDefaultMediaTypePref*>(record), flag);
    };
    // Going through the table also reaches type 41, whose row has no registered step. A type
    // without a row keeps its set as it is.
    media.setToFactoryDefaults = [](short type) {
        if (const tMediaFactory* factory = MediaFactoryOfType(type))
            factory->function(getMyMediaPrefsForPrinterType(type));
    };
    RegisterPreferenceFamily(media);

    tPreferenceFamilyGroup mitsubishi;
    mitsubishi.family = tPreferenceFamily::kMitsu8000Media;
    // This family has a single member. Any other printer type gets null, so a caller must check
    // the result before using it.
    mitsubishi.record = [](short type) {
        return type == kMitsubishi8000PrinterType ? static_cast<void*>(getMyMitsubishiPrefs()) : nullptr;
    };
    mitsubishi.recordSize = sizeof(tMitsubishiPref);
    mitsubishi.writeTo = [](CStream_AC* stream, short type) {
        tMitsu8000WriteClass writer;
        if (writer.SetPrinter(type))
            writer.WriteTo(stream);
    };
    mitsubishi.readFrom = [](CStream_AC* stream, short type) {
        tMitsu8000WriteClass reader;
        if (reader.SetPrinter(type))
            reader.ReadFrom(stream);
    };
    // The type is ignored because there is one Mitsubishi record; the factory reset below does the
    // same.
    mitsubishi.validateLegacyImport = [](short) { validateMyMitsubishiMediaPref(getMyMitsubishiPrefs()); };
    mitsubishi.swapFromHost = [](void* record, bool flag) {
        swapFromHost_AllMitsubishiMediaData(*static_cast<tMitsubishiPref*>(record), flag);
    };
    mitsubishi.swapToHost = [](void* record, bool flag) {
        swapAllMitsubishiMediaData(*static_cast<tMitsubishiPref*>(record), flag);
    };
    mitsubishi.setToFactoryDefaults = [](short) { setMyMitsubishiPrefToFactoryDefaults(getMyMitsubishiPrefs()); };
    RegisterPreferenceFamily(mitsubishi);

    tPreferenceFamilyGroup sets;
    sets.family = tPreferenceFamily::kPrintToFileSets;
    // The range is checked before the conversion, because PrinterTypeOfSet would turn a number
    // outside 1-8 into some other printer type. Set 6, for example, passes and fetches the record
    // of type 50.
    sets.record = [](short set) {
        return set >= 1 && set <= 8 ? static_cast<void*>(getMyPrint2FileSetPref(PrinterTypeOfSet(set))) : nullptr;
    };
    sets.recordSize = sizeof(tPrint2FileSetPref);
    // The writer takes the set number itself, not the printer type that the record lookup needs.
    sets.writeTo = [](CStream_AC* stream, short set) {
        tPrintToFileWriteClass writer;
        if (writer.SetPrinter(set))
            writer.WriteTo(stream);
    };
    sets.readFrom = [](CStream_AC* stream, short set) {
        tPrintToFileWriteClass reader;
        if (reader.SetPrinter(set))
            reader.ReadFrom(stream);
    };
    sets.swapFromHost = [](void* record, bool flag) {
        swapFromHost_AllPrint2FileMediaData(*static_cast<tPrint2FileSetPref*>(record), flag);
    };
    sets.swapToHost = [](void* record, bool flag) {
        swapAllPrint2FileMediaData(*static_cast<tPrint2FileSetPref*>(record), flag);
    };
    // The factory function needs the printer type as well as the record, so the set number is
    // converted once and used for both: set 5 resets the record of type 49 with the values for 49.
    sets.setToFactoryDefaults = [](short set) {
        const short type = PrinterTypeOfSet(set);
        setMyPrint2FileSetPrefToFactoryDefaults(getMyPrint2FileSetPref(type), type);
    };
    RegisterPreferenceFamily(sets);
}

void RegisterFactorySteps()
{
    // The index sequence gives one index per table row, which turns the table into separate
    // functions at compile time.
    RegisterMediaFactorySteps(std::make_index_sequence<std::size(kMediaFactories)>());
    RegisterFactoryStep("setMyMitsubishiPrefToFactoryDefaults",
                        [](short) { setMyMitsubishiPrefToFactoryDefaults(getMyMitsubishiPrefs()); });
    // The argument is already a printer type here, unlike in the family's reset, which starts from
    // a set number. It must not go through PrinterTypeOfSet again: 25 would become 69.
    RegisterFactoryStep("setMyPrint2FileSetPrefToFactoryDefaults", [](short type) {
        setMyPrint2FileSetPrefToFactoryDefaults(getMyPrint2FileSetPref(type), type);
    });
}

} // namespace

// The only function here visible to other files. The print server's group comes from its own
// registration function.
void RegisterPrintingPreferenceGroups()
{
    RegisterSingleGroups();
    RegisterPrintServerPreferenceGroup();
    RegisterFamilies();
    RegisterFactorySteps();
}
