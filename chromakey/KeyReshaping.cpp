/*
 * Turns pointing and slider gestures into edits of a chroma key's coefficient record, and makes
 * those edits undoable. A command hands a point or rectangle to the key manager, which reads a
 * colour from its foreground map, lets the engine or the radius helpers reshape the shells, and
 * marks itself reshaped so that the refreshed view keys again. The tracker turns a drag into image
 * coordinates and posts the rectangle command. Slider edits depend on the shared tuning state, so
 * a colour has to be registered before they move the intended axes. The default-key command also
 * passes process-wide defocus values to the manager, the edited node and the open tool windows.
 */
#include "chromakey/KeyReshaping.h"

#include "chromakey/ChromaKeyView.h"

#include "chromakey/MaskEditors.h"

#include "foundation/Fields.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/WalkPattern.h"

#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"

#include "base/CStr255_AC.h"
#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& TuneLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the one shared state, so the caller has to hold TuneLock() for as long
// as it uses it. The lock is not recursive: code holding it must not call currentTuneState() or
// the other locking functions.
TuneState& Tune()
{
    static TuneState state;
    return state;
}

// An axis index of the record's 66.
bool ValidAxis(int32_t axis)
{
    // Guards each use of a stored axis as an index into the 66-element radius arrays, since
    // setTuneState() accepts a state without checking it.
    return axis >= 0 && axis < 66;
}

// Reads the core radii; the lock is held.
void RefreshCoreLocked(TuneState& state, const fixcoef& rec)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t axis = state.tune_axis[k];
        // The old core radii of a skipped axis stay in the state.
        if (!ValidAxis(axis))
            continue;
        state.tune_core_in[k] = rec.l_in[axis];
        state.tune_core_mid[k] = rec.l_mid[axis];
        state.tune_core_out[k] = rec.l_out[axis];
    }
}

void RefreshView(TView* view)
{
    // A null view, or one that is not refreshable, fails the cast and is left alone.
    if (auto* refreshable = dynamic_cast<TKeyRefreshable*>(view))
        refreshable->Refresh(false);
}

// A value shown by a control of a tool window, redrawn at once.
void ShowControlValue(TView* control, long value)
{
    if (auto* range = dynamic_cast<TRangeControl*>(control))
        range->SetValue(value, true);
    else if (auto* number = dynamic_cast<TNumberText*>(control))
        number->SetValue(value, true);
    else if (auto* popup = dynamic_cast<TPopup*>(control))
        popup->SetValue(value, true);
    else if (auto* box = dynamic_cast<TCheckBox*>(control))
        box->SetValue(value, true);
}

const RGBColor kHighlight { 0, 0, 0 }; // gRGBBlackColor

// The manager takes `key` back, marked reshaped, and the view re-keys.
void PutKeyBack(TShellKeyMgr2* manager, const fixcoef& key, TView* view)
{
    // The record goes in and the mark is set before the refresh, because the view keys again only
    // when it finds the manager reshaped.
    if (manager) {
        manager->SetParameters(key);
        manager->SetReshaped(1);
    }
    RefreshView(view);
}

} // namespace

// ---- Tuning state -------------------------------------------------------------------

TuneState currentTuneState()
{
    // The result is a copy, so callers can loop over the axes and weights without holding the
    // lock.
    const std::lock_guard<std::mutex> hold(TuneLock());
    return Tune();
}

void setTuneState(const TuneState& state)
{
    const std::lock_guard<std::mutex> hold(TuneLock());
    Tune() = state;
}

void registTuneaxis(pixeli* colour, long, long, fixcoef* rec)
{
    if (colour == nullptr || rec == nullptr)
        return;
    int vertices[3] {};
    float weights[3] {};
    // The lookup fills local arrays before the lock is taken, so a colour without a face cannot
    // leave half-written axes behind.
    const int found = getcontrib(colour, vertices, weights, rec);
    const std::lock_guard<std::mutex> hold(TuneLock());
    TuneState& state = Tune();
    if (found == 1 && ValidAxis(vertices[0]) && ValidAxis(vertices[1]) && ValidAxis(vertices[2]))
        for (int k = 0; k < 3; ++k) {
            state.tune_axis[k] = vertices[k];
            state.tune_contrib[k] = weights[k];
        }
    // Runs even when no face was found: the axes kept from before then get their radii from this
    // record.
    RefreshCoreLocked(state, *rec);
}

