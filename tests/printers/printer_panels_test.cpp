// The controls of the printer panels (arrows, canvas-name field, guarded
// printer popup) and the Shinko, Noritsu and Olmec panels in the preferences
// window, driven through their controls with the clock and the pointer
// injected. View resource 9994: window at global (100, 100); arrows 'arr1'
// (16 x 20) at (20, 20), 'name' at (60, 20), 'prtr' at (60, 60).

#include "printers/media/PrinterPanelControls.h"
#include "printers/settings/PrinterPanelRules.h"
#include "printers/settings/SmallPrinterPanels.h"

#include "app/ViewClassRegistration.h"
#include "prefs/PanelControls.h"
#include "prefs/PanelTestSupport.h"
#include "support/EventRecorder.h"
#include "support/FrameworkResponders.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using vorltest::PreferencePanelWindow;

namespace {

// ---- A clock that moves one tick per tracking step --------------------------------------
// The tracker pumps the event manager twice a step (StillDown, GetMouse): the
// tick is half the number of pumps, and the pointer is set for each tick.
class StepClock {
public:
    using Script = std::function<std::pair<bool, Point>(UInt32 tick)>;
    // The script's answer for tick 0 is applied before the hooks are set, so the pointer is
    // already in place when tracking begins. The hooks capture nothing and reach the object
    // through sCurrent, so one StepClock can be active at a time.
    explicit StepClock(Script script)
        : fScript(std::move(script))
    {
        sCurrent = this;
        Apply();
        SetTickClock([] { return sCurrent ? sCurrent->Tick() : UInt32(0); });
        SetPumpObserver([] {
            if (sCurrent) {
                // The count goes up before the script is asked: pump 1 still gives tick 0, pump 2
                // gives tick 1.
                ++sCurrent->fPumps;
                sCurrent->Apply();
            }
        });
    }
    // The hooks are removed before sCurrent is cleared, and the button is left up so that a later
    // test does not begin with a held mouse.
    ~StepClock()
    {
        SetPumpObserver(nullptr);
        SetTickClock(nullptr);
        sCurrent = nullptr;
        InjectMouseState(false, Point {});
    }
    // A copy's destructor would take the hooks away from the clock still in use.
    StepClock(const StepClock&) = delete;
    StepClock& operator=(const StepClock&) = delete;

