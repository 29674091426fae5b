/*
 * Runs a modal question about which graphic to change. ChooseOverlayToChange builds the window,
 * fills it through SetAttributes, poses it and reads the answer before closing it. The popup and
 * the candidate list share one order, so the popup's 1-based item number is the only link between
 * a name, a picture and a view.
 */
#include "dropview/TPickOverlayWindow.h"

#include "dropview/TOverlayView.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TFileOverlayObject.h"

#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

const char* const ClassName_TPickOverlayWindow = "TPickOverlayWindow";
TView* _DefaultConstructor_TPickOverlayWindow() { return new TPickOverlayWindow; }

namespace {

constexpr IDType kPickPopupID = MakeOSType("pick");
constexpr IDType kPictureID = MakeOSType("pict");
constexpr IDType kOKButtonID = MakeOSType("ok  ");
constexpr IDType kCancelButtonID = MakeOSType("canc");

} // namespace

void TPickOverlayWindow::SetAttributes(const std::vector<TOverlayView*>& overlays)
{
    fOverlays = overlays;
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kPickPopupID))) {
        popup->DeleteAllItems();
        // Every candidate gets an item, with an empty name when its object is not a file overlay.
        // Leaving one out would shift the later items against fOverlays.
        for (TOverlayView* overlay : fOverlays) {
            auto* file = dynamic_cast<TFileOverlayObject*>(overlay->GetOverlayObject());
            popup->AppendItem(file ? CStr255_AC(file->fGraphicFile.name) : CStr255_AC());
        }
        popup->SetCurrentItem(1, true);
    }
    // The views keep their pixels: the picture only shows them.
    if (auto* picture = dynamic_cast<TOffscreenPicture*>(FindSubView(kPictureID)))
        picture->SetDoDisposeOffscreen(false);
    // Shows the first graphic directly, without relying on an event from the popup. With no
    // candidates the range check in ShowOverlay makes this do nothing.
    ShowOverlay(1);
}

void TPickOverlayWindow::ShowOverlay(short item)
{
    auto* picture = dynamic_cast<TOffscreenPicture*>(FindSubView(kPictureID));
    // Of three candidates, item 3 shows index 2, while items 0 and 4 leave the picture as it is.
    if (!picture || item < 1 || std::size_t(item) > fOverlays.size())
        return;
    picture->SetOffscreen(fOverlays[std::size_t(item) - 1]->GetOffscreen());
}

TOverlayView* TPickOverlayWindow::GetChosenOverlay() const
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kPickPopupID));
    // A missing popup counts as item 0, which the range check turns into null.
    const short item = popup ? popup->GetCurrentItem() : 0;
    if (item < 1 || std::size_t(item) > fOverlays.size())
        return nullptr;
    return fOverlays[std::size_t(item) - 1];
}

void TPickOverlayWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    // Events whose source is not a view of this window go no further than the base class.
    if (!view || view->GetWindow() != this)
        return;
    const IDType id = view->GetIdentifier();
    if (eventNumber == mButtonHit && (id == kOKButtonID || id == kCancelButtonID)) {
        // The button's identifier becomes the result of PoseModally, which ChooseOverlayToChange
        // compares with the OK button.
        Dismiss(id);
        return;
    }
    // Any event from the popup refreshes the picture, whatever its number.
    if (id == kPickPopupID)
        if (auto* popup = dynamic_cast<TPopup*>(view))
            ShowOverlay(popup->GetCurrentItem());
}

TOverlayView* ChooseOverlayToChange(const std::vector<TOverlayView*>& overlays)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kPickOverlayWindowResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The window choosing a graphic (view %d) cannot be built: %s", kPickOverlayWindowResource, e.what());
        return nullptr;
    }
    auto* picker = dynamic_cast<TPickOverlayWindow*>(window);
    if (!picker) {
        // A window of another class cannot ask the question, but it was built and so must be
        // closed.
        if (window)
            window->Close();
        return nullptr;
    }
    picker->SetAttributes(overlays);
    // The choice is read while the window still exists, since it lives in the popup. Any answer
    // but OK gives null.
    TOverlayView* chosen = picker->PoseModally() == kOKButtonID ? picker->GetChosenOverlay() : nullptr;
    picker->Close();
    return chosen;
}
