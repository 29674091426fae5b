/*
 * Holds the process-wide folder locations, each starting at an unset mark so that a reader can
 * tell a folder not yet filled in from a real one.
 */
#include "foundation/AppFolders.h"

// One constant marks both volume numbers and folder ids, so it has to fit in a short.
short appvRefNum = kUnsetDirID;
long appDirID = kUnsetDirID;
short gPackAppvRefNum = kUnsetDirID;
long gPackAppDirID = kUnsetDirID;

// The name starts empty as well; the two numbers are what mark a record as unset.
FSSpec gTemplateFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gTemplateFSSpec2 { kUnsetDirID, kUnsetDirID, {} };
FSSpec gNodeFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gImageEditorFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gBackupAppFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gCameraAppFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gMiscellaneousFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gTestImagesFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gVorlPrefsFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gSchoolDbFolderFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gOverlayFilesFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gFirmwareFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gChromaKeyItemsFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gScriptFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gExternalImageFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gCutOutFilesFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gStaticFilesFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec sittingFSSpec { kUnsetDirID, kUnsetDirID, {} };
