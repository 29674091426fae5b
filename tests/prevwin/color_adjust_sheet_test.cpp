// The colour-adjust sheet opened from the preview window's colour panel, the
// preview view's answers to the colour codes, and the two slider views.

#include "prevwin/PreviewWindowFixture.h"

#include "app/Vorl2000Application.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFile.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "preview/ColorAdjustSheet.h"
#include "prefs/PreferenceGroups.h"
#include "sittings/ImageProperties.h"

#include "base/DependencyCount.h"
#include "base/MDependable_AC.h"
#include "files/FSRef.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "imaging/OffscreenPicture.h"
#include "system/UserDefaults.h"

#include "support/OperatorClicks.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using namespace prevwintest;
namespace fs = std::filesystem;

// Counts the codes an object broadcasts.
class ChangeRecorder : public MDependable_AC {
public:
    // Keeps each code in the order it arrives and ignores the sender and the data.
    void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override { codes.push_back(code); }
    long Count(long code) const { return long(std::count(codes.begin(), codes.end(), code)); }
    // Never cleared, so the tests compare running totals: a second change is expected as a count
    // of 2, not as another 1.
    std::vector<long> codes;
};

// The arguments follow their own order, with hue last, while kValues lists hue fourth. All ten are
// floats, so the compiler cannot catch a swapped pair.
myCocoaImageColorAdjustInfo Record(float sat, float bri, float con, float r, float g, float b, float sharp,
                                   float gamma, float expo, float hue)
{
    myCocoaImageColorAdjustInfo info {};
    info.saturation = sat;
    info.brightness = bri;
    info.contrast = con;
    info.red = r;
    info.green = g;
    info.blue = b;
    info.sharpness = sharp;
    info.gamma = gamma;
    info.exposure = expo;
    info.hue = hue;
    return info;
}

// A JPEG of four solid quadrants: top left, top right, bottom left, bottom right.
imagefixtures::Bytes QuadrantJPEG(int width, int height, const Rgb (&colours)[4])
{
    // High quality and full colour resolution keep each quadrant close to its given colour, and
    // keep colours from bleeding across the borders where the tests sample.
    imagefixtures::JPEGOptions options;
    options.quality = 98;
    options.subsample420 = false;
    options.pixel = [&colours, width, height](int x, int y, unsigned char rgb[3]) {
        // The lower half adds 2 and the right half adds 1. In a 400 by 300 image the point (300,
        // 200) gives 2 + 1 = 3, the bottom right colour.
        const Rgb& c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
        rgb[0] = static_cast<unsigned char>(c.r);
        rgb[1] = static_cast<unsigned char>(c.g);
        rgb[2] = static_cast<unsigned char>(c.b);
    };
    return imagefixtures::MakeJPEG(width, height, options);
}

// EXIF orientation 6: stored a quarter turn counter-clockwise.
imagefixtures::ExifOptions Sideways()
{
    imagefixtures::ExifOptions options;
    options.orientation = 6;
    return options;
}

// Pairs a slider's tag with the global that holds its current value, so that a test can check all
// ten in one loop.
struct Value {
    SInt32 tag;
    double* global;
};

const Value kValues[] = {
    { kSaturationSliderTag, &mySaturation }, { kBrightnessSliderTag, &myBrightness },
    { kContrastSliderTag, &myContrast },     { kHueSliderTag, &myHue },
    { kRedSliderTag, &myRedness },           { kGreenSliderTag, &myGreenness },
    { kBlueSliderTag, &myBlueness },         { kSharpnessSliderTag, &mySharpness },
    { kGammaSliderTag, &myGamma },           { kExposureSliderTag, &myExposure },
};

// Writes the globals directly and tells nobody, so a sheet or view that is already open does not
// follow.
void SetCurrent(const myCocoaImageColorAdjustInfo& v)
{
    mySaturation = v.saturation;
    myBrightness = v.brightness;
    myContrast = v.contrast;
    myRedness = v.red;
    myGreenness = v.green;
    myBlueness = v.blue;
    mySharpness = v.sharpness;
    myGamma = v.gamma;
    myExposure = v.exposure;
    myHue = v.hue;
}

