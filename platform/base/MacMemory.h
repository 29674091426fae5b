#pragma once
// Memory Manager handles and pointers over the C++ heap. A handle is a
// pointer to a master pointer; the block behind it carries its size and
// state. MemError() reports the result of the last call on this thread.

#include "MacTypes.h"

Handle NewHandle(Size size);        // uninitialised contents
Handle NewHandleClear(Size size);   // zero-filled
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize); // keeps the contents up to the smaller size
void HLock(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
SInt8 HGetState(Handle h);          // bit 7 locked, bit 6 purgeable, bit 5 resource
void HSetState(Handle h, SInt8 state);
OSErr PtrToHand(const void* src, Handle* dst, Size size);
OSErr HandToHand(Handle* h);        // replaces *h by a copy

Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);

void BlockMove(const void* src, void* dst, Size count);
void BlockMoveData(const void* src, void* dst, Size count);

OSErr MemError();

// Marks a handle as owned by the Resource Manager (state bit 5).
void HSetResourceBit(Handle h, bool isResource);

// For tests: the next `count` allocations fail with memFullErr.
void SetFailingAllocationsForTesting(int count);
