#pragma once
// The flash (USB) output of a print request around its items: the flash
// staging folder is emptied before (TGeneralPrintHandler::Prepare4WriteFloppy)
// and, after the items, copied into the customer's dated folder or handed
// to the flash-writer companion (FinishWriteFloppy); a card asked for
// earlier is written when it appears (FinishWriteFlashCard2, from the
// application's idle work); the checkout hands the folder and the USB
// contents folders of its lines to the flash writer or the video companion
// (FinishWriteUSB, FinishWriteVideo). Copies never replace a file: a name
// in use gets the " copy" name. Main thread only.

#include "files/Files.h"

#include <QString>
#include <QStringList>

class CSortedLongintList_AC;

// The destinations of the USB contents of a checkout: the checkout creates
// the list before its print and deletes it after. While it exists, every
// flash item printed in session print mode whose fileSavePath v is above 1
// adds v (once), which names "ContentsForUsbFlashDrive<v - 1>".
extern CSortedLongintList_AC* gUSBContentsFoldersList;

// The USB contents folder `number`: "<application folder>/VORL
// MISCELLANEOUS FOLDER ƒ/ContentsForUsbFlashDrive<number>" (UTF-8).
std::string USBContentsFolderPath(long number);

// Copies every visible file of the folder `src` (folder-id form) into the
// folder `dst` (folder-id form), and every sub-folder with its contents,
// invisible files (".DS_Store") left out. A file whose name is taken in the
// destination is kept and the copy gets the " copy" name. The first failing
// copy ends the walk: its code (ioErr when the copy gave none), else noErr.
// The copies are flushed together once the walk ends and each is then
// compared with its source: a copy that could not be flushed or differs is
// removed again and the answer is ioErr.
OSErr copyAllItemsInSrcDirectoryToDestination(FSSpec src, FSSpec dst);
// The same for the top level of a destination (its sub-folders are copied
// by the first form).
OSErr copyAllItemsInSrcDirectoryToDestination2(FSSpec src, FSSpec dst);

// Copies the flash staging folder's items onto the top level of the volume
// `vRefNum` and unmounts it, telling the operator when either fails. The
// pending card write of the idle work when no request exists.
void writeFlashFolderToCard(short vRefNum);
