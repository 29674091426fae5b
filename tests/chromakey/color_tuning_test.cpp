// The colour tuning window: its set-up on a sampled colour, the plus and
// minus buttons, the step sliders, the shell sliders with their one-pixel
// preview while held, the colour picker, reverting or keeping the key at
// the close, the icon radio that waits for the window, and what the
// operator sees after a fine-tune click.

#include "KeyingTestSupport.h"

#include "chromakey/ChromaKeyView.h"
#include "chromakey/ColorTuning.h"
#include "foundation/ColorControl.h"
#include "foundation/Fields.h"
#include "foundation/HoldButtons.h"
#include "foundation/WalkPattern.h"
#include "imaging/OffscreenPicture.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include "support/ColorPickerResponder.h"
#include "support/FrameworkResponders.h"

#include <QAbstractSlider>
#include <QImage>

#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace keyingtest;

namespace {

constexpr short kTestViewWindow = 9118;
constexpr int kW = 600, kH = 400;
// Alpha, red, green, blue from the top byte down: red 255, green 128, blue 0. The tests expect
// these channels back as 16-bit values, so 128 shows up later as 32896.
constexpr UInt32 kOrange = 0xFFFF8000;
// The orange block of the foreground, in image pixels.
constexpr int kBlockLeft = 100, kBlockTop = 100, kBlockSide = 100;

// The identifier of four characters.
IDType ID(const char* s)
{
    // The first character lands in the top byte, so "scr1" becomes 0x73637231. The UInt8 casts
    // keep a negative char from spreading its sign bits over the other three bytes. Exactly four
    // characters are read, so a shorter string must not be passed.
    return IDType(UInt32(UInt8(s[0])) << 24 | UInt32(UInt8(s[1])) << 16 | UInt32(UInt8(s[2])) << 8 | UInt8(s[3]));
}

std::string Text(const TView* root, const char* id)
{
    auto* text = dynamic_cast<TStaticText*>(root->FindSubView(ID(id)));
    if (text == nullptr)
        return "<none>";
    CStr255_AC shown;
    text->GetText(shown);
    return std::string(shown.Bytes());
}

// Compares the whole record byte by byte, so any difference counts, even in fields the tuning does
// not move. Use it for keys that were copied whole, and SameShells where a keying pass may have
// written to one side only.
bool SameKey(const fixcoef& a, const fixcoef& b)
{
    return std::memcmp(&a, &b, sizeof(fixcoef)) == 0;
}

// The three shells' radii (what the tuning moves; a keying pass may note
// more in the record).
bool SameShells(const fixcoef& a, const fixcoef& b)
{
    return std::memcmp(a.l_in, b.l_in, sizeof a.l_in) == 0 && std::memcmp(a.l_mid, b.l_mid, sizeof a.l_mid) == 0
        && std::memcmp(a.l_out, b.l_out, sizeof a.l_out) == 0;
}

// Walks the whole window list, because a lookup by identifier hands back a single window and could
// not reveal a second one.
int CountTuningWindows()
{
    int count = 0;
    for (TWindow* w : GetWindowList())
        count += w->GetIdentifier() == kColorTuningID ? 1 : 0;
    return count;
}

// Fixture with a keyed picture in a chroma key view and helpers that drive the tuning window
// through its events. Tuning() looks the window up afresh on each call, so it gives null once the
// window has closed. Slider, Move, Release and Value use that result unchecked and need the window
// open.
class ColorTuningTest : public KeyingTest {
protected:
    void SetUp() override
    {
        KeyingTest::SetUp();
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        // View classes are registered by name, and the registering must come before
        // NewTemplateWindow, which builds the view tree the tests search.
        RegisterFrameworkViewClasses();
        RegisterOffscreenPictureClasses();
        RegisterChromaKeyViewClasses();
        RegisterColorTuningClasses();
        RegisterHoldButtonClasses();
        RegisterViewClass<TColorControl>("TColorControl");
        InitUFields();
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
        ResetSysBeepCount();
        // Start with the button up. The window reads the mouse state to choose between previewing
        // and keying the whole picture, so a state left over from another test would change which
        // manager runs.
        InjectMouseState(false, Point { 0, 0 });
        // Counts the key steps by kind. The lambda holds this, so TearDown has to remove it before
        // the fixture goes away.
        setKeyStepObserver([this](KeyStep step) { ++fSteps[step]; });
        fWindow.reset(NewTemplateWindow(kTestViewWindow, nullptr));
        ASSERT_TRUE(fWindow);
        fView = dynamic_cast<TChromaKeyView*>(fWindow->FindSubView(MakeOSType("tool")));
        ASSERT_TRUE(fView);
        fManager = fView->GetKeyManager();

        // A green backing with an orange block, before a blue background.
        GWorldPtr bg = NewWorld(kW, kH);
        FillWorld(bg, 0xFF2040FF);
        GWorldPtr fg = NewWorld(kW, kH);
        // 0xFF20C040 is red 32, green 192, blue 64, the same three numbers GreenKey gets below.
        // Change both together, or the key no longer matches the backing.
        FillWorld(fg, 0xFF20C040);
        for (int y = kBlockTop; y < kBlockTop + kBlockSide; ++y)
            for (int x = kBlockLeft; x < kBlockLeft + kBlockSide; ++x)
                SetPixel(fg, x, y, kOrange);
        fView->SetBGImagePtr(bg, false);
        fView->SetFGImagePtr(fg, false);
        fManager->SetParameters(GreenKey(32, 192, 64));
        fManager->SetReshaped(1);
        fView->Refresh(false);
        // Taken after the refresh, because a keying pass may note more in the record and SameKey
        // compares every byte. A copy taken before the pass could differ from the key the window
        // saves.
        fKeyBefore = *fManager->GetParameters();
        fView->SetModes(3);
    }
    void TearDown() override
    {
        // The observer goes first, since closing the tuning window below can still work on the
        // key. The windows then go before the application object.
        setKeyStepObserver(nullptr);
        InjectMouseState(false, Point { 0, 0 });
        fWindow.reset(); // closes the tuning window
        fApp.reset();
        KeyingTest::TearDown();
    }