    UInt32 Tick() const { return fPumps / 2; }

private:
    void Apply()
    {
        const auto [down, where] = fScript(Tick());
        InjectMouseState(down, where);
    }
    static StepClock* sCurrent;
    Script fScript;
    UInt32 fPumps { 0 };
};
StepClock* StepClock::sCurrent = nullptr;

// The identifier of a four-character text.
IDType Id(const char* text)
{
    // Packs the first character into the highest byte: "arr1" becomes 0x61727231. The casts to
    // UInt8 keep a character above 0x7F from spreading its sign into the other bytes. The text
    // needs four characters, which is why "hue " ends in a space.
    return (IDType(UInt8(text[0])) << 24) | (IDType(UInt8(text[1])) << 16) | (IDType(UInt8(text[2])) << 8)
        | IDType(UInt8(text[3]));
}

Point GlobalPoint(int h, int v)
{
    // Set by field name because a Toolbox Point holds v before h, the reverse of the parameters
    // here.
    Point p;
    p.h = SInt16(h);
    p.v = SInt16(v);
    return p;
}

// Records each event with the tick it came at.
struct TimedRecorder : TEventHandler {
    // TickCount follows the StepClock while one is active, so the times recorded are the script's
    // ticks. The event is not passed on.
    void DoEvent(EventNumber number, TEventHandler*, TEvent*) override { seen.push_back({ number, TickCount() }); }
    int Count(EventNumber number) const
    {
        int n = 0;
        for (const auto& s : seen)
            n += s.first == number ? 1 : 0;
        return n;
    }
    std::vector<std::pair<EventNumber, UInt32>> seen;
};

// Opens the test window with the recorder behind it in the handler chain, so the arrow events that
// the window passes on end up in the recorder. The application and the recorder are declared
// before the window and therefore outlive it.
struct ControlsWindow : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        window.reset(NewTemplateWindow(9994, nullptr));
        ASSERT_NE(window, nullptr);
        window->SetNextHandler(&recorder);
        arrows = dynamic_cast<TArrowsControl*>(window->FindSubView(MakeOSType("arr1")));
        name = dynamic_cast<TPopupEditText*>(window->FindSubView(MakeOSType("name")));
        printers = dynamic_cast<TPrinterPopup*>(window->FindSubView(MakeOSType("prtr")));
        ASSERT_TRUE(arrows && name && printers);
    }
    // The responder may hold a reference to a test's local counter, so it must not stay installed
    // after the test.
    void TearDown() override { SetPopupMenuResponder(nullptr); }

    // A mouse-down on the arrows at local (8, v); the posted tracker runs.
    void PressArrows(SInt32 v)
    {
        EventRecord record {};
        record.what = mouseDown;
        TToolboxEvent event(record);
        event.fClickCount = 1;
        CLongPoint_AC where(8, v);
        arrows->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        // DoMouseCommand only posts the tracker; without this call no arrow event would be sent.
        app.RunPostedCommands();
    }
    // The global point of the arrows' local (8, v).
    static Point ArrowsPoint(int v) { return GlobalPoint(100 + 20 + 8, 100 + 20 + v); }

    TApplication app;
    TimedRecorder recorder;
    std::unique_ptr<TWindow> window;
    TArrowsControl* arrows { nullptr };
    TPopupEditText* name { nullptr };
    TPrinterPopup* printers { nullptr };
};

} // namespace

// ---- TArrowsControl -------------------------------------------------------------------------

TEST_F(ControlsWindow, ArrowsClickAtHalfTheHeightIsUpAndBelowItDown)
{
    // The presses below rely on this height: 10 is exactly half and still counts as up, 11 is the
    // first that counts as down, and 0 and 19 are the two ends.
    ASSERT_EQ(arrows->GetExtent().bottom, 20);
    PressArrows(10);
    PressArrows(11);
    PressArrows(0);
    PressArrows(19);
    std::vector<EventNumber> numbers;
    for (const auto& s : recorder.seen)
        numbers.push_back(s.first);
    EXPECT_EQ(numbers, (std::vector<EventNumber> { mArrowUp, mArrowDown, mArrowUp, mArrowDown }));
}

TEST_F(ControlsWindow, HeldLowerArrowStepsAtOnceAndThenEveryFiveTicks)
{
    // The button is held through tick 60, which gives one step at tick 0 and repeats at 5, 10 and
    // so on up to 60: 1 + 12 = 13.
    StepClock clock([](UInt32 tick) { return std::make_pair(tick <= 60, ArrowsPoint(15)); });
    PressArrows(15);
    ASSERT_EQ(recorder.Count(mArrowDown), 13) << "one at once and twelve repeats";
    EXPECT_EQ(recorder.Count(mArrowUp), 0);
    for (std::size_t i = 1; i < recorder.seen.size(); ++i)
        EXPECT_EQ(recorder.seen[i].second - recorder.seen[i - 1].second, 5u) << i;
}

TEST_F(ControlsWindow, HeldArrowsPauseOutsideAndGoOnWhenThePointerComesBack)
{
    // Outside from tick 18 to 42, back on the upper arrow after it; released at 61.
    StepClock clock([](UInt32 tick) {
        // Global (10, 10) lies outside the window, whose origin is (100, 100). Local v 15 is on
        // the lower arrow and v 3 on the upper one, so the direction follows the pointer and not
        // the place of the first press.
        const Point where = tick >= 18 && tick <= 42 ? GlobalPoint(10, 10) : ArrowsPoint(tick > 42 ? 3 : 15);
        return std::make_pair(tick <= 60, where);
    });
    PressArrows(15);
    // At once, then 5, 10, 15 inside; nothing from 18 to 42; 45 ... 60 on the upper arrow.
    EXPECT_EQ(recorder.Count(mArrowDown), 4);
    EXPECT_EQ(recorder.Count(mArrowUp), 4);
    // The counts alone would not tell when the steps came, so the recorded ticks are checked
    // against the time spent outside.
    for (const auto& [number, tick] : recorder.seen)
        EXPECT_FALSE(tick >= 18 && tick <= 42) << "a step while outside, at " << tick;
}

