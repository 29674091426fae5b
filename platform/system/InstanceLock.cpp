#include "system/InstanceLock.h"

#include "system/Log.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace {

// The lock this process holds, with its path. Kept until the process ends.
std::unique_ptr<QLockFile> gHeldLock;
QString gHeldPath;

QString runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime)))
        return QString::fromLocal8Bit(runtime);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

bool AcquireInstanceLock(const QString& name)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) {
        NSLog("No runtime folder for the instance lock");
        return false;
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    if (gHeldLock && gHeldPath == path)
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            NSLog("The instance lock %s cannot be made (error %d)", qUtf8Printable(path), int(lock->error()));
        return false;
    }
    gHeldLock = std::move(lock);
    gHeldPath = path;
    return true;
}
