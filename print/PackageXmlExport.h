#pragma once
// The packages as XML for the processor application, written from the
// package window: the package-info files, one per package, in the desktop's
// "Quintelo/VORL/Packages" folder, sorted into a sub-folder by the group code
// the package's name carries after a "$"; the package files, item by item
// with their templates, into the processor's packages folder; all chroma-key
// templates. Main thread only.

#include <QString>

// Part `index` (0-based) of `name` split at every "$"; empty when the name
// has no more parts than that.
QString getGroupCodeFromName(const QString& name, int index);

// Where the package-info files go: the desktop folder's
// "Quintelo/VORL/Packages".
QString PackageInfoFolder();

// The package-info files (TPackageWindow::WritePackageInfoXML) go to
// PackageInfoFolder() + "/" + group code + "/" + title + ".xml"; "/" in a
// name is written as ":".

// The package window's "Export Package Information": the files written,
// then "Files Saved in [<folder>]"; when a file could not be written the
// operator sees that file error instead.
void WritePackageInfoAndTell();

// The package window's "Export for the Processor": every chroma-key template
// and every package file, with the layout readers' warnings off meanwhile,
// then "Files Saved in [<the packages folder>]"; when a file could not be
// written the operator sees that file error instead.
void WritePackagesAndTell();

// The package file of package `number` for the current job folder J:
// J/Packages/<name>.<PLU code or "noPLUCode">.xml, with the templates
// exported into J (gPrintJobMode on), the package name and number given to
// the current input handler, the images the items print post-processed, and
// the job's printer settings written for the printers that have them. False
// when the file could not be written.
bool WritePackageToXML(short number);
