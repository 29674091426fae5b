// The media windows of the dye-sublimation printers: every open function on
// a copy of an entry of its model's set, answered by a modal responder that
// works the controls as the operator would.

#include "printers/media/MediaSettingsWindows.h"

#include "app/ViewClassRegistration.h"
#include "printers/MediaPrefs.h"

#include "support/TestEnvironment.h"
#include "support/FrameworkResponders.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Packs four characters into a 32-bit ID with the first in the highest byte: "turn" becomes
// 0x7475726E. The text must have at least four characters, so short IDs carry trailing spaces, as
// in "ok  ". The casts to UInt8 keep a character above 0x7F from spreading its sign over the other
// bytes.
IDType Id(const char* text)
{
    return (IDType(UInt8(text[0])) << 24) | (IDType(UInt8(text[1])) << 16) | (IDType(UInt8(text[2])) << 8)
        | IDType(UInt8(text[3]));
}

// Returns null both when the view is missing and when it is some other kind of control.
TPopup* Popup(TWindow* window, const char* id)
{
    return dynamic_cast<TPopup*>(window->FindSubView(Id(id)));
}

// The operator chooses an item of a popup (through its widget).
void Choose(TWindow* window, const char* id, short item)
{
    TPopup* popup = Popup(window, id);
    ASSERT_NE(popup, nullptr) << id;
    auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
    ASSERT_NE(combo, nullptr) << id;
    // Popup items count from 1 and combo box entries from 0, hence the minus one. Setting the
    // index in code does not send activated, which Qt sends only for a user's choice, so the next
    // line sends it for the window to react.
    combo->setCurrentIndex(item - 1);
    Q_EMIT combo->activated(item - 1);
}

// The operator clicks a check box or radio.
void Click(TWindow* window, const char* id)
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id)));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    // click() toggles the button and sends its signals as a mouse click would. A caller that needs
    // a definite state must therefore know or check the state before.
    button->click();
}

bool CheckBoxOn(TWindow* window, const char* id)
{
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(Id(id)));
    // A missing check box reads as off, the same as one that is not set.
    return box && box->IsOn();
}

std::vector<std::string> Items(TWindow* window, const char* id)
{
    std::vector<std::string> items;
    if (TPopup* popup = Popup(window, id)) {
        // Items count from 1, so the last one is included in the loop.
        for (short i = 1; i <= popup->GetNumberOfItems(); ++i) {
            CStr255_AC text;
            popup->GetItemText(i, text);
            items.push_back(text.ToUtf8());
        }
    }
    return items;
}

std::string CurrentText(TWindow* window, const char* id)
{
    TPopup* popup = Popup(window, id);
    if (!popup)
        return "(no popup)";
    CStr255_AC text;
    popup->GetItemText(popup->GetCurrentItem(), text);
    return text.ToUtf8();
}

// One open function: its window, title and the set it edits.
struct OpenCase {
    const char* name;
    void (*open)(tMediaTypePref*);
    tDefaultMediaTypePref* (*set)();
    const char* title; // set by the function, or null
};

