#pragma once
// Deleting files and folders: one file with its messages, the files of a
// folder (visible ones, image files, all, those in sub-folders, those whose
// names begin with a text), empty folders, a folder with its contents, and
// video files. Unless said otherwise a folder argument is in folder-id form
// (volume, the folder's own id). Walks that delete go from the highest index
// down, so a deletion never moves the items not yet visited, and they never
// follow a symbolic link out of the folder they walk: a link is an item of
// its folder (deleted as a file where files are deleted) and never a folder
// to walk into. Codes are shown with the file-error messages as they occur.

#include "files/Files.h"

// Deletes one file, with messages; the code.
short myFSpDelete(FSSpec* fileSpec);

// Every visible file of the folder and of all its sub-folders, refusing the
// system's own working folders (by name) and asking before it empties a
// folder on the volume of the templates or of the main images (alert 1061,
// item 1 refuses). The folder-id form carries the folder's name.
short specialDeleteAllFilesInFolder(FSSpec folder);
// specialDeleteAllFilesInFolder for each visible sub-folder.
short deleteAllFilesInSubFolders(FSSpec folder);
// Every visible file and the ".DS_Store"; sub-folders are kept.
short deleteAllFilesInFolder(FSSpec folder);
// As deleteAllFilesInFolder, visible files only when their name is that of
// an image file the system reads.
short deleteAllValidImageFilesInFolder(FSSpec folder);
// Every file, visible or not; sub-folders are kept.
short deleteAllVisAndInvisFilesInFolder(FSSpec folder);
// The same, sparing files still being written (open for writing by another
// program, or of type and creator 'tmp?').
short deleteAllFinishedFilesInFolder(FSSpec folder);
// Item form: every visible file of the folder whose name begins with the
// FSSpec's name (case ignored) followed by the end of the name or a
// character that is not a digit ("IMG_0012" takes "IMG_0012.JPG" and
// "img_0012 3" but not "IMG_00120.JPG").
short deleteFileInFolder(FSSpec fileSpec);
// Every entry of the folder, files and folders, visible or not; nothing is
// reported.
void deleteFilesInFolderCocoa(FSSpec folder);

// The folder itself when it holds no item (invisible ones count).
short DeleteFolderIfEmpty(FSSpec folder);
// The folder's visible files and ".DS_Store", then the folder, which fails
// while it still holds sub-folders or other items.
short DeleteFolderAndContents(FSSpec folder);
// Every visible sub-folder that is or becomes empty, at any depth; the
// folder itself stays.
short DeleteEmptyFoldersInFolder(FSSpec folder);

// The first video file ("mp4", any case) of the folder in listed order and
// its picture ("<name>.jpg"). Always 0.
short DeleteVideoFilesInFolder(FSSpec folder);
// The folder holds a file with the extension "mp4" (any case).
bool doesFolderHaveVideoFiles(FSSpec folder);

// The volume of the main images folder (sitting-directory preferences):
// the guarded delete asks before emptying folders on it. The preference
// group sets it when it is read; -9999 (none) until then.
short getMainImagesVRefNum();
void setMainImagesVRefNum(short vRefNum);
