// The settings windows of the text-like objects: the static text (1111),
// the stamp (1109), the editable text (1119) and the database field (1134).
// The style boxes, what each window shows of its object, Apply and Revert,
// the colour swatch, the predefined texts, and how the layout view keeps one
// such window.

#include "layout/PredefinedStrings.h"
#include "layout/TDatabaseObject.h"
#include "layout/TDatabaseSettingsWindow.h"
#include "layout/TEditTextSettingsWindow.h"
#include "layout/TLayoutView.h"
#include "layout/TStampObject.h"
#include "layout/TStampSettingsWindow.h"
#include "layout/TTextObject.h"
#include "layout/TTextSettingsWindow.h"

#include "app/ViewClassRegistration.h"
#include "base/FixMath.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Fonts.h"
#include "graphics/QDOffscreen.h"

#include "support/ColorPickerResponder.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The main display does not start at (0, 0).
const CLongRect_AC kScreen(100, 40, 1380, 1064);
// Object bounds are fixed-point values, while the screen rectangle above is in whole pixels.
// Long2Fix puts the whole number in the upper 16 bits, so the object here is 200 wide and 60 high
// once converted back.
const CLongRect_AC kBounds(Long2Fix(20), Long2Fix(20), Long2Fix(220), Long2Fix(80));

// The array of five characters is four letters and the closing zero, so a literal of another
// length does not compile. Identifiers held in run-time strings go through Code instead.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

// The identifier of four characters held in a run-time string.
IDType Code(const std::string& s)
{
    // The first character lands in the top byte: "Bold" gives 0x426F6C64. The cast to UInt8 comes
    // before the widening, as a negative char would otherwise spread its sign bits over the other
    // bytes. The string must hold at least four characters.
    return IDType((UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) | (UInt32(UInt8(s[2])) << 8)
                  | UInt32(UInt8(s[3])));
}

std::string Utf8(const CStr255_AC& s)
{
    return s.ToUtf8();
}

// With VORL_SCREENSHOT_DIR set, keeps what the window shows as a PNG there.
void KeepScreenshot(TWindow* window, const std::string& name)
{
    const char* folder = std::getenv("VORL_SCREENSHOT_DIR");
    // Without the variable nothing is drawn or written, so an ordinary run leaves no files. The
    // folder must already exist, because saving a pixmap does not create it, and a failed save is
    // not reported.
    if (!folder)
        return;
    // The window is brought up to date before the grab, so that the picture shows the values just
    // set.
    window->UpdateWindow();
    window->GetSurface()->grab().save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
}

// Keeps the codes of the notifications in the order they arrive and ignores the sender. An empty
// list therefore means the object has told its dependents nothing yet, and the length of the list
// counts the notifications. A test that adds one to an object takes it off again before it goes
// out of scope.
struct CodeRecorder : MDependable_AC {
    void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override { codes.push_back(code); }
    std::vector<long> codes;
};

// Gives the tests a known screen and the helpers that act as the operator or read back what a
// window shows. The helpers are static and take the window, so they serve the settings windows of
// the four object types alike.
class TextSettingsWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before a widget is made, and the resources before the
        // menus are loaded from them. If LoadMenus fails, the assertion skips the test body, but
        // TearDown still runs.
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        // Window positions are worked out from this one screen, whatever displays the machine has.
        // The expected edges in the last test depend on it.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { kScreen }; });
    }
    void TearDown() override
    {
        // Windows are looked up by identifier across the whole program, so a settings window left
        // open here could be found by the next test in place of its own.
        for (TWindow* w : GetWindowList())
            if (dynamic_cast<TSettingsWindow*>(w))
                w->Close();
        // The display provider and the modal responder are global too. Clearing them keeps one
        // test's screen and answers out of the next.
        SetDisplayProvider(nullptr);
        SetModalResponder(nullptr);
    }

    // Opens the window the way the program does, through the object, and then finds it by its
    // identifier. The result is null when no such window is open or when it is of another class,
    // so callers assert it before use.
    template <class W>
    static W* Opened(TLayoutObject* object, OSType tag, TView* owner)
    {
        object->SetObjectSettings(owner);
        return dynamic_cast<W*>(FindWindowWithIdentifier(tag));
    }

    // The operator's click on a button or box (its widget).
    static void Click(TWindow* window, IDType id)
    {
        // The click goes through the Qt button, so the box toggles and its signals are sent as for
        // a real click. SetState, used directly in some tests, sets a box without this. A failed
        // assertion leaves this helper but does not stop the calling test.
        auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(id));
        ASSERT_NE(control, nullptr) << id;
        auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // The operator's choice of a popup item.
    static void Choose(TWindow* window, IDType id, short item)
    {
        auto* popup = Popup(window, id);
        ASSERT_NE(popup, nullptr) << id;
        // The item is set before the event is sent, so that the handler of mPopupHit reads the new
        // choice. Tests that call SetCurrentItem alone move the popup without sending this event.
        popup->SetCurrentItem(item, false);
        popup->DoEvent(mPopupHit, popup, nullptr);
    }
    // Replaces the whole text of the field and sends no event from here. The window finds the new
    // text when something later makes it read the field, such as Apply or a change of the
    // predefined text.
    static void Type(TWindow* window, IDType id, const char* text)
    {
        auto* field = dynamic_cast<TEditText*>(window->FindSubView(id));
        ASSERT_NE(field, nullptr) << id;
        field->SetText(CStr255_AC(text), false);
    }
    static TPopup* Popup(TWindow* window, IDType id) { return dynamic_cast<TPopup*>(window->FindSubView(id)); }
    static TCheckBox* Box(TWindow* window, IDType id) { return dynamic_cast<TCheckBox*>(window->FindSubView(id)); }
    // Item and On use the control without a null check, so the identifier must name a popup or a
    // check box of this window.
    static short Item(TWindow* window, IDType id) { return Popup(window, id)->GetCurrentItem(); }
    static bool On(TWindow* window, IDType id) { return Box(window, id)->IsOn(); }
    static std::string Text(TWindow* window, IDType id)
    {
        // The text is filled in only if the view is an edit field or a static text. With another
        // identifier it stays as constructed, and the comparison in the test fails rather than the
        // lookup.
        CStr255_AC text;
        if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(id)))
            field->GetText(text);
        else if (auto* label = dynamic_cast<TStaticText*>(window->FindSubView(id)))
            label->GetText(text);
        return Utf8(text);
    }
    static std::string ItemText(TWindow* window, IDType id, short item)
    {
        CStr255_AC text;
        Popup(window, id)->GetItemText(item, text);
        return Utf8(text);
    }
    static short ItemNamed(TWindow* window, IDType id, const char* name)
    {
        // Popup items count from 1, which leaves 0 free to mean that the name was not found. The
        // first item with an equal name is taken.
        TPopup* popup = Popup(window, id);
        for (short i = 1; i <= popup->GetNumberOfItems(); ++i)
            if (ItemText(window, id, i) == name)
                return i;
        return 0;
    }

    // Makes an object whose settings show up plainly in the window: size 13 is no preset, face 1
    // is bold, justification -1 is right and font 3 is Geneva. The first three numbers of the text
    // info are the colour. The caller owns the result until it is given to a view.
    static TTextObject* NewText()
    {
        TTextObject* text = TTextObject::New(kBounds);
        text->fText = CStr255_AC("Class of 2026");
        text->fTextInfo = tTextInfo { 0, 0, 0, 13, 3, 1, -1 };
        text->fRotation = 90;
        text->fNoPrintToFile = 1;
        text->fExtra = 7;
        text->fCodeType = kBarcodeCode;
        return text;
    }

    // As a member of the fixture it outlives the test body and TearDown, so windows closed there
    // still have their owner view.
    TView owner; // stands for the layout view
};

