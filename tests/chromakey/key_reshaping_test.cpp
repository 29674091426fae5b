// Shaping a key by pointing: the grid of a rectangle edit, what each
// operation mode edits, the sliders on the tuning state, and the undoable
// commands that keep the key records.

#include "KeyingTestSupport.h"

#include "chromakey/KeyReshaping.h"

#include "keyer/ShellEdits.h"
#include "keyer/Histogram.h"

#include "foundation/Fields.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/UserDefaults.h"

#include "support/FrameworkResponders.h"
#include "support/GreenScreenFrame.h"

#include <cstring>
#include <memory>
#include <set>
#include <utility>

using namespace keyingtest;

namespace {

// Compares the raw bytes, so the whole record counts and no rounding is forgiven. The expected
// records below must therefore come from the same calls and the same arithmetic as the manager's
// own.
bool SameRecord(const fixcoef& a, const fixcoef& b)
{
    return std::memcmp(&a, &b, sizeof(fixcoef)) == 0;
}

// A manager whose single-point edits are recorded, and whose own
// parameters can be read without copying set 0 over them.
class RecordingManager : public TShellKeyMgr2 {
public:
    using TShellKeyMgr2::Reshape;
    // A rectangle edit reaches this override for each grid point it samples. The point is noted
    // before it is passed on, so it counts even if the base class makes no edit from it.
    void Reshape(short h, short v, bool fromImage) override
    {
        points.emplace_back(h, v);
        TShellKeyMgr2::Reshape(h, v, fromImage);
    }
    const fixcoef& Parameters() const { return fParameters; }

    std::vector<std::pair<short, short>> points;
};

// The tune state and the injected modifiers live outside the manager, so they would leak from one
// test into the next. The fixture saves the first and clears the second when a test ends.
class KeyReshaping : public KeyManagerFixture {
protected:
    void SetUp() override
    {
        KeyManagerFixture::SetUp();
        fSavedTune = currentTuneState();
    }
    void TearDown() override
    {
        ClearInjectedModifiers();
        setTuneState(fSavedTune);
        KeyManagerFixture::TearDown();
    }

    // Widens 8-bit channels to the 16 bits of a pixel record by a shift, so 1 becomes 256 and 200
    // becomes 51,200.
    static pixeli Colour(int r, int g, int b) { return pixeli { uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), 0 }; }

    TuneState fSavedTune;
};

// ---- Rectangle grid -------------------------------------------------------------

TEST_F(KeyReshaping, RectangleSamplesAThinnedGridInsideTheMap)
{
    // The right and bottom edges belong to the grid: 10 to 110 at step 1 gives 101 columns, and 0
    // to 256 at step 2 gives 129. The step is still 1 at an area of 32,768, is 2 at 32,896 and 4
    // at 120,000. Clipping comes before counting, so -20 to 30 leaves 0 to 30, or 31 columns, and
    // 90 to 400 in an image 100 wide leaves 90 to 99, or 10.
    struct Case {
        CRect_AC rect;
        int imageWidth, imageHeight;
        std::size_t columns, rows;
        short step;
    } cases[] = {
        { CRect_AC(10, 20, 110, 120), 512, 400, 101, 101, 1 },
        { CRect_AC(0, 0, 256, 128), 512, 400, 257, 129, 1 },   // area 32,768
        { CRect_AC(0, 0, 257, 128), 512, 400, 129, 65, 2 },    // area 32,896
        { CRect_AC(5, 7, 405, 307), 512, 400, 101, 76, 4 },    // 7,676 points
        { CRect_AC(-20, -20, 30, 30), 100, 100, 31, 31, 1 },   // clipped to the image
        { CRect_AC(90, 90, 400, 300), 100, 100, 10, 10, 1 },   // clipped at the far side
        { CRect_AC(120, 5, 200, 50), 100, 100, 0, 0, 1 },      // wholly outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " - " << c.rect.right << ","
                                        << c.rect.bottom);
        // A new manager for each case starts with an empty list of points.
        RecordingManager manager;
        Prepare(manager, c.imageWidth, c.imageHeight);
        manager.SetOperationMode(7); // samples, edits nothing
        manager.Reshape(c.rect);
        // Asserted, because the checks below index into the list. The rectangle wholly outside
        // expects 0 points, passes here and leaves the loop body at the next step.
        ASSERT_EQ(manager.points.size(), c.columns * c.rows);
        if (manager.points.empty())
            continue;
        // Counting distinct x and y values separately tells a grid of the right shape from another
        // one with the same total.
        std::set<short> xs, ys;
        for (auto [x, y] : manager.points) {
            EXPECT_TRUE(x >= 0 && y >= 0 && x < c.imageWidth && y < c.imageHeight) << x << "," << y;
            xs.insert(x);
            ys.insert(y);
        }
        EXPECT_EQ(xs.size(), c.columns);
        EXPECT_EQ(ys.size(), c.rows);
        // x outer, y inner, from the (clipped) top-left corner by the step.
        const short left = std::max<short>(c.rect.left, 0), top = std::max<short>(c.rect.top, 0);
        EXPECT_EQ(manager.points[0], std::make_pair(left, top));
        EXPECT_EQ(manager.points[1], std::make_pair(left, short(top + c.step)));
        // With y running fastest, a whole column comes before x moves on, so the entry at index
        // rows is the top of the second column. In the first case, index 101 holds (11, 20).
        EXPECT_EQ(manager.points[c.rows], std::make_pair(short(left + c.step), top));
        // The last sample is the corner itself just for step 1 inside the image. A larger step may
        // stop short of it: width 257 at step 2 ends at 256.
        if (c.step == 1 && c.rect.right < c.imageWidth) {
            EXPECT_EQ(manager.points.back(), std::make_pair(c.rect.right, c.rect.bottom));
        }
    }
}

