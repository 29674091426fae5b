/*
 * Runs the print toolbar that goes with the image preview window, in a plain form and in a school
 * form with a grid of package buttons and quantity fields. DoEvent is the way in for the controls:
 * after the base class it keeps the tab panels in step, hands buttons and popups to HandleControl,
 * and passes the choices of four menu popups to HandleMenuChoice. Both work largely through
 * fPreviewWindow, which DoEvent checks before calling them. The school form arranges its grid once
 * on creation; Setup names or disables the buttons, BeginPreview loads the quantities of an image
 * and EndPreview writes them back.
 */
#include "preview/TPrintToolbarWindow.h"

#include "editor/EditorEntry.h"
#include "foundation/CompanionApps.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/PreviewWindowHeights.h"
#include "preview/TPreviewImageWindow.h"
#include "prefs/Advanced2Prefs.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/queue/PrintQueue.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "prefs/CurrentPrinter.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TVORLFileHandler.h"
#include "printers/canvases/CanvasEditWindow.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "layout/DropViewPlacing.h"
#include "layout/PredefinedTextWindows.h"
#include "printers/PackageStore.h"
#include "printers/PrintServerPrefs.h"
#include "printers/SpoolerFolders.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstdlib>

short gStartAsPrintPackage = 0;

namespace {

constexpr IDType kTabsID = MakeOSType("tab1");
constexpr IDType kModePopupID = MakeOSType("mode");
constexpr IDType kReturnID = MakeOSType("rtrn");
constexpr IDType kTabInfoWindowID = MakeOSType("tivw");

constexpr CommandNumber cReturnToMainWindow = 1000;
constexpr CommandNumber cChooserChangedInPage = 6101;
constexpr CommandNumber cRefreshFloatingWindows = 1235;
constexpr EventNumber mChooserChanged = 103;


constexpr short kMessagesList = 4600;
constexpr short kLayoutFileMissing = 3;
// The layout kinds the template editor opens from here.
constexpr OSType kTemplateKind = MakeOSType("tmpl");
constexpr OSType kChromaKeyTemplateKind = MakeOSType("tmp2");

// The tab info window is looked up on each call, so no pointer to it is kept that could outlive
// it. When it is not open the event is dropped.
void PassToTabInfoWindow(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (TWindow* info = FindWindowWithIdentifier(kTabInfoWindowID))
        info->DoEvent(eventNumber, source, event);
}

// The input handler's current image file, opened in the image editor.
void OpenCurrentImageInEditor()
{
    // The image record starts zeroed and GetCurrentFile reports success as 0. The name is a Pascal
    // string, so a zero first byte means an empty name, and that is treated like having no file at
    // all.
    TVORLFileHandler* handler = getCurrentInputHandler();
    FSSpec image {};
    if (!handler || handler->GetCurrentFile(&image) != 0 || image.name[0] == 0)
        return;
    myJumpToImageEditorWithFile(image);
}

// The canvas editor on the current canvas. A changed print mode resets the
// template of the drag-and-drop page, when the page is made.
void EditCurrentCanvas(TPreviewImageWindow* preview)
{
    tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!canvas)
        return;
    // The mode is copied before the editor runs because EditCanvas gets the canvas record itself.
    // Read afterwards, it would compare equal to itself and the page's template would not be
    // reset.
    const short mode = canvas->templateInfo.templateMode1;
    EditCanvas(canvas);
    if (canvas->templateInfo.templateMode1 == mode || !preview)
        return;
    if (DropPageForLayout* page = preview->GetDropPage(3))
        page->ResetTemplate();
}

} // namespace

// Maps a level to its view resource. A level without a toolbar, such as 2, gives 0, so the caller
// has to test the result before building a view from it.
short PrintToolbarViewFor(short level)
{
    switch (level) {
    case 3: return kPrintToolbarLevel3View;
    case 1: return kPrintToolbarLevel1View;
    case 4: return kPrintToolbarLevel4View;
    default: return 0;
    }
}

// ---- The plain toolbar ----------------------------------------------------------------------

CPoint_AC TPrintToolbarWindow::GetOffset()
{
    // The toolbar is shifted only vertically. FitPackagesToScreen subtracts the same offset when
    // it works out the room left on the screen, so the two stay in agreement.
    return CPoint_AC(0, getPrintToolbarWindowOffset());
}

