/*
 * Sends the process's standard error stream to a dated file, writes a header there and prunes old
 * files from the same folder. setupLogFile fills the shared globals first, because the application
 * name both begins the day's file name and later selects what may be deleted. deleteLogsForDaysOld
 * turns an age into a cut-off date and passes it as an option to deleteOldLogsWithOptions, which
 * collects paths and lets deleteItem judge each one. Dates are compared as seconds since 2001,
 * while the clock and the formatting helpers work in Unix seconds. Lines from NSLog and debug
 * share the redirected stream.
 */
#include "foundation/QVLogFileManager.h"

#include "foundation/FileAttributes.h"

#include "base/MacDates.h"
#include "files/Folders.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

QString gLogPath;
const QString gLogExtension = QStringLiteral("log");
const QString gDefaultLogBaseName = QStringLiteral("VorlLogFile");
// Empty until getApplicationName has run; a deletion pass that is given no baseName stops while
// this is empty.
QString gApplicationName;
QString gCopyrightVersion;
// When set, this is stderr itself and not a separately opened stream, so closing it would close
// the process's standard error.
FILE* gLogFileHandle = nullptr;

namespace {

// Seconds from 1 January 1970 to 1 January 2001, the epoch of stored dates.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
constexpr double kSecondsPerDay = 86400.0;

const char* const kEqualsLine = "===========================================================";

// The application's own log folder in the user's state folder.
QString logFolderPath()
{
    return QString::fromStdString(StandardFolderPath(kLogsFolderType)) + QStringLiteral("/Vorl");
}

// Only the user's own home is expanded: "~/logs" keeps its slash through mid(1) and becomes home +
// "/logs", while "~name/logs" comes back unchanged.
QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// The same scale as itemIsEarlierThan uses, so cut-off dates built from this value can be compared
// with file dates directly.
double nowSince2001()
{
    return static_cast<double>(CurrentWallTime()) - kSecondsFrom1970To2001;
}

std::tm localTime(std::time_t t)
{
    // localtime_r fills a caller-owned structure; localtime's shared static one would not do,
    // since several threads may be stamping log lines at once.
    std::tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

// The year of the week (Sunday to Saturday) that holds the date, the week of
// 1 January counting as the first of its year.
int weekBasedYear(const std::tm& tm)
{
    const int year = tm.tm_year + 1900;
    // 6 - tm_wday is the number of days left until Saturday. Sunday 29 December 2024 gives 29 + 6
    // = 35, past 31, so its week holds 1 January and the year is 2025; Saturday 28 December gives
    // 28 and stays in 2024. January dates need no correction, because the week of 1 January
    // already belongs to the new year.
    if (tm.tm_mon == 11 && tm.tm_mday + (6 - tm.tm_wday) > 31)
        return year + 1;
    return year;
}

QString dateText(std::time_t t)
{
    const std::tm tm = localTime(t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return QString::fromLatin1(text);
}

// The system's VERSION_ID from os-release, without its quotes; "" when none.
QString osReleaseVersion()
{
    // The second path is tried only when the first cannot be opened. A file that opens but has no
    // VERSION_ID line ends the search with a null string.
    for (const char* path : { "/etc/os-release", "/usr/lib/os-release" }) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
        for (const QByteArray& line : lines) {
            if (!line.startsWith("VERSION_ID="))
                continue;
            QByteArray value = line.mid(int(std::strlen("VERSION_ID="))).trimmed();
            // Strips one matching pair of quotes, so "24.04" in double quotes becomes 24.04. The
            // size test keeps a lone quote character from being taken as both ends of a pair.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return QString::fromUtf8(value);
        }
        return QString();
    }
    return QString();
}

QString systemVersionLine()
{
    const QString version = osReleaseVersion();
    if (version.isEmpty())
        return QStringLiteral("runShellScript2 failed to get Mac OS version???");
    // The version tool's answer ends with its line end.
    return QStringLiteral("Mac OS: v") + version + QLatin1Char('\n');
}

// The folder and any missing parents: the state folder itself as the XDG
// base folders are made (0700), the log folder 0755. No existing folder's
// permissions are changed.
bool makeLogFolder(const QString& folder)
{
    // stat follows symbolic links, so a link that leads to a folder counts as a folder and is used
    // as it stands.
    auto isFolder = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    const std::string base = StandardFolderPath(kLogsFolderType);
    const std::string path = folder.toStdString();
    std::error_code ec;
    if (!isFolder(base)) {
        // create_directories leaves the mode to the umask, hence the chmod after it. Only the last
        // folder of the path is narrowed; parents created on the way keep their default mode.
        fs::create_directories(base, ec);
        if (!ec)
            ::chmod(base.c_str(), 0700);
    }
    if (!ec && !isFolder(path)) {
        // Another process may create the folder between the check and mkdir, so EEXIST is not
        // treated as an error here.
        if (::mkdir(path.c_str(), 0755) == 0)
            ::chmod(path.c_str(), 0755); // whatever the umask
        else if (errno != EEXIST)
            ec = std::error_code(errno, std::generic_category());
    }
    if (ec) {
        NSLog("createDirectoryAtPath returned error: %s", ec.message().c_str());
        return false;
    }
    // Checked again because EEXIST also arises when something other than a folder has that name;
    // in that case the answer is false.
    return isFolder(path);
}

// Points the standard error stream at the file, in append mode. The file is
// opened first, so that a file that cannot be opened leaves the stream as it
// was (standard error is never left closed, where the next file opened by the
// process would take its place and receive the log).
FILE* redirectStandardError(const QString& path)
{
    // O_APPEND puts every write at the current end, so a second start on the same working day
    // continues the file. O_CLOEXEC covers only this temporary descriptor; the copy that dup2
    // makes stays open in child processes, whose error output therefore reaches the log too.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    // Anything still buffered belongs to the old destination and has to leave before the
    // descriptor changes underneath the stream.
    std::fflush(stderr);
    const bool moved = ::dup2(fd, STDERR_FILENO) == STDERR_FILENO;
    ::close(fd);
    return moved ? stderr : nullptr;
}

// False when the options are not a dictionary or the key has no value, so callers need to name
// only the switches they want on.
bool boolOption(const PlistValue& options, const char* key)
{
    const PlistValue value = options.isDictionary() ? options.value(QString::fromLatin1(key)) : PlistValue();
    return !value.isNull() && value.toBool();
}

} // namespace

int myFPrintf(void* /*stream*/, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
    return 1;
}

int myPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
    return 1;
}

