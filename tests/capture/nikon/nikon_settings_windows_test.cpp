// The Nikon camera settings windows over the scripted module: the control
// window filled from the body, its exposure control in thirds of an EV, the
// choices sent to the body, the stored defaults, the fine-tune window, and
// the window without a Nikon body.

#include "capture/nikon/NikonCameraControlWindow.h"
#include "capture/nikon/NikonCameraSettings.h"
#include "capture/nikon/NikonCapabilities.h"
#include "capture/nikon/NikonModelHandlers.h"
#include "capture/nikon/NikonModuleControl.h"
#include "capture/nikon/TNikonCameraHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "prefs/InputPrefs.h"

#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include "support/FrameworkResponders.h"
#include "support/ScriptedMAIDModule.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vorltest::ScriptedCapability;
using vorltest::ScriptedMAIDModule;
using vorltest::ScriptedObject;
using Names = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// The scripted capabilities that the windows change must allow both operations. The body's name
// gets only the read one.
constexpr UInt32 kGetSet = kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set;
const QString kStoredKey = QStringLiteral("Nikon Camera Prefs");

const Names kFileTypes { "JPEG Basic", "JPEG Normal", "JPEG Fine", "RAW" };
const Names kImageSizes { "Large", "Medium", "Small" };
const Names kShutterSpeeds { "1/60", "1/125", "1/250" };
const Names kApertures { "f/5.6", "f/8", "f/11" };
const Names kSensitivities { "ISO 100", "ISO 200", "ISO 400" };

