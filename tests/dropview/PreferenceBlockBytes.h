#pragma once
// The bytes of a preference group's record and of its block in the user
// defaults of the test, for the groups' byte-for-byte tests.

#include "base/MacTypes.h"

#include "support/StoredPreferences.h"

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace prefblock {

using Bytes = std::vector<unsigned char>;

inline Bytes BlockBytes(const char* key)
{
    const QByteArray block = vorltest::StoredBlock(key);
    return Bytes(block.begin(), block.end());
}

inline void StoreBytes(const char* key, const Bytes& bytes)
{
    vorltest::StoreBlock(key, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

inline SInt16 LittleShort(const Bytes& b, std::size_t at)
{
    return SInt16(b[at] | (b[at + 1] << 8));
}

template <typename Record>
Bytes RecordBytes(const Record& record)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&record);
    return Bytes(b, b + sizeof record);
}

// Every byte of the record set to a value of its own, the reserves included.
template <typename Record>
void FillEveryByte(Record& record)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
}

} // namespace prefblock
