// Companion applications: finding them on the bus, bringing them forward,
// launching them from the application folder, the alias folders of the
// applications the operator chose, and the studio's scripts.

#include "foundation/AppFolders.h"
#include "foundation/AppleScripts.h"
#include "foundation/BundleScripts.h"
#include "foundation/CompanionApps.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"

#include "FileTestSupport.h"
#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/FileDialogResponder.h"

#include "base/MacErrors.h"
#include "files/FinderInfo.h"
#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Application.h"
#include "system/Companions.h"
#include "system/SysBeep.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace filetest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNotFound = "Could not launch Application because file not found…";

CStr255_AC P(const char* text)
{
    // The result is a temporary: a pointer from its Data() is good until the end of the full
    // expression, so callers pass it straight into a call and do not keep it.
    return CStr255_AC::FromUtf8(text);
}

// The folder at `path` in the folder-id form the start-up leaves the working
// folders in.
FSSpec WorkingFolder(const std::string& path)
{
    MakeFolders(path);
    return FolderSpec(path);
}

void WriteScript(const std::string& path, const std::string& body, mode_t mode)
{
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the mode is set. The chmod that follows gives exactly the mode asked for, which the
    // umask could trim at creation.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), mode);
}

// Fixture for all companion tests. It redirects the globals appvRefNum and appDirID to the test
// application folder and puts the old values back, so tests outside this group see them unchanged.
class Companions : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // Must come before a test creates a peer, since peers and lookups have to agree on the
        // names.
        vorltest::UseUniqueBusNames();
        const FSSpec app = FolderSpec(vorltest::TestApplicationFolder());
        fSavedVRefNum = appvRefNum;
        fSavedDirID = appDirID;
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
    }
    void TearDown() override
    {
        appvRefNum = fSavedVRefNum;
        appDirID = fSavedDirID;
    }

    std::string AppFolder() const { return vorltest::TestApplicationFolder(); }

    // Collects the alerts of the whole test; counts taken from it add up over several calls.
    vorltest::RecordingAlertPresenter fAlerts;
    short fSavedVRefNum { 0 };
    long fSavedDirID { 0 };
};

} // namespace

// ---- Finding processes -------------------------------------------------------------

TEST_F(Companions, ACompanionRunningUnderItsNameIsFoundByNameInAnyLetterCaseUntilItQuits)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-RaroRare");
    EXPECT_FALSE(isRaroRareAppRunning());
    ASSERT_EQ(LaunchApplicationBundle(AppFolder() + "/Vorl-RaroRare.app", true), noErr);
    ASSERT_TRUE(peers.WaitUntilRunning("Vorl-RaroRare"));

    // Name comparison ignores letter case but needs the whole name: "Vorl-RaroRar", one letter
    // short, is not found below.
    EXPECT_TRUE(isAppRunningByName(P("vorl-rarorare").Data()));
    EXPECT_TRUE(isRaroRareAppRunning());
    EXPECT_FALSE(isAppRunningByName(P("Vorl-RaroRar").Data()));
    EXPECT_TRUE(isAppRunningByName(P("VORL-X QUINTELO HX").Data())); // this application itself
    // Preset to 7 and 7, so the zeros below prove that a failed search clears the number.
    ProcessSerialNumber psn { 7, 7 };
    EXPECT_EQ(MyFindProcessNew(MakeOSType("????"), MakeOSType("APPL"), &psn), procNotFound);
    EXPECT_EQ(psn.highLongOfPSN, 0u);
    EXPECT_EQ(psn.lowLongOfPSN, 0u);

    peers.Stop("Vorl-RaroRare");
    EXPECT_FALSE(isAppRunningByName(P("vorl-rarorare").Data()));
    EXPECT_FALSE(isRaroRareAppRunning());
}

