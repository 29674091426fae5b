// The click-balance window of a Kodak raw picture: where a click lands in
// the turned preview, what the window shows when it opens, and how its
// controls change the picture.

#include "KodakTestPicture.h"

#include "app/ViewClassRegistration.h"
#include "capture/kodak/ClickBalanceWindows.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/kodak/Kodak760Settings.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"

#include "devices/kodak/KodakLibraries.h"
#include "files/TFile.h"
#include "system/CodeFragments.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QColor>
#include <QImage>

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <functional>
#include <string>
#include <vector>

namespace {

// These tests run the real click-balance window over a written test picture and check what its
// controls do to the handler. The fixture registers RecordingSymbol as the library's symbol
// lookup, so developing is counted, sampling is answered by the test and attribute lists can be
// replaced, while the rest goes to the real library. Run installs a modal responder and opens the
// window; the checks made inside its callback see the window while it is posed, and the returned
// identifier is the window's answer. Two tests before the fixture need no window and go through
// tables of static conversions.
TEST(ClickBalancePoints, AClickIsTurnedBackWithThePicture)
{
    // This is the size of the preview as shown, and points count from 0, so a mirrored coordinate
    // is the size less 1 less the click. At 90 the click (10, 20) gives (20, 200 - 1 - 10) = (20,
    // 189); at 270 it gives (300 - 1 - 20, 10) = (279, 10). An angle such as 45, which is no
    // quarter turn, leaves the point alone.
    const CPoint_AC view(200, 300);
    const struct {
        float rotation;
        CPoint_AC where;
        CPoint_AC expected;
    } cases[] = {
        { 0, CPoint_AC(10, 20), CPoint_AC(10, 20) },
        { 90, CPoint_AC(10, 20), CPoint_AC(20, 189) },
        { 180, CPoint_AC(10, 20), CPoint_AC(189, 279) },
        { 270, CPoint_AC(10, 20), CPoint_AC(279, 10) },
        { 180, CPoint_AC(0, 0), CPoint_AC(199, 299) },
        { 45, CPoint_AC(10, 20), CPoint_AC(10, 20) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TClickBalanceView::ConvertMousePoint(c.where, view, c.rotation), c.expected) << c.rotation;
}

TEST(ClickBalancePoints, SharpnessItems)
{
    // Popup items count from 1 and step through thirds of 100 without rounding up: 0, 33, 66, 100.
    // Item numbers outside 1 to 4 give 0, the same as item 1.
    const struct {
        short item;
        long sharpness;
    } cases[] = { { 1, 0 }, { 2, 33 }, { 3, 66 }, { 4, 100 }, { 5, 0 }, { 0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(TClickBalanceView::SharpnessOfItem(c.item), c.sharpness) << c.item;
}

// The camera library with its sampling and developing recorded.
struct Recorder {
    // One entry for each sampling, written as "top left bottom right" in picture coordinates.
    std::vector<std::string> samples;
    // Counts from SetUp on; a test that watches one step sets it to 0 just before that step, so
    // that earlier developments don't count.
    int developments { 0 };
    KPDCError sampleAnswer { 0 }; // non-zero: what the sampling answers; 0 a neutral sample
    std::map<UInt16, std::vector<SInt32>> lists; // answered instead of the picture's own
};
// The library's functions are plain function pointers without room for a fixture, so what they
// record has to be global. SetUp replaces it before each test.
Recorder gRecorder;

// Counts the call and then lets the real library develop, so the window gets true pixels. The
// count goes up before the call and includes developments that fail.
KPDCError RecGetImageRectangle(KPDCRef image, SInt32 resolution, const KPDCRect* rect, const KPDCPixelLayout* layout,
    void* progress, void* refCon)
{
    ++gRecorder.developments;
    // The symbol is taken from the real library directly; asking the registered fragment would
    // find this function again and recurse without end.
    return reinterpret_cast<KPDCGetImageRectangleProc>(KodakCameraLibrarySymbol("KPDCGetImageRectangle"))(image,
        resolution, rect, layout, progress, refCon);
}

// Stands in for the sampling altogether: the rectangle is recorded and the real library is not
// asked. On success it fills at most three values, fewer when the caller's count is smaller, and
// equal values make the sample neutral.
KPDCError RecSampleBalance(KPDCRef image, SInt32 resolution, const KPDCRect* rect, UInt16* values, UInt32* count)
{
    gRecorder.samples.push_back(std::to_string(rect->top) + " " + std::to_string(rect->left) + " "
        + std::to_string(rect->bottom) + " " + std::to_string(rect->right));
    (void)image;
    (void)resolution;
    // The rectangle is already recorded here, so a test can check where a failing sample was taken
    // as well.
    if (gRecorder.sampleAnswer)
        return gRecorder.sampleAnswer;
    // A neutral sample.
    for (UInt32 n = 0; n < std::min<UInt32>(*count, 3); ++n)
        values[n] = 200;
    return 0;
}

// Answers an attribute from the test's lists when there is one for it, otherwise passes the
// question on to the real library.
KPDCError RecGetAttributeValue(KPDCRef ref, UInt16 attribute, UInt32* count, void* buffer)
{
    auto it = gRecorder.lists.find(attribute);
    if (it == gRecorder.lists.end())
        return reinterpret_cast<KPDCGetAttributeValueProc>(KodakCameraLibrarySymbol("KPDCGetAttributeValue"))(ref,
            attribute, count, buffer);
    // The count goes both ways: on entry it is the room in the buffer in elements, on return the
    // number written. A list that doesn't fit is refused whole, with nothing copied.
    if (*count < it->second.size())
        return paramErr;
    std::memcpy(buffer, it->second.data(), it->second.size() * sizeof(SInt32));
    *count = UInt32(it->second.size());
    return 0;
}

// The lookup that SetUp registers as the library's. Three names lead to the recording functions;
// any other name gets the real symbol, so the picture is still opened and read by the real
// library.
void* RecordingSymbol(const std::string& name)
{
    if (name == "KPDCGetAttributeValue")
        return reinterpret_cast<void*>(&RecGetAttributeValue);
    if (name == "KPDCGetImageRectangle")
        return reinterpret_cast<void*>(&RecGetImageRectangle);
    if (name == "KPDCSampleBalance")
        return reinterpret_cast<void*>(&RecSampleBalance);
    return KodakCameraLibrarySymbol(name);
}

class StationHandler : public TAllFilesHandler {
public:
    StationHandler()
        : TAllFilesHandler(MakeKodakProCameraHandler(0), MakeKodakProCameraHandler(1), MakeKodakProCameraHandler(2))
    {
    }
};

// The station with the Kodak test picture as its current image, and the
// window's classes and resources.
struct ClickBalance : ::testing::Test {
    void SetUp() override
    {
        // Drops the samples, counts and lists of the test before.
        gRecorder = Recorder {};
        // The lookup has to be replaced before the window opens the picture, and under the name of
        // the 3-series library, because the handler under test is of that family.
        RegisterCodeFragment(kKodakPro3SLRLibraryName, kPowerPCCFragArch, RecordingSymbol);
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        setCurrentInputHandler(&station);
        picture = kodaktest::WriteKodakDNG("balance", 160, 200);
        auto* file = new TFile;
        // The assertions leave SetUp on a failure, and googletest then skips the test body, so no
        // window is opened without a picture.
        ASSERT_EQ(PathToFSSpec(picture, &pictureSpec), noErr);
        ASSERT_EQ(file->Specify(pictureSpec), noErr);
        ASSERT_TRUE(station.AddToList(file));
        // Files in the list count from 1.
        station.SetCurrentFile(short(1));
        station.GetFileList()->GetImage(1)->SetFileSize(CPoint_AC(160, 200)); // known once previewed
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, so it is taken away first.
        SetModalResponder(nullptr);
        // The station is a member and dies with the fixture; the global pointer to it must not
        // outlive it.
        setCurrentInputHandler(nullptr);
        station.ClearFileList();
        handler.Cleanup();
        // Registers the usual lookups again, which replaces RecordingSymbol for the tests that
        // follow in the same program.
        for (auto& [name, symbols] : KodakCodeFragments())
            RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
    }
    // Runs the window; `inside` sees it while it is posed and answers.
    long Run(std::function<IDType(TWindow*, TClickBalanceView*)> inside)
    {
        // The responder is called for the main window and also for the windows opened from it.
        // They are told apart by 'pict', which is a TClickBalanceView in the main window; without
        // one the window goes to subWindow.
        SetModalResponder([this, inside](TWindow* window) -> IDType {
            auto* view = dynamic_cast<TClickBalanceView*>(window->FindSubView(MakeOSType("pict")));
            if (view == nullptr)
                return subWindow ? subWindow(window) : MakeOSType("ok  ");
            return inside(window, view);
        });
        // Returns after the responder has answered, with the main window's answer as the result.
        return handler.DoNewClickBalance(pictureSpec);
    }
    // The array of five characters is a four-character identifier and its closing zero, so an
    // identifier of the wrong length does not compile: "set " needs its blank. The result is null
    // when the view is missing or of another class.
    template <typename T>
    static T* Control(TWindow* window, const char (&id)[5])
    {
        return dynamic_cast<T*>(window->FindSubView(MakeOSType(id)));
    }
    // The state is set before the event is sent, because the event tells which control was hit and
    // not what it now holds.
    static void ClickOn(TWindow* window, const char (&id)[5])
    {
        Control<TRadio>(window, id)->SetState(true, false);
        Send(window, mRadioHit, id);
    }
    // Hands the event straight to the window with the control as its source and no further event
    // data, in place of real mouse tracking.
    static void Send(TWindow* window, EventNumber number, const char (&id)[5])
    {
        window->DoEvent(number, window->FindSubView(MakeOSType(id)), nullptr);
    }

    // Answers the sub-windows ('ok  ' when not set).
    std::function<IDType(TWindow*)> subWindow;
    // Takes the alerts and messages that would otherwise wait for a user, and gives the answers a
    // test has queued.
    vorltest::RecordingAlertPresenter presenter;
    StationHandler station;
    // The handler that runs the window. It is separate from the three inside the station, so the
    // tests read the picture's settings from this one.
    TKodakPro3SLRCameraHandler handler;
    std::string picture;
    FSSpec pictureSpec {};
};

TEST_F(ClickBalance, OpensWithTheDevelopedPictureCentredAndItsSettings)
{
    const long answer = Run([&](TWindow* window, TClickBalanceView* view) -> IDType {
        EXPECT_NE(view->GetImage(), nullptr);
        // Resolution 2: a quarter of each side, centred in 'cont'.
        EXPECT_EQ(view->GetSize(), CLongPoint_AC(40, 50));
        const CLongPoint_AC cont = window->FindSubView(MakeOSType("cont"))->GetSize();
        EXPECT_EQ(view->GetFrame().left, (cont.h - 40) / 2);
        EXPECT_EQ(view->GetFrame().top, (cont.v - 50) / 2);
        // The slider holds whole tenths of the exposure, so the handler's limits are multiplied by
        // 10 and rounded: a limit of 1.2 would be 12.
        auto* exposure = Control<TRangeControl>(window, "evva");
        EXPECT_EQ(exposure->GetMinimum(), std::lround(handler.GetMinExposure() * 10));
        EXPECT_EQ(exposure->GetMaximum(), std::lround(handler.GetMaxExposure() * 10));
        // A fresh picture is balanced by a click.
        EXPECT_TRUE(Control<TRadio>(window, "clck")->IsOn());
        EXPECT_FALSE(Control<TRadio>(window, "prst")->IsOn());
        return MakeOSType("done");
    });
    // The answer comes back unchanged, even one that is neither 'ok  ' nor 'canc'.
    EXPECT_EQ(answer, long(MakeOSType("done")));
    // The picture is closed with the window; the handler keeps no image open after it.
    EXPECT_EQ(handler.GetCurrentImage(), nullptr);
}

TEST_F(ClickBalance, TheSurfaceShowsTheDevelopedPictureInsideItsView)
{
    Run([&](TWindow* window, TClickBalanceView* view) -> IDType {
        const QImage surface = window->GetSurfaceImage();
        EXPECT_FALSE(surface.isNull());
        // With VORL_KEEP_SURFACE set to a path the surface is also saved there, to be looked at;
        // without it nothing is written.
        if (const char* keep = std::getenv("VORL_KEEP_SURFACE"))
            surface.save(QString::fromUtf8(keep));
        // The centre of 'pict' on the surface is the preview's centre pixel.
        const CLongRect_AC cont = window->FindSubView(MakeOSType("cont"))->GetFrame();
        const CLongRect_AC pict = view->GetFrame();
        // The frame of 'pict' counts from 'cont', so both corners are added to reach window
        // coordinates. 20 and 25 are half of the 40 x 50 preview.
        const int x = int(cont.left + pict.left + 20), y = int(cont.top + pict.top + 25);
        GWorldPtr image = view->GetImage();
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        // GetCPixel reads from the current port, so the preview is made current for the one read
        // and the old port and device are put back before anything else draws.
        GetGWorld(&port, &device);
        SetGWorld(image, nullptr);
        RGBColor expected {};
        GetCPixel(20, 25, &expected);
        SetGWorld(port, device);
        // The surface may have more pixels than the window has units, so the point is scaled: on a
        // surface twice as wide x = 100 is read at 200. Multiplying before dividing keeps the
        // integer result exact.
        const QColor shown = surface.pixelColor(x * surface.width() / int(window->GetSize().h),
            y * surface.height() / int(window->GetSize().v));
        // QuickDraw's channels have 16 bits and Qt's here 8, so the upper byte is compared: 0xFFFF
        // becomes 255. A difference of 2 is allowed for rounding on the way to the surface.
        EXPECT_NEAR(shown.red(), expected.red >> 8, 2);
        EXPECT_NEAR(shown.green(), expected.green >> 8, 2);
        EXPECT_NEAR(shown.blue(), expected.blue >> 8, 2);
        return MakeOSType("canc");
    });
}

TEST_F(ClickBalance, SharpnessAndExposureChangeThePicture)
{
    Run([&](TWindow* window, TClickBalanceView* view) -> IDType {
        // Neighbouring cases differ in sharpness, so an event that changed nothing would show as
        // the value of the case before.
        const struct {
            short item;
            long sharpness;
        } cases[] = { { 3, 66 }, { 1, 0 }, { 4, 100 } };
        for (const auto& c : cases) {
            Control<TPopup>(window, "shrp")->SetCurrentItem(c.item, false);
            Send(window, mPopupHit, "shrp");
            EXPECT_EQ(handler.GetSharpness(), c.sharpness) << c.item;
            EXPECT_NE(view->GetImage(), nullptr);
        }
        // The exposure slider released at 1.2.
        Control<TRangeControl>(window, "evva")->SetValue(12, false);
        Send(window, mSliderHit, "evva");
        EXPECT_FLOAT_EQ(handler.GetExposure(), 1.2f);
        double shown = 0;
        Control<TFloatText>(window, "evnm")->GetValue(shown);
        // The field gets the exposure, a float, as a double: 1.2f reads about 1.20000005, which is
        // why the comparison allows 1e-6.
        EXPECT_NEAR(shown, 1.2, 1e-6);
        return MakeOSType("canc");
    });
    EXPECT_EQ(handler.GetCurrentImage(), nullptr);
}

TEST_F(ClickBalance, TheColourBalanceWindowRestoresTheKeptBalanceOnCancel)
{
    Run([&](TWindow* window, TClickBalanceView*) -> IDType {
        // Read before the sub-window opens, since its slider changes the handler's balance at
        // once.
        SInt16 kept[3] {};
        handler.GetColorBalance(kept);
        // The sub-window answers 'canc' after its slider set a new balance.
        subWindow = [&](TWindow* sub) -> IDType {
            auto* slider = Control<TRangeControl>(sub, "sli1");
            // The ASSERT macros return without a value and can't be used in a callback that must
            // return an answer, hence the expectation followed by a test for null.
            EXPECT_NE(slider, nullptr);
            if (slider) {
                EXPECT_EQ(slider->GetMinimum(), -100);
                EXPECT_EQ(slider->GetMaximum(), 100);
                slider->SetValue(40, false);
                sub->DoEvent(mSliderHit, slider, nullptr);
                SInt16 now[3] {};
                handler.GetColorBalance(now);
                // The new balance is in the handler while the sub-window is still open, so
                // cancelling has to put the old one back.
                EXPECT_EQ(now[0], 40);
            }
            return MakeOSType("canc");
        };
        // Send comes back after the sub-window has been answered, so the locals the callback
        // refers to are still alive and the lines below see the outcome.
        Send(window, mButtonHit, "setc");
        SInt16 after[3] {};
        handler.GetColorBalance(after);
        EXPECT_EQ(after[0], kept[0]);
        return MakeOSType("canc");
    });
}

TEST_F(ClickBalance, TheNoiseWindowChangesTheStrengthOnlyWhenConfirmed)
{
    Run([&](TWindow* window, TClickBalanceView*) -> IDType {
        SInt32 defaults[5] {};
        EXPECT_EQ(handler.GetDefaultNoiseStrengthSettings(defaults), noErr);
        const long before = handler.GetNoiseReductionValue();
        // Cancel comes first: it leaves the strength as it was, so the sub-window opens with the
        // same number in the second pass.
        for (IDType answer : { MakeOSType("canc"), MakeOSType("ok  ") }) {
            subWindow = [&](TWindow* sub) -> IDType {
                EXPECT_EQ(Control<TNumberText>(sub, "numb")->GetValue(), before);
                Send(sub, mButtonHit, "medi");
                // The button sets the number and the slider together; its value is the second of
                // the library's five defaults.
                EXPECT_EQ(Control<TNumberText>(sub, "numb")->GetValue(), defaults[1]);
                EXPECT_EQ(Control<TRangeControl>(sub, "nois")->GetValue(), defaults[1]);
                return answer;
            };
            Send(window, mButtonHit, "set ");
            if (answer == MakeOSType("canc")) {
                EXPECT_EQ(handler.GetNoiseReductionValue(), before);
            } else {
                EXPECT_EQ(handler.GetNoiseReductionValue(), defaults[1]);
                // After confirming, the main window's own number follows as well.
                EXPECT_EQ(Control<TNumberText>(window, "thnu")->GetValue(), defaults[1]);
            }
        }
        return MakeOSType("canc");
    });
}

TEST_F(ClickBalance, TheToneWindowLimitsEachLevelByItsNeighboursAndRestoresThemUnlessConfirmed)
{
    Run([&](TWindow* window, TClickBalanceView*) -> IDType {
        float kept[3] {}, limits[3] {};
        float gap = 0;
        // Without tone levels the limits below would mean nothing, so the test fails here and
        // still gives the window an answer.
        if (handler.GetExposureLevelsID(kept) != noErr || handler.GetMaxMinMidToneValues(limits, gap) != noErr) {
            ADD_FAILURE() << "the test picture has no tone levels";
            return MakeOSType("canc");
        }
        for (IDType answer : { MakeOSType("canc"), MakeOSType("ok  ") }) {
            // Lives outside the callback because the place the slider was moved to is needed after
            // the sub-window has closed.
            long moved = 0;
            subWindow = [&](TWindow* sub) -> IDType {
                auto* middle = Control<TRangeControl>(sub, "sli2");
                // The middle level stays at least the gap away from both neighbours. In tenths, a
                // lower level of -2 and a gap of 0.5 would make the minimum -15.
                EXPECT_EQ(middle->GetMinimum(), std::lround((kept[0] + gap) * 10));
                EXPECT_EQ(middle->GetMaximum(), std::lround((kept[2] - gap) * 10));
                EXPECT_EQ(middle->GetValue(), std::lround(kept[1] * 10));
                moved = middle->GetMinimum();
                middle->SetValue(moved, false);
                sub->DoEvent(mSliderHit, middle, nullptr);
                float now[3] {};
                handler.GetExposureLevelsID(now);
                EXPECT_NEAR(now[1], moved / 10.0, 1e-4);
                return answer;
            };
            Send(window, mButtonHit, "seto");
            float after[3] {};
            handler.GetExposureLevelsID(after);
            // Confirmed, the level stays where the slider put it; cancelled, the level from before
            // returns although the handler had already taken the new one.
            EXPECT_NEAR(after[1], answer == MakeOSType("ok  ") ? moved / 10.0 : kept[1], 1e-4);
        }
        return MakeOSType("canc");
    });
}

TEST_F(ClickBalance, ThePresetsAndNoiseModesOfTheLibraryDecideWhatCanBeChosen)
{
    const struct {
        std::vector<SInt32> presets;
        std::vector<SInt32> noiseModes;
        bool automatic;   // 'auto' and 'cstm' enabled
        bool strengthModes; // items 5 and 6 of the noise popup enabled
    } cases[] = {
        { { 0, 1 }, { 0, 1, 2, 3 }, false, false },
        { { 0, 1, 2, 3 }, { 0, 1, 2, 3, 4, 5 }, true, true },
    };
    for (const auto& c : cases) {
        // RecGetAttributeValue gives these lists in place of the picture's own, so one picture can
        // play two libraries. They must be set before Run, because the window is opened there.
        gRecorder.lists = { { UInt16(kKPDCWBPresetIDsID), c.presets }, { UInt16(kKPDCNoiseModesID), c.noiseModes } };
        Run([&](TWindow* window, TClickBalanceView*) -> IDType {
            EXPECT_EQ(window->FindSubView(MakeOSType("auto"))->IsViewEnabled(), c.automatic);
            EXPECT_EQ(window->FindSubView(MakeOSType("cstm"))->IsViewEnabled(), c.automatic);
            auto* noise = Control<TPopup>(window, "nois");
            // Item n belongs to mode n - 1: modes 4 and 5 are what enables items 5 and 6.
            EXPECT_EQ(noise->IsItemEnabled(5), c.strengthModes);
            EXPECT_EQ(noise->IsItemEnabled(6), c.strengthModes);
            auto* illuminant = Control<TPopup>(window, "whbl");
            // As many illuminants can be chosen as there are presets: with { 0, 1 } items 1 and 2
            // are enabled, 3 and 4 are not.
            for (short item = 1; item <= 4; ++item)
                EXPECT_EQ(illuminant->IsItemEnabled(item), item <= short(c.presets.size())) << item;
            return MakeOSType("canc");
        });
    }
}

TEST_F(ClickBalance, StoringTheDefaultsAsksFirstAndLoadingWritesThemIntoThePicture)
{
    tKodak760Settings* settings = getMyKodak760Settings();
    // The settings are shared by the whole program, so they are copied here and written back at
    // the end of the test.
    const tKodak760Settings saved = *settings;
    Run([&](TWindow* window, TClickBalanceView*) -> IDType {
        // The picture gets values that differ from the stored ones, so that storing can be told
        // from leaving alone.
        EXPECT_EQ(handler.SetSharpness(33), noErr);
        EXPECT_EQ(handler.SetExposure(-0.5f), noErr);
        settings->sharpness = 100;
        // Answered 2 (cancel), then 1 (store).
        presenter.QueueAnswer(2);
        Send(window, mButtonHit, "defa");
        // The alert was cancelled: the stored sharpness is still 100, not the picture's 33.
        EXPECT_EQ(settings->sharpness, 100);
        presenter.QueueAnswer(1);
        Send(window, mButtonHit, "defa");
        EXPECT_EQ(settings->sharpness, 33);
        EXPECT_FLOAT_EQ(settings->exposure, -0.5f);
        const auto alerts = presenter.Alerts();
        EXPECT_EQ(alerts.size(), 2u);
        for (const auto& alert : alerts)
            EXPECT_EQ(alert.alertID, kStoreKodakDefaultsAlert);

        // Loading writes the stored values back and shows them.
        settings->sharpness = 66;
        settings->exposure = 1.0f;
        gRecorder.developments = 0;
        Send(window, mButtonHit, "load");
        EXPECT_EQ(handler.GetSharpness(), 66);
        EXPECT_FLOAT_EQ(handler.GetExposure(), 1.0f);
        double shown = 0;
        Control<TFloatText>(window, "evnm")->GetValue(shown);
        EXPECT_NEAR(shown, 1.0, 1e-6);
        // Loading has to develop the picture again for the new values to be seen; how many calls
        // that takes is left open.
        EXPECT_GT(gRecorder.developments, 0);
        return MakeOSType("canc");
    });
    *settings = saved;
}

TEST_F(ClickBalance, TheSharpeningWindowTakesAPresetAndWritesItWhenConfirmed)
{
    Run([&](TWindow* window, TClickBalanceView*) -> IDType {
        SInt32 medium[3] {}, before[3] {};
        EXPECT_EQ(handler.GetDefaultSharpenSettings(kKPDCDefaultSharpen1ID + 3, medium), noErr);
        handler.GetNewSharpness(before);
        // The three groups each hold a view named 'numb', so the number is looked up inside its
        // group and not from the window.
        const IDType groups[] = { MakeOSType("sha1"), MakeOSType("sha2"), MakeOSType("sha3") };
        for (IDType answer : { MakeOSType("canc"), MakeOSType("ok  ") }) {
            subWindow = [&](TWindow* sub) -> IDType {
                Send(sub, mButtonHit, "pmed");
                for (int n = 0; n < 3; ++n) {
                    TView* group = sub->FindSubView(groups[n]);
                    EXPECT_EQ(dynamic_cast<TNumberText*>(group->FindSubView(MakeOSType("numb")))->GetValue(),
                        medium[n]) << n;
                }
                return answer;
            };
            Send(window, mButtonHit, "sets");
            SInt32 now[3] {};
            handler.GetNewSharpness(now);
            // Choosing the preset alone changes nothing in the picture; its three values are
            // written when the answer is 'ok  '.
            for (int n = 0; n < 3; ++n)
                EXPECT_EQ(now[n], answer == MakeOSType("ok  ") ? medium[n] : before[n]) << n;
        }
        EXPECT_EQ(Control<TNumberText>(window, "sha2")->GetValue(), medium[1]);
        return MakeOSType("canc");
    });
}

TEST_F(ClickBalance, AClickOnAPictureTurnedHalfWaySamplesTheOppositeCorner)
{
    // Set before the window opens, which is when the preview is turned.
    station.GetFileList()->GetImage(1)->SetRotation(180);
    // The 40 x 50 preview of the 160 x 200 picture: view (0, 0) is preview
    // point (39, 49), picture point (156, 196); view (20, 20) is (19, 29),
    // picture point (76, 116). The sample is the square around it.
    const struct {
        long h, v;
        KPDCError answer;
        // The square reaches 8 to either side: (156, 196) gives top 188, left 148, bottom 204,
        // right 164. It is not cut at the edge of the 160 x 200 picture.
        const char* sample;
        const char* message; // shown by the failing sampling
        bool redeveloped;
    } cases[] = {
        { 0, 0, 514, "188 148 204 164", "One or more pixels in sample area is too bright", false },
        { 20, 20, 0, "108 68 124 84", nullptr, true },
    };
    for (const auto& c : cases) {
        gRecorder.samples.clear();
        gRecorder.sampleAnswer = c.answer;
        const std::size_t messages = presenter.Messages().size();
        Run([&](TWindow* window, TClickBalanceView* view) -> IDType {
            // Starts from the preset, so that finding 'clck' on afterwards proves that the click
            // switched it. The counter is cleared after this, as the switch may develop too.
            ClickOn(window, "prst");
            gRecorder.developments = 0;
            CLongPoint_AC where(c.h, c.v);
            view->DoMouseCommand(where, nullptr, CPoint_AC());
            EXPECT_EQ(gRecorder.samples, std::vector<std::string> { c.sample }) << c.h;
            // The radio changes even when the sampling fails; the picture is developed again after
            // a good sample and not after the failing one.
            EXPECT_TRUE(Control<TRadio>(window, "clck")->IsOn());
            EXPECT_EQ(gRecorder.developments > 0, c.redeveloped) << c.h;
            return MakeOSType("canc");
        });
        if (c.message) {
            // Stops the test here if no message came, since back() on an empty list is undefined.
            ASSERT_GT(presenter.Messages().size(), messages);
            EXPECT_EQ(presenter.Messages().back(), c.message);
        } else {
            EXPECT_EQ(presenter.Messages().size(), messages);
        }
    }
}

} // namespace