QString computeCurrentDaysFolderString2(short hours, short minutes)
{
    // Moving the clock back moves the day boundary: with 3 hours, 02:30 on 5 May becomes 23:30 on
    // 4 May and yields the date of the 4th, while 03:00 yields the 5th.
    return dateText(CurrentWallTime() - (std::time_t(hours) * 3600 + std::time_t(minutes) * 60));
}

QString runShellScript2(const QString& path, const std::optional<QStringList>& arguments)
{
    // Only a null string is refused here; an empty but non-null path goes on to RunProcess.
    if (path.isNull()) {
        NSLog("\n\nrunShellScript2 FAILED => scriptName==nil!\n\n");
        return QString();
    }
    std::vector<std::string> argv;
    // A missing list and an empty list both run the tool without arguments; they differ only in
    // this log line.
    if (!arguments)
        NSLog("runShellScript2 => NO param");
    else
        for (const QString& a : *arguments)
            argv.push_back(a.toStdString());
    std::string output;
    const int status = RunProcess(path.toStdString(), argv, &output);
    if (status != 0)
        NSLog("runShellScript2 Task failed.");
    // A negative status yields null only if nothing was captured. A tool that succeeds silently
    // yields an empty, non-null string, so callers can tell the two apart with isNull.
    if (status < 0 && output.empty())
        return QString();
    return QString::fromUtf8(output.data(), qsizetype(output.size()));
}

bool itemIsEarlierThan(const QString& path, double date, const QString& key)
{
    struct statx st {};
    // statx is used because the traditional stat structure has no creation time; stx_mask then
    // tells whether the file system supplied one.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_MTIME | STATX_BTIME, &st) != 0) {
        NSLog("itemIsEarlierThan -> file may NOT exist anymore?????");
        return false;
    }
    auto since2001 = [](const struct statx_timestamp& ts) {
        return double(ts.tv_sec) - kSecondsFrom1970To2001 + double(ts.tv_nsec) / 1e9;
    };
    // The modification date is the starting value and is replaced further down only when a real
    // creation date was asked for and found.
    double itemDate = since2001(st.stx_mtime);
    if (!key.isNull() && key.compare(NSFileCreationDate, Qt::CaseInsensitive) == 0) {
        // A file system that keeps no creation date answers none; the Mac's
        // own "no date" values are 1904-01-01 and 1970-01-01.
        const double created = (st.stx_mask & STATX_BTIME) ? since2001(st.stx_btime) : -kSecondsFrom1970To2001;
        // 1 January 1904 on the 2001 scale: 2082844800 seconds from 1904 to 1970 plus 978307200
        // from 1970 to 2001, negated.
        constexpr double k1904 = -3061152000.0;
        if (created == k1904)
            NSLog("Inside itemIsEarlierThan => fileCreationDate isEqualToDate zeroDate: [%s]", "1904-01-01 00:00:00 +0000");
        else if (created == -kSecondsFrom1970To2001)
            NSLog("Inside itemIsEarlierThan => fileCreationDate isEqualToDate zeroDate2: [%s]", "1970-01-01 00:00:00 +0000");
        else
            itemDate = created;
    }
    // Strictly earlier: an item dated exactly at the limit is kept.
    return itemDate < date;
}

