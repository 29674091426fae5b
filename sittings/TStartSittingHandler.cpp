#include "sittings/TStartSittingHandler.h"

void deleteStartSittingHandler(TStartSittingHandler* handler)
{
    delete handler;
}