// Aligns the toolbar for a preview mode, on the right for mode 5 and in the default place
// otherwise, unless the operator has chosen a place. It may be called again at each change of
// mode, since it remembers where it last put the window.
void TPrintToolbarWindow::PlaceForMode(short mode)
{
    // A place the operator chose stays: the one restored when the toolbar
    // opened unless it is one of the toolbar's own, or the one it was moved
    // to since it was last placed here (the window manager's own nudge, a
    // title bar's height at most, is no move).
    constexpr short kRightBelowTheStrip = 4;
    constexpr long kNudge = 40;
    const CLongRect_AC frame = GetFrame();
    const auto near = [&frame](const CLongRect_AC& place) {
        // Both edges must lie within the tolerance. A window placed with its top at 60 and found
        // at 82 has moved 22 and still counts as unmoved; found at 101 it has moved 41 and counts
        // as the operator's choice.
        return std::labs(long(frame.left) - place.left) <= kNudge && std::labs(long(frame.top) - place.top) <= kNudge;
    };
    // FrameForChoice can fail to supply a frame, and then the window is not taken to stand in that
    // place.
    const auto ownPlace = [&](short choice) {
        CLongRect_AC place;
        return FrameForChoice(choice, place) && near(place);
    };
    // Two tests in one. Once the toolbar has been placed here, only a move away from that place
    // counts. Before that, a saved place counts if it was saved for the same size and is neither
    // of the two places this method itself assigns.
    const bool operators = fPlacedForMode ? !near(fPlaceForMode)
                                          : HasSavedPlace() && !SavedPlaceOfAnotherSize() && !ownPlace(0)
            && !ownPlace(kRightBelowTheStrip);
    if (operators)
        return;
    // The school toolbar's column of package buttons runs most of the way
    // down the screen: in mode 6 it would leave the template list no room
    // below it, so it stands on the right there too.
    const bool schoolColumn = dynamic_cast<const TPrintToolbarSchoolWindow*>(this) != nullptr;
    const bool right = mode == 5 || (mode == 6 && schoolColumn);
    AlignForChoice(right ? kRightBelowTheStrip : 0);
    fPlacedForMode = true;
    // The frame is read back after aligning, so the next call compares against where the window
    // really landed. Setting it before AlignForChoice would make the toolbar's own move look like
    // the operator's.
    fPlaceForMode = GetFrame();
}

void TPrintToolbarWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    if (auto* back = dynamic_cast<TTitledControl*>(FindSubView(kReturnID))) {
        Str255 text = { 0 };
        // Indexed strings count from 1, so this is the first entry of the list.
        GetIndString(text, kPrintToolbarStrings, 1);
        back->SetText(CStr255_AC(text), true);
    }
    // The tab panels: single prints on tab 1, packages on tab 2, placed
    // below the tabs.
    const short level = getMyPreviewPrefs()->level;
    if (TView* tabs = FindSubView(kTabsID); tabs && (level == 3 || level == 1)) {
        // Level 3 uses views 1702 and 1703, level 1 uses 1704 and 1705. The first of each pair
        // belongs to tab 1 and the second to tab 2, an order that ShowTabPanel relies on.
        const short panels[2] = { short(level == 3 ? 1702 : 1704), short(level == 3 ? 1703 : 1705) };
        const CLongRect_AC frame = tabs->GetFrame();
        for (int i = 0; i < 2; ++i) {
            // Each panel has its own try block, so one that cannot be built is logged and left
            // null while the other still appears. ShowTabPanel skips null panels.
            try {
                fPanels[i] = DoCreateViews(nullptr, this, panels[i]);
                if (fPanels[i])
                    fPanels[i]->Locate(frame.left, frame.bottom, false);
            } catch (const CMacException_AC& e) {
                NSLog("Print toolbar: tab panel %d cannot be built: %s", panels[i], e.what());
                fPanels[i] = nullptr;
            }
        }
        ShowTabPanel();
    }
    if (auto* packages = dynamic_cast<TPopup*>(FindSubView(kToolbarPackagePopupID)))
        packages->SetCurrentItem(1, true);
    // This has to come after the button text was set from the string list above, or that text
    // would replace it. ReturnToMain tests the same preference, so the label and the action change
    // together.
    if (getMyAdvanced2Prefs()->wexoStuff)
        if (auto* back = dynamic_cast<TTitledControl*>(FindSubView(kReturnID)))
            back->SetText(CStr255_AC("Start Over"), true);
}

