/*
 * Keeps print counts in one settings file per day and application word, where "tPrintTotals" holds
 * a dictionary of entries by application name. For counting, OpenForCounting opens the file and
 * loads or creates the entry; the adding methods change the copy in fPrintCountInfo, and StoreBack
 * puts that into fSubInfo and the settings. The file itself is written by save(), called from the
 * destructor or from saveCountsToDictionaryFileOfDay. Reading goes through LookUp, which opens
 * existing files only and adds no entry. Without an entry the getters give 0 and the adding
 * methods do nothing.
 */
#include "orders/printCountInfoObject.h"

#include "orders/PrintCountFiles.h"
#include "orders/PrintLogLookups.h"
#include "printers/PackageStore.h"
#include "print/TGeneralPrintHandler.h"

#include "base/MacDates.h"
#include "base/PathComponent.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <QDate>
#include <QDateTime>

#include <atomic>
#include <climits>
#include <cstdint>
#include <sys/stat.h>

namespace {

// The diagnostic switch: its lines show the day's totals in the clear.
std::atomic<bool> gVerbose { false };

constexpr const char* kPrintTotalsKey = "tPrintTotals";
constexpr const char* kPrinterCanvasesKey = "tPrinterCanvases";
constexpr const char* kPackagesPrintedKey = "tPackagesPrinted";
constexpr const char* kUSBsBurnedKey = "tNumberOfUSBsBurned";
constexpr const char* kQuantityKey = "quantity";
constexpr const char* kVorlXWord = "Vorl-X ";
constexpr const char* kProcessorWord = "Vorl-Processor ";
// Exactly 19 characters, the length initWithFileName compares; the last one tells "Vorl-P" from
// "Vorl-X".
constexpr const char* kProcessorFilePrefix = ".Print Count Vorl-P";

// The ten plain counters of a new day dictionary, in their order.
constexpr const char* kPlainCounters[] = {
    "tChooserCount",       "tCDCount",      "tPrintToFileCount", "tRegularCount",          "tPrintToFile2Count",
    "tSaveAsCompositionCount", "tCDWriteCount", "tImageGrabCount", "tFloppyCount", "tOriginalFileSaveCount",
};

// The plain counter of a kind, or null.
const char* CounterKeyForKind(long kind)
{
    switch (kind) {
    case 1: return "tChooserCount";
    case 2: return "tCDCount";
    case 3: return "tPrintToFileCount";
    case 4: return "tRegularCount";
    case 5: return "tPrintToFile2Count";
    case 6: return "tSaveAsCompositionCount";
    case 7: return "tCDWriteCount";
    case 8: return "tImageGrabCount";
    case 11: return "tFloppyCount";
    case 12: return "tOriginalFileSaveCount";
    default: return nullptr;
    }
}

// A diagnostic line (only while the switch is on).
void Verbose(const char* text, const QString& detail = {})
{
    if (gVerbose.load())
        NSLog("%s%s", text, qUtf8Printable(detail));
}

QString Describe(const PlistValue& value)
{
    return QString::fromUtf8(value.ToXml());
}

// Keeps the low 32 bits, so a counter wraps instead of stopping at its limit: 2147483647 + 1 is
// stored as -2147483648.
PlistValue Number(std::int64_t value)
{
    return PlistValue::Integer(std::int32_t(std::uint32_t(value)));
}

// The print-server folder's path, or empty.
QString PrintServerFolderPath()
{
    return QString::fromStdString(printServerFolderPath());
}

// The date is local, so a new day file begins at local midnight.
QString TodayISO()
{
    return QDateTime::fromSecsSinceEpoch(CurrentWallTime()).date().toString("yyyy-MM-dd");
}

// The local date (yyyy-MM-dd) of seconds since 1904.
QString IsoDateOfLongDateTime(long long dateTime)
{
    const LongDateTime seconds = dateTime;
    LongDateRec date {};
    LongSecondsToDate(&seconds, &date);
    return QDate(date.year, date.month, date.day).toString("yyyy-MM-dd");
}

QString MacText(const CStr255_AC& text)
{
    return QString::fromStdString(text.ToUtf8());
}

} // namespace

// ---- Names and paths ----------------------------------------------------------------

QString printCountInfoObject::applicationName()
{
    const std::string name = GetBundleInfoString("CFBundleName");
    return QString::fromStdString(name.empty() ? "VORL-X" : name);
}

// Swaps the first six characters of the application name for "Vorl-Processor" and keeps the rest:
// "VORL-X" gives "Vorl-Processor", and "VORL-X 5" would give "Vorl-Processor 5".
QString printCountInfoObject::processorApplicationName()
{
    return "Vorl-Processor" + applicationName().mid(6);
}

