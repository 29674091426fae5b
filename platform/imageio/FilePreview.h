#pragma once
// QuickTime's file previews: a small picture of a file kept in the file's own
// resource fork, announced by the preview record 'pnot' 0 (12 bytes,
// big-endian: modification date in Mac seconds, version 0, the preview's
// resource type, the preview's resource id). Main thread only.

#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

inline constexpr OSType kPreviewRecordType = MakeOSType("pnot");
inline constexpr long kPreviewRecordSize = 12;

// Adds a copy of `previewData` as a resource of type `previewType` with an id
// of that type unused in the open resource file `resRefNum` (from 256 up),
// and the preview record 'pnot' 0 naming it, in place of any 'pnot' 0 the
// file held (its old preview resource is left alone). The caller keeps
// `previewData`. The current resource file is restored afterwards; the
// changes reach the disk when the file is updated or closed. paramErr for a
// null handle; otherwise the Resource Manager's result (resFNotFound for an
// unknown file, addResFailed for a read-only one).
OSErr AddFilePreview(SInt16 resRefNum, OSType previewType, Handle previewData);
