#pragma once
// The thumbnail a template file carries: the 'PICT' resource 1000
// ("Thumbnail") of its resource fork, a picture of the page fitted into 80 by
// 80 pixels, which the canvas chooser and the canvas settings show.

#include "files/Files.h"
#include "graphics/QDTypes.h"

inline constexpr short kTemplateThumbnailID = 1000;

// The thumbnail of the template named by `fileSpec` in the templates folder (only
// the name is used: an FSSpec of any folder reads the file of that
// name there). The picture belongs to the caller (KillPicture); null when the
// file cannot be opened, has no thumbnail, or the name is not one file name.
PicHandle getThumbnailFromTemplateFile(FSSpec fileSpec);

class CList_AC;
class CLongintList_AC;
class TFile;
struct templateInfo;

// ---- Making thumbnails ------------------------------------------------------

// Draws a template file's page at 72 dpi into a new offscreen (the caller
// owns it), as the print view draws it for a thumbnail; null when nothing
// was drawn. The print pipeline registers it at start-up. Answers the
// drawer it replaces.
using TemplatePageDrawer = GWorldPtr (*)(FSSpec templateFile);
TemplatePageDrawer setTemplatePageDrawer(TemplatePageDrawer drawer);

// Stores the template's thumbnail: the page drawn and fitted (proportions
// kept, scaled up when small) into an 80 x 80 picture, as 'PICT' 1000
// "Thumbnail" of the file's resource fork, replacing an older one. The data
// fork is left alone. Nothing is stored when the page cannot be drawn; file
// errors are raised.
void createThumbnail4TemplateFile(TFile* file);
// The chroma-key template's Finder preview: the page fitted into 160 x 160
// at 72 dpi, added as the file's 'PICT' preview, and the custom-icon bit set.
// Only for files of type 'tmpl' and 'tmp2'; nothing happens when the page
// cannot be drawn.
void createThumbnail4CKTemplateFile(TFile* file);

// ---- Layouts read without an editor -------------------------------------------

// Appends the objects of the layout file to `list` (which owns them): 0 for
// a null list, else 1, also when the file is no layout file (nothing added)
// or reading failed (the objects read until then stay).
short ReadLayoutObjectsFromFileToList(FSSpec file, CList_AC* list);
// The same after looking the file up by kind: a 'tmpl' by its name in the
// templates folder, a 'trpr' in the nodes folder, any other kind where it
// is. 0 for a null list or a missing file (logged).
short ReadLayoutObjectsFromFileToList(unsigned long kind, FSSpec file, CList_AC* list);
// Appends the objects of the layout file to `list`: 0 when read; -1 for a
// null `info` or list or when reading failed; the File Manager's error when
// the file cannot be opened.
short ReadObjects(FSSpec file, templateInfo* info, CList_AC* list);
// The page size of the layout file into `info` (inches and points): 0 when
// read (also for a file of an invalid version, which leaves `info` alone),
// -1 for a null `info` or a file that ends early, the File Manager's error
// when the file cannot be opened. Files of the oldest format (no signature)
// come from big-endian Macs and are read big-endian.
short ReadObjects(FSSpec file, templateInfo* info);
// Deletes every object of the list and the list; null.
CList_AC* DeleteLayoutObjectList(CList_AC* list);

// ---- Counting objects ------------------------------------------------------------

// Adds to `count` (a negative count starts at 0) the objects of tag `tag` in
// the list and in the node files of its nodes, nodes inside nodes too (a
// node file already being read is not read again). An editable text whose
// load option is set is not counted; `perText` (when given) counts the
// editable texts per predefined-text number all the same. A file overlay
// of kind 1 or 3 is not counted.
void GetNumberOfSpecificObjectType(CList_AC* list, unsigned long tag, short& count, short* perText);
short FindAllFileOverlayOnTemplate(CList_AC* list);
// `perText`: 50 entries, indexed by predefined-text number.
short FindAllEditableTextOnTemplate(CList_AC* list, short* perText);
// Adds the group photos of the list and its node files to `count` and
// their group numbers (from names "Group Photo n", any case) to `numbers`;
// the count.
short getNumberOfOverlayGroupPhotoObjectType(CList_AC* list, short& count, CLongintList_AC* numbers);

// The group number a group-photo name carries ("Group Photo 12" gives 12,
// "GROUP PHOTO 3 Smith" 3); 0 for any other name.
long GroupNumberFromGroupPhotoName(const unsigned char* name);
