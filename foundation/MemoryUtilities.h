#pragma once
// Checked Memory Manager helpers. Each checks the error code at once and
// reports a failure to the operator with an entry of string list 4102; the
// caller goes on with what it got (usually a null handle). Helpers that
// dispose of something return null for the caller to store.

#include "base/MacTypes.h"

// Show the list-4102 message for a Memory Manager or Resource Manager code;
// 0 shows nothing.
void checkMyMemError(short err);
void myCheckResError(short err);

char* myDisposePtr(char* p);
char** myDisposeHandle(char** h);

// Return MemError (0 on success, and 0 for a null handle).
OSErr myHLock(char** h);
OSErr myHUnlock(char** h);
OSErr myHNoPurge(char** h);

// Store / restore the handle's state byte; false for a null handle or an error.
bool myGetHandleState(char** h, char* state);
bool myRestoreHandleState(char** h, char state);

// A locked, unpurgeable handle of exactly `size` bytes: `h` itself when it
// already has that size, else `h` is disposed of and a new one allocated.
// Null when `size` is 0 or less or the allocation fails.
char** createHandle(char** h, long size);

// Called after large allocations and disposals; the heap compacts itself.
void forceMemoryMovement();

// Releases a non-null resource (ReleaseResource) and reports a non-zero
// ResError through myCheckResError; returns null for the caller to store.
char** myReleaseResource(char** h);
