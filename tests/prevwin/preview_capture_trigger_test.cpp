// The button station's capture trigger in the preview window's idle work:
// a simulated digital-I/O board, the idle calls made by the application's
// tick on an injected clock, a camera face that records its grabs, and the
// customer's barcode typed into the dialog that the next customer asks.

#include "prevwin/PreviewWindowFixture.h"

#include "app/Vorl2000Application.h"
#include "capture/AccessIO.h"
#include "capture/AccessIOHandler.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/CustomerStart.h"
#include "support/OperatorClicks.h"

#include "base/Ticks.h"
#include "devices/usb/UsbDevices.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "system/SysBeep.h"

#include <deque>
#include <limits>
#include <memory>

namespace prevwintest {
namespace {

// The trigger is a state machine kept in the global gAccessIOState and advanced by the window's
// idle work. A test switches it on from the menu, sets the board's input byte, runs one idle pass,
// and compares the state, the broadcast codes, the output lines and the camera's grabs. Tests that
// start in the middle of a cycle write the state themselves, after SwitchOn. Time comes from the
// fixture's own counter, so a pause of a minute is measured in ticks and costs no real waiting.
constexpr std::uint16_t kDIO32 = 0x8001;
// The idle frequency of a window that wants no more idle calls: an interval so long that the 100
// ticks added by Idle never reach it.
constexpr UInt32 kNoIdle = 0x7FFFFFFF;
// Bits of the board's input byte; a set bit is an active signal.
constexpr unsigned char kButton = 0x01;
constexpr unsigned char kGrab = 0x02;

// The camera face: each grab's tick, answered from a queue (0 when empty).
class RecordingCamera : public TCameraHandler {
public:
    short GrabImage() override
    {
        // The tick is noted before the answer is chosen, so refused grabs are recorded too and
        // retries can be counted.
        grabs.push_back(TickCount());
        if (answers.empty())
            return 0;
        const short answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<UInt32> grabs;
    // Used from the front, one for each grab; a value other than 0 makes the trigger treat the
    // grab as refused.
    std::deque<short> answers;
};

// Holds the simulated board, camera and clock that the trigger meets through globals. They belong
// to the fixture or are reached by plain pointers, so TearDown's order matters.
class CaptureTriggerTest : public CustomerListTest {
protected:
    void SetUp() override
    {
        CustomerListTest::SetUp();
        app = std::make_unique<TVorl2000Application>();
        // Every read of the clock is one tick later, so that a pause
        // passes and shows in the ticks it took.
        SetTickClock([this] { return ++now; });
        auto simulated = std::make_unique<SimulatedUsbBus>();
        // The plain pointer is kept because ownership moves to SetUsbBus on the next line; it is
        // valid until TearDown replaces the bus.
        bus = simulated.get();
        SetUsbBus(std::move(simulated));
        // Outputs reads byte 0 and SetInput writes byte 2. Byte 0 starts at 0x00, so the 0xFF
        // expected early in the cycle must have been written by the trigger.
        board = bus->AddDevice(kAccessIOVendorID, kDIO32, 0x0102, { 0x00, 0xFF, 0x00, 0xFF });

        savedBarcode = *getMyBarcodeAppPrefs();
        savedStart = *getMyStartSittingPrefs();
        // Seconds to wait before the first grab, 1.5 x 60 = 90 ticks; value2 is the same for the
        // second grab.
        getMyBarcodeAppPrefs()->value1 = 1.5f;
        getMyBarcodeAppPrefs()->value2 = 0.0f;
        getMyBarcodeAppPrefs()->getEmailAppMode = 0;
        getMyBarcodeAppPrefs()->autoFillWithDate = 0;
        getMyBarcodeAppPrefs()->autoFillWithRandomHexString = 0;
        // School work: the start button asks for the next customer's barcode.
        tInputPrefs* input = getMyInputPrefs();
        input->enableCustomerOrderMode = 1;
        input->input = 2;
        input->alwaysShowAllCustomers = 0;
        input->doNotOpenUpCustomerOrderWindow = 1;
        getMyStartSittingPrefs()->folderCreationStringOrder = 0;
        getMyStartSittingPrefs()->backupImagesPrefIDs[6] = 0;
        getMyStartSittingPrefs()->backupImagesPrefIDs[8] = 0;
        getMyAdvanced2Prefs()->doNewStuff = 0;
        getMyAdvanced2Prefs()->ipAddress = CStr255_AC();
        getMyAdvanced2Prefs()->newCustomerOrderMultipleScanMode = 0;
        gPromptForStartingNumber = false;
        ResetSysBeepCount();

        Add("S12_1.jpg", SolidJPEG(60, 40, { 200, 0, 0 }));
        // The current customer is S12, so a change to S13 shows that the dialog's barcode was
        // taken over.
        handler.SetCurrentStudent(CStr255_AC("S12"));
        OpenAndRecord();
        setCurrentCameraHandler(&camera);
        camera.SetCurrentStudent(CStr255_AC("S12"));
        // Answers every modal dialog in the operator's place and notes its identifier. With an
        // empty barcode, or a dialog without the barcode field, it cancels.
        SetModalResponder([this](TWindow* dialog) {
            posed.push_back(dialog->GetIdentifier());
            auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(MakeOSType("barc")));
            if (!field || barcode.empty())
                return MakeOSType("canc");
            field->SetText(CStr255_AC(barcode.c_str()), false);
            return MakeOSType("ok  ");
        });
        window->Select();
    }

