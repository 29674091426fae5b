#pragma once
// Waiting for a flash card (or USB stick) to write output to: a card of the
// wanted kind that is already mounted is offered first; otherwise, or when
// the operator wants another card, the waiting window (view 2150) watches
// for one to be mounted.

#include "foundation/RemovableVolumes.h"

#include "framework/Window.h"

inline constexpr short kFindFlashCardWindowID = 2150;
inline constexpr short kFlashCardFoundAlert = 1082;

// 3: use the card in `vRefNum`, named `name`; 1: the operator pressed the
// hidden OK button; 2: cancelled.
short myCheckForFlashCard(volumeType kind, unsigned char (&name)[256], short* vRefNum);

// The window of a view resource; null (logged) when it cannot be made.
TWindow* makeWindowOfView(short viewID);

// The status window shown while a camera handler looks for a body (view
// 1191, its 'text' showing item 11 of string list 4109), opened, brought to
// the front and drawn; null when it cannot be made. The caller closes it.
inline constexpr short kCameraSearchWindowID = 1191;
inline constexpr short kCameraSearchStringList = 4109;
inline constexpr short kCameraSearchStringIndex = 11;
TWindow* OpenCameraSearchWindow();

// The modal windows of the card searches: a button ends the window with
// its identifier. The waiting windows among them ask for idle calls while
// they are open; destroying one stops them first.
class TCardWindow : public TWindow {
public:
    TCardWindow();
    TCardWindow(const TCardWindow&) = default;
    ~TCardWindow() override;
    TCardWindow* Clone() const override { return new TCardWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

protected:
    // The hidden 'ok  ' button shows only while Command and Control are held
    // without Shift and Option.
    void ShowOKButtonForModifiers();
    // A card was found: the window ends with 'foun', is redrawn and wants no
    // more idle calls.
    void EndWithCardFound();
};

// The waiting window: its progress bar 'prog' runs while it asks for idle
// calls every 10 ticks, and it ends with 'foun' once a card is mounted: a
// volume of the searched kind, or, with the flash-card preferences' debug
// method, any volume beyond those counted when it opened (the removable
// ones are unmounted first). Its 'ok  ' button shows as TCardWindow says.
class TFindFlashCardWindow : public TCardWindow {
public:
    TFindFlashCardWindow() = default;
    TFindFlashCardWindow(const TFindFlashCardWindow&) = default;
    TFindFlashCardWindow* Clone() const override { return new TFindFlashCardWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    bool DoIdle(IdlePhase phase) override;

    void SetSearchVolumeType(volumeType kind) { fVolumeType = kind; }
    const CStr255_AC& GetVolumeName() const { return fVolumeName; }
    short GetFoundVolume() const { return fVRefNum; }

private:
    CStr255_AC fVolumeName;
    short fVRefNum { -99 };
    volumeType fVolumeType { kRemovableMassStorageType };
};

extern const char* const ClassName_TCardWindow;
TView* _DefaultConstructor_TCardWindow();
extern const char* const ClassName_TFindFlashCardWindow;
TView* _DefaultConstructor_TFindFlashCardWindow();
