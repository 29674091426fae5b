#include "foundation/AppFolders.h"

short appvRefNum = kUnsetDirID;
long appDirID = kUnsetDirID;

FSSpec gTemplateFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gTemplateFSSpec2 { kUnsetDirID, kUnsetDirID, {} };
FSSpec gNodeFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gImageEditorFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gBackupAppFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec gCameraAppFSSpec { kUnsetDirID, kUnsetDirID, {} };
FSSpec gMiscellaneousFolder { kUnsetDirID, kUnsetDirID, {} };
FSSpec sittingFSSpec { kUnsetDirID, kUnsetDirID, {} };
