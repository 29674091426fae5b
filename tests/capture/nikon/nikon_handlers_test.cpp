// Nikon capability access and the model handlers against the scripted
// module: enumerations, ranges, booleans and popups on a body's source, and
// finding, opening and setting up a body through the model handlers.

#include "capture/nikon/NikonCameraSettings.h"
#include "capture/nikon/NikonCapabilities.h"
#include "capture/nikon/NikonModelHandlers.h"
#include "capture/nikon/NikonModuleControl.h"

#include "files/Files.h"
#include "framework/Menus.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedMAIDModule.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vorltest::ScriptedCapability;
using vorltest::ScriptedMAIDModule;
using vorltest::StdoutCapture;
using vorltest::ScriptedObject;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The test's Resources folder: the application's resources (menus, alerts)
// and the module bundles a test installs.
std::string Resources()
{
    return vorltest::UseTestResources();
}

// The name should end in " Module.bundle", because that ending is how SetUp recognises the bundles
// of earlier tests and removes them.
void MakeBundle(const std::string& name)
{
    vorltest::MakeModuleBundle(Resources() + "/" + name);
}

// Joins the names with a NUL after each: "Fine" and "RAW" give 5 + 4 = 9 bytes. With lastNul false
// the final NUL is dropped, leaving 8, and the list must then hold at least one name.
std::vector<unsigned char> Packed(const std::vector<std::string>& names, bool lastNul = true)
{
    std::vector<unsigned char> bytes;
    for (const std::string& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    if (!lastNul)
        bytes.pop_back();
    return bytes;
}

// Packs four characters with the first in the highest byte, so "inca" becomes 0x696E6361. The
// casts to unsigned char keep a character above 127 from spreading its sign bit over the other
// bytes. The text must have at least four characters.
unsigned long Code(const char* text)
{
    return (static_cast<unsigned long>(static_cast<unsigned char>(text[0])) << 24)
        | (static_cast<unsigned long>(static_cast<unsigned char>(text[1])) << 16)
        | (static_cast<unsigned long>(static_cast<unsigned char>(text[2])) << 8)
        | static_cast<unsigned long>(static_cast<unsigned char>(text[3]));
}

constexpr UInt32 kGetSet = kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set;

// The step count includes both ends, so -2 to 2 in 9 steps lies 0.5 apart and index 0 is the lower
// end. The position is held as an index and not as a value.
ScriptedCapability Range(UInt32 id, double lower, double upper, UInt32 steps, UInt32 index = 0,
                         UInt32 operations = kGetSet)
{
    ScriptedCapability cap { id, kNkMAIDCapType_Range, operations };
    cap.range.lfLower = lower;
    cap.range.lfUpper = upper;
    cap.range.ulSteps = steps;
    cap.range.ulValueIndex = index;
    return cap;
}

ScriptedCapability PackedEnum(UInt32 id, std::vector<unsigned char> bytes, UInt32 current = 0)
{
    ScriptedCapability cap { id, kNkMAIDCapType_Enum, kGetSet };
    // An element of a packed list is one byte, so its element count is the number of bytes and not
    // of names. The current value is still the number of a name, counted from 0.
    cap.arrayType = kNkMAIDArrayType_PackedString;
    cap.elementBytes = 1;
    cap.bytes = std::move(bytes);
    cap.current = current;
    return cap;
}

ScriptedCapability UnsignedEnum(UInt32 id, UInt32 count, UInt32 current = 0)
{
    ScriptedCapability cap { id, kNkMAIDCapType_Enum, kGetSet };
    // The elements start at 100, so sending an element's value where its index belongs would be
    // noticed.
    for (UInt32 i = 0; i < count; ++i)
        cap.elements.push_back(100 + i);
    cap.current = current;
    return cap;
}

// Packed, these take 11 + 12 + 10 + 4 = 37 bytes, and "RAW" starts at byte 33. Several tests rely
// on both numbers, so a changed name means changing them too.
const std::vector<std::string> kFileTypes { "JPEG Basic", "JPEG Normal", "JPEG Fine", "RAW" };

// Sets up the scripted module and the process-wide variables the Nikon code works with. A test
// either opens the body directly with OpenBody() or installs a bundle and lets a handler find it;
// in both cases pRefMod holds the open module and pRefSrc the open body.
class NikonHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // The bundles present decide which handler finds a module, so one left by an earlier test
        // would change the result of a search.
        for (const auto& entry : fs::directory_iterator(Resources()))
            if (entry.path().string().ends_with(" Module.bundle"))
                fs::remove_all(entry.path());
        ASSERT_TRUE(LoadMenus());
        g_pMAIDEntryPoint = nullptr;
        pRefMod = nullptr;
        pRefSrc = nullptr;
        ulSrcID = 0;
        extensions.clear();
        tNikonHandlerSeam seam;
        // The lambda can do without a capture because the list it writes to is a static member.
        seam.setExtension = [](const char* extension) { extensions.push_back(extension); };
        SetNikonHandlerSeam(seam);
        setMyNikonCameraSettingsToDefault();
        module.Module().caps.push_back({ kNikonCapModuleMode, kNkMAIDCapType_Unsigned, kGetSet });
    }

    void TearDown() override
    {
        // A test that has closed the module itself sets pRefMod to null, and nothing is closed
        // twice. Close_Module leaves the record to its owner, hence the separate free.
        if (pRefMod) {
            EXPECT_EQ(Close_Module(pRefMod), 1);
            std::free(pRefMod);
            pRefMod = nullptr;
        }
        // The body's record belongs to the module's children, so this pointer is only cleared and
        // never freed here.
        pRefSrc = nullptr;
        g_pMAIDEntryPoint = nullptr;
        SetNikonHandlerSeam(tNikonHandlerSeam {});
        setMyNikonCameraSettingsToDefault();
    }

    // A body (source 5) with the settings the handlers use.
    ScriptedObject& Body(UInt32 id = 5)
    {
        ScriptedObject& source = module.Module().AddChild(kNkMAIDObjectType_Source, id);
        ScriptedCapability name { kNikonCapName, kNkMAIDCapType_String, kNkMAIDCapOperation_Get };
        name.text = "Nikon D300";
        source.caps.push_back(name);
        // Current value 2 is "JPEG Fine", the third name, which the handlers report as index 3.
        source.caps.push_back(PackedEnum(kNikonCapFileType, Packed(kFileTypes), 2));
        // Index 4 of these 9 steps is the middle, -2 + 4 * 0.5 = 0, so the body starts without
        // compensation.
        source.caps.push_back(Range(kNikonCapExposureComp, -2, 2, 9, 4));
        for (UInt32 cap : { kNikonCapWhiteBalance, kNikonCapExposureMode, kNikonCapImageSize, kNikonCapShutterSpeed,
                            kNikonCapAperture, kNikonCapSensitivity })
            source.caps.push_back(UnsignedEnum(cap, 10));
        source.caps.push_back(Range(kNikonCapFineTuneIncandescent, -3, 3, 7, 3));
        source.caps.push_back({ 0x8140, kNkMAIDCapType_Boolean, kGetSet });
        return source;
    }

    // The module opened directly and the body opened as the current source.
    void OpenBody()
    {
        // The entry point has to be known before any command is sent. After that the order is
        // fixed: open the module object, read its capabilities, install the callbacks, and only
        // then add the body as a child.
        g_pMAIDEntryPoint = FindMAIDModule(ScriptedMAIDModule::kName);
        // The record and its object come from malloc and calloc because they are released with
        // free, in TearDown or by the code under test.
        pRefMod = static_cast<tagRefObj*>(std::malloc(sizeof(tagRefObj)));
        InitRefObj(pRefMod);
        pRefMod->pObject = static_cast<tagNkMAIDObject*>(std::calloc(1, sizeof(tagNkMAIDObject)));
        // The object carries a pointer back to its record, so code that is handed only the object
        // can find the record again.
        pRefMod->pObject->refClient = pRefMod;
        ASSERT_TRUE(Command_Open(nullptr, pRefMod->pObject, 0));
        ASSERT_TRUE(EnumCapabilities(pRefMod->pObject, &pRefMod->ulCapCount, &pRefMod->pCapArray));
        ASSERT_EQ(SetProc(pRefMod), 1);
        ASSERT_EQ(AddChild(pRefMod, 5), 1);
        pRefSrc = GetRefChildPtr_ID(pRefMod, 5);
        ASSERT_NE(pRefSrc, nullptr);
    }

    // Re-reads the body's capability descriptions after the test changed them.
    void Reread()
    {
        // Type and allowed operations are taken from the descriptions read when the body was
        // opened, so a test that changes them calls this. A range or a list is fetched at each
        // access and can be changed without it.
        ASSERT_TRUE(EnumCapabilities(pRefSrc->pObject, &pRefSrc->ulCapCount, &pRefSrc->pCapArray));
    }

    static std::vector<std::string> MenuItems(short menuID)
    {
        std::vector<std::string> items;
        MenuRef menu = GetMenuHandle(menuID);
        // Menu items count from 1. A menu that does not exist gives an empty list, because the
        // loop condition tests the pointer first.
        for (short i = 1; menu && i <= short(CountMenuItems(menu)); ++i) {
            Str255 text {};
            GetMenuItemText(menu, i, text);
            // The first byte of the Pascal string is its length, so the text starts at the second
            // byte and needs no terminator.
            items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
        }
        return items;
    }

    // Shared by all tests of the fixture, so SetUp clears it; the values arrive through the seam.
    static inline std::vector<std::string> extensions;
    ScriptedMAIDModule module;
};

