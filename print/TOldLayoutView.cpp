/*
 * Keeps two popups, the printer globals and a thumbnail in step. Opening the view rebuilds the
 * printer menu, settles gPrinterType, then fills the canvas menu from that printer's table and
 * settles gCanvasSize; a popup hit runs the later part of the same path. A canvas is looked up by
 * its menu text, so the canvas menu has to be refilled for a printer before CalculateCanvasSize is
 * called for it. fPrinterItem and fCanvasItem hold the last accepted items, which lets DoEvent
 * recognise an unchanged choice and restore a refused one.
 */
#include "print/TOldLayoutView.h"

#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "layout/TemplateThumbnails.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/MacException_AC.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/Pictures.h"
#include "system/Log.h"

#include <algorithm>

namespace {

MenuRef LoadedMenu(short menuID)
{
    MenuRef menu = GetMenuHandle(menuID);
    // A menu not yet in memory gets one loading attempt; the result can still be null, so callers
    // have to allow for that.
    if (!menu && LoadMenus())
        menu = GetMenuHandle(menuID);
    return menu;
}

// The text of a menu item as the chooser reads it: a separator line is "-",
// and an item past the last one is empty.
CStr255_AC MenuItemText(MenuRef menu, short item)
{
    if (!menu || item < 1 || item > short(CountMenuItems(menu)))
        return CStr255_AC();
    Str255 text = { 0 };
    GetMenuItemText(menu, item, text);
    CStr255_AC result(text);
    // Blank text becomes "-" because an empty result already means "past the end" and would stop
    // the loop in SetupPrinterMenu early.
    if (result.Length() == 0)
        result = CStr255_AC("-");
    return result;
}

bool BeginsWithDash(const CStr255_AC& text)
{
    // The length test comes first, so an item past the end does not count as a separator. A name
    // such as "-Rolls" does.
    return text.Length() > 0 && text.Bytes()[0] == '-';
}

// The table of `type` when it has one (never switching the current printer,
// as getThePrinterCanvas does for type 0).
tNewCanvasSizesVersion14* TableOf(short type)
{
    return HasCanvasTable(type) ? getThePrinterCanvas(type) : nullptr;
}

bool HasUsedCanvas(short type)
{
    // A type without a table answers false, just like a table whose records are all unused.
    const tNewCanvasSizesVersion14* table = TableOf(type);
    if (!table)
        return false;
    for (short i = 0; i < kCanvasesPerTable; ++i)
        if (table[i].useCanvas)
            return true;
    return false;
}

} // namespace

TPopup* TOldLayoutView::Popup(IDType identifier) const
{
    return dynamic_cast<TPopup*>(FindSubView(identifier));
}

void TOldLayoutView::SetupPrinterMenu()
{
    MenuRef master = LoadedMenu(kMasterPrinterMenu);
    MenuRef menu = LoadedMenu(kChooserPrinterMenu);
    if (!menu)
        throw CMacException_AC(resNotFound, "menu 1003 is missing");
    DeleteAllMenuItems(menu);

    // Separators of the master menu survive only between offered printers:
    // never first, never two in a row.
    bool lastWasSeparator = false;
    // Items count from 1. A missing master menu yields empty text at once, which leaves the
    // chooser menu empty.
    for (short item = 1;; ++item) {
        const CStr255_AC text = MenuItemText(master, item);
        if (text.Length() == 0)
            break;
        const bool separator = text.Length() == 1 && text.Bytes()[0] == '-';
        if (separator) {
            // A leading separator is dropped but still remembered, and the next offered printer
            // clears the flag. Master items "-", A, "-", "-", B become A, "-", B.
            if (!lastWasSeparator && CountMenuItems(menu) > 0)
                InsertMenuItem(menu, CStr255_AC("-"), short(CountMenuItems(menu)));
            lastWasSeparator = true;
            continue;
        }
        const short type = GetPrinterTypeFromMenu(text);
        // The range test has to stand before gUsePrinter[type], since a text that is no printer's
        // name may give a type outside the array.
        if (type >= kFirstPrinterType && type <= kLastPrinterTypeNumber && IsMenuItemEnabled(master, item)
            && gUsePrinter[type]) {
            // Inserted literally: a printer's name is never read as menu
            // meta-characters.
            InsertMenuItem(menu, text, short(CountMenuItems(menu)));
            lastWasSeparator = false;
        }
    }
    if (CountMenuItems(menu) == 0)
        gPrinterType = kNoPrinterType;
    if (TPopup* printers = Popup(kPrinterPopupID))
        printers->SetMenuID(kChooserPrinterMenu);
}

