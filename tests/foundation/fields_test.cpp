// Edit-text fields for typed values: the floating-point field's limits,
// format and validation, date and time fields, the text checks, and the
// number formatting they rest on.

#include "app/ViewClassRegistration.h"
#include "foundation/Fields.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/EventRecorder.h"
#include "support/TestEnvironment.h"
#include "system/SysBeep.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vorltest::EventRecorder;

// A window holding one field, its events recorded.
template <class Field>
struct FieldWindow {
    // Qt, the test resources and the fields unit are set up before the field is created. The
    // window's next handler is the recorder, so what the field sends up the chain ends there.
    FieldWindow()
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        InitUFields();
        window = std::make_unique<TWindow>();
        window->SetFrame(CLongRect_AC(0, 0, 200, 100), false);
        field = new Field;
        field->SetFrame(CLongRect_AC(10, 10, 110, 34), false);
        window->AddSubView(field);
        window->SetNextHandler(&recorder);
    }
    // Returns 0 when the text is accepted. Validation may also rewrite the text, so Text() can
    // differ afterwards from what was typed.
    long Type(const char* text)
    {
        field->SetText(CStr255_AC(text), false);
        return field->GetValidationError();
    }
    std::string Text() const
    {
        CStr255_AC text;
        field->GetText(text);
        return std::string(text.Bytes());
    }
    // Declared before the window, so it is destroyed after it, and the window's next handler stays
    // valid while the window goes.
    EventRecorder recorder;
    std::unique_ptr<TWindow> window;
    Field* field { nullptr };
};

} // namespace

TEST(NumberFormatting, FloatToStringAndAnUnusableFormat)
{
    vorltest::UseTestResources();
    InitUFields();
    EXPECT_EQ(floatToString(2.5f), "2.50");
    CStr255_AC text;
    Float2String(3.14159, CStr255_AC("#0.0"), text);
    EXPECT_EQ(text, "3.1");
    // Two decimal points make the format unusable, and the result is a question mark instead of an
    // error.
    Float2String(1.0, CStr255_AC("##0.00.0"), text);
    EXPECT_EQ(text, "?");
    Float2String(1000.0, CStr255_AC("##0.00"), text); // too many digits for the format
    EXPECT_EQ(text, "?");
}

TEST(FloatText, ClampsIntoItsRangeAndShowsItsFormat)
{
    FieldWindow<TFloatText> t;
    t.field->SetFormat(CStr255_AC("##0.00"), false);
    t.field->SetMin(0, false);
    t.field->SetMax(10, false);
    // 12 lies above the maximum, so the field stores 10, and the text shows the stored value.
    t.field->SetValue(12, false);
    double value = 0;
    t.field->GetValue(value);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(t.Text(), "10.00");
    // Lowering the maximum clamps the value already held: 10 becomes 5 without another SetValue.
    t.field->SetMax(5, false);
    t.field->GetValue(value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(t.Text(), "5.00");
    // A bad format changes nothing.
    t.field->SetFormat(CStr255_AC("#.#.#"), false);
    EXPECT_EQ(t.Text(), "5.00");
    // SetValueNew: its own format, unclamped.
    t.field->SetValueNew(7.25f, CStr255_AC("#0.0"));
    t.field->GetValue(value);
    EXPECT_EQ(value, 7.25);
    // The value stays 7.25 although the maximum is 5. Only the text is rounded, and this exact tie
    // shows as 7.2, not 7.3.
    EXPECT_EQ(t.Text(), "7.2");
}

TEST(FloatText, ValidatesTypedNumbersAndSends500WhenItResignsWithAValidOne)
{
    FieldWindow<TFloatText> t;
    t.field->SetFormat(CStr255_AC("##0.00"), false);
    t.field->SetMin(0, false);
    t.field->SetMax(5, false);
    struct Case {
        const char* typed;
        long error;
    } cases[] = { { "12", kValueTooLarge }, { "-1", kValueTooSmall }, { "abc", 1 }, { "1-2", 1 }, { "", 1 },
                  { "2.125", 0 } /* more decimals than the format: a best guess, accepted */ };
    // A number outside the limits gets its own error code, while text that is no number, the empty
    // one included, gives 1.
    for (const Case& c : cases)
        EXPECT_EQ(t.Type(c.typed), c.error) << c.typed;

    t.field->SetText(CStr255_AC("1.5"), false);
    EXPECT_TRUE(t.field->ResignTarget(true));
    // Resigning rewrites the text in the field's format, so "1.5" gains its second decimal.
    EXPECT_EQ(t.Text(), "1.50");
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mFloatTextResigned);
    EXPECT_EQ(t.recorder.seen[0].source, t.field);

    t.recorder.seen.clear();
    t.field->SetText(CStr255_AC("x"), false);
    EXPECT_TRUE(t.field->ResignTarget(true)); // resigns all the same
    // The event means that a valid number is ready, so none is sent for "x".
    EXPECT_TRUE(t.recorder.seen.empty());
}

