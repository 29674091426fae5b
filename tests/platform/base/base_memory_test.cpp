/*
 * Checks the handle and pointer functions modelled on the classic Mac Memory Manager. A handle
 * points to a master pointer, which in turn points to the block, so the block may move while the
 * handle stays valid. Nearly every step is followed by a look at MemError, which holds the outcome
 * of the calling thread's latest memory call and must therefore be read before the next one. The
 * tests cover resizing, state bits, locking, failed allocations, null arguments and copying.
 */
#include "base/MacErrors.h"
#include "base/MacMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// 0x80 does not fit in a signed byte and becomes -128, hence the cast.
constexpr SInt8 kLocked = SInt8(0x80), kPurgeable = 0x40, kResource = 0x20;

TEST(MacMemory, HandleSizesAndContents)
{
    Handle h = NewHandle(0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(*h, nullptr); // an empty handle still has its master pointer
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(MemError(), noErr);

    SetHandleSize(h, 10);
    ASSERT_EQ(MemError(), noErr);
    std::memcpy(*h, "0123456789", 10);
    // Growing may move the block, so *h is read again afterwards and never kept from before.
    SetHandleSize(h, 100000); // grows, keeping the contents
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 100000);
    EXPECT_EQ(std::memcmp(*h, "0123456789", 10), 0);
    SetHandleSize(h, 4);
    EXPECT_EQ(GetHandleSize(h), 4);
    EXPECT_EQ(std::memcmp(*h, "0123", 4), 0);
    DisposeHandle(h);
    EXPECT_EQ(MemError(), noErr);

    Handle z = NewHandleClear(64);
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ((*z)[i], 0);
    DisposeHandle(z);
}

TEST(MacMemory, StateBits)
{
    Handle h = NewHandle(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(HGetState(h), 0);
    HLock(h);
    EXPECT_EQ(HGetState(h), kLocked);
    HPurge(h);
    HSetResourceBit(h, true);
    // The three bits together are 0xE0, which is -32 as a signed byte.
    EXPECT_EQ(HGetState(h), SInt8(kLocked | kPurgeable | kResource));
    HUnlock(h);
    HNoPurge(h);
    EXPECT_EQ(HGetState(h), kResource);
    EXPECT_EQ(MemError(), noErr);

    // Saving and restoring the state, as callers do around a lock.
    const SInt8 saved = HGetState(h);
    HLock(h);
    // Restoring replaces the bits instead of adding to them: the saved state has no lock bit, so
    // the lock is gone afterwards.
    HSetState(h, saved);
    EXPECT_EQ(HGetState(h), kResource);
    DisposeHandle(h);
}

TEST(MacMemory, LockedHandleNeverMoves)
{
    Handle h = NewHandle(16);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "locked contents!", 16);
    HLock(h);
    char* const where = *h;
    // Growing from 16 bytes to 1048576 could require a move, which a lock forbids. The call fails
    // and leaves size and contents as they were.
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 16);
    // Shrinking needs no move, so it succeeds under the lock and the address stays the same.
    SetHandleSize(h, 6);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(*h, where);
    EXPECT_EQ(std::memcmp(*h, "locked", 6), 0);
    HUnlock(h);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(std::memcmp(*h, "locked", 6), 0);
    DisposeHandle(h);
}

TEST(MacMemory, FailedAllocationsReportMemFull)
{
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewPtr(-5), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    // 2 to the power of 40 bytes must be refused outright, not cut down to a smaller number.
    EXPECT_EQ(NewHandle(Size(1) << 40), nullptr);
    EXPECT_EQ(MemError(), memFullErr);

    Handle h = NewHandle(4);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "keep", 4);
    // h is allocated first so that it does not use up one of the three failures. NewHandleClear,
    // NewPtr and the growing SetHandleSize then take one each.
    SetFailingAllocationsForTesting(3);
    EXPECT_EQ(NewHandleClear(10), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewPtr(10), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    SetHandleSize(h, 400);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 4);
    EXPECT_EQ(std::memcmp(*h, "keep", 4), 0);

    Handle next = NewHandle(10); // the fourth allocation works again
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(MemError(), noErr);
    DisposeHandle(next);
    DisposeHandle(h);
}

// A null handle gives nilHandleErr, while the pointer functions report paramErr for a null
// pointer. Disposing of a null handle is no error and resets MemError to noErr.
TEST(MacMemory, NullHandles)
{
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    SetHandleSize(nullptr, 10);
    EXPECT_EQ(MemError(), nilHandleErr);
    HLock(nullptr);
    EXPECT_EQ(MemError(), nilHandleErr);
    EXPECT_EQ(HGetState(nullptr), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    Handle none = nullptr;
    EXPECT_EQ(HandToHand(&none), nilHandleErr);
    EXPECT_EQ(none, nullptr);
    DisposeHandle(nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetPtrSize(nullptr), 0);
    EXPECT_EQ(MemError(), paramErr);
    Handle out = reinterpret_cast<Handle>(1);
    EXPECT_EQ(PtrToHand(nullptr, &out, 4), paramErr);
}

TEST(MacMemory, CopiesAndPointers)
{
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("abcdef", &h, 6), noErr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 6);
    // The original is locked so that the check on the copy's state can show that the lock is not
    // copied along.
    HLock(h);

    Handle copy = h;
    // HandToHand overwrites the variable it is given with the new handle, so h must be kept
    // separately or the original would be lost.
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(HGetState(copy), 0); // copies start unlocked
    EXPECT_EQ(GetHandleSize(copy), 6);
    EXPECT_EQ(std::memcmp(*copy, "abcdef", 6), 0);
    (*copy)[0] = 'X';
    EXPECT_EQ((*h)[0], 'a');

    Handle perm = copy;
    // perm is replaced as well, although passed without an address. From here on three separate
    // blocks exist, and each needs its own DisposeHandle.
    ASSERT_EQ(PermHandToHand(perm), noErr);
    EXPECT_NE(perm, copy);
    EXPECT_EQ(std::memcmp(*perm, "Xbcdef", 6), 0);
    DisposeHandle(perm);
    DisposeHandle(copy);
    DisposeHandle(h);

    Ptr p = NewPtrClear(33);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPtrSize(p), 33);
    EXPECT_EQ(p[32], 0);
    std::memcpy(p, "0123456789", 10);
    // A plain forward copy would read bytes it had just written and give "0101010101".
    BlockMove(p, p + 2, 8); // overlapping
    EXPECT_EQ(std::memcmp(p, "0101234567", 10), 0);
    DisposePtr(p);
    EXPECT_EQ(MemError(), noErr);
}

TEST(MacMemory, MemErrorIsPerThread)
{
    // Leaves an error on this thread, which neither the other thread's first reading nor its
    // successful calls may affect.
    GetHandleSize(nullptr);
    // -1 differs from noErr, so the check below proves that the thread really stored its value.
    // The join makes that value ready to read.
    OSErr other = -1;
    std::thread([&] {
        other = MemError();
        Handle h = NewHandle(1);
        DisposeHandle(h);
    }).join();
    EXPECT_EQ(other, noErr);
    EXPECT_EQ(MemError(), nilHandleErr);
}

} // namespace
