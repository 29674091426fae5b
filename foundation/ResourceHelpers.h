#pragma once
// Small helpers that store records as resources of the current resource
// file and read them back.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

// Removes an existing resource (type, id) of the current resource file, then
// adds a copy of `h` (when not null) as that resource named `name`. Failures
// are logged and not returned; the change reaches the disk when the file is
// updated or closed.
void SaveHandle(Handle h, short id, CStr255_AC name, OSType type);

// Copies resource (type, id) of the current resource file into `dst` and
// releases it: 0 on success, -1 when it is missing, -2 when it is empty or
// longer than `size`. A shorter resource fills only the front of `dst`.
short ReadStruct2(void* dst, long size, OSType type, short id);

// Disposes of the handle in `h`, then returns resource (type, id) of the
// current resource file detached (the caller owns it), or null.
Handle ReadHandle(Handle& h, OSType type, short id);
