#pragma once
// Thumbnails made again for every template of a folder, after the operator
// confirms it (alert 1038), under progress window 9008; the operator may
// stop a pass (alert 1039).

inline constexpr short kThumbnailPassProgressWindowID = 9008;
inline constexpr short kRebuildThumbnailsAlert = 1038;
inline constexpr short kStopThumbnailsAlert = 1039;

// The visible files of type 'tmpl' in the templates folder.
void createThumbNailsForAllTemplateFiles();
// The Finder previews of the visible 'tmp2' files in the chroma-key
// templates folder and in its category sub-folders (one level down).
void createThumbNailsForAllCKTemplateFiles();
// The pass over one category sub-folder of the chroma-key templates folder,
// under the progress window its caller started; folders inside it are
// skipped. True when the operator stopped the pass.
bool createThumbNailsForAllCKFilesInSubFolder(long dirID);
