// Every benchmark runs the program's code set up as the application starts
// it, before main: the layer connections made, and large blocks kept for
// reuse (for the whole process: the peers in it get the same treatment).

#include "app/LayerConnections.h"
#include "base/MacMemory.h"

namespace {
const bool gConnected = [] {
    KeepLargeBlocksForReuse();
    ConnectLayers();
    return true;
}();
} // namespace
