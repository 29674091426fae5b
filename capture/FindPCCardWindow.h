#pragma once
// Finding the memory card or card reader a sitting's pictures come from:
// the mounted USB drives (one is taken at once, several are offered in
// window 2151), else a waiting window that watches for the card to be
// mounted (view 1158 with the new search, view 1292 with the old one, which
// looks for a new volume of the card volume name of the start-sitting
// preferences). The hot-folder handler's FindCamera turns the answer into
// its hot folder. Main thread only.

#include "capture/FindFlashCardWindow.h"

inline constexpr short kFindPCCardWindowID = 1158;
inline constexpr short kFindPCCardOldWindowID = 1292;
inline constexpr short kUSBDriveChoiceWindowID = 2151;
// The prompt of the folder dialog that chooses the card's folder.
inline constexpr short kChooseCardFolderPrompt = 22;

// 3: the card's volume is in gPCCardVRefNum; 1: the operator wants to
// choose a folder; 2: cancelled.
short myNewCheckForPCCard();

// The waiting window of the card search: 'pbar' runs, 'volu' shows the card
// volume name; on its idle calls (every 10 ticks) it ends with 'foun' once
// the card is mounted (with the new search: exactly one USB drive is
// mounted; with the old one: a new volume of the card volume name). Its
// 'ok  ' button shows as TCardWindow says.
class TFindPCCardWindow : public TCardWindow {
public:
    TFindPCCardWindow() = default;
    TFindPCCardWindow(const TFindPCCardWindow&) = default;
    TFindPCCardWindow* Clone() const override { return new TFindPCCardWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    bool DoIdle(IdlePhase phase) override;
};

extern const char* const ClassName_TFindPCCardWindow;
TView* _DefaultConstructor_TFindPCCardWindow();
