#pragma once
// Where the system learns what kind of drive holds a volume and how media is
// unmounted and mounted: udisks2 over D-Bus (system bus) in the application,
// a simulated provider in tests. UnmountVol goes through the provider and
// never unmounts anything that is not on a removable drive, nor the volume
// of the application folder (where the working folders live) or of a folder
// registered as a working folder.

#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <memory>
#include <string>
#include <vector>

// What the provider knows of one mounted file system and its drive, as
// udisks2 reports the drive's properties.
struct ProvidedVolume {
    std::string mountPoint;      // absolute, as in the mount table
    std::string device;          // "/dev/sdb1"
    std::string objectPath;      // the provider's own handle (udisks2 block object)
    bool removable { false };    // the drive is Removable or MediaRemovable
    bool optical { false };      // the drive reads optical media
    std::string connectionBus;   // "usb", "ieee1394", "sdio", "" (internal)
    std::vector<std::string> mediaCompatibility; // "floppy", "floppy_zip", "flash_cf", "optical_cd"...
};

class VolumeProvider {
public:
    virtual ~VolumeProvider() = default;
    // The mounted file systems the provider knows.
    virtual std::vector<ProvidedVolume> Volumes() = 0;
    // Unmounts one of them (the checks of UnmountVol are already made).
    virtual OSErr Unmount(const ProvidedVolume& volume) = 0;
    // Mounts media that was inserted and not yet mounted, except media the
    // application unmounted itself (until it is taken out).
    virtual void MountNewMedia() = 0;
};

// The provider in use (udisks2 until another is set).
VolumeProvider& CurrentVolumeProvider();
void SetVolumeProvider(std::unique_ptr<VolumeProvider> provider); // null restores udisks2

// The provider's record of the volume mounted at that mount point; false
// when it has none.
bool ProvidedVolumeAt(const std::string& mountPoint, ProvidedVolume& out);

// Folders whose volumes are never unmounted (the application folder's
// volume is always spared).
void RegisterWorkingFolder(const std::string& path);

// Unmounts the volume (by reference number; `name`, when given, must be its
// name, case ignored). nsvErr when no such volume is mounted; volOnLinErr
// when it is spared (not on a removable drive, or holding the application
// folder or a working folder); the provider's error otherwise. Media is not
// ejected.
OSErr UnmountVol(ConstStr255Param name, SInt16 vRefNum);

// The provider used in tests: volumes described by the test, unmounts
// recorded and the volume taken out of the mount table seam.
class SimulatedVolumeProvider : public VolumeProvider {
public:
    void AddVolume(const ProvidedVolume& volume) { fVolumes.push_back(volume); }
    // Media put in and not mounted yet: MountNewMedia mounts it.
    void InsertMedia(const ProvidedVolume& volume) { fInserted.push_back(volume); }
    std::vector<ProvidedVolume> Volumes() override { return fVolumes; }
    OSErr Unmount(const ProvidedVolume& volume) override;
    void MountNewMedia() override;
    const std::vector<std::string>& UnmountedMountPoints() const { return fUnmounted; }

private:
    std::vector<ProvidedVolume> fVolumes;
    std::vector<ProvidedVolume> fInserted;
    std::vector<std::string> fUnmounted;
};
