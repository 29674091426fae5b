// The Nikon module control layer against the scripted module: module search
// and loading, capability descriptions, the object tree, selection, data
// delivery, events, the wait's time-out and the callbacks' small answers.

#include "capture/nikon/NikonModuleControl.h"

#include "prefs/InputPrefs.h"

#include "foundation/AppFolders.h"

#include "base/Ticks.h"
#include "files/Files.h"
#include "framework/Application.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedMAIDModule.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vorltest::ScriptedBlock;
using vorltest::ScriptedCompletion;
using vorltest::ScriptedMAIDModule;
using vorltest::StdoutCapture;
using vorltest::ScriptedObject;

// XDG_DATA_HOME must be set before this runs, because a std::string cannot be built from the null
// pointer getenv returns for a missing variable.
std::string DataFolder()
{
    return std::getenv("XDG_DATA_HOME");
}

std::string SystemModules()
{
    return DataFolder() + "/Nikon/Camera Control Modules";
}

std::string Resources()
{
    return vorltest::TestRoot() + "/App Resources";
}

// The name is a Pascal string: byte 0 holds the length and the characters start at byte 1, with no
// terminator to rely on. "D70 Module.bundle" is stored as 17 followed by its 17 characters.
std::string Name(const FSSpec& fileSpec)
{
    return std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
}

// Records the command numbers instead of acting on them, so a test can tell a command that was
// only queued from one that was dispatched, and in what order.
class ScriptApp : public TApplication {
public:
    void DoScriptCommand(long command, TAppleEvent*, TAppleEvent*) override { scripts.push_back(command); }
    std::vector<long> scripts;
};

// A scripted module loaded and opened as a model handler opens it.
class NikonModules : public ::testing::Test {
protected:
    // The module control layer keeps its entry point, its records and its flags in globals, which
    // outlive a test. They are put back here so that no test depends on the one before it. The
    // empty seam also drops handlers that an earlier test installed.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        g_pMAIDEntryPoint = nullptr;
        pRefMod = nullptr;
        pRefSrc = nullptr;
        g_bFileRemoved = 0;
        SetNikonHandlerSeam(tNikonHandlerSeam {});
        SetBundleResourcesPath(Resources());
    }

    void TearDown() override
    {
        // Tests that never call OpenModule leave pRefMod null and have nothing to close. A test
        // may also have closed the module itself, as closing an emptied record still answers 1.
        if (pRefMod) {
            EXPECT_EQ(Close_Module(pRefMod), 1);
            // Close_Module empties the record but leaves its memory to the caller, so this free
            // pairs with the malloc in OpenModule.
            std::free(pRefMod);
            pRefMod = nullptr;
        }
        g_pMAIDEntryPoint = nullptr;
        SetTickClock(nullptr);
    }

    // Puts the record into pRefMod early, so TearDown can find it even if a later step fails. An
    // ASSERT that fails here returns from this helper only; the calling test carries on.
    void OpenModule()
    {
        g_pMAIDEntryPoint = FindMAIDModule(ScriptedMAIDModule::kName);
        ASSERT_NE(g_pMAIDEntryPoint, nullptr);
        pRefMod = static_cast<tagRefObj*>(std::malloc(sizeof(tagRefObj)));
        // malloc leaves the fields undefined, so this must come before any of them is read or set.
        InitRefObj(pRefMod);
        pRefMod->pObject = static_cast<tagNkMAIDObject*>(std::calloc(1, sizeof(tagNkMAIDObject)));
        // Ties the object back to its record. Together with pObject this makes a two-way link, set
        // before the open command is given the object.
        pRefMod->pObject->refClient = pRefMod;
        // The module is the root of the tree, hence no parent and ID 0. It shows up in the
        // script's call log as "1:0".
        ASSERT_TRUE(Command_Open(nullptr, pRefMod->pObject, 0));
        ASSERT_TRUE(EnumCapabilities(pRefMod->pObject, &pRefMod->ulCapCount, &pRefMod->pCapArray));
        ASSERT_EQ(SetProc(pRefMod), 1);
    }

    // A camera (source 5) with the given items, each with one data object.
    ScriptedObject& Camera(std::vector<UInt32> items, UInt32 dataBits = kNkMAIDDataObjType_File | 1)
    {
        // This only extends the script. The control layer gets a record for the camera once the
        // module raises AddChild for ID 5, so Source() is null until then.
        ScriptedObject& source = module.Module().AddChild(kNkMAIDObjectType_Source, 5);
        for (UInt32 id : items) {
            ScriptedObject& item = source.AddChild(kNkMAIDObjectType_Item, id);
            // Capability 12 is the one SelectData reads to learn which kinds of data an item
            // offers.
            item.caps.push_back({ 12, kNkMAIDCapType_Unsigned, kNkMAIDCapOperation_Get, 1 });
            ScriptedObject& data = item.AddChild(kNkMAIDObjectType_DataObj, 1);
            data.dataBits = dataBits;
        }
        return source;
    }

    // Looks the record up on each call instead of keeping a pointer, since removing the child
    // invalidates the record. After a removal the answer is null, which tests use as a check.
    tagRefObj* Source() { return GetRefChildPtr_ID(pRefMod, 5); }

    // Being a fixture member, it is destroyed after TearDown has run, so the script is still there
    // to answer the calls Close_Module makes.
    ScriptedMAIDModule module;
};