// Lays the names out as the packed string array holds them, each followed by a zero byte: "Large",
// "Medium", "Small" become 6 + 7 + 6 = 19 bytes.
Bytes Packed(const Names& names)
{
    Bytes bytes;
    for (const std::string& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

// An enumeration whose choices are names. The element size is one byte because the array is a run
// of characters, and the choice is the index of a name in that run, not a byte offset.
ScriptedCapability PackedEnum(UInt32 id, const Names& names)
{
    ScriptedCapability cap { id, kNkMAIDCapType_Enum, kGetSet };
    cap.arrayType = kNkMAIDArrayType_PackedString;
    cap.elementBytes = 1;
    cap.bytes = Packed(names);
    return cap;
}

// An enumeration of plain numbers 0 to count - 1, so index and value are the same. It carries no
// names, and any text shown for it has to come from elsewhere.
ScriptedCapability UnsignedEnum(UInt32 id, UInt32 count)
{
    ScriptedCapability cap { id, kNkMAIDCapType_Enum, kGetSet };
    for (UInt32 i = 0; i < count; ++i)
        cap.elements.push_back(i);
    return cap;
}

// A stepped range, in which steps counts the positions with both ends included. The distance
// between two positions is (upper - lower) / (steps - 1): for -5 to 5 in 31 steps, 10 / 30 or a
// third.
ScriptedCapability Range(UInt32 id, double lower, double upper, UInt32 steps)
{
    ScriptedCapability cap { id, kNkMAIDCapType_Range, kGetSet };
    cap.range.lfLower = lower;
    cap.range.lfUpper = upper;
    cap.range.ulSteps = steps;
    return cap;
}

// Builds a view's four-character identifier with the first character in the highest byte: "type"
// gives 0x74797065. The text must hold at least four characters. The casts to unsigned char keep a
// character above 127 from spreading its sign over the higher bytes.
IDType Id(const char* text)
{
    return (IDType(static_cast<unsigned char>(text[0])) << 24) | (IDType(static_cast<unsigned char>(text[1])) << 16)
        | (IDType(static_cast<unsigned char>(text[2])) << 8) | IDType(static_cast<unsigned char>(text[3]));
}

// Reads back the popup's texts in menu order. Items count from 1, so the loop includes the last
// number.
Names Items(const TPopup* popup)
{
    Names items;
    for (short i = 1; i <= popup->GetNumberOfItems(); ++i) {
        CStr255_AC text;
        popup->GetItemText(i, text);
        items.emplace_back(text.Bytes());
    }
    return items;
}

Bytes Stored()
{
    const QByteArray data = ReadFromMyUserDefaults(kStoredKey).toData();
    return Bytes(data.begin(), data.end());
}

Bytes RecordBytes()
{
    const auto* p = reinterpret_cast<const unsigned char*>(getMyNikonCameraSettings());
    return Bytes(p, p + sizeof(tNikonCameraSettings));
}

// Gives each test a handler that has found a scripted Nikon body. The module, the body below it
// and its capabilities must be complete before FindCamera runs, and what FindCamera sends is wiped
// afterwards, so module.sets holds only what the test itself causes.
class NikonSettingsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        resources = vorltest::UseTestResources();
        // Other module bundles in the resource folder are removed, so the one made below is the
        // only one with that ending left to find.
        for (const auto& entry : fs::directory_iterator(resources))
            if (entry.path().string().ends_with(" Module.bundle"))
                fs::remove_all(entry.path());
        vorltest::MakeModuleBundle(resources + "/Type0015 Module.bundle");
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        // These globals outlive a test. Without the reset, the entry point and references of the
        // previous test's module would still be in place when this one looks for its camera.
        g_pMAIDEntryPoint = nullptr;
        pRefMod = nullptr;
        pRefSrc = nullptr;
        ulSrcID = 0;
        setMyNikonCameraSettingsToDefault();
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->input = 17;

        module.Module().caps.push_back({ kNikonCapModuleMode, kNkMAIDCapType_Unsigned, kGetSet });
        // The body belongs to the module's object tree. The pointer is kept only so that tests can
        // change capabilities behind the handler's back, and it is valid as long as the module is.
        body = &module.Module().AddChild(kNkMAIDObjectType_Source, 5);
        ScriptedCapability name { kNikonCapName, kNkMAIDCapType_String, kNkMAIDCapOperation_Get };
        name.text = "Nikon D300";
        body->caps.push_back(name);
        body->caps.push_back(PackedEnum(kNikonCapFileType, kFileTypes));
        body->caps.push_back(PackedEnum(kNikonCapImageSize, kImageSizes));
        body->caps.push_back(PackedEnum(kNikonCapShutterSpeed, kShutterSpeeds));
        body->caps.push_back(PackedEnum(kNikonCapAperture, kApertures));
        body->caps.push_back(PackedEnum(kNikonCapSensitivity, kSensitivities));
        body->caps.push_back(UnsignedEnum(kNikonCapWhiteBalance, 8));
        body->caps.push_back(UnsignedEnum(kNikonCapExposureMode, 4));
        // Index 15 is 0 EV and index 16 is -5 + 16 / 3 = +0.333 EV.
        body->caps.push_back(Range(kNikonCapExposureComp, -5, 5, 31));
        // Seven positions from -3 to 3 make one unit each, so a fine-tune value v sits at index v
        // + 3 and zero at index 3.
        for (UInt32 cap : { kNikonCapFineTuneIncandescent, kNikonCapFineTuneFluorescent, kNikonCapFineTuneSunny,
                            kNikonCapFineTuneFlash, kNikonCapFineTuneShade, kNikonCapFineTuneCloudy })
            body->caps.push_back(Range(cap, -3, 3, 7));

        handler = std::make_unique<TNikonCameraHandler>();
        // The handler is made current before the search. The windows find their model handler
        // through the current camera handler, which is why a test can swap it later.
        setCurrentInputHandler(handler.get());
        setCurrentCameraHandler(handler.get());
        ASSERT_EQ(handler->FindCamera(), 0);
        ASSERT_NE(handler->GetModelHandler(), nullptr);
        // The body as the tests find it, after the stored defaults reached it:
        // JPEG Fine, Large, 1/125, f/8, ISO 100, white balance 5, exposure
        // mode 4, +0.333 EV (index 16).
        const std::pair<UInt32, UInt32> currents[] = {
            { kNikonCapFileType, 2 },     { kNikonCapImageSize, 0 },   { kNikonCapShutterSpeed, 1 },
            { kNikonCapAperture, 1 },     { kNikonCapSensitivity, 0 }, { kNikonCapWhiteBalance, 4 },
            { kNikonCapExposureMode, 3 },
        };
        // Written straight into the capabilities, past the module's entry point. The indexes count
        // from 0, so the popups must show each of them one higher.
        for (const auto& [cap, current] : currents)
            body->Cap(cap)->current = current;
        body->Cap(kNikonCapExposureComp)->range.ulValueIndex = 16;
        // Drops what finding the camera sent, so that a test can compare the whole list with its
        // own expected commands.
        module.sets.clear();
    }

    // The responders go first because they may hold references to a test's locals. The current
    // handlers are cleared before the handler is destroyed, since they would otherwise point at
    // freed memory, and the record returns to its defaults because it is shared by all tests.
    void TearDown() override
    {
        SetPopupMenuResponder(nullptr);
        SetModalResponder(nullptr);
        InjectMouseState(false, Point {});
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        handler.reset();
        setMyNikonCameraSettingsToDefault();
    }

    // Builds the window from its template without opening it on screen. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value, so callers test for
    // null themselves. They also close the window.
    TNikonCameraControlWindow* OpenControlWindow()
    {
        auto* window = dynamic_cast<TNikonCameraControlWindow*>(NewTemplateWindow(kNikonCameraControlWindowID, nullptr));
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Finds a subview by identifier and class. A missing view and one of another class both end as
    // null with a recorded failure that names the identifier.
    template <class T>
    static T* Sub(TWindow* window, const char* id)
    {
        auto* view = dynamic_cast<T*>(window->FindSubView(Id(id)));
        EXPECT_NE(view, nullptr) << id;
        return view;
    }

    static std::string Text(TWindow* window, const char* id)
    {
        CStr255_AC text;
        if (auto* shown = Sub<TStaticText>(window, id))
            shown->GetText(text);
        return std::string(text.Bytes());
    }

    // The operator chooses `item` of the popup's menu.
    static void Choose(TPopup* popup, short item)
    {
        // The responder answers in place of a person tracking the menu. It is taken away right
        // after, so a later popup cannot pick up this item.
        SetPopupMenuResponder([item](TPopup*) { return item; });
        popup->TrackPopup(CLongPoint_AC(4, 4));
        SetPopupMenuResponder(nullptr);
    }

    // Sends the hit event directly to the button, without a mouse click, so it also arrives when
    // the button is dimmed.
    static void Press(TButton* button) { button->DoEvent(mButtonHit, button, nullptr); }

    std::string resources;
    ScriptedMAIDModule module;
    ScriptedObject* body { nullptr };
    std::unique_ptr<TNikonCameraHandler> handler;
};

TEST_F(NikonSettingsWindows, ControlWindowShowsTheBodysListsAndCurrentValues)
{
    TNikonCameraControlWindow* window = OpenControlWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetModelHandler(), handler->GetModelHandler());

    // The file types come from 0x8110: the body has no 0x810F of its own.
    struct Case {
        const char* id;
        short menu;
        Names items;
        short current;
    };
    // Each expected item is the body's index plus one: shutter index 1 is item 2, "1/125". The
    // lists must match the body's names in full and in order, so leftover template items would
    // fail too.
    for (const Case& c : { Case { "shsp", 1037, kShutterSpeeds, 2 }, Case { "type", 1033, kFileTypes, 3 },
                           Case { "imsz", 1036, kImageSizes, 1 }, Case { "aper", 1038, kApertures, 2 },
                           Case { "isos", 1060, kSensitivities, 1 } }) {
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(Id(c.id)));
        ASSERT_NE(popup, nullptr) << c.id;
        EXPECT_EQ(popup->GetMenuID(), c.menu) << c.id;
        EXPECT_EQ(Items(popup), c.items) << c.id;
        EXPECT_EQ(popup->GetCurrentItem(), c.current) << c.id;
        EXPECT_FALSE(popup->IsDimmed()) << c.id;
    }
    // Only the current item is compared for these two, because the body reports them as bare
    // numbers and has no names to list.
    EXPECT_EQ(Sub<TPopup>(window, "whba")->GetCurrentItem(), 5);
    EXPECT_EQ(Sub<TPopup>(window, "expo")->GetCurrentItem(), 4);
    EXPECT_EQ(Sub<TSlider>(window, "exco")->GetValue(), 16);
    // The body's 0.333 EV is cut to 0.33, which is position 16, and the text for that position
    // reads 0.34.
    EXPECT_EQ(Text(window, "rslt"), "0.34 EV");
    EXPECT_TRUE(module.sets.empty()); // opening changes nothing on the body

    // On screen: each popup at its frame with its current item, and the EV text.
    window->Open();
    // The window has to be drawn and flushed before the surface is grabbed below, or the image
    // could lack content that was still pending.
    window->UpdateWindow();
    FlushAllWindows();
    EXPECT_FALSE(window->GetSurfaceImage().isNull());
    // What a person sees: the drawn content with the controls' widgets.
    const QImage surface = window->GetSurface()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(surface.isNull());
    surface.save("/tmp/nikon-camera-settings-2145.png");
    // "Flash" and "Manual" are items 5 and 4 of menus that the body does not name, while the other
    // popup texts are the body's own.
    const std::pair<const char*, std::string> shown[] = {
        { "type", "JPEG Fine" }, { "imsz", "Large" }, { "shsp", "1/125" }, { "aper", "f/8" },
        { "isos", "ISO 100" },   { "whba", "Flash" }, { "expo", "Manual" }, { "rslt", "0.34 EV" },
    };
    for (const auto& [id, text] : shown) {
        auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id)));
        ASSERT_NE(control, nullptr) << id;
        QWidget* widget = control->GetWidget();
        ASSERT_NE(widget, nullptr) << id;
        const CLongRect_AC frame = control->GetFrame();
        // A widget's geometry is relative to its parent. The same rectangle is used below to cut
        // the control's region out of the surface image, so it has to be right in surface
        // coordinates.
        EXPECT_EQ(widget->geometry(), QRect(int(frame.left), int(frame.top), int(frame.Width()), int(frame.Height())))
            << id;
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            EXPECT_EQ(combo->currentText().toStdString(), text) << id;
        else if (auto* label = qobject_cast<QLabel*>(widget))
            EXPECT_EQ(label->text().toStdString(), text) << id;
        else
            ADD_FAILURE() << id << " is shown by neither a combo box nor a label";
        // Something is drawn there: the region is not all one colour.
        const QImage region = surface.copy(widget->geometry());
        // Compares pixels with the top left one and stops at the first that differs. A control
        // that was placed but never painted would leave a single colour.
        bool drawn = false;
        for (int y = 0; y < region.height() && !drawn; ++y)
            for (int x = 0; x < region.width() && !drawn; ++x)
                drawn = region.pixel(x, y) != region.pixel(0, 0);
        EXPECT_TRUE(drawn) << id;
    }
    window->Close();
}