// The application word brings its own trailing space: "Vorl-X " gives ".Print Count Vorl-X
// yyyy-MM-dd", and an empty word gives ".Print Count yyyy-MM-dd". An empty result means that the
// folder is unknown, and callers must test for it before they open anything.
QString printCountInfoObject::dayFilePath(const QString& isoDate, const QString& applicationWord)
{
    const QString folder = PrintServerFolderPath();
    Verbose("savedPath here ", folder);
    if (folder.isEmpty()) {
        NSLog("the print-server folder is not known: the day's print totals are not kept");
        return {};
    }
    const QString path = folder + "/.Print Count " + applicationWord + isoDate;
    Verbose("savedPath ", path);
    return path;
}

// ---- Initialisers ------------------------------------------------------------------------

std::unique_ptr<printCountInfoObject> printCountInfoObject::OpenForCounting(const QString& applicationWord,
                                                                           bool isVorlX)
{
    return OpenForCounting(applicationWord, isVorlX, TodayISO());
}

// Never returns null. If the folder is unknown or the file cannot be opened, the object has no
// settings and no entry, so later counts are dropped quietly; a caller that must know tests
// fSettings. The word chooses the file and isVorlX the entry inside it, and the two are
// independent.
std::unique_ptr<printCountInfoObject> printCountInfoObject::OpenForCounting(const QString& applicationWord,
                                                                           bool isVorlX, const QString& isoDate)
{
    std::unique_ptr<printCountInfoObject> object(new printCountInfoObject);
    Verbose("Inside printCountInfoObject => initWithWhich...");
    object->fEntryName = isVorlX ? applicationName() : processorApplicationName();
    const QString path = dayFilePath(isoDate, applicationWord);
    if (path.isEmpty())
        return object; // records nothing
    object->fSettings = Kwelta_SecureSettings::initWithPath(path);
    if (!object->fSettings) {
        NSLog("the day's print totals \"%s\" cannot be opened", qUtf8Printable(path));
        return object;
    }
    object->setupNewDictionary();
    return object;
}

std::unique_ptr<printCountInfoObject> printCountInfoObject::initWithWhich(bool isVorlX)
{
    return OpenForCounting(isVorlX ? kVorlXWord : kProcessorWord, isVorlX);
}

// Uses the file without an application word, but the entry of this application.
std::unique_ptr<printCountInfoObject> printCountInfoObject::init()
{
    return OpenForCounting("", true);
}

// With noneWithoutTotals, a missing file or missing totals give null; otherwise they give an
// object whose counts read 0. A file that has totals but no entry of this name gives such an
// object in both cases, so a non-null result does not prove that anything was counted.
std::unique_ptr<printCountInfoObject> printCountInfoObject::LookUp(const QString& path, const QString& entryName,
                                                                   bool noneWithoutTotals)
{
    std::unique_ptr<printCountInfoObject> object(new printCountInfoObject);
    object->fEntryName = entryName;
    if (!path.isEmpty())
        object->fSettings = Kwelta_SecureSettings::openExistingWithPath(path);
    if (!object->fSettings) {
        Verbose("settings == nil");
        return noneWithoutTotals ? nullptr : std::move(object);
    }
    object->fSubInfo = object->fSettings->objectForKey(kPrintTotalsKey);
    if (!object->fSubInfo.isDictionary()) {
        Verbose("printCountInfo == nil");
        object->fSubInfo = {};
        return noneWithoutTotals ? nullptr : std::move(object);
    }
    Verbose("subInfo found ", Describe(object->fSubInfo));
    const PlistValue& day = object->fSubInfo.value(entryName);
    if (day.isDictionary())
        object->fPrintCountInfo = day;
    return object;
}

// The day is taken from the date-time as it stands, with no time zone shift, unlike initWithDate.
std::unique_ptr<printCountInfoObject> printCountInfoObject::initWithLongDateTime(long long dateTime, bool isVorlX)
{
    const QString iso = IsoDateOfLongDateTime(dateTime);
    return LookUp(dayFilePath(iso, isVorlX ? kVorlXWord : kProcessorWord),
                  isVorlX ? applicationName() : processorApplicationName(), true);
}