// ---- The style boxes --------------------------------------------------------------------

TEST_F(TextSettingsWindowsTest, StyleBoxesFollowTheFaceAndEachOther)
{
    std::unique_ptr<TTextObject> text(NewText());
    auto* window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);
    auto* cluster = dynamic_cast<TStyleCluster*>(window->FindSubView(Id("Styl")));
    ASSERT_NE(cluster, nullptr);
    ASSERT_NE(dynamic_cast<TRadioCheckBox*>(window->FindSubView(Id("Plai"))), nullptr);

    struct Shown {
        unsigned char face;
        std::vector<const char*> on;
    };
    // The face is a sum of bits: bold 1, italic 2, underline 4, outline 8, shadow 16, condensed 32
    // and extended 64. So 5 is 1 + 4, bold and underline, and 127 is the seven together. Plain has
    // no bit and stands for 0.
    for (const Shown& c : { Shown { 0, { "Plai" } }, Shown { 5, { "Bold", "Ulin" } }, Shown { 127, { "Bold", "Ital",
             "Ulin", "Olin", "Shad", "Cond", "Xten" } }, Shown { 64, { "Xten" } } }) {
        SCOPED_TRACE(int(c.face));
        cluster->SetStyle(c.face, false);
        for (const char* id : { "Plai", "Bold", "Ital", "Ulin", "Olin", "Shad", "Cond", "Xten" }) {
            // The identifiers are compared as strings, since comparing two char pointers would
            // compare addresses.
            const bool expected = std::find_if(c.on.begin(), c.on.end(),
                                               [&](const char* o) { return std::string(o) == id; })
                != c.on.end();
            EXPECT_EQ(On(window, Code(id)), expected) << id;
        }
        // Reading the boxes back must give the number that set them, so no bit is lost on the way
        // in or out.
        EXPECT_EQ(cluster->GetStyle(), c.face);
    }
    // A box of an earlier face does not stay on.
    cluster->SetStyle(2, false);
    cluster->SetStyle(1, false);
    EXPECT_FALSE(On(window, Id("Ital")));
    EXPECT_EQ(cluster->GetStyle(), 1);
    // With Plain on the face is plain, whatever else is on.
    Box(window, Id("Plai"))->SetState(true, false);
    EXPECT_EQ(cluster->GetStyle(), 0);

    // The operator's clicks.
    cluster->SetStyle(0, false);
    // The start is face 0 with Plain on. Clicking Bold has to switch Plain off as well, because a
    // Plain box left on would make the face read as 0 instead of 1.
    Click(window, Id("Bold"));
    EXPECT_FALSE(On(window, Id("Plai")));
    EXPECT_EQ(cluster->GetStyle(), 1);
    Click(window, Id("Plai")); // turning Plain on by hand changes nothing
    EXPECT_FALSE(On(window, Id("Plai")));
    EXPECT_TRUE(On(window, Id("Bold")));
    Click(window, Id("Bold")); // the last box off: plain again
    EXPECT_TRUE(On(window, Id("Plai")));
    EXPECT_EQ(cluster->GetStyle(), 0);
    Click(window, Id("Plai")); // nor can it be turned off by hand
    EXPECT_TRUE(On(window, Id("Plai")));
}

