/*
 * Runs a floating tool window whose controls act on the selected image node of a page view.
 * Control events arrive in one handler, which first switches panels if the panel popup was hit and
 * then dispatches on the control's four-character identifier. The node is looked up again from the
 * page's subviews for each action, so the page must be set before node commands have any effect.
 * The number of the panel on show is shared state: it decides which settings the apply buttons
 * copy and whether the colour-file buttons are enabled. Colour values pass between files, sliders
 * and global variables as hundredths.
 */
#include "dropview/TDragAndDropToolWindow.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "dropview/TChromaKeyTools.h"

#include "foundation/AppFolders.h"
#include "foundation/EventPolling.h"
#include "foundation/FileDialogs.h"
#include "foundation/HoldButtons.h"
#include "foundation/MenuHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/PreviewWindowHeights.h"
#include "print/PreviewWindowForPrinting.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "preview/TPreviewImageWindow.h"
#include "chromakey/ShellKeyMgr.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/CurrentInputHandler.h"

#include "base/ByteOrder.h"
#include "base/WholeFile.h"
#include "files/FileReplacement.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Disclosure.h"
#include "framework/Events.h"
#include "graphics/QDOffscreen.h"
#include "system/Log.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

const char* const ClassName_TDragAndDropToolWindow = "TDragAndDropToolWindow";
TView* _DefaultConstructor_TDragAndDropToolWindow() { return new TDragAndDropToolWindow; }