TEST_F(NikonModules, ModuleSearchPrefersATrustedSystemCopy)
{
    const char* name = "D70 Module.bundle";
    FSSpec fileSpec {};
    {
        StdoutCapture out;
        // A failed search still fills in the file name, so a caller can say which module was
        // missing. Success has to be judged by the return value, not by the name.
        EXPECT_EQ(Search_D70xx_Module(&fileSpec), 0);
        EXPECT_EQ(Name(fileSpec), name);
        EXPECT_NE(out.Text().find("Failed to find module in path..."), std::string::npos);
    }

    vorltest::MakeModuleBundle(Resources() + "/" + name);
    {
        StdoutCapture out;
        fileSpec = {};
        ASSERT_EQ(Search_D70xx_Module(&fileSpec), 1);
        EXPECT_NE(out.Text().find("=====>  myAppPath in Package = [" + Resources() + "/" + name + "]\n\n"),
                  std::string::npos)
            << out.Text();
    }

    vorltest::MakeModuleBundle(SystemModules() + "/" + name);
    // Modes are set outright because those of newly created folders depend on the umask, which
    // could leave group write on and change the outcome.
    for (const std::string& folder : { DataFolder(), DataFolder() + "/Nikon", SystemModules() })
        ::chmod(folder.c_str(), 0755);
    {
        StdoutCapture out;
        ASSERT_EQ(Search_D70xx_Module(&fileSpec), 1);
        EXPECT_NE(out.Text().find("=====>  NEW ALTERNATE = [" + SystemModules() + "/" + name + "]\n\n"),
                  std::string::npos)
            << out.Text();
        std::string path;
        ASSERT_EQ(FSSpecToPath(fileSpec, path), noErr);
        EXPECT_EQ(path, SystemModules() + "/" + name);
    }

    // A folder other users may write into is not trusted: the application's copy is used.
    ::chmod(SystemModules().c_str(), 0775);
    {
        // Compared with 0755 only the group write bit is new, and the system copy is still in
        // place, so the different result comes from the folder's mode alone.
        StdoutCapture out;
        ASSERT_EQ(Search_D70xx_Module(&fileSpec), 1);
        EXPECT_NE(out.Text().find("myAppPath in Package"), std::string::npos) << out.Text();
    }
}

