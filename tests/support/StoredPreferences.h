#pragma once
// The byte blocks of preference groups in the user defaults of the test.

#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <QByteArray>

#include <string>

namespace vorltest {

// The block stored under `key`; empty when there is none.
inline QByteArray StoredBlock(const char* key)
{
    return ReadFromMyUserDefaults(QString::fromLatin1(key)).toData();
}

// Stores `block` under `key` (not synchronised).
inline void StoreBlock(const char* key, const QByteArray& block)
{
    WriteToMyUserDefaults(PlistValue(block), QString::fromLatin1(key), false);
}

// The hex form of the block's bytes (all, or the first `count`).
inline std::string Hex(const QByteArray& data, int count = -1)
{
    const int n = count < 0 ? int(data.size()) : std::min(count, int(data.size()));
    return ToHex(reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(n));
}

} // namespace vorltest
