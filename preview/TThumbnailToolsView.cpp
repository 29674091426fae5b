/*
 * Turns button clicks and popup choices beside the thumbnail strip into scrolling, jumping or
 * adding images, and can print new images on a timer. DoEvent sorts events by the view's
 * identifier and hands them to the strip, to JumpToImage or to one of the two choice methods,
 * which work on the current input handler. That handler may be replaced while events are polled or
 * a sitting restarts, so it is fetched again after such steps. gTimerObject and the view's
 * fStartedTimer together decide who ends the timer. Calls to the application layer go through the
 * callbacks in gServices, which are tested for null first.
 */
#include "preview/TThumbnailToolsView.h"

#include "preview/FindPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TSelectImageWindow.h"
#include "preview/TThumbNailWindow.h"

#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/AppMode.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>

// Set by DoPostCreate and cleared by endTimer; a non-null value keeps a second view from starting
// another timer.
MyTimerObject* gTimerObject = nullptr;

namespace {

constexpr long kGap = 3;
constexpr long kButtonsPerColumn = 3;
constexpr SInt32 kMaximumBottom = 200;
// Where a popup waits, out of sight, once its choice is made.
constexpr long kOutOfSight = 2000;
constexpr UInt32 kNewCustomerDelay = 60;
constexpr OSType kFileInput = MakeOSType("file");

// Both columns run from top to bottom and are indexed by the same row, so each needs
// kButtonsPerColumn entries.
constexpr IDType kLeftColumn[] = { MakeOSType("frst"), MakeOSType("prev"), MakeOSType("jump") };
constexpr IDType kRightColumn[] = { MakeOSType("last"), MakeOSType("next"), MakeOSType("adfl") };

constexpr IDType kAddFilesID = MakeOSType("adfl");
constexpr IDType kJumpID = MakeOSType("jump");
constexpr IDType kFirstPopup = MakeOSType("pop1");
constexpr IDType kLastPopup = MakeOSType("pop2");
constexpr IDType kSittingPopup = MakeOSType("pop3");
constexpr IDType kPreviewPopup = MakeOSType("pop4");
constexpr IDType kFolderTextID = MakeOSType("fold");

constexpr IDType kIndexFieldID = MakeOSType("indx");
constexpr IDType kNumberFieldID = MakeOSType("numb");
constexpr IDType kNameFieldID = MakeOSType("name");
constexpr IDType kKindClusterID = MakeOSType("clus");
constexpr IDType kWindowSourceID = MakeOSType("wind");
constexpr IDType kOKID = MakeOSType("ok  ");

ThumbnailToolsServices gServices;

bool ProgressShowing()
{
    return gProgressIndicator && gProgressIndicator->IsVisible();
}

bool IsStartedSitting()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->IsStartSitting();
}

// The polled events can run other handlers, so a handler pointer taken before this call should be
// fetched again afterwards.
void LetTwoEventsThrough()
{
    myApplicationPollEvent();
    myApplicationPollEvent();
}

void RemoveAllFromList()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->RemoveMarkedImages(1243);
}

void SetTitle(TView* view, const char* title)
{
    if (auto* control = dynamic_cast<TTitledControl*>(view))
        control->SetText(CStr255_AC::FromUtf8(title), false);
}

// A hidden preview window counts as closed here, so callers neither update its text nor print from
// it.
TWindow* OpenPreviewWindow()
{
    TWindow* window = FindWindowWithIdentifier(kPreviewWindowIdentifier);
    return window && window->IsShown() ? window : nullptr;
}

// The command is posted, not run on the spot. A hidden preview window is enough here, unlike in
// OpenPreviewWindow; without a window or an application nothing is posted.
void PostNewCustomer(UInt32 delay)
{
    TWindow* preview = FindWindowWithIdentifier(kPreviewWindowIdentifier);
    if (preview && gApplication)
        gApplication->PostCommand(new TPostWindowMenuCommand(preview, kNewCustomerCommand, delay));
}

