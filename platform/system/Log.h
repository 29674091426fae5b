#pragma once
// The platform log: one line on the standard error stream, prefixed with the
// time, the process name and its ids, as the system log call writes it. The
// log-file manager redirects standard error into the day's log file.

#include <cstdarg>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);
