// Removable volumes through the simulated provider: a fixed disk, a USB
// card "NIKON D5" and an optical disc.

#include "foundation/RemovableVolumes.h"

#include "FileTestSupport.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDeletion.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// Classifies, finds and unmounts volumes without touching real disks. The fixture describes the
// same volumes twice: the mount table says what is mounted where, and the simulated provider says
// what kind of drive is behind each mount point. Tests get reference numbers from RefNum, call the
// code and compare the provider's list of unmounted mount points. Table and provider are
// process-wide, so TearDown puts the system's own back; a test that changes the table passes a
// complete one, root included.
class RemovableVolumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk = Scratch("mnt/Work Disk");
        card = Scratch("mnt/NIKON D5");
        disc = Scratch("mnt/DISC");
        // Only a folder at this point; it is mounted by the one test that needs a volume with such
        // a name.
        mac = Scratch("mnt/Macintosh Card");
        // The network share is in this table but gets no entry in the provider below, which makes
        // it a volume whose drive is unknown.
        SetMountTableForTesting({
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { disk, "ext4", "/dev/sda2", "1111", "Work Disk", false },
            MountEntry { card, "vfat", "/dev/sdb1", "AAAA-0001", "NIKON D5", false },
            MountEntry { disc, "iso9660", "/dev/sr0", "2026-01-01", "DISC", true },
            MountEntry { "/net/share", "nfs", "server:/export", "", "share", false },
        });
        auto provider = std::make_unique<SimulatedVolumeProvider>();
        // The provider is moved away below, so this plain pointer is kept for adding volumes and
        // reading the unmounts. It must not be used once TearDown has replaced the provider.
        sim = provider.get();
        sim->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        sim->AddVolume({ disk, "/dev/sda2", "/b/sda2", false, false, "sata", {} });
        sim->AddVolume({ card, "/dev/sdb1", "/b/sdb1", true, false, "usb", { "flash_cf" } });
        sim->AddVolume({ disc, "/dev/sr0", "/b/sr0", true, true, "ata", { "optical_cd" } });
        SetVolumeProvider(std::move(provider));
    }
    // The mount table, provider, card and main-images volume are process-wide.
    void TearDown() override
    {
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        initializePCCardVariables();
        // A number left over from one test could make the next one refuse to unmount its card.
        setMainImagesVRefNum(kUnsetDirID);
        for (short which = 0; which < 4; ++which)
            setUnmountSparedVolumeName(which, CStr255_AC()); // empty until the preferences are read
    }

    // Searches the current mount table on each call, so a test that has changed the table asks
    // again instead of keeping an old number. 0 means that nothing is mounted there.
    short RefNum(const std::string& mountPoint)
    {
        for (const MountedVolume& v : MountedVolumes())
            if (v.mountPoint == mountPoint)
                return v.vRefNum;
        return 0;
    }

    std::string disk, card, disc, mac;
    SimulatedVolumeProvider* sim { nullptr };
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(RemovableVolumes, ClassifiesByTheDrive)
{
    const struct {
        std::string* mountPoint;
        volumeType type;
        portType port;
    } cases[] = {
        { &disk, kATABlockStorageType, kATAPort },
        { &card, kRemovableMassStorageType, kUSBPort },
        { &disc, kCDVolumeType, kATAPort },
    };
    for (const auto& c : cases) {
        // Both outputs start as unknown, so a known value can only come from the call.
        volumeType type = kUnknownVolumeType;
        portType port = kUnknownPortType;
        EXPECT_TRUE(GetOSVolumeType_IOKit(RefNum(*c.mountPoint), type, port)) << *c.mountPoint;
        EXPECT_EQ(type, c.type) << *c.mountPoint;
        EXPECT_EQ(port, c.port) << *c.mountPoint;
    }
    // A USB optical drive and a USB floppy-type reader: the mass-storage class
    // decides the first, not the second.
    const std::string usbDisc = Scratch("mnt/USB DISC");
    const std::string floppy = Scratch("mnt/FLOPPY");
    std::vector<MountEntry> table = { MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
                                      MountEntry { usbDisc, "udf", "/dev/sr1", "u1", "USB DISC", true },
                                      MountEntry { floppy, "vfat", "/dev/sdc", "f1", "FLOPPY", false } };
    SetMountTableForTesting(table);
    // The disc on the "ata" bus counts as a CD, but the same kind of medium on "usb" counts as
    // removable mass storage. A floppy medium on "usb" keeps a type of its own.
    sim->AddVolume({ usbDisc, "/dev/sr1", "/b/sr1", true, true, "usb", { "optical_dvd" } });
    sim->AddVolume({ floppy, "/dev/sdc", "/b/sdc", true, false, "usb", { "floppy" } });
    volumeType type = kUnknownVolumeType;
    portType port = kUnknownPortType;
    EXPECT_TRUE(GetOSVolumeType_IOKit(RefNum(usbDisc), type, port));
    EXPECT_EQ(type, kRemovableMassStorageType);
    EXPECT_TRUE(GetOSVolumeType_IOKit(RefNum(floppy), type, port));
    EXPECT_EQ(type, kUFIStorageType);
    EXPECT_EQ(port, kUSBPort);

    // Unknown to the provider (a network volume): false with both outputs -1.
    SetMountTableForTesting({ MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
                              MountEntry { "/net/share", "nfs", "server:/export", "", "share", false } });
    // Shows that the share is mounted, so the false below comes from its missing drive and not
    // from a bad reference number. Type and port still hold the floppy's values, so the call has
    // to reset both.
    ASSERT_NE(RefNum("/net/share"), 0);
    EXPECT_FALSE(GetOSVolumeType_IOKit(RefNum("/net/share"), type, port));
    EXPECT_EQ(type, kUnknownVolumeType);
    EXPECT_EQ(port, kUnknownPortType);
}