TEST_F(NikonModules, LoadingTakesTheBuiltInModuleTheBundleNames)
{
    FSSpec fileSpec {};
    vorltest::MakeModuleBundle(Resources() + "/D70 Module.bundle");
    // No module is registered as "nosuch". The search finds this bundle because it exists on disk;
    // the failure comes only when it is loaded, and leaves the entry point null.
    vorltest::MakeModuleBundle(Resources() + "/D80 Module.bundle", "nosuch");
    vorltest::MakeModuleBundle(Resources() + "/D200 Module.bundle", "other");

    ASSERT_EQ(Search_D80_Module(&fileSpec), 1);
    EXPECT_EQ(Load_Module_New(&fileSpec), 0);
    EXPECT_EQ(g_pMAIDEntryPoint, nullptr);

    ASSERT_EQ(Search_D70xx_Module(&fileSpec), 1);
    {
        StdoutCapture out;
        EXPECT_EQ(Load_Module_New(&fileSpec), 1);
        EXPECT_NE(out.Text().find("loaded Module Successfully: D70 Module.bundle"), std::string::npos) << out.Text();
    }
    EXPECT_EQ(g_pMAIDEntryPoint, FindMAIDModule(ScriptedMAIDModule::kName));

    // A later load replaces the entry point.
    const MAIDEntryPointProc other = [](tagNkMAIDObject*, UInt32, UInt32, UInt32, NKPARAM, NkMAIDCompletionProc,
                                        NKREF) -> NKERROR { return 0; };
    // "other" has to be registered before the D200 bundle is loaded, since loading looks up the
    // name the bundle carries.
    RegisterMAIDModule("other", other);
    ASSERT_EQ(Search_D200_Module(&fileSpec), 1);
    EXPECT_EQ(Load_Module_New(&fileSpec), 1);
    EXPECT_EQ(g_pMAIDEntryPoint, other);
    // The registration would otherwise last into later tests. pRefMod is null in this test, so
    // TearDown sends nothing through the replaced entry point.
    RegisterMAIDModule("other", nullptr);
}

TEST_F(NikonModules, CapabilityDescriptionsAreReadAgainWhileTheModuleAsks)
{
    // The script turns down two reads as out of bounds and accepts the third. The count is fetched
    // anew for each try, so both counters end at 3.
    module.capInfoOutOfBounds = 2;
    OpenModule();
    EXPECT_EQ(module.capCountReads, 3);
    EXPECT_EQ(module.capInfoReads, 3);
    ASSERT_EQ(pRefMod->ulCapCount, 4u);
    ASSERT_NE(GetCapInfo(pRefMod, 7), nullptr);
    EXPECT_STREQ(GetCapInfo(pRefMod, 7)->szDescription, "capability 7");
    // The operations are bits in one mask, and having Get says nothing about Set.
    EXPECT_TRUE(CheckCapabilityOperation(pRefMod, 7, kNkMAIDCapOperation_Get));
    EXPECT_FALSE(CheckCapabilityOperation(pRefMod, 7, kNkMAIDCapOperation_Set));
    EXPECT_EQ(GetCapInfo(pRefMod, 99), nullptr);
    EXPECT_EQ(GetCapInfo(nullptr, 7), nullptr);

    // A capability change on a source frees its descriptions and reads them again.
    ScriptedObject& source = Camera({});
    module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);
    ASSERT_NE(Source(), nullptr);
    // Added after the source was opened, so the layer's copy of the descriptions lacks 0x8115
    // until CapChange arrives.
    source.caps.push_back({ 0x8115, kNkMAIDCapType_Range, kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set });
    // Both scripted refusals were used up while the module opened, so the reload below should take
    // exactly one read.
    const int reads = module.capInfoReads;
    module.RaiseEvent(source, kNkMAIDEvent_CapChange, 0);
    EXPECT_EQ(module.capInfoReads, reads + 1);
    EXPECT_TRUE(CheckCapabilityOperation(Source(), 0x8115, kNkMAIDCapOperation_Set));
}

