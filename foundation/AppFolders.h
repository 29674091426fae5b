#pragma once
// The application's own folders, set at start-up and kept for the whole run.
// appvRefNum/appDirID name the folder that holds the application: default
// folders are created there. The working folders beside it are kept in
// folder-id form (volume, the folder's own id, the folder's name), as
// createNewFolder leaves them. All start unset (-9999).

#include "files/Files.h"

extern short appvRefNum;
extern long appDirID;

extern FSSpec gTemplateFSSpec;   // "TEMPLATES FOLDER ƒ"
extern FSSpec gTemplateFSSpec2;  // "CHROMAKEY TEMPLATES FOLDER ƒ"
extern FSSpec gNodeFSSpec;       // "NODES FOLDER ƒ"
extern FSSpec gImageEditorFolder; // the image editor's folder in the miscellaneous folder
extern FSSpec gBackupAppFolder;   // the backup application's folder
extern FSSpec gCameraAppFSSpec;   // the camera application's folder
extern FSSpec gMiscellaneousFolder; // "VORL MISCELLANEOUS FOLDER ƒ": temp files, caches

// The current sitting folder in folder-id form (volume, the folder's own id,
// its name); unset (-9999) while no sitting folder has been made.
extern FSSpec sittingFSSpec;