// The date counts seconds from the start of 2001 in UTC; 978307200 is 11323 days of 86400 seconds,
// the distance from 1970. The day is then the local one, so 0 falls on the last day of 2000 west
// of Greenwich.
std::unique_ptr<printCountInfoObject> printCountInfoObject::initWithDate(double date, bool isVorlX)
{
    constexpr double kSecondsFrom1970To2001 = 978307200.0;
    const QString iso
        = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date + kSecondsFrom1970To2001)).date().toString("yyyy-MM-dd");
    return LookUp(dayFilePath(iso, isVorlX ? kVorlXWord : kProcessorWord),
                  isVorlX ? applicationName() : processorApplicationName(), true);
}

// Never returns null. Names without the processor prefix, also those without an application word,
// are read with this application's entry. A name that is not a single path component is not joined
// to the folder: LookUp gets an empty path and the counts read 0.
std::unique_ptr<printCountInfoObject> printCountInfoObject::initWithFileName(const QString& fileName)
{
    const QString entry = fileName.left(19) == kProcessorFilePrefix ? processorApplicationName() : applicationName();
    if (!IsOnePathComponent(fileName.toStdString()))
        return LookUp({}, entry, false);
    const QString folder = PrintServerFolderPath();
    if (folder.isEmpty())
        NSLog("the print-server folder is not known: \"%s\" is not read", qUtf8Printable(fileName));
    return LookUp(folder.isEmpty() ? QString() : folder + "/" + fileName, entry, false);
}

// Counts made through an object reach the file here at the latest, so the object must be destroyed
// before another one reads the same day.
printCountInfoObject::~printCountInfoObject()
{
    Verbose("Dictionary = ", Describe(fPrintCountInfo));
    if (fSettings)
        fSettings->save();
}

// ---- Setting up ----------------------------------------------------------------------------

void printCountInfoObject::setupNewDictionary()
{
    fSubInfo = fSettings ? fSettings->objectForKey(kPrintTotalsKey) : PlistValue();
    if (!fSubInfo.isDictionary())
        fSubInfo = {};
    fPrintCountInfo = fSubInfo.isNull() ? PlistValue() : fSubInfo.value(fEntryName);
    if (!fPrintCountInfo.isDictionary()) {
        fPrintCountInfo = {};
        createNewDictionary();
        return;
    }
    // An entry just created has returned above without this key; it gets it at the next opening or
    // from setUSBFlashCount. Until then the missing key reads as 0.
    if (!fPrintCountInfo.contains(kUSBsBurnedKey)) {
        NSLog("create new key for tNumberOfUSBsBurned");
        fPrintCountInfo.insert(kUSBsBurnedKey, Number(0));
        StoreBack();
    }
}

void printCountInfoObject::createNewDictionary()
{
    PlistValue day = PlistValue::Dictionary();
    for (const char* key : kPlainCounters)
        day.insert(key, Number(0));
    // Both dictionaries must exist even while empty, since addToCanvasCount and addToPackageCount
    // give up when they find none.
    day.insert(kPrinterCanvasesKey, createCanvasDictionary());
    day.insert(kPackagesPrintedKey, PlistValue::Dictionary());
    fPrintCountInfo = day;
    if (fSubInfo.isNull())
        fSubInfo = PlistValue::Dictionary();
    StoreBack();
}

// Starts empty; addToCanvasCount adds printers and canvases as they are first printed.
PlistValue printCountInfoObject::createCanvasDictionary() const
{
    return PlistValue::Dictionary();
}

// Replaces only this application's entry, so other entries in the same totals survive. Needed
// after each change to fPrintCountInfo, as the settings do not see that member. The file is not
// written yet.
void printCountInfoObject::StoreBack()
{
    if (fPrintCountInfo.isNull())
        return;
    if (fSubInfo.isNull())
        fSubInfo = PlistValue::Dictionary();
    fSubInfo.insert(fEntryName, fPrintCountInfo);
    if (fSettings)
        fSettings->setObject(fSubInfo, kPrintTotalsKey);
}

// ---- Counting ---------------------------------------------------------------------------------

long printCountInfoObject::CounterValue(const char* key) const
{
    return long(fPrintCountInfo.value(key).toInteger(0));
}

// The sum is formed in 64 bits and cut to 32 by Number. Changes fPrintCountInfo only; the caller
// must follow with StoreBack.
void printCountInfoObject::AddToCounter(const char* key, long quantity)
{
    fPrintCountInfo.insert(key, Number(std::int64_t(CounterValue(key)) + quantity));
}