    void TearDown() override
    {
        // The base goes first, while the clock, the bus and the application are still there for
        // its windows.
        CustomerListTest::TearDown();
        // The handler works through the bus, so it is disposed of before the bus is taken away.
        disposeAccessIOHandler();
        SetUsbBus(nullptr);
        SetTickClock(nullptr);
        *getMyBarcodeAppPrefs() = savedBarcode;
        *getMyStartSittingPrefs() = savedStart;
        app.reset();
    }

    // A failed ASSERT in a helper leaves only the helper; the calling test goes on, so its own
    // checks must still hold.
    void ChooseTrigger()
    {
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(cCaptureTrigger, &why)) << why;
    }

    // The trigger switched on from the menu, the board found by then.
    void SwitchOn()
    {
        ChooseTrigger();
        ASSERT_TRUE(window->IsCaptureTriggerOn());
        ASSERT_NE(getAccessIOHandler(), nullptr);
        ASSERT_TRUE(getAccessIOHandler()->FindDevice());
    }

    void SetInput(unsigned char input)
    {
        // The whole byte set is read and written back, which keeps the output lines the trigger
        // has set.
        std::vector<std::uint8_t> bytes = bus->Bytes(board);
        bytes[2] = input;
        bus->SetBytes(board, bytes);
    }

    // One pass of the application's tick, long after the last.
    void Idle()
    {
        // More than the 15 ticks between the trigger's idle calls, so a running trigger is always
        // due, and far less than kNoIdle, so a stopped one is not.
        now += 100;
        gApplication->IdleTick();
    }

    // The trigger's broadcasts since the last call.
    std::vector<long> TakeCodes()
    {
        // Takes codes 1600 to 1607 and checks that each came without data. The whole record is
        // then cleared, other broadcasts included, so a call can also serve to discard what came
        // before.
        std::vector<long> codes;
        for (const auto& [code, data] : recorder.calls)
            if (code >= 1600 && code <= 1607) {
                codes.push_back(code);
                EXPECT_EQ(data, nullptr) << code;
            }
        recorder.calls.clear();
        return codes;
    }

    // The lamp lines are active-low: 0xFF is all dark, 0xFE lights the first, 0xFC the first two.
    unsigned char Outputs() const { return bus->Bytes(board)[0]; }

