#pragma once
// The interactive chroma-key editor's view. It shows a foreground shot
// before a green or blue backing ('fgim'), a background ('bgim') and what
// its key manager makes of them ('comp': the composite or the matte, zoomed
// by powers of two from 0.25 to 16). The operation mode (radios 'rad1' to
// 'rad4' in 'clu1') says what a click on the pictures does to the key:
// select the backing colour, clean the background or the foreground by
// dragging a rectangle, or fine-tune; the display mode ('rada', 'radb' in
// 'clu2') shows the composite or the matte. Clicks become undoable reshape
// commands (KeyReshaping.h). Its buttons load the pictures ('butf', 'butb';
// a background is scaled to the foreground's size), store or load the
// default key ('dflt', 'lddf'), edit the matte defocus values ('test'),
// write and read key-parameter files ('wrky', 'wrk2', 'rdky') and draw the
// junk-mask rectangle that keeps the photograph inside it ('rdrw'). The
// sub-views are optional; a missing one is skipped. The pictures are built
// disabled so that their clicks reach this view.
//
// The view owns its three worlds and its key manager. Main thread only.

#include "chromakey/KeyReshaping.h"

#include "base/CStr255_AC.h"
#include "framework/View.h"
#include "graphics/QDTypes.h"

#include <functional>
#include <vector>

class TApplication;
class TBehavior;
class TFile;
class TShellKeyMgr2;

// The junk-mask rectangle drawn with the exclusion-rectangle command (image
// pixels of the composite; empty: none), and the composite's size (h width,
// v height) when it was drawn.
extern CRect_AC gJunkMaskRect;
extern CPoint_AC gForeGroundSize;

// The view resource of the matte defocus settings dialog.
inline constexpr short kDefocusSettingsView = 2148;
// The prompt of the key-file dialogs.
inline constexpr const char* kSaveKeyParameterPrompt = "Save Key Parameter";
// The close command the view posts for its window ('okay'), and the one
// the chroma-key windows post (OK, Cancel, after the exclusion rectangle).
inline constexpr CommandNumber kCloseChromaKeyViewCommand = 0;
inline constexpr CommandNumber kCloseChromaKeyWindowCommand = 20;

// What a key-parameter file held, read item by item from its start: each
// value only when the file holds it whole.
struct KeyParameterFileContents {
    fixcoef key {};
    bool hasInward { false };
    SInt16 inward { 0 };
    bool hasDefocus { false };
    SInt16 defocus { 0 };
    bool hasShrink { false };
    float shrink { 0.0f };
    bool hasExclusion { false };
    tJunkMaskStructure exclusion {};
    // The file is longer than the key record alone.
    bool hasMatteValues { false };
};
// The contents of `length` bytes of a key-parameter file (big-endian). False
// when they hold no whole key record, or one whose backing colour or shell
// radii are not finite numbers.
bool ParseKeyParameterFile(const unsigned char* bytes, long length, KeyParameterFileContents& out);

// The string list of the mode labels and balloon help: items 1-4 the
// operation modes 0-3, items 5 and 6 the display modes 0 and 1.
inline constexpr short kChromaKeyModeStrings = 4116;
// What a mode without a label shows.
inline constexpr const char* kUnknownModeLabel = "Unknown?";
// The balloon placement of the view's labels.
inline constexpr short kChromaKeyBalloonStyle = 9;

// Makes the hover label of a control (the application registers its icon
// balloon behaviour); without it the view shows no labels.
using ChromaKeyBalloonMaker = std::function<TBehavior*(TView* view, short listID, short item, short style)>;
void setChromaKeyBalloonMaker(ChromaKeyBalloonMaker maker);

class TChromaKeyView : public TView, public TKeyRefreshable {
public:
    TChromaKeyView() = default;
    // The settings only: no worlds, no manager, no labels.
    TChromaKeyView(const TChromaKeyView& other);
    ~TChromaKeyView() override;
    TChromaKeyView* Clone() const override { return new TChromaKeyView(*this); }

    // Makes the key manager, shows the view, installs the labels and
    // starts in backing selection showing the composite.
    void DoPostCreate(TDocument* itsDocument) override;

    // The view takes `world` (and disposes of it); `hadOne`: the view had
    // that image before. A first pair initialises the manager; a later
    // image of the same size is converted into its maps, one of another
    // size initialises the manager and the composite anew.
    void SetFGImagePtr(GWorldPtr world, bool hadOne);
    void SetBGImagePtr(GWorldPtr world, bool hadOne);

