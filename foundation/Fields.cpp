/*
 * Turns typed text into numbers, dates and times, and such values back into text. InitUFields must
 * run before fields are created, because parsing and formatting rest on the globals it loads. In
 * the value fields, SetValue stores a value and writes its text, while GetValidationError reads
 * the text, parses it and on success calls SetValue, so a check also rewrites what was typed in
 * the field's own form. The plain text checks refuse certain texts and leave the rest to the
 * framework's check.
 */
#include "foundation/Fields.h"

#include "base/CLocaleText.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <cstring>

NumberParts gDefaultParts {};
NumFormatString gGeneralFormat {};
DateCacheRecord gDateCache {};
LongDateRec gEmptyDateRec {};
LongDateTime gZeroDateTime { 0 };

namespace {

CStr255_AC FromStr255(const Str255 s)
{
    return CStr255_AC(s);
}

// A value as text in a compiled format; false when it cannot be shown.
bool FormatValue(double value, const NumFormatString& format, CStr255_AC& out)
{
    // The formatter takes an 80-bit extended number, so the double is converted first. On failure
    // the caller's text stays as it was.
    extended80 x {};
    dtox80(&value, &x);
    Str255 text = { 0 };
    if (ExtendedToString(&x, &format, &gDefaultParts, text) != fFormatOK)
        return false;
    out = FromStr255(text);
    return true;
}

} // namespace

void InitDefaultParts()
{
    Handle itl4 = GetResource(MakeOSType("itl4"), 0);
    // ResError can be noErr although no handle came back. resNotFound then stands in, so that the
    // call throws and the null handle is not dereferenced below.
    if (!itl4)
        ThrowIfOSErr_AC(ResError() != noErr ? ResError() : OSErr(resNotFound));
    const bool read = NumberPartsFromItl4(reinterpret_cast<const unsigned char*>(*itl4), std::size_t(GetHandleSize(itl4)),
                                          &gDefaultParts);
    // The resource is released before the failure is thrown, so a table that cannot be read does
    // not leave the handle behind.
    ReleaseResource(itl4);
    if (!read)
        ThrowIfOSErr_AC(resNotFound);
    gEmptyDateRec = LongDateRec {};
    // The zero date-time is the empty record expressed in seconds; date and time fields start with
    // it in DoPostCreate.
    LongDateToSeconds(&gEmptyDateRec, &gZeroDateTime);
}

void GetNamedFormat(const CStr255_AC& name, NumFormatString& format)
{
    Handle h = GetNamedResource(MakeOSType("FMAT"), name.Data());
    if (!h)
        return;
    const std::size_t size = std::size_t(GetHandleSize(h));
    // Clearing first gives a resource shorter than the record a tail of zeros; a longer one is cut
    // at the record's size.
    std::memset(&format, 0, sizeof format);
    std::memcpy(&format, *h, std::min(size, sizeof format));
}

void InitUFields()
{
    RegisterViewClass<TFloatText>("TFloatText");
    RegisterViewClass<TDateText>("TDateText");
    RegisterViewClass<TTimeText>("TTimeText");
    RegisterViewClass<TSpecialTimeText>("TSpecialTimeText");
    InitDefaultParts();
    ThrowIfOSErr_AC(InitDateCache(&gDateCache));
    // A TFloatText copies this format when it is constructed, so a field built before this load
    // keeps whatever the global held then.
    GetNamedFormat(CStr255_AC("GeneralFormat"), gGeneralFormat);
}

void Float2String(double value, const CStr255_AC& formatString, CStr255_AC& out)
{
    NumFormatString format {};
    if (StringToFormatRec(formatString.Data(), &gDefaultParts, &format) != fFormatOK || !FormatValue(value, format, out))
        out = CStr255_AC("?");
}

CStr255_AC floatToString(float value)
{
    CStr255_AC text;
    Float2String(value, CStr255_AC("##0.00"), text);
    return text;
}