    std::unique_ptr<TVorl2000Application> app;
    // Goes up by one at each read of the clock, besides the steps that Idle adds.
    UInt32 now { 1000 };
    SimulatedUsbBus* bus { nullptr };
    int board { 0 };
    RecordingCamera camera;
    std::vector<IDType> posed;
    // What the responder types; a test empties it to have the dialog cancelled.
    std::string barcode { "S13" };
    tBarcodeAppPrefs savedBarcode;
    tStartSittingPrefStruct savedStart;
};

TEST_F(CaptureTriggerTest, TheMenuItemSwitchesTheTriggerOnAndOff)
{
    // No handler exists until the menu item is chosen for the first time.
    EXPECT_EQ(getAccessIOHandler(), nullptr);
    ASSERT_TRUE(vorltest::IsCommandItemEnabled(cCaptureTrigger));
    EXPECT_FALSE(IsCommandChecked(cCaptureTrigger));

    ChooseTrigger();
    EXPECT_TRUE(window->IsCaptureTriggerOn());
    AccessIOHandler* device = getAccessIOHandler();
    EXPECT_NE(device, nullptr);
    EXPECT_EQ(window->GetIdleFreq(), 15u);
    ASSERT_TRUE(vorltest::IsCommandItemEnabled(cCaptureTrigger));
    EXPECT_TRUE(IsCommandChecked(cCaptureTrigger));

    ChooseTrigger();
    EXPECT_FALSE(window->IsCaptureTriggerOn());
    ASSERT_TRUE(vorltest::IsCommandItemEnabled(cCaptureTrigger));
    EXPECT_FALSE(IsCommandChecked(cCaptureTrigger));
    // On again: the board's handler is the one made first.
    ChooseTrigger();
    EXPECT_TRUE(window->IsCaptureTriggerOn());
    // Switching off keeps the handler, so the same pointer comes back.
    EXPECT_EQ(getAccessIOHandler(), device);
}

TEST_F(CaptureTriggerTest, SwitchedOffTheIdleCallOnlyKeepsItsFrequency)
{
    ChooseTrigger();
    // On and off again, so that the handler exists while the trigger is off.
    ChooseTrigger();
    ASSERT_FALSE(window->IsCaptureTriggerOn());
    bus->ClearRequests();
    for (int i = 0; i < 3; ++i) {
        // Set to another value each time, so that finding 15 proves this idle call put it back.
        window->SetIdleFreq(1);
        Idle();
        EXPECT_EQ(window->GetIdleFreq(), 15u) << i;
    }
    // The other idle phases change nothing, switched on or off.
    ChooseTrigger();
    window->SetIdleFreq(1);
    for (IdlePhase phase : { idleBegin, idleEnd })
        EXPECT_FALSE(window->DoIdle(phase));
    // Still 1: the call returned before it reached the line that restores the frequency.
    EXPECT_EQ(window->GetIdleFreq(), 1u);
    // The trigger was switched on again after the requests were cleared, so switching on alone
    // sends nothing to the board.
    EXPECT_TRUE(bus->Requests().empty());
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(gAccessIOState, 0);
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CaptureTriggerTest, WithoutTheBoardsHandlerTheTriggerSwitchesItselfOff)
{
    ChooseTrigger();
    // The handler is taken away while the trigger still counts as on.
    disposeAccessIOHandler();
    Idle();
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "WHAT??? AccessIOHandler is NIL???\n" });
    EXPECT_FALSE(window->IsCaptureTriggerOn());
    EXPECT_EQ(window->GetIdleFreq(), kNoIdle);
    Idle();
    // A second pass brings no second alert, because the window no longer gets idle calls.
    EXPECT_EQ(alerts.Messages().size(), 1u);
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(CaptureTriggerTest, ABoardThatCannotBeFoundStopsTheIdleCalls)
{
    bus->Unplug(board);
    ChooseTrigger();
    Idle();
    // Unlike a missing handler, a missing board leaves the trigger on and shows no alert; only the
    // idle calls end.
    EXPECT_TRUE(window->IsCaptureTriggerOn());
    EXPECT_EQ(window->GetIdleFreq(), kNoIdle);
    EXPECT_EQ(gAccessIOState, 0);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CaptureTriggerTest, ACustomersCycleLightsTheLampsAndGrabsTwice)
{
    SwitchOn();
    struct Step {
        const char* what;
        unsigned char input;
        UInt16 state;
        std::vector<long> codes;
        unsigned char outputs; // active-low: a clear bit is a lamp lit
        size_t grabs;
        long pause; // ticks before this step's grab, or -1
    };
    // Each row is one idle pass and builds on the state the row before left. The button moves 1 to
    // 2, the barcode dialog 2 to 3, and the two grabs 3 to 4 and 4 to 5. A waiting pass repeats
    // its state's code. State 5 returns to 1 only once the button is released, so a held button
    // cannot start another cycle.
    const Step steps[] = {
        { "every line off", 0, 1, { 1600 }, 0xFF, 0, -1 },
        { "waiting for the button", 0, 1, { 1601 }, 0xFF, 0, -1 },
        { "the grab signal alone does not start", kGrab, 1, { 1601 }, 0xFF, 0, -1 },
        { "the button: the barcode lamp", kButton, 2, { 1602 }, 0xFE, 0, -1 },
        { "the next customer: the grab lamp", 0, 3, { 1603 }, 0xFC, 0, -1 },
        { "waiting for the first grab", 0, 3, { 1603 }, 0xFC, 0, -1 },
        { "the first grab, 1.5 s later", kGrab, 4, { 1604 }, 0xFC, 1, 90 },
        { "waiting for the second grab", 0, 4, { 1604 }, 0xFC, 1, -1 },
        { "the second grab, answered 0", kGrab, 5, { 1605 }, 0xFC, 2, 0 },
        { "the button still held: lamps off", kButton, 5, { 1605 }, 0xFF, 2, -1 },
        { "released", 0, 1, { 1601 }, 0xFF, 2, -1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        SetInput(step.input);
        // Idle adds 100 before it ticks, so this is the clock at the start of the pass, and the
        // difference to the grab is the time spent waiting.
        const UInt32 before = now + 100;
        Idle();
        EXPECT_EQ(gAccessIOState, step.state);
        EXPECT_EQ(TakeCodes(), step.codes);
        EXPECT_EQ(Outputs(), step.outputs);
        EXPECT_EQ(window->GetIdleFreq(), 15u);
        // Fatal on a mismatch, because back() below must not be called on an empty list.
        ASSERT_EQ(camera.grabs.size(), step.grabs);
        if (step.pause >= 0) {
            // A few ticks besides the pause go to the idle call itself.
            EXPECT_GE(camera.grabs.back() - before, UInt32(step.pause));
            EXPECT_LT(camera.grabs.back() - before, UInt32(step.pause + 30));
        }
    }
    // The customer's barcode was asked once and became the camera's student.
    EXPECT_EQ(posed.size(), 1u);
    EXPECT_EQ(camera.GetCurrentStudent().ToUtf8(), "S13");
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(CaptureTriggerTest, PausesBeforeAGrabAreHeldToAMinute)
{
    SwitchOn();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        UInt16 state;
        float value1, value2;
        UInt32 pause;
    };
    // State 3 uses value1 and state 4 value2. 1e9 seconds is cut to 3600 ticks, and a negative or
    // NaN value gives no pause. The rows { 3, 0, 1e9 } and { 4, 5, NaN } also show that the other
    // state's value is ignored: 5 seconds would have been 300 ticks.
    const Case cases[] = {
        { 3, 1.5f, 0.0f, 90 },  { 3, 1e9f, 0.0f, 3600 }, { 3, -2.0f, 0.0f, 0 }, { 3, nan, 0.0f, 0 },
        { 3, 0.0f, 1e9f, 0 },   { 4, 0.0f, 2.0f, 120 },  { 4, 5.0f, nan, 0 },    { 4, 0.0f, 1e9f, 3600 },
    };
    SetInput(kGrab);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << c.value1 << ", " << c.value2);
        // Written directly, so that each case starts at its grab without going through the button
        // and the dialog.
        gAccessIOState = c.state;
        getMyBarcodeAppPrefs()->value1 = c.value1;
        getMyBarcodeAppPrefs()->value2 = c.value2;
        camera.grabs.clear();
        const UInt32 before = now + 100;
        Idle();
        ASSERT_EQ(camera.grabs.size(), 1u);
        // A few ticks besides the pause go to the idle call itself.
        EXPECT_GE(camera.grabs[0] - before, c.pause);
        EXPECT_LT(camera.grabs[0] - before, c.pause + 30);
        // The answer queue is empty, so the camera accepts and the state moves on by one.
        EXPECT_EQ(gAccessIOState, c.state + 1);
    }
}