bool QVLogFileManager::setupLogFile()
{
    // Both are called for the globals they fill, not for their results; the file name and the
    // header below read those globals.
    getCopyrightInfo();
    getApplicationName();

    gLogPath = logFolderPath();
    // On this early return gLogFileHandle has not been set, so debug stays silent while NSLog
    // carries on with the old stream.
    if (!makeLogFolder(gLogPath))
        return true;

    const QString baseName = gApplicationName.isEmpty() ? gDefaultLogBaseName : gApplicationName;
    // For an application named Vorl, a start at 02:30 on 5 May 2024 gives Vorl_2024-05-04.log. The
    // name must come first, because deleteItem recognises log files by that prefix.
    const QString filePath = gLogPath + QLatin1Char('/') + baseName + QLatin1Char('_')
        + computeCurrentDaysFolderString2(3, 0) + QLatin1Char('.') + gLogExtension;
    // Has to precede the header lines, which reach the file only through the redirected stream.
    gLogFileHandle = redirectStandardError(filePath);

    NSLog("%s", kEqualsLine);
    NSLog("%s", qUtf8Printable(hostModelAndArch()));
    NSLog("%s", qUtf8Printable(systemVersionLine()));
    NSLog("%s => %s", qUtf8Printable(gApplicationName), qUtf8Printable(gCopyrightVersion));
    NSLog("%s", kEqualsLine);
    return true;
}

void QVLogFileManager::deleteLogsForDaysOld(double days)
{
    NSLog("Checking for Old Log Files to Delete...for daysOld = %f", days);
    // Limits the age after the requested value has been logged: 0 becomes 1 and 365 becomes 90, so
    // files changed within the last day survive whatever the caller passes.
    if (days < 1.0)
        days = 1.0;
    if (days > 90.0)
        days = 90.0;
    const double cutOff = nowSince2001() - days * kSecondsPerDay;
    NSLog("lastDateToDeleteFrom = %s",
          qUtf8Printable(dateText(std::time_t(cutOff + kSecondsFrom1970To2001))));
    // sourcePath and baseName are left out on purpose of their defaults: the pass then uses the
    // log folder and gApplicationName.
    PlistValue options = PlistValue::Dictionary();
    options.insert(QStringLiteral("deleteSubDirectory"), PlistValue::Boolean(true));
    options.insert(QStringLiteral("deleteImmediately"), PlistValue::Boolean(true));
    options.insert(QStringLiteral("beforeDate"), PlistValue::Date(cutOff));
    deleteOldLogsWithOptions(options);
    NSLog("Checking for Old Log Files to Delete...Done.");
}

void QVLogFileManager::deleteOldLogsWithOptions(const PlistValue& options)
{
    NSLog("Inside %s->[%s] ", "QVLogFileManager", "deleteOldLogsWithOptions:");
    const bool subDirectories = boolOption(options, "deleteSubDirectory");
    const bool immediately = boolOption(options, "deleteImmediately");
    auto option = [&](const char* key) {
        return options.isDictionary() ? options.value(QString::fromLatin1(key)) : PlistValue();
    };
    QString sourcePath = option("sourcePath").toString();
    // An empty path falls back to the log folder, whereas below only a null baseName is replaced.
    // A baseName given as an empty string stays empty and stops the pass.
    if (sourcePath.isEmpty())
        sourcePath = logFolderPath();
    QString baseName = option("baseName").toString();
    if (baseName.isNull())
        baseName = gApplicationName;
    const PlistValue beforeValue = option("beforeDate");
    const double beforeDate = beforeValue.isNull() ? nowSince2001() - 3 * kSecondsPerDay : beforeValue.toDate();
    NSLog("source path equals %s", qUtf8Printable(sourcePath));
    NSLog("Inside %s->[%s] ==> Passed SourcePath: [%s]", "QVLogFileManager", "deleteOldLogsWithOptions:",
          qUtf8Printable(sourcePath));

    // An empty name would match every file of the folder.
    if (baseName.isEmpty()) {
        debug(QStringLiteral("deleteOldLogsWithOptions: no base name, nothing deleted"));
        return;
    }

    const std::string folder = expandTilde(sourcePath).toStdString();
    std::error_code ec;
    // The paths are gathered before anything is deleted, so that unlinking cannot disturb a
    // directory walk in progress. If an error ends the walk early, the items found until then are
    // still processed.
    std::vector<QString> items;
    if (subDirectories) {
        // Symbolic links to folders are not followed.
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            items.push_back(QFile::decodeName(it->path().c_str()));
    } else {
        // Numbers the entries in the debug listing only; the recursive walk writes no such
        // listing.
        int index = 0;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            items.push_back(QFile::decodeName(it->path().c_str()));
            debug(QStringLiteral("%1: %2").arg(index++).arg(QFile::decodeName(it->path().filename().c_str())));
        }
    }
    for (const QString& item : items)
        deleteItem(item, beforeDate, baseName, immediately);
}