TEST_F(Companions, AProcessWithASignatureIsARunningCompanionOfTheRegistry)
{
    ProcessSerialNumber psn {};
    EXPECT_EQ(MyFindProcessNew(MakeOSType("FB3a"), MakeOSType("APPL"), &psn), procNotFound);
    EXPECT_EQ(MyBringApplicationToFront(MakeOSType("FB3a"), MakeOSType("APPL")), procNotFound);

    vorltest::CompanionPeer pointOfSale("TillwoX");
    ASSERT_TRUE(pointOfSale.OwnsName());
    EXPECT_EQ(MyFindProcess(MakeOSType("FB3a"), MakeOSType("APPL"), &psn), noErr);
    EXPECT_EQ(psn.lowLongOfPSN, static_cast<UInt32>(::getpid())); // the peer is a connection of this process
    // The signature matches a running companion but the type does not, and both are needed.
    EXPECT_EQ(MyFindProcessNew(MakeOSType("FB3a"), MakeOSType("FNDR"), &psn), procNotFound);
    // Found although no peer was made for it: 'ZARe' is this application's own signature, the one
    // the peer sees as sender below.
    EXPECT_EQ(MyFindProcessNew(MakeOSType("ZARe"), MakeOSType("APPL"), &psn), noErr);
    EXPECT_EQ(isAppRunning(MakeOSType("FB3a")), 1);

    EXPECT_EQ(MyBringApplicationToFront(MakeOSType("FB3a"), MakeOSType("APPL")), noErr);
    // The event reaches the peer only while events are being processed, so the record is empty
    // until the loop has been pumped.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !pointOfSale.Received().empty(); }));
    EXPECT_EQ(pointOfSale.Received()[0].sender, "ZARe");
    EXPECT_EQ(pointOfSale.Received()[0].eventClass + "/" + pointOfSale.Received()[0].eventID, "misc/actv");

    // There is no Finder to bring forward.
    ResetSysBeepCount();
    MyBringFinderToFront();
    EXPECT_EQ(SysBeepCount(), 1);
}

TEST_F(Companions, MakeFrontProcessReachesTheHotFolderCompanionByItsProcessName)
{
    EXPECT_FALSE(makeFrontProcess(P("Vorl-Hot Folder").Data()));
    // The peer's name has no space while the process name looked up below has one; the lookup has
    // to map one to the other.
    vorltest::CompanionPeer hotFolder("Vorl-HotFolder");
    ASSERT_TRUE(hotFolder.OwnsName());
    EXPECT_TRUE(isAppRunningByName(P("vorl-hot folder").Data()));
    EXPECT_TRUE(makeFrontProcess(P("Vorl-Hot Folder").Data()));
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !hotFolder.Received().empty(); }));
    EXPECT_EQ(hotFolder.Received()[0].eventClass + "/" + hotFolder.Received()[0].eventID, "misc/actv");
    // No browser is running here, so nothing can be brought forward; the call does not launch it.
    EXPECT_FALSE(makeFrontProcess(P("Vorl-Browser").Data()));
}

// ---- Launching ----------------------------------------------------------------------

TEST_F(Companions, TheHotFolderApplicationStartsOnceHiddenAndSilentlyWhenMissing)
{
    vorltest::CompanionAppPeers peers;
    // With nothing installed the error comes back as a code only; the browser test below expects a
    // message for the same error.
    EXPECT_EQ(LaunchHotFolderApp(false), fnfErr);
    EXPECT_TRUE(fAlerts.Alerts().empty());

    peers.Install("Vorl-HotFolder");
    EXPECT_EQ(LaunchHotFolderApp(false), noErr);
    ASSERT_TRUE(peers.WaitUntilRunning("Vorl-HotFolder"));
    // One start with the single argument "--hidden".
    EXPECT_EQ(peers.Starts("Vorl-HotFolder"), (std::vector<std::vector<std::string>> { { "--hidden" } }));

    // A second call while it runs starts no second process.
    EXPECT_EQ(LaunchHotFolderApp(false), noErr);
    // The one call here that asks for the application to be shown. The event list below must be
    // exactly one activation, so the calls with false may not have sent any.
    EXPECT_EQ(LaunchHotFolderApp(true), noErr);
    // Expected to run into its time limit: that a second process does not appear can only be seen
    // by giving it time to.
    EXPECT_FALSE(peers.WaitForStarts("Vorl-HotFolder", 2, 500));
    EXPECT_EQ(peers.Starts("Vorl-HotFolder").size(), 1u);
    // The shown call brings it forward.
    EXPECT_TRUE(vorltest::PumpUntil([&] { return peers.Events("Vorl-HotFolder") == std::vector<std::string> { "misc/actv" }; }));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(Companions, TheBrowserIsShownAndItsAbsenceIsToldToTheOperator)
{
    EXPECT_EQ(LaunchBrowserApp(), fnfErr);
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { kNotFound });
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-Browser");
    EXPECT_EQ(LaunchBrowserApp(), noErr);
    ASSERT_TRUE(peers.WaitForStarts("Vorl-Browser", 1));
    // One start with an empty argument list, so no "--hidden" as for the hot folder application.
    EXPECT_EQ(peers.Starts("Vorl-Browser"), (std::vector<std::vector<std::string>> { {} }));
    // A bundle whose program cannot run.
    fs::create_directories(AppFolder() + "/Kwelta_Image_test.app");
    // A file made by a stream has no execute permission, so the bundle is there but its program
    // cannot be started. That gives resNotFound and not fnfErr, with the same text for the
    // operator.
    std::ofstream(AppFolder() + "/Kwelta_Image_test.app/Kwelta_Image_test") << "data";
    EXPECT_EQ(LaunchImageApp(), resNotFound);
    EXPECT_EQ(Messages(fAlerts), (std::vector<std::string> { kNotFound, kNotFound }));
}

