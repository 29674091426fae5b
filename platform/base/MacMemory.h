#pragma once
// Memory Manager handles and pointers over the C++ heap. A handle is a
// pointer to a master pointer; the block behind it carries its size and
// state. MemError() reports the result of the last call on this thread.
// Failed allocations (negative or over 2 GB sizes included) give memFullErr
// and a null result; calls on a null handle give nilHandleErr (disposing of
// a null handle or pointer does nothing and is no error), on a block that is
// not a live handle memWZErr. Blocks are never purged.

#include "MacTypes.h"

Handle NewHandle(Size size);        // uninitialised contents
Handle NewHandleClear(Size size);   // zero-filled
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// Keeps the contents up to the smaller size. A locked handle never moves: it
// can shrink, but growing it fails with memFullErr.
void SetHandleSize(Handle h, Size newSize);
void HLock(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
SInt8 HGetState(Handle h);          // bit 7 locked, bit 6 purgeable, bit 5 resource
void HSetState(Handle h, SInt8 state);
OSErr PtrToHand(const void* src, Handle* dst, Size size);
OSErr HandToHand(Handle* h);        // replaces *h by an unlocked copy (the original stays)
OSErr PermHandToHand(Handle& h);    // the same: every block is permanent here

Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);             // 0 and paramErr for a null pointer

void BlockMove(const void* src, void* dst, Size count);
void BlockMoveData(const void* src, void* dst, Size count);

OSErr MemError();

// Marks a handle as owned by the Resource Manager (state bit 5).
void HSetResourceBit(Handle h, bool isResource);

// For tests: the next `count` allocations fail with memFullErr.
void SetFailingAllocationsForTesting(int count);

// Keeps large blocks with the process once they are freed (glibc's malloc
// otherwise maps each photograph-sized buffer afresh and returns it on free,
// and every first touch of a fresh page is a page fault): the next image of
// that size reuses the memory. Called once by the program's entry point
// before images are read.
void KeepLargeBlocksForReuse();