// Follows the face through 0, 1 by Apply, back to 0 by Revert, then italic. A Bold box left on
// after Revert would make the last Apply store 1 + 2 = 3 instead of 2.
TEST_F(TextSettingsWindowsTest, RevertToAPlainFaceLeavesNoBoldBehind)
{
    std::unique_ptr<TTextObject> text(NewText());
    text->fTextInfo.face = 0;
    auto* window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);
    Click(window, Id("Bold"));
    Click(window, Id("appl"));
    EXPECT_EQ(text->fTextInfo.face, 1);

    Click(window, Id("rvrt"));
    EXPECT_EQ(text->fTextInfo.face, 0);
    EXPECT_FALSE(On(window, Id("Bold")));
    EXPECT_TRUE(On(window, Id("Plai")));
    Click(window, Id("Ital"));
    Click(window, Id("appl"));
    EXPECT_EQ(text->fTextInfo.face, 2); // italic only, as chosen
}

// ---- The text window ---------------------------------------------------------------------

TEST_F(TextSettingsWindowsTest, TextWindowShowsItsObject)
{
    std::unique_ptr<TTextObject> text(NewText());
    auto* window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, Id("txtf")), "Class of 2026");
    // The rotation popup counts quarter turns from item 1: 0 degrees is item 1, 90 is 2, 180 is 3
    // and 270 is 4.
    EXPECT_EQ(Item(window, Id("rota")), 2);
    EXPECT_EQ(ItemText(window, Id("PUFN"), Item(window, Id("PUFN"))), "Geneva");
    EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(Id("Size")))->GetValue(), 13);
    EXPECT_EQ(Item(window, Id("PUSZ")), 1); // 13 is no preset
    // The justification is 0 for left, 1 for centre and -1 for right. Another value, such as the 7
    // used further down, shows as right.
    EXPECT_TRUE(dynamic_cast<TRadio*>(window->FindSubView(Id("jrgt")))->IsOn());
    EXPECT_FALSE(dynamic_cast<TRadio*>(window->FindSubView(Id("jlft")))->IsOn());
    EXPECT_TRUE(On(window, Id("notp")));
    // The code type barcode is item 3 of this popup. The QR code is item 2, as the Apply tests
    // choose it.
    EXPECT_EQ(Item(window, Id("prwh")), 3);
    EXPECT_TRUE(On(window, Id("Bold")));

    // The font popup: the two standard fonts, a separator, then the names.
    TView* fonts = window->FindSubView(Id("PUFN"));
    EXPECT_EQ(ItemText(window, Id("PUFN"), 4).empty(), false);
    EXPECT_FALSE(Popup(window, Id("PUFN"))->IsItemEnabled(3));
    Popup(window, Id("PUFN"))->SetCurrentItem(3, false);
    // The separator stands for no font, and -1 says so. It cannot be 0, which is the font number
    // of item 1.
    EXPECT_EQ(window->GetFontNum(fonts), -1);
    Popup(window, Id("PUFN"))->SetCurrentItem(1, false);
    EXPECT_EQ(window->GetFontNum(fonts), 0);
    Popup(window, Id("PUFN"))->SetCurrentItem(2, false);
    EXPECT_EQ(window->GetFontNum(fonts), 1);
    const short times = ItemNamed(window, Id("PUFN"), "Times");
    ASSERT_GT(times, 3);
    Popup(window, Id("PUFN"))->SetCurrentItem(times, false);
    // The font number comes from the name of the item and not from its place in the popup. Items 1
    // and 2 are the exceptions, standing for the fixed numbers 0 and 1.
    EXPECT_EQ(window->GetFontNum(fonts), 20);

    // A font no item stands for leaves the popup where it was; sizes and
    // justifications as the table shows them.
    std::unique_ptr<TTextObject> other(NewText());
    other->fTextInfo = tTextInfo { 0, 0, 0, 24, 30000, 0, 1 };
    other->fRotation = 45;
    // Binds the open window to another object without closing it, so the controls must take over
    // the new values. Font 30000 matches no item, which is why the popup still shows Times from
    // the step before.
    window->SetTextObject(other.get());
    EXPECT_EQ(Item(window, Id("PUFN")), times);
    EXPECT_EQ(ItemText(window, Id("PUSZ"), Item(window, Id("PUSZ"))), "24");
    EXPECT_TRUE(dynamic_cast<TRadio*>(window->FindSubView(Id("jcen")))->IsOn());
    EXPECT_EQ(Item(window, Id("rota")), 1);
    EXPECT_TRUE(On(window, Id("Plai")));
    other->fTextInfo.justification = 7;
    window->SetTextObject(other.get());
    EXPECT_TRUE(dynamic_cast<TRadio*>(window->FindSubView(Id("jrgt")))->IsOn());
}

