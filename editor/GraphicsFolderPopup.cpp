/*
 * Builds the category menu from the library's folders and keeps the pop-up showing it in step with
 * the process-wide current category, the picker of the same window and the drag-and-drop page. On
 * creation the saved preference sets the category, then the picker, then the selected item. A
 * later choice in the pop-up goes to the picker, the category and the page in that order. A
 * missing window, picker or pop-up only skips the steps that need it.
 */
#include "editor/GraphicsFolderPopup.h"

#include "editor/GraphicsCategoryPickers.h"
#include "editor/GraphicsFolderPrefs.h"
#include "layout/CurrentCategory.h"
#include "layout/DropViewPlacing.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"

#include "base/MacException_AC.h"
#include "base/TextUtils.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Window.h"

namespace {

constexpr IDType kFolderPopupID = MakeOSType("fold");
constexpr IDType kPickerID = MakeOSType("smpc");

// The category picker of the window the view lies in, when it has one.
TOverlayListView* WindowPicker(const TView* view)
{
    // A view outside any window, a window without 'smpc' and a 'smpc' of another class all give
    // null, so callers test the result.
    TWindow* window = view->GetWindow();
    return window ? dynamic_cast<TOverlayListView*>(window->FindSubView(kPickerID)) : nullptr;
}

// The flags make the comparison ignore case but respect diacritical marks: "logos" matches
// "LOGOS", while "cafe" does not match "café".
bool SameCategory(const CStr255_AC& a, const CStr255_AC& b)
{
    return EqualString(a.Data(), b.Data(), false, true);
}

} // namespace

short createGraphicsFolderPopup()
{
    MenuRef menu = GetMenu(kGraphicsFolderMenuID);
    if (!menu)
        Throw_AC(resNotFound, "createGraphicsFolderPopup: no menu 2034");
    // Emptying the menu first keeps a second call from listing everything twice. The fixed entry
    // follows as item 1 and the folders start at item 2, so three folders give a result of 4.
    DeleteAllMenuItems(menu);
    const CStr255_AC noGraphic(kNoGraphicItem);
    AppendMenu(menu, noGraphic.Data());
    addFoldersToPopup(gOverlayFilesFSSpec, kGraphicsFolderMenuID);
    return short(CountMenuItems(menu));
}

void TGraphicsFolderPopupView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    createGraphicsFolderPopup();
    const TemplatePascalStr<32> preference(getMySelectOverlayfolderPrefs()->name);
    setCurrentCategory(preference);
    if (auto* picker = WindowPicker(this))
        picker->SetCategory(CStr255_AC(preference));
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kFolderPopupID));
    if (!popup)
        return;
    // The menu was rebuilt above before the pop-up is tied to it, so the loop below runs over the
    // folders found just now.
    popup->SetMenuID(kGraphicsFolderMenuID);
    const CStr255_AC current(getCurrentCategory());
    for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
        CStr255_AC text;
        popup->GetItemText(item, text);
        if (SameCategory(text, current)) {
            popup->SetCurrentItem(item, true);
            break;
        }
    }
}

void TGraphicsFolderPopupView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    auto* popup = dynamic_cast<TPopup*>(source);
    if (eventNumber != mPopupHit || !popup || popup->GetIdentifier() != kFolderPopupID)
        return;
    CStr255_AC text;
    popup->GetItemText(popup->GetCurrentItem(), text);
    // Choosing the current category again ends here and spares reloading the picker and the page.
    if (text == CStr255_AC(getCurrentCategory()))
        return;
    if (auto* picker = WindowPicker(this))
        picker->SetCategory(text);
    // Set before the page is refreshed, because the refresh is given no category of its own.
    setCurrentCategory(TemplatePascalStr<32>::FromBytes(text.Bytes()));
    // The drag-and-drop page shows the graphics of the new category.
    UpdatePreviewPageRelativeGraphics();
}