TEST_F(KeyReshaping, PointOutsideTheMapChangesNoKey)
{
    RecordingManager manager;
    Prepare(manager, 20, 10);
    // At a point inside the map this mode edits the three sets, so unchanged records here are down
    // to the position.
    manager.SetOperationMode(0);
    manager.SetReshaped(0);
    const fixcoef before = *manager.GetParameters();
    *manager.GetSample() = Colour(1, 2, 3);
    // One step beyond each side of the 20 by 10 map, whose last column is 19 and last row 9, and
    // then the largest value a short can hold.
    for (auto [h, v] : { std::pair { -1, 0 }, { 0, -1 }, { 20, 0 }, { 0, 10 }, { 32767, 32767 } }) {
        // The qualified name calls the base class directly, without the recording override. The
        // point is to be read from the image, so the sample set above shows whether anything was
        // fetched: its red must stay at 256.
        manager.TShellKeyMgr2::Reshape(short(h), short(v), true);
        EXPECT_TRUE(SameRecord(manager.Engine().Set(0), before));
        EXPECT_EQ(manager.GetReshaped(), 0);
        EXPECT_EQ(manager.GetSample()->r, 1 << 8);
    }
}

// ---- Operation modes ------------------------------------------------------------

TEST_F(KeyReshaping, BackingSelectionOnAllSetsAndTheHistogramWithOption)
{
    for (const bool option : { false, true }) {
        SCOPED_TRACE(option ? "option" : "plain");
        RecordingManager manager;
        Prepare(manager);
        if (option)
            InjectModifiers(optionKey);
        else
            ClearInjectedModifiers();
        // The expected records are built by running the keyer's own functions on copies of the
        // sets, before the manager edits them.
        fixcoef expected[3] = { manager.Engine().Set(0), manager.Engine().Set(1), manager.Engine().Set(2) };
        // Rows of the map are 60 pixels long, so the pixel at column 2, row 3 has index 182,
        // matching the call to Reshape below.
        const pixeli at = manager.GetFGMap()[3 * 60 + 2];
        // Starts from the manager's sample and replaces the three colours, leaving its remaining
        // member as the manager has it.
        pixeli sample = *manager.GetSample();
        sample.r = at.r;
        sample.g = at.g;
        sample.b = at.b;
        for (fixcoef& set : expected)
            shellkey_select_bg(&sample, &set);
        // With the option key, set 0 gets the histogram step on top of the selection; sets 1 and 2
        // get the selection alone. The function takes a pointer it may write through, so it is
        // given a copy of the map.
        if (option) {
            std::vector<pixeli> image(manager.GetFGMap(), manager.GetFGMap() + manager.GetPixelCount());
            select_fg_histogram(image.data(), 60, 40, &expected[0], false);
        }
        manager.SetOperationMode(0);
        manager.SetReshaped(0);
        manager.Reshape(2, 3, true);
        EXPECT_EQ(manager.GetReshaped(), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SameRecord(manager.Engine().Set(i), expected[i])) << "set " << i;
        EXPECT_EQ(manager.GetSample()->r, at.r);
    }
}

