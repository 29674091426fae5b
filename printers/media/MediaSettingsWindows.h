#pragma once
// The media windows of the dye-sublimation printers: one small modal window
// per model in which the operator edits the media record of one canvas (the
// switch, the media, the cut and the model's options). Each open function
// builds its model's view resource, shows the entry, poses the window and
// writes the controls back into the entry only when it was closed with OK.
// Main thread only.

#include "printers/MediaPrefs.h"

#include "framework/Window.h"

// ---- Open functions (one entry of the model's media set) -----------------------
void goToUPDR1000PrefSettingsWindow(tMediaTypePref* pref);            // 21, view 1800
void goToMitsubishiPrefSettingsWindow(tMitsubishiMediaPref* pref);    // 23, view 1801
void goToKodak6800MediaPrefSettingsWindow(tMediaTypePref* pref);      // 24, view 1802
void goToKodak8500MediaPrefSettingsWindow(tMediaTypePref* pref);      // 29, view 1804
void goToUPDR150PrefSettingsWindow(tMediaTypePref* pref);             // 9, view 1805
void goToMitsubishi9000MediaSettingsWindow(tMediaTypePref* pref);     // 11 and 31, view 1806
void goToCHCS1245MediaPrefSettingsWindow(tMediaTypePref* pref);       // 15, view 1807
void goToCHCS9045MediaPrefSettingsWindow(tMediaTypePref* pref);       // 16, view 1808
void goToMitsubishi3020MediaSettingsWindow(tMediaTypePref* pref);     // 32 and 36, view 1809
void goToNoritsuMediaPrefSettingsWindow(tMediaTypePref* pref);        // 30, view 1814
void goToKodak9810MediaPrefSettingsWindow(tMediaTypePref* pref);      // 33, view 1815
void goToUPCX1PrefSettingsWindow(tMediaTypePref* pref);               // 37, view 1816
void goToOlmecOP800MediaPrefSettingsWindow(tMediaTypePref* pref);     // 38, view 1817
void goToUPCR10LPrefSettingsWindow(tMediaTypePref* pref);             // 39, view 1818
void goToCHCS2145MediaPrefSettingsWindow(tMediaTypePref* pref);       // 40, view 1819
void goToSonyUPGR700PrefSettingsWindow(tMediaTypePref* pref);         // 41, view 1821
void goToUPDR200PrefSettingsWindow(tMediaTypePref* pref);             // 42, view 1822
void goToMitsubishi9800MediaSettingsWindow(tMediaTypePref* pref);     // 43, view 1823
void goToMitsubishi3800MediaSettingsWindow(tMediaTypePref* pref);     // 44, view 1824
void goToDNPDS80MediaSettingsWindow(tMediaTypePref* pref);            // 46, view 1824
void goToDNPDS820MediaSettingsWindow(tMediaTypePref* pref);           // 55, view 1824
void goToDNPDS40MediaSettingsWindow(tMediaTypePref* pref);            // 45, view 1826
void goToDNPDS620MediaSettingsWindow(tMediaTypePref* pref);           // 54, view 1826
void goToMitsubishiCPD70DWMediaSettingsWindow(tMediaTypePref* pref);  // 47, view 1827
void goToDNPDSRX1MediaSettingsWindow(tMediaTypePref* pref);           // 48, view 1828
void goToMitsubishiCPP60DWMediaSettingsWindow(tMediaTypePref* pref);  // 53, view 1829
void goToMitsubishiCPD80DMediaSettingsWindow(tMediaTypePref* pref);   // 56, view 1830
void goToMitsubishiCPD90DMediaSettingsWindow(tMediaTypePref* pref);   // 57, view 1831
void goToDNPQW410MediaSettingsWindow(tMediaTypePref* pref);           // 58, view 1832

// ---- Resources ------------------------------------------------------------------
inline constexpr short kMediaCutMenuForMedia2 = 1083;  // view 1824, media 2
inline constexpr short kMediaCutMenuOtherMedia = 1084; // view 1824, every other media
inline constexpr short kCPD70DWMediaMenu = 1092;
inline constexpr short kBuiltCutSizeMenu = 1098;       // views 1830-1832, built in code
inline constexpr short kCPD80DMediaMenu = 1150;
inline constexpr short kCPD90DMediaMenu = 1151;
inline constexpr short kQW410MediaMenu = 1152;
inline constexpr short kDNPCutMenuBase = 2048;         // + media: the DNP cut menus

// The cut menu of view 1824 for a media item: one menu per media.
short MediaCutMenuFor3800(short mediaType);

