#pragma once
// The platform log: one line on the standard error stream, prefixed with the
// time, the process name and its ids, as the system log call writes it. The
// log-file manager redirects standard error into the day's log file.

#include <cstdarg>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);

// The standard-output form, for texts a program prints to its console as
// they stand: formatted, without prefix or added line break, in one write.
void LogToStandardOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
