#pragma once
// Small tasks other parts of the application hand over: writing a Quartz
// image in the output format of the preferences, running tools and the
// resources' video script, the address form of the companions' web pages,
// reading an image's size and orientation, and finding USB drives. Main
// thread only. The tasks that need the preferences or the sitting are beside
// them: the companions' pages (prefs/CompanionPages.h,
// preview/CustomerWebPage.h), the paths of the sitting's images
// (sittings/InputImagePaths.h) and the search of the day folders for a
// student's newest files (orders/StudentFileSearch.h).

#include "graphics/CoreGraphics.h"
#include "system/PlistValue.h"

#include <QString>
#include <QStringList>

#include <atomic>

#include <string>
#include <vector>

// The current job folder of the job export; empty at start. The setter keeps
// a copy of the caller's text.
void SetCurrentJobFolder(const QString& path);
QString currentJobFolder();
// Not 0 while a job folder is being written: the graphics the job's
// templates use are then copied into the job folder's "Graphics" instead of
// the processor's graphics folder. 0 at start.
extern std::atomic<int> gPrintJobMode;
// The parts of the job folder being written that could not be copied into
// it by the layers that copy on their own (the graphics its templates use);
// set to 0 when a job folder is begun. A job with a part missing is not
// handed over.
extern std::atomic<int> gPrintJobPartsNotWritten;

// Writes the image to the path: save-as type 2 TIFF (LZW), 4 PICT (no
// resolution), 9 PNG, any other JPEG at quality ÷ 100 (quality 0-100); dpi
// is recorded in TIFF, PNG and JPEG. False for a null image or when the file
// could not be written, which then leaves no partial file.
bool saveCGImageRefToPath(CGImageRef image, const QString& path, short saveAsType, float quality, short dpi);

// Runs the tool of `command` (its path first, then its arguments; no shell)
// and answers its standard output, read to its end, as UTF-8; a null string
// when it printed nothing or could not be started. Standard error is ours.
QString runShellCommand(const std::vector<std::string>& command);

// Joins the intro movie, the input and the outro movie into the output with
// the resources' "theknoll.sh". The intro and outro are "Chapter1.mov" and
// "Chapter3.mov" of "MasterDvdContentFolder" in the shared user-data folder.
void MergeVideosNew(const QString& inputPath, const QString& outputPath);
void MergeVideos(const QString& inputPath, const QString& outputPath); // the same in its own context

// The address of a companion's web page: `format` with its first "%@"
// replaced by the percent-encoded value; a '%' of the format that starts no
// escape is sent as a percent sign.
QString FormatCompanionURL(const QString& format, const QString& value);

// The EXIF orientations that turn the picture on its side (6 and 8).
bool isPortraitOrientation(short orientation);
// The file's orientation, pixel width and height under ImageIO's keys, and
// "displayPixelWidth"/"displayPixelHeight" (swapped for 6 and 8); a null
// value when the file is no image we read.
PlistValue getImageProperty(const QString& path);

// Mounts removable media that was inserted and not yet mounted, then answers
// the mount points of every mounted removable USB volume.
QStringList returnArrayOfUSBDrives();