// Pairs each open function with the getter of the set it edits. The Mitsubishi 8000 is not among
// them, because its window takes another record type; it has tests of its own below.
const OpenCase kOpenCases[] = {
    { "UP-DR100", goToUPDR1000PrefSettingsWindow, getMyUPDR100Prefs, nullptr },
    { "Kodak 6800", goToKodak6800MediaPrefSettingsWindow, getMyKodak6800MediaPrefs, nullptr },
    { "Kodak 8500", goToKodak8500MediaPrefSettingsWindow, getMyKodak8500MediaPrefs, "Kodak 8500 Media Options" },
    { "UP-DR150", goToUPDR150PrefSettingsWindow, getMyUPDR150Prefs, nullptr },
    { "Mitsubishi 9000", goToMitsubishi9000MediaSettingsWindow, getMyMitsubishi9000MediaPrefs, nullptr },
    { "CHC-S1245", goToCHCS1245MediaPrefSettingsWindow, getMyCHCS1245MediaPrefs, nullptr },
    { "CHC-S9045", goToCHCS9045MediaPrefSettingsWindow, getMyCHCS9045MediaPrefs, nullptr },
    { "Mitsubishi 3020", goToMitsubishi3020MediaSettingsWindow, getMyMitsubishi3020MediaPrefs, "Mitsubishi 3020 Media" },
    { "Noritsu", goToNoritsuMediaPrefSettingsWindow, getMyNoritsuMediaPrefs, nullptr },
    { "Kodak 9810", goToKodak9810MediaPrefSettingsWindow, getMyKodak9810MediaPrefs, "Kodak 9810 Media Options" },
    { "UP-CX1", goToUPCX1PrefSettingsWindow, getMyUPCX1Prefs, nullptr },
    { "Olmec OP800", goToOlmecOP800MediaPrefSettingsWindow, getMyOlmecOP800MediaPrefs, nullptr },
    { "UP-CR10L", goToUPCR10LPrefSettingsWindow, getMyUPCR10LPrefs, nullptr },
    { "CHC-S2145", goToCHCS2145MediaPrefSettingsWindow, getMyCHCS2145MediaPrefs, nullptr },
    { "UP-GR700", goToSonyUPGR700PrefSettingsWindow, getMyUPGR700MediaPrefs, nullptr },
    { "UP-DR200", goToUPDR200PrefSettingsWindow, getMyUPDR200Prefs, nullptr },
    { "Mitsubishi 9800", goToMitsubishi9800MediaSettingsWindow, getMyMitsubishi9800MediaPrefs, nullptr },
    { "Mitsubishi 3800", goToMitsubishi3800MediaSettingsWindow, getMyMitsubishi3800MediaPrefs, nullptr },
    { "DNP DS80", goToDNPDS80MediaSettingsWindow, getMyDNPDS80MediaPrefs, "DNP DS-80 Media" },
    { "DNP DS820", goToDNPDS820MediaSettingsWindow, getMyDNPDS820MediaPrefs, "DNP DS-820 Media" },
    { "DNP DS40", goToDNPDS40MediaSettingsWindow, getMyDNPDS40MediaPrefs, nullptr },
    { "DNP DS620", goToDNPDS620MediaSettingsWindow, getMyDNPDS620MediaPrefs, "DNP DS-620 Media" },
    { "CP-D70DW", goToMitsubishiCPD70DWMediaSettingsWindow, getMyMitsubishiCPD70DWMediaPrefs, nullptr },
    { "DNP DS-RX1", goToDNPDSRX1MediaSettingsWindow, getMyDNPDSRX1MediaPrefs, "DNP DS-RX1 Media" },
    { "CP-K60DW", goToMitsubishiCPP60DWMediaSettingsWindow, getMyMitsubishiCPK60DWMediaPrefs, nullptr },
    { "CP-D80D", goToMitsubishiCPD80DMediaSettingsWindow, getMyMitsubishiCPD80DMediaPrefs, nullptr },
    { "CP-D90D", goToMitsubishiCPD90DMediaSettingsWindow, getMyMitsubishiCPD90DMediaPrefs, nullptr },
    { "DNP QW410", goToDNPQW410MediaSettingsWindow, getMyDNPQW410MediaPrefs, nullptr },
};

// A copy of entry 7 of a set with every field and reserved byte set, so
// that any write shows.
tMediaTypePref PatternedEntry(tDefaultMediaTypePref* set)
{
    // Works on a copy, so the windows under test never write to the printer's own set.
    tMediaTypePref pref = set->entries[7];
    pref.turnOn = 0;
    pref.mediaType = 1;
    pref.cutInHalf = 1;
    pref.orientation = 1;
    pref.surfaceIndex = 2;
    pref.ribbonType = 2;
    pref.resizeMethod = 2;
    pref.printMode = 2;
    // The values start at 0xA0 and wrap to 0 at the 97th byte, so neighbouring reserved bytes
    // differ and a shifted or cleared reserve shows.
    for (std::size_t i = 0; i < sizeof pref.reserved; ++i)
        pref.reserved[i] = static_cast<UInt8>(0xA0 + i);
    return pref;
}

