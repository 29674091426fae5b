// The panels of the resize, sepia tone and old-time photo groups in the
// preferences window, as the operator uses them.

#include "imaging/ColorTreatments.h"
#include "imaging/ResizePanel.h"
#include "imaging/SepiaPanels.h"

#include "app/ViewClassRegistration.h"
#include "sittings/ImageListTestSupport.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"
#include "WorldHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorltest::PreferencePanelWindow;

// Opens the preferences window on one panel at a time, works its controls, and checks when the
// edits reach the process-wide records. Edits stay in the panel until it closes or another row is
// chosen, while Apply stores some of them early and the factory button writes at once. Setup saves
// the three records, loads factory values and unlocks the rows, so each test starts from known
// numbers; teardown puts the records back. The Apply tests also need a current images handler,
// since its file list passes the announcement on to the dependents.
struct TintPanelsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // The copies have to be taken before the factory resets below, or teardown would put back
        // factory values instead of what was there.
        fResize = *getMyResizePrefs();
        fSepia = *getMySepiatonePrefs();
        fOldTime = *getMyOldTimePhotoPrefs();
        setMyResizePrefToFactoryDefaults(getMyResizePrefs());
        setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs());
        setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
        // A lock set on a row earlier in the process would otherwise carry over into these panels.
        // Teardown does not bring the locks back.
        for (short row = 0; row < 30; ++row)
            SetPreferenceRowLocked(row, false);
    }
    // The records are process-wide: put back what the panels changed.
    void TearDown() override
    {
        *getMyResizePrefs() = fResize;
        *getMySepiatonePrefs() = fSepia;
        *getMyOldTimePhotoPrefs() = fOldTime;
    }

    tResizePrefStruct fResize {};
    tSepiatonePrefs fSepia {};
    tOldTimePhotoPrefs fOldTime {};
};

// The value field has the same id, valu, beside every slider, so it is looked up within the
// slider's own parent view and not in the whole panel. The slider name is a four-character id, so
// a shorter one is padded with a space, as in "red ".
std::string ValueBeside(const PreferencePanelWindow& w, const char (&slider)[5])
{
    CStr255_AC text;
    if (auto* control = w.Find<TView>(slider))
        if (auto* value = dynamic_cast<TStaticText*>(control->GetSuperView()->FindSubView(MakeOSType("valu"))))
            value->GetText(text);
    return text.ToUtf8();
}

TEST_F(TintPanelsTest, ShrinkingMethodFromThePopupReachesTheGroupWhenAnotherRowIsChosen)
{
    PreferencePanelWindow w(kPrefConstantResizing);
    EXPECT_EQ(w.Find<TPopup>("out1")->GetCurrentItem(), 2);
    EXPECT_EQ(w.Find<TPopup>("out2")->GetCurrentItem(), 2);
    w.ChooseItem("out1", 4);
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 2); // not before the panel closes
    // Choosing another row closes the resize panel, and that is what stores the popup's method.
    w.ChooseGroup(kPrefConstantSepia);
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 4);
    EXPECT_EQ(getMyResizePrefs()->resizeType4UpSizing, 2);
}

TEST_F(TintPanelsTest, RevertShowsTheMethodsAtOpeningAndDisablesRevertAgain)
{
    // Set before the window opens, so the values at opening are 2 and 3. Factory values would be 2
    // and 2, so revert cannot be mistaken for a factory reset.
    getMyResizePrefs()->resizeType4UpSizing = 3;
    PreferencePanelWindow w(kPrefConstantResizing);
    auto* revert = w.FindInWindow<TButton>("rvrt");
    EXPECT_TRUE(revert->IsDimmed());
    w.ChooseItem("out1", 1);
    w.ChooseItem("out2", 4);
    EXPECT_TRUE(w.Panel()->IsChanged());
    EXPECT_FALSE(revert->IsDimmed());

    w.Click("rvrt");
    EXPECT_EQ(w.Find<TPopup>("out1")->GetCurrentItem(), 2);
    EXPECT_EQ(w.Find<TPopup>("out2")->GetCurrentItem(), 3);
    EXPECT_FALSE(w.Panel()->IsChanged());
    EXPECT_TRUE(revert->IsDimmed());
    // Closing after a revert must leave the record as it was at opening, and neither the 1 nor the
    // 4 chosen in between may reach it.
    w.Close();
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 2);
    EXPECT_EQ(getMyResizePrefs()->resizeType4UpSizing, 3);
}

TEST_F(TintPanelsTest, MovingASliderShowsItsValueBesideIt)
{
    for (short constant : { kPrefConstantSepia, kPrefConstantOldTimeColor }) {
        SCOPED_TRACE(constant);
        PreferencePanelWindow w(constant);
        w.Drag("red ", -37);
        EXPECT_EQ(ValueBeside(w, "red "), "-37");
        EXPECT_EQ(ValueBeside(w, "gree"), "-9"); // the others show theirs
        w.Drag("gamm", 12);
        EXPECT_EQ(ValueBeside(w, "gamm"), "12");
        // Only the old-time panel has an opacity slider.
        if (constant == kPrefConstantOldTimeColor) {
            w.Drag("opac", 65);
            EXPECT_EQ(ValueBeside(w, "opac"), "65");
        }
    }
}