// ---- Capability access ----

TEST_F(NikonHandlers, RangesStepTowardsZeroWithinTheBodysSteps)
{
    ScriptedObject& body = Body();
    OpenBody();

    // Reading: 9 steps from -2 to 2, index 3.
    body.Cap(kNikonCapExposureComp)->range.ulValueIndex = 3;
    // A value outside the range is put in first, so a read that leaves it untouched would show.
    float value = 9;
    ASSERT_TRUE(setGetExposureComp(pRefSrc, true, value));
    EXPECT_FLOAT_EQ(value, -0.5f);

    struct Case {
        double lower, upper;
        UInt32 steps;
        float ev;
        UInt32 index;
    };
    // The offset from zero is divided by the step and cut off towards zero. From -2 to 2 the step
    // is 0.5, so 0.7 gives 1.4, cut to 1, and index 4 + 1 = 5. From -5 to 5 in 31 steps it is 1/3,
    // so 0.34 reaches index 16 while 0.33 stays at 15. The -9 lies below the range and ends at
    // index 0.
    for (const Case& c : { Case { -2, 2, 9, 0.7f, 5 }, Case { -5, 5, 31, 0.34f, 16 }, Case { -5, 5, 31, 0.33f, 15 },
                           Case { -5, 5, 31, -9.0f, 0 } }) {
        // Only the range is taken from the temporary capability; its index goes back to 0, so an
        // index left by the previous case cannot pass for the new one.
        body.Cap(kNikonCapExposureComp)->range = Range(0, c.lower, c.upper, c.steps).range;
        module.sets.clear();
        float ev = c.ev;
        EXPECT_TRUE(setGetExposureComp(pRefSrc, false, ev)) << c.ev;
        ASSERT_EQ(module.sets.size(), 1u) << c.ev;
        EXPECT_EQ(module.sets[0], "set 0x8115 range index " + std::to_string(c.index) + " value 0") << c.ev;
    }

    // mySetRangeCapability: the fine tuning from -3 to 3 in 7 steps.
    module.sets.clear();
    // The step is 1 here, so the value 2 lies five steps above -3 and is sent as index 5.
    EXPECT_EQ(mySetRangeCapability(pRefSrc, kNikonCapFineTuneIncandescent, 2), 1);
    EXPECT_EQ(module.sets, std::vector<std::string> { "set 0x811a range index 5 value 0" });

    // A range that cannot be set answers 1 and sends nothing.
    body.Cap(kNikonCapFineTuneIncandescent)->operations = kNkMAIDCapOperation_Get;
    body.Cap(kNikonCapExposureComp)->operations = kNkMAIDCapOperation_Get;
    Reread();
    module.sets.clear();
    EXPECT_EQ(mySetRangeCapability(pRefSrc, kNikonCapFineTuneIncandescent, 1), 1);
    float ev = 1;
    EXPECT_TRUE(setGetExposureComp(pRefSrc, false, ev));
    EXPECT_TRUE(module.sets.empty());

    // A failing set is reported.
    body.Cap(kNikonCapFineTuneIncandescent)->operations = kGetSet;
    body.Cap(kNikonCapFineTuneIncandescent)->failSet = true;
    Reread();
    EXPECT_EQ(mySetRangeCapability(pRefSrc, kNikonCapFineTuneIncandescent, 1), 0);

    // 0x8115 that is not a range.
    body.Cap(kNikonCapExposureComp)->type = kNkMAIDCapType_Enum;
    Reread();
    EXPECT_FALSE(setGetExposureComp(pRefSrc, true, ev));
    // Exposure compensation is now described as an enumeration, and both ways of setting or
    // reading a range have to refuse it with a failure instead of skipping it.
    EXPECT_EQ(mySetRangeCapability(pRefSrc, kNikonCapExposureComp, 1), 0);
}