// No drive is added to the provider for this image. The device path under /Volumes is enough to
// settle both type and port.
TEST_F(RemovableVolumes, ADevicePathUnderVolumesIsClassifiedWithoutTheProvider)
{
    const std::string image = Scratch("mnt/Image");
    SetMountTableForTesting({ MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
                              MountEntry { image, "hfsplus", "/Volumes/Image.dmg", "i1", "Image", false } });
    volumeType type = kUnknownVolumeType;
    portType port = kUnknownPortType;
    EXPECT_TRUE(GetOSVolumeType_IOKit(RefNum(image), type, port));
    EXPECT_EQ(type, kVolumesPathType);
    EXPECT_EQ(port, kVolumesPathPort);
}

// The answer is the reference number of a mounted volume of the wanted type, with its name filled
// in. If there is none, as for the ZIP type, the answer is -99 and not 0.
TEST_F(RemovableVolumes, FindsTheFlashCard)
{
    unsigned char name[256] = { 0 };
    EXPECT_EQ(returnFlashCardVolume(kRemovableMassStorageType, name), RefNum(card));
    EXPECT_EQ(Name(name), "NIKON D5");
    EXPECT_EQ(returnFlashCardVolume(kUFIStorageType, name), RefNum(card)); // 102 takes 101
    EXPECT_EQ(returnFlashCardVolume(kCDVolumeType, name), RefNum(disc));
    EXPECT_EQ(returnFlashCardVolume(kZIPDriveType, name), -99);
}

TEST_F(RemovableVolumes, UnmountingEverythingSparesFixedDisksWorkingFoldersAndMacNames)
{
    // A removable volume named "Mac..." is spared by name.
    SetMountTableForTesting({
        MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
        MountEntry { disk, "ext4", "/dev/sda2", "1111", "Work Disk", false },
        MountEntry { card, "vfat", "/dev/sdb1", "AAAA-0001", "NIKON D5", false },
        MountEntry { disc, "iso9660", "/dev/sr0", "2026-01-01", "DISC", true },
        MountEntry { mac, "vfat", "/dev/sdd1", "AAAA-0002", "Macintosh Card", false },
    });
    sim->AddVolume({ mac, "/dev/sdd1", "/b/sdd1", true, false, "usb", {} });
    // A removable volume holding a working folder is spared too.
    const std::string workCard = Scratch("mnt/WORKCARD");
    std::vector<MountEntry> table;
    // Setting a table replaces the old one, so the new one starts as a copy of what is mounted
    // now. The root gets its empty label back in place of the name reported for it.
    for (const MountedVolume& v : MountedVolumes())
        table.push_back(MountEntry { v.mountPoint, v.fsType, v.source, v.uuid, v.mountPoint == "/" ? "" : v.name, v.readOnly });
    table.push_back(MountEntry { workCard, "vfat", "/dev/sde1", "AAAA-0003", "WORKCARD", false });
    SetMountTableForTesting(table);
    sim->AddVolume({ workCard, "/dev/sde1", "/b/sde1", true, false, "usb", {} });
    RegisterWorkingFolder(MakeFolders(workCard + "/Spool"));

    // The result is nsvErr even though two volumes are unmounted, so it does not tell a caller
    // that nothing was done.
    EXPECT_EQ(unmountAllVolumes(), nsvErr);
    std::vector<std::string> unmounted = sim->UnmountedMountPoints();
    // Both lists are sorted because the order of unmounting is not part of the check.
    std::sort(unmounted.begin(), unmounted.end());
    // Six volumes are mounted. The root and Work Disk are fixed, Macintosh Card is spared by its
    // name and WORKCARD by its working folder, which leaves these two.
    std::vector<std::string> expected { card, disc };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unmounted, expected);
    EXPECT_NE(RefNum(disk), 0);

    // The fixed disk is refused even when asked for by name.
    EXPECT_EQ(UnmountVol(nullptr, RefNum(disk)), volOnLinErr);
    EXPECT_EQ(UnmountVol(nullptr, -100), volOnLinErr);
    // Still the two from before: the refused calls never reached the provider's list.
    EXPECT_EQ(sim->UnmountedMountPoints().size(), 2u);
}

