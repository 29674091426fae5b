#pragma once
// Finding a numbered file by its name's beginning (defined beside
// findFileInFolder in FileIdentity.cpp).

#include "files/Files.h"

// As findFileInFolder (fileSpec = volume, folder id and the wanted name; the
// first visible file whose name begins with it, case ignored), but the name
// must not go on with a digit: "Group Photo 1" finds "group photo 1.jpg"
// and "Group Photo 1 Smith.jpg", never "Group Photo 12.jpg".
bool findNumberedFileInFolder(FSSpec* fileSpec);