TEST_F(NikonHandlers, EnumerationsAreBoundedByTheirElementCount)
{
    ScriptedObject& body = Body();
    OpenBody();
    ASSERT_EQ(body.Cap(kNikonCapFileType)->bytes.size(), 37u);

    struct Case {
        short index;
        std::vector<std::string> sets;
    };
    // Indexes count from 1, and the limit is the 37 bytes of the packed list and not its four
    // names. 0 and 38 are skipped and still answer 1, while 5 and 37 are sent as 4 and 36.
    for (const Case& c : { Case { 0, {} }, Case { 38, {} }, Case { 5, { "set 0x8110 enum 4" } },
                           Case { 4, { "set 0x8110 enum 3" } }, Case { 37, { "set 0x8110 enum 36" } } }) {
        module.sets.clear();
        EXPECT_EQ(mySetEnumCapability(pRefSrc, kNikonCapFileType, c.index), 1) << c.index;
        EXPECT_EQ(module.sets, c.sets) << c.index;
    }
    short index = 0;
    ASSERT_EQ(myGetCapabilityValue(pRefSrc, kNikonCapFileType, &index), 1);
    // The last case left the current value at 36, which reads back as 37 because the caller's side
    // counts from 1.
    EXPECT_EQ(index, 37);

    // Unsigned elements: index 2 sends current index 1; the pointer form is the same.
    module.sets.clear();
    short two = 2;
    EXPECT_EQ(mySetEnumCapability(pRefSrc, kNikonCapWhiteBalance, &two), 1);
    // 11 is one beyond the ten elements, so it answers 1 and sends nothing; only the earlier call
    // appears in the list.
    EXPECT_EQ(mySetEnumCapability(pRefSrc, kNikonCapWhiteBalance, short(11)), 1);
    EXPECT_EQ(module.sets, std::vector<std::string> { "set 0x8118 enum 1" });

    // Through mySetCapability: an enumeration takes a 16-bit index, a boolean one byte.
    module.sets.clear();
    short three = 3;
    EXPECT_EQ(mySetCapability(pRefSrc, kNikonCapExposureMode, &three), 1);
    unsigned char on = 1;
    EXPECT_EQ(mySetCapability(pRefSrc, 0x8140, &on), 1);
    EXPECT_EQ(module.sets, (std::vector<std::string> { "set 0x8111 enum 2", "set 0x8140 bool 1" }));
    // mySetCapability serves enumerations and booleans here; a range is answered with 0 even
    // though the body allows it to be set.
    EXPECT_EQ(mySetCapability(pRefSrc, kNikonCapExposureComp, &three), 0); // a range
    EXPECT_EQ(mySetCapability(pRefSrc, 0x9999, &three), 0);                // no such capability

    // A body that does not let the setting change, and one whose set fails.
    body.Cap(kNikonCapExposureMode)->operations = kNkMAIDCapOperation_Get;
    body.Cap(kNikonCapImageSize)->failSet = true;
    body.Cap(kNikonCapAperture)->failGet = true;
    Reread();
    module.sets.clear();
    // A setting the body does not let change counts as done and answers 1, whereas a set that
    // fails answers 0.
    EXPECT_EQ(mySetEnumCapability(pRefSrc, kNikonCapExposureMode, short(1)), 1);
    EXPECT_EQ(mySetEnumCapability(pRefSrc, kNikonCapImageSize, short(1)), 0);
    // The list has to be read before an index can be checked against it, so a body that fails the
    // read also fails the set.
    EXPECT_EQ(mySetEnumCapability(pRefSrc, kNikonCapAperture, short(1)), 0);
    index = 7;
    EXPECT_EQ(myGetCapabilityValue(pRefSrc, kNikonCapAperture, &index), 0);
    // A failed read must leave the caller's variable alone, hence the 7 put in beforehand.
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(module.sets.empty());
}