// Opens the colour sheet over the preview window and plays the operator on it. The current colour
// values, the stored defaults and the Cancel snapshot are globals shared with the application, so
// SetUp and TearDown save, neutralise and restore them.
class ColorSheetTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        // The application object runs the posted commands. A closed sheet needs it, because the
        // sheet is disposed of by such a command and not within the click that closes it.
        application = std::make_unique<TVorl2000Application>();
        savedDefaults = *getMyCocoaImageColorDefaults();
        savedSnapshot = tmpColorSettings;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
        // An image without a record is shown with the stored defaults: neutral here.
        SetDefaultForMyCocoaImageColorAdjust(getMyCocoaImageColorDefaults());
        // Done after the defaults are neutral, so that each test starts with neutral current
        // values as well.
        ResetColorCorrectionValues();
    }

    void TearDown() override
    {
        // Closes the sheet and both slider windows while the preview window they may refer to
        // still exists; the base class runs its own cleanup only afterwards.
        for (TWindow* w : GetWindowList())
            if (dynamic_cast<TGenericUtilityWindow*>(w) || w->GetIdentifier() == MakeOSType("cifw")
                || w->GetIdentifier() == MakeOSType("mcfw"))
                w->Close();
        SetColorSheetImage(nullptr);
        // The recorder is a member of this fixture. It has to leave the list's dependents before
        // it is destroyed, or a later broadcast would reach a dead object.
        if (TImageFileList* list = handler.GetFileList())
            list->RemoveDependent(&recorder);
        PreviewWindowTest::TearDown();
        application.reset();
        ResetColorCorrectionValues();
        *getMyCocoaImageColorDefaults() = savedDefaults;
        tmpColorSettings = savedSnapshot;
    }

    // Adds the image first, because the record is stored with its file. The record is copied since
    // the save function takes a pointer it could write through.
    TImageFileObject* AddWithRecord(const std::string& name, const imagefixtures::Bytes& bytes,
                                    const myCocoaImageColorAdjustInfo* record)
    {
        TImageFileObject* image = Add(name, bytes);
        if (record) {
            myCocoaImageColorAdjustInfo copy = *record;
            saveColorAdjustToFile(filetest::ItemSpec(sitting, name), &copy);
        }
        return image;
    }

    // Null means that the file has no colour record, which the tests tell apart from a record with
    // neutral values.
    std::unique_ptr<myCocoaImageColorAdjustInfo> StoredRecord(const std::string& name)
    {
        auto info = std::make_unique<myCocoaImageColorAdjustInfo>();
        if (!loadColorAdjustFromFile(filetest::ItemSpec(sitting, name), info.get()))
            return nullptr;
        return info;
    }

    // Looks the view up afresh on each call. The window must already be open, which Show takes
    // care of.
    TPreviewImage* Cpic() const
    {
        return dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    }

    // Opens the window showing `image` (null: none). Showing an image makes
    // its stored record, else the stored defaults, the current values.
    void Show(TImageFileObject* image)
    {
        if (!window) {
            ASSERT_NE(Open(), nullptr);
        }
        if (image)
            Cpic()->PreviewImage(image, false);
        else
            Cpic()->ResetView();
    }
    // The operator's click on the window's colour button.
    void PressColr()
    {
        // Goes through the control like a real click, so the button's own wiring is tested too.
        // When the click cannot be made, the helper puts its reason into why.
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("colr")), &why)) << why;
    }
    // Shows `image` and presses the colour panel.
    void PressColorPanel(TImageFileObject* image)
    {
        // Showing the image loads its record into the current values. A test that wants the sheet
        // to open with other values has to call Show, set them, and then call PressColr by itself.
        Show(image);
        PressColr();
    }

    // Finds the sheet by its class. A dismissed sheet stays in the window list, hidden, until the
    // posted commands have run, so a non-null result does not mean that it is on screen.
    static TGenericUtilityWindow* Sheet()
    {
        for (TWindow* w : GetWindowList())
            if (auto* sheet = dynamic_cast<TGenericUtilityWindow*>(w))
                return sheet;
        return nullptr;
    }
    static GenericUtilityController* Controller()
    {
        TGenericUtilityWindow* sheet = Sheet();
        return sheet ? dynamic_cast<GenericUtilityController*>(sheet->GetController()) : nullptr;
    }
    static TValueSlider* Slider(SInt32 tag) { return dynamic_cast<TValueSlider*>(FindViewWithTag(Sheet(), tag)); }
    // Each text field has its slider's tag plus a fixed offset. A missing field gives an empty
    // string, which fails any comparison with a number.
    static std::string Field(SInt32 tag)
    {
        auto* field = dynamic_cast<TStaticText*>(FindViewWithTag(Sheet(), tag + kSliderFieldTagOffset));
        CStr255_AC text;
        if (field)
            field->GetText(text);
        return text.ToUtf8();
    }
    // The operator moves a slider to `value`.
    static void Move(SInt32 tag, double value)
    {
        // Sets the slider and then sends the sheet the hit event that a drag would cause. The
        // sheet does its storing and announcing in answer to that event.
        TValueSlider* slider = Slider(tag);
        ASSERT_NE(slider, nullptr);
        slider->SetDoubleValue(value, true);
        Sheet()->DoEvent(mSliderHit, slider, nullptr);
    }
    // The operator's click on a button of the sheet.
    static void Press(SInt32 tag)
    {
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(FindViewWithTag(Sheet(), tag), &why)) << tag << ": " << why;
    }

    // Called once the sheet is open, so that broadcasts made while the image was added or shown
    // are not counted. The handler must have a file list by then.
    void StartRecording() { handler.GetFileList()->AddDependent(&recorder); }

    ChangeRecorder recorder;
    std::unique_ptr<TVorl2000Application> application;
    myCocoaImageColorAdjustInfo savedDefaults {};
    myCocoaImageColorAdjustInfo savedSnapshot {};
};

// None of the ten values is neutral, so a field that was skipped or swapped on the way shows up.
// They also lie inside the record's limits, so they come back from the file unchanged.
const myCocoaImageColorAdjustInfo kStored = Record(1.25f, 0.1f, 1.4f, 0.8f, 1.2f, 0.9f, 0.5f, 1.3f, -0.5f, 0.2f);

// ---- Opening ------------------------------------------------------------------------------------------------