// Gives each test a Qt application, the test resources, the registered view classes and the menus,
// which the windows need before they can be built. Its modal responder stands in for the operator.
// The responder refers to this object, so TearDown removes it before the object is gone.
class MediaWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        LoadMenus();
    }

    void TearDown() override { SetModalResponder(nullptr); }

    // The next posed window: `act` works its controls, then it is answered
    // with `answer`. Records the window's title.
    void Respond(std::function<void(TWindow*)> act, const char* answer)
    {
        const IDType id = Id(answer);
        // The callback and the answer are captured by value, so both outlive this call. The
        // responder stays in place until it is replaced, and it answers each window posed in the
        // meantime. Tests may let their callbacks refer to local variables, because the window is
        // posed and answered while the open function runs.
        SetModalResponder([this, act, id](TWindow* window) -> IDType {
            ++posed;
            title = window->GetTitle().ToUtf8();
            if (act)
                act(window);
            // The returned ID counts as the control that closed the window, so "ok  " stores and
            // "canc" does not.
            return id;
        });
    }

    int posed { 0 };
    std::string title;
};

// Opens each window twice. The first time the controls are changed and the window is cancelled,
// and the entry must stay equal byte for byte. The second time it is accepted, and only then may
// the switch and media arrive in the entry, with the reserve and the orientation as before.
TEST_F(MediaWindows, CancelLeavesTheEntryAndOkStoresTheSwitchAndMedia)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        const tMediaTypePref original = PatternedEntry(c.set());

        tMediaTypePref pref = original;
        // Set back for each model, so that the check for exactly one posed window holds in every
        // round of the loop.
        posed = 0;
        Respond([](TWindow* window) {
            Click(window, "turn");
            Choose(window, "type", 2);
        }, "canc");
        c.open(&pref);
        EXPECT_EQ(posed, 1);
        EXPECT_EQ(std::memcmp(&pref, &original, sizeof pref), 0);
        if (c.title) {
            EXPECT_EQ(title, c.title);
        }

        Respond([](TWindow* window) {
            // A click toggles, so the box is clicked only if it is still off; otherwise this would
            // switch it off again.
            if (!CheckBoxOn(window, "turn"))
                Click(window, "turn");
            Choose(window, "type", 2);
        }, "ok  ");
        c.open(&pref);
        EXPECT_EQ(pref.turnOn, 1);
        EXPECT_EQ(pref.mediaType, 2);
        EXPECT_EQ(std::memcmp(pref.reserved, original.reserved, sizeof pref.reserved), 0);
        EXPECT_EQ(pref.orientation, original.orientation);
    }
}

TEST_F(MediaWindows, TheDS620TakesTheFirstMediaForNoneEvenWhenCancelled)
{
    tMediaTypePref pref = PatternedEntry(getMyDNPDS620MediaPrefs());
    pref.mediaType = 0;
    tMediaTypePref expected = pref;
    expected.mediaType = 1;
    // No control is touched and the window is cancelled, so the change from media 0 to 1 must come
    // from opening it.
    Respond(nullptr, "canc");
    goToDNPDS620MediaSettingsWindow(&pref);
    EXPECT_EQ(std::memcmp(&pref, &expected, sizeof pref), 0);

    // Any other model keeps its 0.
    tMediaTypePref ds40 = PatternedEntry(getMyDNPDS40MediaPrefs());
    ds40.mediaType = 0;
    const tMediaTypePref ds40Before = ds40;
    // The responder set for the DS620 is still in place and cancels this window too.
    goToDNPDS40MediaSettingsWindow(&ds40);
    EXPECT_EQ(std::memcmp(&ds40, &ds40Before, sizeof ds40), 0);
}