TEST_F(NikonHandlers, PopupsListTheBodysNamesWithinTheByteCount)
{
    ScriptedObject& body = Body();
    OpenBody();
    MenuRef menu = GetMenuHandle(1033);
    ASSERT_NE(menu, nullptr);
    // The menu is emptied before each fill, so the items found afterwards come from that one call.
    DeleteAllMenuItems(menu);

    short index = 0;
    ASSERT_EQ(myCreatePopup(pRefSrc, kNikonCapFileType, menu, &index), 1);
    EXPECT_EQ(MenuItems(1033), kFileTypes);
    // The body's current value 2, counted from 0, comes back as menu item 3.
    EXPECT_EQ(index, 3);

    // A last name without its NUL ends at the buffer's end.
    body.Cap(kNikonCapFileType)->bytes = Packed({ "Fine", "RAW" }, false);
    DeleteAllMenuItems(menu);
    ASSERT_EQ(myCreatePopup(pRefSrc, kNikonCapFileType, menu, &index), 1);
    // These are 8 bytes: "Fine", its NUL and "RAW". Reading on for a terminator would run past the
    // buffer, so the byte count has to end the last name.
    EXPECT_EQ(MenuItems(1033), (std::vector<std::string> { "Fine", "RAW" }));

    // A list without elements leaves menu and index alone.
    body.Cap(kNikonCapFileType)->bytes.clear();
    index = 9;
    {
        StdoutCapture out;
        EXPECT_EQ(myCreatePopup(pRefSrc, kNikonCapFileType, menu, &index), 1);
        EXPECT_TRUE(Has(out.Text(), "There is no element in this capability. Enter '0' to exit.\n>")) << out.Text();
    }
    EXPECT_EQ(index, 9);
    EXPECT_EQ(MenuItems(1033).size(), 2u);

    // Missing and mistyped capabilities.
    {
        StdoutCapture out;
        EXPECT_EQ(myCreatePopup(pRefSrc, 0x9999, menu, &index), 0);
        EXPECT_EQ(myCreatePopup(pRefSrc, kNikonCapExposureComp, menu, &index), 0);
        tagNkMAIDEnum list;
        EXPECT_EQ(myCreatePopup2(pRefSrc, kNikonCapExposureComp, list), 0);
        // After a failure the list holds no buffer, so the caller has nothing to free.
        EXPECT_EQ(list.pData, nullptr);
        const std::string text = out.Text();
        EXPECT_TRUE(Has(text, "Command_CapGetArray => GetCapInfo returned NIL")) << text;
        EXPECT_TRUE(Has(text, "Command_CapGetArray => pCapInfo->ulType != kNkMAIDCapType_Enum")) << text;
        EXPECT_TRUE(Has(text, "myCreatePopup2=>Command_CapGetArray => pCapInfo->ulType != kNkMAIDCapType_Enum"))
            << text;
    }

    // myCreatePopup2 hands the names to its caller.
    body.Cap(kNikonCapFileType)->bytes = Packed(kFileTypes);
    tagNkMAIDEnum list;
    ASSERT_EQ(myCreatePopup2(pRefSrc, kNikonCapFileType, list), 1);
    ASSERT_NE(list.pData, nullptr);
    // The count is in bytes again, and byte 33 is where the fourth name begins.
    EXPECT_EQ(list.ulElements, 37u);
    EXPECT_EQ(std::string(static_cast<const char*>(list.pData) + 33), "RAW");
    // The names were allocated for the caller, who has to free them.
    std::free(list.pData);

    char name[256] {};
    ASSERT_EQ(GetCameraName(pRefSrc, name), 1);
    EXPECT_STREQ(name, "Nikon D300");
}