// Shows the panel of the current tab and hides the other. Tabs count from 1 and the array from 0,
// so tab 2 shows fPanels[1]. Without a tab view, tab 1 is assumed.
void TPrintToolbarWindow::ShowTabPanel()
{
    auto* tabs = dynamic_cast<TTabbedView*>(FindSubView(kTabsID));
    const short current = tabs ? tabs->GetCurrentTab() : short(1);
    for (int i = 0; i < 2; ++i)
        if (fPanels[i])
            fPanels[i]->Show(current == i + 1, true);
}

void TPrintToolbarWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TAlignWindow::DoEvent(eventNumber, source, event);
    // While the progress indicator is showing, only the base class handles the event, so a control
    // hit during a running job starts nothing more from here.
    if (gProgressIndicator && gProgressIndicator->IsVisible())
        return;
    auto* view = dynamic_cast<TView*>(source);
    // An event whose source is not a view gets kNoIdentifier, which keeps it out of HandleControl
    // below.
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;

    if (id == kTabsID && eventNumber == mTabChanged) {
        ShowTabPanel();
        // The tab also sets what the preview window prints: tab 2 turns package mode on and tab 1
        // turns it off. The print choice popup in HandleControl sets the same mode with its item
        // 2.
        if (fPreviewWindow)
            if (auto* tabs = dynamic_cast<TTabbedView*>(view))
                fPreviewWindow->SetPrintPackageMode(tabs->GetCurrentTab() == 2);
        PassToTabInfoWindow(eventNumber, source, event);
    }
    // Mouse clicks still waiting in the queue are discarded before the control acts, so the queued
    // second half of a double click does not set off the action again.
    FlushEvents(mDownMask | mUpMask, 0);
    if (fPreviewWindow && id != kNoIdentifier)
        HandleControl(id, eventNumber, source, event);

    // The command is posted instead of carried out here, so the preview window deals with the
    // changed chooser after this event has been handled.
    if (eventNumber == mChooserChanged && fPreviewWindow && fPreviewWindow->GetMode() == 3)
        gApplication->PostCommand(new TPostWindowMenuCommand(fPreviewWindow, cChooserChangedInPage, 60));
    if (eventNumber == mPopupHit && fPreviewWindow)
        if (auto* popup = dynamic_cast<TPopup*>(view)) {
            // The item must be read before the popup is set back to its title, otherwise the
            // choice would come out as 1 whatever was picked.
            const short item = popup->GetCurrentItem();
            const bool isMenu = id == MakeOSType("pop4") || id == MakeOSType("pop5") || id == MakeOSType("pop6")
                || id == MakeOSType("pop7");
            if (isMenu) {
                // The menus act and show their title item again.
                popup->SetCurrentItem(1, true);
                HandleMenuChoice(id, item);
            }
        }
    if (eventNumber == mClick)
        if (TView* back = FindSubView(kReturnID))
            back->ForceRedraw();
}

