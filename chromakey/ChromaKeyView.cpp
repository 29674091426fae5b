/*
 * Runs the chroma-key view: it holds the foreground, background and composite worlds, hands them
 * to the key manager, and turns clicks and buttons into mode changes, redraws and commands.
 * LoadImage brings both images to one size, the two setters pass the worlds on, and TakeImage
 * converts one image or restarts the manager once both exist. The view owns the worlds and the
 * manager. 'comp' borrows the composite, while the other two pictures own copies until
 * ShowOwnImages lends them the real worlds, so borrowers must let go before a world is disposed
 * of.
 */
#include "chromakey/ChromaKeyView.h"

#include "chromakey/ChromaKeyWindows.h"
#include "chromakey/ColorTuning.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/Messages.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Behavior.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <string>

namespace {

// Made at the first call, so it can be used at any point of start-up. It holds no function until
// setChromaKeyBalloonMaker is called, and AddABehavior then makes no balloons.
ChromaKeyBalloonMaker& BalloonMaker()
{
    static ChromaKeyBalloonMaker maker;
    return maker;
}

constexpr IDType kComp = MakeOSType("comp");
constexpr IDType kFgim = MakeOSType("fgim");
constexpr IDType kBgim = MakeOSType("bgim");
constexpr IDType kScrl = MakeOSType("scrl");
constexpr IDType kClu1 = MakeOSType("clu1");
constexpr IDType kClu2 = MakeOSType("clu2");
constexpr IDType kText = MakeOSType("text");
constexpr IDType kTxt1 = MakeOSType("txt1");
// The codes of the four operation radios run on without a gap: kRad1 + 2 is 'rad3'. The mode code
// adds to and subtracts from them, and 'rada' and 'radb' are neighbours in the same way, so these
// identifiers cannot be changed one by one.
constexpr IDType kRad1 = MakeOSType("rad1");
constexpr IDType kRad4 = MakeOSType("rad4");
constexpr IDType kRada = MakeOSType("rada");
constexpr IDType kRadb = MakeOSType("radb");
constexpr IDType kDraw = MakeOSType("draw");
constexpr IDType kZoom = MakeOSType("zoom");
constexpr IDType kColorTuning = MakeOSType("cotu");

// Both limits are powers of two, as the zoom is halved or doubled at each step: from 1, two steps
// down reach 0.25 and four steps up reach 16.
constexpr float kMinZoom = 0.25f;
constexpr float kMaxZoom = 16.0f;

TOffscreenPicture* PictureView(const TView* view, IDType id)
{
    // Null both when there is no such subview and when it is of another class.
    return dynamic_cast<TOffscreenPicture*>(view->FindSubView(id));
}

// The world's width and height (0, 0 without one).
CLongPoint_AC WorldSize(GWorldPtr world)
{
    if (world == nullptr)
        return CLongPoint_AC();
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CLongPoint_AC(bounds.right - bounds.left, bounds.bottom - bounds.top);
}

bool SameSize(GWorldPtr a, GWorldPtr b)
{
    // Two missing worlds compare as equal, both 0 by 0, so callers test for null themselves.
    const CLongPoint_AC sizeA = WorldSize(a);
    const CLongPoint_AC sizeB = WorldSize(b);
    return sizeA.h == sizeB.h && sizeA.v == sizeB.v;
}

// A copy of the whole of `world` scaled to `size`, or null.
GWorldPtr ScaledCopy(GWorldPtr world, const CLongPoint_AC& size)
{
    // `world` is not changed; the new world belongs to the caller.
    Rect whole {};
    GetPortBounds(world, &whole);
    return NewScaledGWorld(world, whole, short(size.h), short(size.v));
}

// `held` takes `world` (the one it held goes) and picture `pictureID` of
// `view` shows a copy of it.
void HoldWorld(const TView* view, GWorldPtr& held, GWorldPtr world, IDType pictureID)
{
    // Handing in the world already held must not dispose of it, as it is kept on the next line.
    if (held && held != world)
        myDisposeGWorld(held, false);
    held = world;
    if (TOffscreenPicture* picture = PictureView(view, pictureID)) {
        // It may show the view's own image (ShowOwnImages): that one goes
        // with the view, the copy it gets now goes with the picture.
        picture->SetOffscreen(world ? myDuplicateGWorld(world) : nullptr);
        picture->SetDoDisposeOffscreen(true);
    }
}

// Every handler of `view` and below it: what goes with the view's worlds
// and manager must not outlive them in the command queue.
void DropCommandsOfTree(TView* view)
{
    if (gApplication == nullptr)
        return;
    // Subviews first, then the view itself. Without an application there is no queue to clear.
    for (TView* sub : view->GetSubViews())
        DropCommandsOfTree(sub);
    gApplication->DropCommandsOfContext(view);
}

} // namespace