TEST_F(NikonHandlers, StringListsAreLoggedNotAskedOnStandardInput)
{
    ScriptedObject& body = Body();
    ScriptedCapability strings { 0x8150, kNkMAIDCapType_Enum, kGetSet };
    strings.arrayType = kNkMAIDArrayType_String;
    // Unlike a packed list, each name here fills a fixed field of 256 bytes, so 512 bytes hold
    // exactly two names.
    strings.elementBytes = 256;
    strings.bytes.assign(512, 0);
    std::snprintf(reinterpret_cast<char*>(strings.bytes.data()), 256, "Vivid");
    std::snprintf(reinterpret_cast<char*>(strings.bytes.data()) + 256, 256, "Neutral");
    strings.current = 1;
    body.caps.push_back(strings);
    // The capability has to be on the body before this call, because opening is when the
    // descriptions are read.
    OpenBody();

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The two bytes are bait: code that asked for a choice on standard input would consume them,
    // and they would be missing from the read further down.
    ASSERT_EQ(::write(pipeEnds[1], "2\n", 2), 2);
    const int savedIn = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    std::string text;
    short result = 0;
    {
        StdoutCapture out;
        result = mySetEnumCapability(pRefSrc, 0x8150, short(1));
        // The text is kept in a variable so that it can be checked after standard input has been
        // restored.
        text = out.Text();
    }
    char left[4] {};
    const ssize_t unread = ::read(STDIN_FILENO, left, sizeof left);
    ::dup2(savedIn, STDIN_FILENO);
    ::close(savedIn);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(unread, 2); // the pipe was not read
    EXPECT_TRUE(module.sets.empty());
    EXPECT_EQ(body.Cap(0x8150)->current, 1u);
    // The capability number is printed in decimal, 0x8150 being 33104. The names are numbered from
    // 1, so the current value 1 appears as 2.
    EXPECT_TRUE(Has(text, "[capability 33104]\n 1. Vivid\n 2. Neutral\nCurrent Setting:  2\n")) << text;
}

// ---- Model handlers ----

TEST_F(NikonHandlers, ModelHandlersFindTheirModuleAndTheBody)
{
    Body();
    MakeBundle("D70 Module.bundle");

    TNikonTypeNewCameraHandler2 newest;
    // Only a D70 bundle is installed, which this handler does not look for, and a search without a
    // module must leave no record behind.
    EXPECT_EQ(newest.FindCamera(), -1);
    EXPECT_EQ(pRefMod, nullptr);

    TNikonD70CameraHandler2 d70;
    {
        StdoutCapture out;
        ASSERT_EQ(d70.FindCamera(), 0);
        EXPECT_TRUE(Has(out.Text(), "ulSrcID = [5]\n")) << out.Text();
    }
    ASSERT_NE(pRefSrc, nullptr);
    EXPECT_EQ(pRefSrc, GetRefChildPtr_ID(pRefMod, 5));
    nikonCameraInfo info;
    d70.GetCameraInfo(info);
    EXPECT_EQ(info.modelID, 1011);
    EXPECT_STREQ(info.name, "Nikon D70 ubc");
    EXPECT_EQ(info.reserved, 0);
    // The name takes 13 characters and index 13 is its terminator. The structure was never
    // initialised here, so zeros from 14 on show that GetCameraInfo fills the complete array.
    EXPECT_TRUE(std::all_of(info.name + 14, info.name + sizeof info.name, [](char c) { return c == 0; }));
    // This is the module mode being set, the first thing a search sends to a module that allows
    // it.
    EXPECT_TRUE(std::find(module.sets.begin(), module.sets.end(), "set 0x8101 unsigned 1") != module.sets.end());

    // The other families know their ids and names.
    struct Case {
        TNikonBaseCameraHandler* handler;
        SInt32 id;
        const char* name;
    };
    TNikonD40CameraHandler d40;
    TNikonType0003CameraHandler2 d5000;
    TNikonBaseCameraHandler base;
    // These handlers never searched for a camera, so id and name have to come from the handler
    // itself and not from a body.
    for (const Case& c : { Case { &d40, 1009, "Nikon D40" }, Case { &d5000, 1014, "Nikon D5000" },
                           Case { &base, -1, "Unknown Nikon Camera" } }) {
        c.handler->GetCameraInfo(info);
        EXPECT_EQ(info.modelID, c.id);
        EXPECT_STREQ(info.name, c.name);
    }
    FSSpec fileSpec {};
    // A handler finds only the bundle of its own model, so the D40 handler fails beside an
    // installed D70 bundle.
    EXPECT_FALSE(d40.SearchModule(&fileSpec));
    EXPECT_TRUE(d70.SearchModule(&fileSpec));
}