// Follows one object through edits, two Applies and a Revert, checking the object, the window and
// the notifications at each stage. The order matters: Revert must go back to the values at the
// first binding and not to those of the Apply before it.
TEST_F(TextSettingsWindowsTest, TextWindowAppliesAndReverts)
{
    std::unique_ptr<TTextObject> text(NewText());
    CodeRecorder recorder;
    text->AddDependent(&recorder);
    auto* window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);

    // Edits stay in the window until Apply.
    Type(window, Id("txtf"), "Gym");
    Choose(window, Id("rota"), 3);
    // Bold is already on from face 1, so this click makes the face 1 + 2 = 3.
    Click(window, Id("Ital"));
    Choose(window, Id("PUSZ"), ItemNamed(window, Id("PUSZ"), "36"));
    Choose(window, Id("PUFN"), ItemNamed(window, Id("PUFN"), "Courier"));
    Click(window, Id("jlft"));
    // The object starts with fNoPrintToFile at 1, so the box is on and this click turns it off.
    Click(window, Id("notp"));
    Choose(window, Id("prwh"), 2);
    EXPECT_EQ(Utf8(text->fText), "Class of 2026");
    EXPECT_EQ(text->fTextInfo.size, 13);
    // The window keeps a text style of its own. It has the new size 36 at once, while the object
    // still has 13.
    EXPECT_EQ(window->GetTextStyle().size, 36);
    EXPECT_TRUE(recorder.codes.empty());

    // Fills the object's offscreen picture with the old text. Apply has to drop it, as drawing
    // from it afterwards would still show "Class of 2026" in the old style.
    text->DrawTextOnOffscreen(text->fText, CRect_AC(0, 0, 40, 200), 1.0f, 72);
    ASSERT_NE(text->fTextOffscreen, nullptr);
    Click(window, Id("appl"));
    EXPECT_EQ(Utf8(text->fText), "Gym");
    EXPECT_EQ(text->fRotation, 180);
    EXPECT_EQ(text->fTextInfo.face, 3);
    EXPECT_EQ(text->fTextInfo.size, 36);
    EXPECT_EQ(text->fTextInfo.font, kFontIDCourier);
    EXPECT_EQ(text->fTextInfo.justification, 0);
    EXPECT_EQ(text->fNoPrintToFile, 0);
    EXPECT_EQ(text->fCodeType, kQRCodeCode);
    EXPECT_EQ(text->fTextOffscreen, nullptr);
    // The eight edits reach the dependents as one notification with code 1000, sent by Apply.
    EXPECT_EQ(recorder.codes, std::vector<long> { 1000 });
    EXPECT_TRUE(window->IsVisible());

    // A size typed into the field is taken by Apply.
    dynamic_cast<TNumberText*>(window->FindSubView(Id("Size")))->SetValue(17, false);
    // The new size was set without an event, so Apply must read the number field itself. Relying
    // on the style kept from the popup would store 36 again.
    Click(window, Id("appl"));
    EXPECT_EQ(text->fTextInfo.size, 17);

    // Revert: everything from the first binding but the rotation.
    text->fExtra = 0;
    // No control shows fExtra, so it was cleared by hand just before. Its return to 7 proves that
    // Revert restores from a copy of the object's values and not from the controls.
    Click(window, Id("rvrt"));
    EXPECT_EQ(Utf8(text->fText), "Class of 2026");
    EXPECT_EQ(Text(window, Id("txtf")), "Class of 2026");
    EXPECT_EQ(text->fTextInfo.face, 1);
    EXPECT_EQ(text->fTextInfo.size, 13);
    EXPECT_EQ(text->fTextInfo.font, 3);
    EXPECT_EQ(text->fTextInfo.justification, -1);
    EXPECT_EQ(text->fNoPrintToFile, 1);
    EXPECT_EQ(text->fExtra, 7);
    EXPECT_EQ(text->fCodeType, kBarcodeCode);
    // The rotation applied earlier stays at 180, and the popup stays on item 3 to match it. Object
    // and window must agree here, or the next Apply would turn the object.
    EXPECT_EQ(text->fRotation, 180);
    EXPECT_EQ(Item(window, Id("rota")), 3);
    EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(Id("Size")))->GetValue(), 13);
    EXPECT_TRUE(On(window, Id("notp")));
    EXPECT_EQ(Item(window, Id("prwh")), 3);
    // Two Applies and one Revert, each with one notification.
    EXPECT_EQ(recorder.codes, (std::vector<long> { 1000, 1000, 1000 }));
    // Apply right after Revert keeps what was restored.
    Click(window, Id("appl"));
    // Apply writes what the controls show. If Revert had restored the object but not the controls,
    // this Apply would put back 0 and the QR code.
    EXPECT_EQ(text->fNoPrintToFile, 1);
    EXPECT_EQ(text->fCodeType, kBarcodeCode);

    // An odd rotation shows as 0 degrees and Apply stores 0.
    window->Close();
    text->fRotation = 45;
    window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Item(window, Id("rota")), 1);
    Click(window, Id("appl"));
    EXPECT_EQ(text->fRotation, 0);
    // The recorder is declared after the object and so destroyed before it. It leaves the list of
    // dependents while both still exist.
    text->RemoveDependent(&recorder);
}

