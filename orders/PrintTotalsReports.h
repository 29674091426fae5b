#pragma once
// The print statistics' batch reports over the count files: copies per
// printer and canvas (today and in total), a table of every day's totals from
// the binary day files or from the day totals dictionaries, and the
// conversion that carries binary day counts into the dictionaries. Reports
// are MacRoman text ('TEXT', 'ZARe'), tab-separated, lines ended by CR,
// replaced atomically. Main thread only; each runs to its end.

// The copies of this application (or of the processor) per printer and
// canvas: today's and the cumulative count, into a file the operator names.
void createReport(bool processor);
// "cumulative totals" in a chosen folder: one line per binary day file.
void doNewTotalsAndWriteFile();
// "cumulative totals cocoa" in a chosen folder: one line per day dictionary.
void doNewTotalsFromDictionaryFile();
// Adds every binary day file's counters of the print-server folder into the
// day dictionary of the same day and owner. A file once converted is
// remembered and adds only what it counted since.
void convertAllFiles();