TEST_F(NikonHandlers, TheNewestModuleHandlerTriesFifteenDownAndNamesTheBody)
{
    Body();
    // Both bundles could be found. The search runs downwards and has to stop at 7 without ever
    // trying 3.
    MakeBundle("Type0007 Module.bundle");
    MakeBundle("Type0003 Module.bundle");

    TNikonTypeNewCameraHandler2 newest;
    std::string text;
    {
        StdoutCapture out;
        ASSERT_EQ(newest.FindCamera(), 0);
        text = out.Text();
    }
    std::size_t failures = 0;
    // Searching again from one character further on counts each message once, and the loop ends
    // when no more is found.
    for (std::size_t at = text.find("Failed to find module in path..."); at != std::string::npos;
         at = text.find("Failed to find module in path...", at + 1))
        ++failures;
    EXPECT_EQ(failures, 8u); // 15 to 8
    EXPECT_TRUE(Has(text, "loaded Module Successfully: Type0007 Module.bundle")) << text;
    EXPECT_FALSE(Has(text, "Type0003")) << text;

    nikonCameraInfo info;
    newest.GetCameraInfo(info);
    // This handler stands for no particular model, so the id stays -1 and the name is the one the
    // body reports.
    EXPECT_EQ(info.modelID, -1);
    EXPECT_STREQ(info.name, "Nikon D300");

    // A second search on the same handler is skipped.
    EXPECT_EQ(newest.FindCamera(), -1);
    TNikonD70CameraHandler2 d70;
    EXPECT_EQ(d70.FindCamera(), -1); // no D70 module here
}

TEST_F(NikonHandlers, FindCameraFailuresCleanUpAndSay)
{
    MakeBundle("D70 Module.bundle");
    vorltest::RecordingAlertPresenter alerts;

    // A bundle that names no module of the program.
    {
        const std::string path = Resources() + "/D80 Module.bundle";
        fs::create_directories(path + "/Contents");
        PlistValue info = PlistValue::Dictionary();
        // The bundle exists and its property list is readable, but the module name in it is
        // unknown to the program. The search therefore gets past the folder and fails at loading.
        info.insert(QString::fromLatin1(kMAIDModuleInfoKey), PlistValue(QString::fromLatin1("nosuch")));
        ASSERT_TRUE(info.WriteFile(path + "/Contents/Info.plist"));
        TNikonD80CameraHandler handler;
        EXPECT_EQ(handler.FindCamera(), -1);
        // The presenter keeps collecting through the whole test, so each stage expects one alert
        // more than the last and looks at the newest.
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].params[0], "TNikonBaseCameraHandler2::FindCamera => Could not load module\xE2\x80\xA6");
    }

    // The module object cannot be opened.
    module.Module().failOpen = true;
    {
        TNikonD70CameraHandler2 handler;
        // A module object that cannot be opened has an answer of its own, distinct from the -1 of
        // the other failures.
        EXPECT_EQ(handler.FindCamera(), -9090);
        EXPECT_EQ(pRefMod, nullptr);
        ASSERT_EQ(alerts.Alerts().size(), 2u);
        EXPECT_EQ(alerts.Alerts()[1].params[0], "TNikonBaseCameraHandler2::FindCamera => Module object can't be opened.\n");
    }
    module.Module().failOpen = false;

    // The capabilities cannot be enumerated: the opened module is closed again.
    module.Module().failCapCount = true;
    // The list is cleared so that the close found below belongs to this stage. Entries name an
    // object by type and id: "1:0" is the module and "2:5" would be the body.
    module.calls.clear();
    {
        TNikonD70CameraHandler2 handler;
        EXPECT_EQ(handler.FindCamera(), -1);
        EXPECT_EQ(pRefMod, nullptr);
        ASSERT_EQ(alerts.Alerts().size(), 3u);
        EXPECT_EQ(alerts.Alerts()[2].params[0],
                  "TNikonBaseCameraHandler2::FindCamera => Failed in enumeration of capabilities.");
        EXPECT_TRUE(std::find(module.calls.begin(), module.calls.end(), "close 1:0") != module.calls.end());
    }
    module.Module().failCapCount = false;

    // A module mode that cannot be set is skipped; a failing set answers -1.
    module.Module().Cap(kNikonCapModuleMode)->failSet = true;
    {
        TNikonD70CameraHandler2 handler;
        EXPECT_EQ(handler.FindCamera(), -1);
        ASSERT_EQ(alerts.Alerts().size(), 4u);
        EXPECT_EQ(alerts.Alerts()[3].params[0],
                  "TNikonBaseCameraHandler2::FindCamera => Failed in setting kNkMAIDCapability_ModuleMode.");
        EXPECT_NE(pRefMod, nullptr); // the module stays open
        // This failure leaves the module open, so the test closes it and frees the record before
        // the next stage searches again.
        EXPECT_EQ(Close_Module(pRefMod), 1);
        std::free(pRefMod);
        pRefMod = nullptr;
    }
    module.Module().Cap(kNikonCapModuleMode)->failSet = false;
    // With the mode only readable the search skips that step and goes on to look for a body, of
    // which this module has none yet.
    module.Module().Cap(kNikonCapModuleMode)->operations = kNkMAIDCapOperation_Get;

    // No body: SelectSource fails, the module is closed and freed.
    module.calls.clear();
    {
        TNikonD70CameraHandler2 handler;
        StdoutCapture out;
        EXPECT_EQ(handler.FindCamera(), -1);
        EXPECT_TRUE(Has(out.Text(), "TNikonBaseCameraHandler2::FindCamera => SelectSource returned false")) << out.Text();
        EXPECT_EQ(pRefMod, nullptr);
        EXPECT_EQ(ulSrcID, 0u);
        EXPECT_TRUE(std::find(module.calls.begin(), module.calls.end(), "close 1:0") != module.calls.end());
        EXPECT_TRUE(std::find(module.calls.begin(), module.calls.end(), "reset 1:0 cap 3") != module.calls.end());
    }
    // A module event after the clean-up reaches nothing of the freed record.
    module.RaiseEvent(module.Module(), kNkMAIDEvent_CapChange, 0);

    // A body whose id is 0.
    Body(0);
    {
        TNikonD70CameraHandler2 handler;
        StdoutCapture out;
        EXPECT_EQ(handler.FindCamera(), 0);
        // An id of 0 counts as no id: the search answers 0 and logs this, but no body becomes
        // current.
        EXPECT_TRUE(Has(out.Text(), "ulSrcID <=0??????")) << out.Text();
        EXPECT_EQ(pRefSrc, nullptr);
        // The search answered 0, so the module is still open and has to be closed by the handler.
        handler.CleanUp();
    }
    // The missing body and the id of 0 were only logged, so the number of alerts has not grown
    // since the module mode failed.
    EXPECT_EQ(alerts.Alerts().size(), 4u);
}

