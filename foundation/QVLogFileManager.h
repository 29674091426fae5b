#pragma once
// Debug output and the day's log file.
//
// Every diagnostic line of the system goes to the standard error stream
// through NSLog. At start-up the log-file manager reopens the standard error
// stream, in append mode, on one file per working day in the user's state
// folder ($XDG_STATE_HOME/Vorl, made 0755), writes a five-line header there
// and deletes the application's log files that are older than a number of
// days. The working day begins at 3 a.m.: a start before 3 a.m. writes into
// the previous day's file. Start-up order: setupLogFile, then
// deleteLogsForDaysOld(7.0). Main thread, except that any thread may log.

#include "system/PlistValue.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// Format the text (UTF-8, printf's format) and hand it to the platform log.
// The stream is ignored: output always goes to the log. Both answer 1.
int myFPrintf(void* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int myPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The date of the moment hours:minutes before now (wall clock), "yyyy-MM-dd".
QString computeCurrentDaysFolderString2(short hours, short minutes);

// Runs the tool at `path` with the argument vector (no shell) and answers its
// standard output as UTF-8 text; a null string for a null path or a tool that
// cannot be started. No argument list (nullopt) runs the tool without
// arguments. A non-zero exit status is logged; the output is still answered.
QString runShellScript2(const QString& path, const std::optional<QStringList>& arguments);

// Whether the item's date is earlier than `date` (seconds since 1 January
// 2001 UTC). The key (sittings/FileAttributes.h) selects the date: the
// modification date for a null key or NSFileModificationDate, the creation
// date for NSFileCreationDate (compared case-insensitively). An item without
// a real creation date (none, 1904-01-01 or 1970-01-01) uses its modification
// date. Symbolic links are followed; an item that does not exist answers false.
bool itemIsEarlierThan(const QString& path, double date, const QString& key);

// The manager's process-wide values.
extern QString gLogPath;                // the log folder
extern const QString gLogExtension;     // "log"
extern const QString gDefaultLogBaseName; // "VorlLogFile"
extern QString gApplicationName;        // set by getApplicationName
extern QString gCopyrightVersion;       // set by getCopyrightInfo
extern FILE* gLogFileHandle;            // the redirected stream; null before

class QVLogFileManager {
public:
    // Makes the log folder, reopens the standard error stream on the day's
    // file and writes the header. Always true; when the folder cannot be made
    // the standard error stream stays as it was and no header is written.
    static bool setupLogFile();

    // Deletes the application's log files older than `days` (held to 1..90).
    static void deleteLogsForDaysOld(double days);

    // The general deletion pass. Options (a dictionary): "deleteSubDirectory"
    // and "deleteImmediately" (booleans, absent = false), "sourcePath" (absent
    // = the log folder), "baseName" (absent = the application name),
    // "beforeDate" (a date; absent = three days ago).
    static void deleteOldLogsWithOptions(const PlistValue& options);

    // Deletes the file at `path` when its name begins with `baseName`
    // (case-insensitively) and it was last modified before `date`. Folders are
    // never deleted. Without `deleteImmediately` the item is left in place.
    static void deleteItem(const QString& path, double beforeDate, const QString& baseName, bool deleteImmediately);

    // Info.plist's CFBundleShortVersionString (a fallback sentence when it is
    // missing); also stored in gCopyrightVersion.
    static QString getCopyrightInfo();
    // Info.plist's CFBundleExecutable, else CFBundleDisplayName, else
    // gDefaultLogBaseName, without extension; also stored in gApplicationName.
    static QString getApplicationName();
    // "<model> (<architecture>)": the DMI product name and the machine name.
    static QString hostModelAndArch();
    // Now (wall clock) as "[YYYY/MM/dd HH:mm:ss.SSS Z]" (week-based year).
    static QString logDateString();
    // Writes "D <time stamp> <text>\n" to gLogFileHandle; nothing before the
    // log file is set up.
    static void debug(const QString& text);
};