TEST_F(NikonSettingsWindows, ExposureControlFollowsTheBodyInThirds)
{
    // The body's range: -5 to +5 in 31 steps, or a value of its own.
    struct Case {
        UInt32 steps;
        UInt32 index;
        double value;
        long position;
        const char* text;
    };
    // With 31 steps the EV comes from the index: 17 gives -5 + 17 / 3 = 0.667, cut to 0.66,
    // position 17, text 0.67. With 0 steps the index means nothing and lfValue is the EV itself.
    for (const Case& c : { Case { 31, 16, 0, 16, "0.34 EV" }, Case { 31, 15, 0, 15, "0.00 EV" },
                           Case { 31, 14, 0, 14, "-0.33 EV" }, Case { 31, 17, 0, 17, "0.67 EV" },
                           Case { 31, 18, 0, 18, "1.00 EV" }, Case { 31, 0, 0, 0, "-5.00 EV" },
                           Case { 31, 30, 0, 30, "5.00 EV" },
                           // +0.7 EV is on no third: position 31, which the control pins at its end.
                           Case { 0, 0, 0.7, 30, "5.00 EV" } }) {
        tagNkMAIDRange& range = body->Cap(kNikonCapExposureComp)->range;
        range.ulSteps = c.steps;
        range.ulValueIndex = c.index;
        range.lfValue = c.value;
        // A new window for each case, because the change is made directly in the body and the
        // controls are filled when the window is created.
        TNikonCameraControlWindow* window = OpenControlWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Sub<TSlider>(window, "exco")->GetValue(), c.position) << c.index << " " << c.value;
        EXPECT_EQ(Text(window, "rslt"), c.text) << c.index << " " << c.value;
        window->Close();
    }
}

