#pragma once
// The chroma-key template categories: the sub-folders of "CHROMAKEY
// TEMPLATES FOLDER ƒ", each holding chroma-key templates (visible files of
// type 'tmp2'). The template grids and windows, the template loaders of new
// images and the choice of a template by an image's file name list a
// category here. Main thread only.

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <memory>

class TFile;

// The current chroma-key category (first 31 characters): the category the
// template select list shows, whose templates a package prints once each.
extern TemplatePascalStr<32> myCKCategory;

// The ".ck" file beside a template, which holds the template's key and
// exclusion mask: "<template name>.ck" in the template's folder, by its
// exact name first, then ignoring case. False when there is none.
bool FindCKKeyFile(const FSSpec& templateFile, FSSpec& keyFile);

// The file objects of a category's templates; they are freed with the list.
class CKTemplateList : public CList_AC {
public:
    CKTemplateList() = default;
    CKTemplateList(const CKTemplateList&) = delete;
    CKTemplateList& operator=(const CKTemplateList&) = delete;
    ~CKTemplateList() override;

    // The file object at `index` (from 1), or null.
    TFile* FileAt(long index) const;
};

// One specified, unopened file object per template of `category`, in the
// order of the folder's catalog, named as the folder walk names them (upper
// case). The category folder is found ignoring case; a category that is
// not exactly one path component, or that names no folder, lists nothing.
// Never null.
std::unique_ptr<CKTemplateList> getCKTemplatesForCategory(CStr255_AC category);