TEST_F(Companions, OnlyThePointOfSaleApplicationOfTheApplicationFolderIsEverStarted)
{
    vorltest::CompanionAppPeers peers;
    {
        // Nothing is installed yet, so noErr can only come from the peer already running. The
        // block ends its life before the missing case is tried.
        vorltest::CompanionPeer running("TillwoX");
        ASSERT_TRUE(running.OwnsName());
        EXPECT_EQ(LaunchApplication(MakeOSType("FB3a")), noErr);
    }
    EXPECT_TRUE(fAlerts.Alerts().empty());
    // The end of the peer has to be noticed first, or the next launch could still take it for
    // running.
    ASSERT_TRUE(vorltest::PumpUntil([] { return isAppRunning(MakeOSType("FB3a")) == 0; }));

    // A copy on a mounted stick is never looked for.
    const std::string stick = Scratch("mnt/STICK");
    // Describes a system disk and a removable stick to the volume code, with the stick's mount
    // point being a plain scratch folder.
    SetMountTableForTesting({ MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
                              MountEntry { stick, "vfat", "/dev/sdb1", "AB12-CD34", "STICK", false } });
    auto provider = std::make_unique<SimulatedVolumeProvider>();
    provider->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
    provider->AddVolume({ stick, "/dev/sdb1", "/b/sdb1", true, false, "usb", {} });
    SetVolumeProvider(std::move(provider));
    // The only copy at this point lies on the stick, so fnfErr shows that the search does not go
    // there.
    peers.Install("TillwoX", stick);
    EXPECT_EQ(LaunchApplication(MakeOSType("FB3a")), fnfErr);
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { kNotFound });
    EXPECT_FALSE(peers.WaitForStarts("TillwoX", 1, 300));
    // The provider and the mount table outlive this block of checks, so both are put back before
    // the next launch.
    SetVolumeProvider(nullptr);
    UseSystemMountTable();

    // The registry's copy in the application folder is.
    peers.Install("TillwoX");
    EXPECT_EQ(LaunchApplication(MakeOSType("FB3a")), noErr);
    ASSERT_TRUE(peers.WaitUntilRunning("TillwoX"));
    EXPECT_EQ(LaunchApplication(MakeOSType("FB3a")), noErr);
    EXPECT_FALSE(peers.WaitForStarts("TillwoX", 2, 300));
    // Still the one message from the missing case; the later launches added none.
    EXPECT_EQ(Messages(fAlerts).size(), 1u);
}

TEST_F(Companions, RelatedApplicationsByTheirNumber)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-CameraForCanon");
    peers.Install("Vorl-CameraForNikon");
    // 37 is answered with paramErr before anything is started.
    EXPECT_EQ(LaunchVorlRelatedApp(static_cast<eVorlRelatedAppType>(37)), paramErr);
    EXPECT_EQ(LaunchVorlRelatedApp(kVorlCameraForCanonApp), noErr);
    ASSERT_TRUE(peers.WaitUntilRunning("Vorl-CameraForCanon"));
    EXPECT_EQ(peers.Starts("Vorl-CameraForCanon"), (std::vector<std::vector<std::string>> { {} }));
    // 'QVIc' runs: neither camera application starts again.
    EXPECT_EQ(LaunchVorlCameraForCanon(), noErr);
    // Reports noErr although nothing starts: the running Canon application already counts as the
    // camera application.
    EXPECT_EQ(LaunchVorlRelatedApp(kVorlCameraForNikonApp), noErr);
    EXPECT_FALSE(peers.WaitForStarts("Vorl-CameraForNikon", 1, 300));
    EXPECT_EQ(peers.Starts("Vorl-CameraForCanon").size(), 1u);
    EXPECT_TRUE(peers.Starts("Vorl-CameraForNikon").empty());
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

