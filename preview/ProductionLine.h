#pragma once
// The preview window as one station of a production line served by the
// production-station web service (the operations themselves are members of
// TPreviewImageWindow, in ProductionLine.cpp): the station's modal windows
// and the readings of the service's replies that they share.

#include "framework/Window.h"

#include "base/CStr255_AC.h"

#include <QString>

// The production line's windows 2400-2403: any button ends the pose with
// its identifier ('ok  ' go on, 'rtrn' back to the main window).
class TStationInfoWindow : public TWindow {
public:
    TStationInfoWindow() = default;
    TStationInfoWindow(const TStationInfoWindow&) = default;
    TStationInfoWindow* Clone() const override { return new TStationInfoWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

void RegisterProductionLineClasses();

// A background location "category/name.ext": the category is its first path
// component, the template name its last one without the extension.
struct BackgroundLocation {
    CStr255_AC category;
    CStr255_AC name;
};
BackgroundLocation SplitBackgroundLocation(const QString& location);