// Used by repeatAction when no printPackage service is set. Returns -1 if there is no preview
// image window.
short PrintFromPreviewWindow(short package, bool background, bool preview, bool priority)
{
    TPreviewImageWindow* window = GetPreviewImageWindow();
    return window ? window->PrintPackage(package, background, preview, priority) : -1;
}

// The field the radio `kind` shows.
IDType FieldOfKind(IDType kind)
{
    if (kind == kFindBySpecialNumber)
        return kNumberFieldID;
    if (kind == kFindByName)
        return kNameFieldID;
    // Position and any unknown kind share this answer, so a field identifier is returned for every
    // input.
    return kIndexFieldID;
}

// Checks values from outside, such as the stored kind or the cluster's value, before they are used
// as the search kind.
bool IsFindKind(OSType kind)
{
    return kind == kFindByPosition || kind == kFindBySpecialNumber || kind == kFindByName;
}

} // namespace

// The struct is copied whole, so a second call replaces every callback, and one left null in it is
// switched off.
void setThumbnailToolsServices(const ThumbnailToolsServices& services)
{
    gServices = services;
}

const ThumbnailToolsServices& getThumbnailToolsServices()
{
    return gServices;
}

// ---- TThumbnailToolsView -----------------------------------------------------------------

TThumbnailToolsView::TThumbnailToolsView(const TThumbnailToolsView& other)
    : TView(other)
{
}

TThumbnailToolsView::~TThumbnailToolsView()
{
    Close();
}

void TThumbnailToolsView::Close()
{
    // Both tests matter: a view that found a timer already running must not end it, and endTimer
    // may already have cleared the global.
    if (fStartedTimer && gTimerObject)
        gTimerObject->endTimer();
    // Makes a second call harmless, since the destructor calls Close again after an explicit one.
    fStartedTimer = false;
}

void TThumbnailToolsView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    // Only one timer may run. A second view finds gTimerObject set and leaves its own flag false,
    // so closing that view does not stop the first one's timer.
    if (advanced->enableTimerMode && !gTimerObject) {
        gTimerObject = new MyTimerObject;
        gTimerObject->setupTimerAndFire(advanced->timerSeconds);
        fStartedTimer = true;
    }
    SetTitle(FindSubView(kJumpID), "Jump");
    SetTitle(FindSubView(kScrollUp), "Up");
    SetTitle(FindSubView(kScrollDown), "Down");
    // The menus are loaded only if this one is not there yet. The handle is then asked for again,
    // because loading may still not have produced it.
    if (GetMenuHandle(kAddImagesMenu) || LoadMenus()) {
        if (MenuRef menu = GetMenuHandle(kAddImagesMenu)) {
            // Chosen once, when the view is created; a sitting started later does not change the
            // text here.
            const char* text = IsStartedSitting() ? "Repeat Start Sitting…" : "Repeat Preview Images…";
            SetMenuItemText(menu, kRepeatStartItem, CStr255_AC::FromUtf8(text).Data());
        }
    }
}

void TThumbnailToolsView::SetFrame(const CLongRect_AC& frame, bool redraw)
{
    TView::SetFrame(frame, redraw);
    // The layout follows the base call, so GetFrame gives the frame the view has actually taken.
    CalculateButtonLocations(GetFrame());
}