void Time2String(LongDateTime dateTime, bool withSeconds, CStr255_AC& out)
{
    Str255 text = { 0 };
    LongTimeString(&dateTime, withSeconds, text);
    out = FromStr255(text);
}

// ---- TFloatText -----------------------------------------------------------------------------

TFloatText::TFloatText()
    : fFormat(gGeneralFormat)
{
}

// Clamps first and formats second. When the format cannot show the clamped value, both the stored
// value and the text stay as they were.
void TFloatText::SetValue(double value, bool redraw)
{
    if (value > fMaximum)
        value = fMaximum;
    else if (value < fMinimum)
        value = fMinimum;
    CStr255_AC text;
    if (!FormatValue(value, fFormat, text))
        return;
    fValue = value;
    SetText(text, redraw);
}

void TFloatText::SetFormat(const CStr255_AC& formatString, bool redraw)
{
    NumFormatString format {};
    if (StringToFormatRec(formatString.Data(), &gDefaultParts, &format) != fFormatOK)
        return;
    fFormat = format;
    // The stored value is not rounded to what was shown, so 1.2345 set under a two-decimal format
    // gets its further digits back under a longer one.
    SetValue(fValue, redraw);
}

void TFloatText::SetMin(double value, bool redraw)
{
    fMinimum = value;
    // Setting the same value again applies the new limit: with 3 stored, a minimum raised to 5
    // makes both value and text 5.
    SetValue(fValue, redraw);
}

void TFloatText::SetMax(double value, bool redraw)
{
    fMaximum = value;
    SetValue(fValue, redraw);
}

void TFloatText::SetValueNew(float value, const CStr255_AC& formatString)
{
    CStr255_AC text;
    Float2String(value, formatString, text);
    // The value may lie outside the limits until the next SetFormat, SetMin or SetMax, which pass
    // it through SetValue and clamp it.
    fValue = value;
    SetText(text, true);
}

long TFloatText::GetValidationError()
{
    CStr255_AC text;
    GetText(text);
    // The operator's decimal point may be a point or a comma ("12,50").
    const CStr255_AC typed = CStr255_AC::FromBytes(TypedNumberInCForm(text.Bytes()));
    extended80 x {};
    // Parsed with the general format and not with fFormat, so the operator need not type the
    // number in the field's own layout. A best guess by the parser is accepted too.
    const FormatStatus status = StringToExtended(typed.Data(), &gGeneralFormat, &gDefaultParts, &x);
    if (status != fFormatOK && status != fBestGuess)
        return 1;
    const double number = x80tod(&x);
    if (number > fMaximum)
        return kValueTooLarge;
    if (number < fMinimum)
        return kValueTooSmall;
    CStr255_AC shown;
    // A trial run: SetValue would return silently for a number the format cannot show, so that
    // case is found and reported here.
    if (!FormatValue(number, fFormat, shown))
        return kNonNumericCharacters;
    SetValue(number, true);
    return 0;
}

// Returns true for an invalid text as well, so the target is given up in any case; the window gets
// the event only after a valid check, when the value is already stored.
bool TFloatText::ResignTarget(bool redraw)
{
    TEditText::ResignTarget(redraw);
    if (GetValidationError() == 0)
        if (TWindow* window = GetWindow())
            window->DoEvent(mFloatTextResigned, this, nullptr);
    return true;
}

// ---- Dates and times ------------------------------------------------------------------------

void TDateTimeText::DoPostCreate(TDocument* itsDocument)
{
    TEditText::DoPostCreate(itsDocument);
    // Must precede the subclasses' SetFormat calls in their own DoPostCreate, as those show fValue
    // at once.
    fValue = gZeroDateTime;
}

void TDateTimeText::SetValue(LongDateTime, bool)
{
}

void TDateText::DoPostCreate(TDocument* itsDocument)
{
    TDateTimeText::DoPostCreate(itsDocument);
    // The byte is read as signed: 0xFF becomes form -1, not 255.
    SetFormat(DateForm(SInt8(GetUserArea() & 0xFF)), false);
}

