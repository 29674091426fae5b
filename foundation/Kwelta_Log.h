#pragma once
// The levelled log: a process-wide logger with five levels whose lines go to
// the standard error stream, to a log file, or to both. Until a file is set
// the file lines are kept in memory (about the last 1,000,000 characters)
// and written at the top of the file once it is set. Nothing is logged at
// all until standard-error logging or a file is switched on. A log file of
// 1 MB or more is moved into its "_old" file (held to the newest 10 MB, from
// a line start) when the logger opens it. Observers hear each new line
// through the in-process notification centre when asked for.
//
// Levels: 0 INFO (I), 1 and any other value DEBUG (D), 2 DEBUG2 (D2),
// 3 ERROR (E), 4 WARN (W). Standard error: "<name>: <message>", where the
// names of levels 1 and 2 carry the application name ("DEBUG: vorlx"). File:
// "<tag> [YYYY/MM/dd HH:mm:ss.SSS Z]< name:> <message>" (the year is the
// week-based year of U.S. weeks, so the last days of December can carry the
// next year's number). Safe to call from any thread.

#include "foundation/Kwelta_Base.h"

#include <QByteArray>
#include <QString>

extern const char* const Kwelta_LogFileDidUpdate;   // the notification's name
extern const char* const Kwelta_LogFileAddedString; // its key for the file line

class Kwelta_Log : public Kwelta_Base {
public:
    static void logLevel(int level, const QString& message);
    // Level 1, one entry per line of the message (empty lines included).
    static void debug(const QString& message);
    static void err(const QString& message); // level 3
    // Level 3, then the process ends with status 1 once the line is written
    // (or with the recorded signal number).
    [[noreturn]] static void fatal(const QString& message);
    // A hex dump, 16 bytes a line, as level-1 lines.
    static void logData(const QByteArray& data);

    // Records the path and rolls its file when it holds 1 MB or more; opens
    // it for appending unless a file is open already, writes the buffered
    // lines, and (without standard-error logging) puts the standard error
    // stream onto it. False when a file is open already, the path is null or
    // the file cannot be opened.
    static bool setLogFile(const QString& path);
    static void rollLogFileIfNecessary(const QString& path);
    // When `path` holds `size` bytes or more: appends it to the old file
    // (`oldPath`, or "<path without extension>_old.<extension or log>"),
    // keeping the newest 10,485,760 bytes from a line start, writes the old
    // file atomically and only then empties the log.
    static void rollLogFile(const QString& path, const QString& oldPath, qint64 size);

    static void setShouldNotifyForLogUpdates(bool state);
    static void setShouldLogToStdErr(bool state);
    static void setShouldLogAppName(bool state);
    static void setApplicationName(const QString& name);

    // Now (CurrentWallTimeMilliseconds, local time) as "[YYYY/MM/dd HH:mm:ss.SSS Z]".
    static QString logDateString();
    // The general e-mail address pattern, on the lower-cased address.
    static bool validateEmailAddress(const QString& address);

    // As Kwelta_Base's, with a failure reported through debug.
    static QString safeTempFile(int* descriptor = nullptr);

    // Tests: the state of the first use (closes an open file; the standard
    // error stream stays where it is).
    static void resetForTesting();
};