TEST_F(NikonModules, TreeOpensOnEventsAndClosesDeepestFirst)
{
    ScriptedObject& source = Camera({ 11, 12 });
    OpenModule();
    {
        StdoutCapture out;
        module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);
        EXPECT_NE(out.Text().find("Nikon Camera has been DETECTED!!!!!!\n"), std::string::npos);
    }
    tagRefObj* src = Source();
    ASSERT_NE(src, nullptr);
    // Enumerating the source's children opened both items.
    ASSERT_EQ(src->ulChildCount, 2u);
    // Indexes start at 0: with items 11 and 12, index 1 is item 12 and index 2 is already past the
    // end, which gives null.
    EXPECT_EQ(GetRefChildPtr_Index(src, 1)->lMyID, 12);
    EXPECT_EQ(GetRefChildPtr_Index(src, 2), nullptr);
    EXPECT_EQ(GetRefChildPtr_ID(src, 13), nullptr);
    // Each item gets its data object when asked for it.
    for (UInt32 id : { 11u, 12u })
        module.RaiseEvent(*source.children[id - 11], kNkMAIDEvent_AddChild, 1);
    ASSERT_EQ(GetRefChildPtr_ID(src, 11)->ulChildCount, 1u);

    // Points the global at the record about to go, to check that removal clears it and leaves no
    // dangling pointer.
    pRefSrc = src;
    // Drops the calls made while opening, so the log holds only what the removal does.
    module.calls.clear();
    ASSERT_EQ(RemoveChild(pRefMod, 5), 1);
    std::vector<std::string> closes;
    std::vector<std::string> expectedCalls;
    // Labels are object type and ID. Children come before their parent: data object 1 of item 11,
    // item 11, data object 1 of item 12, item 12, then source 5. With a reset and a close for
    // each, ten entries are expected.
    for (const char* object : { "4:1", "3:11", "4:1", "3:12", "2:5" })
        for (const char* call : { "reset ", "close " })
            expectedCalls.push_back(std::string(call) + object);
    std::vector<std::string> seen;
    // Cuts the " cap" tail so that the resets of one object's different callbacks read the same.
    // An entry without it, such as "close 4:1", stays whole, because find gives npos and substr
    // then takes everything.
    for (const std::string& call : module.calls)
        seen.push_back(call.substr(0, call.find(" cap")));
    // Each object's callbacks go (progress, event) before it closes.
    std::vector<std::string> condensed;
    // Merges neighbours only. Both data objects are "4:1" but are separated by item 11, so each
    // keeps its own entries and a wrong order still shows.
    for (const std::string& call : seen)
        if (condensed.empty() || condensed.back() != call)
            condensed.push_back(call);
    EXPECT_EQ(condensed, expectedCalls);
    EXPECT_EQ(pRefMod->ulChildCount, 0u);
    EXPECT_EQ(pRefMod->pRefChildPtr, nullptr);
    EXPECT_EQ(pRefSrc, nullptr);
    EXPECT_EQ(RemoveChild(pRefMod, 5), 0);

    // Close_Module closes what is left and empties the module record.
    module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);
    ASSERT_EQ(Close_Module(pRefMod), 1);
    EXPECT_EQ(pRefMod->pObject, nullptr);
    EXPECT_EQ(pRefMod->ulChildCount, 0u);
    EXPECT_EQ(pRefMod->pCapArray, nullptr);
    EXPECT_EQ(module.calls.back(), "close 1:0");
    // Closing an already emptied record must succeed, and TearDown relies on it here because
    // pRefMod is still set.
    EXPECT_EQ(Close_Module(pRefMod), 1);
}

TEST_F(NikonModules, SelectionOfSourceItemAndData)
{
    ScriptedObject& source = Camera({});
    OpenModule();
    // SelectSource takes the first listed ID, so { 7, 9 } gives 7.
    module.Module().Cap(7)->elements = { 7, 9 };
    UInt32 id = 0;
    ASSERT_TRUE(SelectSource(pRefMod, &id));
    EXPECT_EQ(id, 7u);
    // IDs are 32 bits wide, so a list with 2-byte elements is refused rather than read at the
    // wrong width.
    module.Module().Cap(7)->elementBytes = 2;
    EXPECT_FALSE(SelectSource(pRefMod, &id));
    module.Module().Cap(7)->elementBytes = 4;
    module.Module().Cap(7)->elements = { 5 };
    module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);

    id = 0;
    // An empty list counts as success and leaves the ID at 0, so callers must look at the ID as
    // well as the result.
    EXPECT_TRUE(SelectItem(Source(), &id));
    EXPECT_EQ(id, 0u);

    ScriptedObject& item = source.AddChild(kNkMAIDObjectType_Item, 21);
    item.caps.push_back({ 12, kNkMAIDCapType_Unsigned, kNkMAIDCapOperation_Get, 0 });
    module.RaiseEvent(source, kNkMAIDEvent_AddChild, 21);
    ASSERT_TRUE(SelectItem(Source(), &id));
    EXPECT_EQ(id, 21u);
    tagRefObj* itemRef = GetRefChildPtr_ID(Source(), 21);
    // Bits offered and the type expected. Bit 1 wins over bit 8 when both are set; 8 alone gives
    // 8. With no bit, or only 0x10, the call still succeeds but leaves the caller's 77 untouched.
    const std::pair<UInt32, UInt32> cases[] = { { 1 | 8, 1 }, { 8, 8 }, { 0, 77 }, { 0x10, 77 } };
    for (auto [bits, want] : cases) {
        item.Cap(12)->value = bits;
        UInt32 type = 77;
        EXPECT_TRUE(SelectData(itemRef, &type));
        EXPECT_EQ(type, want) << bits;
    }
}

