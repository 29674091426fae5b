/*
 * Returns the folder paths that the build passes as macros to this source alone.
 */
#include "support/BuildPaths.h"

namespace vorltest {
const char* SourceDir() { return VORL_BUILD_PATHS_SOURCE_DIR; }
const char* BinaryDir() { return VORL_BUILD_PATHS_BINARY_DIR; }
const char* SharedFixturesDir() { return VORL_BUILD_PATHS_SHARED_FIXTURES_DIR; }
} // namespace vorltest
