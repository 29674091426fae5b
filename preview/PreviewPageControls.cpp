/*
 * Carries out the preview window's page commands: editing a picture, two kinds of print preview,
 * saving masks and passing one image's settings on to others. Most of them find the current mode's
 * page through CurrentDropPage and then settle on one node, either the page's only picture or the
 * selected one. Nodes hold settings that their images may not have yet, so the keyed preview and
 * the command for all settings store them first. The setup functions enable the menu commands,
 * while the Do functions check the mode and the node again for themselves.
 */
#include "preview/PreviewPageControls.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "layout/DropViewPlacing.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"
#include "print/PrintPreviewWindows.h"
#include "prefs/InputPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "framework/Menus.h"
#include "framework/Window.h"

namespace {

constexpr IDType kPageViewIdentifier = MakeOSType("view");
constexpr IDType kImageNodeID = MakeOSType("pict");
constexpr IDType kAllToolsWindowIdentifier = MakeOSType("natw");
constexpr short kProgressWindowViewID = 9003;

constexpr IDType kPreviewViewIdentifier = MakeOSType("cpic");

bool IsKeyPageMode(short mode) { return mode == 5 || mode == 6; }

TImageFileObject* ImageOf(const TPreviewImage* node) { return node ? node->GetImage() : nullptr; }

// Stops the progress window however the keyed drawing ends.
class ProgressScope {
public:
    // Without a progress indicator the scope does nothing; the destructor tests the global again
    // for the same reason.
    explicit ProgressScope(const char* text)
    {
        if (gProgressIndicator) {
            gProgressIndicator->Start(-1, kProgressWindowViewID, CStr255_AC(text), 0);
            gProgressIndicator->Continue(0);
        }
    }
    ~ProgressScope()
    {
        if (gProgressIndicator)
            gProgressIndicator->Stop();
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// The image objects draw the pictures the nodes show while it lives.
class CurrentImagesScope {
public:
    // The flag is global, and the destructor sets it to false rather than to its former value.
    // Scopes must therefore not be nested: the end of an inner one would switch the flag off for
    // the outer one.
    CurrentImagesScope() { gUseCurrentImageAlways = true; }
    ~CurrentImagesScope() { gUseCurrentImageAlways = false; }
    CurrentImagesScope(const CurrentImagesScope&) = delete;
    CurrentImagesScope& operator=(const CurrentImagesScope&) = delete;
};

} // namespace

// Null when the current mode has no main view, so callers test the result before using the page.
DropPageForLayout* CurrentDropPage(const TPreviewImageWindow& window)
{
    TView* mainView = window.GetPreviewMainView(window.GetMode());
    return mainView ? AsDropPage(mainView->FindSubView(kPageViewIdentifier)) : nullptr;
}

// Counts the page's image objects first and looks for the node only when there is exactly one.
// With none, or with two or more, the result is null and the caller has to go by the selection.
TPreviewImage* SinglePictureNode(const DropPageForLayout& page)
{
    if (page.GetNumberOfCertainObject(kImageObjectTag) != 1)
        return nullptr;
    return dynamic_cast<TPreviewImage*>(page.GetFirstViewOfType(kImageNodeID));
}

// The only picture is taken without being selected; on a page with several, the selected view
// decides, provided it is a preview image. SelectedOrSinglePictureNode asks in the opposite order.
TPreviewImage* PageNode(const TPreviewImageWindow& window)
{
    DropPageForLayout* page = CurrentDropPage(window);
    if (!page)
        return nullptr;
    if (TPreviewImage* node = SinglePictureNode(*page))
        return node;
    return dynamic_cast<TPreviewImage*>(page->GetSelectedView());
}

// A preview image view found in the window takes the command whatever the mode, and its StartEdit
// tells the operator when there is nothing to edit. Only without such a view do the pages of modes
// 5 and 6 get their turn.
void EditPageImage(TPreviewImageWindow& window)
{
    if (auto* preview = dynamic_cast<TPreviewImage*>(window.FindSubView(kPreviewImageViewID))) {
        preview->StartEdit();
        return;
    }
    const short mode = window.GetMode();
    if (!IsKeyPageMode(mode))
        return;
    DropPageForLayout* page = CurrentDropPage(window);
    if (TPreviewImage* node = page ? SinglePictureNode(*page) : nullptr) {
        if (auto* selection = dynamic_cast<DropNodeForLayout*>(node)) {
            // In mode 6 the selection runs anew: the node binds the
            // all-tools window even when it was selected already.
            if (mode == 6 && selection->IsSelected()) {
                selection->SetSelected(false);
                node->BecomeTarget();
            }
            selection->SetSelected(true);
        }
        node->StartEdit();
        return;
    }
    // Reached when the page has no single picture node, for example with two pictures on it; then
    // the selected one is edited, and without one the operator is asked to select.
    if (auto* selected = page ? dynamic_cast<TPreviewImage*>(page->GetSelectedView()) : nullptr) {
        selected->StartEdit();
        return;
    }
    DisplayNormalMessage(CStr255_AC::FromUtf8("Please Select an Image to Edit…"));
}

// Previews the page as it is drawn on screen, without keying it anew as ShowKeyedPagePreview does.
void ShowQuickPagePreview(TPreviewImageWindow& window)
{
    if (!IsKeyPageMode(window.GetMode()))
        return;
    DropPageForLayout* page = CurrentDropPage(window);
    if (!page)
        return;
    TImageFileObject* image = ImageOf(SinglePictureNode(*page));
    window.BecomeTarget();
    // The redraw has to come before the copy below, or the preview could show an older state of
    // the page.
    if (TView* pageView = page->GetPageView()) {
        pageView->ForceRedraw();
        pageView->Update();
    }
    GWorldPtr drawn = page->GetDrawOffscreen();
    // The preview frees the picture it is given, while the page goes on using its own offscreen,
    // so only a duplicate is handed over.
    GWorldPtr copy = drawn ? myDuplicateGWorld(drawn) : nullptr;
    if (!copy)
        return;
    DoPrintPreviewWithSlideWindow(copy, nullptr, 1, 1, image, nullptr); // the preview frees the copy
}

void ShowKeyedPagePreview(TPreviewImageWindow& window)
{
    if (!IsKeyPageMode(window.GetMode()))
        return;
    DropPageForLayout* page = CurrentDropPage(window);
    if (!page)
        return;
    // The nodes store their keys into their image files before the page is
    // drawn from those files.
    window.SaveCurrentImageSettings();
    TImageFileObject* image = ImageOf(SinglePictureNode(*page));
    GWorldPtr keyed = nullptr;
    {
        // The inner block ends both scopes before the preview opens. They end in reverse order:
        // first the flag is reset, then the progress window stops, also when the drawing gives no
        // picture or throws.
        ProgressScope progress("Please Wait - Preparing CK Template For Preview");
        CurrentImagesScope currentImages;
        keyed = page->Draw4CKPrintingNew(getMyNewOneUpPrefs()->dpiForCKPreview);
    }
    if (!keyed)
        return;
    DoPrintPreviewWithSlideWindow(keyed, nullptr, 1, 1, image, nullptr); // the preview frees the page
    // The all-tools window is hidden only once there was a page to preview; after a failed drawing
    // it stays as it was.
    if (TWindow* tools = FindWindowWithIdentifier(kAllToolsWindowIdentifier))
        tools->Show(false, true);
}

// True means that the command is one of the three mask commands, even when no node was there to
// save.
bool DoPageMaskCommand(const TPreviewImageWindow& window, long command)
{
    if (command != cSaveMaskOnly && command != cSaveImageWithMask && command != cSaveKeyedImageWithMask)
        return false;
    if (TPreviewImage* node = PageNode(window))
        node->SaveMask(command);
    return true;
}

// Takes the node from PageNode just as DoPageMaskCommand does, so a command is enabled for the
// very node whose mask it would save.
void SetupPageMaskCommands(const TPreviewImageWindow& window)
{
    const TPreviewImage* node = PageNode(window);
    for (long command : { cSaveMaskOnly, cSaveImageWithMask, cSaveKeyedImageWithMask })
        EnableCommand(command, node && node->CanSaveMask(command));
}

namespace {

// The node the settings commands take: the page's selected node, else its
// single picture node.
TPreviewImage* SelectedOrSinglePictureNode(const TPreviewImageWindow& window)
{
    // The selection wins over the only picture here, the reverse of PageNode. The two can differ
    // when a page has one image object but another preview image view is selected.
    DropPageForLayout* page = CurrentDropPage(window);
    if (!page)
        return nullptr;
    if (auto* selected = dynamic_cast<TPreviewImage*>(page->GetSelectedView()))
        return selected;
    return SinglePictureNode(*page);
}

// The preview view 'cpic' of the window's current mode when it shows an image.
TPreviewImage* ShownImageView(const TPreviewImageWindow& window)
{
    TView* main = window.GetPreviewMainView(window.GetMode());
    auto* view = main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewViewIdentifier)) : nullptr;
    // The image is tested as well as the print number, so that callers can pass GetImage on to the
    // handler without testing it again.
    return view && view->GetImageToPrint() > 0 && view->GetImage() ? view : nullptr;
}

void NoImageSelected()
{
    DisplayNormalMessage(CStr255_AC::FromUtf8("Please select an image first…"));
}

} // namespace

