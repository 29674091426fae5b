#pragma once
// The key manager of one image: it turns a foreground (the photograph taken
// before the backing) and a background world into the keying engine's 16-bit
// maps, holds the key and the matte post-processing values, runs one keying
// pass through the engine wrapper PBSetup when the key changed, and writes
// the composite or the matte back into an output world.
//
// Worlds are 32-bit offscreens (alpha, red, green, blue bytes per pixel); a
// map holds the same pixel as byte x 256 per channel. The manager takes its
// size from the foreground world and refuses a background of another size;
// a conversion converts only a world of its map's size. Every map is owned
// by the manager; the worlds are the caller's (but see InitializeNew).
//
// Memory: the foreground and keyed maps take 8 bytes a pixel, the background
// is kept as the world's own 4 bytes a pixel (every map value is a byte x
// 256, so nothing is lost), and the exclusion-mask map (8 bytes) exists only
// while the image has an exclusion mask. The composite and the matte are made
// from the keyed map and the background a few rows at a time as the output
// world is filled, so a display mode or the final composite still needs no
// new keying pass. 20 bytes a pixel in all: a 60 MP picture with its three
// worlds keys within 2 GB. The maps are allocated uncleared, in huge pages
// where the system gives them, and cleared or filled in bands on the worker
// pool, so that their pages are first touched on every core rather than
// zeroed once more on the main thread.
//
// Results are 16-bit: 0 success, -1 failure, -2 a required world missing.
// Main thread only: a manager's calls run synchronously; the conversions, the
// clearing and the output's composite run in bands of rows on the worker
// pool and are done when the call returns.

#include "chromakey/ChromaKeySettings.h"

#include "keyer/KeyCoef.h"
#include "keyer/MatteFilters.h"

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <functional>
#include <vector>

// The list of the offscreen messages (entry 1 map missing, 2 world missing,
// 16 size mismatch).
inline constexpr short kKeyMapMessages = 4101;
inline constexpr short kKeyMapMissing = 1;
inline constexpr short kKeyWorldMissing = 2;
inline constexpr short kKeyWorldSizeMismatch = 16;

// The largest side of a keyed image.
inline constexpr int kMaxKeyImageSide = 32767;

// Whether DisplayImage softens the matte at all (initially true; the colour
// tuning window turns it off while it shows the raw key).
extern bool gUseDefocus;

// What the manager asks of the layers above it: whether the current input
// handler shows a print preview, and drawing a world turned by `angle`
// degrees centred on `box` of another (the layout's rotated drawing).
struct KeyManagerSources {
    std::function<bool()> isPrintPreview;
    std::function<void(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short ignored)>
        drawRotatedGWorld;
};
void setKeyManagerSources(KeyManagerSources sources);
// False when no source is set.
bool keyingInPrintPreview();

// The engine wrapper: the matte post-processing values, the pass margins and
// three coefficient sets. Set 0 is the key every pass uses; sets 1 and 2
// follow set 0's shell edits and take part in no pass.
class PBSetup {
public:
    PBSetup();

    void pb_init();
    void pb_init(fixcoef* set);

    // Copy a record into set 0, or out of it.
    void set(const fixcoef* record);
    void get(fixcoef* record) const;

    // Replacement colour on set 0's flag (0 none, 1 fixed, 2 the keyer's
    // own; anything else changes nothing); sets 1 and 2 take set 0's flag.
    void pb_spillproc(int mode);
    // The external-mask mode (1 on, anything else off), likewise.
    void extmsk(int on);
    void defocus(int value) { fDefocus = value; }
    void inward_flag(int value) { fInward = value; }
    void shrink_val(float value) { fShrink = value; }

    // One keying pass, step by step.
    void translate_begin();
    void pixelproc(const pixeli* fg, pixeli* out, const pixeli* bg, const pixeli* mask, int width, int height);
    void maskpp(pixeli* map, int width, int height);
    void composite(const pixeli* keyed, const pixeli* bg, pixeli* comp, pixeli* matte, int width, int height) const;
    void translate_finish();

