/*
 * Asks udisks2 over the system bus which file systems are mounted and on what drives, and unmounts
 * or mounts them through it. UnmountVol checks a volume against the mount table, the provider's
 * record and the spared folders before it hands the unmount to the current provider. One mutex
 * guards the provider pointer and the working folder list; the udisks2 provider has its own for
 * the object paths it has unmounted, which MountNewMedia reads so as not to mount them again. The
 * simulated provider does the same work on lists in memory.
 */
#include "VolumeProviders.h"
#include "base/CLocaleText.h"

#include "FilesInternal.h"
#include "Volumes.h"
#include "system/Bundle.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMap>
#include <QSet>
#include <QVariantMap>

#include <cstring>
#include <mutex>
#include <set>

using UDisksInterfaces = QMap<QString, QVariantMap>;
using UDisksObjects = QMap<QDBusObjectPath, UDisksInterfaces>;
// Qt needs these declarations at global scope, outside the namespace below, before the types can
// be registered with D-Bus.
Q_DECLARE_METATYPE(UDisksInterfaces)
Q_DECLARE_METATYPE(UDisksObjects)

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// A byte string property ("ay"), without its terminating NUL.
QByteArray byteString(const QVariant& value)
{
    QByteArray bytes = value.canConvert<QDBusArgument>() ? qdbus_cast<QByteArray>(value) : value.toByteArray();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// udisks2: the file systems of the system bus's disks and their drives.
class UDisks2Provider : public VolumeProvider {
public:
    // Gives one entry per mount point, so a file system mounted twice appears twice and an
    // unmounted one not at all. An unreachable bus gives an empty list.
    std::vector<ProvidedVolume> Volumes() override
    {
        std::vector<ProvidedVolume> out;
        UDisksObjects objects;
        if (!ManagedObjects(objects))
            return out;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            if (!it->contains(kFilesystem) || !it->contains(kBlock))
                continue;
            const QVariant points = it->value(kFilesystem).value(QStringLiteral("MountPoints"));
            const QList<QByteArray> mountPoints = points.canConvert<QDBusArgument>()
                ? qdbus_cast<QList<QByteArray>>(points) : QList<QByteArray>();
            for (const QByteArray& raw : mountPoints) {
                ProvidedVolume v = Describe(objects, it.key(), *it);
                QByteArray point = raw;
                while (point.endsWith('\0'))
                    point.chop(1);
                v.mountPoint = point.toStdString();
                out.push_back(v);
            }
        }
        return out;
    }

    // Blocks for up to 60 seconds while udisks2 works. The path is remembered only after success,
    // so a failed unmount does not keep the media from being mounted later.
    OSErr Unmount(const ProvidedVolume& volume) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromStdString(volume.objectPath), kFilesystem,
                                                           QStringLiteral("Unmount"));
        // The method takes an options map; an empty one asks for the defaults.
        call << QVariantMap();
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 60000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorName().contains(QStringLiteral("DeviceBusy")) ? OSErr(fBsyErr) : OSErr(ioErr);
        // Locked only now, so that the mutex is not held during the slow bus call.
        std::lock_guard lock(fMutex);
        fUnmountedByUs.insert(volume.objectPath);
        return noErr;
    }

    void MountNewMedia() override
    {
        UDisksObjects objects;
        // Returning here also keeps fUnmountedByUs as it was. Going on with an empty object list
        // would forget every path in it.
        if (!ManagedObjects(objects))
            return;
        std::set<std::string> present;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            if (!it->contains(kFilesystem) || !it->contains(kBlock))
                continue;
            const std::string path = it.key().path().toStdString();
            // Noted before the tests below, so that present holds each file system udisks2 lists,
            // mounted or not.
            present.insert(path);
            const QVariantMap block = it->value(kBlock);
            const QVariant points = it->value(kFilesystem).value(QStringLiteral("MountPoints"));
            const bool mounted = points.canConvert<QDBusArgument>() && !qdbus_cast<QList<QByteArray>>(points).isEmpty();
            const ProvidedVolume v = Describe(objects, it.key(), *it);
            // Leaves alone what is already mounted, what is on a fixed or unknown drive, and what
            // udisks2 marks to be ignored.
            if (mounted || !v.removable || block.value(QStringLiteral("HintIgnore")).toBool())
                continue;
            {
                // The inner block releases the mutex before the Mount call, which can block for up
                // to 60 seconds.
                std::lock_guard lock(fMutex);
                if (fUnmountedByUs.count(path))
                    continue;
            }
            QDBusMessage call = QDBusMessage::createMethodCall(kService, it.key().path(), kFilesystem, QStringLiteral("Mount"));
            call << QVariantMap();
            QDBusConnection::systemBus().call(call, QDBus::Block, 60000);
        }
        // Media taken out is mounted again when it comes back.
        std::lock_guard lock(fMutex);
        // Forgets the paths udisks2 no longer lists. erase returns the next iterator, so the loop
        // advances either way.
        for (auto it = fUnmountedByUs.begin(); it != fUnmountedByUs.end();)
            it = present.count(*it) ? std::next(it) : fUnmountedByUs.erase(it);
    }