// ---- Alias folders --------------------------------------------------------------------

TEST_F(Companions, TheFirstVisibleFileOfAFolderAndItsCreator)
{
    const std::string folder = Scratch("alias folder");
    FSSpec file {};
    EXPECT_EQ(getFSSpecOfFirstFileInDir(FolderSpec(folder), &file), MakeOSType("????"));
    Touch(folder + "/.hidden");
    MakeFolders(folder + "/A Folder");
    // Hidden files and subfolders do not count, so the folder is treated as if it were empty.
    EXPECT_EQ(getFSSpecOfFirstFileInDir(FolderSpec(folder), &file), MakeOSType("????"));
    FSSpec missing = FolderSpec(folder);
    missing.parID = 987654;
    EXPECT_EQ(getFSSpecOfFirstFileInDir(missing, &file), static_cast<unsigned long>(-1));

    Touch(folder + "/Editor alias");
    Touch(folder + "/Zeta");
    FSSpec editor = ItemSpec(folder, "Editor alias");
    FInfo info {};
    info.fdType = MakeOSType("adrp");
    info.fdCreator = MakeOSType("8BIM");
    // The creator set here is what the search returns; "Editor alias" also has to win over "Zeta".
    ASSERT_EQ(FSpSetFInfo(&editor, &info), noErr);
    EXPECT_EQ(getFSSpecOfFirstFileInDir(FolderSpec(folder), &file), MakeOSType("8BIM"));
    EXPECT_EQ(Name(file.name), "Editor alias");
    const SInt16 fileVolume = file.vRefNum, editorVolume = editor.vRefNum;
    const SInt32 fileFolder = file.parID, editorFolder = editor.parID; // packed fields: compared as copies
    EXPECT_EQ(fileVolume, editorVolume);
    EXPECT_EQ(fileFolder, editorFolder);
}

TEST_F(Companions, OnlyFinderAliasFilesResolve)
{
    const std::string folder = Scratch("aliases");
    const std::string editorFolder = Scratch("editor folder");
    // Has to be set before writeAliasFile, which puts aliases of kind 1 into this folder.
    gImageEditorFolder = FolderSpec(editorFolder);
    const std::string tool = Touch(folder + "/Photo Tool", 0755);
    ASSERT_TRUE(writeAliasFile(ItemSpec(folder, "Photo Tool"), 1));
    FSSpec aliasFile {};
    ASSERT_EQ(getFSSpecOfFirstFileInDir(gImageEditorFolder, &aliasFile), MakeOSType("8BIM"));
    const FSSpec target = AliasFileToFSSpec(aliasFile);
    EXPECT_EQ(Name(target.name), "Photo Tool");
    const SInt32 targetFolder = target.parID;
    EXPECT_EQ(targetFolder, DirIDOf(folder));

    const FSSpec none {};
    // Failure is told by a spec of all zero bytes, not by an error code, so the whole struct is
    // compared.
    const auto isNone = [&](const FSSpec& s) { return std::memcmp(&s, &none, sizeof s) == 0; };
    EXPECT_TRUE(isNone(AliasFileToFSSpec(ItemSpec(folder, "Photo Tool")))); // a plain file
    // The link's target still exists, so the refusal can only come from the missing alias flag: a
    // symbolic link alone is not enough.
    ASSERT_EQ(::symlink(tool.c_str(), (folder + "/plain link").c_str()), 0);
    EXPECT_TRUE(isNone(AliasFileToFSSpec(ItemSpec(folder, "plain link")))); // no alias flag
    // Done last, because the checks above need the target in place.
    ASSERT_EQ(::unlink(tool.c_str()), 0);
    EXPECT_TRUE(isNone(AliasFileToFSSpec(aliasFile))); // its target is gone
}

// ---- The image editor ---------------------------------------------------------------------