// The kind picks a plain counter or, for 9, the package count; the canvas count is separate and
// depends only on both numbers being above 0. With quantity 3, kind 4, printer 2 and canvas 5,
// tRegularCount grows by 3 and the canvas by 1. For kind 9 the third argument is a package number,
// so canvas must be 0 or that number is also taken for a printer.
void printCountInfoObject::addToCounts(long quantity, long kind, long printerOrPackage, long canvas)
{
    if (fPrintCountInfo.isNull())
        return;
    if (const char* key = CounterKeyForKind(kind))
        AddToCounter(key, quantity);
    else if (kind == 9)
        addToPackageCount(quantity, printerOrPackage);
    if (printerOrPackage > 0 && canvas > 0)
        addToCanvasCount(printerOrPackage, canvas);
    StoreBack();
}

// Copies are kept under the package's UPC, or under its name when the UPC is empty, so packages
// that share a key share one count. Giving a package a UPC later starts a new count beside the one
// under its name.
void printCountInfoObject::addToPackageCount(long quantity, long number)
{
    PlistValue packages = fPrintCountInfo.value(kPackagesPrintedKey);
    if (!packages.isDictionary())
        return;
    QString key;
    // The range check comes before the cast to short, which would turn a larger number into a
    // different package.
    if (number > 0 && number <= SHRT_MAX) {
        const CStr255_AC upc = GetMyPackageUPC(short(number));
        key = MacText(upc.Bytes().empty() ? GetMyPackageName(short(number)) : upc);
    }
    if (key.isEmpty()) {
        NSLog("package %ld has neither code nor name: its copies are not counted by package", number);
        return;
    }
    Verbose("package key = ", key);
    const PlistValue& current = packages.value(key);
    if (!current.isNull())
        Verbose("Current Value = ", QString::number(current.toInteger()));
    packages.insert(key, Number(current.toInteger(0) + quantity));
    // The changed dictionary is a copy and has to go back into the entry, or the new count is
    // lost.
    fPrintCountInfo.insert(kPackagesPrintedKey, packages);
}

// Adds one to the quantity under printer name and canvas name, whatever quantity addToCounts was
// given. The numbers must fit a short. StoreBack is left to the caller.
void printCountInfoObject::addToCanvasCount(long printer, long canvas)
{
    if (fPrintCountInfo.isNull())
        return;
    PlistValue printers = fPrintCountInfo.value(kPrinterCanvasesKey);
    if (!printers.isDictionary() || printer < 0 || printer > SHRT_MAX || canvas < 0 || canvas > SHRT_MAX)
        return;
    const QString printerName = MacText(getStringFromPrinterType(short(printer)));
    PlistValue canvases = printers.value(printerName);
    if (!canvases.isDictionary())
        canvases = PlistValue::Dictionary();
    QString canvasName;
    // While a print handler is set, the name comes from the canvas it is printing and the canvas
    // number is only range checked; without one, the number is looked up for this printer.
    if (gCurrentPrintHandler)
        canvasName = MacText(CStr255_AC(gCurrentPrintHandler->GetCanvasBeingPrinted()->name));
    else
        canvasName = MacText(getCanvasString(short(printer), short(canvas)));
    PlistValue canvasInfo = canvases.value(canvasName);
    if (!canvasInfo.isDictionary()) {
        canvasInfo = PlistValue::Dictionary();
        canvasInfo.insert(kQuantityKey, Number(0));
    }
    canvasInfo.insert(kQuantityKey, Number(canvasInfo.value(kQuantityKey).toInteger(0) + 1));
    Verbose("canvasInfo=", Describe(canvasInfo));
    // The levels are put back from the inside out: canvas, printer, then the entry. Each is a
    // copy, so leaving out one step or changing the order loses the count.
    canvases.insert(canvasName, canvasInfo);
    printers.insert(printerName, canvases);
    fPrintCountInfo.insert(kPrinterCanvasesKey, printers);
}

// Adds the record's seven counts to what the day already holds, so passing the same record twice
// counts it twice. Packages, canvases and the other counters stay as they are.
void printCountInfoObject::addTotals(const tPrintQuantityInfo* record)
{
    if (!record || fPrintCountInfo.isNull())
        return;
    AddToCounter("tChooserCount", record->chooserCount);
    AddToCounter("tCDCount", record->cdCount);
    AddToCounter("tPrintToFileCount", record->printToFileCount);
    AddToCounter("tRegularCount", record->regularCount);
    AddToCounter("tPrintToFile2Count", record->printToFile2Count);
    AddToCounter("tSaveAsCompositionCount", record->saveAsCompositionCount);
    AddToCounter("tCDWriteCount", record->cdWriteCount);
    StoreBack();
}

