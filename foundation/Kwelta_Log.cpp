/*
 * Formats log lines and sends them to the standard error stream, to a memory buffer or to a log
 * file, and moves a grown log file into an older one. Every line passes through logLevel, which
 * drops it unless standard-error logging is on or a file is open. The shared state sits in one
 * LogState guarded by gMutex, and a null logString marks the switch from buffer to file.
 * setLogFile makes that switch: it rolls the old contents away, opens the file, writes the
 * buffered lines and then installs the handle. Whether standard-error logging is on at that moment
 * decides if the error stream is redirected, so it should be set beforehand.
 */
#include "foundation/Kwelta_Log.h"

#include "base/AtomicFile.h"
#include "base/MacDates.h"
#include "base/WholeFile.h"
#include "system/NotificationCenter.h"
#include "system/PlistValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

const char* const Kwelta_LogFileDidUpdate = "Kwelta_LogFileDidUpdate";
const char* const Kwelta_LogFileAddedString = "Kwelta_LogFileAddedString";

namespace {

// Lengths here count QString characters, while the roll and old-file limits below count bytes.
constexpr qsizetype kMaxBufferedCharacters = 1000000;
constexpr qsizetype kBufferTrimCharacters = 10000;
constexpr qint64 kRollSize = 1048576;
constexpr std::size_t kMaxOldFileBytes = 10485760;
constexpr mode_t kLogFileMode = 0664;

// The member initialisers are the state of the first use, and resetForTesting returns to it by
// assigning a fresh object.
struct LogState {
    QString applicationName { QString::fromLocal8Bit(program_invocation_short_name) };
    QString logString { QLatin1String("") }; // null once a file is set
    QString logFilePath;
    FILE* logFileHandle { nullptr };
    bool shouldLogAppName { false };
    bool shouldLogToStdErr { false };
    bool shouldNotifyForUpdates { false };
    int seenSignal { 0 };
};

// The class state. Rolling logs through debug while setLogFile holds the
// lock, so the lock is recursive.
std::recursive_mutex gMutex;
// Built on the first call, so logging during another file's static initialisation finds it ready.
// Callers hold gMutex for as long as they use the reference.
LogState& State()
{
    static LogState state;
    return state;
}

// Repeats after a short write and after an interrupting signal; any other failure drops the rest
// of the bytes without a report.
void WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

// The last `maxBytes` bytes of a regular file. 0, or the error (ENOENT for a
// file that is not there).
int ReadTail(const QString& path, std::size_t maxBytes, QByteArray& out)
{
    out.clear();
    int fd = -1;
    std::size_t size = 0;
    const int error = OpenRegularFileForReading(QFile::encodeName(path).toStdString(), SIZE_MAX, fd, size);
    if (error != 0)
        return error;
    // For a file of 12,000,000 bytes and a limit of 10,485,761, reading starts at offset
    // 1,514,239. A shorter file is read from its start.
    const std::size_t want = std::min(size, maxBytes);
    int result = 0;
    if (::lseek(fd, off_t(size - want), SEEK_SET) < 0) {
        result = errno;
    } else {
        out.resize(qsizetype(want));
        std::size_t got = 0;
        result = ReadUpTo(fd, out.data(), want, got);
        // Fewer bytes may arrive than were asked for, for instance when the file shrank meanwhile,
        // so the array is cut to what was read.
        out.resize(qsizetype(got));
    }
    CloseFileDescriptor(fd);
    if (result != 0)
        out.clear();
    return result;
}

QString StandardizedPath(const QString& path)
{
    // Null stays null, which is how setLogFile recognises that no path was given.
    if (path.isNull())
        return {};
    QString expanded = path;
    // Only the user's own "~" is expanded. mid(1) keeps the slash, so "~/x" becomes the home
    // folder followed by "/x", and "~name" is left alone.
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

// The year of the U.S. week (Sunday to Saturday) the day lies in, where the
// week holding 1 January is the year's first.
int WeekBasedYear(const std::tm& local)
{
    const int year = local.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int daysInYear = leap ? 366 : 365;
    // This is the day-of-year index, from 0, of the Saturday that ends the week. If a leap year
    // ends on a Tuesday, its last day has tm_yday 365 and tm_wday 2, giving 369; that is past 365,
    // so the day belongs to the next year.
    const int saturday = local.tm_yday + (6 - local.tm_wday);
    return saturday >= daysInYear ? year + 1 : year;
}

} // namespace

void Kwelta_Log::logLevel(int level, const QString& message)
{
    QString line;
    QString path;
    {
        std::lock_guard lock(gMutex);
        LogState& s = State();
        // Since this returns when neither target is on, the memory buffer fills only while
        // standard-error logging is on and no file is open yet.
        if (!s.shouldLogToStdErr && !s.logFileHandle)
            return;
        QString name;
        const char* tag = "D";
        switch (level) {
        case 0:
            name = QStringLiteral("INFO");
            tag = "I";
            break;
        case 2:
            name = QStringLiteral("DEBUG2: ") + s.applicationName;
            tag = "D2";
            break;
        case 3:
            name = QStringLiteral("ERROR");
            tag = "E";
            break;
        case 4:
            name = QStringLiteral("WARN");
            tag = "W";
            break;
        // Level 1 and unknown levels land here and keep the initial tag "D".
        default:
            name = QStringLiteral("DEBUG: ") + s.applicationName;
            break;
        }
        if (s.shouldLogToStdErr)
            WriteAll(STDERR_FILENO, (name + QStringLiteral(": ") + message + QLatin1Char('\n')).toUtf8());
        if (s.logString.isNull() && !s.logFileHandle)
            return;
        const QString appPart = s.shouldLogAppName ? QLatin1Char(' ') + s.applicationName + QLatin1Char(':') : QString();
        line = QLatin1String(tag) + QLatin1Char(' ') + logDateString() + appPart + QLatin1Char(' ') + message
            + QLatin1Char('\n');
        if (!s.logString.isNull()) {
            // The size is tested before the new line is added, so the buffer may exceed the limit
            // by one line. Cutting 10,000 characters at once spares a removal on each line:
            // 1,000,050 characters shrink to 990,050. The cut can fall inside a line.
            if (s.logString.size() > kMaxBufferedCharacters)
                s.logString.remove(0, kBufferTrimCharacters);
            s.logString += line;
        } else {
            const QByteArray bytes = line.toUtf8();
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), s.logFileHandle);
        }
        if (!s.shouldNotifyForUpdates)
            return;
        // Copied under the lock so that the notification below does not read shared state. It is
        // null for lines buffered before a path is set.
        path = s.logFilePath;
    }
    // This call's own lock has been released here, so the observers' work is not done under it.
    PlistValue info = PlistValue::Dictionary();
    info.insert(QString::fromLatin1(Kwelta_LogFileAddedString), PlistValue(line));
    NSNotificationCenter::defaultCenter().postNotification(QString::fromLatin1(Kwelta_LogFileDidUpdate), path, info);
}

