/*
 * Gathers facts about the machine for log headers, resolves standard folders, creates temporary
 * files and fades windows out. The system facts come from sysinfo, uname, sysconf and small text
 * files, and a failed read falls back to a default, so the startup text can still be composed.
 * That text is layered: startupInfo wraps systemVersionInfo, which draws on vmStats and
 * hostModelAndArch, and nothing is cached between calls. A fade keeps its state in a timer owned
 * by the application object, so it must be started on that object's thread and needs a running
 * event loop.
 */
#include "foundation/Kwelta_Base.h"

#include "framework/Window.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QString AbbreviateHome(const QString& path)
{
    const QString home = QDir::homePath();
    // With "/" as home, nearly every absolute path would count as inside it, so such paths stay
    // unabbreviated.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps a sibling such as /home/annex from matching the home /home/ann. For
    // /home/ann/Docs, mid(9) leaves "/Docs" and the result is "~/Docs".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

unsigned long long PageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    // The fallback also keeps the divisor in vmStats from being zero or negative.
    return size > 0 ? static_cast<unsigned long long>(size) : 4096;
}

// First line of a small system file, or "".
QString ReadFirstLine(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine(4096)).trimmed();
}

// PRETTY_NAME of os-release, and the kernel release.
QString OperatingSystemVersion()
{
    QString name;
    // The second path is tried when the first cannot be opened or yields no name.
    for (const char* path : { "/etc/os-release", "/usr/lib/os-release" }) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
            if (line.startsWith(QLatin1String("PRETTY_NAME="))) {
                // 12 is the length of "PRETTY_NAME=". Quotes are removed only as a matching pair;
                // the size test keeps a lone quote character from counting as both ends.
                name = line.mid(12);
                if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\''))
                    && name.back() == name.front())
                    name = name.mid(1, name.size() - 2);
                break;
            }
        }
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    struct utsname u {};
    if (uname(&u) == 0)
        name += QStringLiteral(" (kernel %1)").arg(QString::fromUtf8(u.release));
    return name;
}

// The toolkit's version as one number: 6.4.2 is 604.02.
double ToolkitVersionNumber()
{
    // A missing part reads as an empty string and so as 0: "6.5" gives 605.0.
    const QStringList parts = QString::fromLatin1(qVersion()).split(QLatin1Char('.'));
    const double major = parts.value(0).toDouble();
    const double minor = parts.value(1).toDouble();
    const double patch = parts.value(2).toDouble();
    return major * 100 + minor + patch / 100;
}

} // namespace

QString Kwelta_Base::firstFoundDirectoryType(NSSearchPathDirectory type, unsigned domain)
{
    // 0 and every mask that contains the user bit pass, NSAllDomainsMask included; local plus
    // network (6) gives a null string.
    if (domain != 0 && !(domain & NSUserDomainMask))
        return {};
    QStandardPaths::StandardLocation location;
    switch (type) {
    case NSApplicationSupportDirectory:
        location = QStandardPaths::GenericDataLocation;
        break;
    case NSCachesDirectory:
        location = QStandardPaths::GenericCacheLocation;
        break;
    case NSDocumentDirectory:
        location = QStandardPaths::DocumentsLocation;
        break;
    case NSDesktopDirectory:
        location = QStandardPaths::DesktopLocation;
        break;
    default:
        return {};
    }
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return {};
    return AbbreviateHome(path);
}

QVariantMap Kwelta_Base::vmStats()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {};
    // sysinfo counts memory in blocks of mem_unit bytes; a zero unit is taken as single bytes. The
    // product below is widened first so that it cannot overflow a 32-bit long.
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    const unsigned long long pageSize = PageSize();
    // The division drops a partial page, so freeBytes is a whole number of pages. With 4096-byte
    // pages, 10,000,000 free bytes give 2441 pages, 9,998,336 bytes and 9 MB.
    const unsigned long long freePages = static_cast<unsigned long long>(info.freeram) * unit / pageSize;
    const unsigned long long freeBytes = freePages * pageSize;
    QVariantMap stats;
    stats.insert(QStringLiteral("freePages"), freePages);
    stats.insert(QStringLiteral("freeBytes"), freeBytes);
    stats.insert(QStringLiteral("freeMB"), freeBytes >> 20);
    return stats;
}

QString Kwelta_Base::hostModelAndArch()
{
    QString model = ReadFirstLine("/sys/class/dmi/id/product_name");
    if (model.isEmpty())
        model = QStringLiteral("Linux");
    struct utsname u {};
    const QString machine = uname(&u) == 0 ? QString::fromUtf8(u.machine) : QStringLiteral("unknown");
    return model + QStringLiteral(" (%1)").arg(machine);
}

