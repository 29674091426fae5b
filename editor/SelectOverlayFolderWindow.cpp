/*
 * Runs the graphics-folder window with its thumbnails and the modal prompt that asks for a
 * category before printing. Each is built from a window template with the pop-up view added at its
 * top left corner. The text chosen in the pop-up 'fold' becomes the process-wide current category,
 * and in the folder view a choice also rebuilds the thumbnails and their hover labels. The classes
 * must be registered before either window is built.
 */
#include "editor/SelectOverlayFolderWindow.h"

#include "editor/GraphicsCategoryPickers.h"
#include "editor/GraphicsFolderPopup.h"
#include "editor/GraphicsFolderPrefs.h"
#include "editor/TSelectOverlayfolderPrefs.h"
#include "layout/CurrentCategory.h"
#include "layout/DropViewPlacing.h"
#include "layout/GraphicsLibrary.h"

#include "imaging/OffscreenPicture.h"
#include "sittings/BalloonBehaviors.h"

#include "base/MacException_AC.h"
#include "base/TextUtils.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>

namespace {

constexpr IDType kFolderPopup = MakeOSType("fold");
constexpr IDType kPicker = MakeOSType("smpc");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kGraphicsFolderWindow = MakeOSType("slow");
constexpr short kBalloonPlacement = 9;

// The first byte of the stored name is its length and is limited to the 31 characters the field
// can hold, so a stored length of 40 reads 31 bytes and not beyond the field.
TemplatePascalStr<32> PreferenceCategory()
{
    const unsigned char* name = getMySelectOverlayfolderPrefs()->name;
    return TemplatePascalStr<32>::FromBytes(
        std::string_view(reinterpret_cast<const char*>(name + 1), std::min<std::size_t>(name[0], 31)));
}

// A menu text can be longer than a category name: one of 40 bytes is cut to its first 31, a
// shorter one is kept whole.
TemplatePascalStr<32> AsCategory(const CStr255_AC& text)
{
    return TemplatePascalStr<32>::FromBytes(text.Bytes().substr(0, 31));
}

// The text of the pop-up's current item, when the event is a choice in a
// pop-up 'fold'.
bool FolderChoice(EventNumber eventNumber, TEventHandler* source, CStr255_AC& text)
{
    // A null source or one that is not a pop-up gives null here and is turned away by the test
    // below, with `text` left untouched.
    auto* popup = dynamic_cast<TPopup*>(source);
    if (eventNumber != mPopupHit || !popup || popup->GetIdentifier() != kFolderPopup)
        return false;
    popup->GetItemText(popup->GetCurrentItem(), text);
    return true;
}

// The pop-up shows its first item whose text is the category (case aside).
void SelectCategoryItem(TPopup* popup, const CStr255_AC& category)
{
    // Menu items count from 1. Without a match the pop-up keeps the item it had.
    for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
        CStr255_AC text;
        popup->GetItemText(item, text);
        if (EqualString(text.Data(), category.Data(), false, true)) {
            popup->SetCurrentItem(item, true);
            return;
        }
    }
}

// A category chosen in a graphics-folder pop-up becomes the current one;
// the drag-and-drop page shows the graphics of the new category.
void FollowChosenCategory(const CStr255_AC& text)
{
    // Choosing the current category again does nothing, which spares the refresh of the page.
    // Otherwise the category must be stored before the refresh, which is not told the new one.
    if (text == CStr255_AC(getCurrentCategory()))
        return;
    setCurrentCategory(AsCategory(text));
    UpdatePreviewPageRelativeGraphics();
}

} // namespace

// ---- TSelectOverlayFolderView -----------------------------------------------------------

TSelectOverlayFolderView::TSelectOverlayFolderView(const TSelectOverlayFolderView& other)
    : TView(other)
{
}

// The labels are held by the application but were made with this view's pictures. They are removed
// here, before the base destructor runs, so that none outlives the picture it belongs to.
TSelectOverlayFolderView::~TSelectOverlayFolderView()
{
    RemoveBalloons();
}

void TSelectOverlayFolderView::RemoveBalloons()
{
    RemoveApplicationBalloons(fBalloonList);
}

void TSelectOverlayFolderView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    RemoveBalloons();
    // The order matters: the menu is rebuilt before the pop-up is tied to it, and the category is
    // set before the matching item is looked up.
    createGraphicsFolderPopup();
    const TemplatePascalStr<32> preference = PreferenceCategory();
    setCurrentCategory(preference);
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kFolderPopup))) {
        popup->SetMenuID(kGraphicsFolderMenuID);
        SelectCategoryItem(popup, CStr255_AC(getCurrentCategory()));
    }
    CreatePreviewForFolder(preference);
}