    // A fine-tune click at image pixel (h, v) (no zoom).
    TColorTuningWindow* ClickAt(int h, int v)
    {
        CLongPoint_AC where(h, v);
        fView->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
        return Tuning();
    }
    static TColorTuningWindow* Tuning()
    {
        return dynamic_cast<TColorTuningWindow*>(FindWindowWithIdentifier(kColorTuningID));
    }
    // Opens the window on `sample` at an orange pixel.
    TColorTuningWindow* Open(pixeli sample = pixeli { 255, 128, 0, 0 })
    {
        // Skips the click and hands the sample over directly, so the tune colour is known exactly.
        // The pixel is (110, 110), inside the orange block, which is what the one-pixel preview
        // picks up. The pointer refers to a parameter of this helper and is valid only during the
        // call.
        fView->GotoFineTuneMode(&sample, CLongPoint_AC(kBlockLeft + 10, kBlockTop + 10));
        return Tuning();
    }
    TRangeControl* Slider(const char* id) const
    {
        return dynamic_cast<TRangeControl*>(Tuning()->FindSubView(ID(id)));
    }
    // The slider at `value`, reported as the operator moved it.
    void Move(const char* id, long value)
    {
        TRangeControl* slider = Slider(id);
        // A failed ASSERT here leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(slider) << id;
        // The value is set before the event is sent, because the window takes the new position
        // from the slider when it handles the hit.
        slider->SetValue(value, false);
        Tuning()->DoEvent(mSliderHit, slider, nullptr);
    }
    void Release(const char* id)
    {
        TView* button = Tuning()->FindSubView(ID(id));
        ASSERT_TRUE(button) << id;
        Tuning()->DoEvent(mHoldReleased, button, nullptr);
    }
    // Each shell slider has its own field called "valu", so the search starts at the slider's
    // superview. Searching from the window could find the field of another slider.
    std::string Value(const char* slider) const { return Text(Slider(slider)->GetSuperView(), "valu"); }

    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TWindow> fWindow;
    TChromaKeyView* fView { nullptr };
    TShellKeyMgr2* fManager { nullptr };
    fixcoef fKeyBefore {};
    // Reading a kind with [] inserts it with a count of 0, so a check on size() also counts kinds
    // that were merely read. Clear the map before each action under test.
    std::map<KeyStep, int> fSteps;
};

TEST_F(ColorTuningTest, SetUpShowsTheSampleAndTunesBothManagers)
{
    // Moved away from 3 first, so the mode 3 found further down can only come from the window's
    // set-up.
    fManager->SetOperationMode(0);
    TColorTuningWindow* tuning = Open();
    ASSERT_TRUE(tuning);
    // Eight-bit channels are widened by multiplying with 257: 255 gives 65535, 128 gives 32896 and
    // 0 stays 0.
    const RGBColor colour = tuning->GetTuneColor();
    EXPECT_EQ(colour.red, 65535);
    EXPECT_EQ(colour.green, 32896);
    EXPECT_EQ(colour.blue, 0);
    auto* swatch = dynamic_cast<TColorControl*>(tuning->FindSubView(MakeOSType("clor")));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->GetSwatchColor().green, 32896);
    const struct {
        const char* id;
        long range;
    } sliders[] = { { "scr1", 32000 }, { "scr2", 32000 }, { "scr3", 32000 },
                    { "scr4", 100 },   { "scr5", 100 },   { "scr6", 100 } };
    for (const auto& s : sliders) {
        auto* slider = dynamic_cast<TRangeControl*>(tuning->FindSubView(ID(s.id)));
        ASSERT_TRUE(slider) << s.id;
        EXPECT_EQ(slider->GetMinimum(), -s.range) << s.id;
        EXPECT_EQ(slider->GetMaximum(), s.range) << s.id;
        EXPECT_EQ(slider->GetValue(), 0) << s.id;
    }
    EXPECT_EQ(fManager->GetOperationMode(), 3);
    EXPECT_EQ(fManager->GetSample()->g, 32896);
    EXPECT_TRUE(SameKey(tuning->GetSavedKey(), fKeyBefore));

