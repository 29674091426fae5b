/*
 * Forwards the preview's slide-show calls through one file-wide table of function pointers,
 * testing each pointer for null before calling it. Separately, it turns a position into an image
 * number, among all images or the marked ones, going back to the first when the position is out of
 * range.
 */
#include "preview/SlideShowSwitch.h"

#include "foundation/CurrentInputHandler.h"
#include "sittings/TVORLFileHandler.h"

namespace {

SlideShowSwitch gSlideShowSwitch;

} // namespace

void setSlideShowSwitch(const SlideShowSwitch& slideShow)
{
    gSlideShowSwitch = slideShow;
}

void StartSlideShowFromPreview(bool on)
{
    if (gSlideShowSwitch.start)
        gSlideShowSwitch.start(on);
}

bool IsSlideShowRunning()
{
    return gSlideShowSwitch.isActive && gSlideShowSwitch.isActive();
}

bool SlideShowOfMarkedImages()
{
    return gSlideShowSwitch.markedImagesOnly && gSlideShowSwitch.markedImagesOnly();
}

bool ShowSlideControlWindow()
{
    return gSlideShowSwitch.showControlWindow && gSlideShowSwitch.showControlWindow();
}

short getNextImageFile(short& position, bool markedOnly)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (markedOnly) {
        const short first = handler ? handler->GetMarkedImageNumber(1) : short(-1);
        if (position < 1) {
            position = 1;
            return first;
        }
        const short number = handler ? handler->GetMarkedImageNumber(position) : short(-1);
        // With images 3 and 7 marked, position 2 returns 7, while position 3 finds -1, so position
        // becomes 1 and 3 is returned.
        if (number == -1) {
            position = 1;
            return first;
        }
        return number;
    }
    const short count = handler ? handler->GetNumberOfFiles() : short(0);
    if (position >= 1 && position <= count)
        return position;
    position = 1;
    return 1;
}