TEST_F(TintPanelsTest, ApplyStoresTheColoursAndAnnouncesThemOnceTheRestOnClosing)
{
    // The handler must be current and the dependent attached before Apply is clicked, or the
    // announcement would go unrecorded. The dependent is taken off the list again at the end,
    // before it goes out of scope.
    imagelisttest::NamedImagesHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    imagelisttest::RecordingDependent previews;
    handler.GetFileList()->AddDependent(&previews);

    PreferencePanelWindow w(kPrefConstantSepia);
    w.Drag("red ", 20);
    w.Drag("gree", 5);
    w.Drag("blue", -60);
    w.Drag("dark", 7);
    w.Drag("ligh", 8);
    w.Drag("gamm", 9);
    w.Click("appl");
    // Copied while the window is still open, so it shows what Apply alone has stored: the three
    // colours. Dark, light and gamma were moved to 7, 8 and 9 but still have their factory 0.
    const myImageColorAdjustInfo applied = getMySepiatonePrefs()->colorAdjustInfo;
    EXPECT_EQ(applied, (myImageColorAdjustInfo { 20, 5, -60, 0, 0, 0 }));
    EXPECT_EQ(previews.Codes(), std::vector<long> { kSepiaSettingsApplied });

    w.Close();
    EXPECT_EQ(getMySepiatonePrefs()->colorAdjustInfo, (myImageColorAdjustInfo { 20, 5, -60, 7, 8, 9 }));
    // Closing stored the remaining three values without a second announcement.
    EXPECT_EQ(previews.Codes().size(), 1u);
    handler.GetFileList()->RemoveDependent(&previews);
}

TEST_F(TintPanelsTest, OldTimeApplyStoresTheTintAndTheOpacity)
{
    imagelisttest::NamedImagesHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    imagelisttest::RecordingDependent previews;
    handler.GetFileList()->AddDependent(&previews);

    PreferencePanelWindow w(kPrefConstantOldTimeColor);
    EXPECT_EQ(w.Find<TRangeControl>("opac")->GetValue(), 20);
    w.Drag("blue", 44);
    w.Drag("opac", 100);
    w.Click("appl");
    // Checked before the window closes: Apply stores the opacity together with the tint here and
    // does not leave it for closing.
    EXPECT_EQ(getMyOldTimePhotoPrefs()->colorAdjustInfo.blue, 44);
    EXPECT_EQ(getMyOldTimePhotoPrefs()->opacityValue, 100);
    EXPECT_EQ(previews.Count(kSepiaSettingsApplied), 1);
    handler.GetFileList()->RemoveDependent(&previews);
}

TEST_F(TintPanelsTest, ColourSlidersStopShortOfWhatTheSepiaConversionRefuses)
{
    // A tint of 100 or -100 makes the conversion refuse; the sliders' ends
    // must still render.
    for (short constant : { kPrefConstantSepia, kPrefConstantOldTimeColor }) {
        for (int end : { 100, -100 }) {
            SCOPED_TRACE(std::to_string(constant) + " " + std::to_string(end));
            PreferencePanelWindow w(constant);
            for (IDType id : { MakeOSType("red "), MakeOSType("gree"), MakeOSType("blue") }) {
                auto* slider = dynamic_cast<TRangeControl*>(w.Panel()->FindSubView(id));
                ASSERT_NE(slider, nullptr);
                EXPECT_EQ(slider->GetMinimum(), -99);
                EXPECT_EQ(slider->GetMaximum(), 99);
                // Asks for one step beyond the slider's range. The tint stored on closing is 99 or
                // -99, so the control holds the value to its limits.
                slider->SetValue(end, true);
            }
            // The tint reaches the record only on closing, so it must be read after this.
            w.Close();
            const myImageColorAdjustInfo tint = constant == kPrefConstantSepia
                ? getMySepiatonePrefs()->colorAdjustInfo
                : getMyOldTimePhotoPrefs()->colorAdjustInfo;
            EXPECT_EQ(tint.red, end > 0 ? 99 : -99);
            GWorldPtr src = imagingtest::MakeWorld(4, 2);
            GWorldPtr dst = imagingtest::MakeWorld(4, 2);
            imagingtest::SetPixel(src, 1, 1, 0x00806040);
            // Only the conversion's acceptance of the tint is checked, not the pixels it produces.
            EXPECT_TRUE(ConvertOffscreenToSepia(src, tint, dst));
            DisposeGWorld(src);
            DisposeGWorld(dst);
        }
    }
}

TEST_F(TintPanelsTest, FactoryButtonShowsTheFactoryTint)
{
    getMyOldTimePhotoPrefs()->colorAdjustInfo = { 1, 2, 3, 4, 5, 6 };
    getMyOldTimePhotoPrefs()->opacityValue = 70;
    PreferencePanelWindow w(kPrefConstantOldTimeColor);
    w.Click("fact");
    // The window is still open, so the factory button has written to the record itself and not
    // just moved the sliders.
    EXPECT_EQ(getMyOldTimePhotoPrefs()->colorAdjustInfo, (myImageColorAdjustInfo { 43, -9, -31, 0, 0, 0 }));
    EXPECT_EQ(getMyOldTimePhotoPrefs()->opacityValue, 20);
    EXPECT_EQ(w.Find<TRangeControl>("gree")->GetValue(), -9);
    EXPECT_EQ(w.Find<TRangeControl>("opac")->GetValue(), 20);
}

} // namespace