    TShellKeyMgr2* preview = tuning->GetPreviewManager();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetImageSizeX(), 1);
    EXPECT_EQ(preview->Engine().PassCount(), 1);
    EXPECT_EQ(preview->GetOperationMode(), 3);
    // The foreground map holds the eight-bit value in the high byte, 255 << 8 = 0xFF00, unlike the
    // sample, where 255 is widened to 65535.
    EXPECT_EQ(preview->GetFGMap()[0].r, 0xFF00); // the orange spot
    EXPECT_TRUE(gUseDefocus);
}

TEST_F(ColorTuningTest, FineTuneClicksOpenOneWindowInFront)
{
    TColorTuningWindow* first = ClickAt(kBlockLeft + 5, kBlockTop + 5);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(GetWindowList().front(), first);
    // A click samples the composite the operator sees, not the foreground image, so the expected
    // red is read from there and widened by 257.
    const UInt32 composite = PixelAt(fView->GetComposite(), kBlockLeft + 5, kBlockTop + 5);
    EXPECT_EQ(first->GetTuneColor().red, ((composite >> 16) & 0xFF) * 257);

    // Pixel (10, 10) lies outside the block, so this click lands on another part of the picture
    // while the window is already open.
    TColorTuningWindow* second = ClickAt(10, 10);
    EXPECT_EQ(second, first);
    EXPECT_EQ(CountTuningWindows(), 1);
    // The key of the first set-up stays the one to go back to.
    EXPECT_TRUE(SameKey(second->GetSavedKey(), fKeyBefore));
}

