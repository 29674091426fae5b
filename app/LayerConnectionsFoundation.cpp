#include "app/LayerConnections.h"

void ConnectFoundation()
{
}