// Turns a control's identifier into an action. It uses fPreviewWindow without testing it, so a
// caller must make sure it is set, as DoEvent does.
void TPrintToolbarWindow::HandleControl(IDType id, EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const bool background = getMyPrintServerPrefs()->enableBackgroundPrinting != 0;
    if (eventNumber == mButtonHit) {
        if (id == MakeOSType("prnt") || id == MakeOSType("prnp")) {
            PrintCanvas(false, false, background, false);
        } else if (id == MakeOSType("prvp") || id == MakeOSType("prvw")) {
            // The tool windows are closed before a preview is made; the plain print buttons above
            // leave them as they are.
            fPreviewWindow->CloseToolWindows();
            PrintCanvas(true, false, false, false);
        } else if (id == MakeOSType("shpk")) {
            fPreviewWindow->PrintPackage(0, background, false, false);
        } else if (id == MakeOSType("addq")) {
            AddToPrintQueue(true);
        } else if (id == MakeOSType("defn")) {
            EditCurrentCanvas(fPreviewWindow);
        } else if (id == MakeOSType("edpr")) {
            // The texts of the drop page are reset only when the setup window reports a result
            // other than false.
            if (GoToSetupStringsWindowAll())
                ResetTextsOfPreviewDropPage();
        } else if (id == MakeOSType("emai")) {
            fPreviewWindow->GotoEnterEmailWindow();
        } else if (id == MakeOSType("test")) {
            OpenCurrentImageInEditor();
        } else if (id == kReturnID) {
            ReturnToMain();
        } else if (id == MakeOSType("splr")) {
            BringUpSpooler();
        }
    } else if (eventNumber == mPopupHit) {
        auto* popup = dynamic_cast<TPopup*>(source);
        if (!popup)
            return;
        if (id == kModePopupID) {
            // The popup's item number is used directly as the mode number, so the order of the
            // items in the popup must follow the numbering of the modes.
            fPreviewWindow->DoModeChange(popup->GetCurrentItem(), false);
        } else if (id == kToolbarPackagePopupID) {
            // The package number is stored before the tab info window is told, so that window
            // finds the new package if it reads the preferences while handling the event.
            getMyPreviewPrefs()->currentPackage = popup->GetCurrentItem();
            PassToTabInfoWindow(mPopupHit, source, event);
        } else if (id == kToolbarPrintChoiceID) {
            fPreviewWindow->SetPrintPackageMode(popup->GetCurrentItem() == 2);
        }
    }
}

// Queues the image to be printed. The toolbar button passes true for modeTest and is turned away
// in modes 3 and 5; the menu item passes false and skips that check.
void TPrintToolbarWindow::AddToPrintQueue(bool modeTest)
{
    if (!fPreviewWindow)
        return;
    const short mode = fPreviewWindow->GetMode();
    if (modeTest && (mode == 3 || mode == 5)) {
        SysBeep(2);
        DisplayNormalMessage("Queue Printing not supported in this Mode!");
        return;
    }
    const short image = fPreviewWindow->GetImageToPrint(false);
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    // An image number below 1 is refused only when the current canvas has template mode 1. In
    // other template modes, or without a canvas, the number goes to the queue as it is.
    if (image < 1 && canvas && canvas->templateInfo.templateMode1 == 1) {
        SysBeep(2);
        return;
    }
    if (TPrintQueueWindow* queue = GetOrMakePrintQueueWindow())
        queue->AddItem(image);
}

// The cases are item positions in the menu resources, so inserting or moving an item there means
// renumbering here. Positions without a case do nothing. Like HandleControl, it expects
// fPreviewWindow to be set.
void TPrintToolbarWindow::HandleMenuChoice(IDType id, short item)
{
    const bool background = getMyPrintServerPrefs()->enableBackgroundPrinting != 0;
    if (id == MakeOSType("pop4")) {
        switch (item) {
        // Items 3, 5 and 6 print the same canvas. Item 3 follows the background printing
        // preference, 5 prints in the background regardless, and 6 does so with priority.
        case 3: PrintCanvas(false, false, background, false); break;
        case 5: PrintCanvas(false, false, true, false); break;
        case 6: PrintCanvas(false, false, true, true); break;
        case 8: AddToPrintQueue(false); break;
        case 10: fPreviewWindow->PrintPackage(0, background, false, false); break;
        case 12: PrintCanvas(false, true, false, false); break;
        case 14: fPreviewWindow->PrintThisPackageForAllImages(false); break;
        case 15: fPreviewWindow->PrintThisPackageForAllImages(true); break;
        case 17:
            // Without an input handler no orders are printed, but the refresh command below is
            // still dispatched because it does not depend on the handler.
            if (TVORLFileHandler* handler = getCurrentInputHandler())
                handler->PrintAllOrders();
            if (gApplication)
                gApplication->DispatchMenuCommand(cRefreshFloatingWindows);
            break;
        case 19: WriteXMLPrintJob(); break;
        default: break;
        }
    } else if (id == MakeOSType("pop5")) {
        // The tool windows close for whatever item is chosen; only items 3 and 4 go on to a
        // preview, with 4 asking for high resolution.
        fPreviewWindow->CloseToolWindows();
        if (item == 3 || item == 4)
            Preview(item == 4 ? 1 : 0);
    } else if (id == MakeOSType("pop6")) {
        if (item == 3)
            EditCurrentCanvas(fPreviewWindow);
        else if (item == 4)
            EditTemplate(kTemplateKind);
        else if (item == 5)
            EditTemplate(kChromaKeyTemplateKind);
    } else if (id == MakeOSType("pop7")) {
        if (item == 3) {
            if (GoToSetupStringsWindowAll())
                ResetTextsOfPreviewDropPage();
        }
        else if (item == kEditCustomerRecordItem)
            gApplication->PostCommand(new TPostWindowMenuCommand(fPreviewWindow, cEditCustomerRecord, 0));
    }
}

