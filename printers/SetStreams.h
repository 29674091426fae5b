#pragma once
// The stream form shared by the per-canvas sets of the printers: for each
// entry its leading 16-bit fields (`fieldCount` of them) and then its
// reserved bytes, and after the last entry the set's own reserved bytes.

#include "prefs/ByteSwap.h"

#include "base/CStream_AC.h"

#include <cstddef>

template <typename Set>
void WriteSetEntries(CStream_AC* stream, const Set& set, std::size_t fieldCount)
{
    for (const auto& entry : set.entries) {
        for (std::size_t i = 0; i < fieldCount; ++i)
            stream->WriteInteger(GetField16(&entry, 2 * i));
        stream->WriteBytes(entry.reserved, sizeof entry.reserved);
    }
    stream->WriteBytes(set.reserved, sizeof set.reserved);
}

template <typename Set>
void ReadSetEntries(CStream_AC* stream, Set& set, std::size_t fieldCount)
{
    for (auto& entry : set.entries) {
        for (std::size_t i = 0; i < fieldCount; ++i)
            SetField16(&entry, 2 * i, stream->ReadInteger());
        stream->ReadBytes(entry.reserved, sizeof entry.reserved);
    }
    stream->ReadBytes(set.reserved, sizeof set.reserved);
}
