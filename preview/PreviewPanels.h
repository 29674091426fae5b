#pragma once
// The panels of the preview window group (view 1042) and of the preview
// images group (view 1067) in the preferences window.
//
// The preview window panel writes every control into the group when it
// closes; the cropping-mark window (view 1215), the drag-and-drop settings
// window (view 1248) and the crop frame colour ('clor') write into the group
// as soon as they are confirmed. Choosing the drag-and-drop page (item 3) in
// 'mode' takes package printing (item 2 of 'ptmd', menu 2020) away.
//
// The preview images panel shows, of the texts 'txt1' to 'txt4', only the
// one that describes the choice of 'pich'; the others are moved out of the
// panel's sight. 'butb' shows the panel of the prompt-for-images group.

#include "prefs/PreviewImagePrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/PreferencePanel.h"

#include "base/Geometry.h"

inline constexpr short kPrintingModeMenu = 2020;
inline constexpr short kDragAndDropWindowID = 1248;

class TPreviewWindowPrefs : public TPreferencesView {
public:
    TPreviewWindowPrefs() = default;
    TPreviewWindowPrefs(const TPreviewWindowPrefs&) = default;
    ~TPreviewWindowPrefs() override;
    TPreviewWindowPrefs* Clone() const override { return new TPreviewWindowPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tPreviewPrefStruct& prefs);
    // The cropping-mark window on the group's cropping settings.
    void ChangeCropping();
    // The drag-and-drop settings window on the group's four switches.
    void GotoDragAndDropSettings();

private:
    tPreviewPrefStruct fSaved {};
};

class TPreviewImagePrefs : public TPreferencesView {
public:
    TPreviewImagePrefs() = default;
    TPreviewImagePrefs(const TPreviewImagePrefs&) = default;
    ~TPreviewImagePrefs() override;
    TPreviewImagePrefs* Clone() const override { return new TPreviewImagePrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tPreviewImagePrefStruct& prefs);

private:
    tPreviewImagePrefStruct fSaved {};
    CLongPoint_AC fTextHome;
};

void RegisterPreviewPanelClasses();