namespace {

// Views are looked up by these identifiers at the moment of use instead of being kept as pointers,
// and the casts that follow skip the work when a window lacks the view.
constexpr IDType kPanelPlaceID = MakeOSType("dflt");
constexpr IDType kZoomSliderID = MakeOSType("fstz");
constexpr IDType kResizePopupID = MakeOSType("resi");
constexpr IDType kNodeNameID = MakeOSType("ndfl");
constexpr IDType kImageNameID = MakeOSType("imfl");
constexpr IDType kFolderNameID = MakeOSType("path");
constexpr IDType kWidthID = MakeOSType("widt");
constexpr IDType kHeightID = MakeOSType("heig");
constexpr IDType kThumbnailID = MakeOSType("ofsc");
constexpr IDType kColorTuningWindowID = MakeOSType("cotu");
constexpr IDType kDoneButtonID = MakeOSType("done");
constexpr short kFolderPathMenuID = 2017;
constexpr IDType kColorPanelID = MakeOSType("civw");
constexpr IDType kKeyToolsID = MakeOSType("tool");
constexpr IDType kFoldedPartID = MakeOSType("incl");
constexpr IDType kDisclosureID = MakeOSType("disc");
constexpr IDType kDisclosureBehaviorID = MakeOSType("dcbh");
constexpr IDType kOverlayViewID = MakeOSType("ovly");
constexpr IDType kTextViewID = MakeOSType("text");
constexpr short kProgressWindowID = 9003;
constexpr short kColorFilePrompt = 16;
constexpr long kCurrentColorValuesChangedCode = 1359;
constexpr OSType kTextFileType = MakeOSType("TEXT");

// The quarter-turn commands of the rotation popup's items 2-4.
constexpr long kTurnCommands[] = { 1151, 1152, 1153 };

// The colour-setting file's values in file order: each the slider of the
// colour panel and the value it stands for.
struct ColorFileValue {
    // Looked up inside the colour panel when saving; its position is already in hundredths.
    IDType slider;
    // Points at the global variable itself. Loading writes through it, and saving reads it only
    // when the slider cannot be found.
    double* value;
};
// The order of the rows is the file format, since no tags are stored. Moving a row would make
// existing files load their numbers into the wrong values.
const ColorFileValue kColorFileValues[] = {
    { kCIRedSliderID, &myRedness },       { kCIGreenSliderID, &myGreenness },   { kCIBlueSliderID, &myBlueness },
    { kCISaturationSliderID, &mySaturation }, { kCIBrightnessSliderID, &myBrightness },
    { kCIContrastSliderID, &myContrast }, { kCIGammaSliderID, &myGamma },       { kCIHueSliderID, &myHue },
    { kCISharpnessSliderID, &mySharpness }, { kCIExposureSliderID, &myExposure },
};
// Ten rows of two bytes make a 20-byte file. Adding a row without changing the size constant stops
// the build here, before the save loop could run past its fixed array.
static_assert(std::size(kColorFileValues) * 2 == kColorSettingFileSize);

constexpr IDType kZoomInID = MakeOSType("zmin");
constexpr IDType kZoomOutID = MakeOSType("zmot");
constexpr IDType kLeftID = MakeOSType("left");
constexpr IDType kUpID = MakeOSType("up  ");
constexpr IDType kRightID = MakeOSType("righ");
constexpr IDType kDownID = MakeOSType("down");

// Tells the press-and-hold buttons from other controls, so that only these put the node into its
// dragging state.
bool IsHoldButton(IDType id)
{
    for (IDType button : { kZoomInID, kZoomOutID, kLeftID, kUpID, kRightID, kDownID })
        if (id == button)
            return true;
    return false;
}

// The panels by number, 1 to 7.
constexpr IDType kPanels[] = {
    MakeOSType("ndin"), MakeOSType("zmsh"), MakeOSType("shft"), MakeOSType("zoom"),
    MakeOSType("civw"), MakeOSType("rota"), MakeOSType("tool"),
};
// Taken from the table so that the range check in ChoosePanel and the loop in ShowPanel stay in
// step with it.
constexpr short kPanelCount = short(std::size(kPanels));
// Panel numbers equal the popup's item numbers and start at 1, so the view of panel n is kPanels[n
// - 1].
constexpr short kInformationPanel = 1;
constexpr short kZoomAndShiftPanel = 2;
constexpr short kKeyingPanel = 7;
// Where the panels not shown wait.
constexpr long kAwayH = 4;
constexpr long kAwayV = 500;

// Does nothing when the window is not open, so callers need not check first.
void CloseColorTuningWindow()
{
    if (TWindow* tuning = FindWindowWithIdentifier(kColorTuningWindowID))
        tuning->Close();
}

// Accepts either kind of text view: a number view takes the value itself, a plain text view gets
// it as digits. A null view fails both casts and is ignored.
void SetNumber(TView* view, long value)
{
    if (auto* number = dynamic_cast<TNumberText*>(view)) {
        number->SetValue(value, true);
    } else if (auto* text = dynamic_cast<TStaticText*>(view)) {
        Str255 digits {};
        NumToString(value, digits);
        text->SetText(CStr255_AC(digits), true);
    }
}

void SetText(TView* view, const CStr255_AC& value)
{
    if (auto* text = dynamic_cast<TStaticText*>(view))
        text->SetText(value, true);
}

} // namespace

// ---- Life ------------------------------------------------------------------------------------------

TDragAndDropToolWindow::~TDragAndDropToolWindow()
{
    // The page forgets a window that goes before it.
    if (auto* page = dynamic_cast<TDropView*>(fDropView); page && page->fToolWindow == this)
        page->fToolWindow = nullptr;
}

// Sets the starting state and lays out the zoom and shift panel. No page is set yet, so the popup
// event sent from here finds no selected node and only arranges panels.
void TDragAndDropToolWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    fDropView = nullptr;
    AddBehavior(new TDisclosureBehavior(kFoldedPartID, kDisclosureID, true, kDisclosureBehaviorID));
    // Must differ from the item chosen below: ChoosePanel returns early when asked for the panel
    // it already has, and the panels would then not be moved into place.
    fLastPanel = kInformationPanel;
    if (auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID))) {
        // The colour panel and the keying tools are offered when the window
        // has their views (the menu may still hold an earlier window's state).
        for (short item : { short(5), kKeyingPanel })
            panels->SetItemEnabled(item, FindSubView(kPanels[item - 1]) != nullptr);
        panels->SetCurrentItem(kZoomAndShiftPanel, false);
        // Sent by hand so that the first layout takes the same path as a choice made by the user.
        DoEvent(mPopupHit, panels, nullptr);
    }
    if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(kZoomSliderID))) {
        // The range is symmetric about zero, and the raw position goes to the node's
        // ZoomWithValue.
        slider->SetMinimum(-200, false);
        slider->SetMaximum(200, false);
    }
}