TEST_F(Companions, TheRememberedEditorGetsTheImagePathUnchangedAsItsOneArgument)
{
    vorltest::CompanionAppPeers peers;
    const std::string tools = Scratch("Applications");
    peers.InstallTool(tools + "/PhotoFix");
    // The alias written next goes into this folder and is all that marks PhotoFix as the chosen
    // editor.
    gImageEditorFolder = WorkingFolder(Scratch("VORL IMAGE EDITOR FOLDER"));
    ASSERT_TRUE(writeAliasFile(ItemSpec(tools, "PhotoFix"), 1));
    const std::string images = Scratch("Smith Family");
    // Holds a command substitution, both kinds of quote and spaces. Through a shell the name would
    // be split or changed, and the command in it could leave a file "x".
    const std::string name = "a $(touch x) \"q' b.jpg";
    Touch(images + "/" + name);

    EXPECT_EQ(myJumpToImageEditorWithFile(ItemSpec(images, name)), noErr);
    ASSERT_TRUE(peers.WaitForStarts("PhotoFix", 1));
    // One start with one argument, the full path letter for letter.
    EXPECT_EQ(peers.Starts("PhotoFix"), (std::vector<std::vector<std::string>> { { images + "/" + name } }));
    EXPECT_FALSE(fs::exists(images + "/x"));
}

TEST_F(Companions, WithoutAnEditorTheOperatorChoosesOneWhichIsRememberedAndStarted)
{
    vorltest::CompanionAppPeers peers;
    const std::string tools = Scratch("Applications");
    peers.InstallTool(tools + "/PhotoFix");
    const std::string editorFolder = Scratch("VORL IMAGE EDITOR FOLDER");
    gImageEditorFolder = WorkingFolder(editorFolder);
    const std::string images = Scratch("Sitting");
    Touch(images + "/IMG_0001.JPG");
    // A hidden file is no remembered editor, so the operator must still be asked.
    Touch(editorFolder + "/.DS_Store");

    {
        vorltest::FileDialogResponder dialogs;
        // Cancelling gives fnfErr and leaves the folder untouched; a choice is stored only once it
        // is made.
        dialogs.AnswerCancel();
        EXPECT_EQ(myJumpToImageEditorWithFile(ItemSpec(images, "IMG_0001.JPG")), fnfErr);
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(ItemsWithoutSidecars(editorFolder), std::vector<std::string> { ".DS_Store" });
    }
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(tools + "/PhotoFix");
    EXPECT_EQ(myJumpToImageEditorWithFile(ItemSpec(images, "IMG_0001.JPG")), noErr);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), ListText(kNavPromptList, 20));
    // The alias is now the only item: storing the choice also cleared out the hidden file that lay
    // there before.
    EXPECT_EQ(ItemsWithoutSidecars(editorFolder), std::vector<std::string> { "PhotoFix alias" });
    ASSERT_TRUE(peers.WaitForStarts("PhotoFix", 1));
    EXPECT_EQ(peers.Starts("PhotoFix"), (std::vector<std::vector<std::string>> { { images + "/IMG_0001.JPG" } }));
}

// ---- Scripts ------------------------------------------------------------------------------

namespace {

// Adds a script folder to the companion fixture and points gScriptFolder at it. The clean-up is
// still that of the base class.
class Scripts : public Companions {
protected:
    void SetUp() override
    {
        // The base part comes first, since it sets up the Qt application and the application
        // folder the tests rely on.
        Companions::SetUp();
        fFolder = Scratch("VORL SCRIPTS FOLDER");
        gScriptFolder = WorkingFolder(fFolder);
    }
    // Only builds a spec and does not create the file, so tests can also name scripts that are
    // missing.
    CFSSpec_AC Script(const std::string& name) const { return CFSSpec_AC(ItemSpec(fFolder, name)); }

    std::string fFolder;
};

} // namespace

TEST_F(Scripts, AScriptRunsAfterTheCurrentEventAndARefusedOneNever)
{
    TApplication app;
    const std::string marker = fFolder + "/ran";
    // Each run appends "run" and a newline, 4 bytes, to a file beside the script, so the size of
    // that file counts the runs: 4 is one run, 8 would be two.
    WriteScript(fFolder + "/Launch Backup App Script", "echo run >> \"$(dirname \"$0\")/ran\"\n", 0755);

    ExecuteScript(Script("Launch Backup App Script"));
    // ExecuteScript has returned but the script has not run yet; it waits for the event loop,
    // which the next line turns.
    EXPECT_FALSE(fs::exists(marker));
    QCoreApplication::processEvents();
    EXPECT_EQ(vorltest::ReadFileBytes(marker).size(), 4u);
    EXPECT_TRUE(fAlerts.Alerts().empty());

    // Writable by the group: refused once, never run.
    ::chmod((fFolder + "/Launch Backup App Script").c_str(), 0775);
    ExecuteScript(Script("Launch Backup App Script"));
    QCoreApplication::processEvents();
    // The text is compared as the program spells it, so a change of the message has to be made
    // here too.
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "Unble to execute script sucessfully!" });
    EXPECT_EQ(vorltest::ReadFileBytes(marker).size(), 4u);

    // Not executable: the same message; missing: nothing at all.
    ::chmod((fFolder + "/Launch Backup App Script").c_str(), 0644);
    ExecuteScript(Script("Launch Backup App Script"));
    ExecuteScript(Script("Quit Backup App Script"));
    QCoreApplication::processEvents();
    // One message from the group-writable script and one from the script that is not executable;
    // the missing one adds none.
    EXPECT_EQ(Messages(fAlerts).size(), 2u);
    EXPECT_EQ(vorltest::ReadFileBytes(marker).size(), 4u);
}

