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
#include <QStringList>

class PreviewWindowForPrinting;
struct tNewCanvasSizesVersion14;

// One canvas as a job: `templateXmlName` is the canvas's template file name
// with ".xml" added. True when the job folder was written and handed over.
bool PrintCanvasAsXML(const QString& templateXmlName, tNewCanvasSizesVersion14* canvas, short printerType);
bool PrintCanvasAsXML2(const QString& templateXmlName, tNewCanvasSizesVersion14* canvas, short printerType);

// Package `package` as a job (always the first print server's folder).
bool PrintPackageAsXML(short package);
bool PrintPackageAsXML2(short package);
// Why the last canvas or package job was not written, in the operator's
// words, and forgotten with this call; empty when it was written or the
// operator has been told already ("Please select an image first").
QString TakeJobNotWrittenReason();

// The pending-jobs folder of print server 1 or 2 (any other number is 2):
// the folder of alias 4506 (4507) with "Jobs/Pending" appended, its volume
// and directory id stored into the print-server preferences; while the
// alias does not resolve, the exchange folder's
// "Vorl-Processor Folder ƒ/Jobs/Pending".
QString getMySpoolerPath(short server);

// Removes from the pending folders of both print servers the hidden job
// folders (".job_num_<id>_folder.vorljob.partial") of writers stopped in the
// middle of a job: those in which nothing has changed for `minAgeSeconds`.
// The number removed. For the start-up; the preferences are not touched.
int RemoveStaleJobFolders(long minAgeSeconds = 60);

// Copies `path` into the current job folder: mode 1 into "Images" under its
// file name; mode 2 into "Images" under its relative path (with the colour
// settings file of the copy); any other mode takes `path` as a job-relative
// path and copies it from the helper-files folder ("Quintelo/Vorl" in the
// application-support folder). True when the copy lies there afterwards,
// made now or already there (a second copy of one image leaves the first).
bool myCopyJobHelperFile(const QString& path, short mode);

// An image's path inside a job: its grandparent folder, parent folder and
// file name joined with "/"; the file name alone for a file at the root.
QString JobRelativeImagePath(const QString& imagePath);

// The crop rectangle of the image being printed, doubled, as
// "{{x, y}, {w, h}}": in mode 4 the one-up view's source rectangle, in
// modes 5 and 6 the source rectangle of the page's image node when the page
// holds exactly one image object. Empty in every other case.
QString GetTheCropRect(const QString& imagePath, PreviewWindowForPrinting* window);

// Modes 5 and 6 with exactly one image object on the page: the node's
// chroma-key destination rectangle and its extent, in node pixels; empty
// otherwise.
QStringList GetDestinationRects(PreviewWindowForPrinting* window);

// The pixel size of an image file as shown (orientations 6 and 8 turn it);
// 0 x 0 when the file cannot be read.
struct JobImageSize {
    float width { 0 };
    float height { 0 };
};
JobImageSize getMyImageSizeFromMetaData(const QString& imagePath);

// Writes `<copy>.plist` with the key "coloradjust" when the image copy has a
// colour adjustment record. True when there is none or it was written.
bool copyColorSettingsToDictionaryFile(const QString& copyPath);