// Hiding the window first returns it to the information panel, which also closes the colour tuning
// window, so neither is left over for the next showing.
void TDragAndDropToolWindow::Show(bool state, bool redraw)
{
    if (!state)
        BackToFirstPanel();
    TAlignWindow::Show(state, redraw);
}

// On entering with a node selected, picks the panel that suits that node and refreshes the
// information. On leaving, or with no selection, only the inherited behaviour runs.
void TDragAndDropToolWindow::Activate(bool entering)
{
    TAlignWindow::Activate(entering);
    TDropPreviewImage* node = SelectedNode();
    if (!entering || !node)
        return;
    auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID));
    // The popup's item is the default choice; the remembered panel stands in when the window has
    // no popup.
    short item = panels ? panels->GetCurrentItem() : fLastPanel;
    // A node without a preview offscreen gets the information panel, matching the refusal in
    // ChoosePanel.
    if (!node->GetPreviewOffscreen()) {
        item = kInformationPanel;
    } else if (auto* preview = dynamic_cast<PreviewWindowForPrinting*>(node->GetWindow());
               preview && node->GetWindow()->GetIdentifier() == kPreviewWindowIdentifier && preview->GetMode() == 5) {
        // In this mode the keying panel is opened directly, but only if the page holds exactly one
        // 'imag' object and the popup offers the item. With two such objects the information panel
        // is chosen.
        auto* page = dynamic_cast<TDropView*>(fDropView);
        const bool oneImage = page && page->GetNumberOfCertainObject(MakeOSType("imag")) == 1;
        item = oneImage && panels && panels->IsItemEnabled(kKeyingPanel) ? kKeyingPanel : kInformationPanel;
    }
    if (panels) {
        panels->SetCurrentItem(item, true);
        DoEvent(mPopupHit, panels, nullptr);
    }
    // Runs even when the panel stays the same, because a different node may have been selected
    // meanwhile.
    UpdateInfo();
}

// Places the window three units higher than the toolbar's offset plus its height: an offset of 40
// and a height of 50 give 87.
CPoint_AC TDragAndDropToolWindow::GetOffset()
{
    return CPoint_AC(0, short(getPrintToolbarWindowOffset() + getPrintToolbarWindowHeight() - 3));
}

// ---- Panels -------------------------------------------------------------------------------------

void TDragAndDropToolWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    // Dispatch goes by view identifier, so an event from a source that is not a view is dropped.
    auto* control = dynamic_cast<TView*>(source);
    if (!control)
        return;
    const IDType id = control->GetIdentifier();
    // The panel is switched before the general handling, so HandleControl already sees the new
    // panel number when it enables the load and save buttons.
    if (id == kToolPanelPopupID)
        if (auto* panels = dynamic_cast<TPopup*>(control))
            ChoosePanel(panels->GetCurrentItem());
    HandleControl(eventNumber, id, control);
}