TEST_F(KeyReshaping, EachModeEditsItsSetsOrTheParameters)
{
    // A colour near the backing (outside the inner shell) for cleaning the
    // background, the subject's skin otherwise.
    const pixeli nearBacking = Colour(greenscreen::kBackR + 20, greenscreen::kBackG - 40, greenscreen::kBackB + 20);
    const pixeli skin = Colour(200, 150, 120);
    // Between the middle and the outer shell, and between the inner and
    // the middle one.
    const pixeli beyondMiddle = Colour(100, 120, 90);
    const pixeli withinMiddle = Colour(70, 140, 75);
    // Each mode edits engine sets, or the manager's own record, or nothing. Modes 6, 7 and 12
    // stand for the last kind.
    struct Case {
        short mode;
        pixeli sample;
        bool sets[3];       // which engine sets the mode edits
        bool parameters;    // whether the manager's own record changes
    } cases[] = {
        { 1, nearBacking, { true, true, false }, false },
        { 2, beyondMiddle, { true, false, true }, false },
        { 3, skin, { false, false, false }, true },
        { 4, skin, { false, false, false }, true },
        { 5, withinMiddle, { false, false, false }, true },
        { 6, skin, { false, false, false }, false },
        { 7, skin, { false, false, false }, false },
        { 12, skin, { false, false, false }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        RecordingManager manager;
        Prepare(manager);
        const fixcoef before = manager.Parameters();
        // The originals are kept beside the copies edited below, so a test can tell a set that
        // should stay from one that should change.
        const fixcoef original[3] = { manager.Engine().Set(0), manager.Engine().Set(1), manager.Engine().Set(2) };
        fixcoef sets[3] = { original[0], original[1], original[2] };
        fixcoef expected = before;
        pixeli sample = c.sample;
        // Repeats each mode's edit by hand on the copies. The first argument of
        // remove_inconsistence goes with the shell that was edited: 0 after the inner, 1 after the
        // middle and 2 after the outer one.
        switch (c.mode) {
        case 1:
            for (int i : { 0, 1 }) {
                // The functions take the pixel by a pointer they may write through, so each set
                // gets a fresh copy.
                pixeli s = sample;
                jut_in(&s, 1, 1, &sets[i]);
                remove_inconsistence(0, &sets[i]);
            }
            break;
        case 2:
            for (int i : { 0, 2 }) {
                pixeli s = sample;
                dnt_out(&s, 1, 1, &sets[i]);
                remove_inconsistence(2, &sets[i]);
            }
            break;
        case 3: {
            int axes[3];
            float weights[3];
            ASSERT_EQ(getcontrib(&sample, axes, weights, &expected), 1);
            // Each of the three outer radii grows by a tenth of its axis's weight: a weight of 0.5
            // multiplies the radius by 1.05. The product is formed in double and then rounded to
            // float; working in float throughout could differ in the last bit and fail the byte
            // comparison.
            for (int k = 0; k < 3; ++k)
                expected.l_out[axes[k]] = float(double(expected.l_out[axes[k]]) * (1.0 + double(weights[k]) * 0.1));
            remove_inconsistence(2, &expected);
            break;
        }
        case 4:
            // No call to remove_inconsistence follows in this mode, unlike the other edits; adding
            // one here could make the expected record differ.
            jut_out(&sample, 1, 1, &expected);
            break;
        case 5:
            dnt_mid(&sample, 1, 1, &expected);
            remove_inconsistence(1, &expected);
            break;
        default:
            break;
        }
        *manager.GetSample() = c.sample;
        manager.SetOperationMode(c.mode);
        manager.SetReshaped(0);
        // With false as the last argument the colour is the sample set above and not the pixel at
        // (0, 0). The edit flag is set afterwards in each of these modes, even those that change
        // no record.
        manager.Reshape(0, 0, false);
        EXPECT_EQ(manager.GetReshaped(), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(SameRecord(manager.Engine().Set(i), sets[i])) << "set " << i;
            // Sets a mode does not edit stay; the key of set 0 is edited.
            if (!c.sets[i] || i == 0) {
                // Checks the reference rather than the manager: if the chosen colour left set 0 as
                // it was, the comparison above would prove nothing. Sets 1 and 2 may stay
                // unchanged even in a mode that edits them, so they are held to this just when the
                // mode leaves them out.
                EXPECT_EQ(!SameRecord(sets[i], original[i]), c.sets[i]) << "set " << i;
            }
        }
        EXPECT_TRUE(SameRecord(manager.Parameters(), expected));
        EXPECT_EQ(!SameRecord(manager.Parameters(), before), c.parameters);
        if (c.mode == 3 || c.mode == 6) {
            // The axes of the skin colour, with the radii of the record they
            // were registered on.
            int axes[3];
            float weights[3];
            // The expected radii come from the record as it was before the edit. Mode 3 goes on to
            // enlarge the outer radii, so registering after that step would give other values
            // here.
            fixcoef registered = before;
            ASSERT_EQ(getcontrib(&sample, axes, weights, &registered), 1);
            const TuneState tune = currentTuneState();
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(tune.tune_axis[k], axes[k]);
                EXPECT_FLOAT_EQ(tune.tune_contrib[k], weights[k]);
                EXPECT_EQ(tune.tune_core_out[k], before.l_out[axes[k]]);
                EXPECT_EQ(tune.tune_core_mid[k], before.l_mid[axes[k]]);
                EXPECT_EQ(tune.tune_core_in[k], before.l_in[axes[k]]);
            }
        }
    }
}

