#pragma once
// The application's own folders, set at start-up and kept for the whole run.
// appvRefNum/appDirID name the folder that holds the application: default
// folders are created there. The working folders beside it are kept in
// folder-id form (volume, the folder's own id, the folder's name), as
// createNewFolder leaves them. All start unset (-9999).

#include "files/Files.h"

extern short appvRefNum;
extern long appDirID;
// A second copy of the same folder, for files kept beside the application.
extern short gPackAppvRefNum;
extern long gPackAppDirID;

// Beside the application:
extern FSSpec gNodeFSSpec;           // "NODES FOLDER ƒ"
extern FSSpec gTemplateFSSpec;       // "TEMPLATES FOLDER ƒ"
extern FSSpec gTemplateFSSpec2;      // "CHROMAKEY TEMPLATES FOLDER ƒ"
extern FSSpec gTestImagesFSSpec;     // "TEST IMAGES FOLDER ƒ"
extern FSSpec gVorlPrefsFSSpec;      // "VORL PREFERENCES FOLDER ƒ"
extern FSSpec gSchoolDbFolderFSSpec; // "VORL DATABASE FOLDER ƒ"
extern FSSpec gMiscellaneousFolder;  // "VORL MISCELLANEOUS FOLDER ƒ": temp files, caches
extern FSSpec gOverlayFilesFSSpec;   // "VORL GRAPHICS FOLDER ƒ"
// In the miscellaneous folder:
extern FSSpec gImageEditorFolder;    // "VORL IMAGE EDITOR FOLDER ƒ"
extern FSSpec gFirmwareFolder;       // "VORL FIRMWARE FOLDER ƒ"
extern FSSpec gChromaKeyItemsFolder; // "VORL CHROMAKEY FOLDER ƒ"
extern FSSpec gBackupAppFolder;      // "VORL BACKUP APP FOLDER ƒ"
extern FSSpec gScriptFolder;         // "VORL SCRIPTS FOLDER ƒ"
extern FSSpec gExternalImageFolder;  // "VORL LOGOS FOLDER ƒ"
extern FSSpec gCameraAppFSSpec;      // "VORL CAMERA APP FOLDER ƒ"
// In the graphics folder:
extern FSSpec gCutOutFilesFSSpec;    // "CUT-OUT FILES"
extern FSSpec gStaticFilesFSSpec;    // "GROUP PHOTO FILES"

// The current sitting folder in folder-id form (volume, the folder's own id,
// its name); unset (-9999) while no sitting folder has been made.
extern FSSpec sittingFSSpec;