TEST_F(ColorSheetTest, OpeningLoadsTheRecordTheHalfSizeImageAndSetsEverySlider)
{
    TImageFileObject* image
        = AddWithRecord("A.JPG", imagefixtures::WithExif(imagefixtures::MakeJPEG(400, 300), Sideways()), &kStored);
    Show(image);
    // The operator changed the values since the image was shown: the sheet
    // starts from them, not from the record it keeps for Cancel.
    SetCurrent(Record(0.75f, -0.25f, 1.0f, 1.5f, 0.5f, 1.0f, 0.25f, 0.75f, 1.5f, -0.5f));
    PressColr();

    ASSERT_NE(Sheet(), nullptr);
    EXPECT_TRUE(Sheet()->IsShown());
    // A sheet of the preview window: from the top of its content, centred,
    // clear of the thumbnail strip above the window.
    const CLongRect_AC sheet = Sheet()->GetFrame();
    const CLongRect_AC over = window->GetFrame();
    EXPECT_EQ(sheet.top, over.top);
    // Each sum is twice a centre, so a difference of 1 is the half pixel that is left over when
    // the widths differ by an odd number.
    EXPECT_LE(std::abs((sheet.left + sheet.right) - (over.left + over.right)), 1);
    // The snapshot used by Cancel holds the file's record, not the edited values set just before
    // the click.
    EXPECT_EQ(std::memcmp(&tmpColorSettings, &kStored, sizeof kStored), 0);
    ASSERT_NE(mImage, nullptr);
    // Half of 400 by 300, still lying sideways as stored. The turn is kept apart, in myCTM, and
    // applied when the picture is drawn.
    EXPECT_EQ(CGImageGetWidth(mImage), 200u);
    EXPECT_EQ(CGImageGetHeight(mImage), 150u);
    // The orientation transform of the file: a quarter turn.
    EXPECT_FLOAT_EQ(myCTM.a, 0.0f);
    // A quarter turn has 0 on the diagonal and 1 or -1 beside it. Taking the absolute value leaves
    // the direction open here; the picture test further down checks it.
    EXPECT_FLOAT_EQ(std::abs(myCTM.b), 1.0f);
    for (const Value& v : kValues) {
        ASSERT_NE(Slider(v.tag), nullptr) << v.tag;
        EXPECT_DOUBLE_EQ(Slider(v.tag)->GetDoubleValue(), *v.global) << v.tag;
        // The field shows the value as a 32-bit float with at most six digits and no trailing
        // zeros, so 1.0 appears as "1" and 1.5 as "1.5".
        EXPECT_EQ(Field(v.tag), QString::number(float(*v.global), 'g', 6).toStdString()) << v.tag;
    }
    EXPECT_EQ(Field(kContrastSliderTag), "1");
    EXPECT_EQ(Field(kExposureSliderTag), "1.5");
    // Opening changes no value.
    EXPECT_EQ(mySaturation, 0.75);
}

TEST_F(ColorSheetTest, ThePanelRefusesWithoutThePreferenceOrAnImage)
{
    struct Case {
        const char* name;
        bool preference;
        bool image;
        const char* message;
    };
    for (const Case& c : { Case { "preference off", false, true, "Preference NOT Turned ON!" },
                           Case { "no image", true, false, "Please Select an Image to Edit\u2026" } }) {
        SCOPED_TRACE(c.name);
        // Each case breaks one condition only. The image is null in the second, and showing null
        // resets the view, so the image left over from the first case is gone.
        TImageFileObject* image = c.image ? Add(std::string(c.name) + ".JPG", SolidJPEG(64, 48, { 90, 90, 90 })) : nullptr;
        getMyNewOneUpPrefs()->enableNewColorAdjust = c.preference;
        // The alerts add up over both cases, so each one is judged by the single message it adds.
        const size_t before = filetest::Messages(alerts).size();
        PressColorPanel(image);
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back(), c.message);
        EXPECT_EQ(Sheet(), nullptr);
    }
}

TEST_F(ColorSheetTest, AMissingDialogResourceIsToldAndOpensNothing)
{
    TImageFileObject* image = Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 }));
    const std::string views = vorltest::UseTestResources() + "/views/";
    const std::string resource = views + "2164.json";
    // The sheet's view description is moved away for the length of one click. It is put back
    // before anything is checked, so a failed check cannot leave it missing for later tests.
    fs::rename(resource, views + "2164.away");
    PressColorPanel(image);
    fs::rename(views + "2164.away", resource);

    EXPECT_EQ(Sheet(), nullptr);
    const auto panels = alerts.Panels();
    ASSERT_EQ(panels.size(), 1u);
    // The two parts of the message are looked for separately, which leaves the wording between
    // them free.
    EXPECT_NE(panels[0].message.find("Unable to Find The Required Nib File:"), std::string::npos);
    EXPECT_NE(panels[0].message.find("GenericUtilityDialog.nib"), std::string::npos);
}

// ---- Sliders and buttons -------------------------------------------------------------------------------------

TEST_F(ColorSheetTest, AMovedSliderStoresAnnouncesOnceAndThePreviewStoresAndRedraws)
{
    TImageFileObject* image = Add("A.JPG", SolidJPEG(120, 80, { 120, 90, 60 }));
    PressColorPanel(image);
    ASSERT_NE(Sheet(), nullptr);
    StartRecording();

    Move(kContrastSliderTag, 1.5);
    EXPECT_EQ(myContrast, 1.5);
    EXPECT_EQ(Field(kContrastSliderTag), "1.5");
    EXPECT_EQ(recorder.Count(kCurrentColorValuesChanged), 1);
    // One move gives two different broadcasts: the sheet announces the new values, then the
    // preview view stores them in the image's record and reports that the settings were replaced.
    EXPECT_EQ(recorder.Count(kImageSettingsReplaced), 1);
    auto stored = StoredRecord("A.JPG");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->contrast, 1.5f);
    // The image had no record before. The move writes a whole one, with the other values as they
    // stood, neutral in this case.
    EXPECT_EQ(stored->saturation, 1.0f);
    EXPECT_EQ(Cpic()->GetImage(), image);

    // The same place again announces nothing.
    Move(kContrastSliderTag, 1.5);
    // The slider event arrives again but the value is the same, so both counts stay at 1. Without
    // that check each event would store and redraw for nothing.
    EXPECT_EQ(recorder.Count(kCurrentColorValuesChanged), 1);
    EXPECT_EQ(recorder.Count(kImageSettingsReplaced), 1);
}