TEST_F(ControlsWindow, CopiesKeepTheLastStepTime)
{
    // The button is up from tick 9, before a third step would be due at tick 10, so the last step
    // dates from tick 5.
    StepClock clock([](UInt32 tick) { return std::make_pair(tick <= 8, ArrowsPoint(3)); });
    PressArrows(3);
    ASSERT_EQ(recorder.Count(mArrowUp), 2); // at once and at tick 5
    std::unique_ptr<TArrowsControl> copy(arrows->Clone());
    // The clone is not in the window, so it needs the recorder as its own next handler; otherwise
    // a step it made would go unseen and the test would pass for nothing.
    copy->SetNextHandler(&recorder);
    // A step 4 ticks after the last one is not due for the copy either.
    CLongPoint_AC point(8, 3);
    recorder.seen.clear();
    // Called directly as a move, without a press that would step at once, so whether a step comes
    // depends on the time carried over from the original.
    copy->TrackMouse(trackMove, point, point, point, false);
    EXPECT_TRUE(recorder.seen.empty());
}

// ---- TPopupEditText and TPrinterPopup -----------------------------------------------------------

TEST_F(ControlsWindow, CanvasNameRefusesParenthesesAndSlashes)
{
    // Either parenthesis or a slash is enough for error 1, wherever it stands. Spaces, hyphens and
    // an empty name pass.
    const std::pair<const char*, long> cases[] = {
        { "5x7 (2)", 1 }, { "a/b", 1 }, { "x)", 1 }, { "(", 1 }, { "8x10 - 2 up", 0 }, { "", 0 },
    };
    for (const auto& [text, expected] : cases) {
        name->SetTextUtf8(text);
        EXPECT_EQ(name->GetValidationError(), expected) << '"' << text << '"';
    }
    EXPECT_EQ(name->GetMaxLength(), 255);
}

TEST_F(ControlsWindow, PrinterPopupOpensNoMenuWhileTheNameIsRefused)
{
    int menus = 0;
    // Stands in for the operator: counts the menus that open and chooses item 2.
    SetPopupMenuResponder([&menus](TPopup*) -> short {
        ++menus;
        return 2;
    });
    window->Open();
    name->SetTextUtf8("5x7 (2)");
    // Beeps from earlier work must not count towards the single one expected below.
    ResetSysBeepCount();
    CLongPoint_AC where(5, 5);
    printers->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(printers->GetCurrentItem(), 1);
    EXPECT_EQ(SysBeepCount(), 1);
    // The refusal leads the operator back to the name: the field becomes the target and its whole
    // text is selected, so typing replaces it.
    EXPECT_TRUE(name->IsTarget());
    auto* line = qobject_cast<QLineEdit*>(name->GetWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->selectedText().toStdString(), "5x7 (2)");

    // A hyphen is allowed, so the same click now opens the menu and takes item 2; the beep count
    // stays at 1.
    name->SetTextUtf8("5x7 - 2");
    printers->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(printers->GetCurrentItem(), 2);
    EXPECT_EQ(SysBeepCount(), 1);
}

// ---- The shared rules: Core Image colour values ------------------------------------------------