void refresh_tune_core(fixcoef* rec)
{
    if (rec == nullptr)
        return;
    const std::lock_guard<std::mutex> hold(TuneLock());
    RefreshCoreLocked(Tune(), *rec);
}

// ---- Key manager edits ---------------------------------------------------------------

void TShellKeyMgr2::Reshape(short h, short v, bool fromImage)
{
    Reshape(h, v, fromImage, GetCurrentKeyModifiers());
}

void TShellKeyMgr2::Reshape(short h, short v, bool fromImage, UInt16 modifiers)
{
    if (fromImage) {
        // A point outside the map ends the edit here, before the sample or the reshaped mark
        // changes.
        if (fFGMap == nullptr || h < 0 || v < 0 || h >= fWidth || v >= fHeight)
            return;
        // The map is stored row by row: with a width of 640, the point h = 10, v = 2 is element 2
        // x 640 + 10 = 1290.
        const pixeli& colour = fFGMap[std::size_t(v) * std::size_t(fWidth) + std::size_t(h)];
        // The sample outlives the call. Later edits with fromImage false, and the spill, matte and
        // detail steps, work from it.
        fSample.r = colour.r;
        fSample.g = colour.g;
        fSample.b = colour.b;
    }
    switch (fOperationMode) {
    case 0:
        fEngine.pb_select_bg(&fSample);
        // With Option held, the foreground is also selected, from the histogram of the whole map
        // and not from the sampled pixel.
        if ((modifiers & optionKey) != 0 && fFGMap)
            fEngine.pb_select_fg_histogram(fFGMap, fWidth, fHeight);
        break;
    case 1:
        fEngine.pb_clean_bg(0, 0, 0, 0, 1, 1, &fSample);
        break;
    case 2:
        fEngine.pb_clean_fg(&fSample, 1, 1);
        break;
    case 3: {
        // Registration releases the lock before currentTuneState() takes it again. If the colour
        // has no face, the loop below works on the axes registered earlier.
        registTuneaxis(&fSample, 0, 0, &fParameters);
        const TuneState tune = currentTuneState();
        for (int k = 0; k < 3; ++k) {
            if (!ValidAxis(tune.tune_axis[k]))
                continue;
            float& radius = fParameters.l_out[tune.tune_axis[k]];
            // Each outer radius grows by a tenth of its axis weight: 2.0 with weight 0.5 becomes
            // 2.0 x 1.05 = 2.1. An axis with weight 0 keeps its radius.
            radius = float(double(radius) * (1.0 + double(tune.tune_contrib[k]) * 0.1));
        }
        remove_inconsistence(2, &fParameters);
        break;
    }
    case 4:
        jut_out(&fSample, 1, 1, &fParameters);
        break;
    case 5:
        dnt_mid(&fSample, 1, 1, &fParameters);
        remove_inconsistence(1, &fParameters);
        break;
    case 6:
        // Registers the axes and core radii that the sliders start from, without moving a radius
        // here.
        registTuneaxis(&fSample, 0, 0, &fParameters);
        break;
    default:
        break;
    }
    fReshaped = 1;
}

