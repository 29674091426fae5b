/*
 * Forwards each monitor request to a function the application connected, or gives a neutral answer
 * while that entry is null. The entries live in one table, which setExternalMonitorServices
 * replaces as a whole, so an entry left null in a later call is disconnected again.
 */
#include "sittings/ExternalMonitors.h"

namespace {

ExternalMonitorServices& Services()
{
    // Made on first use, so even a call during static initialisation finds a constructed table.
    static ExternalMonitorServices services;
    return services;
}

} // namespace

void setExternalMonitorServices(const ExternalMonitorServices& services)
{
    Services() = services;
}

bool ExternalMonitorServerExists()
{
    return Services().serverExists && Services().serverExists();
}

bool ExternalMonitorUseSwitchOn()
{
    return Services().useSwitchOn && Services().useSwitchOn();
}

short ShowOnExternalMonitors(GWorldPtr picture, TImageFileObject* image, const unsigned char* fileName)
{
    return Services().showImage ? Services().showImage(picture, image, fileName) : 0;
}

GWorldPtr ExternalMonitorPreviewWithGraphic(short orientation)
{
    return Services().previewWithGraphic ? Services().previewWithGraphic(orientation) : nullptr;
}

bool ExternalMonitorsInUse()
{
    return Services().inUse && Services().inUse();
}

bool PreviewOnExternalMonitorsOnly()
{
    return Services().previewOnMonitorsOnly && Services().previewOnMonitorsOnly();
}

RGBColor ExternalMonitorBackColor()
{
    return Services().backColor ? Services().backColor() : RGBColor { 0, 0, 0 };
}

short ClearExternalMonitors()
{
    return Services().clearImage ? Services().clearImage() : 0;
}