void QVLogFileManager::deleteItem(const QString& path, double beforeDate, const QString& baseName, bool deleteImmediately)
{
    // Repeated here for direct callers; the absolute paths that the pass supplies come through
    // unchanged.
    const QString expanded = expandTilde(path);
    const std::string native = QFile::encodeName(expanded).toStdString();
    std::error_code ec;
    // exists follows symbolic links, so a link whose target is gone is reported as missing and
    // left alone.
    if (!fs::exists(native, ec)) {
        NSLog("testDirectory=> curItem does NOT exist: %s\n", qUtf8Printable(expanded));
        return;
    }
    if (fs::is_directory(native, ec))
        return;
    const QString name = QFileInfo(expanded).fileName();
    // Only the start of the name is tested, neither the date in it nor the extension. The empty
    // test matters for direct callers, since every name starts with an empty string.
    if (baseName.isEmpty() || !name.startsWith(baseName, Qt::CaseInsensitive))
        return;
    // Age comes from the last write and not from the date in the file name, so a log still being
    // appended to stays.
    if (!itemIsEarlierThan(expanded, beforeDate, NSFileModificationDate))
        return;
    if (!deleteImmediately) {
        NSLog("Item Moved To Trash: [%s]", qUtf8Printable(name));
        return;
    }
    NSLog("Item DELETED: [%s]", qUtf8Printable(name));
    ::unlink(native.c_str());
}

QString QVLogFileManager::getCopyrightInfo()
{
    const std::string version = GetBundleInfoString("CFBundleShortVersionString");
    // Holds the version string alone, or the fallback sentence; setupLogFile prints it after the
    // application name.
    gCopyrightVersion = version.empty() ? QStringLiteral("The version is unknown.") : QString::fromStdString(version);
    return gCopyrightVersion;
}

QString QVLogFileManager::getApplicationName()
{
    std::string name = GetBundleInfoString("CFBundleExecutable");
    if (name.empty())
        name = GetBundleInfoString("CFBundleDisplayName");
    QString result = name.empty() ? gDefaultLogBaseName : QString::fromStdString(name);
    const qsizetype dot = result.lastIndexOf(QLatin1Char('.'));
    // "Vorl.app" becomes "Vorl" and "My.App.exe" becomes "My.App". A leading dot is kept, as
    // cutting there would leave nothing, and a dot followed by a slash belongs to a folder name
    // rather than an extension.
    if (dot > 0 && result.indexOf(QLatin1Char('/'), dot) < 0)
        result.truncate(dot);
    gApplicationName = result;
    return gApplicationName;
}

QString QVLogFileManager::hostModelAndArch()
{
    QString model;
    QFile product(QStringLiteral("/sys/class/dmi/id/product_name"));
    // The file is provided by the firmware tables and does not exist on every machine, hence the
    // "unknown" fallback; trimmed drops its line end.
    if (product.open(QIODevice::ReadOnly))
        model = QString::fromUtf8(product.read(256)).trimmed();
    if (model.isEmpty())
        model = QStringLiteral("unknown");
    struct utsname names {};
    const QString architecture = ::uname(&names) == 0 ? QString::fromUtf8(names.machine) : QStringLiteral("unknown");
    return model + QStringLiteral(" (") + architecture + QLatin1Char(')');
}

QString QVLogFileManager::logDateString()
{
    const std::time_t now = CurrentWallTime();
    const std::tm tm = localTime(now);
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const long millis = long(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
    char rest[64];
    std::strftime(rest, sizeof rest, "%m/%d %H:%M:%S", &tm);
    char zone[16];
    std::strftime(zone, sizeof zone, "%z", &tm);
    char text[128];
    // The year is put in separately because it may differ from the calendar year in late December:
    // 29 December 2024 prints as 2025/12/29. %03ld pads 7 milliseconds to 007, which keeps the
    // stamps aligned.
    std::snprintf(text, sizeof text, "[%04d/%s.%03ld %s]", weekBasedYear(tm), rest, millis, zone);
    return QString::fromLatin1(text);
}

void QVLogFileManager::debug(const QString& text)
{
    if (!gLogFileHandle)
        return;
    // The whole line is built first and written by one fputs, which holds the stream's lock, so
    // lines from different threads do not mix. fputs also leaves percent signs in the text
    // uninterpreted.
    const QByteArray line = "D " + logDateString().toUtf8() + ' ' + text.toUtf8() + '\n';
    std::fputs(line.constData(), gLogFileHandle);
}