    // Shell edits from sampled colours.
    void pb_select_bg(const pixeli* colour);
    void pb_select_fg_histogram(pixeli* image, int width, int height);
    // A dragged rectangle of (x1 - x0 + 1) x (y1 - y0 + 1) samples; e and f
    // are not used.
    void pb_clean_bg(int x0, int y0, int x1, int y1, int e, int f, pixeli* samples);
    void pb_clean_fg(pixeli* samples, int a, int b);
    void pb_spill_minus(pixeli colour);
    void pb_spill_plus(pixeli colour);
    void pb_matte_minus(pixeli colour);
    void pb_matte_plus(pixeli colour);
    void pb_detail_minus(pixeli colour);
    void pb_detail_plus(pixeli colour);

    // Read access for the manager and tests.
    const fixcoef& Set(int index) const { return fSets[index]; }
    int Defocus() const { return fDefocus; }
    int Inward() const { return fInward; }
    float Shrink() const { return fShrink; }
    // Keying passes begun by this wrapper.
    long PassCount() const { return fPassCount; }

private:
    // The record's flag word onto sets 1 and 2.
    void shareFlag();

    int fDefocus { 0 };
    float fShrink { 0.0f };
    int fInward { 0 };
    keymargins fMargins { 0, 0, 0, 0 };
    // Mask-shape areas of set 0. The record's mask-shape slots are 32-bit
    // and never read by the engine, so they stay 0 rather than holding the
    // areas' addresses.
    unsigned char fMaskShapes[400] {};
    int fMaskShapeCount { 0 };
    unsigned char fMaskShapes2[400] {};
    int fMaskShapeCount2 { 0 };
    fixcoef fSets[3] {};
    long fPassCount { 0 };
};

// The base manager: size, maps, worlds, modes and the conversions.
class TShellKeyMgr {
public:
    TShellKeyMgr() = default;
    virtual ~TShellKeyMgr();
    TShellKeyMgr(const TShellKeyMgr&) = delete;
    TShellKeyMgr& operator=(const TShellKeyMgr&) = delete;

    void SetFGGWorldPtr(GWorldPtr world) { fFGWorld = world; }
    void SetBGGWorldPtr(GWorldPtr world) { fBGWorld = world; }
    void SetOutGWorldPtr(GWorldPtr world) { fOutWorld = world; }
    GWorldPtr GetFGGWorldPtr() const { return fFGWorld; }
    GWorldPtr GetBGGWorldPtr() const { return fBGWorld; }
    GWorldPtr GetOutGWorldPtr() const { return fOutWorld; }

    // A negative value becomes 0.
    void SetImageSizeX(short width) { fWidth = width < 0 ? short(0) : width; }
    void SetImageSizeY(short height) { fHeight = height < 0 ? short(0) : height; }
    short GetImageSizeX() const { return fWidth; }
    short GetImageSizeY() const { return fHeight; }

    void SetOperationMode(short mode) { fOperationMode = mode; }
    short GetOperationMode() const { return fOperationMode; }
    void SetDisplayMode(short mode) { fDisplayMode = mode; }
    short GetDisplayMode() const { return fDisplayMode; }
    void SetReshaped(short reshaped) { fReshaped = reshaped; }
    short GetReshaped() const { return fReshaped; }

    // The foreground, background and keyed maps for width x height; false
    // (nothing allocated) for 0.
    virtual bool AllocateMemory();
    virtual bool AllocateMemory1(); // the foreground map
    virtual bool AllocateMemory2(); // the background map
    // The keyed map (cleared); true when it exists.
    virtual bool AllocateMemory3();
    virtual void CleanMemory();

    // A new image pair from the foreground and background worlds, keeping
    // the worlds: 0, -2 without either world, -1 when the background's size
    // differs from the foreground's, a side exceeds 32,767 (both leave the
    // manager unchanged) or a conversion failed.
    short Initialize();
    // The same for one-shot managers, which CONSUME the two worlds: every map
    // is allocated and both worlds converted first; only then are both worlds
    // disposed of and the manager's pointers cleared. On any failure (-1, -2)
    // both worlds stay the caller's, intact.
    short InitializeNew();