void TOldLayoutView::SetupCanvasMenu(short type)
{
    TPopup* printers = Popup(kPrinterPopupID);
    TPopup* canvases = Popup(kCanvasPopupID);
    if (!printers || !canvases || canvases->GetMenuID() < 1)
        return;
    // Read before the menu is emptied, so that a refill can put the popup back on the same item
    // number.
    const short kept = canvases->GetNumberOfItems() > 0 ? canvases->GetCurrentItem() : short(1);
    // The table comes from gPrinterType, not from `type`, which merely decides about the alert;
    // callers set the global first. Without a table the old items stay.
    const tNewCanvasSizesVersion14* table = TableOf(gPrinterType);
    if (!table)
        return;

    MenuRef menu = LoadedMenu(canvases->GetMenuID());
    if (!menu)
        return;
    DeleteAllMenuItems(menu);
    // A separator canvas ("-...") keeps its name as its text; it shows as a
    // line that cannot be chosen.
    for (short i = 0; i < kCanvasesPerTable; ++i)
        if (table[i].useCanvas)
            InsertMenuItem(menu, CStr255_AC(table[i].name), short(CountMenuItems(menu)));
    // Assigned again after the refill, before the popup is asked for its number of items below.
    canvases->SetMenuID(canvases->GetMenuID());
    for (short item = 1; item <= canvases->GetNumberOfItems(); ++item)
        if (BeginsWithDash(MenuItemText(menu, item)))
            canvases->SetItemEnabled(item, false);

    if (canvases->GetNumberOfItems() > 0)
        canvases->SetCurrentItem(kept, true);
    else if (type != kNoPrinterType)
        MacAppAlert(kNoUsedCanvasAlert, nullptr);
}

short TOldLayoutView::FindStringInPrinterMenu(CStr255_AC name)
{
    TPopup* printers = Popup(kPrinterPopupID);
    if (!printers)
        return 0;
    for (short item = 1; item <= printers->GetNumberOfItems(); ++item) {
        CStr255_AC text;
        printers->GetItemText(item, text);
        // An empty `name` matches nothing and gives 0.
        if (text.Length() > 0 && text == name)
            return item;
    }
    return 0;
}

void TOldLayoutView::CalculateCanvasSize(short type, short item, bool force)
{
    TPopup* canvases = Popup(kCanvasPopupID);
    if (!canvases)
        return;
    const CStr255_AC text = MenuItemText(LoadedMenu(canvases->GetMenuID()), item);
    tNewCanvasSizesVersion14* table = TableOf(type);
    // One-based, with 0 for "not found". If just records 1 and 3 are used, item 2 bears the name
    // of table[3], so index becomes 4 while gCanvasSize becomes 2.
    short index = 0;
    if (table && text.Length() > 0)
        for (short i = 0; i < kCanvasesPerTable && index == 0; ++i)
            if (CStr255_AC(table[i].name) == text)
                index = short(i + 1);
    if (index == 0) {
        // No record bears the item's name (an empty menu, an item past the
        // last, a canvas renamed behind the menu): the current canvas stays.
        NSLog("The canvas chooser finds no canvas for item %d of printer type %d", item, type);
        return;
    }
    // Has to precede the thumbnail, which DrawTemplateThumbnail takes from the current canvas.
    SetCurrentCanvas(&table[index - 1]);
    gCanvasSize = item;
    fCanvasItem = item;
    DrawTemplateThumbnail(force);
    // The current canvas number is the table index of the canvas made
    // current (the item counts used canvases only).
    setCurrentCanvasNumber(index);
}

void TOldLayoutView::DrawTemplateThumbnail(bool force)
{
    auto* picture = dynamic_cast<TOffscreenPicture*>(FindSubView(kThumbnailPictureID));
    TView* shown = FindSubView(kThumbnailShownViewID);
    if (!picture || !(force || (shown && shown->IsShown())))
        return;
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    PicHandle thumbnail = canvas ? getThumbnailFromTemplateFile(canvas->templateInfo.templateFile) : nullptr;
    if (thumbnail) {
        picture->SetOffscreen(PicHandleToOffscreen(thumbnail));
        // The handle is released here once the offscreen has been made from it.
        KillPicture(thumbnail);
    } else {
        // Without a thumbnail the previous canvas's picture is removed rather than left standing.
        picture->SetOffscreen(nullptr);
    }
}