TEST_F(KeyReshaping, BackingColourKeepsThePreviousTuneAxes)
{
    RecordingManager manager;
    Prepare(manager);
    // Arbitrary but recognisable axes and weights, with the radii left unset on purpose of the
    // check below: those must come from the manager's record.
    TuneState known;
    known.tune_axis[0] = 4;
    known.tune_axis[1] = 9;
    known.tune_axis[2] = 30;
    known.tune_contrib[0] = 0.5f;
    known.tune_contrib[1] = 0.25f;
    known.tune_contrib[2] = 0.25f;
    setTuneState(known);
    *manager.GetSample() = Colour(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
    // Mode 6 registers axes without changing the key, so the record read afterwards is the one the
    // radii were taken from.
    manager.SetOperationMode(6);
    manager.Reshape(0, 0, false);
    const TuneState tune = currentTuneState();
    const fixcoef& rec = manager.Parameters();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(tune.tune_axis[k], known.tune_axis[k]);
        EXPECT_EQ(tune.tune_contrib[k], known.tune_contrib[k]);
        // The axes and weights are kept, but the radii are read anew from the current record at
        // those axes.
        EXPECT_EQ(tune.tune_core_out[k], rec.l_out[known.tune_axis[k]]);
    }
}

// ---- Sliders ----------------------------------------------------------------------

TEST_F(KeyReshaping, SlidersMoveOneShellFromTheRegisteredRadii)
{
    TuneState tune;
    const int axes[3] = { 3, 17, 40 };
    for (int k = 0; k < 3; ++k) {
        tune.tune_axis[k] = axes[k];
        // The weights come out as 0.5, 0.4 and 0.3, different for each axis, so a mix-up between
        // axes shows.
        tune.tune_contrib[k] = 0.5f - 0.1f * float(k);
    }
    // Inner < middle < outer at each axis; one core at or below 1.0.
    const float in[3] = { 3000, 0.5f, 4000 }, mid[3] = { 9000, 10000, 11000 }, out[3] = { 20000, 21000, 22000 };
    std::copy(in, in + 3, tune.tune_core_in);
    std::copy(mid, mid + 3, tune.tune_core_mid);
    std::copy(out, out + 3, tune.tune_core_out);

    // The pointers to members let one loop run the three sliders: which method to call, which
    // registered radii it starts from and which array of 66 radii it changes.
    struct Slider {
        const char* name;
        void (TShellKeyMgr2::*move)(float);
        const float* core;
        float (fixcoef::*radii)[66];
    } sliders[] = {
        { "spill", &TShellKeyMgr2::Reshape_for_spill_slider, out, &fixcoef::l_out },
        { "transparency", &TShellKeyMgr2::Reshape_for_trans_slider, mid, &fixcoef::l_mid },
        { "detail", &TShellKeyMgr2::Reshape_for_detail_slider, in, &fixcoef::l_in },
    };
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.name);
        RecordingManager manager;
        Prepare(manager);
        fixcoef key = *manager.GetParameters();
        // Gives the key the same radii as the tune state at the three axes, so the sliders start
        // from a record that agrees with what was registered.
        for (int k = 0; k < 3; ++k) {
            key.l_in[axes[k]] = in[k];
            key.l_mid[axes[k]] = mid[k];
            key.l_out[axes[k]] = out[k];
        }
        manager.SetParameters(key);
        setTuneState(tune);
        manager.SetReshaped(0);

        (manager.*s.move)(1000.0f);
        // The new radius is the registered one plus weight times slider value, and at least 1.0.
        // For spill at axis 3 that is 20,000 + 0.5 * 1,000 = 20,500; for detail at axis 17 it is
        // 0.5 + 0.4 * 1,000 = 400.5.
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ((manager.Engine().Set(0).*s.radii)[axes[k]],
                            std::max(1.0f, s.core[k] + tune.tune_contrib[k] * 1000.0f));
        // Back at 0: the registered radii, 1.0 where they were not above it.
        (manager.*s.move)(0.0f);
        // Moves do not add up: each starts from the registered radii, so 0 undoes the 1,000 before
        // it. The detail radius of 0.5 comes back as 1.0, the lower limit.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((manager.Engine().Set(0).*s.radii)[axes[k]], std::max(1.0f, s.core[k]));
        // A value that would make the radii negative leaves 1.0.
        (manager.*s.move)(-1.0e6f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((manager.Engine().Set(0).*s.radii)[axes[k]], 1.0f);
        // A slider leaves the edit flag alone, unlike a click or a drag, and keeps the manager's
        // own record equal to set 0.
        EXPECT_EQ(manager.GetReshaped(), 0);
        EXPECT_TRUE(SameRecord(manager.Parameters(), manager.Engine().Set(0)));
    }
}

