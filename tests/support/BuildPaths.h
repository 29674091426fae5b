#pragma once
// Where the tests find the source tree, the build folder and the shared
// fixtures. Given to one source file only (BuildPaths.cpp) and read from
// there: the clone's absolute paths on every test source's compile line would
// make the compiler cache miss each of them in another clone.

namespace vorltest {
const char* SourceDir();
const char* BinaryDir();
const char* SharedFixturesDir();
} // namespace vorltest

#define VORL_SOURCE_DIR (::vorltest::SourceDir())
#define VORL_BINARY_DIR (::vorltest::BinaryDir())
#define VORL_SHARED_FIXTURES_DIR (::vorltest::SharedFixturesDir())