void TPrintToolbarWindow::EditTemplate(OSType kind)
{
    TPreviewImageWindow* preview = fPreviewWindow;
    if (!preview)
        return;
    FSSpec file {};
    bool exists = false;
    // The chroma key template comes from the preview window, the other kind from the current
    // canvas, and each has its own check that the file exists.
    if (kind == kChromaKeyTemplateKind) {
        preview->CloseToolWindows();
        file = preview->GetTemplateSpec();
        exists = IsExistingTemplateFile2(&file);
    } else if (const tNewCanvasSizesVersion14* canvas = getCurrentCanvas()) {
        file = canvas->templateInfo.templateFile;
        exists = IsExistingTemplateFile(&file);
    }
    // Without a current canvas the flag is still false, so that case ends in the same message as a
    // missing file.
    if (!exists) {
        DisplayNormalMessage(kMessagesList, kLayoutFileMissing);
        return;
    }
    // The editor takes the preview window's place; closing it shows the
    // preview window again.
    preview->Show(false, true);
    try {
        gotoTemplateEditor(kind, file, preview);
    } catch (...) {
        // No editor came up: the operator gets the preview window back.
        preview->Show(true, true);
        // The exception is passed on after the window is restored, so the caller still learns that
        // the editor failed.
        throw;
    }
}

void TPrintToolbarWindow::WriteXMLPrintJob()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!handler || !canvas)
        return;
    const short printerType = getMyPrinterType();
    // The scope object lives until the method returns, and the handler obtained from it is used
    // only within that time. Get may return null, and then no file is written.
    PrintHandlerScope printHandler(printerType, canvas);
    if (TVorlPrintHandler* printer = printHandler.Get())
        printer->CreateXMLFileForPrinting(handler->GetCurrentFile());
}

// The common route for canvas printing, previews and saving to a file. The mode is asked for at
// the moment of printing, so it is the one the preview window is in then.
void TPrintToolbarWindow::PrintCanvas(bool preview, bool saveToFile, bool background, bool priority)
{
    fPreviewWindow->Print(fPreviewWindow->GetMode(), preview, saveToFile, background, priority);
}

void TPrintToolbarWindow::Preview(short highResolution)
{
    // The resolution holds for this preview only.
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    const SInt16 saved = prefs->highResolutionPreview;
    prefs->highResolutionPreview = highResolution;
    PrintCanvas(true, false, false, false);
    // The preferences are fetched again after printing, so the old value goes into the record that
    // is current by then.
    getMyPreviewPrefs()->highResolutionPreview = saved;
}

// The work is done by the global function of the same name. Without the leading colons the call
// would find this method again and recurse without end.
void TPrintToolbarWindow::BringUpSpooler()
{
    ::BringUpSpooler();
}

void TPrintToolbarWindow::ReturnToMain()
{
    if (getMyAdvanced2Prefs()->wexoStuff) {
        // "Start Over": the next customer instead of the main window.
        if (fPreviewWindow)
            fPreviewWindow->NewSchoolPhotographySitting(CStr255_AC());
        return;
    }
    gApplication->PostCommand(new TPostMenuCommand(cReturnToMainWindow, 0));
}

// ---- The school toolbar -------------------------------------------------------------------------

IDType TPrintToolbarSchoolWindow::PackageButtonID(short k)
{
    // The package number is added to the last character of the identifier: package 1 is pck1 and
    // package 9 is pck9, but package 10 is pck: because the colon follows 9 in ASCII. The view
    // resource must use the same identifiers.
    return IDType(MakeOSType("pck0") + UInt32(k));
}