// Returns true for its three commands even when nothing could be done, for instance without an
// input handler. Saving the marked images needs neither mode nor node and comes first; then come
// the one-image views of modes 1 and 4, and last the pages.
bool DoApplySettingsCommand(const TPreviewImageWindow& window, long command)
{
    if (command != cApplySettingsToAllImages && command != cSaveMarkedAsKeyed && command != cApplyColorToAllImages)
        return false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return true;
    const short mode = window.GetMode();
    if (command == cSaveMarkedAsKeyed) {
        handler->SaveMarkedFilesAsCK();
        return true;
    }
    if (command == cApplySettingsToAllImages && mode == 4) {
        TPreviewImage* view = ShownImageView(window);
        if (!view) {
            NoImageSelected();
            return true;
        }
        // The handler copies from the image, so the view's settings must be in it before the call.
        view->SaveAllSettingsToImage();
        handler->ApplyZoomShiftColorSettingsToAllImages(view->GetImage());
        return true;
    }
    if (command == cApplyColorToAllImages && (mode == 1 || mode == 4)) {
        // With no image shown this does nothing and gives no message, unlike the command for all
        // settings in mode 4.
        if (TPreviewImage* view = ShownImageView(window))
            handler->ApplyNewColorAdjustSettingsToAllImages(view->GetImage(), true);
        return true;
    }
    // The color command also works on the page of mode 3, the command for all settings only in
    // modes 5 and 6. In mode 3 the latter therefore ends here without a message.
    const bool pageMode = command == cApplySettingsToAllImages ? IsKeyPageMode(mode) : (mode == 3 || IsKeyPageMode(mode));
    if (!pageMode)
        return true;
    TPreviewImage* node = SelectedOrSinglePictureNode(window);
    if (!node) {
        NoImageSelected();
        return true;
    }
    if (!node->GetImage())
        return true;
    if (command == cApplySettingsToAllImages) {
        // The node's settings go into its image first, before its keying properties are applied to
        // all files.
        node->SaveAllSettingsToImage();
        node->ApplyCKPropertiesToAllFiles();
    } else {
        handler->ApplyNewColorAdjustSettingsToAllImages(node->GetImage(), true);
    }
    return true;
}

// Mode 4 and the key pages each follow their own preference for loading image properties, so the
// same command can be enabled in one and disabled in the other.
void SetupApplySettingsCommands(const TPreviewImageWindow& window)
{
    const short mode = window.GetMode();
    const tNewOneUpPrefStruct* keyPrefs = getMyNewOneUpPrefs();
    EnableCommand(cApplySettingsToAllImages,
                  (mode == 4 && getMyInputPrefs()->autoLoadImageProperties != 0)
                      || (IsKeyPageMode(mode) && keyPrefs->autoLoadImageProperties != 0));
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The mode and the number of marked images are tested only here; DoApplySettingsCommand calls
    // the handler without looking at either.
    EnableCommand(cSaveMarkedAsKeyed, IsKeyPageMode(mode) && handler && handler->GetNumberOfMarkedImages() > 0);
    // Depends on the preference alone, not on the mode. In a mode that is neither 1, 3, 4, 5 nor 6
    // the command is taken but changes nothing.
    EnableCommand(cApplyColorToAllImages, keyPrefs->enableNewColorAdjust != 0);
}