TEST_F(ColorTuningTest, ButtonsCountAndNudgeThreeStepsAndShowTheComposite)
{
    TColorTuningWindow* tuning = Open();
    ASSERT_TRUE(tuning);
    const struct {
        const char* button;
        const char* counter;
        const char* shown;
        KeyStep step;
    } presses[] = {
        { "spup", "num1", "1", KeyStep::spillPlus },   { "spup", "num1", "2", KeyStep::spillPlus },
        { "spdo", "num1", "1", KeyStep::spillMinus },  { "mado", "num2", "-1", KeyStep::matteMinus },
        { "maup", "num2", "0", KeyStep::mattePlus },   { "deup", "num3", "1", KeyStep::detailPlus },
        { "dedo", "num3", "0", KeyStep::detailMinus },
    };
    // The counters carry over from row to row: spill goes 1, 2, 1 and matte goes -1, 0. The rows
    // therefore depend on their order.
    for (const auto& p : presses) {
        fSteps.clear();
        // Display mode 1 is set before each press, so that finding 0 afterwards proves the press
        // itself brought the composite back.
        fManager->SetDisplayMode(1);
        const long passes = fManager->Engine().PassCount();
        TView* button = tuning->FindSubView(ID(p.button));
        ASSERT_TRUE(button) << p.button;
        tuning->DoEvent(mHoldReleased, button, nullptr);
        EXPECT_EQ(Text(tuning, p.counter), p.shown) << p.button;
        // One press moves its counter by 1 but applies three key steps, and the whole press costs
        // a single keying pass.
        EXPECT_EQ(fSteps[p.step], 3) << p.button;
        EXPECT_EQ(fSteps.size(), 1u) << p.button;
        EXPECT_EQ(fManager->GetDisplayMode(), 0) << p.button;
        EXPECT_EQ(fManager->Engine().PassCount(), passes + 1) << p.button;
    }
    // Any hold button's release re-keys; a button press alone does nothing.
    fSteps.clear();
    const long passes = fManager->Engine().PassCount();
    tuning->DoEvent(mHoldClick, tuning->FindSubView(MakeOSType("spup")), nullptr);
    EXPECT_TRUE(fSteps.empty());
    EXPECT_EQ(fManager->Engine().PassCount(), passes);
}

TEST_F(ColorTuningTest, StepSlidersApplyTheDifferenceFromTheLastValue)
{
    ASSERT_TRUE(Open());
    const struct {
        const char* slider;
        const char* field;
        KeyStep plus;
        KeyStep minus;
    } rows[] = {
        { "scr4", "num4", KeyStep::spillPlus, KeyStep::spillMinus },
        { "scr5", "num5", KeyStep::mattePlus, KeyStep::matteMinus },
        { "scr6", "num6", KeyStep::detailPlus, KeyStep::detailMinus },
    };
    for (const auto& r : rows) {
        const char* id = r.slider;
        fSteps.clear();
        Move(id, 5);
        EXPECT_EQ(fSteps[r.plus], 5) << r.slider;
        EXPECT_EQ(Text(Tuning(), r.field), "5");
        fSteps.clear();
        Move(id, 2);
        // The slider went from 5 to 2, a difference of -3, so three minus steps are applied and no
        // plus steps.
        EXPECT_EQ(fSteps[r.minus], 3) << r.slider;
        EXPECT_EQ(fSteps[r.plus], 0) << r.slider;
    }
    // The reset puts the sliders at 0 but the steps count from the last
    // values applied.
    Tuning()->ResetSliders();
    EXPECT_EQ(Slider("scr4")->GetValue(), 0);
    fSteps.clear();
    // The last spill value applied was 2, and the reset did not change that. Moving to 1 gives 1 -
    // 2 = -1, hence one minus step although the slider went up from 0.
    Move("scr4", 1);
    EXPECT_EQ(fSteps[KeyStep::spillMinus], 1);
    EXPECT_EQ(fSteps.size(), 1u);
}