    // Mode setting: the manager and the controls; SetOperationMode and
    // SetDisplayMode set the controls only.
    void SetModes(short operationMode);
    void InitializeModes();
    void SwitchDisplayMode(short mode);
    void SetOperationMode(short mode);
    void SetDisplayMode(short mode);

    // Re-keys when the manager is reshaped and redraws 'comp'.
    void Refresh(bool all) override;

    // Whether `click` (this view's coordinates) lies in sub-view `id`;
    // `out` the point in the sub-view's coordinates (through a 'scrl'
    // scroller: in the scroller's scrolled coordinates).
    bool PointInSubView(TView* view, CLongPoint_AC click, IDType id, CLongPoint_AC& out);
    bool PointInSubView2(TView* view, CLongPoint_AC click, IDType id, CLongPoint_AC& out);

    // Opens the colour tuning window in front (made from its view resource
    // when none is open) and tunes it on `sample` (0..255 a channel), taken
    // at image pixel `point`.
    void GotoFineTuneMode(const pixeli* sample, CLongPoint_AC point);

    void AddABehavior(IDType id, short listID, short item);
    void InitializeBalloonBehavior();

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // 'fgim' and 'bgim' show the view's own images, drawn whole and not
    // owned by them (the zoomed editing window's work images).
    void ShowOwnImages();
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    TShellKeyMgr2* GetKeyManager() const { return fKeyManager; }
    GWorldPtr GetForeground() const { return fForeground; }
    GWorldPtr GetBackground() const { return fBackground; }
    GWorldPtr GetComposite() const { return fComposite; }
    float GetZoom() const { return fZoom; }
    TView* GetNodeView() const { return fNodeView; }
    void SetNodeView(TView* view) { fNodeView = view; }
    const std::vector<TBehavior*>& GetBalloons() const { return fBalloons; }

protected:
    // A panel that works on the worlds and manager of someone else: they
    // are taken, and released again before the view goes, never disposed.
    void BindWorkingEnvironment(TShellKeyMgr2* manager, GWorldPtr foreground, GWorldPtr background,
                                GWorldPtr composite, TView* node)
    {
        fKeyManager = manager;
        fForeground = foreground;
        fBackground = background;
        fComposite = composite;
        fNodeView = node;
    }
    void ReleaseWorkingEnvironment()
    {
        fForeground = nullptr;
        fBackground = nullptr;
        fComposite = nullptr;
        fKeyManager = nullptr;
    }

private:
    // The label of an operation or display mode.
    static CStr255_AC ModeLabel(short item);
    void ShowText(IDType id, const CStr255_AC& text) const;
    void ShowNumber(IDType id, long value) const;
    // The cluster's choice and radio `choice` on, its 'text' the label.
    void ShowChoice(IDType clusterID, IDType choice, const CStr255_AC& label) const;
    void Zoom();
    // The commands of the buttons (ChromaKeyViewCommands.cpp).
    void LoadImage(bool foreground);
    bool CheckImages() const;
    void StoreAsDefault();
    void EditDefocusSettings();
    void SaveKey(bool asText);
    void ReadKey();
    void DrawJunkRectangle();
    // The junk mask into the foreground's alpha (255 inside, 0 outside) and
    // the manager's maps.
    void ApplyJunkMask(const CRect_AC& rect);
    void PostCloseOfWindow(CommandNumber number);
    // Whether (h, v) is a pixel of both images.
    bool InsideImages(const CLongPoint_AC& q) const;
    // Gives `world` to the manager's maps: converted when it has the maps'
    // size, else the manager (and for the foreground the composite) made
    // anew.
    void TakeImage(bool foreground, bool hadOne);
    void RemoveBalloons();

    GWorldPtr fForeground { nullptr };
    GWorldPtr fBackground { nullptr };
    GWorldPtr fComposite { nullptr };
    TShellKeyMgr2* fKeyManager { nullptr };
    TView* fNodeView { nullptr };
    float fZoom { 1.0f };
    std::vector<TBehavior*> fBalloons;
    // The application the balloons were given to (it owns them while it lives).
    TApplication* fBalloonOwner { nullptr };
};

void RegisterChromaKeyViewClasses();