void Kwelta_Log::debug(const QString& message)
{
    // Empty parts are kept: "a\n" logs "a" and then an empty line. The lock is taken afresh for
    // each line, so lines from other threads can fall in between.
    for (const QString& line : message.split(QLatin1Char('\n')))
        logLevel(1, line);
}

void Kwelta_Log::err(const QString& message)
{
    logLevel(3, message);
}

// The process ends even when no target is switched on and the message was dropped.
void Kwelta_Log::fatal(const QString& message)
{
    logLevel(3, message);
    int status = 1;
    {
        std::lock_guard lock(gMutex);
        // _exit does not flush stdio streams, so the file has to be flushed here.
        if (State().logFileHandle)
            std::fflush(State().logFileHandle);
        if (State().seenSignal != 0)
            status = State().seenSignal;
    }
    // The line is written; nothing else of the process is run (no exit
    // handlers, which might wait on the thread that called this).
    _exit(status);
}

// 20 bytes give two rows, at offsets 00000000 and 00000010, the second with twelve blank cells.
// Empty data logs nothing.
void Kwelta_Log::logData(const QByteArray& data)
{
    static const char hex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    for (qsizetype offset = 0; offset < size; offset += 16) {
        QString line = QStringLiteral("%1  ").arg(qulonglong(offset), 8, 16, QLatin1Char('0'));
        QString text;
        for (int i = 0; i < 16; ++i) {
            if (offset + i < size) {
                const unsigned char b = bytes[offset + i];
                line += QLatin1Char(hex[b >> 4]);
                line += QLatin1Char(hex[b & 15]);
                line += QLatin1Char(' ');
                if (b == '%')
                    text += QStringLiteral("%%");
                else if (b >= 0x20 && b <= 0x7E)
                    text += QLatin1Char(char(b));
                else
                    text += QLatin1Char('.');
            } else {
                // A blank cell is as wide as two digits and a space, which keeps the text column
                // of a short last row aligned.
                line += QStringLiteral("   ");
            }
            if (i == 7)
                line += QLatin1Char(' ');
        }
        debug(line + QStringLiteral(" |") + text + QLatin1Char('|'));
    }
}