IDType TPrintToolbarSchoolWindow::QuantityFieldID(short k)
{
    return IDType(MakeOSType("qnt0") + UInt32(k));
}

void TPrintToolbarSchoolWindow::DoPostCreate(TDocument* itsDocument)
{
    // The base class goes first, since the fitting below measures and moves subviews and then
    // resizes the window around them.
    TPrintToolbarWindow::DoPostCreate(itsDocument);
    FitPackagesToScreen();
}

// Rearranges the two-column grid into wider rows when the column is too tall for the screen. It
// must run once, on the layout as loaded: after packages 1 to 3 share a row, the row height
// measured here would be 0.
void TPrintToolbarSchoolWindow::FitPackagesToScreen()
{
    // The grid's measures are the view resource's: package 1 at its corner,
    // package 2 beside it, package 3 on the next row.
    TView* first = FindSubView(PackageButtonID(1));
    TView* second = FindSubView(PackageButtonID(2));
    TView* third = FindSubView(PackageButtonID(3));
    if (!first || !second || !third)
        return;
    const CLongRect_AC corner = first->GetFrame();
    const SInt32 pairWidth = second->GetFrame().left - corner.left;
    const SInt32 rowHeight = third->GetFrame().top - corner.top;
    const CLongPoint_AC size = GetSize();
    // What remains of the height under the last row of the two-column layout. The count is rounded
    // up, so an odd last package still takes a full row.
    const SInt32 below = size.v - corner.top - (kMaxToolbarPackages + 1) / 2 * rowHeight;
    const auto heightFor = [&](short perRow) {
        // Adding perRow - 1 before dividing rounds up: 20 packages at 6 per row would need 25 / 6
        // = 4 rows. For two per row the result is exactly the present height.
        return corner.top + (kMaxToolbarPackages + perRow - 1) / perRow * rowHeight + below;
    };
    // The room below the strip, where the toolbar stands: a screen too low
    // for the column takes the packages in rows as wide as the screen, as
    // low a toolbar as it can.
    const CLongRect_AC s = GetScreenRect();
    const SInt32 room = s.bottom - (s.top + 10 + GetOffset().v);
    if (heightFor(2) <= room)
        return;
    TView* quantity = FindSubView(QuantityFieldID(1));
    // A pair reaches from the button's left edge to the right edge of its quantity field, or of
    // the button alone when there is no field. This is less than or equal to the column step only
    // if the resource keeps pairs apart.
    const SInt32 pair = (quantity ? quantity->GetFrame().right : corner.right) - corner.left;
    // The first pair needs only its own width and each further one a full step. With a screen 1024
    // wide, a left margin of 10, a pair of 90 and a step of 100, this gives 914 / 100 + 1 = 10 per
    // row, ending at 1000 with the margin still free.
    const short perRow = short(std::clamp<SInt32>((s.Width() - 2 * corner.left - pair) / pairWidth + 1, 2, 10));
    for (short k = 1; k <= kMaxToolbarPackages; ++k) {
        const SInt32 left = corner.left + (k - 1) % perRow * pairWidth;
        const SInt32 top = corner.top + (k - 1) / perRow * rowHeight;
        for (IDType id : { PackageButtonID(k), QuantityFieldID(k) })
            if (TView* view = FindSubView(id)) {
                const CLongRect_AC frame = view->GetFrame();
                // The view's distance from its place in the old two-column grid, 0 for a button
                // lined up with it and more for the field beside it. Carrying it over keeps each
                // field next to its button.
                const SInt32 dx = frame.left - (corner.left + (k - 1) % 2 * pairWidth);
                view->SetFrame(CLongRect_AC(left + dx, top, left + dx + frame.Width(), top + frame.Height()), false);
            }
    }
    // As wide as the rows now are, with the margin the column has.
    const SInt32 width = std::max<SInt32>(size.h, 2 * corner.left + (perRow - 1) * pairWidth + pair);
    const CLongRect_AC frame = GetFrame();
    SetFrame(CLongRect_AC(frame.left, frame.top, frame.left + width, frame.top + heightFor(perRow)), true);
}