// The same slider event does two things depending on the mouse button: held down it only updates
// the text, released it sends the value. The rounded-up 1.34 matters when the step is worked out
// by truncation: (1.34 + 5) * 3 = 19.02 gives 19, while 1.33 would give 18.99 and so step 18.
TEST_F(NikonSettingsWindows, DraggingTheExposureShowsItAndReleasingSendsIt)
{
    TNikonCameraControlWindow* window = OpenControlWindow();
    ASSERT_NE(window, nullptr);
    auto* exposure = Sub<TSlider>(window, "exco");
    ASSERT_NE(exposure, nullptr);

    // The event is sent by hand after SetValue, and the injected button state is what makes it
    // count as a drag.
    InjectMouseState(true, Point {});
    exposure->SetValue(19, false);
    exposure->DoEvent(mSliderHit, exposure, nullptr);
    EXPECT_EQ(Text(window, "rslt"), "1.34 EV");
    EXPECT_TRUE(module.sets.empty());

    // Released: 1.34 EV is step 19 of the body (19.02 truncated).
    InjectMouseState(false, Point {});
    exposure->DoEvent(mSliderHit, exposure, nullptr);
    // One command for the whole drag, carrying the step index. The value field stays 0 because a
    // stepped range is set by index.
    EXPECT_EQ(module.sets, Names { "set 0x8115 range index 19 value 0" });
    EXPECT_EQ(body->Cap(kNikonCapExposureComp)->range.ulValueIndex, 19u);
    window->Close();
}

