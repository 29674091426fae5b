#include "layout/LayoutRecordClasses.h"

#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"

void RegisterLayoutObjectRecordClasses()
{
    TAttributeObject::RegisterRecordClass();
    TBackColorObject::RegisterRecordClass();
}