// Adds to the count despite its name: calls with 2 and then 3 leave 5 more than before.
void printCountInfoObject::setUSBFlashCount(long count)
{
    if (gVerbose.load())
        NSLog("USB flashCount = %ld", count);
    if (fPrintCountInfo.isNull())
        return;
    AddToCounter(kUSBsBurnedKey, count);
    StoreBack();
}

// Applies to the whole process, not to one object; any value but 0 turns the lines on.
void printCountInfoObject::setVerbose(char verbose)
{
    gVerbose.store(verbose != 0);
}

long printCountInfoObject::getChooserCount() const { return CounterValue("tChooserCount"); }
long printCountInfoObject::getCDCount() const { return CounterValue("tCDCount"); }
long printCountInfoObject::getPrintToFileCount() const { return CounterValue("tPrintToFileCount"); }
long printCountInfoObject::getRegularPrintCount() const { return CounterValue("tRegularCount"); }
long printCountInfoObject::getPrintToFile2Count() const { return CounterValue("tPrintToFile2Count"); }
long printCountInfoObject::getSaveAsCompCount() const { return CounterValue("tSaveAsCompositionCount"); }
long printCountInfoObject::getCDWriteCount() const { return CounterValue("tCDWriteCount"); }
// Reads the counter of kind 11, which is separate from the flash count below that setUSBFlashCount
// raises.
long printCountInfoObject::getUSBCount() const { return CounterValue("tFloppyCount"); }
long printCountInfoObject::getUSBFlashCount() const { return CounterValue(kUSBsBurnedKey); }

// ---- Free functions ---------------------------------------------------------------------------

void saveToDictionaryFile(short quantity, short kind, short printerOrPackage, short canvas, short processorFile,
                          short)
{
    saveToDictionaryFileOfDay(quantity, kind, printerOrPackage, canvas, processorFile, TodayISO());
}

// The outcome is not passed on; a caller that wants to hold counts and try again needs
// saveCountsToDictionaryFileOfDay.
void saveToDictionaryFileOfDay(short quantity, short kind, short printerOrPackage, short canvas, short processorFile,
                               const QString& isoDate)
{
    saveCountsToDictionaryFileOfDay({ { quantity, kind, printerOrPackage, canvas } }, processorFile, isoDate);
}

// True means the caller can drop its counts: they were written, nothing needed writing, or there
// is no folder to keep them in. False means it should hold them and try again. The list goes out
// in a single save, so it is kept or refused as a whole. The error is a POSIX code, or 0 if the
// failure came from another domain.
bool saveCountsToDictionaryFileOfDay(const std::vector<tHeldPrintCount>& counts, short processorFile,
                                     const QString& isoDate, int* error)
{
    if (error)
        *error = 0;
    // File 0 is this application's; any other value means the processor's, for both the file and
    // the entry.
    auto object = printCountInfoObject::OpenForCounting(processorFile == 0 ? kVorlXWord : kProcessorWord,
                                                        processorFile == 0, isoDate);
    if (!object->fSettings) {
        // No folder: nothing is kept anywhere. A file that cannot be opened
        // or made: the counts wait for the next try.
        const bool noFolder = printCountInfoObject::dayFilePath(isoDate, processorFile == 0 ? kVorlXWord : kProcessorWord).isEmpty();
        const SecureSettingsError opening = Kwelta_SecureSettings::classLastError();
        if (error && opening.domain == QLatin1String("NSPOSIXErrorDomain"))
            *error = int(opening.code);
        return noFolder;
    }
    for (const tHeldPrintCount& count : counts)
        object->addToCounts(count.quantity, count.kind, count.printerOrPackage, count.canvas);
    // A save with nothing pending is skipped and counts as success.
    if (!object->fSettings->needsSaving() || object->fSettings->save())
        return true;
    const SecureSettingsError& writing = object->fSettings->lastError();
    if (error && writing.domain == QLatin1String("NSPOSIXErrorDomain"))
        *error = int(writing.code);
    // Not written: the file keeps what it held, and the destructor does not
    // try again.
    object->fSettings->setNeedsSaving(false);
    // The caller still holds these counts; had the destructor written them after all, the next try
    // would add them a second time.
    return false;
}

// Tests only that something exists at the path, not that it can be read or holds totals; an
// unknown folder gives false.
bool doesFileExistsAtPath(long long dateTime, bool isVorlX)
{
    const QString iso = IsoDateOfLongDateTime(dateTime);
    const QString path = printCountInfoObject::dayFilePath(iso, isVorlX ? kVorlXWord : kProcessorWord);
    struct stat st {};
    return !path.isEmpty() && ::stat(path.toStdString().c_str(), &st) == 0;
}