void TOldLayoutView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    SetupPrinterMenu();

    TPopup* printers = Popup(kPrinterPopupID);
    TPopup* canvases = Popup(kCanvasPopupID);
    CStr255_AC name;
    GetStringFromPrinterType(gPrinterType, name);
    short printerItem = FindStringInPrinterMenu(name);
    if (printerItem == 0)
        gPrinterType = kNoPrinterType;
    // Reached with no type when the stored printer is not offered; the first offered one takes its
    // place. With an empty menu the type and item both stay 0.
    if (gPrinterType == kNoPrinterType && printers && printers->GetNumberOfItems() > 0) {
        gPrinterType = GetPrinterTypeFromMenu(kChooserPrinterMenu, 1);
        printerItem = 1;
    }
    SetupCanvasMenu(gPrinterType);

    if (printers) {
        printers->SetCurrentItem(printerItem, false);
        printers->ForceRedraw();
    }
    fPrinterItem = printerItem;

    // The stored item, moved to the nearest canvas that is no separator:
    // downwards first, then upwards.
    const short count = canvases ? canvases->GetNumberOfItems() : short(0);
    MenuRef canvasMenu = canvases ? LoadedMenu(canvases->GetMenuID()) : nullptr;
    if (gCanvasSize > count)
        gCanvasSize = count;
    short chosen = 0;
    // With items A, "-B", C and a stored 2, this settles on 1.
    for (short item = gCanvasSize; item >= 1 && chosen == 0; --item)
        if (!BeginsWithDash(MenuItemText(canvasMenu, item)))
            chosen = item;
    if (chosen == 0) {
        // With "-X", "-Y", C and a stored 2, nothing is found downwards and this reaches 3. If all
        // items are separators it ends at count + 1, which CalculateCanvasSize treats as naming no
        // canvas.
        short item = std::max<short>(gCanvasSize, 1);
        while (item <= count && BeginsWithDash(MenuItemText(canvasMenu, item)))
            ++item;
        chosen = item;
    }
    gCanvasSize = chosen;
    if (canvases) {
        canvases->SetCurrentItem(gCanvasSize, false);
        canvases->ForceRedraw();
    }
    fCanvasItem = gCanvasSize;
    // Forced, so the first thumbnail is drawn even if its view is not shown yet.
    CalculateCanvasSize(gPrinterType, gCanvasSize, true);
}

void TOldLayoutView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* popup = dynamic_cast<TPopup*>(source);
    // Hits from popups that are not direct subviews go straight to the inherited handler.
    if (eventNumber == mPopupHit && popup && popup->GetSuperView() == this) {
        const short item = popup->GetCurrentItem();
        if (popup->GetIdentifier() == kPrinterPopupID) {
            if (item == fPrinterItem)
                return;
            const short type = GetPrinterTypeFromMenu(kChooserPrinterMenu, item);
            // Tested before any global changes, so a refusal has just the popup's item to put
            // back.
            if (!HasUsedCanvas(type)) {
                // Nothing to print on: the previous printer, canvas and
                // popup items stay.
                MacAppAlert(kNoUsedCanvasAlert, nullptr);
                popup->SetCurrentItem(fPrinterItem, true);
                return;
            }
            gPrinterType = type;
            SetupCanvasMenu(gPrinterType);
            // SetupCanvasMenu restores the old item number, which means nothing in another
            // printer's table, so the choice restarts at item 1.
            if (TPopup* canvases = Popup(kCanvasPopupID))
                canvases->SetCurrentItem(1, true);
            CalculateCanvasSize(gPrinterType, 1, false);
            fPrinterItem = item;
            fCanvasItem = 1;
        } else {
            if (item == fCanvasItem)
                return;
            fCanvasItem = item;
            CalculateCanvasSize(gPrinterType, item, false);
        }
        // Sent after the globals and items are updated, so receivers read the new choice. The
        // original popup event then follows it.
        TView::DoEvent(mChooserChanged, this, nullptr);
    }
    TView::DoEvent(eventNumber, source, event);
}

void RegisterOldLayoutViewClass()
{
    RegisterViewClass<TOldLayoutView>("TOldLayoutView");
}
