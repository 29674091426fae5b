/*
 * Runs copying or caching of graphics categories from the buttons of one window. DoEvent hands the
 * identifier of the button that was hit to Run, which turns it into a range of pop-up items and
 * works through them before it returns. The check box takes its state from the shared preferences
 * when the window is created, and the destructor writes it back, so a change reaches the
 * preferences only when the window is destroyed.
 */
#include "editor/TCopyToSpoolerWindow.h"

#include "editor/GraphicsFolderPopup.h"
#include "editor/GraphicsFolderPrefs.h"
#include "layout/GraphicsLibrary.h"

#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kClusterID = MakeOSType("clus");
constexpr IDType kFolderPopupID = MakeOSType("fold");
constexpr IDType kWarnID = MakeOSType("warn");
constexpr IDType kArrowsID = MakeOSType("arrw");
constexpr IDType kFileLabelID = MakeOSType("file");
constexpr IDType kNameID = MakeOSType("name");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCopyCategory = MakeOSType("coca");
constexpr IDType kCopyAll = MakeOSType("coal");
constexpr IDType kCacheCategory = MakeOSType("crca");
constexpr IDType kCacheAll = MakeOSType("cral");

// Accepts null, so callers can pass the result of FindSubView straight in.
void ShowView(TView* view, bool state)
{
    if (!view)
        return;
    view->Show(state, true);
    if (state)
        view->Update();
}

} // namespace

TCopyToSpoolerWindow::~TCopyToSpoolerWindow()
{
    // The destructor's body runs before the base class is torn down, so the subviews can still be
    // searched here. Without the check box the preference keeps its value.
    if (auto* warn = dynamic_cast<TCheckBox*>(FindSubView(kWarnID)))
        getMySelectOverlayfolderPrefs()->warnBeforeCopying = warn->IsOn() ? 1 : 0;
}

void TCopyToSpoolerWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    if (TView* cluster = FindSubView(kClusterID)) {
        TView* popupView = DoCreateViews(itsDocument, cluster, kGraphicsFolderPopupViewID);
        if (popupView)
            popupView->Locate(5, 15, false);
    }
    if (auto* warn = dynamic_cast<TCheckBox*>(FindSubView(kWarnID)))
        warn->SetState(getMySelectOverlayfolderPrefs()->warnBeforeCopying != 0, false);
}

void TCopyToSpoolerWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (eventNumber == mButtonHit && id == kOKButton) {
        Dismiss(id);
        return;
    }
    // The result of Run is not used here, and the hit still goes on to TWindow afterwards, unlike
    // the OK hit above.
    if (eventNumber == mButtonHit && (id == kCopyCategory || id == kCopyAll || id == kCacheCategory || id == kCacheAll))
        Run(id);
    TWindow::DoEvent(eventNumber, source, event);
}

bool TCopyToSpoolerWindow::Run(IDType which)
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kFolderPopupID));
    if (!popup)
        return false;
    auto* arrows = FindSubView(kArrowsID);
    auto* chasing = dynamic_cast<TChasingArrows*>(arrows);
    TView* okButton = FindSubView(kOKButton);
    const auto* warnBox = dynamic_cast<TCheckBox*>(FindSubView(kWarnID));
    // Read once before the loop, so the same answer applies to every category of this run.
    const bool warn = warnBox && warnBox->IsOn();
    const bool caches = which == kCacheCategory || which == kCacheAll;
    const bool all = which == kCopyAll || which == kCacheAll;

    ShowView(arrows, true);
    ShowView(FindSubView(kFileLabelID), true);
    if (TView* name = FindSubView(kNameID))
        name->Show(true, true);
    if (chasing)
        chasing->StartAnimation();
    if (caches && okButton)
        okButton->Show(false, true);

    // One category, or items 2 to the last ("Don't Use Any Graphic" is item 1).
    const short first = all ? 2 : popup->GetCurrentItem();
    // With six items, "all" gives 2 to 6, five categories; a single choice of item 4 gives 4 to 4,
    // one pass. If item 1 is the only one, "all" gives 2 to 1, the loop is skipped and the result
    // is true.
    const short last = all ? popup->GetNumberOfItems() : popup->GetCurrentItem();
    bool ranToTheEnd = true;
    for (short item = first; item <= last && ranToTheEnd; ++item) {
        CStr255_AC text;
        popup->GetItemText(item, text);
        const TemplatePascalStr<32> category = TemplatePascalStr<32>::FromBytes(text.Bytes());
        // A false result ends the loop: if item 3 of 2 to 6 returns false, items 4 to 6 are not
        // started. The views are still put back below.
        ranToTheEnd = caches ? createCacheFileForGraphicsFolder(category, warn, arrows, this)
                             : copyFolderToSpoolerFolder(category, warn, arrows, this);
    }

    if (caches && okButton)
        okButton->Show(true, true);
    if (chasing)
        chasing->StopAnimation();
    ShowView(arrows, false);
    ShowView(FindSubView(kFileLabelID), false);
    ShowView(FindSubView(kNameID), false);
    return ranToTheEnd;
}