TEST_F(ColorSheetTest, SliderRangesComeFromTheFiltersExceptHueExposureAndTheGains)
{
    PressColorPanel(Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 })));
    ASSERT_NE(Sheet(), nullptr);
    // The sliders alone: with no image in the preview no record is written
    // (and read back within the record's own, narrower limits).
    Cpic()->ResetView();
    struct Range {
        SInt32 tag;
        double minimum, maximum;
    };
    // These are the sliders' ranges, several of them wider than what a record can hold: red runs
    // from 0 to 2 here, while a record takes 0.5 to 1.5.
    for (const Range& r : { Range { kSaturationSliderTag, 0, 2 }, Range { kBrightnessSliderTag, -1, 1 },
                            Range { kContrastSliderTag, 0.25, 4 }, Range { kSharpnessSliderTag, 0, 2 },
                            Range { kGammaSliderTag, 0.25, 4 }, Range { kHueSliderTag, -1, 1 },
                            Range { kExposureSliderTag, -2, 2 }, Range { kRedSliderTag, 0, 2 },
                            Range { kGreenSliderTag, 0, 2 }, Range { kBlueSliderTag, 0, 2 } }) {
        TValueSlider* slider = Slider(r.tag);
        ASSERT_NE(slider, nullptr) << r.tag;
        EXPECT_DOUBLE_EQ(slider->GetDoubleMinimum(), r.minimum) << r.tag;
        EXPECT_DOUBLE_EQ(slider->GetDoubleMaximum(), r.maximum) << r.tag;
        // The slider stops at its ends.
        Move(r.tag, r.maximum + 5);
        EXPECT_DOUBLE_EQ(slider->GetDoubleValue(), r.maximum) << r.tag;
        Move(r.tag, r.minimum - 5);
        EXPECT_DOUBLE_EQ(slider->GetDoubleValue(), r.minimum) << r.tag;
    }
    EXPECT_EQ(myHue, -1.0);
    // The loop leaves each slider at its minimum. Exposure can stand at -2 because no image is
    // shown; with one, the value would come back from the record just inside -1.5.
    EXPECT_EQ(myExposure, -2.0);
}

TEST_F(ColorSheetTest, DefaultsSetsEveryValueNeutralAndAnnouncesOnce)
{
    SetCurrent(kStored);
    PressColorPanel(Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 })));
    ASSERT_NE(Sheet(), nullptr);
    StartRecording();
    Press(kDefaultButtonTag);
    EXPECT_TRUE(ColorCorrectionValuesAreNeutral());
    for (const Value& v : kValues) {
        EXPECT_DOUBLE_EQ(Slider(v.tag)->GetDoubleValue(), *v.global) << v.tag;
        EXPECT_EQ(Field(v.tag), QString::number(*v.global).toStdString()) << v.tag;
    }
    // Ten sliders are set but one broadcast goes out, so the preview stores and redraws once
    // instead of ten times.
    EXPECT_EQ(recorder.Count(kCurrentColorValuesChanged), 1);
}

TEST_F(ColorSheetTest, CancelRestoresAllTenFromTheRecordAndOKKeepsTheEdits)
{
    struct Case {
        SInt32 button;
        bool restored;
    };
    for (const Case& c : { Case { kDialogCancelTag, true }, Case { kDialogOKTag, false } }) {
        SCOPED_TRACE(c.button);
        // Each button gets an image of its own, because the moves below overwrite the stored
        // record and the second case needs to start from kStored again.
        const std::string name = "I" + std::to_string(c.button) + ".JPG";
        TImageFileObject* image = AddWithRecord(name, SolidJPEG(64, 48, { 90, 90, 90 }), &kStored);
        Show(image);
        // Values other than the record's when the sheet opens: Cancel puts
        // back the record's, also of the sliders not touched.
        ResetColorCorrectionValues();
        // The button alone is pressed here. PressColorPanel would show the image again and load
        // its record over the values just reset.
        PressColr();
        ASSERT_NE(Sheet(), nullptr);
        Move(kContrastSliderTag, 2.0);
        Move(kHueSliderTag, 0.5);
        Move(kRedSliderTag, 1.25);
        // The three moves have already been stored in the image's file by now. Cancel must
        // therefore take its values from the snapshot made when the sheet opened.
        Press(c.button);
        if (c.restored) {
            const myCocoaImageColorAdjustInfo& r = kStored;
            for (auto [global, value] : { std::pair { &mySaturation, r.saturation }, { &myBrightness, r.brightness },
                                          { &myContrast, r.contrast }, { &myRedness, r.red }, { &myGreenness, r.green },
                                          { &myBlueness, r.blue }, { &mySharpness, r.sharpness }, { &myGamma, r.gamma },
                                          { &myExposure, r.exposure }, { &myHue, r.hue } })
                EXPECT_EQ(*global, double(value));
        } else {
            EXPECT_EQ(myContrast, 2.0);
            EXPECT_EQ(myHue, 0.5);
            EXPECT_EQ(myRedness, 1.25);
            // Still the neutral 1 from the reset, not the record's 1.25: OK leaves untouched
            // sliders as they were when the sheet opened.
            EXPECT_EQ(mySaturation, 1.0);
        }
        // The click only hides the sheet. The window and its controller are freed by a posted
        // command, so that the button is not destroyed while its own click is still being handled.
        EXPECT_FALSE(Sheet()->IsShown());
        application->RunPostedCommands();
        EXPECT_EQ(Sheet(), nullptr) << "the window and its controller are gone";
    }
}