TEST(TimeText, ATypedTimeLandsOnTheBaseDateOrOnTheEmptyDate)
{
    FieldWindow<TSpecialTimeText> special;
    LongDateRec base {};
    base.year = 2026;
    base.month = 3;
    base.day = 5;
    special.field->SetCurrentDateRec(base);
    EXPECT_EQ(special.Type("10:30"), 0);
    LongDateTime value = 0;
    special.field->GetValue(value);
    LongDateRec expected = base;
    // The base has zero time fields, so the expected moment is March 5 with only the typed hour
    // and minute added.
    expected.hour = 10;
    expected.minute = 30;
    LongDateTime seconds = 0;
    LongDateToSeconds(&expected, &seconds);
    EXPECT_EQ(value, seconds);
    EXPECT_EQ(special.Text(), "10:30 AM");

    FieldWindow<TTimeText> plain;
    EXPECT_EQ(plain.Type("10:30"), 0);
    plain.field->GetValue(value);
    // Without a base date the time counts from gZeroDateTime: 36000 seconds for the ten hours plus
    // 1800 for the minutes.
    EXPECT_EQ(value, gZeroDateTime + 10 * 3600 + 30 * 60);
    EXPECT_EQ(plain.Type("10:30 tomorrow"), 1);
    EXPECT_EQ(plain.Type("soon"), 1);
}

TEST(DateText, RefusesADateWithStrayCharacters)
{
    FieldWindow<TDateText> t;
    // The user area selects the date form, and it is set before DoPostCreate runs.
    t.field->SetUserArea(longDate);
    t.field->DoPostCreate(nullptr);
    EXPECT_EQ(t.Type("3/5/2026"), 0);
    // Validation has turned the short date into the long form, so that form must be readable too.
    EXPECT_EQ(t.Text(), "Thursday, March 5, 2026");
    EXPECT_EQ(t.field->GetDateRec().day, 5);
    EXPECT_EQ(t.Type(t.Text().c_str()), 0); // its own text reads back
    EXPECT_EQ(t.Type("3/5/2026 and more"), 1);
    EXPECT_EQ(t.Type("13/45/2026"), 1);
}

TEST(TextChecks, RefuseApostrophesEmptyTextsAndLeadingDashes)
{
    FieldWindow<TNameEditText> name;
    FieldWindow<TNoEmptyStringEditText> notEmpty;
    FieldWindow<TNoDashEditText> noDash;
    struct Case {
        TEditText* field;
        const char* text;
        long error;
    } cases[] = {
        { name.field, "O'Neil", 1 }, { name.field, "ONeil", 0 },      { notEmpty.field, "", kEmptyTextError },
        { notEmpty.field, "x", 0 },  { noDash.field, "-12", 1 },      { noDash.field, "", 1 },
        { noDash.field, "12-3", 0 },
    };
    // A dash is refused only at the start, so "12-3" passes. An empty text gives kEmptyTextError
    // in one field and a plain 1 in the other.
    for (const Case& c : cases) {
        c.field->SetText(CStr255_AC(c.text), false);
        EXPECT_EQ(c.field->GetValidationError(), c.error) << c.text;
    }
    // The framework's length check stays behind each of them.
    name.field->SetMaxLength(3);
    // Three characters are exactly the limit, which is still accepted.
    name.field->SetText(CStr255_AC("abc"), false);
    EXPECT_EQ(name.field->GetValidationError(), 0);
}

TEST(CheckNumberText, BeepsAndNotifiesItsWindowOnEveryCheck)
{
    FieldWindow<TCheckNumberText> t;
    t.field->SetMinimum(0);
    t.field->SetMaximum(10);
    // The beep counter may already have run in earlier tests, so only the difference counts.
    const int beeps = SysBeepCount();
    EXPECT_EQ(t.Type("5"), 0);
    EXPECT_EQ(t.Type("50"), kValueTooLarge);
    EXPECT_EQ(t.Type("x"), kNonNumericCharacters);
    // Three checks give three beeps, so the valid "5" beeps as well as the two refused texts.
    EXPECT_EQ(SysBeepCount() - beeps, 3);
    ASSERT_EQ(t.recorder.seen.size(), 3u);
    for (const auto& seen : t.recorder.seen) {
        EXPECT_EQ(seen.number, mCheckNumberChecked);
        EXPECT_EQ(seen.source, t.field);
    }
}
