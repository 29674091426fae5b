#pragma once
// The standard-output form of the platform log, for texts a program prints
// to its console as they stand: formatted, without prefix or added line
// break, in one write (after whatever the stdio buffer holds).

void LogToStandardOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
