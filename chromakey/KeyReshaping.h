#pragma once
// Shaping a key by pointing, and undoing it. A click samples one pixel of
// the foreground (TReshapeCommand), a dragged rectangle a grid of pixels
// (TReshapeTracker, which makes a TReshapeRectCommand at the release), and
// loading the default key replaces the whole key (TLoadDefaultCommand). Each
// command keeps copies of the coefficient record, so the framework's Undo
// and Redo put the key back; none of them changes a document.
//
// The colour-tuning sliders work from one process-wide tuning state: the
// three axes of the shell face a tuned colour looks through, their weights,
// and the radii of the three shells there when the axes were registered.
// It is guarded by a lock; the commands, the trackers and the managers they
// edit belong to the main thread.

#include "chromakey/ShellKeyMgr.h"

#include "framework/Command.h"
#include "framework/Tracker.h"

#include <cstdint>

class TView;

inline constexpr CommandNumber cReshapeCommand = 4444;
inline constexpr CommandNumber cReshapeRectCommand = 4445;
inline constexpr CommandNumber cLoadDefaultCommand = 4446;
// The progress window of a rectangle edit.
inline constexpr short kChromaKeyingProgressWindow = 9003;
// A rectangle edit samples at most about this many points.
inline constexpr long kMaxReshapeSamples = 0x8000;

// The tuning state (axis indices 0..65).
struct TuneState {
    int32_t tune_axis[3] {};
    float tune_contrib[3] {};
    float tune_core_in[3] {};
    float tune_core_mid[3] {};
    float tune_core_out[3] {};
};

// A copy of the tuning state now.
TuneState currentTuneState();
// Sets the whole tuning state (tests, and a caller that restores it).
void setTuneState(const TuneState& state);

// The tune axes and weights of `colour` in `rec`, then the core radii from
// `rec`. When no face holds the colour (too close to the backing colour)
// the axes and weights stay as they were. The two numbers are not used.
void registTuneaxis(pixeli* colour, long, long, fixcoef* rec);
// The core radii of the three shells at the tune axes, from `rec`.
void refresh_tune_core(fixcoef* rec);

// What the commands refresh after an edit: a view that shows a key
// manager's output (Refresh(false) re-keys when the manager is reshaped).
class TKeyRefreshable {
public:
    virtual ~TKeyRefreshable() = default;
    virtual void Refresh(bool all) = 0;
};

// A click edit at one image pixel (v, h), as the keys held at the click
// say; Redo gives back the key the edit made.
class TReshapeCommand : public TCommand {
public:
    TReshapeCommand(long number, TShellKeyMgr2* mgr, TView* context, CLongPoint_AC point, TView* viewToRefresh);
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

    CLongPoint_AC GetPoint() const { return fPoint; }

private:
    TView* fView { nullptr };
    TShellKeyMgr2* fKeyManager { nullptr };
    CLongPoint_AC fPoint;
    UInt16 fModifiers { 0 }; // the keys held at the click
    fixcoef fBefore {};
    fixcoef fAfter {};
};

// A rectangle edit (image pixels); Redo restores the record it made
// without sampling again.
class TReshapeRectCommand : public TCommand {
public:
    TReshapeRectCommand(long number, TShellKeyMgr2* mgr, TView* context, CRect_AC rect, TView* viewToRefresh);
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

    CRect_AC GetRect() const { return fRect; }

private:
    CRect_AC fRect;
    TView* fView { nullptr };
    TShellKeyMgr2* fKeyManager { nullptr };
    fixcoef fBefore {};
    fixcoef fAfter {};
};

// Shows the process-wide shrink, inward flag and defocus in the open
// chroma-key tool windows ('ckto', 'natw': 'shri', 'inwa', 'defo').
void ShowDefocusValuesInToolWindows();

// What the key commands ask of the drop view's image node that a chroma-key
// panel edits (its GetNodeView). The drop view registers them; without
// them the node is left alone.
struct KeyedNodeCalls {
    void (*setDefocus)(TView* node, short defocus, short inward, float shrink) = nullptr;
    void (*setExclusion)(TView* node, const tJunkMaskStructure& shape) = nullptr;
    // The default masks into the node's image and the node rebuilt;
    // nothing for a node without an image.
    void (*takeDefaultMasks)(TView* node) = nullptr;
};
void setKeyedNodeCalls(const KeyedNodeCalls& calls);
const KeyedNodeCalls& getKeyedNodeCalls();
// The open tool windows' node (when `node` is set) takes the process-wide
// defocus values, and with `exclusion` the process-wide exclusion shape;
// then the windows show the values.
void GiveDefocusValuesToToolWindows(TView* node, bool exclusion);

// Loads the stored default key into the manager with the default's matte
// values, and shows those values in the open chroma-key tool windows
// ('ckto', 'natw'). Undo restores the key only.
class TLoadDefaultCommand : public TCommand {
public:
    TLoadDefaultCommand(long number, TShellKeyMgr2* mgr, TView* context, TView* viewToRefresh);
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

private:
    TView* fView { nullptr };
    TShellKeyMgr2* fKeyManager { nullptr };
    fixcoef fBefore {};
};

// Drags a rubber band (marching ants) in `view`; at the release the band,
// divided by `scale` (view pixels per image pixel), becomes a posted
// TReshapeRectCommand. The mouse is not confined: the manager clips.
class TReshapeTracker : public TTracker {
public:
    TReshapeTracker(long number, TShellKeyMgr2* mgr, TView* view, CLongPoint_AC point, TView* viewToRefresh,
                    float scale);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // Tracks, then posts the rectangle command.
    void DoIt() override;

    CLongRect_AC GetRubberBand() const { return fRubberBand; }
    // The band in image pixels.
    CRect_AC ImageRect() const;

private:
    void FrameBand(const Pattern& pattern) const;

    TView* fTrackedView { nullptr };
    CLongRect_AC fRubberBand;
    bool fMoved { false };
    UInt32 fLastTick { 0 };
    TView* fViewToRefresh { nullptr };
    TShellKeyMgr2* fKeyManager { nullptr };
    CLongPoint_AC fStart;
    float fScale { 1.0f };
};
