#pragma once
// The registry of preference groups. The records belong to the subsystems
// that own them; the store fixes their keys (PreferenceKeys.h), the stream
// container, the orders of reading, saving and factory resetting, and the
// handling of short blocks. Each owner tells the store about its groups in
// one registration function in its own folder, listed in
// PreferenceRegistrations.cpp; the store runs that list once, before its
// first use.
//
// A group's block is a little-endian stream of its fields, produced by the
// owner's writer object and read back by the same object (items, no tags,
// no alignment). The store gives the stream its initial size and applies the
// key's short-block rule around the owner's reader.

#include "prefs/PreferenceKeys.h"

#include "base/MacTypes.h"

#include <cstddef>
#include <vector>

class CStream_AC;
class PlistValue;

// One single-record group. `name` identifies it (the record's type name);
// `key` is its user-defaults key from the key table, or nullptr for a group
// that the store keeps only in memory and in the legacy file.
struct tPreferenceGroup {
    const char* name { nullptr };
    const char* key { nullptr };

    // The global record, as the group's accessor gives it, and its size: the
    // store clears it for the zeroed rule and restores it when a read fails
    // during the reading of all preferences.
    void* (*record)() { nullptr };
    std::size_t recordSize { 0 };

    // The writer object's items on the global record.
    void (*writeTo)(CStream_AC* stream) { nullptr };
    void (*readFrom)(CStream_AC* stream) { nullptr };

    // The record's factory values. `factoryStep` names the step of
    // setAllMyDefaults that calls it (a name of its fixed order); nullptr
    // when the reading of all preferences does not reset the group.
    bool (*setToFactoryDefaults)() { nullptr };
    const char* factoryStep { nullptr };

    // Run by the reading of all preferences: `validate` right after the
    // group's read, `resetBeforeReading` right before it, and `fixUp` where
    // the store's order places it ("generalPrintingPrefs" after its read,
    // "barcodeAPPrefs" after all groups and at the end of setAllMyDefaults).
    void (*validate)() { nullptr };
    void (*resetBeforeReading)() { nullptr };
    void (*fixUp)() { nullptr };

    // Run by the import of the legacy resource file after the record's
    // resource is read, in place of `validate`, for a group whose stored
    // value the reading of all preferences does not validate.
    void (*validateLegacyImport)() { nullptr };

    // Byte-order swapping of a record image for the legacy resource file:
    // host to file (applied to a copy) and file to host. nullptr when the
    // legacy file keeps the record in host order or does not hold it.
    void (*swapFromHost)(void* record, bool flag) { nullptr };
    void (*swapToHost)(void* record, bool flag) { nullptr };

    // The group's dictionary in the readable preference dump.
    const char* dumpKey { nullptr };
    PlistValue (*convertToDictionary)() { nullptr };
};

// One numbered family (not the canvas tables): a record per number, found by
// the owner.
struct tPreferenceFamilyGroup {
    tPreferenceFamily family { tPreferenceFamily::kMediaPrefs };

    // The record of `number`; nullptr when the number has none (the type
    // then gets no key). `recordSize` as for tPreferenceGroup.
    void* (*record)(short number) { nullptr };
    std::size_t recordSize { 0 };

    void (*writeTo)(CStream_AC* stream, short number) { nullptr };
    void (*readFrom)(CStream_AC* stream, short number) { nullptr };

    // Run by the reading of all preferences: `validate` after each number's
    // read (DNP settings), `validateFamily` after the whole family (the
    // Mitsubishi D-series media; the CP-D80D and CP-D90D settings).
    void (*validate)(short number) { nullptr };
    void (*validateFamily)() { nullptr };

    // Run by the import of the legacy resource file after a number's
    // resource is read, in place of `validate` (the Mitsubishi and Shinko
    // settings, which the reading of all preferences validates otherwise).
    void (*validateLegacyImport)(short number) { nullptr };

    void (*swapFromHost)(void* record, bool flag) { nullptr };
    void (*swapToHost)(void* record, bool flag) { nullptr };

    // Optional: gives the record of `number` its factory values; the reading
    // of a legacy resource file calls it before the record's resource is read.
    void (*setToFactoryDefaults)(short number) { nullptr };
};

// The generic canvas that setAllMyDefaults gives every canvas of a table
// before the printers' factory canvases; the owner copies these values
// into its canvas record and leaves the record's other fields alone.
struct tGenericCanvasValues {
    Str31 name { 0 };                // "<printer name> print <n>", at most 31 characters
    UInt8 useCanvas { 0 };
    SInt16 canvasType { 1 };
    UInt8 isMirror { 0 };
    UInt8 isColorPrint { 1 };
    Str31 templateName { 0 };
    SInt16 templateType { 2 };
    SInt16 dpi { 150 };
    SInt16 templateFileVRefNum { 0 };
    SInt32 templateFileParID { 0 };
    Str63 templateFileName { 0 };
    SInt16 minNumOfMarkedRequired { 1 };
    SInt16 numOfRows { 1 };
    SInt16 numOfCols { 1 };
    SInt16 templateMode1 { 1 };
    SInt16 doMultiplePages { 0 };
    SInt16 imageBoxOrientationOnPage { 1 };
    UInt8 repeatFiles { 0 };
};

