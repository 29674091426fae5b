#include "app/LayerConnections.h"

void ConnectPrefsPrintersImaging()
{
}