void TThumbnailToolsView::CalculateButtonLocations(const CLongRect_AC& frame)
{
    CLongRect_AC bounds = frame;
    bounds.bottom = std::min(bounds.bottom, kMaximumBottom);
    // Three buttons and four gaps share the height. For a top of 0 and a bottom of 260, the bottom
    // is cut to 200 and each button gets (200 - 12) / 3 = 62; the rows then start at 3, 68 and
    // 133, and the last ends at 195.
    const long height = (long(bounds.bottom) - long(bounds.top) - (kButtonsPerColumn + 1) * kGap) / kButtonsPerColumn;
    const TView* leftSeparator = FindSubView(MakeOSType("sep1"));
    const TView* rightSeparator = FindSubView(MakeOSType("sep2"));
    // The separator's left edge less a gap on either side: with 'sep1' at 60 the width is 54, so
    // the left buttons run from 3 to 57. Without the separator the width comes out as -6.
    const long width = (leftSeparator ? long(leftSeparator->GetFrame().left) : 0) - 2 * kGap;
    const long rightColumn = (rightSeparator ? long(rightSeparator->GetFrame().left) : 0) + kGap + 1;
    for (long row = 0; row < kButtonsPerColumn; ++row) {
        const long top = kGap + row * (kGap + height);
        const auto place = [&](IDType id, long left) {
            // A button missing from the view resource is skipped and the others keep their places.
            if (TView* button = FindSubView(id))
                button->SetFrame(CLongRect_AC(SInt32(left), SInt32(top), SInt32(left + width), SInt32(top + height)),
                                 true);
        };
        place(kLeftColumn[row], kGap);
        place(kRightColumn[row], rightColumn);
    }
}

// Looked up on every use, so no pointer to the strip is kept; null without a window or when the
// view found is of another class.
TN_UPThumbNailView* TThumbnailToolsView::GetStrip() const
{
    TWindow* window = GetWindow();
    return window ? dynamic_cast<TN_UPThumbNailView*>(window->FindSubView(kThumbNailStripID)) : nullptr;
}

void TThumbnailToolsView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The event is dropped altogether, not even passed to TView, so no tool can start work during
    // a running operation.
    if (ProgressShowing())
        return;
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;

    if (auto* popup = dynamic_cast<TPopup*>(view); popup && eventNumber == mPopupHit) {
        // While it is tracked a popup bears the identifier of the button
        // that posed it.
        IDType which = id;
        // The borrowed button identifier is turned back into the popup's own. 'adfl' serves two
        // popups, so the sitting state decides which one it stands for.
        if (id == kScrollFirst)
            which = kFirstPopup;
        else if (id == kScrollLast)
            which = kLastPopup;
        else if (id == kAddFilesID)
            which = IsStartedSitting() ? kSittingPopup : kPreviewPopup;
        if (which == kFirstPopup || which == kLastPopup || which == kSittingPopup || which == kPreviewPopup) {
            const short item = popup->GetCurrentItem();
            // The item is read first, then the popup is moved away before its choice runs, because
            // a choice can pose a dialog or poll events and the popup would stay on screen
            // meanwhile.
            popup->Locate(kOutOfSight, kOutOfSight, false);
            popup->Update();
            if (which == kFirstPopup || which == kLastPopup) {
                const OSType direction = which == kFirstPopup ? kScrollFirst : kScrollLast;
                TN_UPThumbNailView* strip = GetStrip();
                // Items 3 and 4 go the same way and differ only in the flag given to ScrollTo; the
                // scroll buttons take that flag from the Option key.
                if (item == 3 && strip)
                    strip->ScrollTo(direction, true);
                else if (item == 4 && strip)
                    strip->ScrollTo(direction, false);
                else if (item == 5)
                    JumpToImage();
            } else if (which == kSittingPopup) {
                // Choices start at menu item 3: item 3 gives choice 1 and item 5 gives choice 3,
                // which repeats the sitting's start. Items 1 and 2 give -1 and 0, which match no
                // case.
                DoStartSittingChoice(short(item - 2));
            } else {
                DoPreviewImagesChoice(short(item - 2));
            }
            return;
        }
    }
    if (eventNumber == mButtonHit) {
        if (id == kAddFilesID) {
            // A plain click opens no menu; it runs the default choice from the preferences, one
            // for sittings and another for preview images.
            const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
            if (IsStartedSitting())
                DoStartSittingChoice(prefs->folderButtonDefault);
            else
                DoPreviewImagesChoice(prefs->previewFolderButtonDefault);
            return;
        }
        if (id == kScrollFirst || id == kScrollLast || id == kScrollPrevious || id == kScrollNext || id == kScrollUp
            || id == kScrollDown) {
            // The button's identifier doubles as the direction. The click counts as handled even
            // when there is no strip.
            if (TN_UPThumbNailView* strip = GetStrip())
                strip->ScrollTo(id, (GetCurrentKeyModifiers() & optionKey) != 0);
            return;
        }
        if (id == kJumpID) {
            JumpToImage();
            return;
        }
    }
    TView::DoEvent(eventNumber, source, event);
}

