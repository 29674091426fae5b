#pragma once
// Reading and saving all preferences. ReadPreferences gives every group its
// factory values (setAllMyDefaults) and then reads every stored group over
// them in a fixed order, each followed by its validation and fix-ups;
// SavePreferences writes every group in a fixed order and synchronises the
// user defaults once at the end.
//
// Each group is read on its own: a stored block that its group rejects
// (too short for a strict group) is logged, the group keeps the factory
// values it had before the read, and the reading goes on with the next
// group; every validation and fix-up runs. Reading reports nothing to its
// caller; saving answers whether the store reached the disk.

#include <QString>

#include <string>

class PlistValue;

// At start-up, after the preferences window's Cancel, when the preview
// window closes.
void ReadPreferences();
// At start-up, after the preferences window's OK, when quitting, and when an
// owner changes a group by program. False when the store could not be
// written to disk (`error`, when given, says why): the groups in memory keep
// their values and the next save writes them.
bool SavePreferences(std::string* error = nullptr);
// The same, and when the store cannot be written the operator is told why
// (FailedPreferenceSaveText); the values stay in memory for the next save,
// and quitting asks before it leaves them unsaved.
bool SavePreferencesOrTell();
// The message of a failed save with the system's words for its cause.
std::string FailedPreferenceSaveText(const std::string& error);

void myNewReadPrefs();

// Whether the group stored under `key` would take `value` at the next
// reading of all preferences: its reader decodes it without refusing it (the
// record in memory is left as it was). True for a key of no group.
bool IsReadablePreferenceValue(const QString& key, const PlistValue& value);
bool myNewWritePrefs(std::string* error = nullptr);

// Restores one printer type's canvas table and media settings from the
// factory property list and reads them into memory: true when done. False,
// with nothing copied or read, for a type without a canvas table and when
// the list is missing, is not a preference file or lacks the type's canvas
// key (the canvas panel then runs the printer's factory function instead).
// A media record the list lacks has no factory values and keeps its stored
// ones. Nothing is saved.
bool CopyPrinterCanvasesFromDefaultPrefFile(short printerType);