TEST(PrinterPanelRules, CoreImageValuesShowInHundredthsTruncatedAndStoreDividedBy100)
{
    // Values are cut towards zero, not rounded down: -0.555 gives -55, not -56. 0.29f and 2.57f
    // are the delicate rows. As a float 0.29 lies slightly under 0.29, and the product is 29 only
    // when it is rounded to float; worked out in double and then cut, it would be 28.
    const std::pair<float, long> shown[] = {
        { 1.0f, 100 }, { 0.0f, 0 }, { 0.29f, 29 }, { 0.755f, 75 }, { -0.5f, -50 }, { -0.555f, -55 }, { 2.57f, 257 },
    };
    for (const auto& [value, expected] : shown)
        EXPECT_EQ(CoreImageControlValue(value), expected) << value;
    EXPECT_FLOAT_EQ(CoreImageStoredValue(75), 0.75f);
    EXPECT_FLOAT_EQ(CoreImageStoredValue(-3), -0.03f);
    // Every value the panel stores shows as itself again.
    for (long n = -300; n <= 300; ++n)
        ASSERT_EQ(CoreImageControlValue(CoreImageStoredValue(n)), n);
}

TEST(PrinterPanelRules, CoreImageControlsOfABlockInsideARecordAndOnlyThoseThatExist)
{
    vorltest::EnsureQtApplication();
    // The panel holds two of the block's controls and no others, so the remaining values must come
    // through the reading untouched.
    TView panel;
    for (const char* id : { "satu", "hue " }) {
        auto* field = new TNumberText;
        field->SetIdentifier(Id(id));
        // The limits are wide enough for the values used here, including the negative hue.
        field->SetMinimum(-1000);
        field->SetMaximum(1000);
        panel.AddSubView(field);
    }
    // The block lies 2 bytes off a 4-byte boundary in the Mitsubishi record.
    auto record = std::make_unique<tMitsubishiSettings>();
    SetDefaultForMyCocoaImageColorAdjust(&record->cocoaColor);
    ShowCoreImageColorControls(&panel, record->cocoaColor);
    // The default saturation of 1.0 shows as 100 and the hue of 0 as 0.
    EXPECT_EQ(GetPanelValue(&panel, MakeOSType("satu"), -1), 100);
    EXPECT_EQ(GetPanelValue(&panel, MakeOSType("hue "), -1), 0);

    dynamic_cast<TNumberText*>(panel.FindSubView(MakeOSType("satu")))->SetValue(75, false);
    dynamic_cast<TNumberText*>(panel.FindSubView(MakeOSType("hue ")))->SetValue(-20, false);
    ReadCoreImageColorControls(&panel, record->cocoaColor);
    myCocoaImageColorAdjustInfo read;
    // The block is copied into an aligned local with memcpy before its floats are read, because
    // its address inside the record is not a multiple of 4.
    std::memcpy(&read, &record->cocoaColor, sizeof read);
    EXPECT_FLOAT_EQ(read.saturation, 0.75f);
    EXPECT_FLOAT_EQ(read.hue, -0.2f);
    EXPECT_FLOAT_EQ(read.contrast, 1.0f) << "a control the panel lacks leaves its value";
}

// ---- The Shinko panel ------------------------------------------------------------------------

namespace {

// Gives the small panels known records before each test: factory values for the three Shinko
// models and the Noritsu, zeros for the Olmec. The panels work on these global records, so values
// left by one test would otherwise reach the next.
struct SmallPanels : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        paneltest::UnlockAllRows();
        for (tShinkoPrinterSettings* record :
             { getMyShinko1245PrinterPrefs(), getMyShinko9045PrinterPrefs(), getMyShinko2145PrinterPrefs() })
            setMyShinkoPrinterPrefToFactoryDefaults(record);
        setMyNoritsuPrinterPrefToFactoryDefaults(getMyNoritsuPrinterPrefs());
        std::memset(static_cast<void*>(getMyOlmecOP800PrinterPrefs()), 0, sizeof(tOlmecOP800PrinterSettings));
    }
    void TearDown() override { InjectMouseState(false, Point {}); }

    // A click on the upper (v 5) or lower (v 15) arrow of a panel.
    static void ClickArrow(const PreferencePanelWindow& w, const char (&id)[5], SInt32 v)
    {
        auto* arrows = w.Find<TArrowsControl>(id);
        ASSERT_NE(arrows, nullptr) << id;
        CLongPoint_AC where(8, v);
        arrows->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }
    static long FieldValue(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* field = w.Find<TNumberText>(id);
        // A missing field gives -9999, which no test here expects, so it shows up as a failed
        // comparison.
        return field ? field->GetValue() : -9999;
    }
    static bool Shown(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* view = w.Find<TView>(id);
        // A view that is not found counts as not shown.
        return view && view->IsShown();
    }

    TApplication app;
};