void TThumbnailToolsView::DoStartSittingChoice(short choice)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    switch (choice) {
    case 1:
        if (handler)
            handler->AddFilesFromOtherFolder(true);
        break;
    case 2: gotoSelectImageWindow(); break;
    case 3: RepeatStartSitting(); break;
    case 4: {
        // The new sitting may overwrite the global sittingFSSpec, so a copy is taken first and put
        // back afterwards.
        const FSSpec kept = sittingFSSpec;
        if (gServices.newPCCardSitting)
            gServices.newPCCardSitting(2);
        else
            NSLog("Thumbnail tools: no memory-card sitting is connected");
        sittingFSSpec = kept;
        // Fetched anew because the call above may have installed another handler; that one must
        // get the restored location, not the handler read at the top.
        if (TVORLFileHandler* current = getCurrentInputHandler())
            current->SetStartSittingFSSpec(sittingFSSpec);
        break;
    }
    default: break;
    }
}

void TThumbnailToolsView::RepeatStartSitting()
{
    const tInputPrefs* input = getMyInputPrefs();
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The memory-card path applies only to file input with a sitting already started; anything
    // else goes on to the restart below.
    if (input->kind == kFileInput && handler && handler->IsStartSitting()) {
        TCameraHandler* camera = getCurrentCameraHandler();
        // Without a separate camera handler, the input handler itself serves if it is one.
        if (!camera)
            camera = dynamic_cast<TCameraHandler*>(handler);
        // Only a result of 0 goes on. Any other result ends the repeat before files are processed
        // or the card is deleted and unmounted.
        if (!camera || camera->FindCamera() != 0)
            return;
        // Processing comes before the delete and unmount, which take the card's contents away.
        camera->ProcessFunction7();
        if (gServices.deletePCCardAndUnmount)
            gServices.deletePCCardAndUnmount();
        if (TVORLFileHandler* current = getCurrentInputHandler())
            current->Check4NewFiles();
        return;
    }
    RemoveAllFromList();
    LetTwoEventsThrough();
    // The list has already been emptied at this point; for these three inputs the user hears a
    // beep and no restart follows.
    if (input->input == 7 || input->input == 17 || input->input == 18) {
        SysBeep(1);
        return;
    }
    // This mode replaces the restart: the preview window gets a delayed new-customer command and
    // nothing else is done.
    if (input->newUnmountCameraHotFolderMode) {
        PostNewCustomer(kNewCustomerDelay);
        return;
    }
    // The hot folder's file list is cleared before the restart, so the old entries are not carried
    // over.
    if (auto* hotFolder = dynamic_cast<TDummyCameraHandler*>(getCurrentInputHandler()))
        hotFolder->ClearDummyFileList();
    if (gServices.startDirectConnectWithoutCard)
        gServices.startDirectConnectWithoutCard();
    else
        NSLog("Thumbnail tools: no restart of the sitting is connected");
    // School mode posts the new-customer command without delay. Otherwise the folder date of the
    // handler now current is set to zero; it is looked up again because the restart may have
    // changed it.
    if (IsSchoolPhotographyMode()) {
        PostNewCustomer(0);
    } else if (auto* hotFolder = dynamic_cast<TDummyCameraHandler*>(getCurrentInputHandler())) {
        hotFolder->SetFolderModDate(0);
    }
}