TEST_F(ColorSheetTest, SetAsDefaultAsksAndStoresOnlyOnTheConfirmingItem)
{
    RegisterAllPreferenceGroups();
    PressColorPanel(Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 })));
    ASSERT_NE(Sheet(), nullptr);
    SetDefaultForMyCocoaImageColorAdjust(getMyCocoaImageColorDefaults());
    Move(kSaturationSliderTag, 1.5);
    // Item 5 confirms and item 1 does not. The refusal comes first, since the default saturation
    // must still be 1 after it; in the other order it would already be 1.5.
    for (short answer : { short(1), short(5) }) {
        // The answer is queued before the click, because the alert is asked and answered within
        // it.
        alerts.QueueAnswer(answer);
        Press(kSetAsDefaultButtonTag);
        ASSERT_FALSE(alerts.Alerts().empty());
        EXPECT_EQ(alerts.Alerts().back().alertID, kSetNewColorDefaultsAlert);
        EXPECT_EQ(getMyCocoaImageColorDefaults()->saturation, answer == 5 ? 1.5f : 1.0f) << answer;
    }
    const QByteArray block = ReadFromMyUserDefaults(QStringLiteral("cocoaColorDefaults")).toData();
    ASSERT_GE(block.size(), 4);
    float stored = 0;
    // The saved block is raw bytes that begin with the saturation. They are copied out with memcpy
    // because the byte array need not be aligned for a float.
    std::memcpy(&stored, block.constData(), 4);
    EXPECT_EQ(stored, 1.5f);
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("cocoaColorDefaults"));
}

TEST_F(ColorSheetTest, ValuesBeyondTheRecordsLimitsAreStoredAtTheNearestAndShownAsInEffect)
{
    TImageFileObject* image = Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 }));
    PressColorPanel(image);
    ASSERT_NE(Sheet(), nullptr);
    StartRecording();
    using Info = myCocoaImageColorAdjustInfo;
    // One move and its result: the slider is put at moved, the record keeps inEffect, and the
    // field shows text. The member pointer picks the record's field that belongs to the slider.
    struct Case {
        const char* name;
        SInt32 tag;
        double* global;
        float Info::*field;
        double moved;
        float inEffect;
        const char* text;
    };
    const Case cases[] = {
        { "red above", kRedSliderTag, &myRedness, &Info::red, 1.75, 1.5f, "1.5" },
        { "green below", kGreenSliderTag, &myGreenness, &Info::green, 0.25, 0.5f, "0.5" },
        { "blue at the slider's end", kBlueSliderTag, &myBlueness, &Info::blue, 2.0, 1.5f, "1.5" },
        { "saturation above", kSaturationSliderTag, &mySaturation, &Info::saturation, 1.9, 1.5f, "1.5" },
        { "saturation below", kSaturationSliderTag, &mySaturation, &Info::saturation, 0.1, 0.5f, "0.5" },
        { "brightness above", kBrightnessSliderTag, &myBrightness, &Info::brightness, 0.8, 0.5f, "0.5" },
        { "brightness below", kBrightnessSliderTag, &myBrightness, &Info::brightness, -1.0, -0.5f, "-0.5" },
        { "contrast below", kContrastSliderTag, &myContrast, &Info::contrast, 0.3, 0.5f, "0.5" },
        { "contrast above", kContrastSliderTag, &myContrast, &Info::contrast, 3.5, 2.0f, "2" },
        { "gamma above", kGammaSliderTag, &myGamma, &Info::gamma, 2.5, 1.5f, "1.5" },
        { "exposure on its open bound", kExposureSliderTag, &myExposure, &Info::exposure, 1.5,
          std::nextafter(1.5f, 0.0f), "1.5" },
        { "exposure beyond", kExposureSliderTag, &myExposure, &Info::exposure, -2.0, std::nextafter(-1.5f, 0.0f),
          "-1.5" },
        { "hue on its open bound", kHueSliderTag, &myHue, &Info::hue, 1.0, std::nextafter(1.0f, 0.0f), "1" },
        { "hue on the other", kHueSliderTag, &myHue, &Info::hue, -1.0, std::nextafter(-1.0f, 0.0f), "-1" },
        { "contrast inside", kContrastSliderTag, &myContrast, &Info::contrast, 1.25, 1.25f, "1.25" },
    };
    // A running total, as the recorder is never cleared. It grows by exactly one per case, even
    // though the sheet corrects its own slider after the preview has limited the value.
    long announced = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Move(c.tag, c.moved);
        ++announced;
        EXPECT_EQ(recorder.Count(kCurrentColorValuesChanged), announced);
        // The value in effect (the picture and the preview draw with it) is
        // the one stored, and the slider and its field show it.
        EXPECT_EQ(*c.global, double(c.inEffect));
        auto stored = StoredRecord("A.JPG");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ((*stored).*c.field, c.inEffect);
        EXPECT_EQ(Slider(c.tag)->GetDoubleValue(), double(c.inEffect));
        EXPECT_EQ(Field(c.tag), c.text);
        // The slider left where it now stands announces nothing more.
        Sheet()->DoEvent(mSliderHit, Slider(c.tag), nullptr);
        // This holds only because the slider was moved back to the value in effect. Had it stayed
        // at 1.75 over a value of 1.5, this second event would look like a new change.
        EXPECT_EQ(recorder.Count(kCurrentColorValuesChanged), announced);
    }
    // Each value kept what it was stored with; nothing fell back to neutral.
    auto stored = StoredRecord("A.JPG");
    ASSERT_NE(stored, nullptr);
    // Saturation and exposure were moved more than once, so their last case counts: 0.1 became
    // 0.5, and -2 became the float just inside -1.5.
    EXPECT_EQ(stored->red, 1.5f);
    EXPECT_EQ(stored->green, 0.5f);
    EXPECT_EQ(stored->saturation, 0.5f);
    EXPECT_EQ(stored->gamma, 1.5f);
    EXPECT_EQ(stored->exposure, std::nextafter(-1.5f, 0.0f));
    EXPECT_EQ(myRedness, 1.5);
    EXPECT_EQ(Cpic()->GetImage(), image);
}

