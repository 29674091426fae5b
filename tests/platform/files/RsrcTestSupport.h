#pragma once
// A resource fork laid out by hand, byte for byte, for the resource tests:
// 'TEST' 128 named "ab" holding 01 02 03, and 'PICT' -2 without a name
// holding AA (attributes `pictAttributes`).
//
//   0   header: data at 0x100, map at 0x10C, data 12 bytes, map 73 bytes
//   16  240 free bytes
//   256 data: 00000003 010203, 00000001 AA
//   268 map: header copy, 4 + 2 reserved bytes, attributes 0,
//       type list at 28 (0x1C), names at 70 (0x46)
//   296 type list: 2 types (stored as 1)
//       'TEST' 1 resource (stored as 0), references at 18 (0x12)
//       'PICT' 1 resource, references at 30 (0x1E)
//   314 'TEST' 128: name at 0, attributes 0, data at 0
//   326 'PICT' -2: no name (FFFF), attributes, data at 7
//   338 names: 02 "ab"
// 341 bytes in all.

#include "support/TestEnvironment.h"

#include <string>
#include <vector>

namespace rsrctest {

inline std::vector<unsigned char> GoldenFork(unsigned char pictAttributes = 0)
{
    std::vector<unsigned char> bytes = vorltest::FromHex("00000100 0000010C 0000000C 00000049");
    bytes.resize(256, 0);
    const std::vector<unsigned char> rest = vorltest::FromHex(
        // data
        "00000003 010203"
        "00000001 AA"
        // map header
        "00000100 0000010C 0000000C 00000049"
        "00000000 0000 0000 001C 0046"
        // type list
        "0001"
        "54455354 0000 0012"
        "50494354 0000 001E"
        // references
        "0080 0000 00 000000 00000000"
        "FFFE FFFF " + vorltest::ToHex(&pictAttributes, 1) + " 000007 00000000"
        // names
        "02 6162");
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

inline std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

} // namespace rsrctest