void setChromaKeyBalloonMaker(ChromaKeyBalloonMaker maker)
{
    // Counts for balloons made from now on; those already on a view stay until
    // InitializeBalloonBehavior runs again.
    BalloonMaker() = std::move(maker);
}

// Only the zoom comes along. The worlds, the manager and the balloons are owned by one view, and
// sharing the pointers would free them twice. DoPostCreate makes a manager for the copy.
TChromaKeyView::TChromaKeyView(const TChromaKeyView& other)
    : TView(other)
    , TKeyRefreshable(other)
    , fZoom(other.fZoom)
{
}

TChromaKeyView::~TChromaKeyView()
{
    // Posted commands hold plain pointers to the manager, to this view and to its subviews, so
    // they go before anything they point to.
    DropCommandsOfTree(this);
    RemoveBalloons();
    // The tuning window was given this view and its manager in GotoFineTuneMode, so it is closed
    // while both still exist.
    if (TWindow* tuning = FindWindowWithIdentifier(kColorTuning))
        tuning->Close();
    // 'comp' shows the composite without owning it; it lets go first.
    if (TOffscreenPicture* comp = PictureView(this, kComp))
        comp->DisposeOffscreen();
    fForeground = myDisposeGWorld(fForeground, false);
    fBackground = myDisposeGWorld(fBackground, false);
    fComposite = myDisposeGWorld(fComposite, false);
    delete fKeyManager;
    fKeyManager = nullptr;
}

void TChromaKeyView::RemoveBalloons()
{
    // Balloons given to an application that has gone went with it.
    const bool ownerLives = fBalloonOwner && fBalloonOwner == gApplication;
    // A balloon is deleted here in two cases: the living application still lists it, or it was
    // never given to one. A balloon the application no longer lists is skipped, and the search
    // compares pointers only, so one that has been freed is never touched.
    for (TBehavior* behavior : fBalloons) {
        if (ownerLives) {
            const auto& given = gApplication->GetBehaviors();
            if (std::find(given.begin(), given.end(), behavior) == given.end())
                continue;
            // Taken off the application's list before the delete, which would otherwise leave a
            // dangling pointer there.
            gApplication->RemoveBehavior(behavior);
        } else if (fBalloonOwner) {
            continue;
        }
        delete behavior;
    }
    // Emptied so that a second call, from the destructor or from InitializeBalloonBehavior, finds
    // nothing to free again.
    fBalloons.clear();
    fBalloonOwner = nullptr;
}

void TChromaKeyView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    // Needed before InitializeModes, which does nothing without a manager. The test keeps the
    // manager there is when this runs a second time.
    if (fKeyManager == nullptr)
        fKeyManager = new TShellKeyMgr2;
    Show(true, true);
    InitializeBalloonBehavior();
    InitializeModes();
}

// ---- Images ---------------------------------------------------------------------------

void TChromaKeyView::TakeImage(bool foreground, bool hadOne)
{
    // Both worlds are set and the manager knows them when this is called; the setters return
    // earlier otherwise.
    GWorldPtr world = foreground ? fForeground : fBackground;
    const CLongPoint_AC size = WorldSize(world);
    const bool sameSize = size.h == fKeyManager->GetImageSizeX() && size.v == fKeyManager->GetImageSizeY();
    // Replacing one image by another of the maps' size converts only that image, and the other map
    // stays valid: a 640 x 480 foreground for a 640 x 480 one is converted, one of 800 x 600
    // starts the manager anew.
    if (hadOne && sameSize) {
        if (foreground)
            fKeyManager->ConvertFGGWorldToPIXELMap();
        else
            fKeyManager->ConvertBGGWorldToPIXELMap();
        Refresh(false);
        return;
    }
    // A first pair, or an image of another size than the maps: the manager
    // starts anew (it refuses a pair of two sizes and keeps its maps).
    fKeyManager->Initialize();
}