void TShellKeyMgr2::Reshape(CRect_AC r)
{
    // Only points of the foreground map are sampled: the rectangle is
    // clipped to it (both ends included) before the grid is laid.
    const long left = std::max<long>(r.left, 0);
    const long top = std::max<long>(r.top, 0);
    const long right = std::min<long>(r.right, long(fWidth) - 1);
    const long bottom = std::min<long>(r.bottom, long(fHeight) - 1);
    if (fFGMap == nullptr || right < left || bottom < top)
        return;
    // The step widens both directions alike. Corners (0, 0) and (400, 300) give an area of 120000,
    // so the step is 120000 / 32768 + 1 = 4 and 101 x 76 = 7676 points are sampled. A rectangle
    // one pixel wide has area 0 and is sampled at each pixel.
    const long area = (right - left) * (bottom - top);
    const long step = area > kMaxReshapeSamples ? area / kMaxReshapeSamples + 1 : 1;

    if (gProgressIndicator) {
        gProgressIndicator->Start(step, kChromaKeyingProgressWindow, CStr255_AC("Chroma Keying\xC9"), 0);
        gProgressIndicator->Continue(1);
    }
    // Points are taken column by column, each edit building on the key left by the one before.
    // This overload reads the modifier keys anew for each point, and the last point sampled stays
    // in fSample.
    for (long x = left; x <= right; x += step)
        for (long y = top; y <= bottom; y += step)
            Reshape(short(x), short(y), true);
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

// This and the five steps after it take no colour of their own: they pass on fSample, so their
// effect depends on the point sampled last.
void TShellKeyMgr2::SpillPlus()
{
    fEngine.pb_spill_plus(fSample);
}

void TShellKeyMgr2::SpillMinus()
{
    fEngine.pb_spill_minus(fSample);
}

void TShellKeyMgr2::MattePlus()
{
    fEngine.pb_matte_plus(fSample);
}

void TShellKeyMgr2::MatteMinus()
{
    fEngine.pb_matte_minus(fSample);
}

void TShellKeyMgr2::DetailPlus()
{
    fEngine.pb_detail_plus(fSample);
}

void TShellKeyMgr2::DetailMinus()
{
    fEngine.pb_detail_minus(fSample);
}

namespace {

// One slider: the shell's radii at the tune axes = core + weight x x, none
// at or below 1.0, the shells made consistent after `edited`, into set 0.
void MoveShellAtTuneAxes(float (&radii)[66], const float (TuneState::*core)[3], float x, int edited,
                         fixcoef& parameters, PBSetup& engine)
{
    // The radius is computed from the registered core, not from its current value, so repeated
    // slider moves do not add up. Core 2.0 with weight 0.5 gives 2.75 at x = 1.5; at x = -4 it
    // gives 0 and is raised to 1.0.
    const TuneState tune = currentTuneState();
    for (int k = 0; k < 3; ++k)
        if (ValidAxis(tune.tune_axis[k]))
            radii[tune.tune_axis[k]] = (tune.*core)[k] + tune.tune_contrib[k] * x;
    // Written as a negated comparison so that a NaN radius also becomes 1.0.
    for (int k = 0; k < 3; ++k)
        if (ValidAxis(tune.tune_axis[k]) && !(radii[tune.tune_axis[k]] > 1.0f))
            radii[tune.tune_axis[k]] = 1.0f;
    // The shells are reconciled before the engine receives the record, so it is set from the
    // adjusted radii.
    remove_inconsistence(edited, &parameters);
    engine.set(&parameters);
}

} // namespace

// The three sliders differ only in their shell. Radii, core member and shell number must name the
// same one: 2 outer, 1 middle, 0 inner.
void TShellKeyMgr2::Reshape_for_spill_slider(float x)
{
    MoveShellAtTuneAxes(fParameters.l_out, &TuneState::tune_core_out, x, 2, fParameters, fEngine);
}

void TShellKeyMgr2::Reshape_for_trans_slider(float x)
{
    MoveShellAtTuneAxes(fParameters.l_mid, &TuneState::tune_core_mid, x, 1, fParameters, fEngine);
}

void TShellKeyMgr2::Reshape_for_detail_slider(float x)
{
    MoveShellAtTuneAxes(fParameters.l_in, &TuneState::tune_core_in, x, 0, fParameters, fEngine);
}

// ---- Commands ------------------------------------------------------------------------

TReshapeCommand::TReshapeCommand(long number, TShellKeyMgr2* mgr, TView* context, CLongPoint_AC point,
                                 TView* viewToRefresh)
    : TCommand(CommandNumber(number), context, true, false, nullptr)
    , fView(viewToRefresh)
    , fKeyManager(mgr)
    , fPoint(point)
    , fModifiers(GetCurrentKeyModifiers())
{
    // The undo copy is taken at construction, not in DoIt(), so a key change made between the two
    // would also be undone.
    if (fKeyManager)
        fBefore = *fKeyManager->GetParameters();
}

void TReshapeCommand::DoIt()
{
    if (fKeyManager) {
        // Uses the modifiers saved at the click, since the keys may have been released by the time
        // the command runs.
        fKeyManager->Reshape(ClampToShort(fPoint.h), ClampToShort(fPoint.v), true, fModifiers);
        fAfter = *fKeyManager->GetParameters();
    }
    RefreshView(fView);
}

void TReshapeCommand::UndoIt()
{
    PutKeyBack(fKeyManager, fBefore, fView);
}

void TReshapeCommand::RedoIt()
{
    // Restores the saved result instead of sampling again, so redo does not depend on the
    // manager's present mode or map.
    PutKeyBack(fKeyManager, fAfter, fView);
}

TReshapeRectCommand::TReshapeRectCommand(long number, TShellKeyMgr2* mgr, TView* context, CRect_AC rect,
                                         TView* viewToRefresh)
    : TCommand(CommandNumber(number), context, true, false, nullptr)
    , fRect(rect)
    , fView(viewToRefresh)
    , fKeyManager(mgr)
{
    if (fKeyManager)
        fBefore = *fKeyManager->GetParameters();
}

void TReshapeRectCommand::DoIt()
{
    if (fKeyManager) {
        fKeyManager->Reshape(fRect);
        fAfter = *fKeyManager->GetParameters();
    }
    RefreshView(fView);
}

void TReshapeRectCommand::UndoIt()
{
    PutKeyBack(fKeyManager, fBefore, fView);
}

void TReshapeRectCommand::RedoIt()
{
    PutKeyBack(fKeyManager, fAfter, fView);
}

TLoadDefaultCommand::TLoadDefaultCommand(long number, TShellKeyMgr2* mgr, TView* context, TView* viewToRefresh)
    : TCommand(CommandNumber(number), context, true, false, nullptr)
    , fView(viewToRefresh)
    , fKeyManager(mgr)
{
    if (fKeyManager)
        fBefore = *fKeyManager->GetParameters();
}

// A closed window or a missing control is skipped. The defocus control goes through
// ShowControlValue(), which accepts several control types.
void ShowDefocusValuesInToolWindows()
{
    for (OSType id : { MakeOSType("ckto"), MakeOSType("natw") }) {
        TWindow* window = FindWindowWithIdentifier(id);
        if (window == nullptr)
            continue;
        if (auto* shrink = dynamic_cast<TFloatText*>(window->FindSubView(MakeOSType("shri"))))
            shrink->SetValue(double(gShrinkValue), true);
        if (auto* inward = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("inwa"))))
            inward->SetState(gInwardFlag != 0, true);
        ShowControlValue(window->FindSubView(MakeOSType("defo")), gDefocusValue);
    }
}

