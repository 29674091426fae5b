#pragma once
// The preview window's commands on the sitting's images: custom rotation,
// marking a range, marking and unmarking the tagged images, clearing the
// in-process marks, renaming the marked images, emptying the list, stopping
// the video recording; and Command-Delete, which moves the shown image to
// the trash.

#include "sittings/SittingImageCommands.h"

class TPreviewImageWindow;
class TToolboxEvent;

enum : long {
    cCustomRotation = 1198,
    cMarkRange = 1227,
    cMarkTaggedImages = 1275,
    cUnmarkTaggedImages = 1276,
    cClearInProcessMarks = 1277,
    cRenameMarkedImages = kRenameMarkedImagesCommand,
    cEmptyImageList = 1338,
    cStopVideoRecording = 9191,
};

// Carries out one of the commands above; false for any other number.
bool DoPreviewImageCommand(TPreviewImageWindow& window, long command);
// 1198, 1275, 1276, 1277 and 9191 always; 1227 when the sitting has an
// image; 1338 never.
void SetupPreviewImageCommands(const TPreviewImageWindow& window);
// Command-Delete (character 8, key code 0x33) in modes 1 and 4 moves the
// shown image to the trash without asking; on the pages of modes 3, 5 and 6
// the image of the page's only image node, and a page with another number
// of image objects says "Please Click to Select an Image to Delete…". The
// key goes on in every case.
void DoPreviewCommandKey(TPreviewImageWindow& window, TToolboxEvent* event);
