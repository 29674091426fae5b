#include "layout/LayoutRecordClasses.h"

#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"

void RegisterLayoutObjectRecordClasses()
{
    TAttributeObject::RegisterRecordClass();
    TBackColorObject::RegisterRecordClass();
    TImageObject::RegisterRecordClass();
}
