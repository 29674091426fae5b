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

class TImageFileObject;

// Before `image` is shown on a page of the preview window: the window's
// chroma-key template is switched to the one the image needs.
// - By file name (unless the advanced preference above is on): the first
//   template of the category the name names; the switch only when the
//   category is not the current one (myCKCategory). The page's first image
//   node then shows the image and the answer is true. A name without a
//   category, or one whose category holds no template, is reported and the
//   orientation decides.
// - By orientation (modes 5 and 6 with the chroma-key preference
//   autoRotateCKTemplate): the landscape or portrait twin of the current
//   template ("SUNSET" -> "SUNSET_LANDSCAPE" for a landscape image), looked
//   for beside it and in the default chroma-key folder. After a switch with
//   `stopAfterSwitch` the answer is true at once; a page with exactly one
//   image object shows the image in its first node (true); any other page
//   answers whether the template was switched.
// True when the image was shown (or wholly handled) here, so that the
// caller does not show it again.
bool loadNewTemplateIfNecessary(TImageFileObject* image, bool stopAfterSwitch);
