#pragma once
// The white-balance window: the operator picks an image file, sees it fitted
// into the window and marks a sampling area with the one rectangle of a
// layout view laid exactly over the picture.
//
// TWhiteBalanceWindow fills its screen; its 'test' control takes the
// rectangle and the scaled picture (nothing is computed from them yet); its
// button 'ok  ' closes it. TChooseImageView ('vw01') asks for the file as it
// is set up and shows it, scaled once at its first drawing (a later resize
// keeps that copy). TWhiteBalanceView ('layo') holds the rectangle, made at
// (150, 150)-(350, 350) of the view.
//
// No command opens the window; it is built from a view resource by class
// name. Main thread only.

#include "foundation/WindowBases.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TLayoutView.h"

class TMyObject;

inline constexpr IDType kChooseImageViewID = MakeOSType("vw01");
inline constexpr IDType kWhiteBalanceViewID = MakeOSType("layo");
inline constexpr IDType kWhiteBalanceTestID = MakeOSType("test");
inline constexpr IDType kWhiteBalanceDoneID = MakeOSType("ok  ");
// The prompt of the choose-file dialog (list 4112).
inline constexpr short kChooseImagePrompt = 1;

class TChooseImageView : public TOffscreenPicture {
public:
    TChooseImageView() = default;
    // The copy reads nothing and holds no image of its own.
    TChooseImageView(const TChooseImageView& other);
    // Disposes of the chosen image.
    ~TChooseImageView() override;
    TChooseImageView* Clone() const override { return new TChooseImageView(*this); }

    // Asks for the file and reads it; a cancelled dialog leaves the view empty.
    void DoPostCreate(TDocument* itsDocument) override;
    // The scaled copy, made (and 'layo' laid over it) at the first drawing.
    void Draw(const CLongRect_AC& area) override;
    // true: the chosen image; false: the scaled copy.
    GWorldPtr GetOffscreen(bool chosen) const { return chosen ? fChosenImage : fOffscreen; }
    // Where the scaled copy is drawn (local coordinates); empty before.
    CLongRect_AC GetPictureRect() const { return fPictureRect; }

private:
    void MakeScaledCopy();

    GWorldPtr fChosenImage { nullptr };
    CLongRect_AC fPictureRect;
};

class TWhiteBalanceView : public TLayoutView {
public:
    TWhiteBalanceView() = default;
    TWhiteBalanceView(const TWhiteBalanceView& other);
    ~TWhiteBalanceView() override = default;
    TWhiteBalanceView* Clone() const override { return new TWhiteBalanceView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    TMyObject* GetMyObject() const { return fMyObject; }

private:
    TMyObject* fMyObject { nullptr }; // the layout's object list owns it
};

class TWhiteBalanceWindow : public TResizeToScreenWindow {
public:
    TWhiteBalanceWindow() = default;
    TWhiteBalanceWindow(const TWhiteBalanceWindow&) = default;
    ~TWhiteBalanceWindow() override = default;
    TWhiteBalanceWindow* Clone() const override { return new TWhiteBalanceWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

void RegisterWhiteBalanceClasses();