    // A whole world (its port rectangle) to or from a map of the manager's
    // size: 0, or -1 for a missing world or map (list 4101 entry 2 or 1), a
    // world of another size (entry 16) or pixels that cannot be had.
    short ConvertGWorldToPIXELMap(GWorldPtr world, pixeli* map);
    short ConvertPIXELMapToGWorld(GWorldPtr world, const pixeli* map);
    short ConvertFGGWorldToPIXELMap() { return ConvertGWorldToPIXELMap(fFGWorld, fFGMap); }
    // The background world's pixels as they stand into the background map.
    short ConvertBGGWorldToPIXELMap();

    // R, G, B (0..255) of the pixel at column h, row v of the world's port
    // rectangle into `out` (alpha untouched): 0, or -1 for a missing world,
    // a point outside the rectangle or pixels that cannot be had.
    short GetPixelValueFromGWorld(GWorldPtr world, short h, short v, pixeli* out);

    std::size_t GetPixelCount() const { return fPixelCount; }
    const pixeli* GetFGMap() const { return fFGMap; }
    // The background map: alpha, red, green, blue bytes a pixel, as the world.
    const unsigned char* GetBGMap() const { return fBGMap; }
    // Pixel `index` of the background map as a map pixel (byte x 256).
    pixeli GetBGPixel(std::size_t index) const;
    const pixeli* GetKeyedMap() const { return fKeyedMap; }
    // The bytes the manager's maps hold now.
    virtual std::size_t MapBytes() const;

protected:
    // Width x height (also into the pixel count).
    std::size_t computePixelCount();
    // A map of the pixel count, or null: cleared in bands on the worker pool,
    // or left as it comes when the caller fills every pixel (`cleared` false).
    pixeli* newMap(bool cleared) const;
    // The background map (4 bytes a pixel), uncleared, or null.
    unsigned char* newBackgroundMap() const;
    void clearMap(pixeli* map) const;
    static void releaseMap(pixeli*& map);
    static void releaseMap(unsigned char*& map);

    fixcoef fParameters {};
    short fWidth { 0 };
    short fHeight { 0 };
    std::size_t fPixelCount { 0 };
    pixeli* fFGMap { nullptr };
    unsigned char* fBGMap { nullptr };
    pixeli* fKeyedMap { nullptr };
    GWorldPtr fFGWorld { nullptr };
    GWorldPtr fBGWorld { nullptr };
    GWorldPtr fOutWorld { nullptr };
    short fDisplayMode { 0 };
    short fReshaped { 0 };
    short fOperationMode { 0 };

private:
    // The checks shared by both initialisations: -2, -1 or 0 with the
    // foreground's size in width and height.
    short checkWorlds(int& width, int& height) const;
    void beginNewImage(int width, int height);
};

// The manager every caller makes.
class TShellKeyMgr2 : public TShellKeyMgr {
public:
    TShellKeyMgr2();
    ~TShellKeyMgr2() override;

    // The base's maps; an exclusion-mask map of an earlier image is
    // released (SetDoExclusionMask makes one when the image has a mask).
    // Nothing for a pixel count of 0.
    bool AllocateMemory() override;
    // The keyed map likewise; true when it exists.
    bool AllocateMemory3() override;
    void CleanMemory() override;
    std::size_t MapBytes() const override;

    // Into the parameters and set 0.
    void SetParameters(fixcoef record);
    // Set 0 into the parameters; valid while the manager lives.
    fixcoef* GetParameters();

    void SetDefocusValues(short defocus, short inward, float shrink);
    void GetDefocusValues(short* defocus, short* inward, float* shrink) const;
    // Into the process-wide gDefocusValue, gInwardFlag and gShrinkValue.
    void GetDefocusValues() const;