TEST_F(NikonModules, AcquiredFilesReachTheWriterWhole)
{
    struct Written {
        std::string extension;
        std::vector<unsigned char> bytes;
        UInt32 fileType { 0 };
        int calls { 0 };
    };
    // Static storage lets the seam's lambdas reach it without a capture. It is cleared next
    // because it would keep its contents if the test ran again in the same process.
    static Written written;
    written = {};
    tNikonHandlerSeam seam;
    seam.setExtension = [](const char* extension) { written.extension = extension; };
    seam.writeImageDataToFile = [](const unsigned char* data, UInt32 length, UInt32 fileType) -> OSErr {
        written.bytes.assign(data, data + length);
        written.fileType = fileType;
        ++written.calls;
        return noErr;
    };
    SetNikonHandlerSeam(seam);

    ScriptedObject& source = Camera({ 11 });
    OpenModule();
    module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);
    ScriptedObject& item = *source.children[0];
    module.RaiseEvent(item, kNkMAIDEvent_AddChild, 1);
    tagRefObj* dataRef = GetRefChildPtr_ID(GetRefChildPtr_ID(Source(), 11), 1);
    ASSERT_NE(dataRef, nullptr);
    ScriptedObject& data = *item.children[0];

    std::vector<unsigned char> jpeg(1000000);
    // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, but byte 256 is 1793 mod
    // 256 = 1. Blocks put at a wrong offset therefore don't compare equal by chance.
    for (std::size_t i = 0; i < jpeg.size(); ++i)
        jpeg[i] = static_cast<unsigned char>(i * 7 + i / 251);
    data.fileDataType = kNkMAIDFileDataType_JPEG;
    // Blocks of 400000, 400000 and 200000 bytes must be gathered into a single write of 1000000.
    data.blocks = { { { jpeg.begin(), jpeg.begin() + 400000 } },
                    { { jpeg.begin() + 400000, jpeg.begin() + 800000 } },
                    { { jpeg.begin() + 800000, jpeg.end() } } };
    ASSERT_EQ(IssueAcquire(dataRef), 1);
    EXPECT_EQ(written.calls, 1);
    EXPECT_EQ(written.extension, ".JPG");
    EXPECT_TRUE(written.bytes == jpeg);
    EXPECT_EQ(g_bFileRemoved, 0);

    // Type 9 stands for a type the layer has no extension for and falls back to ".DAT".
    for (auto [type, extension] : { std::pair<UInt32, const char*> { 4, ".NEF" }, { 2, ".TIF" }, { 9, ".DAT" } }) {
        data.fileDataType = type;
        data.blocks = { { { 1, 2, 3 } } };
        ASSERT_EQ(IssueAcquire(dataRef), 1);
        EXPECT_EQ(written.extension, extension);
    }

    // The remove flag on an image type marks the picture as removed; on a thumbnail not.
    data.dataBits = kNkMAIDDataObjType_File | kNkMAIDDataObjType_Thumbnail;
    // The second member of a block is the remove flag; the third, used further down, is the total
    // length the module states.
    data.blocks = { { { 1, 2 }, true } };
    ASSERT_EQ(IssueAcquire(dataRef), 1);
    EXPECT_EQ(g_bFileRemoved, 0);
    data.dataBits = kNkMAIDDataObjType_File | kNkMAIDDataObjType_Image;
    ASSERT_EQ(IssueAcquire(dataRef), 1);
    EXPECT_EQ(g_bFileRemoved, 1);

    // A block past the total, or a total that changes, ends the delivery: nothing is written.
    written.calls = 0;
    // The first delivery brings 3 + 2 = 5 bytes against a total of 4. The second would fit its
    // first total, 2 + 2 = 4, but its second block states 6.
    for (const std::vector<ScriptedBlock>& blocks :
         { std::vector<ScriptedBlock> { { { 1, 2, 3 }, false, 4 }, { { 4, 5 }, false, 4 } },
           std::vector<ScriptedBlock> { { { 1, 2 }, false, 4 }, { { 3, 4 }, false, 6 } } }) {
        data.blocks = blocks;
        EXPECT_EQ(IssueAcquire(dataRef), 0);
        EXPECT_EQ(written.calls, 0);
    }
}