TEST_F(NikonSettingsWindows, FileTypeSetsTheExtensionAndRefillsTheImageSizes)
{
    TNikonCameraControlWindow* window = OpenControlWindow();
    ASSERT_NE(window, nullptr);
    auto* type = Sub<TPopup>(window, "type");
    auto* sizes = Sub<TPopup>(window, "imsz");
    ASSERT_TRUE(type && sizes);

    // The body offers other sizes for raw files.
    struct Case {
        short item;
        Names bodySizes;
        const char* extension;
        std::string set;
        bool raw;
    };
    // Raw comes first because the body starts on JPEG Fine, so both cases are real changes and the
    // second also shows the way back from raw.
    for (const Case& c : { Case { 4, { "Large" }, ".NEF", "set 0x8110 enum 3", true },
                           Case { 3, kImageSizes, ".JPG", "set 0x8110 enum 2", false } }) {
        // The scripted body does not change its sizes by itself, so the new list is put in place
        // before the choice. The popup can only show it if the window asks the body again after
        // setting the file type.
        body->Cap(kNikonCapImageSize)->bytes = Packed(c.bodySizes);
        module.sets.clear();
        std::string log;
        {
            // The capture covers just the choice, and its text is copied out before the block
            // ends, so the log holds nothing from the rest of the test.
            vorltest::StdoutCapture out;
            Choose(type, c.item);
            log = out.Text();
        }
        // Exactly one command is expected: refilling the sizes and selecting the first must not
        // send an image size to the body.
        EXPECT_EQ(module.sets, Names { c.set }) << c.item;
        EXPECT_EQ(std::string(handler->GetExtension().Bytes()), c.extension) << c.item;
        EXPECT_EQ(Items(sizes), c.bodySizes) << c.item;
        EXPECT_EQ(sizes->GetCurrentItem(), 1) << c.item;
        EXPECT_NE(log.find("Item Name = " + kFileTypes[c.item - 1] + "\n"), std::string::npos) << log;
        // The raw line has to be absent for JPEG as well as present for raw, so one comparison
        // checks both directions.
        EXPECT_EQ(log.find("RawFileType = NEF") != std::string::npos, c.raw) << log;
    }
    window->Close();
}

TEST_F(NikonSettingsWindows, EachPopupChoiceGoesToTheBodyAtOnce)
{
    TNikonCameraControlWindow* window = OpenControlWindow();
    ASSERT_NE(window, nullptr);
    // The handler's 1-based index; the body keeps it 0-based.
    struct Case {
        const char* id;
        short item;
        std::string set;
    };
    // Each command carries the item less one: "shsp" item 3 becomes enum 2. "isos" item 1 is
    // already the body's current value, and choosing it is still expected to send a command.
    for (const Case& c : { Case { "shsp", 3, "set 0x8112 enum 2" }, Case { "isos", 1, "set 0x8117 enum 0" },
                           Case { "aper", 3, "set 0x8113 enum 2" }, Case { "imsz", 2, "set 0x8157 enum 1" },
                           Case { "whba", 2, "set 0x8118 enum 1" }, Case { "expo", 1, "set 0x8111 enum 0" } }) {
        module.sets.clear();
        Choose(Sub<TPopup>(window, c.id), c.item);
        EXPECT_EQ(module.sets, Names { c.set }) << c.id;
    }
    window->Close();
}