// Carries out the command that belongs to a control's identifier. The first branches also work
// without a selected node; those in the final branch need one. The event number matters only for
// the hold buttons, the others act on whatever event brought them here.
void TDragAndDropToolWindow::HandleControl(EventNumber eventNumber, IDType id, TView* control)
{
    // The colour-setting files belong to the colour panel.
    const bool colorPanel = fLastPanel == 5;
    EnableControl(FindSubView(MakeOSType("load")), colorPanel);
    EnableControl(FindSubView(MakeOSType("save")), colorPanel);

    TDropPreviewImage* node = SelectedNode();
    // Pairs with the release at the end of this method, which clears the dragging state again.
    if (eventNumber == mHoldBegins && node && IsHoldButton(id))
        node->SetDragging(true);

    // The parameter type admits only literals of exactly four characters plus the terminator,
    // which is why "up  " carries two trailing spaces.
    auto is = [id](const char (&code)[5]) { return id == MakeOSType(code); };
    if (is("save")) {
        SaveColorAdjustSetting();
    } else if (is("load")) {
        LoadColorAdjustSetting();
    } else if (is("stdf")) {
        SetNewColorDefaults(true);
    } else if (is("rsco")) {
        if (auto* colors = dynamic_cast<TCIFilterColorAdjustView*>(FindSubView(kColorPanelID)))
            colors->ResetAllValues();
    } else if (id == kDoneButtonID) {
        BackToFirstPanel();
    } else if (is("rtte")) {
        auto* turn = dynamic_cast<TPopup*>(control);
        const short item = turn ? turn->GetCurrentItem() : 1;
        // Items 2 to 4 map to table entries 0 to 2, so item 3 sends 1152. Item 1 is the resting
        // position and turns nothing.
        if (node && item >= 2 && item <= 4)
            node->Rotate(kTurnCommands[item - 2]);
        if (node && item != 1)
            node->ForceRedraw();
        // Back to the resting item, so that the same turn can be picked again.
        if (turn)
            turn->SetCurrentItem(1, true);
    } else if (node) {
        // The zoom slider follows the zoom the buttons set.
        auto showZoom = [this, node] {
            // Reads the step count back from the node, so the slider shows what the node arrived
            // at and not what was asked for.
            if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(kZoomSliderID)))
                slider->SetValue(node->fZoomSteps, true);
        };
        if (is("fstz")) {
            if (auto* slider = dynamic_cast<TRangeControl*>(control))
                node->ZoomWithValue(slider->GetValue());
        } else if (eventNumber == mHoldRepeat && (is("zmin") || is("zmot"))) {
            // One zoom step per repeat event; the event that begins the hold only sets the
            // dragging state.
            if (is("zmin"))
                node->ZoomIn();
            else
                node->ZoomOut();
            showZoom();
        } else if (eventNumber == mHoldRepeat && is("left")) {
            // The four arrow buttons change the offset by 3 per repeat, so ten repeats to the left
            // add up to -30.
            node->Offset(CPoint_AC(-3, 0));
        } else if (eventNumber == mHoldRepeat && is("up  ")) {
            node->Offset(CPoint_AC(0, -3));
        } else if (eventNumber == mHoldRepeat && is("righ")) {
            node->Offset(CPoint_AC(3, 0));
        } else if (eventNumber == mHoldRepeat && is("down")) {
            node->Offset(CPoint_AC(0, 3));
        } else if (is("ress")) {
            node->ResetShift();
        } else if (is("resz")) {
            node->ResetZoom();
            showZoom();
        } else if (is("rshz")) {
            node->ResetZoom();
            node->ResetShift();
            showZoom();
        } else if (id == kResizePopupID) {
            if (auto* resize = dynamic_cast<TPopup*>(control)) {
                // The mode is set before the reload so that the image is loaded again under the
                // new mode.
                node->SetResizeMode(resize->GetCurrentItem());
                node->ReloadImage();
            }
        } else if (is("apal") || is("apsm")) {
            // One button reaches the other image nodes of the page, the other only those with the
            // same image and the same size; CopyTargets makes the selection.
            const bool all = is("apal");
            // What is copied follows the panel on show: shift and zoom together, shift alone, or
            // zoom alone. On the remaining panels the buttons do nothing.
            switch (fLastPanel) {
            case kZoomAndShiftPanel: ApplyShiftAndZoomOptionsToAll(all); break;
            case 3: ApplyShiftOptionsToAll(all); break;
            case 4: ApplyZoomOptionsToAll(all); break;
            default: break;
            }
        } else if (is("acsm")) {
            // Limited to nodes with the same image unless the option key is held, which
            // ApplyColorSettingsToAll checks itself.
            ApplyColorSettingsToAll(false);
        } else if (is("zmzm")) {
            node->GoToZoomChromaKeyMode();
        }
    }

    // The node may have gone with a reset or a turn: ask again.
    if (eventNumber == mHoldReleased)
        if (TDropPreviewImage* released = SelectedNode())
            released->SetDragging(false);
}