// ---- The picture ------------------------------------------------------------------------------------------------

TEST_F(ColorSheetTest, ThePictureIsUprightFittedCentredOverGreyAndFollowsTheValues)
{
    // Stored sideways (orientation 6): shown turned a quarter clockwise.
    const Rgb quadrants[4] = { { 180, 40, 40 }, { 40, 160, 40 }, { 40, 40, 180 }, { 100, 100, 100 } };
    TImageFileObject* image
        = Add("Q.JPG", imagefixtures::WithExif(QuadrantJPEG(400, 300, quadrants), Sideways()));
    PressColorPanel(image);
    ASSERT_NE(Sheet(), nullptr);
    TView* picture = FindViewWithTag(Sheet(), kImageViewTag);
    ASSERT_NE(picture, nullptr);
    // Draws the window now; the surface is read directly afterwards and would otherwise still lack
    // the picture.
    Sheet()->UpdateWindow();
    QImage shot = Sheet()->GetSurfaceImage();
    ASSERT_FALSE(shot.isNull());
    // For a person to look at: the drawing with the native sliders and fields.
    Sheet()->GetSurface()->grab().toImage().save("/tmp/colorsheet_sheet.png");

    const CLongRect_AC frame = picture->GetFrameInWindow();
    // 150 x 200 upright, fitted into 320 x 320: 240 x 320, centred.
    const long left = frame.left + (frame.Width() - 240) / 2;
    const long top = frame.top + 10;
    auto at = [&](long x, long y) { return shot.pixelColor(int(x), int(y)); };
    EXPECT_EQ(at(frame.left + 3, frame.top + 3), QColor(191, 191, 191));
    // Four pixels left of the picture: grey here shows that it is fitted and not stretched over
    // the whole view.
    EXPECT_EQ(at(left - 4, top + 100), QColor(191, 191, 191));
    struct Spot {
        long x, y;
        Rgb colour;
    };
    // Upright: the stored bottom left comes to the top left, and so on.
    for (const Spot& s : { Spot { left + 60, top + 80, quadrants[2] }, Spot { left + 180, top + 80, quadrants[0] },
                           Spot { left + 60, top + 240, quadrants[3] }, Spot { left + 180, top + 240, quadrants[1] } }) {
        const QColor c = at(s.x, s.y);
        // The tolerance allows for what JPEG coding and scaling change, yet stays well below the
        // distance between the four colours.
        EXPECT_NEAR(c.red(), s.colour.r, 25) << s.x << "," << s.y;
        EXPECT_NEAR(c.green(), s.colour.g, 25) << s.x << "," << s.y;
        EXPECT_NEAR(c.blue(), s.colour.b, 25) << s.x << "," << s.y;
    }
    // Measured in the quadrant that was grey, 100 in each channel, so that a change in red alone
    // is easy to see.
    const int redBefore = at(left + 60, top + 240).red();
    // The picture alone: with no image in the preview, red 2 is not stored
    // (and read back as neutral, beyond the record's limits).
    Cpic()->ResetView();
    Move(kRedSliderTag, 2.0);
    Sheet()->UpdateWindow();
    const QImage after = Sheet()->GetSurfaceImage();
    EXPECT_GT(after.pixelColor(int(left + 60), int(top + 240)).red(), redBefore + 40);
    // The red gain must leave green alone; a general brightening would have passed the check on
    // red.
    EXPECT_NEAR(after.pixelColor(int(left + 60), int(top + 240)).green(), 100, 25);
}

// ---- The preview view's colour codes --------------------------------------------------------------------------