void TChromaKeyView::SetFGImagePtr(GWorldPtr world, bool hadOne)
{
    HoldWorld(this, fForeground, world, kFgim);

    // The composite has the foreground's size and depth; a foreground of
    // another size gets a composite of its own.
    TOffscreenPicture* comp = PictureView(this, kComp);
    const CLongPoint_AC size = WorldSize(world);
    const CLongPoint_AC compositeSize = WorldSize(fComposite);
    // A null `world` leaves the composite as it is. Otherwise the picture lets go first, then the
    // world is disposed of, and the manager's output pointer is cleared so that it does not refer
    // to the freed world.
    if (fComposite && world && (size.h != compositeSize.h || size.v != compositeSize.v)) {
        if (comp)
            comp->DisposeOffscreen();
        fComposite = myDisposeGWorld(fComposite, false);
        if (fKeyManager)
            fKeyManager->SetOutGWorldPtr(nullptr);
    }
    if (fComposite == nullptr && world)
        fComposite = myDuplicateGWorld(world);
    if (comp) {
        // Cleared before the picture gets the composite: the view owns that world, and the picture
        // must not dispose of it.
        comp->SetDoDisposeOffscreen(false);
        comp->SetDrawForPrinting(true);
        comp->SetOffscreen(fComposite);
    }

    if (fKeyManager == nullptr)
        return;
    // The manager learns the worlds even while the pair is incomplete; only the conversion waits
    // for both.
    fKeyManager->SetFGGWorldPtr(world);
    fKeyManager->SetOutGWorldPtr(fComposite);
    if (fForeground == nullptr || fBackground == nullptr)
        return;
    TakeImage(true, hadOne);
}

void TChromaKeyView::SetBGImagePtr(GWorldPtr world, bool hadOne)
{
    // The composite is not touched, as its size follows the foreground alone.
    HoldWorld(this, fBackground, world, kBgim);
    if (fKeyManager == nullptr)
        return;
    fKeyManager->SetBGGWorldPtr(world);
    if (fForeground == nullptr || fBackground == nullptr)
        return;
    TakeImage(false, hadOne);
}

void TChromaKeyView::LoadImage(bool foreground)
{
    GWorldPtr loaded = nullptr;
    FSSpec chosen {};
    // Cancelled, or a file that could not be read: the view stays as it was.
    if (PromptAndLoadImage(loaded, chosen) != 0 || loaded == nullptr)
        return;
    if (foreground) {
        // Noted before SetFGImagePtr replaces the world, since TakeImage has to know whether there
        // was an earlier one.
        const bool hadOne = fForeground != nullptr;
        // The background takes the size of a foreground of another size, so
        // that the manager can take the pair anew.
        if (fBackground && !SameSize(fBackground, loaded))
            if (GWorldPtr scaled = ScaledCopy(fBackground, WorldSize(loaded))) {
                // With a background of 640 x 480 and a new foreground of 800 x 600, the background
                // becomes 800 x 600 here. The manager gets it before the foreground, so the pair
                // already matches when TakeImage finds the maps too small and initialises. If no
                // scaled copy can be made, the old background stays.
                HoldWorld(this, fBackground, scaled, kBgim);
                if (fKeyManager)
                    fKeyManager->SetBGGWorldPtr(scaled);
            }
        SetFGImagePtr(loaded, hadOne);
        return;
    }
    const bool hadOne = fBackground != nullptr;
    // The other way round, the new background is fitted to the foreground, which keeps its size.
    if (fForeground && !SameSize(fForeground, loaded)) {
        GWorldPtr scaled = ScaledCopy(loaded, WorldSize(fForeground));
        // The unscaled image goes whether or not the copy was made; without a copy the view keeps
        // the background it had.
        myDisposeGWorld(loaded, false);
        if (scaled == nullptr)
            return;
        loaded = scaled;
    }
    // From here on the view owns the loaded world.
    SetBGImagePtr(loaded, hadOne);
}

bool TChromaKeyView::CheckImages() const
{
    // The background is asked for first: with neither image loaded only that message appears.
    if (fBackground == nullptr) {
        DisplayNormalMessage("Please Select BG Image");
        return false;
    }
    if (fForeground == nullptr) {
        DisplayNormalMessage("Please Select ForeGround Image");
        return false;
    }
    return true;
}

