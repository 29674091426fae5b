#pragma once
// The menu commands that work on the sitting's images through the input
// handler (marking, removing, deleting, re-sorting, turning, renaming) and
// the rules that enable them, for the application's and the preview
// window's menu handling.

#include "base/CStr255_AC.h"

class TVORLFileHandler;

// Rotation commands; the same numbers reach TImageFileObject::Rotate.
enum : long {
    kRotateClockwise = 1151,        // +90
    kRotateHalfTurn = 1152,         // +180
    kRotateCounterClockwise = 1153, // +270
    kRotateToDefault = 1166,        // the input preference's rotation
};

// Commands of the image list.
enum : long {
    kRetileImagesCommand = 1156,
    kUnmarkAllImagesCommand = 1163,
    kMarkAllImagesCommand = 1164,
    kDeleteUnmarkedImagesCommand = 1187,
    kDeleteMarkedImagesCommand = 1188,
    kRemoveUnmarkedImagesCommand = 1193,
    kRemoveMarkedImagesCommand = 1194,
    kDeleteAllImagesCommand = 1242,
    kRemoveAllImagesCommand = 1243,
    kSortByDatabaseFieldCommand = 1254,
    kRenameMarkedImagesCommand = 1278, // carried out by the preview window
};

// The label of predefined text n (1 to 20), for the database-field popups;
// the layout layer registers it.
using PredefinedLabelSource = CStr255_AC (*)(short n);
void setPredefinedLabelSource(PredefinedLabelSource source);

// Carries out one of the commands above on `handler`; false for any other
// number (or without a handler).
bool DoSittingImageCommand(TVORLFileHandler* handler, long command);
// Enables those commands: 1156 always, 1254 with the database preference
// useDatabase; with a handler 1164 always, 1163, 1188, 1194 and 1278 when
// an image is marked, 1242 and 1243 when there is an image, 1187 and 1193
// when some but not all images are marked.
void SetupSittingImageCommands(TVORLFileHandler* handler);