TEST_F(ColorTuningTest, HeldShellSliderKeysOnlyThePreviewTheReleaseKeysFromTheSavedKey)
{
    TColorTuningWindow* tuning = Open();
    ASSERT_TRUE(tuning);
    TShellKeyMgr2* preview = tuning->GetPreviewManager();
    const long passes = fManager->Engine().PassCount();
    const long previewPasses = preview->Engine().PassCount();

    // With the button down, a slider hit runs one pass of the preview manager and leaves the
    // picture's pass count alone.
    InjectMouseState(true, Point { 10, 10 });
    Move("scr2", 4000);
    EXPECT_EQ(Value("scr2"), "4000");
    EXPECT_EQ(preview->Engine().PassCount(), previewPasses + 1);
    EXPECT_EQ(fManager->Engine().PassCount(), passes);
    EXPECT_TRUE(gUseDefocus);

    InjectMouseState(false, Point { 10, 10 });
    Move("scr2", 3000);
    EXPECT_GT(fManager->Engine().PassCount(), passes);
    const fixcoef once = *fManager->GetParameters();
    EXPECT_FALSE(SameKey(once, fKeyBefore));

    // Moved twice: the same key as moved once to the last value.
    Move("scr2", -6000);
    Move("scr2", 3000);
    EXPECT_TRUE(SameKey(*fManager->GetParameters(), once));

    // The spill slider works on the current key (which holds the
    // transparency change).
    TShellKeyMgr2 reference;
    reference.SetParameters(once);
    reference.Reshape_for_spill_slider(2500.0f);
    Move("scr1", 2500);
    const fixcoef spilled = *fManager->GetParameters();
    EXPECT_TRUE(SameShells(spilled, *reference.GetParameters()));
    EXPECT_FALSE(SameShells(spilled, once));
    EXPECT_EQ(Value("scr1"), "2500");
}

TEST_F(ColorTuningTest, DraggedSliderKeysThePictureWhenLetGo)
{
    ASSERT_TRUE(Open());
    // Works the Qt widget itself, so the path from the widget's signals to the window is covered
    // too, which Move bypasses.
    auto* widget = qobject_cast<QAbstractSlider*>(Slider("scr3")->GetWidget());
    ASSERT_TRUE(widget);
    const long passes = fManager->Engine().PassCount();
    InjectMouseState(true, Point { 10, 10 });
    widget->setSliderDown(true);
    widget->setValue(1500);
    EXPECT_EQ(Value("scr3"), "1500");
    EXPECT_EQ(fManager->Engine().PassCount(), passes);
    // The mouse state must be up before the slider is let go, because the release is handled
    // according to that state. The single extra pass below belongs to this release.
    InjectMouseState(false, Point { 10, 10 });
    widget->setSliderDown(false);
    EXPECT_EQ(fManager->Engine().PassCount(), passes + 1);
    EXPECT_FALSE(SameShells(*fManager->GetParameters(), fKeyBefore));
}