// ---- Modes ----------------------------------------------------------------------------

CStr255_AC TChromaKeyView::ModeLabel(short item)
{
    // Strings count from 1: items 1 to 4 name the operation modes, 5 and 6 the display modes. Any
    // other number gets the label for an unknown mode.
    if (item < 1 || item > 6)
        return CStr255_AC(kUnknownModeLabel);
    Str255 text {};
    GetIndString(text, kChromaKeyModeStrings, item);
    return CStr255_AC(text);
}

void TChromaKeyView::ShowText(IDType id, const CStr255_AC& text) const
{
    // A view without this field, or with another kind of view under the identifier, is left as it
    // is.
    if (auto* field = dynamic_cast<TStaticText*>(FindSubView(id)))
        field->SetText(text, true);
}

void TChromaKeyView::ShowNumber(IDType id, long value) const
{
    ShowText(id, CStr255_AC(std::to_string(value).c_str()));
}

void TChromaKeyView::ShowChoice(IDType clusterID, IDType choice, const CStr255_AC& label) const
{
    // The radio and the label are looked up inside the cluster, so the two clusters can each have
    // a 'text' of their own.
    auto* cluster = dynamic_cast<TCluster*>(FindSubView(clusterID));
    if (cluster == nullptr)
        return;
    cluster->SetCurrentChoice(choice);
    if (auto* radio = dynamic_cast<TRadio*>(cluster->FindSubView(choice)))
        radio->SetState(true, true);
    if (auto* text = dynamic_cast<TStaticText*>(cluster->FindSubView(kText)))
        text->SetText(label, true);
}

void TChromaKeyView::SetOperationMode(short mode)
{
    // Mode 2 takes string 3 and turns on 'rad3'; a mode outside 0 to 3 maps to item 0, the unknown
    // label. Only the controls change here, and the manager has to be told separately.
    const CStr255_AC label = ModeLabel(mode >= 0 && mode <= 3 ? short(mode + 1) : short(0));
    ShowChoice(kClu1, kRad1 + IDType(mode), label);
}

void TChromaKeyView::SetDisplayMode(short mode)
{
    // Mode 0 takes string 5 and 'rada', mode 1 string 6 and 'radb'. The label is also shown in
    // 'txt1', outside the cluster.
    const CStr255_AC label = ModeLabel(mode == 0 ? short(5) : mode == 1 ? short(6) : short(0));
    ShowChoice(kClu2, kRada + IDType(mode), label);
    ShowText(kTxt1, label);
}

void TChromaKeyView::SwitchDisplayMode(short mode)
{
    // Sets the manager and the controls together; without a manager only the controls follow.
    if (fKeyManager)
        fKeyManager->SetDisplayMode(mode);
    if (auto* cluster = dynamic_cast<TCluster*>(FindSubView(kClu2)))
        cluster->SetCurrentChoice(kRada + IDType(mode));
    SetDisplayMode(mode);
}

void TChromaKeyView::SetModes(short operationMode)
{
    if (fKeyManager == nullptr)
        return;
    fKeyManager->SetOperationMode(operationMode);
    SetOperationMode(operationMode);
    // Modes 1 and 2 go with display mode 1, modes 0 and 3 with display mode 0. DoEvent applies the
    // same pairing when a radio is clicked, so a change belongs in both places.
    SwitchDisplayMode(operationMode != 0 && operationMode != 3 ? 1 : 0);
}

void TChromaKeyView::InitializeModes()
{
    if (fKeyManager == nullptr)
        return;
    fKeyManager->SetOperationMode(0);
    fKeyManager->SetDisplayMode(0);
    SetOperationMode(0);
    // Read back from the manager, so the controls show the mode it really holds.
    SetDisplayMode(fKeyManager->GetDisplayMode());
}

void TChromaKeyView::Refresh(bool)
{
    // The manager comes first: its output world is the composite that 'comp' draws, so the other
    // order would show the former result.
    if (fKeyManager)
        fKeyManager->DisplayImage();
    if (TView* comp = FindSubView(kComp)) {
        comp->ForceRedraw();
        comp->Update();
    }
}

// ---- Hit tests and clicks ---------------------------------------------------------------