// ---- Commands -------------------------------------------------------------------------

class ReshapeCommands : public KeyReshaping {
protected:
    void SetUp() override
    {
        KeyReshaping::SetUp();
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        // The view classes have to be registered before a window can be built from a template, as
        // the test of the default key does.
        RegisterFrameworkViewClasses();
        InitUFields();
        fApp = std::make_unique<TApplication>();
        RemoveDefaultKey();
    }
    void TearDown() override
    {
        // The window goes before the application it was opened under, and the base fixture is torn
        // down last, the reverse of the set-up.
        fWindow.reset();
        fApp.reset();
        RemoveDefaultKey();
        KeyReshaping::TearDown();
    }
    static void RemoveDefaultKey()
    {
        // Clears both keys before and after each test, so a default stored by one test, or by an
        // earlier run, cannot be loaded in another.
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("chromaKeySettings 5.0"));
        defaults.removeObjectForKey(QStringLiteral("chromaKeySettings"));
    }
    // Recolours pixel (x, y) of the foreground and converts it anew.
    void Recolour(TShellKeyMgr2& manager, int x, int y, UInt32 argb)
    {
        // SetPixel changes the offscreen, but the manager samples its converted map. Without the
        // conversion below, a redo that sampled again would still see the old colour and go
        // unnoticed.
        SetPixel(fForeground, x, y, argb);
        ASSERT_EQ(manager.ConvertFGGWorldToPIXELMap(), 0);
    }

    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TWindow> fWindow;
};

TEST_F(ReshapeCommands, RectangleUndoAndRedoRestoreTheRecordsWithoutSampling)
{
    TShellKeyMgr2 manager;
    Prepare(manager);
    // An inner shell the backing's noise reaches beyond.
    fixcoef key = *manager.GetParameters();
    makesphereshape(300, 0, &key);
    manager.SetParameters(key);
    manager.SetOperationMode(1);
    // Taken after the small inner shell is set, since this is the state undo has to bring back.
    const fixcoef before = *manager.GetParameters();
    // The rectangle includes its edges, so it samples 60 columns by 4 rows. PerformCommand passes
    // the command to the application, which keeps it for undo, so the test does not delete it.
    auto* command = new TReshapeRectCommand(cReshapeRectCommand, &manager, nullptr, CRect_AC(0, 0, 59, 3), nullptr);
    EXPECT_TRUE(command->CanUndo());
    EXPECT_FALSE(command->CausesChange());
    fApp->PerformCommand(command);
    const fixcoef after = *manager.GetParameters();
    // Without a real change, the undo and redo checks below would pass for nothing.
    ASSERT_FALSE(SameRecord(before, after));

    // Cleared so that the check after the undo shows the undo itself setting the flag.
    manager.SetReshaped(0);
    fApp->UndoLastCommand();
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), before));
    EXPECT_EQ(manager.GetReshaped(), 1);
    // The rows change colour: a redo keeps the record the drag made.
    for (int x = 0; x < 60; ++x)
        Recolour(manager, x, 0, 0xFF0000FF);
    // A second UndoLastCommand reverses the undo, which makes it the redo. The first row is blue
    // by now, so sampling again would give a different record.
    fApp->UndoLastCommand();
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), after));
}

