#pragma once
// The folders of start-up: the application folder, the working folders
// beside it (made or found at every start), and the folders the preferences
// name, found again through their aliases or made beside the application.
// Each step shows its status line in the splash window `status` (null: none).

class TView;

// The folder that holds the application (the bundle path without its last
// component) into appvRefNum/appDirID and gPackAppvRefNum/gPackAppDirID.
// False when the path cannot be turned into a folder.
bool FindApplicationFolder();

// Makes or finds the working folders: nodes, templates (with the chroma-key
// templates, test images and preferences folders), the database folder
// (taking over an old "VORL-X SCHOOL DATABASE FOLDER ƒ"), the miscellaneous
// folder with its seven sub-folders, the graphics folder with "CUT-OUT FILES"
// and "GROUP PHOTO FILES", and the three group-photo files.
void MakeWorkingFolders(TView* status);

// The main images folder (alias 4505) found again and stored in the
// sitting-folder preferences; when it is gone, the default folder beside the
// application is made and stored when the preferences allow it, else the
// operator is told.
void validateMainImagesFolder();
// The main images folder of the preferences is not "MAIN IMAGES FOLDER ƒ"
// beside the application (also when that folder does not exist).
bool mainImagesFolderIsElsewhere();

// The folders named by the preferences (start-up validation): the two
// spooler folders (aliases 4506 and 4507, with their sub-folders), backup
// destinations, the main images folder (alias 4505), the special images
// folder (alias 4509), the internet-upload folder (its own alias), the
// print-to-file folder and the print log's folder (alias 4515, else the
// shared user-data folder). Then the hidden temporary files that writers
// killed in the middle of a save left there (untouched for a minute) are
// removed: the preference file's, the spooler's jobs and images, the
// backups' (a destination folder and its sitting folders).
void ValidateStartUpFolders(TView* status);