TEST_F(NikonModules, ImageDataGoesToTheNextFreeRawFileInTheMiscellaneousFolder)
{
    const std::string misc = vorltest::TestRoot() + "/misc";
    fs::create_directories(misc);
    ASSERT_EQ(PathToFSSpec(misc, &gMiscellaneousFolder), noErr);
    // Number 001 is taken, so the new picture must go to 002, and the byte 9 shows later that the
    // existing file was not overwritten.
    vorltest::WriteFileBytes(misc + "/Image001.raw", { 9 });

    ScriptedObject& source = Camera({ 11 }, kNkMAIDDataObjType_Image);
    OpenModule();
    module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);
    module.RaiseEvent(*source.children[0], kNkMAIDEvent_AddChild, 1);
    ScriptedObject& data = *source.children[0]->children[0];
    // At 4 bytes a row the first block holds two rows and the second one, so the file is 12 bytes
    // in delivery order.
    data.rowBytes = 4;
    data.blocks = { { { 1, 2, 3, 4, 5, 6, 7, 8 } }, { { 9, 10, 11, 12 } } };
    ASSERT_EQ(IssueAcquire(GetRefChildPtr_ID(GetRefChildPtr_ID(Source(), 11), 1)), 1);
    EXPECT_EQ(vorltest::ReadFileBytes(misc + "/Image001.raw"), std::vector<unsigned char>({ 9 }));
    EXPECT_EQ(vorltest::ReadFileBytes(misc + "/Image002.raw"),
              std::vector<unsigned char>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
}

TEST_F(NikonModules, EventsOfEachObject)
{
    static int disconnected = 0;
    disconnected = 0;
    tNikonHandlerSeam seam;
    // Adding 1 for true and 100 for false lets one number check both: a total of 1 means a single
    // call with true and none with false.
    seam.setCameraDisconnected = [](bool value) { disconnected += value ? 1 : 100; };
    SetNikonHandlerSeam(seam);
    vorltest::UseTestResources(); // the alerts
    ScriptApp app;
    app.Start();
    // A known starting value, so the change to 0x7FFFFFFF after the disconnect can be seen.
    app.SetIdleFreq(30);
    getMyInputPrefs()->bringVorlToFrontOnDisconnect = 0;

    ScriptedObject& source = Camera({ 11 });
    OpenModule();
    module.RaiseEvent(module.Module(), kNkMAIDEvent_AddChild, 5);
    ScriptedObject& item = *source.children[0];
    {
        StdoutCapture out;
        module.RaiseEvent(item, 7, 0);
        // Events 5 and 6 must pass silently on the item, the source and the module. The exact text
        // compared below allows only the message for event 7.
        for (UInt32 event : { 5u, 6u }) {
            module.RaiseEvent(item, event, 0);
            module.RaiseEvent(source, event, 0);
            module.RaiseEvent(module.Module(), event, 0);
        }
        EXPECT_EQ(out.Text(), "Detected unknown Event to the Item object.\n");
    }

    vorltest::RecordingAlertPresenter alerts;
    // The counter runs for the whole process, so only the difference is meaningful.
    const int beeps = SysBeepCount();
    module.RaiseEvent(module.Module(), kNkMAIDEvent_RemoveChild, 5);
    EXPECT_EQ(SysBeepCount() - beeps, 4); // twice before the message, twice after
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "Camera has been disconnected!");
    EXPECT_EQ(app.GetIdleFreq(), 0x7FFFFFFFu);
    EXPECT_EQ(Source(), nullptr);
    EXPECT_EQ(disconnected, 1);
}