TEST_F(ColorSheetTest, BindingAViewGivesTheCurrentValuesOnlyToAnImageWithoutARecord)
{
    struct Case {
        const char* name;
        bool withRecord;
        float contrast;
    };
    for (const Case& c : { Case { "BARE.JPG", false, 1.75f }, Case { "KEPT.JPG", true, kStored.contrast } }) {
        SCOPED_TRACE(c.name);
        TImageFileObject* image = AddWithRecord(c.name, SolidJPEG(64, 48, { 90, 90, 90 }), c.withRecord ? &kStored : nullptr);
        if (!window) {
            ASSERT_NE(Open(), nullptr);
        }
        Cpic()->PreviewImage(image, false);
        // Showing the image has just loaded its values, so they are replaced only now. Contrast
        // 1.75 differs from both the neutral 1 and the record's 1.4.
        ResetColorCorrectionValues();
        myContrast = 1.75;
        TWindow* tool = NewTemplateWindow(9725, nullptr);
        ASSERT_NE(tool, nullptr);
        auto* view = dynamic_cast<TCIFilterColorAdjustView*>(tool->FindSubView(MakeOSType("cifv")));
        ASSERT_NE(view, nullptr);
        // Binding the view to the preview is the step under test. The image without a record gets
        // one with the current contrast of 1.75, while the other keeps its 1.4.
        view->SetOwnerView(Cpic());
        auto stored = StoredRecord(c.name);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->contrast, c.contrast);
        tool->Close();
    }
}

// ---- The slider views ----------------------------------------------------------------------------------------

TEST_F(ColorSheetTest, TheTenSliderViewEditsTheValuesInHundredthsAndResets)
{
    TImageFileObject* image = Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 }));
    ASSERT_NE(Open(), nullptr);
    Cpic()->PreviewImage(image, false);
    // Set before the window is made, because the view reads the values into its sliders at that
    // point. In hundredths 0.015 is 1.5 and shows as 1, and 1.259 is 125.9 and shows as 125.
    myExposure = 0.015;
    mySaturation = 1.259;
    TWindow* tool = NewTemplateWindow(9725, nullptr);
    ASSERT_NE(tool, nullptr);
    auto* view = dynamic_cast<TCIFilterColorAdjustView*>(tool->FindSubView(MakeOSType("cifv")));
    ASSERT_NE(view, nullptr);
    auto slider = [&](const char (&id)[5]) { return dynamic_cast<TSlider*>(view->FindSubView(MakeOSType(id))); };
    EXPECT_EQ(slider("expo")->GetValue(), 1);
    EXPECT_EQ(slider("satu")->GetValue(), 125) << "truncated toward zero";
    EXPECT_EQ(slider("expo")->GetMinimum(), -150);
    EXPECT_EQ(slider("cont")->GetMaximum(), 200);

    tool->Open();
    std::string why;
    ASSERT_TRUE(vorltest::MoveSlider(slider("expo"), -150, &why)) << why;
    // The view has no owner yet, so this move reaches the global but is neither stored in the
    // image nor broadcast.
    EXPECT_EQ(myExposure, -1.5);

    view->SetOwnerView(Cpic());
    StartRecording();
    ASSERT_TRUE(vorltest::MoveSlider(slider("satu"), 120, &why)) << why;
    // Read back from the record the owner stored (32-bit).
    EXPECT_FLOAT_EQ(float(mySaturation), 1.2f);
    EXPECT_EQ(recorder.Count(kImageSettingsReplaced), 1) << "the owner stored and showed the change";
    ASSERT_NE(StoredRecord("A.JPG"), nullptr);
    EXPECT_EQ(StoredRecord("A.JPG")->saturation, 1.2f);

    ASSERT_TRUE(vorltest::ClickControl(view->FindSubView(MakeOSType("rscs")), &why)) << why;
    EXPECT_TRUE(ColorCorrectionValuesAreNeutral());
    const char order[][5] = { "satu", "red ", "gree", "blue", "brig", "cont", "hue ", "expo", "shrp", "gamm" };
    // In the order of the ids above: values that multiply are neutral at 1, shown as 100, and
    // values that add are neutral at 0.
    const long expected[] = { 100, 100, 100, 100, 0, 100, 0, 0, 0, 100 };
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(dynamic_cast<TSlider*>(view->FindSubView(MakeOSType(order[i])))->GetValue(), expected[i]) << order[i];
    // 1359 went to the owner once more: it stored the values and told the list.
    EXPECT_EQ(recorder.Count(kImageSettingsReplaced), 2);
    // The reset reached the file as well: the saturation of 1.2 stored by the earlier move is back
    // to 1.
    EXPECT_EQ(StoredRecord("A.JPG")->saturation, 1.0f);
    tool->Close();
}

TEST_F(ColorSheetTest, TheTenSliderViewShowsTheValueInEffectPastTheRecordsLimits)
{
    TImageFileObject* image = Add("A.JPG", SolidJPEG(64, 48, { 90, 90, 90 }));
    ASSERT_NE(Open(), nullptr);
    Cpic()->PreviewImage(image, false);
    TWindow* tool = NewTemplateWindow(9725, nullptr);
    ASSERT_NE(tool, nullptr);
    auto* view = dynamic_cast<TCIFilterColorAdjustView*>(tool->FindSubView(MakeOSType("cifv")));
    ASSERT_NE(view, nullptr);
    view->SetOwnerView(Cpic());
    struct Case {
        char id[5];
        long moved;
        double* global;
        float myCocoaImageColorAdjustInfo::*field;
        float inEffect;
        long shown;
    };
    // Exposure's ends lie on the record's open bounds: kept just inside,
    // shown in truncated hundredths. A value inside keeps its slider where
    // it was put, although the record holds it as a 32-bit float.
    const Case cases[] = {
        { "expo", 150, &myExposure, &myCocoaImageColorAdjustInfo::exposure, std::nextafter(1.5f, 0.0f), 149 },
        { "expo", -150, &myExposure, &myCocoaImageColorAdjustInfo::exposure, std::nextafter(-1.5f, 0.0f), -149 },
        { "hue ", 29, &myHue, &myCocoaImageColorAdjustInfo::hue, 0.29f, 29 },
        { "cont", 200, &myContrast, &myCocoaImageColorAdjustInfo::contrast, 2.0f, 200 },
    };
    tool->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.moved));
        auto* slider = dynamic_cast<TSlider*>(view->FindSubView(MakeOSType(c.id)));
        ASSERT_NE(slider, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::MoveSlider(slider, c.moved, &why)) << why;
        // The global holds the value read back from the record, not the slider's own hundredths:
        // 150 asks for 1.5, but the float just below it is what takes effect.
        EXPECT_EQ(*c.global, double(c.inEffect));
        auto stored = StoredRecord("A.JPG");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ((*stored).*c.field, c.inEffect);
        // The float just below 1.5 is truncated to 149. But 0.29 as a 32-bit float is a little
        // under 0.29 too, and plain truncation would make the slider jump from 29 to 28, so a
        // value that was not limited must leave its slider where the operator put it.
        EXPECT_EQ(slider->GetValue(), c.shown);
    }
    tool->Close();
}