// A refused grab is not lost: the first, like the second, is tried again
// with a beep on every idle call until the camera takes it, and the trigger
// then goes on to the picture after it.
TEST_F(CaptureTriggerTest, AGrabThatFailsIsRetriedWithABeep)
{
    struct Case {
        const char* which;
        UInt16 from, retry, next;
        // The code broadcast once the grab is accepted, on the first try or a later one.
        long done;
    } cases[] = {
        { "first grab", kAccessIOStateWait1stGrab, kAccessIOStateWait1stGrabRetry, kAccessIOStateWait2ndGrab, 1604 },
        { "second grab", kAccessIOStateWait2ndGrab, kAccessIOStateWait2ndGrabRetry, kAccessIOStateWaitDone, 1605 },
    };
    SwitchOn();
    // No pause before the first grab; value2 is already 0 from SetUp.
    getMyBarcodeAppPrefs()->value1 = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        ResetSysBeepCount();
        camera.grabs.clear();
        // Drops the broadcasts of earlier work, so that the empty result expected below speaks for
        // this case alone.
        TakeCodes();
        gAccessIOState = c.from;
        SetInput(kGrab);
        // Three refusals, then success: one for the signalled grab, two for the retries in the
        // loop, and the 0 for the last retry. That makes four grabs.
        camera.answers = { 1, 1, 1, 0 };
        Idle();
        EXPECT_EQ(gAccessIOState, c.retry);
        EXPECT_TRUE(TakeCodes().empty());
        // The first refusal is silent; the beep belongs to the retry.
        EXPECT_EQ(SysBeepCount(), 0);
        SetInput(0); // the retry does not wait for another signal
        for (int retry = 1; retry <= 2; ++retry) {
            Idle();
            EXPECT_EQ(gAccessIOState, c.retry) << retry;
            EXPECT_EQ(SysBeepCount(), retry);
        }
        EXPECT_TRUE(TakeCodes().empty());
        Idle();
        EXPECT_EQ(gAccessIOState, c.next);
        EXPECT_EQ(TakeCodes(), std::vector<long> { c.done });
        // Three retries, three beeps: the one that succeeds beeps as well.
        EXPECT_EQ(SysBeepCount(), 3);
        EXPECT_EQ(camera.grabs.size(), 4u);
    }
}