TEST_F(NikonSettingsWindows, DefaultsStoreTheWindowsChoices)
{
    getMyNikonCameraSettings()->fineTuneShade = -2;
    // Index 15 is exactly 0 EV, so the stored compensation can be compared with 0.0f without any
    // rounding.
    body->Cap(kNikonCapExposureComp)->range.ulValueIndex = 15;
    TNikonCameraControlWindow* window = OpenControlWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Sub<TSlider>(window, "exco")->GetValue(), 15);
    Choose(Sub<TPopup>(window, "shsp"), 3);
    // A choice in a popup reaches the body but not the user defaults. Only the button below stores
    // it.
    ASSERT_TRUE(ReadFromMyUserDefaults(kStoredKey).isNull());

    Press(Sub<TButton>(window, "defa"));
    const tNikonCameraSettings& stored = *getMyNikonCameraSettings();
    // The record keeps popup items, counted from 1, not the body's indexes: shutter 3 is the item
    // just chosen, "1/250", and sensitivity 1 stands for "ISO 100".
    EXPECT_EQ(stored.fileType, 3);
    EXPECT_EQ(stored.whiteBalance, 5);
    EXPECT_EQ(stored.exposureMode, 4);
    EXPECT_EQ(stored.exposureCompensation, 0.0f);
    EXPECT_EQ(stored.imageSize, 1);
    EXPECT_EQ(stored.shutterSpeed, 3);
    EXPECT_EQ(stored.aperture, 2);
    EXPECT_EQ(stored.isoSensitivity, 1);
    EXPECT_EQ(stored.fineTuneShade, -2); // the fine tuning stays as it was
    EXPECT_EQ(Stored().size(), 264u);
    // The stream must equal the live record, which shows that the button updated the record first
    // and then wrote it whole.
    EXPECT_EQ(Stored(), RecordBytes());
    window->Close();
}

TEST_F(NikonSettingsWindows, FineTuneShowsTheRecordAndSetsThePresetAtOnce)
{
    tNikonCameraSettings& stored = *getMyNikonCameraSettings();
    // Six different values, so a slider or number wired to the wrong field would show. They are
    // set only in the record after the body was found, hence the window must take them from the
    // record and not from the body.
    stored.fineTuneDirectSunlight = 1;
    stored.fineTuneShade = -2;
    stored.fineTuneCloudy = 3;
    stored.fineTuneIncandescent = 0;
    stored.fineTuneFluorescent = -1;
    stored.fineTuneFlash = 2;

    // 'fine' poses the fine-tune window.
    TNikonCameraControlWindow* control = OpenControlWindow();
    ASSERT_NE(control, nullptr);
    std::vector<std::pair<std::string, long>> shown;
    bool fineTune = false;
    // The responder runs while the fine-tune window is posed, in place of a person, and reads its
    // controls there. Its answer "ok  " ends the modal state. Failures are gathered in locals and
    // checked after the pose has returned.
    SetModalResponder([&](TWindow* posed) {
        fineTune = dynamic_cast<TFineTuneWindow*>(posed) != nullptr;
        // Each slider is followed by the number that shows its value, so the expected list holds
        // every value twice in a row.
        for (const char* id : { "disu", "rsl1", "shad", "rsl2", "clou", "rsl3", "inca", "rsl4", "fluo", "rsl5",
                                "flas", "rsl6" }) {
            TView* view = posed->FindSubView(Id(id));
            if (auto* slider = dynamic_cast<TSlider*>(view))
                shown.emplace_back(id, slider->GetValue());
            else if (auto* number = dynamic_cast<TNumberText*>(view))
                shown.emplace_back(id, number->GetValue());
        }
        return MakeOSType("ok  ");
    });
    Press(Sub<TButton>(control, "fine"));
    // The responder refers to locals of this test and has done its work, so it is removed before
    // the next window is made.
    SetModalResponder(nullptr);
    EXPECT_TRUE(fineTune);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, long>> { { "disu", 1 }, { "rsl1", 1 }, { "shad", -2 },
                                                                  { "rsl2", -2 }, { "clou", 3 }, { "rsl3", 3 },
                                                                  { "inca", 0 }, { "rsl4", 0 }, { "fluo", -1 },
                                                                  { "rsl5", -1 }, { "flas", 2 }, { "rsl6", 2 } }));
    control->Close();

    // A second fine-tune window, made directly and not posed, so that its slider can be moved step
    // by step.
    auto* window = dynamic_cast<TFineTuneWindow*>(NewTemplateWindow(kNikonFineTuneWindowID, nullptr));
    ASSERT_NE(window, nullptr);
    auto* incandescent = Sub<TSlider>(window, "inca");
    EXPECT_EQ(incandescent->GetMinimum(), -3);
    EXPECT_EQ(incandescent->GetMaximum(), 3);
    module.sets.clear();
    incandescent->SetValue(2, false);
    incandescent->DoEvent(mSliderHit, incandescent, nullptr);
    EXPECT_EQ(Sub<TNumberText>(window, "rsl4")->GetValue(), 2);
    // Value 2 on the range from -3 is index 2 + 3 = 5, the only command sent.
    EXPECT_EQ(module.sets, Names { "set 0x811a range index 5 value 0" });
    // The record follows the slider at once, but the user defaults stay empty, so the new value
    // lives in memory until something writes the record.
    EXPECT_EQ(stored.fineTuneIncandescent, 2);
    EXPECT_TRUE(ReadFromMyUserDefaults(kStoredKey).isNull()); // not written
    window->Close();
}