bool TChromaKeyView::PointInSubView(TView* view, CLongPoint_AC click, IDType id, CLongPoint_AC& out)
{
    if (view == nullptr)
        return false;
    // A view with a scroller takes the other test, which adds the scroll position.
    if (view->FindSubView(kScrl))
        return PointInSubView2(view, click, id, out);
    TView* sub = view->FindSubView(id);
    if (sub == nullptr || sub == view)
        return false;
    // The click goes through window coordinates, which both views share. `out` is written only on
    // a hit.
    CLongPoint_AC local = click;
    view->LocalToWindow(local);
    sub->WindowToLocal(local);
    if (!sub->GetExtent().Contains(local))
        return false;
    out = local;
    return true;
}

bool TChromaKeyView::PointInSubView2(TView* view, CLongPoint_AC click, IDType id, CLongPoint_AC& out)
{
    if (view == nullptr)
        return false;
    TView* sub = view->FindSubView(id);
    if (sub == nullptr || sub == view || sub->GetSuperView() == nullptr)
        return false;
    TView* super = sub->GetSuperView();
    CLongPoint_AC inSuper = click;
    view->LocalToWindow(inSuper);
    super->WindowToLocal(inSuper);
    // The scroller's scroll position counts.
    const CLongPoint_AC scroll = super->GetScrollTranslation();
    // A click at 10, 20 with the content scrolled by 100, 50 is tested at 110, 70. The point is in
    // the superview's coordinates, so it is compared with the subview's frame and not with its
    // extent, and `out` is returned in those coordinates.
    inSuper.h += scroll.h;
    inSuper.v += scroll.v;
    if (!sub->GetFrame().Contains(inSuper))
        return false;
    out = inSuper;
    return true;
}

bool TChromaKeyView::InsideImages(const CLongPoint_AC& q) const
{
    // Both images must contain the point. A missing world measures 0 by 0 and refuses every point;
    // right and bottom are exclusive, so a width of 640 takes 0 to 639.
    for (GWorldPtr world : { fForeground, fBackground }) {
        const CLongPoint_AC size = WorldSize(world);
        if (q.h < 0 || q.v < 0 || q.h >= size.h || q.v >= size.v)
            return false;
    }
    return true;
}

void TChromaKeyView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    TView* clicked = nullptr;
    CLongPoint_AC p;
    // The first picture that contains the click wins, and `p` keeps the point found in it.
    for (IDType id : { kComp, kFgim, kBgim })
        if (PointInSubView(this, where, id, p)) {
            clicked = FindSubView(id);
            break;
        }
    if (clicked == nullptr)
        return;
    ShowNumber(MakeOSType("xxx1"), p.h);
    ShowNumber(MakeOSType("yyy1"), p.v);
    if (fKeyManager == nullptr)
        return;

    // The image pixel under the click; a zoomed click can fall beyond the
    // images, and then only its coordinates are shown.
    const CLongPoint_AC q(SInt32(float(p.h) / fZoom), SInt32(float(p.v) / fZoom));
    // `q` is `p` divided by the zoom and cut to whole pixels: at zoom 2 a click at 101 means pixel
    // 50, at zoom 0.25 a click at 10 means pixel 40. The test comes before the pixel reads below,
    // which take `q` as it is.
    if (!InsideImages(q))
        return;
    pixeli pixel {};
    // Zero means the pixel was read; on an error the fields keep their former numbers.
    if (fKeyManager->GetPixelValueFromGWorld(fForeground, short(q.h), short(q.v), &pixel) == 0) {
        ShowNumber(MakeOSType("rrr1"), pixel.r);
        ShowNumber(MakeOSType("ggg1"), pixel.g);
        ShowNumber(MakeOSType("bbb1"), pixel.b);
    }
    if (fKeyManager->GetPixelValueFromGWorld(fBackground, short(q.h), short(q.v), &pixel) == 0) {
        ShowNumber(MakeOSType("rrr2"), pixel.r);
        ShowNumber(MakeOSType("ggg2"), pixel.g);
        ShowNumber(MakeOSType("bbb2"), pixel.b);
    }
    if (gApplication == nullptr)
        return;
    // Mode 0 works on the image pixel `q`, while the tracker of modes 1 and 2 gets the unscaled
    // point `p` together with the zoom. Mode 3 samples the manager's output, not one of the source
    // images, and opens the tuning window.
    switch (fKeyManager->GetOperationMode()) {
    case 0:
        gApplication->PostCommand(new TReshapeCommand(cReshapeCommand, fKeyManager, this, q, this));
        break;
    case 1:
    case 2:
        gApplication->PostCommand(new TReshapeTracker(cReshapeRectCommand, fKeyManager, clicked, p, this, fZoom));
        break;
    case 3:
        if (fKeyManager->GetPixelValueFromGWorld(fKeyManager->GetOutGWorldPtr(), short(q.h), short(q.v), &pixel) == 0)
            GotoFineTuneMode(&pixel, q);
        break;
    default:
        break;
    }
}