TEST_F(MediaWindows, TheMitsubishi8000WindowCancelsAndStoresAllSevenValues)
{
    tMitsubishiMediaPref pref = getMyMitsubishiPrefs()->entries[3];
    pref.turnOn = 0;
    pref.mediaType = 2;
    pref.cutInHalf = 0;
    pref.cutX = 1;
    pref.cutL = 2;
    pref.cutM = 3;
    pref.cutW = 1;
    // A marker in a number the window has no control for; it must still be there after the values
    // are stored.
    pref.reserved16[1] = 0x1234;
    for (std::size_t i = 0; i < sizeof pref.reserved; ++i)
        pref.reserved[i] = static_cast<UInt8>(i);
    const tMitsubishiMediaPref original = pref;

    Respond([](TWindow* window) {
        Click(window, "turn");
        Choose(window, "type", 4);
    }, "canc");
    goToMitsubishiPrefSettingsWindow(&pref);
    EXPECT_EQ(std::memcmp(&pref, &original, sizeof pref), 0);

    // The cancelled run left the entry unchanged, so the switch and the cut box both start at off
    // again and one click turns each of them on.
    Respond([](TWindow* window) {
        Click(window, "turn");
        Click(window, "cuth");
        Choose(window, "type", 3);
        Choose(window, "cutX", 2);
        Choose(window, "cutL", 3);
        Choose(window, "cutM", 1);
        Choose(window, "cutW", 3);
    }, "ok  ");
    goToMitsubishiPrefSettingsWindow(&pref);
    EXPECT_EQ(pref.turnOn, 1);
    EXPECT_EQ(pref.mediaType, 3);
    EXPECT_EQ(pref.cutInHalf, 1);
    EXPECT_EQ(pref.cutX, 2);
    EXPECT_EQ(pref.cutL, 3);
    EXPECT_EQ(pref.cutM, 1);
    EXPECT_EQ(pref.cutW, 3);
    EXPECT_EQ(pref.reserved16[1], 0x1234);
    EXPECT_EQ(std::memcmp(pref.reserved, original.reserved, sizeof pref.reserved), 0);
}

// The window keeps one popup for each cut and shows the one for the media at 17, 61, while the
// others are parked at 300, 300. Media 1 shows none, media 2 the X cut and media 3 the L cut.
// Dimming is separate from this and follows the cut switch for all four.
TEST_F(MediaWindows, TheMitsubishi8000CutPopupsFollowTheSwitchAndTheMedia)
{
    const char* const cuts[] = { "cutX", "cutL", "cutM", "cutW" };
    tMitsubishiMediaPref pref {};
    pref.mediaType = 2;
    pref.cutInHalf = 0;
    Respond([&](TWindow* window) {
        for (const char* id : cuts) {
            auto* popup = dynamic_cast<TControl*>(window->FindSubView(Id(id)));
            ASSERT_NE(popup, nullptr);
            // The entry has cutInHalf 0, so the popups must be dimmed from the start and not just
            // after a click.
            EXPECT_TRUE(popup->IsDimmed()) << id;
        }
        // Media 2 opens with the X cut shown.
        EXPECT_EQ(window->FindSubView(Id("cutX"))->GetFrame().left, 17);
        EXPECT_EQ(window->FindSubView(Id("cutX"))->GetFrame().top, 61);

        Click(window, "cuth");
        for (const char* id : cuts)
            EXPECT_FALSE(dynamic_cast<TControl*>(window->FindSubView(Id(id)))->IsDimmed()) << id;

        Choose(window, "type", 1);
        for (const char* id : cuts) {
            const CLongRect_AC frame = window->FindSubView(Id(id))->GetFrame();
            EXPECT_EQ(frame.left, 300) << id;
            EXPECT_EQ(frame.top, 300) << id;
        }
        Choose(window, "type", 3);
        for (const char* id : cuts) {
            const CLongRect_AC frame = window->FindSubView(Id(id))->GetFrame();
            // Media 3 moves cutL in and must also leave cutX, which was shown when the window
            // opened, parked with the rest.
            const bool shown = std::string(id) == "cutL";
            EXPECT_EQ(frame.left, shown ? 17 : 300) << id;
            EXPECT_EQ(frame.top, shown ? 61 : 300) << id;
        }
        Click(window, "cuth");
        for (const char* id : cuts)
            EXPECT_TRUE(dynamic_cast<TControl*>(window->FindSubView(Id(id)))->IsDimmed()) << id;
    }, "canc");
    goToMitsubishiPrefSettingsWindow(&pref);
    // The checks above run inside the responder, so if no window were posed they would be skipped
    // without notice. This line makes that a failure.
    EXPECT_EQ(posed, 1);
}