private:
    // Fetches every udisks2 object with its interfaces and properties in one call, waiting at most
    // 10 seconds. On failure objects is left untouched.
    static bool ManagedObjects(UDisksObjects& objects)
    {
        static std::once_flag registered;
        // The nested map types must be registered before the reply is unpacked; once per process
        // is enough.
        std::call_once(registered, [] {
            qDBusRegisterMetaType<UDisksInterfaces>();
            qDBusRegisterMetaType<UDisksObjects>();
        });
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2"),
                                                           QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                           QStringLiteral("GetManagedObjects"));
        const QDBusReply<UDisksObjects> reply = bus.call(call, QDBus::Block, 10000);
        if (!reply.isValid())
            return false;
        objects = reply.value();
        return true;
    }

    // Joins a block object to its drive through the Drive property. mountPoint stays empty for the
    // caller to fill in.
    static ProvidedVolume Describe(const UDisksObjects& objects, const QDBusObjectPath& path, const UDisksInterfaces& ifaces)
    {
        ProvidedVolume v;
        v.objectPath = path.path().toStdString();
        const QVariantMap block = ifaces.value(kBlock);
        v.device = byteString(block.value(QStringLiteral("Device"))).toStdString();
        const QDBusObjectPath drivePath = qvariant_cast<QDBusObjectPath>(block.value(QStringLiteral("Drive")));
        const QVariantMap drive = objects.value(drivePath).value(kDrive);
        // Without a drive record removable stays false, so UnmountVol refuses the volume and
        // MountNewMedia passes over it.
        if (drive.isEmpty())
            return v;
        v.removable = drive.value(QStringLiteral("Removable")).toBool() || drive.value(QStringLiteral("MediaRemovable")).toBool();
        v.optical = drive.value(QStringLiteral("Optical")).toBool();
        v.connectionBus = drive.value(QStringLiteral("ConnectionBus")).toString().toStdString();
        const QStringList compat = drive.value(QStringLiteral("MediaCompatibility")).toStringList();
        for (const QString& c : compat)
            v.mediaCompatibility.push_back(c.toStdString());
        return v;
    }

    std::mutex fMutex;
    std::set<std::string> fUnmountedByUs;
};

// Guards both variables below. It is not recursive, so code holding it must not call
// CurrentVolumeProvider.
std::mutex gProviderMutex;
std::unique_ptr<VolumeProvider> gProvider;
std::vector<std::string> gWorkingFolders;

// Compares reference numbers of volumes, not path prefixes, so a folder on another volume mounted
// deeper in the tree is told apart.
bool pathIsOnVolume(const std::string& path, const MountedVolume& volume)
{
    MountedVolume holder;
    return !path.empty() && VolumeOfPath(path, holder) && holder.vRefNum == volume.vRefNum;
}

