/*
 * Wraps Memory Manager and Resource Manager calls so that a failing call brings up a message and
 * the program can go on. The memory wrappers make one call and then run checkedResult, which maps
 * the code to an entry of list 4102 and also hands it back. Disposing helpers return null, so a
 * caller can clear its variable in the same statement. createHandle combines these pieces to swap
 * a handle for one of another size.
 */
#include "foundation/MemoryUtilities.h"

#include "foundation/Messages.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "files/Resources.h"

namespace {

constexpr short kMemoryMessages = 4102;

// Message index of list 4102 for a code, 0 for none.
short memoryMessageIndex(short err, bool resourceCheck)
{
    switch (err) {
    case noErr:
        return 0;
    case memFullErr:
        return 7;
    // Only a resource check reports a nil handle: myCheckResError shows entry 8, while
    // checkMyMemError gets 0 and stays silent.
    case nilHandleErr:
        return resourceCheck ? 8 : 0;
    case memWZErr:
        return 9;
    case memPurErr:
        return 10;
    case memLockedErr:
        return 11;
    case addResFailed:
        return 12;
    case resNotFound:
        return 13;
    case resFNotFound:
        return 14;
    default:
        return resourceCheck ? 16 : 15;
    }
}

void showMemoryMessage(short err, bool resourceCheck)
{
    if (short index = memoryMessageIndex(err, resourceCheck))
        DisplayNormalMessage(kMemoryMessages, index);
}

OSErr checkedResult()
{
    // Read before anything is shown, because a later Memory Manager call would overwrite the code.
    const OSErr err = MemError();
    checkMyMemError(err);
    return err;
}

} // namespace

void checkMyMemError(short err)
{
    showMemoryMessage(err, false);
}

void myCheckResError(short err)
{
    showMemoryMessage(err, true);
}

char* myDisposePtr(char* p)
{
    if (p) {
        DisposePtr(p);
        checkedResult();
    }
    return nullptr;
}

char** myDisposeHandle(char** h)
{
    if (h) {
        myHNoPurge(h);
        myHUnlock(h);
        DisposeHandle(h);
        checkedResult();
        forceMemoryMovement();
    }
    return nullptr;
}

OSErr myHLock(char** h)
{
    if (!h)
        return noErr;
    HLock(h);
    return checkedResult();
}

OSErr myHUnlock(char** h)
{
    if (!h)
        return noErr;
    HUnlock(h);
    return checkedResult();
}

OSErr myHNoPurge(char** h)
{
    if (!h)
        return noErr;
    HNoPurge(h);
    return checkedResult();
}

bool myGetHandleState(char** h, char* state)
{
    // Cleared before the checks, so a failed call leaves 0 and not an old state byte.
    if (state)
        *state = 0;
    if (!h || !state)
        return false;
    const SInt8 value = HGetState(h);
    if (checkedResult() != noErr)
        return false;
    *state = static_cast<char>(value);
    return true;
}

bool myRestoreHandleState(char** h, char state)
{
    if (!h)
        return false;
    HSetState(h, static_cast<SInt8>(state));
    return checkedResult() == noErr;
}

char** createHandle(char** h, long size)
{
    if (h) {
        const Size current = GetHandleSize(h);
        checkedResult();
        if (current == size)
            return h;
        // The old contents are not carried over: going from 100 to 200 bytes disposes of the
        // 100-byte block first.
        h = myDisposeHandle(h);
    }
    if (size <= 0)
        return nullptr;

    forceMemoryMovement();
    h = NewHandle(size);
    if (checkedResult() != noErr) {
        DisplayNormalMessage(kMemoryMessages, 5);
        return nullptr;
    }
    if (!h) {
        DisplayNormalMessage(kMemoryMessages, 6);
        return nullptr;
    }
    myHLock(h);
    myHNoPurge(h);
    return h;
}

void forceMemoryMovement()
{
}

char** myReleaseResource(char** h)
{
    if (h != nullptr) {
        ReleaseResource(h);
        const OSErr err = ResError();
        if (err != noErr)
            myCheckResError(err);
    }
    return nullptr;
}