QString Kwelta_Base::safeTempFile(int* descriptor)
{
    // The text is passed as an argument to "%s", so a percent sign in a path is not read as a
    // format.
    return safeTempFile(descriptor, [](const QString& text) { NSLog("%s", qUtf8Printable(text)); });
}

QString Kwelta_Base::safeTempFile(int* descriptor, const std::function<void(const QString&)>& report)
{
    QString dir = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp");
    // Stopping at one character preserves the root folder "/", and the template below then adds no
    // second slash to it.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString templatePath = (dir == QLatin1String("/") ? dir : dir + QLatin1Char('/')) + QStringLiteral("XXXXXXXXXXXXXXXX");

    // mkstemp writes the chosen name into this array, so the path returned at the end is decoded
    // from it and not from templatePath.
    QByteArray path = QFile::encodeName(templatePath);
    const int fd = mkstemp(path.data()); // exclusive creation, mode 0600
    if (fd < 0) {
        // errno is saved first because building the message may change it.
        const int error = errno;
        report(QStringLiteral("ERROR: failed to create temporary file %1 (Error %2: %3)")
                   .arg(templatePath, QString::number(error), QString::fromLocal8Bit(std::strerror(error))));
        if (descriptor)
            *descriptor = -1;
        return {};
    }
    if (descriptor)
        *descriptor = fd;
    else
        close(fd);
    return QFile::decodeName(path);
}

QString Kwelta_Base::systemVersionInfo()
{
    // Totals that cannot be read are printed as 0.
    unsigned long long totalMB = 0;
    unsigned cpus = 0;
    struct sysinfo info {};
    if (sysinfo(&info) == 0)
        totalMB = (static_cast<unsigned long long>(info.totalram) * (info.mem_unit ? info.mem_unit : 1)) >> 20;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0)
        cpus = static_cast<unsigned>(online);
    // When vmStats returns an empty map, the missing key converts to 0.
    const long long freeMB = vmStats().value(QStringLiteral("freeMB")).toLongLong();

    const char* byteOrder = std::endian::native == std::endian::little ? "LittleEndian"
        : std::endian::native == std::endian::big                       ? "BigEndian"
                                                                        : "Unknown";
    // The temporary strings behind the qUtf8Printable pointers live until this full expression
    // ends, which is long enough for asprintf to copy them.
    return QString::asprintf("Mac OS X %s foundation (%.3f);\n%lluMB (%lldMB free); %u CPU; %s (%d-bit); %s",
                             qUtf8Printable(OperatingSystemVersion()), ToolkitVersionNumber(), totalMB, freeMB, cpus,
                             byteOrder, static_cast<int>(sizeof(void*) * 8), qUtf8Printable(hostModelAndArch()));
}

QString Kwelta_Base::startupInfo()
{
    return QString(80, QLatin1Char('^')) + QLatin1Char('\n') + QString::fromLocal8Bit(program_invocation_short_name)
        + QStringLiteral(" starting up") + QLatin1Char('\n') + systemVersionInfo();
}

// ---- Fading windows out ----------------------------------------------------------

bool windowShouldCancelFadeAway(TWindow*)
{
    return false;
}

void fadeAway(TWindow* window, double duration, FadeAwayDelegate shouldCancel)
{
    // The negated comparison also turns away a NaN duration.
    if (!window || !(duration > 0) || !QCoreApplication::instance())
        return;
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the deadline unaffected by changes to the system time.
    const Clock::time_point endDate
        = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, window, endDate, shouldCancel] {
        // deleteLater is needed because the timer is still emitting the signal that runs this
        // lambda.
        auto stop = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        // The captured pointer may refer to a window already freed, so it is only compared with
        // the live list until it has been found there.
        const std::vector<TWindow*> windows = GetWindowList();
        if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
            stop(); // closed meanwhile
            return;
        }
        // The new alpha is worked out before the delegate is asked but applied only afterwards, so
        // a cancelled step changes nothing.
        double alpha = std::max(0.0, window->GetAlpha() - 0.1);
        // Ten steps of 0.1 reach 0, not a rounding residue above it.
        if (alpha < 1e-6)
            alpha = 0;
        const bool cancel = shouldCancel ? shouldCancel(window) : windowShouldCancelFadeAway(window);
        if (cancel) {
            stop();
            return;
        }
        // Either limit ends the fade. With a duration of 0.2 s and a starting alpha of 1, the
        // window closes around the fourth step, with alpha still near 0.7.
        if (alpha > 0 && Clock::now() < endDate) {
            window->SetAlpha(alpha);
            return;
        }
        // Stopping before Close means no further step can start while the window is closing.
        stop();
        window->Close();
    });
    timer->start();
}