TEST_F(CaptureTriggerTest, ACustomerThatDoesNotStartStopsTheTrigger)
{
    SwitchOn();
    // Starts where the button has been pressed and the next pass asks for the barcode.
    gAccessIOState = kAccessIOStateGetBarCode;
    barcode.clear(); // the barcode dialog is cancelled
    Idle();
    EXPECT_EQ(posed.size(), 1u);
    EXPECT_EQ(gAccessIOState, 0);
    EXPECT_EQ(window->GetIdleFreq(), kNoIdle);
    EXPECT_TRUE(TakeCodes().empty());
    // No more idle calls: the state stays where it is.
    Idle();
    EXPECT_EQ(gAccessIOState, 0);
    EXPECT_TRUE(TakeCodes().empty());
    // The cancelled dialog leaves the camera on the customer it had.
    EXPECT_EQ(camera.GetCurrentStudent().ToUtf8(), "S12");
    EXPECT_EQ(posed.size(), 1u);
}

TEST_F(CaptureTriggerTest, WithoutACameraTheTriggerStaysInErrorUntilANewWindow)
{
    SwitchOn();
    struct Case {
        UInt16 state;
        const char* message;
    };
    const Case cases[] = {
        { 3, "UNABLE To Issue GrabImage1 -> getCurrentCameraHandler is NIL!!!" },
        { 4, "UNABLE To Issue GrabImage2 -> getCurrentCameraHandler is NIL!!!" },
    };
    getMyInputPrefs()->input = 1; // an input without a camera face
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        gAccessIOState = c.state;
        SetInput(kGrab);
        // Alerts pile up over both cases, so each case counts from here.
        const size_t shown = alerts.Messages().size();
        Idle();
        ASSERT_EQ(alerts.Messages().size(), shown + 1);
        EXPECT_EQ(alerts.Messages().back(), c.message);
        // The error state. The trigger does not leave it on any signal; the next case gets out
        // only by writing the state.
        EXPECT_EQ(gAccessIOState, 38912);
        EXPECT_EQ(TakeCodes(), std::vector<long> { 1607 });
        // Stuck: nothing happens on the board's signals, camera or not.
        getMyInputPrefs()->input = 2;
        for (unsigned char input : { kButton, kGrab, static_cast<unsigned char>(0) }) {
            SetInput(input);
            Idle();
        }
        EXPECT_EQ(gAccessIOState, 38912);
        EXPECT_TRUE(TakeCodes().empty());
        EXPECT_TRUE(camera.grabs.empty());
        getMyInputPrefs()->input = 1;
    }
    window->Close();
    // Cleared so that nothing later uses the closed window.
    window = nullptr;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(gAccessIOState, 0);
}

