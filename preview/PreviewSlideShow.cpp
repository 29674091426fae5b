// The preview window's share of the slide show: the show switched on and off
// from its control window, and the normal show's steps through the window's
// own images.

#include "preview/TPreviewImageWindow.h"

#include "foundation/CurrentInputHandler.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TPreviewImage.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Window.h"

void TPreviewImageWindow::GotoSlideShow()
{
    // Passing the opposite of the current state makes one command both start and stop the show.
    StartSlideShowFromPreview(!IsSlideShowRunning());
}

bool TPreviewImageWindow::IsActiveWindow() const
{
    // The first shown, non-floating window in the list decides; floating windows are skipped, so
    // an open control palette doesn't count as the active one.
    for (TWindow* window : GetWindowList())
        if (window->IsShown() && !window->IsFloating())
            return window == this;
    return false;
}

void TPreviewImageWindow::ShowNextImage()
{
    if (!IsActiveWindow())
        return;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (handler && list) {
        const short marked = handler->GetNumberOfMarkedImages();
        const short count = handler->GetNumberOfFiles();
        // A number outside 1 to count, or one without an image, leaves the view's picture as it
        // is.
        const auto show = [list, count](TPreviewImage* view, short number) {
            if (view && number >= 1 && number <= count)
                if (TImageFileObject* image = list->GetImage(number))
                    view->PreviewImage(image, false);
        };
        if (fMode == 1 || fMode == 4) {
            const bool markedOnly = SlideShowOfMarkedImages() && marked >= 1;
            const short number = getNextImageFile(fSlideIndex, markedOnly);
            TView* main = GetPreviewMainView(fMode);
            show(main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr, number);
        } else if (fMode == 2) {
            // Two views need at least two marked images: with exactly one marked, this mode steps
            // through all images, while the single-view modes above would stay on the marked one.
            const bool markedOnly = SlideShowOfMarkedImages() && marked > 1;
            show(SidePreview(kLeftContainerID), getNextImageFile(fSlideIndex, markedOnly));
            // The right view looks up from a local copy, one step ahead of the left.
            short next = short(fSlideIndex + 1);
            show(SidePreview(kRightContainerID), getNextImageFile(next, markedOnly));
        }
    }
    // The step counts even when no image could be shown; only an inactive window holds the index
    // still.
    ++fSlideIndex;
}