TEST_F(RemovableVolumes, TheSparedPreferenceVolumesStayMounted)
{
    // The comparison ignores case, so "nikon d5" spares the volume "NIKON D5" and only the disc
    // goes.
    setUnmountSparedVolumeName(3, CStr255_AC("nikon d5"));
    unmountAllVolumes();
    EXPECT_EQ(sim->UnmountedMountPoints(), (std::vector<std::string> { disc }));
}

TEST_F(RemovableVolumes, TheMemoryCardIsUnmountedUnlessItHoldsTheMainImages)
{
    initializePCCardVariables();
    EXPECT_EQ(Name(gPCCardName.Data()), "UNTITLED");
    EXPECT_EQ(gPCCardVRefNum, 0);

    gPCCardVRefNum = RefNum(card);
    gPCCardName = CStr255_AC("NIKON D5");
    // With the main images on the card, the call shows a message and unmounts nothing, yet returns
    // 0 as it does on success. The provider's list is what tells the two apart.
    setMainImagesVRefNum(RefNum(card));
    EXPECT_EQ(unMountVolumeNew(), 0);
    EXPECT_EQ(Messages(presenter), (std::vector<std::string> { "Should never eject!" }));
    EXPECT_TRUE(sim->UnmountedMountPoints().empty());

    // Any number other than the card's lifts the refusal, and the same card is now unmounted.
    setMainImagesVRefNum(-9999);
    EXPECT_EQ(unMountVolume(), 0);
    EXPECT_EQ(sim->UnmountedMountPoints(), (std::vector<std::string> { card }));

    // The fixed disk as the "card" is never unmounted.
    gPCCardVRefNum = RefNum(disk);
    gPCCardName = CStr255_AC("Work Disk");
    EXPECT_EQ(unMountVolumeNew(), 0);
    // The one entry is the card from before. This refusal also returns 0, so again only the list
    // shows it.
    EXPECT_EQ(sim->UnmountedMountPoints().size(), 1u);
}

TEST_F(RemovableVolumes, SpaceAndDiskEvents)
{
    unsigned long long freeBytes = 0, totalBytes = 0;
    short vRefNum = 0;
    unsigned char name[256] = { 0 };
    ASSERT_EQ(XGetVInfo(RefNum(card), name, &vRefNum, &freeBytes, &totalBytes), noErr);
    EXPECT_EQ(vRefNum, RefNum(card));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_EQ(Name(name), "NIKON D5");

    DoDiskEvents(0x0000FFFF);
    EXPECT_TRUE(Messages(presenter).empty());
    // 0xFFC8 in the high word is -56 as a signed 16-bit number, a failed mount, while the high
    // word of 0 above stayed silent. Where long has 64 bits this value is positive, so the result
    // has to be read from bits 16 to 31.
    DoDiskEvents(static_cast<long>(0xFFC80000u));
    ASSERT_EQ(Messages(presenter).size(), 2u);
    EXPECT_EQ(Messages(presenter)[0], "Removed DIBadMount");
    EXPECT_EQ(Messages(presenter)[1], ListText(4105, 7));
}