namespace {
// The calls start out null, so each is tested before use.
KeyedNodeCalls gKeyedNodeCalls;
} // namespace

void setKeyedNodeCalls(const KeyedNodeCalls& calls) { gKeyedNodeCalls = calls; }
const KeyedNodeCalls& getKeyedNodeCalls() { return gKeyedNodeCalls; }

void GiveDefocusValuesToToolWindows(TView* node, bool exclusion)
{
    if (node)
        for (OSType id : { MakeOSType("ckto"), MakeOSType("natw") }) {
            // The node is updated once per open window, so with both open it receives the same
            // values twice, and with neither open it receives none.
            if (!FindWindowWithIdentifier(id))
                continue;
            if (gKeyedNodeCalls.setDefocus)
                gKeyedNodeCalls.setDefocus(node, gDefocusValue, gInwardFlag, gShrinkValue);
            if (exclusion && gKeyedNodeCalls.setExclusion)
                gKeyedNodeCalls.setExclusion(node, gExclusionMaskRect);
        }
    ShowDefocusValuesInToolWindows();
}

void TLoadDefaultCommand::DoIt()
{
    fixcoef stored {};
    const bool found = getDefaultChromaKeySettings(&stored);
    if (fKeyManager) {
        if (found)
            fKeyManager->SetParameters(stored);
        // The defocus values reach the manager even when no stored key was found and the present
        // key stays.
        fKeyManager->SetDefocusValues(gDefocusValue, gInwardFlag, gShrinkValue);
    }

    // A panel that edits a node of the page: the node follows.
    auto* keyView = dynamic_cast<TChromaKeyView*>(fView);
    TView* node = keyView ? keyView->GetNodeView() : nullptr;
    GiveDefocusValuesToToolWindows(node, false);
    if (node && gKeyedNodeCalls.takeDefaultMasks)
        gKeyedNodeCalls.takeDefaultMasks(node);

    // Set even without a stored key, so the refresh below keys again with the new defocus values.
    if (fKeyManager)
        fKeyManager->SetReshaped(1);
    RefreshView(fView);
}

