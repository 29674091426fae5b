#pragma once
// Print jobs for the processor application: with the print server's
// "write XML" switch on, a canvas print or a package print becomes one job
// folder in the processor's pending-jobs folder, holding job.xml, copies of
// the images (with their colour records), the template and package XML and
// the printer settings. The folder is built under a hidden ".partial" name
// and renamed when complete, so the processor never takes half a job; a job
// that could not be written leaves nothing behind and answers false.
// Main thread only.

#include <QString>

struct tNewCanvasSizesVersion14;

// One canvas as a job: `templateXmlName` is the canvas's template file name
// with ".xml" added. True when the job folder was written and handed over.
bool PrintCanvasAsXML(const QString& templateXmlName, tNewCanvasSizesVersion14* canvas, short printerType);
bool PrintCanvasAsXML2(const QString& templateXmlName, tNewCanvasSizesVersion14* canvas, short printerType);

// Package `package` as a job (always the first print server's folder).
bool PrintPackageAsXML(short package);
bool PrintPackageAsXML2(short package);