// Switches to a panel and connects it to the selected node. It changes nothing if the item is
// already current or out of range.
void TDragAndDropToolWindow::ChoosePanel(short item)
{
    auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID));
    TDropPreviewImage* node = SelectedNode();
    // Without a preview offscreen only the information panel may be chosen, so the popup is set
    // back to it and the request ends here.
    if (node && !node->GetPreviewOffscreen() && item > kInformationPanel) {
        if (panels)
            panels->SetCurrentItem(kInformationPanel, true);
        return;
    }
    // The range check also protects the panel table, which is indexed with the number minus one.
    if (item == fLastPanel || item < 1 || item > kPanelCount)
        return;
    fLastPanel = item;
    // The colour tuning window goes with the keying panel and must not outlive a change to another
    // one.
    if (item != kKeyingPanel)
        CloseColorTuningWindow();
    ShowPanel(item);

    if (item == 5) {
        if (node && node->GetImage()) {
            if (TVORLFileHandler* handler = getCurrentInputHandler()) {
                // The node's image is made the handler's current file before the colour settings
                // are loaded; in the opposite order the load would run with the previous file
                // still current.
                if (TImageFileList* list = handler->GetFileList())
                    handler->SetCurrentFile(short(list->IndexOfImage(node->GetImage())));
                handler->LoadColorSettings();
            }
        }
        if (auto* colors = dynamic_cast<TCIFilterColorAdjustView*>(FindSubView(kColorPanelID)))
            colors->SetOwnerView(node);
    } else if (item == kKeyingPanel && node) {
        if (auto* tools = dynamic_cast<TChromaKeyTools*>(FindSubView(kKeyToolsID))) {
            // The panel borrows the node's key manager and offscreens, and its modes are
            // initialised only after they have been handed over.
            tools->SetWorkingEnvironMent(node->GetChromaKeyMgr(), node->GetViewOffscreen(),
                                         node->GetGraphicsOffscreen(), node->GetCompositeOffscreen(), node);
            tools->InitializeModes();
        }
    }
}

// Panels are switched by moving them, not by hiding them: the chosen one goes to the placeholder's
// corner and the others to the waiting position. For panel 3, 'shft' moves in and the other six
// move out. Panels the window lacks are skipped.
void TDragAndDropToolWindow::ShowPanel(short panel)
{
    const TView* place = FindSubView(kPanelPlaceID);
    for (short n = 1; n <= kPanelCount; ++n) {
        TView* view = FindSubView(kPanels[n - 1]);
        if (!view)
            continue;
        if (n == panel && place)
            view->Locate(place->GetFrame().left, place->GetFrame().top, true);
        else if (n != panel)
            view->Locate(kAwayH, kAwayV, true);
    }
}

// Sets popup, panel number and layout directly instead of going through ChoosePanel, so the layout
// is redone even if the information panel is already current.
void TDragAndDropToolWindow::BackToFirstPanel()
{
    if (auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID)))
        panels->SetCurrentItem(kInformationPanel, false);
    fLastPanel = kInformationPanel;
    ShowPanel(kInformationPanel);
    CloseColorTuningWindow();
}

// ---- The page and its node -----------------------------------------------------------------------

void TDragAndDropToolWindow::SetDropView(TView* dropView)
{
    // Stored first because SelectedNode searches this page for the node used below.
    fDropView = dropView;
    if (TDropPreviewImage* node = SelectedNode()) {
        if (auto* resize = dynamic_cast<TPopup*>(FindSubView(kResizePopupID)))
            resize->SetCurrentItem(node->GetResizeMode(), true);
        // The keying tools are for a keyed node.
        if (auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID)))
            panels->SetItemEnabled(kKeyingPanel, node->IsComposite() && FindSubView(kKeyToolsID));
    }
}

