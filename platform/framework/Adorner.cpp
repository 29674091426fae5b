#include "Adorner.h"

void TAdorner::Draw(TView*, const CLongRect_AC&)
{
}