TEST_F(TextSettingsWindowsTest, ColourIsPickedOnTheSwatchAndAppliedLater)
{
    std::unique_ptr<TTextObject> text(NewText());
    // A red part other than 0 lets the test tell that the picker starts from the object's colour
    // and not from black.
    text->fTextInfo.red = 0x1000;
    auto* window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);
    TView* swatch = window->FindSubView(Id("clor"));
    ASSERT_NE(swatch, nullptr);
    auto clickSwatch = [&] {
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(swatch, CLongPoint_AC(2, 2), &why)) << why;
    };
    // Redraws first and then reads the middle of the swatch, where a frame around it cannot be
    // hit. The swatch's rectangle is taken in window coordinates because the picture is of the
    // whole window.
    auto swatchPixel = [&] {
        window->UpdateWindow();
        const CLongRect_AC r = swatch->GetFrameInWindow();
        return window->GetSurfaceImage().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const QRgb before = swatchPixel();
    {
        // No colour stands for a cancelled picker. The responder answers pickers only within this
        // block, so that the next block can install one that picks green.
        vorltest::ColorPickerResponder cancel(std::nullopt);
        clickSwatch();
        // The count is asserted before the first entry is read, since indexing an empty list is
        // undefined.
        ASSERT_EQ(cancel.Pickers().size(), 1u);
        EXPECT_EQ(cancel.Pickers()[0].prompt, "Pick color");
        EXPECT_EQ(cancel.Pickers()[0].where.h, 100);
        EXPECT_EQ(cancel.Pickers()[0].where.v, 100);
        EXPECT_EQ(cancel.Pickers()[0].start.red, 0x1000);
    }
    EXPECT_EQ(window->GetTextStyle().red, 0x1000);
    EXPECT_EQ(swatchPixel(), before);
    {
        vorltest::ColorPickerResponder pick(RGBColor { 0, 65535, 0 });
        clickSwatch();
    }
    // The colour parts have 16 bits in the text info and 8 bits on the screen, so 65535 appears as
    // 255.
    EXPECT_EQ(swatchPixel(), qRgb(0, 255, 0));
    EXPECT_EQ(text->fTextInfo.red, 0x1000); // only Apply gives it to the object
    EXPECT_EQ(text->fTextInfo.green, 0);
    Click(window, Id("appl"));
    EXPECT_EQ(text->fTextInfo.red, 0);
    EXPECT_EQ(text->fTextInfo.green, 65535);
}

// The settings window floats above the other windows: the colour picker its
// swatch asks for comes above it, where the operator can answer it.
TEST_F(TextSettingsWindowsTest, TheColourPickerComesAboveTheSettingsWindow)
{
    std::unique_ptr<TTextObject> text(NewText());
    auto* window = Opened<TTextSettingsWindow>(text.get(), Id("text"), &owner);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsFloating());
    TView* swatch = window->FindSubView(Id("clor"));
    ASSERT_NE(swatch, nullptr);
    bool shown = false, above = false;
    // The timer is set before the click because the click does not return while the modal dialog
    // is open. It fires in the dialog's own event loop, looks at the dialog and closes it. Without
    // the reject the test would wait there for ever.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        shown = picker && picker->isVisible();
        // A floating window stays above ordinary ones, so being modal is not enough for the
        // picker. It needs the stay-on-top flag as well.
        above = picker && picker->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (picker)
            picker->reject();
    });
    std::string why;
    ASSERT_TRUE(vorltest::ClickView(swatch, CLongPoint_AC(2, 2), &why)) << why;
    EXPECT_TRUE(shown) << "no colour picker shown";
    EXPECT_TRUE(above) << "the colour picker may lie beneath the floating settings window";
}

// ---- The stamp window --------------------------------------------------------------------

TEST_F(TextSettingsWindowsTest, StampWindowShowsTheGroupsOfTheChosenType)
{
    std::unique_ptr<TStampObject> stamp(TStampObject::New(kBounds));
    auto* window = Opened<TStampSettingsWindow>(stamp.get(), Id("stmp"), &owner);
    ASSERT_NE(window, nullptr);
    const char* groups[] = { "view", "vw02", "vw03", "fosc", "fnch" };
    struct Case {
        short item;
        std::vector<std::string> shown;
    };
    // Gives the groups of controls that belong to an item of the type popup. Item 2 needs none,
    // and vw03 serves both item 3 and item 10. The cases run in one window, so each also checks
    // that the groups of the case before are hidden again.
    for (const Case& c : { Case { 1, { "view" } }, Case { 2, {} }, Case { 3, { "vw02", "vw03" } },
                           Case { 4, { "fosc" } }, Case { 9, { "fnch" } }, Case { 10, { "vw03" } } }) {
        SCOPED_TRACE(c.item);
        Choose(window, Id("pstm"), c.item);
        for (const char* g : groups) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), g) != c.shown.end();
            EXPECT_EQ(window->FindSubView(Code(g))->IsShown(), expected) << g;
        }
    }
    // The last choice was item 10, yet the stamp still has the type it was made with.
    EXPECT_EQ(stamp->fNumber, kDateStamp); // nothing until Apply
}

