/*
 * Handles a refused entry in a fixed order, ending with the selection; a field without a widget
 * skips only the keyboard focus.
 */
#include "framework/ValidationFeedback.h"

#include "framework/Controls.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QWidget>

void ValidationFailed(TEditText& field, long error)
{
    NSLog("edit field: the text was refused (validation error %ld)", error);
    SysBeep(1);
    field.BecomeTarget();
    if (QWidget* widget = field.GetWidget())
        widget->setFocus(Qt::OtherFocusReason);
    field.SelectAll(true);
}