    // Never below 0.5.
    void SetScalingFactor(float factor) { fScalingFactor = factor < 0.5f ? 0.5f : factor; }
    float GetScalingFactor() const { return fScalingFactor; }

    void SetDoExternalMask(short on) { fDoExternalMask = on; }
    short GetDoExternalMask() const { return fDoExternalMask; }
    // Nothing to redo: the junk mask travels in the foreground's alpha.
    bool RedoExternalMask(CRect_AC, bool) { return true; }

    // The image's exclusion mask ('Pref' 5012), drawn at `maskScale` to the
    // size of `source`, its `sourceRect` placed at `destRect` of a world of
    // the output's size (destRect moved to the origin unless
    // `keepPlacement`) and turned by `rotation` degrees, into the
    // exclusion-mask map (made, cleared, when there is none). An image
    // without one releases the map.
    void SetDoExclusionMask(FSSpec image, GWorldPtr source, CRect_AC sourceRect, CRect_AC destRect, short rotation,
                            bool keepPlacement, float maskScale);
    short GetDoExclusionMask() const { return fDoExclusionMask; }
    tJunkMaskStructure GetExclusionMask() const { return fExclusionMask; }

    // Runs a keying pass when reshaped, then shows the composite (display
    // mode 0) or the matte in the output world.
    void DisplayImage();

    // Shaping the key by pointing (KeyReshaping.cpp). One colour by the
    // operation mode: fromImage takes the sample's colour from the
    // foreground map at (h, v) first; a point outside the map samples
    // nothing and changes nothing. Marks the manager reshaped.
    virtual void Reshape(short h, short v, bool fromImage);
    // The same edit as the keys `modifiers` held (a click's own, kept by its
    // command): with Option, the first mode also takes the foreground's
    // colours in.
    void Reshape(short h, short v, bool fromImage, UInt16 modifiers);
    // Every point of `r` (both ends included, x outer, y inner) inside the
    // foreground map, thinned to about 32,768 points, each one edit.
    void Reshape(CRect_AC r);
    // One shell nudged at the last sample; the caller marks the manager
    // reshaped.
    void SpillPlus();
    void SpillMinus();
    void MattePlus();
    void MatteMinus();
    void DetailPlus();
    void DetailMinus();
    // The outer, middle or inner shell at the tuned axes moved by `x` from
    // the radii registered with them, into the parameters and set 0 (not
    // marked reshaped).
    void Reshape_for_spill_slider(float x);
    void Reshape_for_trans_slider(float x);
    void Reshape_for_detail_slider(float x);

    const PBSetup& Engine() const { return fEngine; }
    PBSetup& Engine() { return fEngine; }
    // Null while the image has no exclusion mask.
    const pixeli* GetExclusionMap() const { return fExclusionMap; }
    // The composite (display mode 0) or the matte (any other) of the last
    // pass as a whole map, as the output world is filled from it; empty
    // before a pass. For tests and tools: the manager itself keeps neither.
    std::vector<pixeli> ShownMap() const;
    pixeli* GetSample() { return &fSample; }

protected:
    PBSetup fEngine;
    pixeli fSample {};
    pixeli* fExclusionMap { nullptr };
    short fDoExternalMask { 0 };
    short fDoExclusionMask { 0 };
    float fScalingFactor { 1.0f };
    short fDefocus { 0 };
    short fInward { 0 };
    float fShrink { 0.0f };
    tJunkMaskStructure fExclusionMask {};

private:
    void runKeyingPass();
    void fillOutputWorld();
    // Rows first ... last - 1 of what the output shows. `work` holds
    // `parts` runs of width x (last - first) pixels (4 with the final
    // composite, else 3); returns the run that holds the rows.
    const pixeli* shownRows(long first, long last, pixeli* work, int parts) const;
    // Calls show(first, last, rows) for runs of rows covering the image, in
    // bands on the worker pool; false when its work rows cannot be had.
    template <class Show>
    bool forShownRows(const Show& show) const;
};