TEST_F(NikonHandlers, ABodyAlreadyOpenGetsNoSettingsAndABodyThatFailsToOpenIsSaid)
{
    Body();
    MakeBundle("D70 Module.bundle");
    OpenBody();
    module.sets.clear();
    tagRefObj* open = pRefSrc;
    // The pointer is dropped, but the body's record stays among the module's children, where the
    // search is expected to find it again.
    pRefSrc = nullptr;
    {
        TNikonD70CameraHandler2 handler;
        StdoutCapture out;
        EXPECT_EQ(handler.FindCamera(), 0);
        EXPECT_TRUE(Has(out.Text(), "GetRefChildPtr_ID is NIL????")) << out.Text();
    }
    // It has to be the same record and not a second one for the same body.
    EXPECT_EQ(pRefSrc, open);
    EXPECT_EQ(module.sets, std::vector<std::string> { "set 0x8101 unsigned 1" }); // no stored settings
    // The module is closed and freed so that the second half starts without a body that is already
    // open.
    ASSERT_EQ(Close_Module(pRefMod), 1);
    std::free(pRefMod);
    pRefMod = nullptr;

    vorltest::RecordingAlertPresenter alerts;
    module.Module().children[0]->failOpen = true;
    TNikonD70CameraHandler2 handler;
    EXPECT_EQ(handler.FindCamera(), -1);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "TNikonBaseCameraHandler2::FindCamera => Source object can't be opened.\n");
    EXPECT_EQ(pRefSrc, nullptr);
}

TEST_F(NikonHandlers, StoredSettingsReachTheBodyInOrder)
{
    ScriptedObject& body = Body();
    MakeBundle("D70 Module.bundle");
    // The module mode cannot be set in this test, so the list of sets holds nothing but the body's
    // settings and can be compared in full.
    module.Module().Cap(kNikonCapModuleMode)->operations = kNkMAIDCapOperation_Get;

    TNikonD70CameraHandler2 handler;
    {
        StdoutCapture out;
        ASSERT_EQ(handler.FindCamera(), 0);
        const std::string text = out.Text();
        EXPECT_TRUE(Has(text, "TNikonBaseCameraHandler::SetCameraDefaults")) << text;
        EXPECT_TRUE(Has(text, "Stored Setting is at index [2]\n")) << text;
        EXPECT_TRUE(Has(text, "Got the Name at Index[ 2] = [JPEG Normal]\n")) << text;
    }
    // White balance 5, exposure mode 1, image size 2, shutter 39 (beyond the
    // body's 10: unchanged), aperture 9, ISO 400 (unchanged).
    EXPECT_EQ(module.sets, (std::vector<std::string> { "set 0x8110 enum 1", "set 0x8115 range index 4 value 0",
                                                       "set 0x8118 enum 4", "set 0x8111 enum 0", "set 0x8157 enum 1",
                                                       "set 0x8113 enum 8" }));
    EXPECT_EQ(extensions, std::vector<std::string> { ".JPG" });

    struct Case {
        SInt16 stored;
        std::string set;
        std::string extension;
    };
    // The limit is again the 37 bytes of the list. 6 is within it and is sent as 5, but no sixth
    // name exists, so the extension stays .JPG. 40 is beyond it and nothing is sent. 0 is sent as
    // 0, and 4 names "RAW", which gives .NEF.
    for (const Case& c : { Case { 0, "set 0x8110 enum 0", ".JPG" }, Case { 4, "set 0x8110 enum 3", ".NEF" },
                           Case { 6, "set 0x8110 enum 5", ".JPG" }, Case { 40, "", ".JPG" } }) {
        getMyNikonCameraSettings()->fileType = c.stored;
        module.sets.clear();
        extensions.clear();
        EXPECT_EQ(handler.SetCameraDefaults(), 1);
        // The other settings are sent again on each call, so the file type has to be picked out by
        // its capability number.
        const auto fileType = std::find_if(module.sets.begin(), module.sets.end(),
                                           [](const std::string& set) { return set.starts_with("set 0x8110 "); });
        // An empty string stands for a file type that was not sent.
        EXPECT_EQ(fileType == module.sets.end() ? "" : *fileType, c.set) << c.stored;
        EXPECT_EQ(extensions, std::vector<std::string> { c.extension }) << c.stored;
    }

    // "JPEG+RAW" does not count as raw; "RAW+JPEG" does.
    body.Cap(kNikonCapFileType)->bytes = Packed({ "JPEG+RAW", "RAW+JPEG" });
    // Both names contain "RAW", so the extension cannot follow from its mere presence; only the
    // name that starts with it gives .NEF.
    for (const auto& [stored, extension] : { std::pair<SInt16, std::string> { 1, ".JPG" }, { 2, ".NEF" } }) {
        getMyNikonCameraSettings()->fileType = stored;
        extensions.clear();
        handler.SetCameraDefaults();
        EXPECT_EQ(extensions, std::vector<std::string> { extension });
    }

    // Without a readable file-type list: the old method.
    body.Cap(kNikonCapFileType)->failGet = true;
    getMyNikonCameraSettings()->fileType = 2;
    extensions.clear();
    module.sets.clear();
    {
        StdoutCapture out;
        handler.SetCameraDefaults();
        EXPECT_TRUE(Has(out.Text(), "Had to Default to OLD METHOD - COULD BE WRONG!!!!")) << out.Text();
    }
    EXPECT_EQ(extensions, std::vector<std::string> { ".JPG" });
    // The first thing sent is now the exposure compensation, which comes second in the normal
    // order, so no file type was sent before it.
    EXPECT_EQ(module.sets.front(), "set 0x8115 range index 4 value 0");
}