TEST_F(ColorTuningTest, PickedColourBecomesTheTuneColourWithoutRekeying)
{
    TColorTuningWindow* tuning = Open();
    ASSERT_TRUE(tuning);
    // Held down, so the two moves only preview and leave the sliders away from 0. That gives the
    // cancel something to preserve and the pick something to reset.
    InjectMouseState(true, Point { 10, 10 });
    Move("scr1", 100);
    Move("scr3", -200);
    InjectMouseState(false, Point { 10, 10 });
    TView* swatch = tuning->FindSubView(MakeOSType("clor"));
    {
        // An empty answer stands for a cancelled picker. The inner block ends this responder
        // before the next one is installed.
        vorltest::ColorPickerResponder cancel(std::nullopt);
        tuning->DoEvent(mButtonHit, swatch, nullptr);
        ASSERT_EQ(cancel.Pickers().size(), 1u);
        EXPECT_EQ(cancel.Pickers()[0].prompt, "Pick color");
        EXPECT_EQ(cancel.Pickers()[0].where.h, 100);
        EXPECT_EQ(cancel.Pickers()[0].where.v, 100);
        EXPECT_EQ(cancel.Pickers()[0].start.green, 32896);
    }
    EXPECT_EQ(tuning->GetTuneColor().green, 32896);
    EXPECT_EQ(Slider("scr3")->GetValue(), -200);

    const long passes = fManager->Engine().PassCount();
    const RGBColor picked { 1000, 40000, 2000 };
    vorltest::ColorPickerResponder pick(picked);
    tuning->DoEvent(mButtonHit, swatch, nullptr);
    EXPECT_EQ(tuning->GetTuneColor().green, 40000);
    EXPECT_EQ(dynamic_cast<TColorControl*>(swatch)->GetSwatchColor().green, 40000);
    for (const char* id : { "scr1", "scr2", "scr3" }) {
        const char* sid = id;
        EXPECT_EQ(Slider(sid)->GetValue(), 0) << id;
        EXPECT_EQ(Value(sid), "0") << id;
    }
    EXPECT_EQ(fManager->GetSample()->g, 40000);
    EXPECT_EQ(fManager->GetOperationMode(), 3);
    // The pick changes the manager's sample and mode but runs no pass over the picture.
    EXPECT_EQ(fManager->Engine().PassCount(), passes);
}

TEST_F(ColorTuningTest, EveryCloseButSaveRevertsToTheFirstKey)
{
    enum class Close { revert, direct, save };
    for (Close how : { Close::revert, Close::direct, Close::save }) {
        // Each round starts from the same key, so no round depends on how the previous one closed.
        fManager->SetParameters(fKeyBefore);
        ClickAt(kBlockLeft + 5, kBlockTop + 5);
        Release("spup");
        // Clicking again while the window is open must not replace the saved key. Otherwise a
        // revert would undo only the steps made since the last click, not all three.
        ClickAt(kBlockLeft + 20, kBlockTop + 30);
        Release("maup");
        TColorTuningWindow* tuning = ClickAt(kBlockLeft + 40, kBlockTop + 40);
        ASSERT_TRUE(tuning);
        Release("deup");
        const fixcoef tuned = *fManager->GetParameters();
        ASSERT_FALSE(SameKey(tuned, fKeyBefore));
        // Set to 0 so that the mode 3 expected after the close must have been put back by the
        // close.
        fManager->SetOperationMode(0);
        const long passes = fManager->Engine().PassCount();
        if (how == Close::direct) {
            tuning->Close();
        } else {
            // The buttons only post the close, so the window is still found until the posted
            // commands run. A direct Close() takes effect at once.
            tuning->DoEvent(mButtonHit, tuning->FindSubView(MakeOSType(how == Close::save ? "save" : "rvrt")), nullptr);
            EXPECT_TRUE(Tuning()); // the close is posted
            fApp->RunPostedCommands();
        }
        EXPECT_EQ(Tuning(), nullptr);
        EXPECT_EQ(fManager->GetOperationMode(), 3);
        if (how == Close::save) {
            EXPECT_TRUE(SameKey(*fManager->GetParameters(), tuned));
        } else {
            EXPECT_TRUE(SameKey(*fManager->GetParameters(), fKeyBefore)) << int(how);
            EXPECT_EQ(fManager->Engine().PassCount(), passes + 1) << int(how);
        }
    }
}