// Returns the first selected image node in subview order, or null when there is no page or no
// selection.
TView* TDragAndDropToolWindow::GetSelectedView() const
{
    if (!fDropView)
        return nullptr;
    for (TView* view : fDropView->GetSubViews())
        if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsSelected())
            return view;
    return nullptr;
}

// Call this again after a command that may replace or remove nodes, and do not hold on to an
// earlier result.
TDropPreviewImage* TDragAndDropToolWindow::SelectedNode() const
{
    return dynamic_cast<TDropPreviewImage*>(GetSelectedView());
}

void TDragAndDropToolWindow::DragAction(bool dragging)
{
    if (TDropPreviewImage* node = SelectedNode())
        node->SetDragging(dragging);
}

// With no node selected the method returns early and the fields keep their last contents.
void TDragAndDropToolWindow::UpdateInfo()
{
    TDropPreviewImage* node = SelectedNode();
    if (!node)
        return;
    CStr255_AC nodeName;
    CStr255_AC fileName;
    CStr255_AC folderName;
    CPoint_AC size;
    // Fills the four variables above through its arguments.
    node->GetNodeAndImageInfo(nodeName, fileName, size, folderName);
    SetText(FindSubView(kNodeNameID), nodeName);
    SetText(FindSubView(kImageNameID), fileName);
    SetText(FindSubView(kFolderNameID), folderName);
    SetNumber(FindSubView(kWidthID), size.h);
    SetNumber(FindSubView(kHeightID), size.v);
    if (TImageFileObject* image = node->GetImage(); image && image->GetFile()) {
        CStr255_AC path;
        // The folder menu is rebuilt only when the path could be read; otherwise it keeps its
        // earlier entries.
        if (image->GetFile()->GetPathName(path) == noErr)
            PathToMenu(path, kFolderPathMenuID);
    }
    if (auto* thumbnail = dynamic_cast<TOffscreenPicture*>(FindSubView(kThumbnailID))) {
        GWorldPtr picture = node->GetThumbNailImage();
        // The view is given a duplicate, so it does not share the node's own thumbnail world. A
        // node without a thumbnail passes null.
        thumbnail->SetOffscreen(picture ? myDuplicateGWorld(picture) : nullptr);
    }
}

// ---- Copying the selected node's settings ------------------------------------------------------------

std::vector<TDropPreviewImage*> TDragAndDropToolWindow::CopyTargets(TDropPreviewImage* selected, bool all,
                                                                    bool sameSize) const
{
    // Collects the nodes that are to receive the selected node's settings. The selected node
    // itself, the overlay and the text view are left out in both modes.
    std::vector<TDropPreviewImage*> targets;
    if (!fDropView || !selected)
        return targets;
    for (TView* view : fDropView->GetSubViews()) {
        const IDType id = view->GetIdentifier();
        auto* node = dynamic_cast<TDropPreviewImage*>(view);
        if (!node || node == selected || id == kOverlayViewID || id == kTextViewID)
            continue;
        // Images are compared by pointer, so two nodes match only if they share one image object.
        // The size test is applied only when the caller asks for it, and neither test applies when
        // copying to all.
        if (!all && (node->GetImage() != selected->GetImage() || (sameSize && node->GetSize() != selected->GetSize())))
            continue;
        targets.push_back(node);
    }
    return targets;
}

