#pragma once
// The two windows an image of the sitting is shown in by itself: full screen
// (the print layer's DoPrintPreview) and at 1:1 in window 1027
// (DoPrintPreviewNew). Both belong to the print layer, above this one; it
// gives them at start-up (the application's layer connections). Each takes
// the picture it is given: the preview frees it.

#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

class TImageFileObject;

// DoPrintPreview: 102 when the operator ended the preview with 'kill', else 0.
using FullScreenPreviewShower = short (*)(GWorldPtr picture, bool mode, const CStr255_AC& title,
                                          TImageFileObject* image);
// DoPrintPreviewNew: 0.
using OneToOnePreviewShower = short (*)(GWorldPtr picture, short windowId, bool keepSmallSize,
                                        const CStr255_AC& name);
void setPicturePreviewShowers(FullScreenPreviewShower fullScreen, OneToOnePreviewShower oneToOne);

// The shower's answer. Without a shower the picture is freed, unseen, with
// a line in the log, and the answer is 0.
short showFullScreenPreview(GWorldPtr picture, bool mode, const CStr255_AC& title, TImageFileObject* image);
short showOneToOnePreview(GWorldPtr picture, short windowId, bool keepSmallSize, const CStr255_AC& name);