TEST_F(NikonSettingsWindows, MissingFineTuneWindowBeepsTwice)
{
    const std::string view = resources + "/views/2146.json";
    // The view file is a symbolic link. Its target is remembered and only the link is removed, so
    // the view can be put back exactly and the file it points to is left alone.
    const fs::path target = fs::read_symlink(view);
    fs::remove(view);
    TNikonCameraControlWindow* window = OpenControlWindow();
    // Counting starts after the window is built, so only beeps from pressing the button are
    // counted.
    ResetSysBeepCount();
    // A plain test for null and not an ASSERT, because leaving the test here would skip putting
    // the link back.
    if (window)
        Press(Sub<TButton>(window, "fine"));
    const int beeps = SysBeepCount();
    // The link is restored before the result is checked, so later tests find the view even when
    // the count is wrong.
    fs::create_symlink(target, view);
    EXPECT_EQ(beeps, 2);
    if (window)
        window->Close();
}

TEST_F(NikonSettingsWindows, WithoutANikonBodyTheWindowSendsAndStoresNothing)
{
    TNikonCameraHandler notFound; // a Nikon handler that found no body
    struct Case {
        const char* what;
        TCameraHandler* camera;
    };
    // The two ways to have no body: no current camera handler at all, and a handler that exists
    // but never ran FindCamera. Both must leave the window without a model handler.
    for (const Case& c : { Case { "no camera handler", nullptr }, Case { "no body", &notFound } }) {
        setCurrentCameraHandler(c.camera);
        module.sets.clear();
        TNikonCameraControlWindow* window = OpenControlWindow();
        ASSERT_NE(window, nullptr) << c.what;
        EXPECT_EQ(window->GetModelHandler(), nullptr) << c.what;
        // Every control that would send or store something must be dimmed, the two buttons
        // included.
        for (const char* id : { "type", "imsz", "shsp", "aper", "isos", "whba", "expo", "exco", "defa", "fine" }) {
            auto* control = dynamic_cast<TControl*>(window->FindSubView(Id(id)));
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(control->IsDimmed()) << c.what << " " << id;
        }
        // Events that reach it anyway do nothing.
        Choose(Sub<TPopup>(window, "shsp"), 1);
        // DoEvent is called on the control itself, so dimming does not stop it. The window's own
        // handling has to cope with the missing model handler.
        auto* exposure = Sub<TSlider>(window, "exco");
        exposure->DoEvent(mSliderHit, exposure, nullptr);
        Press(Sub<TButton>(window, "defa"));
        EXPECT_TRUE(module.sets.empty()) << c.what;
        EXPECT_TRUE(ReadFromMyUserDefaults(kStoredKey).isNull()) << c.what;
        window->Close();
    }
    // The current handler still points at notFound, a local of this test, so it is moved to the
    // fixture's handler before that local is destroyed.
    setCurrentCameraHandler(handler.get());
}

} // namespace
