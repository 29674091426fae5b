/*
 * Stores a preview in a resource file as two linked resources: the picture data itself and a
 * 12-byte record that holds its type and id. The entry point makes the target file current, since
 * the one-file Resource Manager calls below act on the current file, and then restores the
 * previous one. The data go in first, because the record needs the id they were given.
 */
#include "imageio/FilePreview.h"

#include "base/MacDates.h"
#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "files/Resources.h"

namespace {

constexpr SInt16 kFirstPreviewID = 256;

void PutBigEndian(unsigned char* at, UInt32 value, int bytes)
{
    // Fills from the last byte backwards: 256 in two bytes becomes 01 00.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<unsigned char>(value & 0xFF);
}

// The first id from 256 up that the current file does not use for `type`.
SInt16 UnusedID(OSType type)
{
    for (SInt16 id = kFirstPreviewID; id < 0x7FFF; ++id) {
        Handle existing = Get1Resource(type, id);
        if (!existing)
            return id;
        ReleaseResource(existing);
    }
    return 0x7FFF;
}

OSErr AddToCurrentFile(OSType previewType, Handle previewData)
{
    // HandToHand replaces `copy` with a duplicate, so the caller's handle never becomes a
    // resource.
    Handle copy = previewData;
    if (OSErr err = HandToHand(&copy); err != noErr)
        return err;
    const SInt16 id = UnusedID(previewType);
    AddResource(copy, previewType, id, reinterpret_cast<const unsigned char*>(""));
    if (OSErr err = ResError(); err != noErr) {
        // A handle that AddResource refused still belongs to us; once added, it belongs to the
        // resource file.
        DisposeHandle(copy);
        return err;
    }

    // The old record goes first because the new one takes the same type and id 0.
    if (Handle old = Get1Resource(kPreviewRecordType, 0)) {
        RemoveResource(old);
        if (OSErr err = ResError(); err != noErr)
            return err;
        DisposeHandle(old);
    }
    unsigned long now = 0;
    GetDateTime(&now);
    Handle record = NewHandleClear(kPreviewRecordSize);
    if (!record)
        return MemError();
    // The handle is dereferenced only while no Memory Manager call can move its block: the four
    // writes allocate nothing.
    auto* bytes = reinterpret_cast<unsigned char*>(*record);
    PutBigEndian(bytes, UInt32(now), 4);
    PutBigEndian(bytes + 4, 0, 2);
    PutBigEndian(bytes + 6, previewType, 4);
    PutBigEndian(bytes + 10, UInt16(id), 2);
    AddResource(record, kPreviewRecordType, 0, reinterpret_cast<const unsigned char*>(""));
    const OSErr err = ResError();
    if (err != noErr)
        DisposeHandle(record);
    return err;
}

} // namespace

OSErr AddFilePreview(SInt16 resRefNum, OSType previewType, Handle previewData)
{
    if (!previewData)
        return paramErr;
    const SInt16 saved = CurResFile();
    UseResFile(resRefNum);
    OSErr err = ResError();
    if (err == noErr)
        err = AddToCurrentFile(previewType, previewData);
    // Runs on failure too; `err` was taken earlier, as UseResFile sets ResError anew.
    UseResFile(saved);
    return err;
}
