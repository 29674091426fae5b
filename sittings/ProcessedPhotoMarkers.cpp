/*
 * Keeps a record on disk, one property list per image base name, of which packages were written
 * and whether work is under way. The writers go through writeMarker, which reads the old
 * dictionary, changes it and writes the whole file back; the readers look for keys in what
 * readMarker returns. Nothing is cached between calls, so the marker files are the only shared
 * state. The folder scan uses the same key test to fill the input handler's list, while the date
 * calculation at the end stands on its own.
 */
#include "sittings/ProcessedPhotoMarkers.h"
#include "base/CLocaleText.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "sittings/FolderItems.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ctime>

namespace {

const QString kMarkerFolderName = QStringLiteral("ProcessedInfoFolder");
const QString kVersionKey = QStringLiteral("version");
const QString kVersion = QStringLiteral("v1.0.1");
const QString kInProcessKey = QStringLiteral("inProcess");

// The number is padded to two digits: package 1 gives "wrotePkg01" and 12 gives "wrotePkg12".
// Writers and readers must share this form, because a changed format would no longer match the
// keys in markers already on disk.
QString packageKey(short package)
{
    return QString::asprintf("wrotePkg%02i", package);
}

QString markerFolderFor(const QString& imagePath)
{
    return QFileInfo(imagePath).path() + QLatin1Char('/') + kMarkerFolderName;
}

// F/ProcessedInfoFolder/B.plist, B the image's name without its extension.
QString markerPathFor(const QString& imagePath)
{
    // Only the file name is searched for a dot, so a dot in a folder's name cannot be taken for
    // the start of an extension.
    QString base = QFileInfo(imagePath).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // The last dot counts, so "a.b.jpg" gives "a.b.plist". A name without a dot (-1), or with its
    // only dot in front (0), keeps its whole text: ".scan" gives ".scan.plist".
    if (dot > 0)
        base.truncate(dot);
    return markerFolderFor(imagePath) + QLatin1Char('/') + base + QStringLiteral(".plist");
}

// The marker's dictionary; null when there is no marker or it cannot be
// parsed (or holds something other than a dictionary), which the readers
// take as no marker and the writers as an empty one.
PlistValue readMarker(const QString& marker)
{
    if (!QFileInfo(marker).isFile())
        return PlistValue();
    QString error;
    PlistValue dictionary = PlistValue::ReadFile(marker.toStdString(), &error);
    if (!dictionary.isDictionary()) {
        NSLog("Processed-photo marker %s cannot be read (%s)", qUtf8Printable(marker),
              error.isEmpty() ? "not a dictionary" : qUtf8Printable(error));
        return PlistValue();
    }
    return dictionary;
}

// The writing steps shared by markAsInProcess and updateProcessFile: the
// marker folder made when missing, the old dictionary (or an empty one)
// changed by `change`, then written atomically.
template <typename Change>
bool writeMarker(const char* caller, const QString& imagePath, bool logFolderFailure, Change change)
{
    const QString folder = markerFolderFor(imagePath);
    // The result of mkpath decides only whether this line is logged. The test below looks at the
    // disk again, so a folder that someone else made in the meantime is accepted.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder) && logFolderFailure)
        NSLog("An error occured while creating createDirectoryAtPath");
    if (!QFileInfo(folder).isDir()) {
        NSLog("%s: no folder %s, the marker of %s cannot be written", caller, qUtf8Printable(folder),
              qUtf8Printable(imagePath));
        return false;
    }
    const QString marker = markerPathFor(imagePath);
    PlistValue dictionary = readMarker(marker);
    if (dictionary.isNull())
        dictionary = PlistValue::Dictionary();
    // The version is set on each write, so an older marker takes the present version while its
    // other keys stay as they were.
    dictionary.insert(kVersionKey, PlistValue(kVersion));
    change(dictionary);
    QString error;
    const bool saved = dictionary.WriteFile(marker.toStdString(), 0644, &error);
    if (saved)
        NSLog("%s: saved %s", caller, qUtf8Printable(marker));
    else
        NSLog("%s: FAILED to save %s (%s)", caller, qUtf8Printable(marker), qUtf8Printable(error));
    return saved;
}

}

bool markAsInProcess(const QString& path)
{
    CocoaContext context;
    NSLog("markAsInProcess %s", qUtf8Printable(path));
    // Package keys already in the marker are kept, so an image taken up again can hold
    // "wrotePkg01" and "inProcess" together.
    return writeMarker("markAsInProcess", path, false,
                       [](PlistValue& dictionary) { dictionary.insert(kInProcessKey, PlistValue::Boolean(true)); });
}

