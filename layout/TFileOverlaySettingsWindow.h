#pragma once
// The settings windows of the overlays that show a graphic of the graphics
// folder, and of the group photo.
//
// TOverlayGraphicWindow<Overlay> is what the file overlay's window (view
// resource 1122, 'fovl') and the transparent overlay's window (1136, 'tran')
// share: the chosen graphic and its category (the name of the folder that
// holds it) in the static texts 'file' and 'fold', the check boxes 'usec'
// and 'stat', the kind in the cluster 'clus' (radio 'mod0' + kind), the
// optional 'notp', and the buttons 'slfi' (choose the graphic; a valid
// choice is applied at once), 'appl' (Apply) and 'rvrt' (does nothing).
// Apply writes the flags and the kind; a new graphic (or one the object has
// not loaded) is given to the object, loaded and the object's box refitted
// by the window's own ReplaceGraphic.
//
// TGroupPhotoSettingsWindow (1133, 'grou'): the popup 'numb' picks the group
// photo number n, which points the object at "Group Photo n" of "GROUP PHOTO
// FILES"; opening the window already applies the number it shows.

#include "layout/TSettingsWindow.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

class TFileOverlayObject;
class TGroupPhotoObject;
class TTransparentOverlayObject;

// Shows `graphic`'s name in 'file' of `window` and the name of the folder
// holding it in 'fold'; answers that folder name. Nothing (the category
// unchanged) for no graphic (volume -999).
void ShowChosenGraphic(TWindow* window, const FSSpec& graphic, TemplatePascalStr<32>& category);

template <class Overlay>
class TOverlayGraphicWindow : public TSettingsWindow {
public:
    static constexpr IDType kChooseButton = MakeOSType("slfi");

    TOverlayGraphicWindow() = default;
    TOverlayGraphicWindow(const TOverlayGraphicWindow&) = default;

    // Binds the window (the object is not owned) and shows its settings.
    void SetOverlayObject(Overlay* object);
    // 'usec' from the working flag; the chosen graphic's name and category.
    void SetSettings();
    // The choose-file dialog in the graphics folder (its " cache" files
    // hidden while it is up). A file in a category folder becomes the chosen
    // graphic and is applied at once: true. Cancelled or refused: false.
    bool SelectOverlayFile();
    void Apply();
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    const FSSpec& GetChosenFile() const { return fChosenFile; }
    Overlay* GetOverlayObject() const { return fOverlayObject; }

protected:
    // Step 2 of Apply: the chosen graphic into the object when it differs
    // from the object's or the object has not loaded its graphic.
    virtual void ReplaceGraphic() = 0;
    // The object's bounds in the owner view's coordinates, and back.
    CLongRect_AC ViewBounds() const;
    void SetBoundsFromView(CLongRect_AC viewRect);

    FSSpec fChosenFile { -999, -999, {} };
    TemplatePascalStr<32> fChosenCategory;
    Overlay* fOverlayObject { nullptr };
    bool fUseCurrentCategory { false };
    bool fStatFlag { false };
    short fOverlayKind { 1 };
};

class TFileOverlaySettingsWindow : public TOverlayGraphicWindow<TFileOverlayObject> {
public:
    static constexpr short kViewID = 1122;

    TFileOverlaySettingsWindow() = default;
    TFileOverlaySettingsWindow(const TFileOverlaySettingsWindow&) = default;
    TFileOverlaySettingsWindow* Clone() const override { return new TFileOverlaySettingsWindow(*this); }

    void SetFileOverlayObject(TFileOverlayObject* object) { SetOverlayObject(object); }

protected:
    // Loads the cached graphic; the box keeps its top-left corner and takes
    // the graphic's proportions, fitted into the old box (enlarged too).
    void ReplaceGraphic() override;
};

class TGroupPhotoSettingsWindow : public TSettingsWindow {
public:
    static constexpr short kViewID = 1133;

    TGroupPhotoSettingsWindow() = default;
    TGroupPhotoSettingsWindow(const TGroupPhotoSettingsWindow&) = default;
    TGroupPhotoSettingsWindow* Clone() const override { return new TGroupPhotoSettingsWindow(*this); }

    // Binds the window, selects the number the object's file names ("Group
    // Photo 12" gives item 12, any other name item 1) and applies it.
    void SetGroupPhotoObject(TGroupPhotoObject* object);
    void SetSettings();
    // "Group Photo <item>" of "GROUP PHOTO FILES" into the object, with the
    // number; 'notp' when the window has it.
    void Apply();
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    const FSSpec& GetChosenFile() const { return fChosenFile; }

private:
    FSSpec fChosenFile { -999, -999, {} };
    TemplatePascalStr<32> fChosenCategory;
    TGroupPhotoObject* fGroupPhotoObject { nullptr };
};
