/*
 * Has each object class with a layout file record enter that record in the registry through its
 * own static function. No tags or sizes are kept here; a new record class needs its line, since
 * the reader skips records whose tag nobody registered.
 */
#include "layout/LayoutRecordClasses.h"

#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TDatabaseObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TTransparentOverlayObject.h"

void RegisterLayoutObjectRecordClasses()
{
    TAttributeObject::RegisterRecordClass();
    TBackColorObject::RegisterRecordClass();
    TFileOverlayObject::RegisterRecordClass();
    TGroupPhotoObject::RegisterRecordClass();
    TImageObject::RegisterRecordClass();
    TTextObject::RegisterRecordClass();
    TEditTextObject::RegisterRecordClass();
    TStampObject::RegisterRecordClass();
    TDatabaseObject::RegisterRecordClass();
    TTransparentOverlayObject::RegisterRecordClass();
    TNodeViewObject::RegisterRecordClass();
}