TEST_F(ColorTuningTest, PreviewThatCannotBeMadeLeavesTheManagerTunedAndNoWorlds)
{
    // Failure is switched on just around the opening and off again before the checks, so only the
    // window's set-up meets it.
    SetFailingAllocationsForTesting(1);
    TColorTuningWindow* tuning = Open();
    SetFailingAllocationsForTesting(0);
    ASSERT_TRUE(tuning);
    EXPECT_EQ(fManager->GetOperationMode(), 3);
    EXPECT_EQ(fManager->GetSample()->r, 65535);
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Not enough memory availabe"), std::string::npos);
    // The worlds left with the window go with it (LeakSanitizer).
    tuning->Close();
    EXPECT_TRUE(SameKey(*fManager->GetParameters(), fKeyBefore));
}

TEST_F(ColorTuningTest, IconRadioWaitsForTheTuningWindow)
{
    auto* group = new TView;
    group->SetFrame(CLongRect_AC(0, 420, 80, 460), false);
    auto* a = new TMyIconRadio;
    auto* b = new TMyIconRadio;
    a->SetFrame(CLongRect_AC(0, 0, 32, 32), false);
    b->SetFrame(CLongRect_AC(40, 0, 72, 32), false);
    group->AddSubView(a);
    group->AddSubView(b);
    fView->AddSubView(group);
    // One radio starts on, so a refused click can be told from one that switches the group.
    a->SetState(true, false);

    ASSERT_TRUE(Open());
    // A click released inside the radio.
    CLongPoint_AC inside(10, 10);
    // The mouse state is kept in global coordinates, hence the conversion from the radio's own.
    // The button is already up, so tracking ends at once, inside the radio.
    InjectMouseState(false, b->LocalToGlobal(inside));
    EXPECT_TRUE(b->HandleMouseDown(inside, nullptr, CPoint_AC(2, 2), kSingleClick));
    EXPECT_EQ(SysBeepCount(), 1);
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("Please close Color Tuning window first"), std::string::npos);
    EXPECT_FALSE(b->IsOn());
    EXPECT_TRUE(a->IsOn());

    Tuning()->Close();
    // The same click as before now switches the radios, and the beep count stays at 1.
    b->HandleMouseDown(inside, nullptr, CPoint_AC(2, 2), kSingleClick);
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    EXPECT_EQ(SysBeepCount(), 1);
}

TEST_F(ColorTuningTest, WindowShowsTheOrangeSwatchAndCentredSliders)
{
    TColorTuningWindow* tuning = ClickAt(kBlockLeft + 50, kBlockTop + 50);
    ASSERT_TRUE(tuning);
    const RGBColor colour = tuning->GetTuneColor();
    // Ranges instead of exact values, because the colour comes from the composite after keying and
    // need not equal the block's 65535, 32896, 0.
    EXPECT_GT(colour.red, 60000);
    EXPECT_GT(colour.green, 20000);
    EXPECT_LT(colour.green, 45000);
    EXPECT_LT(colour.blue, 10000);
    // Pending drawing has to reach the window's surface before the image is taken from it.
    FlushAllWindows();
    const QImage image = tuning->GetSurfaceImage();
    ASSERT_FALSE(image.isNull());
    image.save(QString::fromStdString(vorltest::TestRoot() + "/colour_tuning.png"));
    TView* swatch = tuning->FindSubView(MakeOSType("clor"));
    CLongPoint_AC centre(30, 16);
    // Converts the point in place from the swatch's coordinates to the window's, which are the
    // ones the image uses.
    swatch->LocalToWindow(centre);
    const QColor shown = image.pixelColor(int(centre.h), int(centre.v));
    // Shifting by 8 brings a channel back to eight bits, for example 32896 to 128. The tolerance
    // of 3 allows for small differences in drawing.
    EXPECT_NEAR(shown.red(), colour.red >> 8, 3);
    EXPECT_NEAR(shown.green(), colour.green >> 8, 3);
    EXPECT_NEAR(shown.blue(), colour.blue >> 8, 3);
    for (const char* id : { "scr1", "scr2", "scr3", "scr4", "scr5", "scr6" })
        EXPECT_EQ(Slider(id)->GetValue(), 0) << id;
}

} // namespace