TEST_F(MediaWindows, ControlMapping)
{
    // A 'cut ' popup shows the stored cut plus one and stores its item less one.
    tMediaTypePref cx1 {};
    cx1.mediaType = 1;
    cx1.cutInHalf = 0;
    // Accepting without touching the popup must bring back the stored 0: it is shown as item 1 and
    // stored as 1 - 1.
    Respond([](TWindow* window) { EXPECT_EQ(Popup(window, "cut ")->GetCurrentItem(), 1); }, "ok  ");
    goToUPCX1PrefSettingsWindow(&cx1);
    EXPECT_EQ(cx1.cutInHalf, 0);
    Respond([](TWindow* window) { Choose(window, "cut ", 2); }, "ok  ");
    goToUPCX1PrefSettingsWindow(&cx1);
    // Item 2 was chosen, so the stored cut is 1.
    EXPECT_EQ(cx1.cutInHalf, 1);

    // 'cutm' stores its item as it stands.
    tMediaTypePref ds40 {};
    ds40.mediaType = 3;
    ds40.cutInHalf = 2;
    Respond([](TWindow* window) {
        // There is no offset for this popup, so a stored 2 shows item 2 and choosing item 3 stores
        // 3.
        EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 2);
        Choose(window, "cutm", 3);
    }, "ok  ");
    goToDNPDS40MediaSettingsWindow(&ds40);
    EXPECT_EQ(ds40.cutInHalf, 3);

    // Noritsu orientation: 1 is landscape, anything else portrait; portrait stores 2.
    struct { SInt16 stored; const char* shown; } orientations[] = { { 1, "land" }, { 2, "port" }, { 7, "port" } };
    for (const auto& o : orientations) {
        tMediaTypePref noritsu {};
        noritsu.mediaType = 1;
        noritsu.orientation = o.stored;
        // Collects the IDs of the radios that are on. If both were on the text would be
        // "landport", and if neither was it would be empty, so one comparison also checks that
        // exactly one is set.
        std::string on;
        Respond([&on](TWindow* window) {
            for (const char* id : { "land", "port" })
                if (auto* radio = dynamic_cast<TRadio*>(window->FindSubView(Id(id))); radio && radio->IsOn())
                    on += id;
        }, "canc");
        goToNoritsuMediaPrefSettingsWindow(&noritsu);
        EXPECT_EQ(on, o.shown) << o.stored;
    }
    tMediaTypePref noritsu {};
    noritsu.orientation = 1;
    noritsu.resizeMethod = 1;
    noritsu.surfaceIndex = 1;
    Respond([](TWindow* window) {
        Click(window, "port");
        Choose(window, "resi", 3);
        Choose(window, "surf", 2);
        // The cut starts at 0 in this fresh entry, so a single click turns it on.
        Click(window, "cuth");
    }, "ok  ");
    goToNoritsuMediaPrefSettingsWindow(&noritsu);
    EXPECT_EQ(noritsu.orientation, 2);
    EXPECT_EQ(noritsu.resizeMethod, 3);
    EXPECT_EQ(noritsu.surfaceIndex, 2);
    EXPECT_EQ(noritsu.cutInHalf, 1);

    // UP-GR700: the lamination is the surface index.
    tMediaTypePref gr700 {};
    gr700.surfaceIndex = 2;
    gr700.orientation = 1;
    Respond([](TWindow* window) {
        EXPECT_EQ(Popup(window, "lami")->GetCurrentItem(), 2);
        Choose(window, "lami", 4);
    }, "ok  ");
    goToSonyUPGR700PrefSettingsWindow(&gr700);
    EXPECT_EQ(gr700.surfaceIndex, 4);
    // The orientation is not changed in this window and must come through an accepted edit as it
    // was.
    EXPECT_EQ(gr700.orientation, 1);

    // Print mode and ribbon.
    tMediaTypePref shinko {};
    shinko.printMode = 1;
    Respond([](TWindow* window) { Choose(window, "prmo", 3); }, "ok  ");
    goToCHCS1245MediaPrefSettingsWindow(&shinko);
    EXPECT_EQ(shinko.printMode, 3);
    tMediaTypePref kodak {};
    kodak.ribbonType = 1;
    Respond([](TWindow* window) { Choose(window, "ribb", 2); }, "ok  ");
    goToKodak9810MediaPrefSettingsWindow(&kodak);
    EXPECT_EQ(kodak.ribbonType, 2);
}