void TThumbnailToolsView::DoPreviewImagesChoice(short choice)
{
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    if (prefs->removeImagesDefault) {
        // The alert appears only when prompting is on, and only answer 2 keeps the images. With
        // prompting off they are removed without a question.
        const bool keep = prefs->promptBeforeRemoving && myMacAppAlert(kRemoveBeforeAddingAlert, nullptr, 2) == 2;
        if (!keep)
            RemoveAllFromList();
        LetTwoEventsThrough();
    }
    // Read after the removal and the polled events, so that the files go to the handler that is
    // current now.
    TVORLFileHandler* handler = getCurrentInputHandler();
    switch (choice) {
    case 1:
        if (handler)
            handler->AddFilesFromOtherFolder(false);
        break;
    case 2:
        if (handler)
            handler->AddFilesFromFolderAndSubFolder(false);
        break;
    case 3: gotoSelectImageWindow(); break;
    case 4:
        if (handler)
            handler->AddFilesFromCurrentFolder();
        break;
    default: break;
    }
    TWindow* preview = OpenPreviewWindow();
    auto* folder = preview ? dynamic_cast<TTitledControl*>(preview->FindSubView(kFolderTextID)) : nullptr;
    if (!folder)
        return;
    // Cleared first, so that an empty list or a missing handler leaves no old folder name
    // standing.
    folder->SetText(CStr255_AC(), true);
    handler = getCurrentInputHandler();
    if (handler && handler->GetNumberOfFiles() > 0) {
        CStr255_AC name;
        TemplatePascalStr<64> volume;
        // The volume is filled in because the call needs it; only the folder name is shown.
        handler->GetFolderInfo(name, volume);
        folder->SetText(name, true);
    }
}

void TThumbnailToolsView::JumpToImage()
{
    TWindow* dialog = NewTemplateWindow(kJumpToWindowResource, nullptr);
    if (!dialog)
        return;
    tFindStruct* find = getMyFindPrefs();
    // A stored kind that is none of the three would leave no radio on, so it is reset to position.
    // This reset stays even if the dialog is cancelled.
    if (!IsFindKind(find->kind))
        find->kind = kFindByPosition;
    auto* indexField = dynamic_cast<TNumberText*>(dialog->FindSubView(kIndexFieldID));
    auto* numberField = dynamic_cast<TNumberText*>(dialog->FindSubView(kNumberFieldID));
    auto* nameField = dynamic_cast<TEditText*>(dialog->FindSubView(kNameFieldID));
    auto* cluster = dynamic_cast<TCluster*>(dialog->FindSubView(kKindClusterID));
    if (indexField)
        indexField->SetValue(find->index, false);
    if (numberField)
        numberField->SetValue(find->number, false);
    if (nameField)
        nameField->SetText(CStr255_AC(find->name), false);
    for (OSType kind : { kFindByPosition, kFindBySpecialNumber, kFindByName })
        if (auto* radio = dynamic_cast<TRadio*>(dialog->FindSubView(kind)))
            radio->SetState(kind == find->kind, false);
    if (auto* radio = dynamic_cast<TRadio*>(dialog->FindSubView(find->kind))) {
        if (cluster)
            cluster->SetCurrentChoice(find->kind);
        // Sends a made-up radio click through TJumpToWindow::DoEvent, so the same code that
        // answers real clicks shows the right field before the dialog appears.
        dialog->DoEvent(mRadioHit, radio, nullptr);
    }

    const IDType answer = dialog->PoseModally();
    // Only OK writes the entries back to the find record. They must be read before the dialog
    // closes, because the fields belong to it.
    if (answer == kOKID) {
        if (indexField)
            find->index = SInt32(indexField->GetValue());
        if (numberField)
            find->number = SInt32(numberField->GetValue());
        if (nameField) {
            CStr255_AC name;
            nameField->GetText(name);
            find->name = TemplatePascalStr<32>(name);
        }
        if (cluster && IsFindKind(cluster->GetClusterValue()))
            find->kind = cluster->GetClusterValue();
    }
    dialog->Close();
    if (answer != kOKID)
        return;

    // A position is used as typed. The other two kinds ask the handler for an image number, and
    // with no handler 0 stands for not found.
    long image = find->index;
    if (find->kind == kFindBySpecialNumber || find->kind == kFindByName) {
        const TVORLFileHandler* handler = getCurrentInputHandler();
        if (!handler)
            image = 0;
        else if (find->kind == kFindBySpecialNumber)
            image = handler->FindImageSpecialNumber(find->number);
        else
            image = handler->FindImageName(CStr255_AC(find->name));
    }
    // Image numbers start at 1, so 0 or less means nothing was found or a position below the first
    // was typed.
    if (image < 1) {
        SysBeep(1);
        return;
    }
    if (TN_UPThumbNailView* strip = GetStrip())
        strip->JumpTo(image);
}