// The shared loop behind the shift and zoom copies. The callable receives the selected node and
// one target, and returns false to leave that target without a redraw.
template <typename Apply>
void TDragAndDropToolWindow::CopyToTargets(const char* title, bool all, Apply apply)
{
    TDropPreviewImage* selected = SelectedNode();
    if (!selected)
        return;
    // The list is complete before the first target is changed, so the loop does not walk the
    // page's subviews while they are being updated.
    const std::vector<TDropPreviewImage*> targets = CopyTargets(selected, all, true);
    auto* page = dynamic_cast<TDropView*>(fDropView);
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC(title), 0);
        gProgressIndicator->SetText1(selected->GetImage() ? selected->GetImage()->GetFileName() : CStr255_AC());
    }
    for (TDropPreviewImage* target : targets) {
        if (gProgressIndicator)
            gProgressIndicator->Continue(0);
        if (!apply(*selected, *target))
            continue;
        if (page)
            page->MyInvalidate(target->GetFrame());
        // Updates after each target, so changes appear one by one. The page cannot be null here,
        // since a selected node was found through it.
        fDropView->Update();
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

// Copies the offset unchanged, without allowing for differing rotations or scaling factors.
void TDragAndDropToolWindow::ApplyShiftOptionsToAll(bool all)
{
    CopyToTargets("Applying Shift Options", all, [](TDropPreviewImage& selected, TDropPreviewImage& target) {
        target.SetOffset(selected.fOffset);
        return true;
    });
}

// Copies the zoom value unchanged and leaves the target's offset alone.
void TDragAndDropToolWindow::ApplyZoomOptionsToAll(bool all)
{
    CopyToTargets("Applying Zoom Options", all, [](TDropPreviewImage& selected, TDropPreviewImage& target) {
        target.SetZoomValue(selected.GetZoomValue());
        return true;
    });
}

// Unlike the separate shift and zoom copies, this one converts the values to the target's rotation
// and scaling factor.
void TDragAndDropToolWindow::ApplyShiftAndZoomOptionsToAll(bool all)
{
    CopyToTargets("Applying Shift Options", all, [](TDropPreviewImage& selected, TDropPreviewImage& target) {
        // Both scaling factors come from the images, so a pair lacking either image is skipped.
        if (!selected.GetImage() || !target.GetImage())
            return false;
        // The offset turned by the difference of the two rotations.
        const long turn = long(target.GetRotation() - selected.GetRotation()) % 360;
        const CPoint_AC offset = selected.fOffset;
        // The remainder keeps its sign, so each quarter turn has two forms. With the selected node
        // at 270 and the target at 0 the turn is -270, handled like 90, and an offset of (10, 4)
        // becomes (-4, 10). A difference that is no quarter turn leaves the offset as it is.
        CPoint_AC turned = offset;
        if (turn == 270 || turn == -90)
            turned = CPoint_AC(offset.v, short(-offset.h));
        else if (turn == 90 || turn == -270)
            turned = CPoint_AC(short(-offset.v), offset.h);
        else if (turn == 180 || turn == -180)
            turned = CPoint_AC(short(-offset.h), short(-offset.v));

        const short selectedFactor = selected.GetImage()->GetScalingFactor();
        const short targetFactor = target.GetImage()->GetScalingFactor();
        short zoom = selected.GetZoomValue();
        // A factor of 0 (an image whose size is not known yet) scales
        // nothing: the values go over as they are.
        if (selectedFactor != targetFactor && selectedFactor != 0 && targetFactor != 0) {
            // With factors 2 for the selected node and 4 for the target, f is 2: an offset of (9,
            // -5) becomes (4, -2) and a zoom of 50 becomes 25. Truncation goes toward zero for
            // both signs.
            const float f = float(targetFactor) / float(selectedFactor);
            turned = CPoint_AC(short(std::trunc(float(turned.h) / f)), short(std::trunc(float(turned.v) / f)));
            zoom = short(std::trunc(float(zoom) / f));
        }
        target.SetOffset(turned);
        target.SetZoomValue(zoom);
        return true;
    });
}

// No values are passed along: each target is sent the colour-values-changed code and updates
// itself. Holding the option key extends this to the other image nodes of the page.
void TDragAndDropToolWindow::ApplyColorSettingsToAll(bool all)
{
    TDropPreviewImage* selected = SelectedNode();
    if (!selected)
        return;
    if (GetCurrentKeyModifiers() & optionKey)
        all = true;
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC("Applying Color Adjustment"), 0);
        gProgressIndicator->SetText1(selected->GetImage() ? selected->GetImage()->GetFileName() : CStr255_AC());
    }
    // Size is not compared, since colour values do not depend on it.
    for (TDropPreviewImage* target : CopyTargets(selected, all, false)) {
        if (!target->GetImage())
            continue;
        if (gProgressIndicator)
            gProgressIndicator->Continue(0);
        target->DoUpdate(kCurrentColorValuesChangedCode, nullptr, nullptr, nullptr);
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

// ---- Colour-setting files -------------------------------------------------------------------------------

void TDragAndDropToolWindow::SaveColorAdjustSetting()
{
    if (!NavigationServicesAvailable())
        return;
    // Gives the dialog its starting folder and then receives the user's choice.
    FSSpec file = gMiscellaneousFolder;
    // Any result other than zero, such as a cancelled dialog, ends the save before anything is
    // written.
    if (MySaveFile(&file, CStr255_AC("Untitled"), kTextFileType, CStr255_AC("Save")) != 0)
        return;

    auto* colors = FindSubView(kColorPanelID);
    std::array<unsigned char, kColorSettingFileSize> bytes {};
    std::size_t at = 0;
    for (const ColorFileValue& each : kColorFileValues) {
        auto* slider = colors ? dynamic_cast<TRangeControl*>(colors->FindSubView(each.slider)) : nullptr;
        // Slider positions are already hundredths. Without the slider the global is converted, so
        // 1.25 becomes 125.
        const long value = slider ? slider->GetValue() : long(std::trunc(100.0 * *each.value));
        // Stored as a signed 16-bit number with the low byte first on any host: -150 is 0xFF6A and
        // is written as 6A FF.
        const UInt16 word = HostToLittle(UInt16(SInt16(value)));
        std::memcpy(bytes.data() + at, &word, 2);
        at += 2;
    }
    // The old file stays until the new one is whole.
    FileReplacement replacement(file, kColorSettingFileType, kVorlCreator);
    // Each later step runs only if the earlier ones succeeded, so the replacement is committed
    // only after a complete write.
    OSErr err = replacement.Status();
    // A failed write whose status reports no error is turned into ioErr, so that it cannot pass
    // for success.
    if (err == noErr && !replacement.Write(bytes.data(), bytes.size()))
        err = replacement.Status() ? replacement.Status() : OSErr(ioErr);
    if (err == noErr)
        err = replacement.Commit();
    if (err != noErr)
        NSLog("The colour-setting file could not be written (error %d)", int(err));
}

void TDragAndDropToolWindow::LoadColorAdjustSetting()
{
    if (!NavigationServicesAvailable())
        return;
    FSSpec file = gMiscellaneousFolder;
    // Cancelling or failing here leaves the current colour values untouched.
    if (MyChooseFile(&file, kColorSettingFileType, kColorFilePrompt) != noErr)
        return;
    std::string path;
    if (FSSpecToPath(file, path) != noErr)
        return;
    // A longer file (a label template is a 'qvil' file too) is refused
    // before it is read.
    std::vector<unsigned char> bytes;
    // The size limit refuses longer files and the check below refuses shorter ones, so the globals
    // change only for a file of exactly 20 bytes.
    const int error = ReadWholeFile(path, kColorSettingFileSize, bytes);
    if (error != 0 || bytes.size() != kColorSettingFileSize) {
        NSLog("Not a colour-setting file (%s): %s",
              error ? WholeFileErrorText(error).c_str() : "too short", path.c_str());
        return;
    }
    std::size_t at = 0;
    // Reads in the same table order that SaveColorAdjustSetting writes.
    for (const ColorFileValue& each : kColorFileValues) {
        UInt16 word = 0;
        std::memcpy(&word, bytes.data() + at, 2);
        at += 2;
        // The cast to a signed type brings negative values back: the bytes 6A FF give 0xFF6A,
        // which is -150 and ends up as -1.5.
        const SInt16 value = SInt16(LittleToHost(word));
        *each.value = double(value) / 100.0;
    }
    // The globals are filled before the panel is told to take them over and update the image.
    // Without a colour panel the new values are still in force, but nothing is redrawn here.
    if (auto* colors = dynamic_cast<TCIFilterColorAdjustView*>(FindSubView(kColorPanelID))) {
        colors->SetAllValues();
        colors->UpdateImage();
    }
}
