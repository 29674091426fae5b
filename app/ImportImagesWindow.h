#pragma once
// The import window (view resource 1125) of the utilities window: the image
// files of a folder the operator chooses (a memory card's, say) are copied
// into a sitting folder of the main images folder, named in the window
// (the date-time name of a new sitting folder to begin with). Nothing is
// replaced: a picture of the same name already in that folder stays and is
// named as not imported. The operator is told what was imported and what
// was not, and why. Main thread only.

#include "framework/Window.h"

#include <string>

inline constexpr short kImportWindowViewResource = 1125;

class TImportImagesWindow : public TWindow {
public:
    TImportImagesWindow();
    TImportImagesWindow(const TImportImagesWindow&) = default;
    TImportImagesWindow* Clone() const override { return new TImportImagesWindow(*this); }

    // Offers the date-time name of a new sitting folder.
    void DoPostCreate(TDocument* itsDocument) override;
    // 'chos' chooses the folder to import from; 'ok  ' imports and ends the
    // window once something was tried (a missing folder, name or image says
    // so and keeps it open); 'canc' ends it.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The folder to import from (a POSIX path); shown in 'srce'.
    void SetSource(const std::string& folder);
    const std::string& GetSource() const { return fSource; }

private:
    void ChooseSource();
    // False when nothing was tried (the operator was told why).
    bool Import();

    std::string fSource;
};