void TChromaKeyView::GotoFineTuneMode(const pixeli* sample, CLongPoint_AC point)
{
    // A window that exists already is used again, so there is no second one.
    auto* tuning = dynamic_cast<TColorTuningWindow*>(FindWindowWithIdentifier(kColorTuningID));
    if (tuning == nullptr) {
        TWindow* made = nullptr;
        try {
            made = NewTemplateWindow(kColorTuningView, nullptr);
        } catch (const CMacException_AC& e) {
            NSLog("The colour tuning window cannot be made (%d)", int(e.GetError()));
            return;
        }
        tuning = dynamic_cast<TColorTuningWindow*>(made);
        // The template gave a window of another class, or none: it is freed here, as nobody else
        // holds it, and deleting null does nothing.
        if (tuning == nullptr) {
            delete made;
            return;
        }
    }
    tuning->Select();
    // Set on a reused window too and before Open, so that the window shows the latest sample.
    tuning->SetAttributes(sample, fKeyManager, this, point);
    tuning->Open();
}

// ---- Balloons -----------------------------------------------------------------------------

void TChromaKeyView::AddABehavior(IDType id, short listID, short item)
{
    TView* sub = FindSubView(id);
    if (sub == nullptr || !BalloonMaker())
        return;
    TBehavior* behavior = BalloonMaker()(sub, listID, item, kChromaKeyBalloonStyle);
    if (behavior == nullptr)
        return;
    // Kept even without an application. The owner then stays null, and this tells RemoveBalloons
    // that the balloon has to be deleted here.
    fBalloons.push_back(behavior);
    if (gApplication) {
        gApplication->AddBehavior(behavior);
        fBalloonOwner = gApplication;
    }
}

void TChromaKeyView::InitializeBalloonBehavior()
{
    // Removes the earlier balloons first, so that a second call does not double them.
    RemoveBalloons();
    // The item counts on with the list below, and also past a radio that is missing: 'rad1' gets
    // string 1, 'rada' 5 and 'radb' 6, the same numbers ModeLabel uses. The order of the list
    // therefore matters.
    short item = 1;
    for (IDType id : { kRad1, kRad1 + 1, kRad1 + 2, kRad4, kRada, kRadb })
        AddABehavior(id, kChromaKeyModeStrings, item++);
}

// ---- Commands -------------------------------------------------------------------------------

void TChromaKeyView::Zoom()
{
    TView* comp = FindSubView(kComp);
    if (comp == nullptr)
        return;
    const CLongRect_AC frame = comp->GetFrame();
    SInt32 width = frame.right - frame.left;
    SInt32 height = frame.bottom - frame.top;
    // The option key zooms out, a plain click zooms in. The frame and fZoom change together, since
    // DoMouseCommand divides by fZoom to find the pixel: a frame of 640 x 480 at zoom 1 becomes
    // 1280 x 960 at zoom 2. At a limit there is a beep and neither changes.
    if ((GetCurrentKeyModifiers() & optionKey) != 0) {
        if (fZoom > kMinZoom) {
            width /= 2;
            height /= 2;
            fZoom /= 2.0f;
        } else {
            SysBeep(1);
        }
    } else if (fZoom >= kMaxZoom) {
        SysBeep(1);
    } else {
        width *= 2;
        height *= 2;
        fZoom *= 2.0f;
    }
    // The top left corner stays where it is; the picture grows or shrinks to the right and down.
    comp->SetFrame(CLongRect_AC(frame.left, frame.top, frame.left + width, frame.top + height), true);
    comp->ForceRedraw();
}