// Puts the package names on the buttons and closes off the rest. The quantity fields hidden here
// are the ones that Reset, BeginPreview and DoFKeyEvent later pass over through IsShown.
void TPrintToolbarSchoolWindow::Setup()
{
    const short count = std::min<short>(GetNumberOfPackages(), kMaxToolbarPackages);
    for (short k = 1; k <= kMaxToolbarPackages; ++k) {
        auto* button = dynamic_cast<TTitledControl*>(FindSubView(PackageButtonID(k)));
        // Only a package that is set up has a button (none at all leaves the
        // first one unavailable too).
        if (k <= count) {
            if (button) {
                CStr255_AC name;
                GetPackageName(k, name);
                button->SetText(name, true);
            }
            continue;
        }
        if (button) {
            button->SetText(CStr255_AC("Unavailable"), true);
            button->ViewEnable(false, true);
            button->DimState(true, true);
        }
        if (TView* quantity = FindSubView(QuantityFieldID(k)))
            quantity->Show(false, true);
    }
}

// Sets the visible quantities of the existing packages to 0. BeginPreview uses it for an image
// that has no order file yet.
void TPrintToolbarSchoolWindow::Reset()
{
    const short count = std::min<short>(GetNumberOfPackages(), kMaxToolbarPackages);
    for (short k = 1; k <= count; ++k)
        if (auto* quantity = dynamic_cast<TNumberText*>(FindSubView(QuantityFieldID(k))); quantity && quantity->IsShown())
            quantity->SetValue(0, true);
}

void TPrintToolbarSchoolWindow::BeginPreview(const FSSpec& image)
{
    if (!doesStudentOrderFileExist(image)) {
        Reset();
        return;
    }
    tStudentOrderStruct order[kStudentOrderSlots];
    if (!readStudentOrderFile(image, order))
        return;
    const short count = std::min<short>(GetNumberOfPackages(), kMaxToolbarPackages);
    // Package k is kept in slot k - 1, the same arrangement EndPreview writes. The slots must
    // therefore be at least as many as the toolbar's packages.
    for (short k = 1; k <= count; ++k)
        if (auto* quantity = dynamic_cast<TNumberText*>(FindSubView(QuantityFieldID(k))); quantity && quantity->IsShown())
            quantity->SetValue(order[k - 1].quantity, true);
}

void TPrintToolbarSchoolWindow::EndPreview(const FSSpec& image)
{
    tStudentOrderStruct order[kStudentOrderSlots];
    // All slots are filled in first with their package number and a quantity of 0, so packages
    // without a field on the toolbar are written as not ordered.
    for (short k = 0; k < kStudentOrderSlots; ++k)
        order[k] = { SInt16(k + 1), 0 };
    // The count is at least 1, so the first field is read even when no packages are set up.
    const short count = std::max<short>(1, std::min<short>(GetNumberOfPackages(), kMaxToolbarPackages));
    for (short k = 1; k <= count; ++k)
        if (auto* quantity = dynamic_cast<TNumberText*>(FindSubView(QuantityFieldID(k))))
            order[k - 1].quantity = SInt16(std::clamp<long>(quantity->GetValue(), 0, 32767));
    writeStudentOrderFile(image, order);
}

// Function key k adds one to the quantity of package k, or takes one off with the option key held,
// stopping at 0. The key is returned unchanged whether or not a field was altered.
short TPrintToolbarSchoolWindow::DoFKeyEvent(short key)
{
    auto* quantity = key >= 1 && key <= kMaxToolbarPackages ? dynamic_cast<TNumberText*>(FindSubView(QuantityFieldID(key)))
                                                            : nullptr;
    if (!quantity || !quantity->IsShown())
        return key;
    const bool down = (GetCurrentKeyModifiers() & optionKey) != 0;
    const long value = quantity->GetValue() + (down ? -1 : 1);
    quantity->SetValue(std::max(0L, value), true);
    return key;
}

// The two toolbars are registered separately, each under its own class name, so a further toolbar
// class needs its own line here.
void RegisterPrintToolbarClasses()
{
    RegisterViewClass<TPrintToolbarWindow>("TPrintToolbarWindow");
    RegisterViewClass<TPrintToolbarSchoolWindow>("TPrintToolbarSchoolWindow");
}
