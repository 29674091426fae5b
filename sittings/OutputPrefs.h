#pragma once
// The output preferences of image saving. For now: the save-as type chosen
// in the save dialog's format popup (1 keeps the original format, 2 TIFF,
// 3 JPEG, 4 PICT, 5 raw RGB, 6 TIFF from the own writer, 7 TARGA,
// 8 Photoshop, 9 PNG). The save dialogs store the operator's choice here;
// the save paths and the print-to-file path read it.

void setCurrentSaveAsType(short type);
short getCurrentSaveAsType();