TEST_F(TextSettingsWindowsTest, StampWindowAppliesAndReverts)
{
    // The window shows a sample of the chosen date format. With the clock fixed, its text can be
    // compared literally.
    vorltest::FixedClock clock(2026, 3, 5);
    std::unique_ptr<TStampObject> stamp(TStampObject::New(kBounds));
    stamp->fNumber = kFileNameStamp;
    stamp->fRotation = 0;
    stamp->fTextInfo = tTextInfo { 0, 0, 0, 12, 3, 0, 0 };
    stamp->fExtra = 4;
    CodeRecorder recorder;
    stamp->AddDependent(&recorder);
    auto* window = Opened<TStampSettingsWindow>(stamp.get(), Id("stmp"), &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Item(window, Id("pstm")), 3);
    EXPECT_TRUE(window->FindSubView(Id("vw02"))->IsShown());
    EXPECT_FALSE(window->FindSubView(Id("view"))->IsShown());
    // The date format counts from 0 and the popup from 1, so format 0 is item 1. Choosing item 2
    // below makes Apply store 1.
    EXPECT_EQ(Item(window, Id("dtfm")), 1);
    EXPECT_EQ(Text(window, Id("dtst")), "03-05-2026");
    EXPECT_TRUE(On(window, Id("notp"))); // a new stamp is not for print to file

    Choose(window, Id("dtfm"), 2);
    EXPECT_EQ(Text(window, Id("dtst")), "Thursday, March 5, 2026");
    EXPECT_EQ(stamp->fDateFormat, 0);

    Click(window, Id("hiex"));
    Click(window, Id("hiin"));
    Click(window, Id("swap"));
    // The stamp type is used as the item number without an offset. The folder part, the file name
    // part and the separator are stored the same way: item 3, 2 and 3 become 3, 2 and 3.
    Choose(window, Id("pstm"), kCustomFileNameStamp);
    Choose(window, Id("rota"), 4);
    Click(window, Id("Bold"));
    Choose(window, Id("fosc"), 3);
    Choose(window, Id("fnch"), 2);
    Click(window, Id("rpsp"));
    // This box starts on, so the click turns it off and Apply stores 0. The other boxes clicked
    // here go from off to on.
    Click(window, Id("notp"));
    Choose(window, Id("sepa"), 3);
    Choose(window, Id("prwh"), 2);
    EXPECT_TRUE(recorder.codes.empty());
    Click(window, Id("appl"));
    EXPECT_EQ(stamp->fNumber, kCustomFileNameStamp);
    EXPECT_EQ(stamp->fRotation, 270);
    EXPECT_EQ(stamp->fTextInfo.face, 1);
    EXPECT_TRUE(stamp->fHideExtension);
    EXPECT_TRUE(stamp->fHideImageNumber);
    EXPECT_EQ(stamp->fSwapNames, 1);
    EXPECT_EQ(stamp->fDateFormat, 1);
    EXPECT_EQ(stamp->fFolderNamePart, 3);
    EXPECT_EQ(stamp->fFileNamePart, 2);
    EXPECT_EQ(stamp->fSpacesToReturns, 1);
    EXPECT_EQ(stamp->fStampNoPrintToFile, 0);
    EXPECT_EQ(stamp->fSeparator, 3);
    EXPECT_EQ(stamp->fCodeType, kQRCodeCode);
    EXPECT_EQ(recorder.codes, std::vector<long> { 1000 });
    EXPECT_TRUE(window->IsVisible());

    stamp->fExtra = 0;
    // As in the text window, fExtra was cleared by hand and has to come back from the copy taken
    // when the window was bound.
    Click(window, Id("rvrt"));
    EXPECT_EQ(stamp->fNumber, kFileNameStamp);
    EXPECT_EQ(Item(window, Id("pstm")), 3);
    // Restoring the type must also switch the visible groups, or the window would show the
    // controls of the custom file name for a plain file name stamp.
    EXPECT_TRUE(window->FindSubView(Id("vw02"))->IsShown());
    EXPECT_FALSE(window->FindSubView(Id("fnch"))->IsShown());
    EXPECT_EQ(stamp->fTextInfo.face, 0);
    EXPECT_TRUE(On(window, Id("Plai")));
    EXPECT_FALSE(stamp->fHideExtension);
    EXPECT_FALSE(On(window, Id("hiex")));
    EXPECT_FALSE(stamp->fHideImageNumber);
    EXPECT_EQ(stamp->fSwapNames, 0);
    EXPECT_FALSE(On(window, Id("swap")));
    EXPECT_EQ(stamp->fSpacesToReturns, 0);
    EXPECT_FALSE(On(window, Id("rpsp")));
    EXPECT_EQ(stamp->fStampNoPrintToFile, 1);
    EXPECT_EQ(stamp->fSeparator, 0);
    EXPECT_EQ(stamp->fCodeType, kPlainTextCode);
    EXPECT_EQ(stamp->fExtra, 4);
    // Not reverted: the rotation, the date format and the name parts.
    EXPECT_EQ(stamp->fRotation, 270);
    EXPECT_EQ(stamp->fDateFormat, 1);
    EXPECT_EQ(stamp->fFolderNamePart, 3);
    EXPECT_EQ(stamp->fFileNamePart, 2);
    EXPECT_EQ(recorder.codes, (std::vector<long> { 1000, 1000 }));
    stamp->RemoveDependent(&recorder);
}

// ---- The editable-text window ---------------------------------------------------------------

