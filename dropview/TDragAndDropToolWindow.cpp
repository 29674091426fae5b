#include "dropview/TDragAndDropToolWindow.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "foundation/MenuHelpers.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/PreviewWindowHeights.h"
#include "print/PreviewWindowForPrinting.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/TImageFileObject.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "graphics/QDOffscreen.h"

#include <iterator>

const char* const ClassName_TDragAndDropToolWindow = "TDragAndDropToolWindow";
TView* _DefaultConstructor_TDragAndDropToolWindow() { return new TDragAndDropToolWindow; }

namespace {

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

// The panels by number, 1 to 7.
constexpr IDType kPanels[] = {
    MakeOSType("ndin"), MakeOSType("zmsh"), MakeOSType("shft"), MakeOSType("zoom"),
    MakeOSType("civw"), MakeOSType("rota"), MakeOSType("tool"),
};
constexpr short kPanelCount = short(std::size(kPanels));
constexpr short kInformationPanel = 1;
constexpr short kZoomAndShiftPanel = 2;
constexpr short kKeyingPanel = 7;
// Where the panels not shown wait.
constexpr long kAwayH = 4;
constexpr long kAwayV = 500;

void CloseColorTuningWindow()
{
    if (TWindow* tuning = FindWindowWithIdentifier(kColorTuningWindowID))
        tuning->Close();
}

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

void TDragAndDropToolWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    fDropView = nullptr;
    fLastPanel = kInformationPanel;
    if (auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID))) {
        // The colour panel and the keying tools join the window with their views.
        for (short item : { short(5), kKeyingPanel })
            if (!FindSubView(kPanels[item - 1]))
                panels->SetItemEnabled(item, false);
        panels->SetCurrentItem(kZoomAndShiftPanel, false);
        DoEvent(mPopupHit, panels, nullptr);
    }
    if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(kZoomSliderID))) {
        slider->SetMinimum(-200, false);
        slider->SetMaximum(200, false);
    }
}

void TDragAndDropToolWindow::Show(bool state, bool redraw)
{
    if (!state)
        BackToFirstPanel();
    TAlignWindow::Show(state, redraw);
}

void TDragAndDropToolWindow::Activate(bool entering)
{
    TAlignWindow::Activate(entering);
    TDropPreviewImage* node = SelectedNode();
    if (!entering || !node)
        return;
    auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID));
    short item = panels ? panels->GetCurrentItem() : fLastPanel;
    if (!node->GetPreviewOffscreen()) {
        item = kInformationPanel;
    } else if (auto* preview = dynamic_cast<PreviewWindowForPrinting*>(node->GetWindow());
               preview && node->GetWindow()->GetIdentifier() == kPreviewWindowIdentifier && preview->GetMode() == 5) {
        auto* page = dynamic_cast<TDropView*>(fDropView);
        const bool oneImage = page && page->GetNumberOfCertainObject(MakeOSType("imag")) == 1;
        item = oneImage && panels && panels->IsItemEnabled(kKeyingPanel) ? kKeyingPanel : kInformationPanel;
    }
    if (panels) {
        panels->SetCurrentItem(item, true);
        DoEvent(mPopupHit, panels, nullptr);
    }
    UpdateInfo();
}

CPoint_AC TDragAndDropToolWindow::GetOffset()
{
    return CPoint_AC(0, short(getThumbNailWindowHeight() + getPrintToolbarWindowHeight() - 3));
}

// ---- Panels -------------------------------------------------------------------------------------

void TDragAndDropToolWindow::DoEvent(EventNumber, TEventHandler* source, TEvent*)
{
    auto* control = dynamic_cast<TView*>(source);
    if (!control)
        return;
    const IDType id = control->GetIdentifier();
    if (id == kToolPanelPopupID) {
        if (auto* panels = dynamic_cast<TPopup*>(control))
            ChoosePanel(panels->GetCurrentItem());
    } else if (id == kDoneButtonID) {
        BackToFirstPanel();
    }
}

void TDragAndDropToolWindow::ChoosePanel(short item)
{
    auto* panels = dynamic_cast<TPopup*>(FindSubView(kToolPanelPopupID));
    TDropPreviewImage* node = SelectedNode();
    if (node && !node->GetPreviewOffscreen() && item > kInformationPanel) {
        if (panels)
            panels->SetCurrentItem(kInformationPanel, true);
        return;
    }
    if (item == fLastPanel || item < 1 || item > kPanelCount)
        return;
    fLastPanel = item;
    if (item != kKeyingPanel)
        CloseColorTuningWindow();
    ShowPanel(item);
}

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
    fDropView = dropView;
    if (TDropPreviewImage* node = SelectedNode())
        if (auto* resize = dynamic_cast<TPopup*>(FindSubView(kResizePopupID)))
            resize->SetCurrentItem(node->GetResizeMode(), true);
}

TView* TDragAndDropToolWindow::GetSelectedView() const
{
    if (!fDropView)
        return nullptr;
    for (TView* view : fDropView->GetSubViews())
        if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsSelected())
            return view;
    return nullptr;
}

TDropPreviewImage* TDragAndDropToolWindow::SelectedNode() const
{
    return dynamic_cast<TDropPreviewImage*>(GetSelectedView());
}

void TDragAndDropToolWindow::DragAction(bool dragging)
{
    if (TDropPreviewImage* node = SelectedNode())
        node->SetDragging(dragging);
}

void TDragAndDropToolWindow::UpdateInfo()
{
    TDropPreviewImage* node = SelectedNode();
    if (!node)
        return;
    CStr255_AC nodeName;
    CStr255_AC fileName;
    CStr255_AC folderName;
    CPoint_AC size;
    node->GetNodeAndImageInfo(nodeName, fileName, size, folderName);
    SetText(FindSubView(kNodeNameID), nodeName);
    SetText(FindSubView(kImageNameID), fileName);
    SetText(FindSubView(kFolderNameID), folderName);
    SetNumber(FindSubView(kWidthID), size.h);
    SetNumber(FindSubView(kHeightID), size.v);
    if (TImageFileObject* image = node->GetImage(); image && image->GetFile()) {
        CStr255_AC path;
        if (image->GetFile()->GetPathName(path) == noErr)
            PathToMenu(path, kFolderPathMenuID);
    }
    if (auto* thumbnail = dynamic_cast<TOffscreenPicture*>(FindSubView(kThumbnailID))) {
        GWorldPtr picture = node->GetThumbNailImage();
        thumbnail->SetOffscreen(picture ? myDuplicateGWorld(picture) : nullptr);
    }
}