// In these windows the cut popup's items are rebuilt for the chosen media. The test follows the
// list as the media changes and checks which item is current afterwards, since the position in the
// old list means nothing in the new one.
TEST_F(MediaWindows, CutSizesBuiltForTheMedia)
{
    tMediaTypePref d90 {};
    d90.mediaType = 2;
    d90.cutInHalf = 2;
    Respond([](TWindow* window) {
        EXPECT_EQ(Popup(window, "type")->GetMenuID(), kCPD90DMediaMenu);
        EXPECT_EQ(Popup(window, "type")->GetCurrentItem(), 2);
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "1-4x6", "2-2x6" }));
        // On opening, the stored cut is kept: cut 2 of media 2 is "2-2x6".
        EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 2);

        Choose(window, "type", 4);
        EXPECT_EQ(Items(window, "cutm"),
                  (std::vector<std::string> { "1-6x6", "1-6x8", "1-4x6", "2-4x6", "1-6x14", "1-6x20" }));
        // Changing the media goes back to the first cut, although item 2 was current and the new
        // list has an item 2 as well.
        EXPECT_EQ(CurrentText(window, "cutm"), "1-6x6");
        // Selects an item that the next media does not have: media 1 offers a single cut, so the
        // popup must return to item 1.
        Choose(window, "cutm", 5);

        Choose(window, "type", 1);
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "1-3.5x5" }));
        EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 1);

        auto* media = dynamic_cast<TMitsuCPD90DMediaWindow*>(window);
        ASSERT_NE(media, nullptr);
        // Calls the window directly with numbers outside 1 to 5, for which the cut list must be
        // empty. The media popup is not changed by this test step, so a media is chosen again
        // further down before the window is accepted.
        media->SetupForMediaType(6);
        EXPECT_TRUE(Items(window, "cutm").empty());
        media->SetupForMediaType(0);
        EXPECT_TRUE(Items(window, "cutm").empty());
        media->SetupForMediaType(5);
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "1-6x6", "1-6x8", "1-6x8.5", "1-6x9" }));
        Choose(window, "type", 4);
        // Item 6 exists for media 4 alone among the lists checked here, and accepting must store
        // its number without an offset.
        Choose(window, "cutm", 6);
    }, "ok  ");
    goToMitsubishiCPD90DMediaSettingsWindow(&d90);
    EXPECT_EQ(d90.mediaType, 4);
    EXPECT_EQ(d90.cutInHalf, 6);

    tMediaTypePref d80 {};
    d80.mediaType = 2;
    Respond([](TWindow* window) {
        EXPECT_EQ(Popup(window, "type")->GetMenuID(), kCPD80DMediaMenu);
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "1-6x6", "1-6x8", "1-4x6", "2-4x6" }));
        // The CP-D80D has its own lists: media 1 offers two cuts here, where the CP-D90D offers
        // one.
        Choose(window, "type", 1);
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "1-5x5", "1-5x7" }));
        dynamic_cast<TMitsuCPD80DMediaWindow*>(window)->SetupForMediaType(3);
        EXPECT_TRUE(Items(window, "cutm").empty());
    }, "canc");
    goToMitsubishiCPD80DMediaSettingsWindow(&d80);

    tMediaTypePref qw {};
    qw.mediaType = 0;
    Respond([](TWindow* window) {
        EXPECT_EQ(Popup(window, "type")->GetMenuID(), kQW410MediaMenu);
        // The entry holds media 0, yet the window opens with the first list, 4x4 and 4x6. The 0
        // must survive the cancel, as checked after the window closes.
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "4x4", "4x6" }));
        Choose(window, "type", 2);
        EXPECT_EQ(Items(window, "cutm"), (std::vector<std::string> { "4.5x4.5", "4.5x6", "4.5x8" }));
        dynamic_cast<TDNPQW410MediaWindow*>(window)->SetupForMediaType(3);
        EXPECT_TRUE(Items(window, "cutm").empty());
        // A negative number must empty the list just as 3 does, one past the two media tried
        // above.
        dynamic_cast<TDNPQW410MediaWindow*>(window)->SetupForMediaType(-1);
        EXPECT_TRUE(Items(window, "cutm").empty());
    }, "canc");
    goToDNPQW410MediaSettingsWindow(&qw);
    EXPECT_EQ(qw.mediaType, 0);

    tMediaTypePref d70 {};
    d70.mediaType = 3;
    Respond([](TWindow* window) {
        EXPECT_EQ(Popup(window, "type")->GetMenuID(), kCPD70DWMediaMenu);
        EXPECT_EQ(Popup(window, "type")->GetCurrentItem(), 3);
    }, "canc");
    goToMitsubishiCPD70DWMediaSettingsWindow(&d70);
}

