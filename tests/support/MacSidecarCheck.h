#pragma once
// What Mac OS X's unpacking routine asks of a "._" sidecar before it gives
// a file back its Finder info and resource fork (a Finder copy to a Mac
// volume, an archive, a clean-up tool): exactly two entries, the Finder info
// (id 9) first at offset 0x32 with at least 32 bytes, the resource fork (id 2)
// second and ending at the end of the file, a resource map that parses, and
// an ATTR block (when the Finder info entry holds one) whose offsets stay
// inside it. Written apart from the sidecar code, so that it does not share
// that code's mistakes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorltest {

// Success, or a failure naming the first rule the bytes break.
::testing::AssertionResult IsMacUnpackableSidecar(const std::vector<unsigned char>& bytes);
// The same for the sidecar ("._<name>") of the item at `itemPath`.
::testing::AssertionResult HasMacUnpackableSidecar(const std::string& itemPath);

} // namespace vorltest
