/*
 * Replaces, copies out and hands over resources of the current file, with each handle's owner
 * settled at every exit. Removal and adding are logged from ResError, while the readers report
 * through their return value.
 */
#include "ResourceHelpers.h"

#include "base/MacMemory.h"
#include "files/Resources.h"
#include "system/Log.h"

#include <cstdio>
#include <cstring>

void SaveHandle(Handle h, short id, CStr255_AC name, OSType type)
{
    if (Handle old = Get1Resource(type, id)) {
        RemoveResource(old);
        const OSErr err = ResError();
        if (err != noErr) {
            NSLog("RemoveResource theID = %d error = %d", id, err);
            ReleaseResource(old); // still the file's: only forget the handle
        } else {
            // Once removed, the handle no longer belongs to the file, so it must be freed here.
            DisposeHandle(old);
        }
    }
    if (h == nullptr)
        return;
    // The duplicate lands in `copy`; the caller keeps `h`, since AddResource takes over the handle
    // it gets.
    Handle copy = h;
    if (PermHandToHand(copy) != noErr || copy == nullptr)
        return;
    AddResource(copy, type, id, name);
    const OSErr err = ResError();
    if (err != noErr) {
        NSLog("AddResource theID = %d error = %d", id, err);
        DisposeHandle(copy);
    }
}

short ReadStruct2(void* dst, long size, OSType type, short id)
{
    Handle h = Get1Resource(type, id);
    if (h == nullptr)
        return -1;
    const Size length = GetHandleSize(h);
    short result = -2;
    if (length > 0 && length <= size && dst != nullptr) {
        std::memcpy(dst, *h, std::size_t(length));
        result = 0;
    }
    ReleaseResource(h);
    return result;
}

Handle ReadHandle(Handle& h, OSType type, short id)
{
    if (h != nullptr) {
        DisposeHandle(h);
        h = nullptr;
    }
    Handle resource = Get1Resource(type, id);
    // Detached, the handle survives the closing of the file.
    if (resource != nullptr)
        DetachResource(resource);
    return resource;
}