bool equalIgnoringCase(const std::string& a, ConstStr255Param b)
{
    // b is a Pascal string: b[0] is its length and the text starts at b[1], hence the i + 1 below.
    if (a.size() != b[0])
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(char(b[i + 1])))
            return false;
    return true;
}

} // namespace

VolumeProvider& CurrentVolumeProvider()
{
    std::lock_guard lock(gProviderMutex);
    // Made on first use, and again after SetVolumeProvider was given null.
    if (!gProvider)
        gProvider = std::make_unique<UDisks2Provider>();
    return *gProvider;
}

void SetVolumeProvider(std::unique_ptr<VolumeProvider> provider)
{
    std::lock_guard lock(gProviderMutex);
    gProvider = std::move(provider);
}

// Queries the provider afresh on each call. The mount point must match exactly, and out is set
// only when true is returned.
bool ProvidedVolumeAt(const std::string& mountPoint, ProvidedVolume& out)
{
    for (const ProvidedVolume& v : CurrentVolumeProvider().Volumes())
        if (v.mountPoint == mountPoint) {
            out = v;
            return true;
        }
    return false;
}

void RegisterWorkingFolder(const std::string& path)
{
    std::lock_guard lock(gProviderMutex);
    gWorkingFolders.push_back(path);
}

OSErr UnmountVol(ConstStr255Param name, SInt16 vRefNum)
{
    MountedVolume volume;
    if (!VolumeByRefNum(vRefNum, volume))
        return nsvErr;
    // A null or empty name skips the check; otherwise matching either the Mac name or the plain
    // name is enough.
    if (name && name[0] != 0 && !equalIgnoringCase(volume.macName, name) && !equalIgnoringCase(volume.name, name))
        return nsvErr;
    ProvidedVolume provided;
    // The root volume is refused before the provider is asked. A volume the provider has no record
    // of is refused like a fixed one.
    if (volume.mountPoint == "/" || !ProvidedVolumeAt(volume.mountPoint, provided) || !provided.removable)
        return volOnLinErr;
    // The list is copied under the lock and tested after it is released, since
    // CurrentVolumeProvider below takes the same mutex.
    std::vector<std::string> spared { GetApplicationFolderPath() };
    {
        std::lock_guard lock(gProviderMutex);
        spared.insert(spared.end(), gWorkingFolders.begin(), gWorkingFolders.end());
    }
    for (const std::string& folder : spared)
        if (pathIsOnVolume(folder, volume))
            return volOnLinErr;
    return CurrentVolumeProvider().Unmount(provided);
}

OSErr SimulatedVolumeProvider::Unmount(const ProvidedVolume& volume)
{
    // Recorded first, even when no volume in the list has this mount point.
    fUnmounted.push_back(volume.mountPoint);
    for (auto it = fVolumes.begin(); it != fVolumes.end(); ++it)
        if (it->mountPoint == volume.mountPoint) {
            fVolumes.erase(it);
            break;
        }
    // The volume leaves the (simulated) mount table as well.
    std::vector<MountEntry> table;
    // Rebuilds the table from all the other mounted volumes, since the seam takes a whole table.
    // The root's entry is given an empty name.
    for (const MountedVolume& v : MountedVolumes())
        if (v.mountPoint != volume.mountPoint)
            table.push_back(MountEntry { v.mountPoint, v.fsType, v.source, v.uuid, v.mountPoint == "/" ? "" : v.name, v.readOnly });
    SetMountTableForTesting(table);
    return noErr;
}

void SimulatedVolumeProvider::MountNewMedia()
{
    fVolumes.insert(fVolumes.end(), fInserted.begin(), fInserted.end());
    // Emptied so that a second call does not add the same media again.
    fInserted.clear();
}