TEST_F(Scripts, AScriptThatDoesNotEndIsEndedAfterTheLimit)
{
    // With exec the sleep takes the place of the shell, so the process ended at the limit is the
    // sleeper itself.
    WriteScript(fFolder + "/Slow", "echo started\nexec sleep 30\n", 0755);
    std::string output;
    const auto begin = std::chrono::steady_clock::now();
    // A run cut off at the limit gives -1, but what the script wrote before then is still handed
    // back.
    EXPECT_EQ(RunScriptFile(fFolder + "/Slow", {}, 300, &output), -1);
    // Far below the 30 seconds of the sleep, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(output, "started\n");
    WriteScript(fFolder + "/Quick", "echo \"$1\"\nexit 3\n", 0755);
    EXPECT_EQ(RunScriptFile(fFolder + "/Quick", { "$(id) \"x\"" }, 5000, &output), 3);
    // Output is appended to the string, so the line from the first script still stands in front.
    // The argument shows up unexpanded.
    EXPECT_EQ(output, "started\n$(id) \"x\"\n");
    // Gives back the script's own exit status; a missing file gives fnfErr instead.
    EXPECT_EQ(RunScriptAtOnce(Script("Quick")), 3);
    EXPECT_EQ(RunScriptAtOnce(Script("Missing")), fnfErr);
}

TEST_F(Scripts, WithoutALaunchScriptThePointOfSaleApplicationIsStartedAndActivated)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("TillwoX");
    // No launch script has been written for this test, so the call takes its other way and starts
    // the application itself.
    testCocoaScript1();
    ASSERT_TRUE(peers.WaitUntilRunning("TillwoX"));
    EXPECT_TRUE(vorltest::PumpUntil([&] { return peers.Events("TillwoX") == std::vector<std::string> { "misc/actv" }; }));
    EXPECT_EQ(peers.Starts("TillwoX").size(), 1u);
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(Scripts, AnExecutableLaunchScriptRunsAndIsLoggedAndAWritableOneIsRefused)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("TillwoX");
    // Each hex escape ends at the slash or the closing quote. A letter from a to f or a digit
    // right after it would be read as part of the escape.
    const std::string scripts = AppFolder() + "/VORL MISCELLANEOUS FOLDER \xC6\x92/VORL SCRIPTS FOLDER \xC6\x92";
    fs::create_directories(scripts);
    // Makes sure the script written below lies where the program looks; otherwise the test would
    // exercise the case without a script.
    ASSERT_EQ(PointOfSaleLaunchScriptPath(), scripts + "/LaunchPOS.txt");
    // Mode 0700 gives rights to the owner alone, which is accepted. The mode 0707 used further
    // down lets others write and is refused.
    WriteScript(scripts + "/LaunchPOS.txt", "echo done\n", 0700);
    {
        vorltest::StderrCapture log;
        testCocoaScript1();
        const std::string text = log.Text();
        EXPECT_EQ(CountLines(text, "testCocoaScript1: status 0"), 1) << text;
        EXPECT_EQ(CountLines(text, "testCocoaScript1: output [done"), 1) << text;
    }
    // When the script runs it takes the place of the direct launch, so the installed application
    // must stay unstarted.
    EXPECT_FALSE(peers.WaitForStarts("TillwoX", 1, 300));

    ::chmod((scripts + "/LaunchPOS.txt").c_str(), 0707);
    // The refused script is passed over without an alert, and the application is started and
    // activated as if there were no script.
    testCocoaScript1();
    ASSERT_TRUE(peers.WaitUntilRunning("TillwoX"));
    EXPECT_TRUE(vorltest::PumpUntil([&] { return peers.Events("TillwoX") == std::vector<std::string> { "misc/actv" }; }));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}