TEST_F(ColorSheetTest, AFreedOwnerIsNeverCalled)
{
    TWindow* tool = NewTemplateWindow(9725, nullptr);
    ASSERT_NE(tool, nullptr);
    auto* view = dynamic_cast<TCIFilterColorAdjustView*>(tool->FindSubView(MakeOSType("cifv")));
    ASSERT_NE(view, nullptr);
    // The view only refers to its owner and does not own it, so the test can free the owner while
    // the view lives on.
    auto* owner = new TPreviewImage;
    view->SetOwnerView(owner);
    EXPECT_TRUE(view->HasOwner());
    delete owner;
    // The view must notice by itself that its owner is gone; nobody calls SetOwnerView(nullptr).
    EXPECT_FALSE(view->HasOwner());
    // Both calls normally end in the owner. Here they must skip it, and the reset still has to put
    // the global values back to neutral.
    view->UpdateImage();
    view->ResetAllValues();
    EXPECT_TRUE(ColorCorrectionValuesAreNeutral());
    tool->Close();
}

TEST_F(ColorSheetTest, TheThreeSliderViewStartsAtItsMarksAndShowsTheCorrectedImage)
{
    TImageFileObject* image = Add("A.JPG", SolidJPEG(400, 240, { 200, 60, 60 }));
    // File numbers start at 1, so the size of the list is the number of the image just added. The
    // three-slider view works on the handler's current file and not on the preview's.
    handler.SetCurrentFile(short(handler.GetFileList()->GetSize()));
    ASSERT_EQ(handler.GetFileList()->GetImage(handler.GetCurrentFile()), image);
    // Set before the window is made, so that the very first drawing already uses it.
    mySaturation = 0.0; // grey

    TWindow* tool = NewTemplateWindow(9726, nullptr);
    ASSERT_NE(tool, nullptr);
    auto* view = dynamic_cast<TMyCIFilterColorAdjustView*>(tool->FindSubView(MakeOSType("mcfv")));
    ASSERT_NE(view, nullptr);
    auto slider = [&](const char (&id)[5]) { return dynamic_cast<TSlider*>(view->FindSubView(MakeOSType(id))); };
    // These sliders start at fixed marks and do not read the globals: saturation stands at 100
    // although the current value is 0.
    EXPECT_EQ(slider("satu")->GetValue(), 100);
    EXPECT_EQ(slider("brgh")->GetValue(), 0);
    EXPECT_EQ(slider("cont")->GetValue(), 100);
    EXPECT_EQ(slider("cont")->GetMinimum(), 25);
    EXPECT_EQ(slider("cont")->GetMaximum(), 400);

    auto* picture = dynamic_cast<TOffscreenPicture*>(tool->FindSubView(MakeOSType("pict")));
    ASSERT_NE(picture, nullptr);
    GWorldPtr shown = picture->GetOffscreen();
    ASSERT_NE(shown, nullptr);
    Rect bounds {};
    GetPortBounds(shown, &bounds);
    // The 400 by 240 image is shown at a quarter of its size, 100 by 60, so (50, 30) below is its
    // middle.
    EXPECT_EQ(bounds.right - bounds.left, 100);
    EXPECT_EQ(bounds.bottom - bounds.top, 60);
    // Gives the middle pixel's red minus its green, brought from 16-bit to 8-bit steps: about 0
    // for grey, and 200 - 60 = 140 for the uncorrected image. GetCPixel reads from the current
    // port, so the picture's port is set for the call and the earlier one put back.
    auto spread = [&] {
        RGBColor c {};
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&port, &device);
        SetGWorld(shown, nullptr);
        GetCPixel(50, 30, &c);
        SetGWorld(port, device);
        return (int(c.red) - int(c.green)) >> 8;
    };
    EXPECT_LT(spread(), 12) << "saturation 0 shows grey although the slider says 100";

    tool->Open();
    std::string why;
    ASSERT_TRUE(vorltest::MoveSlider(slider("satu"), 150, &why)) << why;
    EXPECT_EQ(mySaturation, 1.5);
    // Moving a slider redraws into the same offscreen world, so the pointer taken earlier stays
    // valid and spread can go on using it.
    EXPECT_EQ(picture->GetOffscreen(), shown) << "the same picture, drawn again";
    // More than the 140 of the uncorrected colour, so the saturation was really raised to 1.5 and
    // not merely brought back to 1.
    EXPECT_GT(spread(), 150);
    tool->Close();
}

} // namespace