// Here whole menus are exchanged instead of single items: media 2 uses menu 2050 and media 3 uses
// 2051. The stored cut 2 is shown on opening, but a change of media selects item 1, and accepting
// stores that 1.
TEST_F(MediaWindows, DNPCutMenusFollowTheMedia)
{
    const struct {
        const char* name;
        void (*open)(tMediaTypePref*);
    } models[] = { { "DS40", goToDNPDS40MediaSettingsWindow },
                   { "DS620", goToDNPDS620MediaSettingsWindow },
                   { "DS-RX1", goToDNPDSRX1MediaSettingsWindow } };
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        tMediaTypePref pref {};
        pref.mediaType = 2;
        pref.cutInHalf = 2;
        Respond([](TWindow* window) {
            EXPECT_EQ(Popup(window, "cutm")->GetMenuID(), 2050);
            EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 2);
            Choose(window, "type", 3);
            EXPECT_EQ(Popup(window, "cutm")->GetMenuID(), 2051);
            EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 1);
        }, "ok  ");
        m.open(&pref);
        EXPECT_EQ(pref.mediaType, 3);
        EXPECT_EQ(pref.cutInHalf, 1);
    }
}

// For these models media 2 has one cut menu and the other media share a second one. The test makes
// sure that opening a window and changing the media inside it choose the menu in the same way.
TEST_F(MediaWindows, View1824GivesEachMediaOneCutMenu)
{
    const struct {
        const char* name;
        void (*open)(tMediaTypePref*);
    } models[] = { { "3800", goToMitsubishi3800MediaSettingsWindow },
                   { "DS80", goToDNPDS80MediaSettingsWindow },
                   { "DS820", goToDNPDS820MediaSettingsWindow } };
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        for (SInt16 media : { 1, 2, 3 }) {
            const short expected = media == 2 ? kMediaCutMenuForMedia2 : kMediaCutMenuOtherMedia;
            tMediaTypePref pref {};
            pref.mediaType = media;
            // Item 2 differs from the item 1 that a media change selects, so the checks below can
            // tell a kept cut from a reset one.
            pref.cutInHalf = 2;
            Respond([&](TWindow* window) {
                // Opening and changing give the same menu for a media.
                EXPECT_EQ(Popup(window, "cutm")->GetMenuID(), expected) << media;
                EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 2);
                // Picks a media from the other side of the split: 1 when the entry holds 2,
                // otherwise 2. The cut menu therefore has to change on the way there and again on
                // the way back.
                const short other = media == 2 ? 1 : 2;
                Choose(window, "type", other);
                EXPECT_EQ(Popup(window, "cutm")->GetMenuID(), MediaCutMenuFor3800(other));
                Choose(window, "type", media);
                EXPECT_EQ(Popup(window, "cutm")->GetMenuID(), expected) << media;
                // Returning to the first media brings back its menu but not the earlier cut 2.
                EXPECT_EQ(Popup(window, "cutm")->GetCurrentItem(), 1);
            }, "canc");
            m.open(&pref);
        }
    }
    // Compares with plain numbers, so a changed constant is noticed; the checks above use the
    // constants and would follow such a change.
    EXPECT_EQ(MediaCutMenuFor3800(2), 1083);
    for (short media : { 0, 1, 3, 4 })
        EXPECT_EQ(MediaCutMenuFor3800(media), 1084) << media;
}

