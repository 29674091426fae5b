#pragma once
// The image popup menu's commands on the sitting's image list, shared by the
// preview view ('pop9', posted as 'cpic') and the cells of the thumbnail
// strip ('popu'), and the preview view's drop of a thumbnail. Items by
// number (1-based) of menu 2011:
//
//   3 mark or unmark      5 colour balance      12, 13 move to top, bottom
//   15 rename             17 save to the sitting folder (during a sitting)
//   18 save to the main images folder            19 save as
//   31 remove from the list   33 move to the trash   35 delete (asked)
//   37 edit a copy        39 group photo        40 special image
//
// Items 7-10, 21-27 and 29 are the views' own. Main thread only.

#include "base/Geometry.h"

class TDataPackage;
class TImageFileObject;
class TView;

enum : short {
    kPopupMarkImage = 3,
    kPopupColorBalance = 5,
    kPopupMoveToTop = 12,
    kPopupMoveToBottom = 13,
    kPopupRename = 15,
    kPopupSaveToSittingFolder = 17,
    kPopupSaveToSittingDirectory = 18,
    kPopupSaveAs = 19,
    kPopupRemoveImage = 31,
    kPopupMoveToTrash = 33,
    kPopupDeleteImage = 35,
    kPopupEditACopy = 37,
    kPopupGroupPhoto = 39,
    kPopupSpecialImage = 40,
};

// Carries out `item` for image `imageIndex` (1-based) of the current input
// handler's list. True when the item was handled here, or when the list
// holds no object at that index; false for the views' own items, for an
// index outside the list and for items not handled here, which the caller
// then handles itself.
bool DoImagePopupMenuChoice(short item, short imageIndex);

// The drop callback of the preview view's drag handler (packages of flavour
// 'prim', a TPIPackage naming the image): the image's chroma-key template
// is switched when its name or orientation asks for it; otherwise the views
// take 1343 (zoom on load) and `view` shows the image (with the preview
// preference specialFastDrawOption through the node's fast load).
void HandleShowPI(TView* view, const CLongPoint_AC& where, TDataPackage* package);

// A copy of the image's file beside it ("<name> copy<ext>", numbered when
// taken), with the image's property record, opened in the external image
// editor. A copy that fails opens nothing.
void convertFileAndJump2ImageEditor(TImageFileObject* image);
