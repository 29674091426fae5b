#pragma once
// The click-balance window of a Kodak raw picture (view 2125): a preview
// developed at resolution 2 that the operator adjusts (white balance by
// illuminant, click, custom, automatic or Kelvin temperature; exposure;
// look; sharpness; noise reduction; colour balance; tone levels) and that
// is developed again after each change. Four small modal windows refine the
// noise reduction (2126, 2128 'nora'), the sharpening (2127), the colour
// balance (2129) and the tone levels (2157). Main thread only.

#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

inline constexpr short kClickBalanceView = 2125;
inline constexpr short kNoiseStrengthView = 2126;
inline constexpr short kSharpeningView = 2127;
inline constexpr short kNoiseRadiusView = 2128;
inline constexpr short kFineBalanceView = 2129;
inline constexpr short kToneLevelsView = 2157;
inline constexpr short kIlluminantMenu = 1025;
inline constexpr short kLookMenu = 2022;
inline constexpr short kNoiseModeMenu = 2037;
inline constexpr short kStoreKodakDefaultsAlert = 1065;

// Opens window 2125 for `file`, lets the operator work in it and answers the
// command that dismissed it ('done', 'all ', 'mrkd'; another identifier when
// it was closed otherwise). 'done' saves the picture's settings into it,
// 'all ' and 'mrkd' copy them to all or to the marked raw pictures of the
// sitting. The raw picture is released before the answer.
long RunClickBalance(TBaseKodakProCameraHandler& handler, const FSSpec& file);

class TClickBalanceView : public TView {
public:
    TClickBalanceView() = default;
    TClickBalanceView(const TClickBalanceView& other);
    ~TClickBalanceView() override;
    TClickBalanceView* Clone() const override { return new TClickBalanceView(*this); }

    void Draw(const CLongRect_AC& area) override;
    // A click chooses 'clck' and balances on the sample around the point.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // Shows the colour, position and picture position under the mouse.
    short GetCursorID() const override;

    // Fills the window for `file`, developed by `handler`.
    void SetHandler(TBaseKodakProCameraHandler* handler, const FSSpec& file);
    void SetSettings();
    void SetColorBalanceSettings();
    void SetKelvinSliders(short preset);
    void SetDefaults();
    void LoadDefaults();
    // Develops the picture again with its current settings and redraws.
    void ReloadImage();
    // 'prst', 'clck', 'cstm' or 'auto': the balance mode of the picture.
    void DoBalanceChange(IDType choice);
    // The point of a view of `viewSize` (h width, v height) in the unturned
    // picture, for a picture turned by `rotation` degrees.
    static CPoint_AC ConvertMousePoint(CPoint_AC where, CPoint_AC viewSize, float rotation);
    CPoint_AC ConvertMousePoint(CPoint_AC where) const;

    TBaseKodakProCameraHandler* GetHandler() const { return fHandler; }
    bool GetKelvinEnabled() const { return fKelvinEnabled; }
    GWorldPtr GetImage() const { return fImage; }
    tMetaData& GetMetaDataRecord() { return fMetaData; }
    // The sharpness of an item of 'shrp' (1 → 0, 2 → 33, 3 → 66, 4 → 100, other → 0).
    static long SharpnessOfItem(short item);

private:
    void KeepImage(GWorldPtr image);
    float EntryRotation() const;

    GWorldPtr fImage { nullptr };
    TBaseKodakProCameraHandler* fHandler { nullptr };
    short fImageIndex { 0 };
    tMetaData fMetaData {};
    bool fKelvinEnabled { false };
};

class TClickBalanceWindow : public TWindow {
public:
    TClickBalanceWindow() = default;
    TClickBalanceWindow(const TClickBalanceWindow&) = default;
    TClickBalanceWindow* Clone() const override { return new TClickBalanceWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The exposure slider: while its thumb is dragged the value shows in 'evnm';
// the exposure itself changes when the mouse is released.
class TLiveSlider : public TSlider {
public:
    TLiveSlider() = default;
    TLiveSlider(const TLiveSlider&) = default;
    TLiveSlider* Clone() const override { return new TLiveSlider(*this); }
    void DoControlAction(short part);
};

class TNoiseThresholdWindow : public TWindow {
public:
    TNoiseThresholdWindow() = default;
    TNoiseThresholdWindow(const TNoiseThresholdWindow&) = default;
    TNoiseThresholdWindow* Clone() const override { return new TNoiseThresholdWindow(*this); }
    void SetHandler(TBaseKodakProCameraHandler* handler) { fHandler = handler; }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    TBaseKodakProCameraHandler* fHandler { nullptr };
};

class TSharpeningWindow : public TWindow {
public:
    TSharpeningWindow() = default;
    TSharpeningWindow(const TSharpeningWindow&) = default;
    TSharpeningWindow* Clone() const override { return new TSharpeningWindow(*this); }
    void SetHandler(TBaseKodakProCameraHandler* handler) { fHandler = handler; }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    TBaseKodakProCameraHandler* fHandler { nullptr };
};

class TFineBalanceWindow : public TWindow {
public:
    TFineBalanceWindow() = default;
    TFineBalanceWindow(const TFineBalanceWindow&) = default;
    TFineBalanceWindow* Clone() const override { return new TFineBalanceWindow(*this); }
    void SetHandler(TBaseKodakProCameraHandler* handler, TClickBalanceView* view);
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    TBaseKodakProCameraHandler* fHandler { nullptr };
    TClickBalanceView* fView { nullptr };
};

class TToneSliderWindow : public TWindow {
public:
    TToneSliderWindow() = default;
    TToneSliderWindow(const TToneSliderWindow&) = default;
    TToneSliderWindow* Clone() const override { return new TToneSliderWindow(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
    void SetHandler(TBaseKodakProCameraHandler* handler, TClickBalanceView* view);
    void SetSliders();
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    TBaseKodakProCameraHandler* fHandler { nullptr };
    float fGap { 0 };
    float fLimits[3] {};
    TClickBalanceView* fView { nullptr };
};

extern const char* const ClassName_TClickBalanceWindow;
extern const char* const ClassName_TClickBalanceView;
extern const char* const ClassName_TLiveSlider;
extern const char* const ClassName_TNoiseThresholdWindow;
extern const char* const ClassName_TSharpeningWindow;
extern const char* const ClassName_TFineBalanceWindow;
extern const char* const ClassName_TToneSliderWindow;
TView* _DefaultConstructor_TClickBalanceWindow();
TView* _DefaultConstructor_TClickBalanceView();
TView* _DefaultConstructor_TLiveSlider();
TView* _DefaultConstructor_TNoiseThresholdWindow();
TView* _DefaultConstructor_TSharpeningWindow();
TView* _DefaultConstructor_TFineBalanceWindow();
TView* _DefaultConstructor_TToneSliderWindow();