void TDateText::SetFormat(DateForm form, bool redraw)
{
    fDateForm = form;
    SetValue(fValue, redraw);
}

void TDateText::SetValue(LongDateTime value, bool redraw)
{
    fValue = value;
    Str255 text = { 0 };
    LongDateString(&fValue, fDateForm, text);
    SetText(FromStr255(text), redraw);
}

long TDateText::GetValidationError()
{
    CStr255_AC text;
    GetText(text);
    LongDateRec date = gEmptyDateRec;
    long used = 0;
    // The first byte of Data() is the length, so the text starts one byte later. Any nonzero
    // status refuses the text.
    if (StringToDate(reinterpret_cast<const char*>(text.Data() + 1), text.Length(), &gDateCache, &used, &date) != 0)
        return 1;
    // GetDateRec returns this record. SetValue does not update it, so it belongs to the last
    // successful check.
    fDateRec = date;
    LongDateTime seconds = 0;
    LongDateToSeconds(&date, &seconds);
    SetValue(seconds, true);
    return 0;
}

void TTimeText::DoPostCreate(TDocument* itsDocument)
{
    TDateTimeText::DoPostCreate(itsDocument);
    SetFormat((GetUserArea() & 0xFF) != 0, false);
}

void TTimeText::SetFormat(bool withSeconds, bool redraw)
{
    fWithSeconds = withSeconds;
    SetValue(fValue, redraw);
}

void TTimeText::SetValue(LongDateTime value, bool redraw)
{
    fValue = value;
    CStr255_AC text;
    Time2String(fValue, fWithSeconds, text);
    SetText(text, redraw);
}

// `start` supplies the date and the text the time: with a start of March 5, 2026, a typed 14:05
// gives the seconds of that day at 14:05. The two time fields differ only in the record they pass.
long TTimeText::ParseTime(const LongDateRec& start)
{
    CStr255_AC text;
    GetText(text);
    LongDateRec date = start;
    long used = 0;
    if (StringToTime(reinterpret_cast<const char*>(text.Data() + 1), text.Length(), &gDateCache, &used, &date) != 0)
        return 1;
    LongDateTime seconds = 0;
    LongDateToSeconds(&date, &seconds);
    SetValue(seconds, true);
    return 0;
}

long TTimeText::GetValidationError()
{
    return ParseTime(gEmptyDateRec);
}

long TSpecialTimeText::GetValidationError()
{
    return ParseTime(fBaseDate);
}

// ---- Text checks --------------------------------------------------------------------------------

long TNameEditText::GetValidationError()
{
    CStr255_AC text;
    GetText(text);
    if (std::string(text.Bytes()).find('\'') != std::string::npos)
        return 1;
    return TEditText::GetValidationError();
}

long TNoEmptyStringEditText::GetValidationError()
{
    CStr255_AC text;
    GetText(text);
    if (text.Length() == 0)
        return kEmptyTextError;
    return TEditText::GetValidationError();
}

long TNoDashEditText::GetValidationError()
{
    CStr255_AC text;
    GetText(text);
    // The length is tested first, because byte 1 of an empty text is no part of it.
    if (text.Length() == 0 || text.Data()[1] == '-')
        return 1;
    return TEditText::GetValidationError();
}

long TCheckNumberText::GetValidationError()
{
    const long result = TNumberText::GetValidationError();
    if (TWindow* window = GetWindow())
        window->DoEvent(mCheckNumberChecked, this, nullptr);
    SysBeep(1);
    return result;
}

void RegisterTextFieldClasses()
{
    RegisterViewClass<TNameEditText>("TNameEditText");
    RegisterViewClass<TNoEmptyStringEditText>("TNoEmptyStringEditText");
    RegisterViewClass<TNoDashEditText>("TNoDashEditText");
    RegisterViewClass<TCheckNumberText>("TCheckNumberText");
}