TEST_F(CaptureTriggerTest, AFailedPortReadChangesNoState)
{
    SwitchOn();
    struct Case {
        UInt16 state;
        std::vector<long> codes;
    };
    // In states 1 and 5 the code depends on what was read, so a failed read sends none. States 3
    // and 4 still announce that they are waiting.
    const Case cases[] = { { 1, {} }, { 3, { 1603 } }, { 4, { 1604 } }, { 5, {} } };
    // Set after SwitchOn, so the board is known and only its requests fail.
    bus->SetFailing(board, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        gAccessIOState = c.state;
        Idle();
        EXPECT_EQ(gAccessIOState, c.state);
        EXPECT_EQ(TakeCodes(), c.codes);
        // The frequency stays at 15, so the trigger keeps trying and can go on when reads work
        // again.
        EXPECT_EQ(window->GetIdleFreq(), 15u);
    }
    EXPECT_TRUE(camera.grabs.empty());
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CaptureTriggerTest, ReadingTheInputPortAnswersTheBoardsError)
{
    unsigned char value = 0;
    // The trigger was not switched on in this test, so there is no handler, which has its own
    // error and alert.
    EXPECT_EQ(doReadInputPortLoop(value), -98);
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string> { "WHAT??? Inside doReadInputPortLoop\nAccessIOHandler is NIL???\n" });

    ASSERT_NE(makeAccessIOHandler(), nullptr);
    ASSERT_TRUE(getAccessIOHandler()->FindDevice());
    SetInput(0x83);
    EXPECT_EQ(doReadInputPortLoop(value), 0);
    // The byte comes back whole, with bit 7 as well as the two lines the trigger uses.
    EXPECT_EQ(value, 0x83);
    // A read that fails is tried once more after the board was found again.
    bus->SetFailing(board, true);
    EXPECT_EQ(doReadInputPortLoop(value), kAccessIORequestFailed);
    // Failing is switched off first, so that the missing board alone explains the next error.
    bus->SetFailing(board, false);
    bus->Unplug(board);
    // The error depends on the second search: a board that is found but refuses gives
    // kAccessIORequestFailed, one that is gone gives -99.
    EXPECT_EQ(doReadInputPortLoop(value), -99);
}

} // namespace
} // namespace prevwintest
