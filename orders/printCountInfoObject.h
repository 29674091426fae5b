#pragma once
// The daily print totals: per day and per application, a nested dictionary of
// named counters in an enciphered file of the print-server folder,
// "<folder>/.Print Count Vorl-X 2026-12-11" (the processor's: ".Print Count
// Vorl-Processor 2026-12-11"), read and written through the encrypted
// settings store. Its top dictionary holds "tPrintTotals": application name
// (CFBundleName; for the processor "Vorl-Processor" followed by the bundle
// name from its seventh character on) -> day dictionary of counters,
// "tPrinterCanvases" (printer name -> canvas name -> "quantity") and
// "tPackagesPrinted" (package UPC code, or name -> copies).
//
// An object lives for one operation: made, used and released by its caller;
// releasing one that changed something saves the file. Only the counting
// initialisers (initWithWhich, init) create a day file; the look-ups never
// do. Without a known print-server folder nothing is opened or recorded
// (logged). Main thread only.

#include "foundation/Kwelta_SecureSettings.h"
#include "system/PlistValue.h"

#include <QString>

#include <memory>
#include <vector>

struct tPrintQuantityInfo;

// One print to count, as addToPrintCount is given it.
struct tHeldPrintCount {
    short quantity { 0 };
    short kind { 0 };
    short printerOrPackage { 0 };
    short canvas { 0 };
};

class printCountInfoObject {
public:
    // Today's file of this application (isVorlX) or of the processor; the
    // day dictionary is set up (created when missing).
    static std::unique_ptr<printCountInfoObject> initWithWhich(bool isVorlX);
    // Today's file without application word (".Print Count " and the date).
    static std::unique_ptr<printCountInfoObject> init();
    // The day of `dateTime` (seconds since 1904, local time): null when the
    // day has no readable file or no "tPrintTotals".
    static std::unique_ptr<printCountInfoObject> initWithLongDateTime(long long dateTime, bool isVorlX);
    // The day of `date` (seconds since 2001, UTC): null as above.
    static std::unique_ptr<printCountInfoObject> initWithDate(double date, bool isVorlX);
    // A day file by name in the print-server folder; the processor's entry
    // when the name begins ".Print Count Vorl-P". The object (without store
    // or day dictionary when the file is missing or unreadable).
    static std::unique_ptr<printCountInfoObject> initWithFileName(const QString& fileName);

    // dealloc: saves the store.
    ~printCountInfoObject();
    printCountInfoObject(const printCountInfoObject&) = delete;
    printCountInfoObject& operator=(const printCountInfoObject&) = delete;

    void addToCounts(long quantity, long kind, long printerOrPackage, long canvas);
    void addToPackageCount(long quantity, long number);
    // Adds 1 to the canvas's "quantity": the canvas entries count print
    // events, the binary matrix counts copies.
    void addToCanvasCount(long printer, long canvas);
    // Adds the seven plain counters of a binary record.
    void addTotals(const tPrintQuantityInfo* record);
    void setUSBFlashCount(long count);

    void createNewDictionary();
    PlistValue createCanvasDictionary() const;
    void setupNewDictionary();

    Kwelta_SecureSettings* settings() const { return fSettings.get(); }
    // The day dictionary ("printCountInfo"), null when there is none.
    const PlistValue& dayDictionary() const { return fPrintCountInfo; }

    // The diagnostic switch shared by all objects; off at start.
    static void setVerbose(char verbose);

    long getChooserCount() const;
    long getCDCount() const;
    long getPrintToFileCount() const;
    long getRegularPrintCount() const;
    long getPrintToFile2Count() const;
    long getSaveAsCompCount() const;
    long getCDWriteCount() const;
    long getUSBCount() const;
    long getUSBFlashCount() const;

    // CFBundleName, and the processor's entry name for it.
    static QString applicationName();
    static QString processorApplicationName();
    // The day file's path for a local date (yyyy-MM-dd) and an application
    // word ("Vorl-X ", "Vorl-Processor " or ""); empty when the print-server
    // folder is not known.
    static QString dayFilePath(const QString& isoDate, const QString& applicationWord);

private:
    printCountInfoObject() = default;
    static std::unique_ptr<printCountInfoObject> OpenForCounting(const QString& applicationWord, bool isVorlX);
    static std::unique_ptr<printCountInfoObject> OpenForCounting(const QString& applicationWord, bool isVorlX,
                                                                 const QString& isoDate);
    friend bool saveCountsToDictionaryFileOfDay(const std::vector<tHeldPrintCount>&, short, const QString&, int*);
    static std::unique_ptr<printCountInfoObject> LookUp(const QString& path, const QString& entryName,
                                                        bool noneWithoutTotals);
    long CounterValue(const char* key) const;
    void AddToCounter(const char* key, long quantity);
    void StoreBack();

    std::unique_ptr<Kwelta_SecureSettings> fSettings;
    PlistValue fPrintCountInfo; // the day dictionary
    PlistValue fSubInfo;        // "tPrintTotals"
    QString fEntryName;         // the application name the day dictionary is kept under
};

// Records one print in today's file of this application (processorFile 0)
// or of the processor; the binary per-day count calls it first.
void saveToDictionaryFile(short quantity, short kind, short printerOrPackage, short canvas, short processorFile,
                          short perDay);
// The same for the day `isoDate` (yyyy-MM-dd), for a caller that read the
// clock once for all the files of one print.
void saveToDictionaryFileOfDay(short quantity, short kind, short printerOrPackage, short canvas, short processorFile,
                               const QString& isoDate);
// The counts of several prints for the day `isoDate`, written at once:
// true when they are in the file (or there is no print-server folder to
// keep them in); false when the file could not be opened or written
// (`error`, optional, receives the errno when one is known).
bool saveCountsToDictionaryFileOfDay(const std::vector<tHeldPrintCount>& counts, short processorFile,
                                     const QString& isoDate, int* error = nullptr);
// Whether the day of `dateTime` (seconds since 1904) has a file.
bool doesFileExistsAtPath(long long dateTime, bool isVorlX);
