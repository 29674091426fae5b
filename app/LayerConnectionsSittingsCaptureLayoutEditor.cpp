#include "app/LayerConnections.h"

void ConnectSittingsCaptureLayoutEditor()
{
}
