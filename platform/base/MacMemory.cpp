/*
 * Gives out handles and plain pointers from the C heap and records an error code for the calling
 * thread. Creation goes through MakeHandle or MakePtr, which refuse bad sizes before allocating
 * and leave a marker in the block's header. Later calls that take a handle or pointer get back to
 * that header through BlockOf or HeaderOf, which check the marker. These helpers set the error
 * only when they fail, so a caller that succeeds stores noErr itself, and MemError then reads the
 * result.
 */
#include "MacMemory.h"
#include "HugePages.h"

#include "MacErrors.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr UInt32 kHandleMagic = 0x48444C45; // 'HDLE'
constexpr UInt32 kPtrMagic = 0x50545220;    // 'PTR '
constexpr UInt32 kFreedMagic = 0x46524545;  // 'FREE'

constexpr SInt8 kLockedBit = SInt8(0x80);
constexpr SInt8 kPurgeableBit = 0x40;
constexpr SInt8 kResourceBit = 0x20;
constexpr SInt8 kStateBits = SInt8(kLockedBit | kPurgeableBit | kResourceBit);

// Sizes are 32-bit on the Mac; anything larger is refused as memory full.
constexpr Size kMaxBlockSize = 0x7FFFFFFF;

// A handle points at `master`, the first member: the block's header lies
// behind its master pointer, and the data is allocated separately so that it
// can move when the handle grows (never while the handle is locked).
struct HandleBlock {
    char* master { nullptr };
    Size size { 0 };
    // The size `master` was last allocated for. It differs from `size` only after a locked handle
    // was resized in place, and it bounds how far such a handle may grow back.
    Size capacity { 0 };
    UInt32 magic { kHandleMagic };
    SInt8 state { 0 };
};

// A pointer's block starts with this header; the data follows, aligned.
struct alignas(16) PtrHeader {
    Size size;
    UInt32 magic;
};

thread_local OSErr tMemError = noErr;
std::atomic<int> gFailingAllocations { 0 };

// Returns the code it stores, so that a function with an OSErr result can record and return it in
// one statement.
OSErr SetError(OSErr err)
{
    tMemError = err;
    return err;
}

// True when a test asked this allocation to fail.
bool TestFailure()
{
    // The count is shared by all threads. A failed exchange reloads `n`, so the loop tries again
    // with the current value and stops at zero: with a count of 2, exactly two calls return true,
    // however many threads compete.
    int n = gFailingAllocations.load();
    while (n > 0) {
        if (gFailingAllocations.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}

bool AllocationRefused(Size size)
{
    // The size checks come first, so a request refused for its size does not use up one of the
    // failures a test asked for.
    return size < 0 || size > kMaxBlockSize || TestFailure();
}

// The block of a handle, or null (with MemError set) for a null or foreign one.
HandleBlock* BlockOf(Handle h)
{
    if (!h) {
        SetError(nilHandleErr);
        return nullptr;
    }
    auto* block = reinterpret_cast<HandleBlock*>(h);
    if (block->magic != kHandleMagic) {
        SetError(memWZErr);
        return nullptr;
    }
    return block;
}

PtrHeader* HeaderOf(Ptr p)
{
    if (!p) {
        SetError(paramErr);
        return nullptr;
    }
    auto* header = reinterpret_cast<PtrHeader*>(p) - 1;
    if (header->magic != kPtrMagic) {
        SetError(memWZErr);
        return nullptr;
    }
    return header;
}

Handle MakeHandle(Size size, bool clear)
{
    if (AllocationRefused(size)) {
        SetError(memFullErr);
        return nullptr;
    }
    // A zero-sized handle still has a master pointer, as on the Mac.
    const std::size_t bytes = size > 0 ? std::size_t(size) : 1;
    char* data = static_cast<char*>(clear ? std::calloc(bytes, 1) : std::malloc(bytes));
    auto* block = data ? new (std::nothrow) HandleBlock : nullptr;
    if (!block) {
        // Reached when either allocation failed. `data` may be null here, which free accepts.
        std::free(data);
        SetError(memFullErr);
        return nullptr;
    }
    block->master = data;
    block->size = size;
    block->capacity = size;
    SetError(noErr);
    return &block->master;
}

Ptr MakePtr(Size size, bool clear)
{
    if (AllocationRefused(size)) {
        SetError(memFullErr);
        return nullptr;
    }
    // The header's alignment pads it to 16 bytes, so 100 bytes of data take a block of 116 and
    // start at offset 16. Size 0 still gives a non-null pointer, just past the header.
    const std::size_t bytes = sizeof(PtrHeader) + std::size_t(size);
    void* raw = clear ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!raw) {
        SetError(memFullErr);
        return nullptr;
    }
    auto* header = new (raw) PtrHeader { size, kPtrMagic };
    SetError(noErr);
    return reinterpret_cast<Ptr>(header + 1);
}

void ChangeState(Handle h, SInt8 set, SInt8 clear)
{
    if (HandleBlock* block = BlockOf(h)) {
        // Bits are cleared before others are set, so a bit named in both masks ends up set.
        // HSetState relies on this to replace all three state bits at once.
        block->state = SInt8((block->state & ~clear) | set);
        SetError(noErr);
    }
}

} // namespace

Handle NewHandle(Size size) { return MakeHandle(size, false); }

Handle NewHandleClear(Size size) { return MakeHandle(size, true); }