TEST_F(NikonHandlers, SettingsOperationsOfTheKeptHandler)
{
    ScriptedObject& body = Body();
    MakeBundle("D70 Module.bundle");
    TNikonD70CameraHandler2 handler;
    ASSERT_EQ(handler.FindCamera(), 0);

    // The answer is the current item counted from 1. FindCamera has just sent the stored file type
    // 2, so the second name is the current one. Both capability ids used here must give the
    // file-type list.
    ASSERT_EQ(handler.CreateCameraSettingPopup(kNikonCapCompressionType), 2);
    EXPECT_EQ(MenuItems(1033), kFileTypes);
    ASSERT_EQ(handler.CreateCameraSettingPopup(kNikonCapFileType), 2);
    EXPECT_EQ(MenuItems(1033), kFileTypes); // refilled, not appended

    module.sets.clear();
    // The white balance kind is passed as a four-character code. "inca" leads to the fine-tuning
    // range, where 2 is index 5. "auto" sends nothing, yet answers 0 in the same way.
    EXPECT_EQ(handler.FineTuneWhiteBalance(Code("inca"), 2), 0);
    EXPECT_EQ(handler.FineTuneWhiteBalance(Code("auto"), 2), 0);
    EXPECT_EQ(module.sets, std::vector<std::string> { "set 0x811a range index 5 value 0" });

    EXPECT_EQ(handler.ChangeCameraSetting(kNikonCapShutterSpeed, 3), 1);
    // Setting and reading both count from 1, so the 3 comes back unchanged although the body holds
    // 2.
    EXPECT_EQ(handler.GetCameraSetting(kNikonCapShutterSpeed), 3);
    EXPECT_EQ(handler.GetCameraSetting(0x9999), 0);
    EXPECT_EQ(handler.CreateCameraSettingPopup(0x9999), 0);

    EXPECT_EQ(handler.SetExposureCompensation(1.0f), 1);
    // 1.0 is two steps of 0.5 above the middle, an exact position in the range, so nothing is lost
    // to rounding on the way back.
    EXPECT_FLOAT_EQ(handler.GetExposureCompensation(), 1.0f);
    body.Cap(kNikonCapExposureComp)->failGet = true;
    // A failed read answers 0.0, the same as a body without compensation.
    EXPECT_FLOAT_EQ(handler.GetExposureCompensation(), 0.0f);

    module.calls.clear();
    // Closing covers the body as well as the module, and both pointers are cleared, so TearDown
    // finds nothing left to close.
    EXPECT_EQ(handler.CleanUp(), 0);
    EXPECT_EQ(pRefMod, nullptr);
    EXPECT_EQ(pRefSrc, nullptr);
    EXPECT_TRUE(std::find(module.calls.begin(), module.calls.end(), "close 2:5") != module.calls.end());
    EXPECT_TRUE(std::find(module.calls.begin(), module.calls.end(), "close 1:0") != module.calls.end());
    // With nothing open a further clean-up must still answer 0, so callers need not keep track of
    // whether one has been done.
    EXPECT_EQ(handler.CleanUp(), 0);
}

} // namespace
