#pragma once
// A stream over a block of memory, in one of two forms:
//
// - A growing stream over a block of its own, zero-filled to `initialSize`
//   bytes. Writes past the end grow the block to exactly the size needed, so
//   the block is max(initial size, end of the last item); the bytes after the
//   last item are zero padding. Reads see the whole block.
// - A read stream over bytes that someone else owns (a stored value): they
//   are read in place, never copied, and must outlive the stream. Writing to
//   it raises wrPermErr.

#include "CStream_AC.h"

#include <vector>

class CBufferStream_AC : public CStream_AC {
public:
    explicit CBufferStream_AC(long initialSize = 0);
    CBufferStream_AC(const void* bytes, long size);
    ~CBufferStream_AC() override;

    void ReadBytes(void* buffer, long count) override;
    void WriteBytes(const void* buffer, long count) override;
    long GetPosition() const override { return fPosition; }
    void SetPosition(long position) override;
    long GetSize() const override { return fSize; }

    // The block's bytes (GetSize() of them); nullptr for an empty block.
    const unsigned char* GetBuffer() const { return fSize > 0 ? fBytes : nullptr; }

private:
    std::vector<unsigned char> fOwnBlock;
    const unsigned char* fBytes { nullptr };
    long fSize { 0 };
    long fPosition { 0 };
    bool fWritable { true };
};