TEST_F(TextSettingsWindowsTest, EditableTextWindowEditsThePredefinedTexts)
{
    std::unique_ptr<TEditTextObject> text(TEditTextObject::New(kBounds));
    text->fNumber = 3;
    // The object's text and number are made to agree with stored text 3, so that the field and the
    // popup start from the same entry.
    text->fText = getPredefinedString(3);
    text->fRotation = 0;
    CodeRecorder recorder;
    text->AddDependent(&recorder);
    auto* window = Opened<TEditTextSettingsWindow>(text.get(), Id("edtx"), &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Item(window, Id("prdf")), 3);
    EXPECT_EQ(Popup(window, Id("prdf"))->GetNumberOfItems(), 20);
    EXPECT_EQ(ItemText(window, Id("prdf"), 3), "Label 3");
    EXPECT_EQ(Text(window, Id("txtf")), "String 3");

    // Another text stores what was typed under the text left.
    Type(window, Id("txtf"), "Anna");
    // Leaving entry 3 first stores the field under 3 and then loads entry 5. In the other order
    // "Anna" would be lost or would end up under the wrong number.
    Choose(window, Id("prdf"), 5);
    // The predefined texts are shared and change as soon as the popup moves, without Apply. The
    // object's own text and number wait for it.
    EXPECT_EQ(Utf8(getPredefinedString(3)), "Anna");
    EXPECT_EQ(Text(window, Id("txtf")), "String 5");
    EXPECT_EQ(window->GetCurrentStringIndex(), 5);
    EXPECT_EQ(text->fNumber, 3); // the object changes with Apply

    // The editor of all texts: confirmed, the field shows the stored text.
    Type(window, Id("txtf"), "typed, not stored");
    {
        // The responder has to be in place before the click, because the dialog is posed and
        // answered while the click is still running. The identifier needs its two spaces to make
        // four characters.
        vorltest::ModalResponderScope ok(Id("ok  "));
        Click(window, Id("edit"));
        ASSERT_EQ(ok.Posed().size(), 1u);
    }
    // After the editor is confirmed the field is loaded again from entry 5, so what was typed
    // before is dropped and not stored.
    EXPECT_EQ(Text(window, Id("txtf")), "String 5");

    Type(window, Id("txtf"), "Ben");
    Choose(window, Id("rota"), 2);
    Click(window, Id("load"));
    Click(window, Id("notp"));
    Click(window, Id("appl"));
    EXPECT_EQ(Utf8(text->fText), "Ben");
    EXPECT_EQ(text->fNumber, 5);
    // Apply writes the text twice, to the object and to the entry the popup stands on.
    EXPECT_EQ(Utf8(getPredefinedString(5)), "Ben");
    EXPECT_EQ(text->fRotation, 90);
    EXPECT_EQ(text->fLoadOption, 1);
    EXPECT_EQ(text->fNoPrintToFile, 1);
    // Moving between entries and using the editor sent nothing to the dependents. The one code
    // comes from Apply.
    EXPECT_EQ(recorder.codes, std::vector<long> { 1000 });

    // Revert: text and number (the popup follows), not rotation or 'load';
    // stored texts stay stored.
    Click(window, Id("rvrt"));
    // This is the object's text at the binding. Entry 3 itself holds "Anna" by now, so Revert
    // cannot be reading the stored texts.
    EXPECT_EQ(Utf8(text->fText), "String 3");
    EXPECT_EQ(Text(window, Id("txtf")), "String 3");
    EXPECT_EQ(text->fNumber, 3);
    EXPECT_EQ(Item(window, Id("prdf")), 3);
    EXPECT_EQ(window->GetCurrentStringIndex(), 3);
    EXPECT_EQ(text->fNoPrintToFile, 0);
    EXPECT_EQ(text->fRotation, 90);
    EXPECT_EQ(text->fLoadOption, 1);
    EXPECT_EQ(Utf8(getPredefinedString(5)), "Ben");
    // Switching now stores the shown text under the restored number.
    Choose(window, Id("prdf"), 1);
    EXPECT_EQ(Utf8(getPredefinedString(3)), "String 3");
    text->RemoveDependent(&recorder);
}

// ---- The database field window -------------------------------------------------------------

TEST_F(TextSettingsWindowsTest, DatabaseWindowAppliesAndRevertsTheField)
{
    std::unique_ptr<TDatabaseObject> field(TDatabaseObject::New(kBounds));
    field->fNumber = 7;
    field->fText = CStr255_AC("Teacher");
    field->fTextInfo = tTextInfo { 0, 0, 0, 14, 3, 0, 0 };
    field->fFieldNoPrintToFile = 0;
    auto* window = Opened<TDatabaseSettingsWindow>(field.get(), Id("dtbs"), &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, Id("ftxt")), "Teacher");
    // The field number is the item number of the popup, without an offset.
    EXPECT_EQ(Item(window, Id("fdrp")), 7);

    // A check box and a radio event both read the face from the boxes.
    Click(window, Id("Bold"));
    Click(window, Id("jcen"));
    // Turns Italic on without an event, so the window is not told. The click on the radio button
    // that follows must make it read the boxes again, giving 1 + 2 = 3. A face remembered from the
    // click on Bold would still be 1.
    Box(window, Id("Ital"))->SetState(true, false);
    Click(window, Id("jrgt"));
    EXPECT_EQ(window->GetTextStyle().face, 3);

    Type(window, Id("ftxt"), "Class");
    Choose(window, Id("fdrp"), 2);
    Choose(window, Id("rota"), 3);
    Click(window, Id("notp"));
    Click(window, Id("appl"));
    EXPECT_EQ(field->fNumber, 2);
    EXPECT_EQ(field->fRotation, 180);
    EXPECT_EQ(Utf8(field->fText), "Class");
    EXPECT_EQ(field->fTextInfo.face, 3);
    // Centre was clicked first and right last. The radio buttons exclude each other, so right, -1,
    // is stored.
    EXPECT_EQ(field->fTextInfo.justification, -1);
    EXPECT_EQ(field->fFieldNoPrintToFile, 1);

    Click(window, Id("rvrt"));
    EXPECT_EQ(Utf8(field->fText), "Teacher");
    EXPECT_EQ(field->fNumber, 7);
    EXPECT_EQ(Item(window, Id("fdrp")), 7);
    EXPECT_EQ(Text(window, Id("ftxt")), "Teacher");
    EXPECT_EQ(field->fTextInfo.face, 0);
    EXPECT_EQ(field->fTextInfo.justification, 0);
    EXPECT_EQ(field->fFieldNoPrintToFile, 0);
    EXPECT_FALSE(On(window, Id("notp")));
    // Revert leaves the rotation alone here too, as in the other settings windows.
    EXPECT_EQ(field->fRotation, 180);
}