bool updateProcessFile(short package, const QString& path)
{
    CocoaContext context;
    NSLog("updateProcessFile %d %s", package, qUtf8Printable(path));
    // Both changes go out in a single write, so no saved marker has lost "inProcess" without also
    // having gained the package key.
    return writeMarker("updateProcessFile", path, true, [package](PlistValue& dictionary) {
        dictionary.insert(packageKey(package), PlistValue::Boolean(true));
        dictionary.remove(kInProcessKey);
    });
}

bool processedPhotoFile(short package, const QString& path)
{
    CocoaContext context;
    const QString marker = markerPathFor(path);
    const PlistValue dictionary = readMarker(marker);
    // "inProcess" carries no package number, so an image being worked on for one package answers
    // true here for every other package too.
    const bool processed = dictionary.contains(packageKey(package)) || dictionary.contains(kInProcessKey);
    NSLog("processedPhotoFile %s: %s", qUtf8Printable(marker), processed ? "processed or in process" : "not processed");
    return processed;
}

bool processedPhotoFileOnly(short package, const QString& path)
{
    CocoaContext context;
    const QString marker = markerPathFor(path);
    const bool processed = readMarker(marker).contains(packageKey(package));
    NSLog("processedPhotoFileOnly %s: %s", qUtf8Printable(marker), processed ? "processed" : "not processed");
    return processed;
}

void unmarkFileIfInProcessButNotComposed(const FSSpec& image)
{
    CocoaContext context;
    const QString path = FSSpecToNSStringPath(image);
    if (path.isNull())
        return;
    const QString marker = markerPathFor(path);
    if (!readMarker(marker).contains(kInProcessKey))
        return;
    NSLog("unmarkFileIfInProcessButNotComposed: %s was in process and is unmarked", qUtf8Printable(path));
    // The whole file goes, not just the key. An image that also had "wrotePkg01" therefore counts
    // as unprocessed for package 1 afterwards.
    if (!QFile::remove(marker))
        NSLog("unmarkFileIfInProcessButNotComposed: %s could not be deleted", qUtf8Printable(marker));
}

short getAllUnprocessedFilesInFolder(const FSSpec& folder)
{
    // Item form names the folder; folder-id form (no name) gives its own id.
    const long dirID = folder.name[0] ? GetFolderDirID(folder) : folder.parID;
    long count = 0;
    if (getFolderItemCount(folder.vRefNum, dirID, count) != noErr)
        return 0;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TMyProgressIndicator* progress = gProgressIndicator ? gProgressIndicator : getTMyProgressIndicator();
    // Item indexes start at 1. An item that cannot be read is passed over and the scan goes on
    // with the next.
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, dirID, index, item, true) != noErr)
            continue;
        if (!item.isFolder && !item.isInvisible) {
            TFile* file = makeFileInFolder(folder.vRefNum, dirID, item.name);
            // The file belongs to this function until AddFileToList takes it; on the other path it
            // is deleted below. Without a handler the loop still runs but adds nothing.
            if (file && handler && !processedPhotoFileOnly(1, FSSpecToNSStringPath(file->GetFileSpec()))) {
                handler->AddFileToList(file); // the handler keeps or frees it
                progress->SetValue1(handler->GetNumberOfFiles());
            } else {
                delete file;
            }
        }
        // Cancelling only stops the scan: files already handed to the handler stay in its list.
        if (progress->Continue(0))
            return kUnprocessedFilesCancelled;
    }
    return 0;
}

short computeCurrentDaysFolderString(short hours, short minutes, short& month, short& day, short& year)
{
    // With 3:00 the shift is 10800 seconds, so 1:30 on 5 March becomes 22:30 on 4 March and the
    // day returned is 4. These are elapsed seconds, so on a night when the clocks change the
    // result can lie an hour off the clock reading.
    const long shift = long(hours) * 3600 + long(minutes) * 60;
    const std::time_t moment = CurrentWallTime() - shift;
    std::tm local {};
    localtime_r(&moment, &local);
    // The C library counts months from 0 and years from 1900: tm_mon 2 is March and gives 3,
    // tm_year 124 gives 2024.
    month = short(local.tm_mon + 1);
    day = short(local.tm_mday);
    year = short(local.tm_year + 1900);
    char text[64];
    StrftimeC(text, sizeof text, "%A, %B %-d", &local);
    NSLog("computeCurrentDaysFolderString: %d:%02d before now is %s", hours, minutes, text);
    return 1;
}
