/*
 * Gates the current camera face by the preferred input type.
 */
#include "sittings/CurrentCameraHandler.h"

#include "prefs/InputPrefs.h"

TCameraHandler* getCurrentCameraHandler()
{
    return inputTypeHasCameraHandler(getMyInputPrefs()->input) ? getCurrentCameraFace() : nullptr;
}