// Fills up to nine picture and caption pairs with the thumbnails of one category. The labels of
// the previous category go first, as they carry its names.
void TSelectOverlayFolderView::CreatePreviewForFolder(TemplatePascalStr<32> category)
{
    RemoveBalloons();
    short index = 1;
    for (char digit = '1'; digit <= '9'; ++digit) {
        // The identifiers are built from the digit: the third pass looks for 'pi03' and its
        // caption 'st03'. The first missing picture ends the loop, so a template must number its
        // pictures without gaps, while a missing caption is merely skipped.
        const char pictureID[5] = { 'p', 'i', '0', digit, 0 };
        auto* picture = dynamic_cast<TOffscreenPicture*>(FindSubView(MakeOSType(pictureID)));
        if (!picture)
            break;
        CStr255_AC name;
        picture->SetOffscreen(getThumbnailFromFile(category, index, name));
        const char textID[5] = { 's', 't', '0', digit, 0 };
        // The name starts empty on each pass, so a place without a graphic loses its old caption
        // here and gets no hover label below.
        if (auto* text = dynamic_cast<TStaticText*>(FindSubView(MakeOSType(textID))))
            text->SetText(name, true);
        if (!name.IsEmpty())
            AddApplicationBalloon(fBalloonList, new TOverlayShowBalloonBehavior(picture, name, kBalloonPlacement));
    }
}

void TSelectOverlayFolderView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    CStr255_AC text;
    if (FolderChoice(eventNumber, source, text))
        CreatePreviewForFolder(AsCategory(text));
    // The event goes on to the base class even after a folder choice, so the choice is not used up
    // here.
    TView::DoEvent(eventNumber, source, event);
}

// ---- TSelectOverlayFolderWindow ---------------------------------------------------------

void TSelectOverlayFolderWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
}

void TSelectOverlayFolderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    CStr255_AC text;
    if (FolderChoice(eventNumber, source, text))
        FollowChosenCategory(text);
    TAlignWindow::DoEvent(eventNumber, source, event);
}

TWindow* CreateSelectOverlayFolderWindow()
{
    // Declared outside the try block so that the handler can close a window that was made before
    // the pop-up view failed. Callers must expect null.
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kSelectOverlayFolderWindowID, nullptr);
        if (TView* popupView = DoCreateViews(nullptr, window, kGraphicsFolderPopupViewID))
            popupView->Locate(0, 0, false);
    } catch (const CMacException_AC& e) {
        NSLog("The graphics-folder window (view %d) cannot be built: %s", kSelectOverlayFolderWindowID, e.what());
        if (window)
            window->Close();
        return nullptr;
    }
    return window;
}

// ---- The category prompt ----------------------------------------------------------------

void TOverlayCategoryPromptWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // A source that is not a view gets kNoIdentifier and so falls through to the base class. For
    // OK and Cancel the identifier handed to Dismiss is the answer the modal loop gives back.
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (eventNumber == mButtonHit && (id == kOKButton || id == kCancelButton)) {
        Dismiss(id);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// Answers true only when the prompt was closed with OK. A prompt that cannot be built counts as a
// refusal, the same as Cancel.
bool promptForOverlayCategoryBeforePrinting()
{
    IDType answer = kCancelButton;
    TWindow* window = nullptr;
    TView* popupView = nullptr;
    try {
        window = NewTemplateWindow(kOverlayCategoryPromptID, nullptr);
        popupView = DoCreateViews(nullptr, window, kGraphicsFolderPopupViewID);
        if (popupView)
            popupView->Locate(0, 0, false);
    } catch (const CMacException_AC& e) {
        NSLog("The graphics category prompt (view %d) cannot be built: %s", kOverlayCategoryPromptID, e.what());
        if (window)
            window->Close();
        return false;
    }

    // Without a pop-up the prompt is still shown, but OK then leaves the current category as it
    // is.
    auto* popup = popupView ? dynamic_cast<TPopup*>(popupView->FindSubView(kFolderPopup)) : nullptr;
    // The prompt starts on the category the graphics-folder window shows.
    if (TWindow* folderWindow = FindWindowWithIdentifier(kGraphicsFolderWindow); folderWindow && popup)
        if (auto* shown = dynamic_cast<TPopup*>(folderWindow->FindSubView(kFolderPopup))) {
            // The item number is copied, not the text, so both pop-ups must list the same items in
            // the same order. The category is then read from the prompt's own pop-up.
            popup->SetCurrentItem(shown->GetCurrentItem(), true);
            CStr255_AC text;
            popup->GetItemText(popup->GetCurrentItem(), text);
            // This takes effect before the prompt is shown, and Cancel does not restore the
            // earlier category.
            setCurrentCategory(AsCategory(text));
            if (auto* picker = dynamic_cast<TOverlayListView*>(window->FindSubView(kPicker)))
                picker->SetCategory(text);
        }

    answer = window->PoseModally();
    if (answer == kOKButton && popup) {
        CStr255_AC text;
        // Read before the window is closed below, because the pop-up belongs to that window.
        popup->GetItemText(popup->GetCurrentItem(), text);
        setCurrentCategory(AsCategory(text));
    }
    window->Close();
    return answer == kOKButton;
}

// The names must match the class names used in the view templates. The picker classes are
// registered along with these because the prompt looks for a picker in its window.
void RegisterSelectOverlayFolderClasses()
{
    RegisterViewClass<TSelectOverlayfolderPrefs>("TSelectOverlayfolderPrefs");
    RegisterViewClass<TSelectOverlayFolderView>("TSelectOverlayFolderView");
    RegisterViewClass<TSelectOverlayFolderWindow>("TSelectOverlayFolderWindow");
    RegisterViewClass<TOverlayCategoryPromptWindow>("TOverlayCategoryPromptWindow");
    RegisterGraphicsCategoryPickerClasses();
}
