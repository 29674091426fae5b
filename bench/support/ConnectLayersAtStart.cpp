// Every benchmark runs the program's code connected as the application runs
// it: the layer connections are made before main.

#include "app/LayerConnections.h"

namespace {
const bool gConnected = [] {
    ConnectLayers();
    return true;
}();
} // namespace
