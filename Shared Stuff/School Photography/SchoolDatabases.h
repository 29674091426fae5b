#pragma once
// The schools of the student database: one text file a school in the school
// database folder (type 'TEXT', creator 'ZARe', named after the school),
// the dialogs that choose or name one (view resources 1296 and 1363, their
// popup 'exis' filled from menu 1028), the dialog that chooses a sub-folder
// of the sitting directory (1361, popup 'fldr'), and the label template file
// that names the 20 fields of a school's records. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "framework/Window.h"

#include <array>
#include <string_view>

class CList_AC;

inline constexpr char kLabelTemplateFileName[] = "Label Template File";
inline constexpr std::size_t kLabelTemplateLabels = 20;
inline constexpr std::size_t kLabelTemplateRecord = 256;
inline constexpr std::size_t kLabelTemplateSize = kLabelTemplateLabels * kLabelTemplateRecord; // 5,120 bytes

// A dialog of the school database: posed modally and dismissed by any of its
// buttons, whose identifier PoseModally answers.
class TSchoolDatabaseDialog : public TWindow {
public:
    TSchoolDatabaseDialog() = default;
    TSchoolDatabaseDialog(const TSchoolDatabaseDialog&) = default;
    TSchoolDatabaseDialog* Clone() const override { return new TSchoolDatabaseDialog(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// A new list (the caller owns it and its file objects) of the visible files
// of type 'TEXT' and creator 'ZARe' in the folder (its volume, its own id in
// parID), in catalog order; folders and invisible files are skipped. Empty
// when the folder cannot be read.
CList_AC* getFilesInFolder(FSSpec folder);

// A school name that can be a file of the school database folder: not
// empty, one path component, no ':'.
bool IsValidSchoolName(std::string_view name);

// The school dialog (1296): 'crnw' names a new school from the field 'name'
// (which starts with `schoolName`), 'opex' takes the school chosen in 'exis'
// and sets `existing`. False only when dismissed with 'canc'.
bool getCurrentHighSchoolName(CStr255_AC& schoolName, bool& existing);
// The same without the choice of a new school (1363).
bool getCurrentHighSchoolNameExistingOnly(CStr255_AC& schoolName);

// The sub-folder dialog (1361) over the sitting directory's sub-folders: 0
// with `name` the chosen one, -1 when cancelled.
short GetAFolder(CStr255_AC& name);
// The chosen sub-folder of the sitting directory as a folder (its volume,
// its own id as parent id, its name): 1, or 0 when cancelled.
short getInfoFileDirectory(FSSpec& fileSpec);

// The label template: label n is a length byte and up to 255 bytes at
// offset 256 x (n - 1). Labels the bytes do not hold whole are left as they
// are in `labels`; answers how many were read.
using LabelTemplateTexts = std::array<CStr255_AC, kLabelTemplateLabels>;
std::size_t ParseLabelTemplate(std::string_view bytes, LabelTemplateTexts& labels);
std::string FormatLabelTemplate(const LabelTemplateTexts& labels);

// Writes the labels of the window's label views (the first 'tt00'-'tt0C' of
// the window) as a template: with a prompt to a file the operator names,
// else to "Label Template File" of the school database folder. The file is
// replaced only once written whole.
bool saveLabelsAsTemplate(TWindow* window, bool prompt);
// Reads "Label Template File" of the school database folder into the label
// views of 'pan1'-'pan4'. With a prompt the operator first chooses a
// template, which is copied over that file, and the window's label list
// ('labl') takes the labels too.
bool loadLabelsFromTemplate(TWindow* window, bool prompt);

// Registers the dialog class for the view resources.
void RegisterSchoolDatabaseClasses();