// Looks at the widgets and the drawn pixels instead of the framework's own state, so a control
// that holds the right value but is misplaced, hidden or not drawn makes the test fail.
TEST_F(MediaWindows, TheCPD90DWindowShowsItsControlsOnScreen)
{
    tMediaTypePref pref {};
    pref.turnOn = 1;
    pref.mediaType = 4;
    pref.cutInHalf = 2;
    QImage shown;
    std::vector<CLongRect_AC> frames;
    std::vector<std::string> texts;
    Respond([&](TWindow* window) {
        // The window is drawn and flushed first, so that the picture taken next has its contents.
        window->UpdateWindow();
        window->Flush();
        shown = window->GetSurface()->grab().toImage();
        for (const char* id : { "turn", "type", "cutm" }) {
            auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id)));
            ASSERT_NE(control, nullptr) << id;
            // The frame is taken in window coordinates, because the widget's geometry has to match
            // it there.
            const CLongRect_AC frame = control->GetFrameInWindow();
            frames.push_back(frame);
            EXPECT_EQ(control->GetWidget()->geometry(),
                      QRect(frame.left, frame.top, frame.Width(), frame.Height())) << id;
            EXPECT_TRUE(control->GetWidget()->isVisible()) << id;
        }
        texts.push_back(qobject_cast<QComboBox*>(Popup(window, "type")->GetWidget())->currentText().toStdString());
        texts.push_back(qobject_cast<QComboBox*>(Popup(window, "cutm")->GetWidget())->currentText().toStdString());
        texts.push_back(qobject_cast<QAbstractButton*>(
            dynamic_cast<TNativeControl*>(window->FindSubView(Id("turn")))->GetWidget())->isChecked() ? "on" : "off");
    }, "canc");
    goToMitsubishiCPD90DMediaSettingsWindow(&pref);
    // Stops the test if no picture was taken, since the pixel reads below need one.
    ASSERT_FALSE(shown.isNull());
    // Saves the picture only when the environment variable names a folder, so ordinary runs write
    // no file.
    if (const char* path = std::getenv("VORL_SCREENSHOT_DIR"))
        shown.save(QString::fromUtf8(path) + "/media_1831.png");
    // Item 4 of the media popup reads "6x8 Media", and item 2 of the cut list for media 4 is
    // "1-6x8".
    EXPECT_EQ(texts, (std::vector<std::string> { "6x8 Media", "1-6x8", "on" }));
    // Each control draws something inside its frame.
    for (const CLongRect_AC& frame : frames) {
        bool drawn = false;
        // Takes the pixel just inside the frame's top left corner as the reference. One pixel of
        // another colour is enough to count as drawn, and both loops stop there. Right and bottom
        // are exclusive, so the scan stays inside the frame.
        const QRgb background = shown.pixel(frame.left + 1, frame.top + 1);
        for (long y = frame.top; y < frame.bottom && !drawn; ++y)
            for (long x = frame.left; x < frame.right && !drawn; ++x)
                drawn = shown.pixel(int(x), int(y)) != background;
        EXPECT_TRUE(drawn);
    }
}

} // namespace