bool SameBytes(const tShinkoPrinterSettings& a, const tShinkoPrinterSettings& b)
{
    // Compares the whole records, so a change in a field that no control shows is noticed too.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(SmallPanels, ShinkoArrowStepReachesOnlyTheShownModelWhenThePanelCloses)
{
    // A reference into the global record, so the checks below see the moment at which the panel
    // writes to it.
    myValueRec& dark = getMyShinko1245PrinterPrefs()->colorAdjust.dark;
    dark.curVal = 4;
    dark.minVal = -7;
    dark.maxVal = 7;
    // Copies by value, to prove later that the two models not on show were left alone.
    const tShinkoPrinterSettings other9045 = *getMyShinko9045PrinterPrefs();
    const tShinkoPrinterSettings other2145 = *getMyShinko2145PrinterPrefs();
    {
        // The inner block sets the panel's lifetime: its edits reach the record when w is
        // destroyed at the end of the block, and the checks after the block depend on that.
        PreferencePanelWindow w(kPrefConstantShinko);
        ASSERT_NE(dynamic_cast<TShinkoPrinterPrefs*>(w.Panel()), nullptr);
        EXPECT_EQ(paneltest::ItemOf(w, "prtr"), 1);
        EXPECT_EQ(FieldValue(w, "num4"), 4);
        ClickArrow(w, "arr4", 5);
        EXPECT_EQ(FieldValue(w, "num4"), 5);
        EXPECT_EQ(dark.curVal, 4) << "not before the panel goes";
        ClickArrow(w, "arr8", 15); // the copies field stays at its minimum 1
        EXPECT_EQ(FieldValue(w, "num8"), 1);
        EXPECT_FALSE(paneltest::IsUsable(w.FindInWindow<TButton>("rvrt")));
    }
    EXPECT_EQ(dark.curVal, 5);
    // The panel writes the current value back and leaves the range beside it as it was.
    EXPECT_EQ(dark.minVal, -7);
    EXPECT_EQ(dark.maxVal, 7);
    EXPECT_TRUE(SameBytes(*getMyShinko9045PrinterPrefs(), other9045));
    EXPECT_TRUE(SameBytes(*getMyShinko2145PrinterPrefs(), other2145));
}

TEST_F(SmallPanels, ShinkoMatteStaysWithin25AndShowsItsValueBesideIt)
{
    PreferencePanelWindow w(kPrefConstantShinko);
    auto* matte = w.Find<TRangeControl>("matt");
    ASSERT_NE(matte, nullptr);
    // In each pair the first number is where the control is dragged and the second is what it
    // keeps: one step past either end falls back to 25 or -25, and 12 stays. The last pair is also
    // the value stored on closing.
    for (const auto& [dragged, kept] : { std::pair { 26, 25 }, std::pair { -26, -25 }, std::pair { 12, 12 } }) {
        w.Drag("matt", dragged);
        EXPECT_EQ(matte->GetValue(), kept) << dragged;
        // The text is looked up in the control's own parent view, which is 'wuma', as checked
        // below.
        EXPECT_EQ(paneltest::TextOf(matte->GetSuperView(), "valu"), std::to_string(kept)) << dragged;
    }
    EXPECT_EQ(matte->GetSuperView(), w.Find<TView>("wuma"));
    w.Close();
    EXPECT_EQ(getMyShinko1245PrinterPrefs()->matte, 12);
}

TEST_F(SmallPanels, ShinkoModelsShowTheirViewsAndKeepTheirEdits)
{
    // Each model gets values of its own, so a record loaded or stored under the wrong model would
    // be noticed.
    getMyShinko9045PrinterPrefs()->printMode = 2;
    getMyShinko9045PrinterPrefs()->matte = 7;
    getMyShinko2145PrinterPrefs()->matte = 5;
    getMyShinko2145PrinterPrefs()->colorAdjust.red.curVal = -3;
    {
        PreferencePanelWindow w(kPrefConstantShinko);
        EXPECT_TRUE(Shown(w, "wuma"));
        EXPECT_TRUE(Shown(w, "1245"));
        w.Type("num1", "9");
        w.ChooseItem("prmd", 2);
        w.Drag("matt", -4);

        w.ChooseItem("prtr", 2);
        // Model 2 hides both views. The print mode and matte chosen below while it is on show must
        // therefore not be stored, whereas the colour value typed into 'num1' must be.
        EXPECT_FALSE(Shown(w, "wuma"));
        EXPECT_FALSE(Shown(w, "1245"));
        EXPECT_EQ(FieldValue(w, "num1"), 0);
        EXPECT_EQ(getMyShinko1245PrinterPrefs()->colorAdjust.red.curVal, 9) << "stored when the model changed";
        w.Type("num1", "2");
        w.ChooseItem("prmd", 1);
        w.Drag("matt", 20);

        // Going back stores model 2 and loads model 1 again, with the three edits made before the
        // switch.
        w.ChooseItem("prtr", 1);
        EXPECT_EQ(FieldValue(w, "num1"), 9);
        EXPECT_EQ(paneltest::ItemOf(w, "prmd"), 2);
        EXPECT_EQ(w.Find<TRangeControl>("matt")->GetValue(), -4);

        w.ChooseItem("prtr", 3);
        // Model 3 lies between the other two: the '1245' view is back but 'wuma' is not, so its
        // print mode is stored and its matte is not.
        EXPECT_FALSE(Shown(w, "wuma"));
        EXPECT_TRUE(Shown(w, "1245"));
        EXPECT_EQ(FieldValue(w, "num1"), -3);
        w.ChooseItem("prmd", 2);
        w.Drag("matt", -10);
        EXPECT_EQ(static_cast<TShinkoPrinterPrefs*>(w.Panel())->GetModel(), 3);
    }
    // Read after the panel has gone, since model 3 is still on show at the end of the block and is
    // stored only then. The first model keeps print mode and matte, the second neither, the third
    // the print mode alone.
    const tShinkoPrinterSettings& s1245 = *getMyShinko1245PrinterPrefs();
    EXPECT_EQ(s1245.colorAdjust.red.curVal, 9);
    EXPECT_EQ(s1245.printMode, 2);
    EXPECT_EQ(s1245.matte, -4);
    const tShinkoPrinterSettings& s9045 = *getMyShinko9045PrinterPrefs();
    EXPECT_EQ(s9045.colorAdjust.red.curVal, 2);
    EXPECT_EQ(s9045.printMode, 2) << "the CHC-S9045 keeps its print mode";
    EXPECT_EQ(s9045.matte, 7) << "and its matte";
    const tShinkoPrinterSettings& s2145 = *getMyShinko2145PrinterPrefs();
    EXPECT_EQ(s2145.printMode, 2);
    EXPECT_EQ(s2145.matte, 5) << "the CHC-S2145 keeps its matte";
}

TEST_F(SmallPanels, ShinkoFactoryButtonResetsTheShownModelAndRevertChangesNothing)
{
    // No field set here has its factory value, so a reset that missed one, or that reached the
    // wrong model, would be visible.
    for (tShinkoPrinterSettings* record :
         { getMyShinko1245PrinterPrefs(), getMyShinko9045PrinterPrefs(), getMyShinko2145PrinterPrefs() }) {
        record->colorAdjust.red.curVal = 6;
        record->colorAdjust.lamination.curVal = 0;
        record->colorAdjust.printQty.curVal = 4;
        record->printMode = 2;
        record->matte = 3;
    }
    PreferencePanelWindow w(kPrefConstantShinko);
    w.ChooseItem("prtr", 2);
    w.Click("fact");
    EXPECT_EQ(FieldValue(w, "num1"), 0);
    EXPECT_EQ(FieldValue(w, "num8"), 1);
    // A fresh record filled by the factory routine serves as the pattern for the shown model, and
    // its values are then checked one by one so that both cannot be wrong in the same way.
    tShinkoPrinterSettings factory;
    setMyShinkoPrinterPrefToFactoryDefaults(&factory);
    EXPECT_TRUE(SameBytes(*getMyShinko9045PrinterPrefs(), factory));
    EXPECT_EQ(factory.colorAdjust.lamination.curVal, 1);
    EXPECT_EQ(factory.colorAdjust.printQty.curVal, 1);
    EXPECT_EQ(factory.printMode, 1);
    EXPECT_EQ(factory.matte, 0);
    // The button resets the model on show; the other two keep the values set at the start.
    EXPECT_EQ(getMyShinko1245PrinterPrefs()->colorAdjust.red.curVal, 6);
    EXPECT_EQ(getMyShinko2145PrinterPrefs()->printMode, 2);

    w.Type("num2", "8");
    EXPECT_FALSE(w.Panel()->IsChanged());
    EXPECT_FALSE(paneltest::IsUsable(w.FindInWindow<TButton>("rvrt")));
    // An edit does not mark this panel as changed and its revert button stays off, so Revert is
    // called directly; the typed 8 must remain.
    w.Panel()->Revert();
    EXPECT_EQ(FieldValue(w, "num2"), 8);
}

// ---- The Noritsu and Olmec panels ----------------------------------------------------------------

TEST_F(SmallPanels, NoritsuAndOlmecFieldsShowTheirRecordsAndTheFactoryButton)
{
    // Both getters fit one pointer type, so the two panels share a record type and the same loop
    // can test them.
    const std::pair<short, tNoritsuPrinterSettings* (*)()> panels[] = {
        { kPrefConstantNoritsu, getMyNoritsuPrinterPrefs },
        { kPrefConstantOlmecOP800, getMyOlmecOP800PrinterPrefs },
    };
    for (const auto& [constant, record] : panels) {
        SCOPED_TRACE(constant);
        myUpdColorAdjustInfo& colors = record()->colorAdjust;
        // The ten value records get 1 to 10, so the number a field shows tells which record it is
        // bound to.
        for (int i = 0; i < 10; ++i)
            (colors.*kUpdValueRecords[i]).curVal = i + 1;
        colors.gamma.minVal = -9;
        record()->reserved[7] = 0x5A;
        {
            PreferencePanelWindow w(constant);
            ASSERT_NE(w.Panel(), nullptr);
            // The numbering is not straight: 'num6' shows the seventh record, gamma, and 'num8'
            // the tenth. The sixth, sharpness, has no field.
            const std::pair<const char*, long> shown[] = {
                { "num1", 1 }, { "num2", 2 }, { "num3", 3 }, { "num4", 4 }, { "num5", 5 }, { "num6", 7 }, { "num8", 10 },
            };
            for (const auto& [id, value] : shown) {
                auto* field = w.Panel()->FindSubView(Id(id));
                ASSERT_NE(dynamic_cast<TNumberText*>(field), nullptr) << id;
                EXPECT_EQ(static_cast<TNumberText*>(field)->GetValue(), value) << id;
            }
            // -12 lies below the minimum of -9 set in the record and is stored all the same; that
            // minimum does not limit the field.
            w.Type("num6", "-12");
            ClickArrow(w, "arr3", 15);
            // The record still holds 7 while the panel is open; the typed value arrives when the
            // block ends.
            EXPECT_EQ(colors.gamma.curVal, 7);
        }
        EXPECT_EQ(colors.gamma.curVal, -12);
        EXPECT_EQ(colors.gamma.minVal, -9);
        // The click on the lower arrow took the third field from 3 to 2, and the third record is
        // blue.
        EXPECT_EQ(colors.blue.curVal, 2);
        EXPECT_EQ(colors.sharpness.curVal, 6) << "a record no field shows";
        EXPECT_EQ(record()->reserved[7], 0x5A);

        // A second panel, opened on the values just stored, for the factory button. It clears the
        // ranges and the reserved byte, which an ordinary close had kept, and leaves the tenth
        // record at 1 and the others at 0.
        PreferencePanelWindow w(constant);
        w.Click("fact");
        for (int i = 0; i < 10; ++i) {
            const myValueRec value = colors.*kUpdValueRecords[i];
            EXPECT_EQ(value.curVal, i == 9 ? 1 : 0) << i;
            EXPECT_EQ(value.minVal, 0) << i;
            EXPECT_EQ(value.maxVal, 0) << i;
        }
        EXPECT_EQ(record()->reserved[7], 0);
        EXPECT_EQ(FieldValue(w, "num6"), 0);
        EXPECT_EQ(FieldValue(w, "num8"), 1);
        EXPECT_FALSE(w.Panel()->IsChanged());
    }
}

// ---- On screen ------------------------------------------------------------------------------

TEST_F(SmallPanels, ShinkoPanelOnScreenShowsItsControlsAndArrowsAtTheirFrames)
{
    PreferencePanelWindow w(kPrefConstantShinko);
    TWindow* window = w.Window();
    // The window has to be open and drawn before its surface is read, or there would be no arrows
    // to look at.
    window->Open();
    window->Update();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    for (const char* id : { "arr1", "arr2", "arr3", "arr4", "arr5", "arr6", "arr8" }) {
        TView* arrows = w.Panel()->FindSubView(Id(id));
        ASSERT_NE(arrows, nullptr) << id;
        CLongRect_AC frame = arrows->GetExtent();
        // Converts the frame in place to window coordinates, the ones in which the surface image
        // is read.
        arrows->LocalToWindow(frame);
        // The tips of both arrows are dark, the corners of the pair are not.
        const QColor up = surface.pixelColor(frame.left + 7, frame.top + 6);
        const QColor down = surface.pixelColor(frame.left + 7, frame.top + 14);
        const QColor between = surface.pixelColor(frame.left + 3, frame.top + 9);
        // Lightness runs from 0 to 255; the gap between 100 and 180 separates dark arrow from
        // light background without tying the test to exact colours.
        EXPECT_LT(up.lightness(), 100) << id;
        EXPECT_LT(down.lightness(), 100) << id;
        EXPECT_GT(between.lightness(), 180) << id;
    }
    // The native controls stand at their frames and are shown.
    for (const char* id : { "prtr", "num1", "num8", "prmd", "matt" }) {
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(Id(id)));
        ASSERT_NE(control, nullptr) << id;
        CLongRect_AC frame = control->GetExtent();
        control->LocalToWindow(frame);
        QWidget* widget = control->GetWidget();
        ASSERT_NE(widget, nullptr) << id;
        // Qt reports a widget as visible only when its parents are shown as well, so this covers
        // the surface it stands on too.
        EXPECT_TRUE(widget->isVisible()) << id;
        EXPECT_EQ(widget->geometry().left(), frame.left) << id;
        EXPECT_EQ(widget->geometry().top(), frame.top) << id;
    }
    // grab() draws the surface together with its child widgets, so the saved picture includes the
    // native controls.
    const QImage shown = window->GetSurface()->grab().toImage();
    EXPECT_TRUE(shown.save(QString::fromStdString(vorltest::TestRoot() + "/shinko-panel.png")));
}