bool Kwelta_Log::setLogFile(const QString& path)
{
    std::lock_guard lock(gMutex);
    LogState& s = State();
    s.logFilePath = StandardizedPath(path);
    // Rolling comes before the open, so on a first call its own debug lines find no file: they go
    // to the buffer if standard-error logging is on and are dropped otherwise.
    if (!s.logFilePath.isNull())
        rollLogFileIfNecessary(s.logFilePath);
    if (s.logFileHandle || path.isNull())
        return false;
    // Append mode sends each write to the current end of the file, so lines from this stream and
    // from the redirected error stream do not overwrite each other.
    FILE* file = std::fopen(QFile::encodeName(s.logFilePath).constData(), "ae");
    if (!file) {
        const int error = errno;
        debug(QStringLiteral("Failed to open log file at %1; error %2 \"%3\"")
                  .arg(s.logFilePath, QString::number(error), QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    ::fchmod(fileno(file), kLogFileMode);
    // The buffer is written before the handle is installed, so older lines precede newer ones. The
    // lock is held throughout, and no other thread can log in between.
    const QByteArray buffered = s.logString.toUtf8();
    std::fwrite(buffered.constData(), 1, std::size_t(buffered.size()), file);
    std::fflush(file);
    // Null, not merely empty: logLevel tests isNull to choose between buffer and file.
    s.logString = QString();
    std::setvbuf(file, nullptr, _IONBF, 0);
    // The redirection below is skipped while standard-error logging is on; otherwise logLevel
    // would put each message into the file twice, once through each stream.
    s.logFileHandle = file;
    // Everything else the process writes to the standard error stream lands
    // in the log too.
    if (!s.shouldLogToStdErr)
        ::dup2(fileno(file), STDERR_FILENO);
    return true;
}

void Kwelta_Log::rollLogFileIfNecessary(const QString& path)
{
    rollLogFile(path, QString(), kRollSize);
}

void Kwelta_Log::rollLogFile(const QString& path, const QString& oldPath, qint64 size)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info {};
    // A missing file counts as nothing to roll. A file of exactly `size` bytes is rolled.
    if (path.isEmpty() || ::stat(nativePath.constData(), &info) != 0 || info.st_size < size)
        return;
    debug(QStringLiteral("Rolling log file."));

    QString oldFile = oldPath;
    // "/tmp/trace.txt" gives "/tmp/trace_old.txt", and "/tmp/trace", having no suffix, gives
    // "/tmp/trace_old.log".
    if (oldFile.isNull()) {
        const QString suffix = QFileInfo(path).suffix();
        const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
        oldFile = stem + QStringLiteral("_old.") + (suffix.isEmpty() ? QStringLiteral("log") : suffix);
    }

    // Only the newest bytes can stay, so only they are read: the log's own
    // last 10 MB and before them as much of the old file as still fits.
    QByteArray log;
    QByteArray old;
    // One byte beyond the limit is requested: it shows that more exists than fits, and lets the
    // trimming below see whether the kept part begins right after a line break.
    int error = ReadTail(path, kMaxOldFileBytes + 1, log);
    if (error == 0 && std::size_t(log.size()) <= kMaxOldFileBytes) {
        // With a log of 2,000,000 bytes, up to 8,485,761 bytes are taken from the end of the old
        // file.
        error = ReadTail(oldFile, kMaxOldFileBytes + 1 - std::size_t(log.size()), old);
        // Any other read error leaves `written` false, so an old file that exists but cannot be
        // read is not replaced.
        if (error == ENOENT)
            error = 0; // no old file yet
    }
    bool written = false;
    if (error == 0) {
        QByteArray combined = old + log;
        if (combined.size() > qsizetype(kMaxOldFileBytes)) {
            // Keep what follows the first line break at or after (length -
            // 10,485,760 - 1): the newest lines, from a line start.
            const qsizetype from = std::max<qsizetype>(0, combined.size() - qsizetype(kMaxOldFileBytes) - 1);
            // If the byte at `from` is itself a line break, the full 10,485,760 bytes after it
            // stay; otherwise the partial first line goes too.
            const qsizetype lineBreak = combined.indexOf('\n', from);
            combined = lineBreak < 0 ? QByteArray() : combined.mid(lineBreak + 1);
        }
        written = WriteFileAtomically(QFile::encodeName(oldFile).toStdString(), combined.constData(),
                                      std::size_t(combined.size()), kLogFileMode);
    }
    if (!written) {
        // The log keeps its lines until they are safely in the old file.
        debug(QStringLiteral("Error writing old log file to %1").arg(oldFile));
        return;
    }
    debug(QStringLiteral("Rolled previous log file into %1").arg(oldFile));
    // Truncating in place keeps the same file, so descriptors already open on it in append mode
    // continue at its new end.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        debug(QStringLiteral("Starting new log file at %1").arg(path));
    }
}

void Kwelta_Log::setShouldNotifyForLogUpdates(bool state)
{
    std::lock_guard lock(gMutex);
    State().shouldNotifyForUpdates = state;
}

// This only affects later lines and later setLogFile calls; it does not undo a redirection already
// made.
void Kwelta_Log::setShouldLogToStdErr(bool state)
{
    std::lock_guard lock(gMutex);
    State().shouldLogToStdErr = state;
}

void Kwelta_Log::setShouldLogAppName(bool state)
{
    std::lock_guard lock(gMutex);
    State().shouldLogAppName = state;
}

// The name shows in the level 1 and level 2 prefixes on standard error, and in file lines when
// shouldLogAppName is set.
void Kwelta_Log::setApplicationName(const QString& name)
{
    std::lock_guard lock(gMutex);
    State().applicationName = name;
}

QString Kwelta_Log::logDateString()
{
    const std::int64_t ms = CurrentWallTimeMilliseconds();
    // Rounds down for times before the epoch as well, so the milliseconds stay within 0 to 999:
    // -1500 ms gives -2 s and 500 ms.
    const std::int64_t secondsPart = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const int millis = int(ms - secondsPart * 1000);
    const std::time_t seconds = std::time_t(secondsPart);
    std::tm local {};
    if (!localtime_r(&seconds, &local))
        return QStringLiteral("[]");
    // Minutes east of UTC. The sign is printed separately, so -12600 seconds become -210 minutes
    // and then "-0330".
    const long offset = local.tm_gmtoff / 60;
    const long absOffset = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "[%04d/%02d/%02d %02d:%02d:%02d.%03d %c%02ld%02ld]", WeekBasedYear(local),
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return QString::fromLatin1(text);
}

bool Kwelta_Log::validateEmailAddress(const QString& address)
{
    debug(QStringLiteral("Passed emailAddress=[%1] with length=[%2]...").arg(address, QString::number(address.size())));
    // The widely published lower-case form of the RFC 5322 address pattern.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "|\"(?:[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f\\x21\\x23-\\x5b\\x5d-\\x7f]|\\\\[\\x01-\\x09\\x0b\\x0c\\x0e-\\x7f])*\")"
        "@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?"
        "|\\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?"
        "|[a-z0-9-]*[a-z0-9]:(?:[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f\\x21-\\x5a\\x53-\\x7f]|\\\\[\\x01-\\x09\\x0b\\x0c\\x0e-\\x7f])+)\\])\\z"));
    // The pattern lists only lower-case letters, hence the conversion. Its \A and \z anchors
    // demand that the whole text match, so a trailing line break is refused.
    return pattern.match(address.toLower()).hasMatch();
}

QString Kwelta_Log::safeTempFile(int* descriptor)
{
    // The class name is required: this class's own safeTempFile hides the base overload that takes
    // a reporter.
    return Kwelta_Base::safeTempFile(descriptor, [](const QString& text) { debug(text); });
}

void Kwelta_Log::resetForTesting()
{
    std::lock_guard lock(gMutex);
    LogState& s = State();
    if (s.logFileHandle)
        std::fclose(s.logFileHandle);
    // The handle has to be closed before this assignment, which overwrites the only pointer to it.
    s = LogState();
}