TEST_F(NikonModules, AWaitWithoutAnswerEndsAfterTheTimeOutAndKeepsScriptCommandsForLater)
{
    ScriptApp app;
    app.Start();
    OpenModule();

    // Static so that the clock lambda needs no capture, and also because the clock stays installed
    // until TearDown, when this test's locals are gone.
    static UInt32 ticks = 1000;
    SetTickClock([] { return ticks; });
    // Stands in for a script command that arrives while the wait is processing events.
    struct Receiver : QObject {
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            gApplication->ReceiveScriptCommand(2100, nullptr, nullptr);
            return true;
        }
    } receiver;
    int idles = 0;
    // Each idle call moves the clock on by 100 ticks, so the time-out is reached without real
    // waiting. The event is posted on the first call only, early in the wait.
    module.onIdle = [&] {
        if (++idles == 1)
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        ticks += 100;
    };
    // The module accepts the command but holds back its completion, so only the time-out can end
    // the wait.
    module.completion = ScriptedCompletion::Held;
    UInt32 value = 0;
    EXPECT_FALSE(Command_CapGet(pRefMod->pObject, 7, kNkMAIDDataType_UnsignedPtr, reinterpret_cast<NKPARAM>(&value)));
    // 36 idle calls make 3600 ticks. The range allows one more, as a limit that must be exceeded
    // rather than reached takes a 37th.
    EXPECT_GE(idles, 36);
    EXPECT_LE(idles, 37);
    // Running the command inside the wait would re-enter the application in the middle of a module
    // call, so it must stay queued until dispatched.
    EXPECT_TRUE(app.scripts.empty());
    EXPECT_TRUE(app.HasQueuedScriptCommands());
    app.DispatchQueuedScriptCommands();
    EXPECT_EQ(app.scripts, std::vector<long>({ 2100 }));

    // The late completion finds its own record; nothing is freed twice.
    ASSERT_EQ(module.HeldCompletions(), 1u);
    module.ReleaseHeldCompletions();
    // A timed-out command must not spoil the next one: with answers coming again, the same read
    // succeeds.
    module.completion = ScriptedCompletion::OnNextIdle;
    EXPECT_TRUE(Command_CapGet(pRefMod->pObject, 7, kNkMAIDDataType_UnsignedPtr, reinterpret_cast<NKPARAM>(&value)));
    module.onIdle = nullptr; // it refers to this test's locals
}

TEST_F(NikonModules, ProgressAndUserInterfaceRequests)
{
    StdoutCapture out;
    // With a total of 0 no fraction can be worked out, so the call just prints one mark.
    ProgressProc(5, 20, nullptr, 0, 0);
    EXPECT_EQ(out.Text(), "o");
    g_bFirstCall = 1;
    // The first call of a run starts the value at 0 and clears the flag, so later calls continue
    // the same run.
    ProgressProc(5, 20, nullptr, 0, 100);
    EXPECT_EQ(g_ulProgressValue, 0u);
    EXPECT_EQ(g_bFirstCall, 0);
    // 33 of 100 gives 17, so g_ulProgressValue is not a percentage.
    ProgressProc(5, 20, nullptr, 33, 100);
    EXPECT_EQ(g_ulProgressValue, 17u);
    // Reaching the total sets the flag again, which makes the next call start a new run.
    ProgressProc(5, 20, nullptr, 100, 100);
    EXPECT_EQ(g_bFirstCall, 1);

    vorltest::RecordingAlertPresenter alerts;
    tagNkMAIDUIRequestInfo request;
    request.lpPrompt = "Format the card?";
    // The request is answered with 1 straight away and the prompt is not put to the user as an
    // alert.
    EXPECT_EQ(UIRequestProc(nullptr, &request), 1u);
    EXPECT_TRUE(alerts.Alerts().empty());
}

} // namespace