// The canvas record of the legacy resource file (one resource per canvas),
// converted by the canvas owner. Either every member is set or none; without
// it the legacy file's canvases are skipped.
struct tLegacyCanvasConversion {
    std::size_t recordSize { 0 };
    // Byte-order swapping of a record image: host to file (applied to a copy)
    // and file to host.
    void (*swapFromHost)(void* record) { nullptr };
    void (*swapToHost)(void* record) { nullptr };
    // Canvas `canvas` (1-40) of the type's table as a file record, and its
    // name (length-prefixed, 256 bytes), which names the resource.
    void (*copyFromCanvas)(short type, short canvas, void* record, unsigned char* name) { nullptr };
    // Copies the fields that a legacy record carries into canvas `canvas`
    // (1-40) of `table` (as tCanvasTables::table or tableByBase gave it); the
    // canvas's other fields keep their values.
    void (*copyToCanvas)(void* table, short canvas, const void* record) { nullptr };
    // The canvas-changed flags: only changed tables are written.
    bool (*isCanvasChanged)(short type) { nullptr };
    void (*clearCanvasChanged)(short type) { nullptr };

    bool IsComplete() const
    {
        return recordSize > 0 && swapFromHost && swapToHost && copyFromCanvas && copyToCanvas && isCanvasChanged
            && clearCanvasChanged;
    }
    bool IsEmpty() const
    {
        return recordSize == 0 && !swapFromHost && !swapToHost && !copyFromCanvas && !copyToCanvas
            && !isCanvasChanged && !clearCanvasChanged;
    }
};

// The canvas tables of the printer types (40 canvases each, numbered 1-40).
struct tCanvasTables {
    // The printer type's table (getThePrinterCanvas); nullptr for a type
    // without one. `tableSize` is the size of the whole table.
    void* (*table)(short type) { nullptr };
    std::size_t tableSize { 0 };
    // Optional: the legacy file's tables of no printer type, by their
    // resource base (nullptr for a base without one).
    void* (*tableByBase)(short base) { nullptr };

    // One canvas: written from a copy, read into the table.
    void (*writeCanvas)(CStream_AC* stream, short type, short canvas) { nullptr };
    void (*readCanvas)(CStream_AC* stream, short type, short canvas) { nullptr };

    void (*setGenericCanvas)(short type, short canvas, const tGenericCanvasValues& values) { nullptr };
    void (*setCanvasInUse)(short type, short canvas, bool inUse) { nullptr };
    void (*setCanvasChanged)(short type) { nullptr };

    // Optional: the canvas record of the legacy resource file.
    tLegacyCanvasConversion legacy;
};

// A step of setAllMyDefaults that is not a stored group's factory function
// (a printer's factory canvases, a media record, a group kept in memory
// only ...). `argument` is the printer type, model or set the step is called
// with in the fixed order, or 0.
using tFactoryFunction = void (*)(short argument);

// A group's dictionary for the readable preference dump.
using tDumpConverter = PlistValue (*)();

// Each returns false, logs and registers nothing when the entry is
// incomplete, names a key or step the store does not know, or was
// registered already.
bool RegisterPreferenceGroup(const tPreferenceGroup& group);
bool RegisterPreferenceFamily(const tPreferenceFamilyGroup& family);
bool RegisterCanvasTables(const tCanvasTables& tables);
bool RegisterFactoryStep(const char* name, tFactoryFunction function);
// A dictionary of the readable dump that is not one stored group's (all
// canvas tables, the predefined texts, the CD burning settings ...).
bool RegisterPreferenceDumpConverter(const char* dumpKey, tDumpConverter convert);

// The owners of groups sit in every layer of the program: the application's
// layer connections give the function that runs each owner's registration.
void setPreferenceGroupOwners(void (*registerOwners)());
// Runs it once (PreferenceRegistrations.cpp).
void RegisterAllPreferenceGroups();

// For tests: forgets every registration (groups, families, canvas tables,
// factory steps, dump converters), as in a new process.
void ForgetPreferenceRegistrationsForTesting();
// Its part in the registry itself.
void ForgetPreferenceRegistryForTesting();
// For tests that put stand-in canvas tables in place of the owner's: drops
// the registered canvas tables (after the owners have registered).
void ForgetCanvasTablesForTesting();

// Registered entries; nullptr when nothing is registered.
const tPreferenceGroup* FindPreferenceGroup(const QString& key);
// Every registered single-record group, stored or kept in memory only.
std::vector<const tPreferenceGroup*> GetRegisteredPreferenceGroups();
const tPreferenceGroup* FindPreferenceGroupNamed(const char* name);
const tPreferenceFamilyGroup* FindPreferenceFamily(tPreferenceFamily family);
const tCanvasTables* FindCanvasTables();
bool IsFactoryStepRegistered(const char* name);
// Calls the function registered for the factory step `name`; false when none is.
bool RunFactoryStep(const char* name, short argument);
tDumpConverter FindPreferenceDumpConverter(const QString& dumpKey);

// The keys of the readable preference dump, in its order ("inputPrefs" ...
// "videoPrefs"), and the dump's dictionary: one entry per registered
// converter, in that order.
std::span<const char* const> GetPreferenceDumpKeys();
PlistValue CopyPreferenceDumpDictionary();

// The single-group functions of the store. The writer stores the group's
// block under its key (synchronising the user defaults when asked); the
// reader reads the key back into the record with the key's short-block rule:
// a missing value, or one that is not a byte block, leaves the record alone;
// for a strict key a short block raises CMacException_AC(paramErr). Neither
// validates. A key without a registered group is logged and skipped.
void myWritePreferenceGroup(const QString& key, bool synchronize);
void myReadPreferenceGroup(const QString& key);