// ---- TJumpToWindow -----------------------------------------------------------------------

void TJumpToWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    if (eventNumber == mButtonHit && dynamic_cast<TButton*>(source) && IsPosing()) {
        // Ends PoseModally with the button's identifier, which JumpToImage compares with 'ok  '.
        // Any other button therefore cancels.
        Dismiss(view->GetIdentifier());
        return;
    }
    if (eventNumber == mRadioHit && view && IsFindKind(view->GetIdentifier())) {
        // The target moves to the new field before the loop hides the others, so the field losing
        // the target is not hidden while it still has it.
        if (TView* target = FindSubView(FieldOfKind(view->GetIdentifier())))
            target->BecomeTarget();
        for (OSType kind : { kFindByPosition, kFindBySpecialNumber, kFindByName }) {
            auto* radio = dynamic_cast<TRadio*>(FindSubView(kind));
            if (TView* field = FindSubView(FieldOfKind(kind)))
                field->Show(radio && radio->IsOn(), true);
        }
    } else if (eventNumber == mBecameTarget && view && view->GetIdentifier() == kWindowSourceID) {
        if (TView* target = FindSubView(FieldOfKind(getMyFindPrefs()->kind)))
            target->BecomeTarget();
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- The automatic-print timer --------------------------------------------------------------

MyTimerObject::~MyTimerObject()
{
    delete fTimer;
    fTimer = nullptr;
}

void MyTimerObject::setupTimerAndFire(long seconds)
{
    // An earlier timer is deleted first, so a repeated call leaves one timer running, not two.
    delete fTimer;
    // The callback holds a plain pointer to this object, so the timer must not outlive it; the
    // destructor deletes the timer for that reason.
    fTimer = new NSTimer(CurrentWallTime() + seconds, seconds, true,
                         [this](NSTimer* timer) { timerFireMethod(timer); });
}

void MyTimerObject::timerFireMethod(NSTimer*)
{
    repeatAction();
}

void MyTimerObject::endTimer()
{
    if (fTimer)
        fTimer->invalidate();
    // Cleared before the delete, so the global never points to a freed object.
    if (gTimerObject == this)
        gTimerObject = nullptr;
    // The object must come from new, and the caller may not touch it after this call.
    delete this;
}

void repeatAction()
{
    if (getAppMode() != 4)
        return;
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The folder is read before the preview window is looked for, so new images join the list even
    // while that window is closed. A false result means there is nothing to print this time.
    if (!handler || !handler->AddFilesFromCurrentFolder())
        return;
    if (!OpenPreviewWindow())
        return;
    const short package = getMyAdvanced2Prefs()->timerPackage;
    if (gServices.printPackage)
        gServices.printPackage(package, true, false, false);
    else
        PrintFromPreviewWindow(package, true, false, false);
}

void RegisterThumbnailToolsClasses()
{
    RegisterViewClass<TThumbnailToolsView>("TThumbnailToolsView");
    RegisterViewClass<TJumpToWindow>("TJumpToWindow");
}
