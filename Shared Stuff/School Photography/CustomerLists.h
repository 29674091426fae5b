#pragma once
// Lists of the files of a sitting folder, read straight from the catalog
// without the image list. The folder is given by its volume and, as parent
// id, its own id (an FSSpec naming an item inside it). Sub-folders, invisible
// files and entries that cannot be read never appear. The lists and their
// file objects belong to the caller.

#include "base/CStr255_AC.h"
#include "files/Files.h"

class CList_AC;
class TSortedByNameFileList;

// The images of one customer, sorted by long name: the files whose own
// customer id (getCustomerNameFromFileName of the long name) equals `customerID`
// (text comparison, whole ids: 12 never takes 123_001.jpg), order files
// (".i") and info files ("info") left out.
TSortedByNameFileList* findCustomerAndPutInList(const FSSpec& folder, const CStr255_AC& customerID);
// Every visible file of the folder, sorted by long name.
TSortedByNameFileList* putAllFilesInFolderInList(const FSSpec& folder);
// The customer info files (catalog names ending in "info"), in catalog order.
CList_AC* getAllCustomerInfoFiles(const FSSpec& folder);