void TLoadDefaultCommand::UndoIt()
{
    PutKeyBack(fKeyManager, fBefore, fView);
}

void TLoadDefaultCommand::RedoIt()
{
    // Loads again instead of restoring a copy, so redo takes the default stored at that moment and
    // repeats the node and window updates.
    DoIt();
}

// ---- Tracker -------------------------------------------------------------------------

TReshapeTracker::TReshapeTracker(long number, TShellKeyMgr2* mgr, TView* view, CLongPoint_AC point,
                                 TView* viewToRefresh, float scale)
    : TTracker(CommandNumber(number), view, false, false, nullptr, view, nullptr, point)
    , fTrackedView(view)
    , fRubberBand(point.h, point.v, point.h, point.v)
    , fLastTick(TickCount())
    , fViewToRefresh(viewToRefresh)
    , fKeyManager(mgr)
    , fStart(point)
    , fScale(scale > 0.0f ? scale : 1.0f)
{
    // The framework's cycle takes the band away (exclusive-or) before each
    // move and at the release, so the picture underneath is left as it was.
    SetFeedbackCycle(true);
}

TTracker* TReshapeTracker::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC&,
                                      CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (phase == trackPress)
        fMoved = false;
    else if (phase == trackMove && mouseDidMove) {
        // Stays false until the mouse really moves, which keeps a plain click from drawing a
        // frame.
        fMoved = true;
        // Sorting the corners keeps the band upright in any drag direction: from (50, 40) to (20,
        // 70) it becomes left 20, top 40, right 50, bottom 70.
        fRubberBand = CLongRect_AC(std::min(anchorPoint.h, nextPoint.h), std::min(anchorPoint.v, nextPoint.v),
                                   std::max(anchorPoint.h, nextPoint.h), std::max(anchorPoint.v, nextPoint.v));
    }
    return this;
}

// Changes the pen pattern and the fore colour of the current port; the caller saves and restores
// the pen state around it.
void TReshapeTracker::FrameBand(const Pattern& pattern) const
{
    PenPat(&pattern);
    RGBForeColor(&kHighlight);
    const Rect r = fRubberBand.ToRect();
    FrameRect(&r);
}

void TReshapeTracker::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                                    bool mouseDidMove, bool turnItOn)
{
    if (!fMoved)
        return;
    PenState saved;
    GetPenState(&saved);
    if (mouseDidMove) {
        FrameBand(gSelectionAnts);
        fLastTick = TickCount();
    } else if (turnItOn && TickCount() - fLastTick > 4) {
        // The walking pattern over the frame moves its ants one step on.
        RotateAnts();
        FrameBand(gWalkSelectionAnts);
        fLastTick = TickCount();
    }
    // The saved pen comes back first, then its pattern is replaced, so the pattern ends up black
    // whatever it was before.
    SetPenState(&saved);
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
}

CRect_AC TReshapeTracker::ImageRect() const
{
    // At a scale of 2.0 a view coordinate of 100 becomes image coordinate 50. The constructor
    // replaces a scale that is not positive by 1.0, so the division never meets zero.
    const auto scaled = [this](SInt32 value) { return ClampToShort(double(value) / double(fScale)); };
    return CRect_AC(scaled(fRubberBand.left), scaled(fRubberBand.top), scaled(fRubberBand.right),
                    scaled(fRubberBand.bottom));
}

void TReshapeTracker::DoIt()
{
    // Tracking has to finish first, because the band is read only afterwards. Without a move the
    // band is still the starting point, and the posted command samples a single pixel.
    TTracker::DoIt();
    if (gApplication)
        gApplication->PostCommand(
            new TReshapeRectCommand(cReshapeRectCommand, fKeyManager, fTrackedView, ImageRect(), fViewToRefresh));
}