// ---- Window classes ---------------------------------------------------------------
// The plain media windows (the views without a class of their own): OK and
// Cancel end the modal pose.
class TMediaSettingsWindow : public TWindow {
public:
    TMediaSettingsWindow() = default;
    TMediaSettingsWindow(const TMediaSettingsWindow&) = default;
    ~TMediaSettingsWindow() override = default;
    TMediaSettingsWindow* Clone() const override { return new TMediaSettingsWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// View 1824 (Mitsubishi 3800, DNP DS80, DS820): the cut menu follows the media.
class TMitsubishi3800MediaSettingsWindow : public TWindow {
public:
    TMitsubishi3800MediaSettingsWindow() = default;
    TMitsubishi3800MediaSettingsWindow(const TMitsubishi3800MediaSettingsWindow&) = default;
    ~TMitsubishi3800MediaSettingsWindow() override = default;
    TMitsubishi3800MediaSettingsWindow* Clone() const override { return new TMitsubishi3800MediaSettingsWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetMediaPtr(tMediaTypePref* pref) { fMedia = pref; }

private:
    tMediaTypePref* fMedia { nullptr };
};

// Views 1826 and 1828 (DNP DS40, DS620, DS-RX1): cut menu 2048 + media.
class TDNPDS40MediaSettingsWindow : public TWindow {
public:
    TDNPDS40MediaSettingsWindow() = default;
    TDNPDS40MediaSettingsWindow(const TDNPDS40MediaSettingsWindow&) = default;
    ~TDNPDS40MediaSettingsWindow() override = default;
    TDNPDS40MediaSettingsWindow* Clone() const override { return new TDNPDS40MediaSettingsWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Views 1830-1832: the cut sizes of the media, built into menu 1098.
class TBuiltCutMediaWindow : public TWindow {
public:
    TBuiltCutMediaWindow() = default;
    TBuiltCutMediaWindow(const TBuiltCutMediaWindow&) = default;
    ~TBuiltCutMediaWindow() override = default;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetMediaPtr(tMediaTypePref* pref) { fMedia = pref; }
    // Empties menu 1098 and appends the cut sizes of `media`.
    void SetupForMediaType(short media);

protected:
    // The cut sizes of a media, in menu order (none for an unknown media).
    virtual const char* const* CutSizes(short media, int& count) const = 0;

private:
    tMediaTypePref* fMedia { nullptr };
};

class TMitsuCPD80DMediaWindow : public TBuiltCutMediaWindow {
public:
    TMitsuCPD80DMediaWindow() = default;
    TMitsuCPD80DMediaWindow(const TMitsuCPD80DMediaWindow&) = default;
    ~TMitsuCPD80DMediaWindow() override = default;
    TMitsuCPD80DMediaWindow* Clone() const override { return new TMitsuCPD80DMediaWindow(*this); }

protected:
    const char* const* CutSizes(short media, int& count) const override;
};

class TMitsuCPD90DMediaWindow : public TBuiltCutMediaWindow {
public:
    TMitsuCPD90DMediaWindow() = default;
    TMitsuCPD90DMediaWindow(const TMitsuCPD90DMediaWindow&) = default;
    ~TMitsuCPD90DMediaWindow() override = default;
    TMitsuCPD90DMediaWindow* Clone() const override { return new TMitsuCPD90DMediaWindow(*this); }

protected:
    const char* const* CutSizes(short media, int& count) const override;
};

class TDNPQW410MediaWindow : public TBuiltCutMediaWindow {
public:
    TDNPQW410MediaWindow() = default;
    TDNPQW410MediaWindow(const TDNPQW410MediaWindow&) = default;
    ~TDNPQW410MediaWindow() override = default;
    TDNPQW410MediaWindow* Clone() const override { return new TDNPQW410MediaWindow(*this); }

protected:
    const char* const* CutSizes(short media, int& count) const override;
};

// View 1801 (Mitsubishi 8000 series): one cut popup per media, shown at
// (17, 61) for its media; dimmed while the cut switch is off.
class TMitsuMediaWindow : public TWindow {
public:
    TMitsuMediaWindow() = default;
    TMitsuMediaWindow(const TMitsuMediaWindow&) = default;
    ~TMitsuMediaWindow() override = default;
    TMitsuMediaWindow* Clone() const override { return new TMitsuMediaWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Dims the four cut popups exactly when the cut switch is off.
    void DimCutPopups();
};

// Registers the window classes above by name.
void RegisterMediaSettingsWindowClasses();