TEST_F(ReshapeCommands, ClickRedoGivesBackTheKeyUndoTookAway)
{
    TShellKeyMgr2 manager;
    Prepare(manager);
    manager.SetOperationMode(0);
    const fixcoef before = *manager.GetParameters();
    // The clicked point is the same pixel that is recoloured before the redo.
    auto* command = new TReshapeCommand(cReshapeCommand, &manager, nullptr, CLongPoint_AC(2, 3), nullptr);
    EXPECT_TRUE(command->CanUndo());
    EXPECT_FALSE(command->CausesChange());
    fApp->PerformCommand(command);
    const fixcoef green = *manager.GetParameters();
    ASSERT_FALSE(SameRecord(before, green));
    fApp->UndoLastCommand();
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), before));

    // The pixel changed since: Redo is still the edit that was made.
    Recolour(manager, 2, 3, 0xFF2040C0);
    fApp->UndoLastCommand();
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), green));
}

TEST_F(ReshapeCommands, LoadDefaultSetsTheKeyAndShowsItsValues)
{
    fWindow.reset(NewTemplateWindow(9119, nullptr));
    ASSERT_TRUE(fWindow);
    // The window is never passed to the command, yet the fields read at the end must show the
    // loaded values, so it has to be open before the commands run.
    fWindow->Open();
    TShellKeyMgr2 manager;
    Prepare(manager);
    const fixcoef own = *manager.GetParameters();

    // No default: the key stays; the process-wide values still apply.
    gDefocusValue = 3;
    // These globals hold the matte values for the whole process. With no default stored, the
    // command still passes them on to the manager while leaving the key alone.
    gInwardFlag = 0;
    gShrinkValue = 0.5f;
    fApp->PerformCommand(new TLoadDefaultCommand(cLoadDefaultCommand, &manager, nullptr, nullptr));
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), own));
    short defocus = 0, inward = 0;
    float shrink = 0;
    manager.GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 3);
    EXPECT_EQ(shrink, 0.5f);

    // A stored default with its matte values.
    fixcoef stored = GreenKey(30, 60, 200);
    gDefocusValue = 7;
    gInwardFlag = 1;
    gShrinkValue = 0.25f;
    // Stores the key together with the matte values the globals hold at this moment: 7, 1 and
    // 0.25.
    ASSERT_TRUE(setDefaultChromaKeySettings(&stored, true));
    // Zeroed after storing, so the values found later can only have come from the stored default.
    gDefocusValue = 0;
    gInwardFlag = 0;
    gShrinkValue = 0.0f;
    manager.SetReshaped(0);
    auto* command = new TLoadDefaultCommand(cLoadDefaultCommand, &manager, nullptr, nullptr);
    EXPECT_TRUE(command->CanUndo());
    EXPECT_FALSE(command->CausesChange());
    fApp->PerformCommand(command);
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), stored));
    EXPECT_EQ(manager.GetReshaped(), 1);
    manager.GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 7);
    EXPECT_EQ(inward, 1);
    EXPECT_EQ(shrink, 0.25f);
    double shown = 0;
    // The fields are found by their four-character ids, and the cast also checks that each is the
    // expected kind of control. 0.25 is exact in float and double, so the shown value can be
    // compared without a tolerance.
    auto* shri = dynamic_cast<TFloatText*>(fWindow->FindSubView(MakeOSType("shri")));
    ASSERT_TRUE(shri);
    shri->GetValue(shown);
    EXPECT_DOUBLE_EQ(shown, 0.25);
    auto* inwa = dynamic_cast<TCheckBox*>(fWindow->FindSubView(MakeOSType("inwa")));
    ASSERT_TRUE(inwa);
    EXPECT_TRUE(inwa->IsOn());
    auto* defo = dynamic_cast<TNumberText*>(fWindow->FindSubView(MakeOSType("defo")));
    ASSERT_TRUE(defo);
    EXPECT_EQ(defo->GetValue(), 7);

    // Undo gives the key back, not the values.
    fApp->UndoLastCommand();
    // The key returns to the one held before either load, since the first load did not change it.
    // The defocus value stays at the loaded 7.
    EXPECT_TRUE(SameRecord(*manager.GetParameters(), own));
    manager.GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 7);
}

} // namespace
