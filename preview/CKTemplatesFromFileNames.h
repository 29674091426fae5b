#pragma once
// Chroma-key templates named by image file names. A file name carries its
// chroma-key category between its first and second underscore
// ("IMG_WEDDING_0001.JPG" names WEDDING); with one underscore, everything
// after it ("IMG_WEDDING.JPG" names "WEDDING.JPG"); with none, no category.
// The advanced preference that makes the edition open its standard files
// turns the choice by file name off. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"

// `category` = the text before the first underscore of `fileName`;
// `templateName` = the text between the first and the second underscore (to
// the end without a second one). Both empty without an underscore. The
// callers take the template-name part as the category.
void getCategoryAndTemplateNameFromFileName(CStr255_AC fileName, CStr255_AC& category, CStr255_AC& templateName);

// The chroma-key category named by `fileName` (the scheme above), or "".
CStr255_AC getCKCategoryFromFileName(const CStr255_AC& fileName);

// True, with `templateSpec` set to the first template of the category that
// `fileName` names (the file as it lies in the category folder), when that
// category holds at least one template. A category that is not exactly one
// path component names none. False with the advanced preference above on.
// No message is shown.
bool getCKTemplateBasedOnFilename(CStr255_AC fileName, FSSpec* templateSpec);