// ---- Opening and closing --------------------------------------------------------------------

TEST_F(TextSettingsWindowsTest, WindowsOpenAtTheTopRightAndFollowTheLayoutView)
{
    std::unique_ptr<TWindow> layoutWindow(NewTemplateWindow(9943, nullptr)); // a scroller with a layout view
    auto* view = dynamic_cast<TLayoutView*>(layoutWindow->FindSubView(Id("layv")));
    ASSERT_NE(view, nullptr);
    view->SetViewSize(CLongPoint_AC(576, 720));
    // These objects go to the view and so are held by plain pointers. A unique_ptr would free them
    // while the view still used them.
    TTextObject* text = NewText();
    TStampObject* stamp = TStampObject::New(kBounds);
    TEditTextObject* editable = TEditTextObject::New(kBounds);
    TDatabaseObject* field = TDatabaseObject::New(kBounds);
    for (TLayoutObject* o : std::vector<TLayoutObject*> { text, stamp, editable, field })
        view->AddObject(o);
    // Cleared after the objects are added, so that adding them cannot be the reason for the
    // changed mark tested after Apply.
    view->SetChanged(false);

    struct Case {
        TLayoutObject* object;
        OSType tag;
    };
    OSType previous = 0;
    for (const Case& c : { Case { text, Id("text") }, Case { stamp, Id("stmp") }, Case { editable, Id("edtx") },
                           Case { field, Id("dtbs") } }) {
        SCOPED_TRACE(c.tag);
        // The window of the case before is still open at this point. The view keeps one settings
        // window, so opening this one has to close the other.
        c.object->SetObjectSettings(view);
        auto* window = dynamic_cast<TSettingsWindow*>(FindWindowWithIdentifier(c.tag));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_TRUE(window->IsFloating());
        EXPECT_EQ(window->GetOwnerView(), view);
        // The link goes both ways: the window knows its owner view, and the view knows the window.
        // The view needs it to close the window along with the object.
        EXPECT_EQ(view->GetObjectSettingsWindow(), window);
        const CLongPoint_AC size = window->GetSize();
        const CLongRect_AC frame = window->GetFrame();
        // At the top right of the screen; the taller windows, which would
        // reach down over the object list there, beside it.
        EXPECT_EQ(frame.top, 55);
        EXPECT_EQ(frame.right - frame.left, size.h);
        EXPECT_EQ(frame.bottom - frame.top, size.v);
        if (c.tag == Id("text"))
            EXPECT_EQ(frame.right, 1380);
        // Only floating windows on show can be in the way. They are compared by their outer
        // frames, which is why a window moved beside the object list still has to clear its
        // border.
        for (TWindow* other : GetWindowList())
            if (other != window && other->IsFloating() && other->IsShown())
                EXPECT_FALSE(frame.Intersects(other->GetOuterFrame())) << Utf8(CStr255_AC(other->GetTitle()));
        KeepScreenshot(window, "settings-" + Utf8(CStr255_AC(window->GetTitle())));
        // The window of the object before is gone.
        if (previous) {
            EXPECT_EQ(FindWindowWithIdentifier(previous), nullptr);
        }
        previous = c.tag;
    }

    // Apply marks the layout changed; closing keeps what was applied.
    text->SetObjectSettings(view);
    TWindow* window = FindWindowWithIdentifier(Id("text"));
    ASSERT_NE(window, nullptr);
    Type(window, Id("txtf"), "Applied");
    Click(window, Id("appl"));
    EXPECT_TRUE(view->IsChanged());
    // This text stays in the field and is dropped by Close, which does not apply anything.
    Type(window, Id("txtf"), "Not applied");
    window->Close();
    EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr);
    EXPECT_EQ(Utf8(text->fText), "Applied");

    // Deleting the object closes its window.
    stamp->SetObjectSettings(view);
    // Makes sure that the window was open, since the check after the deletion would otherwise pass
    // for the wrong reason.
    ASSERT_NE(FindWindowWithIdentifier(Id("stmp")), nullptr);
    view->DelObject(stamp);
    EXPECT_EQ(FindWindowWithIdentifier(Id("stmp")), nullptr);
    EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr);
    // DelObject takes the object out of the view but does not free it, so the test does. The view
    // has already let go of it and of its window.
    delete stamp;
    layoutWindow.reset();
    // The menus outlast the layout window. They are removed by hand after it, so that they do not
    // carry over into later tests of the same run.
    DeleteMenu(10);
    DeleteMenu(13);
}

} // namespace
