#include "app/LayerConnections.h"

void ConnectPrintPreview()
{
}