void TChromaKeyView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* sourceView = dynamic_cast<TView*>(source);
    const IDType id = sourceView ? sourceView->GetIdentifier() : kNoIdentifier;
    // A range test works because the four codes are consecutive.
    const bool operationRadio = id >= kRad1 && id <= kRad4;
    const bool displayRadio = id == kRada || id == kRadb;
    static const IDType kButtons[] = { kDraw, kZoom, MakeOSType("butf"), MakeOSType("butb"), MakeOSType("init"),
                                       MakeOSType("dflt"), MakeOSType("lddf"), MakeOSType("okay"),
                                       MakeOSType("test"), MakeOSType("wrky"), MakeOSType("wrk2"),
                                       MakeOSType("rdky"), MakeOSType("rdrw") };
    const bool button = std::find(std::begin(kButtons), std::end(kButtons), id) != std::end(kButtons);
    // Events of other controls, and those whose source is not a view, go on to the base class.
    if (!operationRadio && !displayRadio && !button) {
        TView::DoEvent(eventNumber, source, event);
        return;
    }
    if (!displayRadio) {
        // While the tuning window is shown, only the display radios get through; it works with the
        // same manager, which the other controls could change beneath it.
        if (TWindow* tuning = FindWindowWithIdentifier(kColorTuning); tuning && tuning->IsShown()) {
            SysBeep(1);
            DisplayNormalMessage("Please close Color Tuning window first\xC9");
            // The radio the operator turned on goes back to the mode in use.
            if (operationRadio && fKeyManager)
                SetOperationMode(fKeyManager->GetOperationMode());
            return;
        }
    }
    if (operationRadio) {
        // The distance from 'rad1' is the mode: 'rad3' gives 2.
        const short mode = short(id - kRad1);
        if (fKeyManager)
            fKeyManager->SetOperationMode(mode);
        SetOperationMode(mode);
        SwitchDisplayMode(mode == 1 || mode == 2 ? 1 : 0);
        Refresh(false);
    } else if (displayRadio) {
        if (fKeyManager) {
            fKeyManager->SetDisplayMode(short(id - kRada));
            // The manager has the last word: the controls show what it reports and not what was
            // clicked.
            SetDisplayMode(fKeyManager->GetDisplayMode());
        } else {
            SetDisplayMode(short(id - kRada));
        }
        Refresh(false);
    } else if (id == kDraw) {
        Refresh(true);
    } else if (id == kZoom) {
        Zoom();
    } else if (id == MakeOSType("butf") || id == MakeOSType("butb")) {
        LoadImage(id == MakeOSType("butf"));
    } else if (id == MakeOSType("init")) {
        if (CheckImages() && fKeyManager)
            fKeyManager->Initialize();
    } else if (id == MakeOSType("dflt")) {
        StoreAsDefault();
    } else if (id == MakeOSType("lddf")) {
        if (gApplication)
            gApplication->PostCommand(new TLoadDefaultCommand(cLoadDefaultCommand, fKeyManager, this, this));
    } else if (id == MakeOSType("okay")) {
        ShowMenuBar();
        PostCloseOfWindow(kCloseChromaKeyViewCommand);
    } else if (id == MakeOSType("test")) {
        EditDefocusSettings();
    } else if (id == MakeOSType("wrky") || id == MakeOSType("wrk2")) {
        // Both save buttons share one call; the flag is true for 'wrk2'.
        SaveKey(id == MakeOSType("wrk2"));
    } else if (id == MakeOSType("rdky")) {
        ReadKey();
    } else {
        // Only 'rdrw' is left here, as each other entry of kButtons has its own branch above. A
        // button added to the list without a branch would end up here too.
        DrawJunkRectangle();
    }
}

void TChromaKeyView::ShowOwnImages()
{
    for (auto [id, world] : { std::pair { kFgim, fForeground }, std::pair { kBgim, fBackground } }) {
        TOffscreenPicture* picture = PictureView(this, id);
        if (picture == nullptr)
            continue;
        picture->SetOffscreen(nullptr); // lets go of the copy it owned
        // Order matters: the picture frees its copy while the flag is still on, then the flag goes
        // off, and only then does it get the view's world, which it must not free. The next
        // HoldWorld for that picture gives it a copy of its own again.
        picture->SetDoDisposeOffscreen(false);
        picture->SetDrawForPrinting(true);
        picture->SetOffscreen(world);
    }
}

void RegisterChromaKeyViewClasses()
{
    RegisterViewClass<TChromaKeyView>("TChromaKeyView");
}
