#pragma once
// The print pipeline's side of nodes (layout/TNodeViewObject.h): a node
// file read into a page of its own (view resource 3000) and rendered for
// the editor, the preview and print, the image of a node on a page, and
// the node's objects for print jobs. The application's layer connections
// give these to the layout layer.

#include "layout/TNodeViewObject.h"

// The services above, but for the preview window's colour popup (the
// caller adds it).
NodePageServices PrintNodePageServices();

// The image of a node of mark index `markIndex >= 1` on a page of fill mode
// 2: the page's (images per page x (page - 1) + markIndex)-th marked
// image; 0 when the sitting has fewer.
short NodeMarkedImage(const TPrintView& page, short markIndex);