void DisposeHandle(Handle h)
{
    if (!h) { // like free(NULL): nothing to do
        SetError(noErr);
        return;
    }
    if (HandleBlock* block = BlockOf(h)) {
        std::free(block->master);
        block->master = nullptr;
        block->magic = kFreedMagic;
        delete block;
        SetError(noErr);
    }
}

// An empty handle and a failed call both give 0; MemError tells them apart.
Size GetHandleSize(Handle h)
{
    HandleBlock* block = BlockOf(h);
    if (!block)
        return 0;
    SetError(noErr);
    return block->size;
}

void SetHandleSize(Handle h, Size newSize)
{
    HandleBlock* block = BlockOf(h);
    if (!block)
        return;
    if (newSize < 0 || newSize > kMaxBlockSize) {
        SetError(memFullErr);
        return;
    }
    // Compared with the capacity, not the current size: a handle allocated with 100 bytes, locked
    // and shrunk to 40 can go back to 80 without moving, while 101 is refused.
    if (newSize <= block->capacity && (block->state & kLockedBit)) {
        // A locked block never moves: shrink in place.
        block->size = newSize;
        SetError(noErr);
        return;
    }
    if (block->state & kLockedBit) {
        // It cannot grow either without moving.
        SetError(memFullErr);
        return;
    }
    if (newSize > block->size && TestFailure()) {
        SetError(memFullErr);
        return;
    }
    // At least one byte is requested, because realloc with size 0 may free the block and return
    // null. If realloc fails the old data stays allocated, so the handle keeps its contents and
    // size.
    char* data = static_cast<char*>(std::realloc(block->master, newSize > 0 ? std::size_t(newSize) : 1));
    if (!data) {
        SetError(memFullErr);
        return;
    }
    // The data may have moved, so a pointer taken from the handle earlier is no longer valid; the
    // handle itself stays the same.
    block->master = data;
    block->size = newSize;
    block->capacity = newSize;
    SetError(noErr);
}

void HLock(Handle h) { ChangeState(h, kLockedBit, 0); }
void HUnlock(Handle h) { ChangeState(h, 0, kLockedBit); }
void HPurge(Handle h) { ChangeState(h, kPurgeableBit, 0); }
void HNoPurge(Handle h) { ChangeState(h, 0, kPurgeableBit); }

void HSetResourceBit(Handle h, bool isResource)
{
    ChangeState(h, isResource ? kResourceBit : SInt8(0), isResource ? SInt8(0) : kResourceBit);
}

SInt8 HGetState(Handle h)
{
    HandleBlock* block = BlockOf(h);
    if (!block)
        return 0;
    SetError(noErr);
    return block->state;
}

void HSetState(Handle h, SInt8 state) { ChangeState(h, SInt8(state & kStateBits), kStateBits); }

OSErr PtrToHand(const void* src, Handle* dst, Size size)
{
    // A null source is accepted when there is nothing to copy. `*dst` is nulled before the
    // allocation, so it stays null if that fails.
    if (!dst || (!src && size > 0))
        return SetError(paramErr);
    *dst = nullptr;
    Handle h = NewHandle(size);
    if (!h)
        return MemError();
    if (size > 0)
        std::memcpy(*h, src, std::size_t(size));
    *dst = h;
    return SetError(noErr);
}

// `*h` is replaced only after the copy succeeded; on an error the caller still holds the original.
// The state bits are not carried over.
OSErr HandToHand(Handle* h)
{
    if (!h || !*h || !**h)
        return SetError(nilHandleErr);
    HandleBlock* block = BlockOf(*h);
    if (!block)
        return MemError();
    Handle copy = NewHandle(block->size);
    if (!copy)
        return MemError();
    if (block->size > 0)
        std::memcpy(*copy, block->master, std::size_t(block->size));
    *h = copy;
    return SetError(noErr);
}

OSErr PermHandToHand(Handle& h) { return HandToHand(&h); }

Ptr NewPtr(Size size) { return MakePtr(size, false); }

Ptr NewPtrClear(Size size) { return MakePtr(size, true); }

void DisposePtr(Ptr p)
{
    if (!p) {
        SetError(noErr);
        return;
    }
    if (PtrHeader* header = HeaderOf(p)) {
        header->magic = kFreedMagic;
        std::free(header);
        SetError(noErr);
    }
}

Size GetPtrSize(Ptr p)
{
    PtrHeader* header = HeaderOf(p);
    if (!header)
        return 0;
    SetError(noErr);
    return header->size;
}

void BlockMove(const void* src, void* dst, Size count)
{
    // memmove allows the two ranges to overlap. A null pointer or a count of zero or less copies
    // nothing and still reports noErr.
    if (count > 0 && src && dst)
        std::memmove(dst, src, std::size_t(count));
    SetError(noErr);
}

void BlockMoveData(const void* src, void* dst, Size count) { BlockMove(src, dst, count); }

OSErr MemError() { return tMemError; }

void SetFailingAllocationsForTesting(int count) { gFailingAllocations.store(count > 0 ? count : 0); }

void KeepLargeBlocksForReuse()
{
    // Blocks up to 512 MB come from the heap, and the heap keeps up to 1 GB
    // of free memory at its top instead of trimming it.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

void PreferHugePages(void* bytes, std::size_t size)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (!bytes || size < 4 * kHugePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes);
    // The range is rounded inwards to whole 2 MB pages, so the advice never reaches memory outside
    // the buffer: 10 MB starting at address 3 MB gives the range from 4 MB to 12 MB. The result of
    // madvise is ignored because the buffer works the same without huge pages.
    const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t end = (start + size) / kHugePage * kHugePage;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
