#pragma once
// The menu commands that save the sitting's images elsewhere through the
// input handler (copies into the sitting or special images folder, the
// save-as conversions, the cropped saves) and the rules that enable them.

class TVORLFileHandler;

enum : long {
    kSaveAllToSittingFolderCommand = 1052,
    kSaveAllToSpecialFolderCommand = 1054,
    kSaveMarkedToSittingFolderCommand = 1160,
    kSaveMarkedToSpecialFolderCommand = 1161,
    kSaveAllAsCommand = 1190,
    kSaveMarkedAsCommand = 1191,
    kSaveAllCroppedCommand = 1229,
};

// Carries out one of the commands above on `handler`; false for any other
// number (or without a handler).
bool DoSittingSaveCommand(TVORLFileHandler* handler, long command);
// Enables them: 1229, 1054 and 1190 when the list holds an image, 1052 when
// it does and a sitting is started; 1161 and 1191 when an image is marked,
// 1160 when one is and a sitting is started. All off without a handler.
void SetupSittingSaveCommands(TVORLFileHandler* handler);
