/*
 * Creates a layout object in two steps, construction and then IMyObject for frame and type tag,
 * and clones it by copying.
 */
#include "layout/TMyObject.h"

TMyObject::~TMyObject() = default;

TMyObject* TMyObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TMyObject;
    object->IMyObject(bounds);
    return object;
}

void TMyObject::IMyObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fObjectType = kMyObjectTag;
}

TMyObject* TMyObject::Clone() const
{
    return new TMyObject(*this);
}
