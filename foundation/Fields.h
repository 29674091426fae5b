#pragma once
// Edit-text fields for typed values, and the number and date formatting they
// rest on. InitUFields (called last by RegisterMacAppClasses) registers the
// number and date fields and loads the globals: the system's number parts
// table ('itl4' 0), the general format ('FMAT' "GeneralFormat"), the date
// cache and the empty date record.
//
// Validation codes (GetValidationError): 0 valid, 1 text not acceptable,
// 2 below the minimum, 3 above the maximum, 4 the number cannot be shown in
// the field's format, 5 longer than the maximum length, 6 empty.
// Events: 500 a TFloatText gave up the target with a valid value; 8000 a
// TCheckNumberText was checked.

#include "base/CStr255_AC.h"
#include "base/MacDates.h"
#include "base/NumberFormats.h"
#include "framework/Controls.h"

enum : EventNumber {
    mFloatTextResigned = 500,
    mCheckNumberChecked = 8000,
};
enum : long { kEmptyTextError = 6 };

extern NumberParts gDefaultParts;
extern NumFormatString gGeneralFormat;
extern DateCacheRecord gDateCache;
extern LongDateRec gEmptyDateRec;
extern LongDateTime gZeroDateTime;

void InitUFields();
// Loads the number parts table of 'itl4' 0 and the empty date record
// (throws the resource error when there is no such resource).
void InitDefaultParts();
// Copies the 'FMAT' resource `name` into `format`; nothing without one.
void GetNamedFormat(const CStr255_AC& name, NumFormatString& format);
// A number as text in a format string; "?" when either fails.
void Float2String(double value, const CStr255_AC& formatString, CStr255_AC& out);
CStr255_AC floatToString(float value); // "##0.00"
// The system's time text of a date-time, with or without seconds.
void Time2String(LongDateTime dateTime, bool withSeconds, CStr255_AC& out);

class TFloatText : public TEditText {
public:
    TFloatText();
    TFloatText(const TFloatText&) = default;
    ~TFloatText() override = default;
    TFloatText* Clone() const override { return new TFloatText(*this); }

    void SetValue(double value, bool redraw); // clamped, shown in the field's format
    void SetFormat(const CStr255_AC& formatString, bool redraw);
    void SetMin(double value, bool redraw);
    void SetMax(double value, bool redraw);
    void GetValue(double& value) const { value = fValue; }
    // Shown in `formatString` (not the field's format), stored unclamped.
    void SetValueNew(float value, const CStr255_AC& formatString);

    bool ResignTarget(bool redraw) override;
    long GetValidationError() override;

private:
    double fValue { 0 };
    double fMinimum { -1e99 };
    double fMaximum { 1e99 };
    NumFormatString fFormat;
};

class TDateTimeText : public TEditText {
public:
    TDateTimeText() = default;
    TDateTimeText(const TDateTimeText&) = default;
    ~TDateTimeText() override = default;
    TDateTimeText* Clone() const override { return new TDateTimeText(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void GetValue(LongDateTime& value) const { value = fValue; }
    // Stores and shows the value (nothing here).
    virtual void SetValue(LongDateTime value, bool redraw);

protected:
    LongDateTime fValue { 0 };
};

class TDateText : public TDateTimeText {
public:
    TDateText() = default;
    TDateText(const TDateText&) = default;
    ~TDateText() override = default;
    TDateText* Clone() const override { return new TDateText(*this); }

    void DoPostCreate(TDocument* itsDocument) override; // the date form from the user area's low byte
    long GetValidationError() override;
    void SetValue(LongDateTime value, bool redraw) override;
    void SetFormat(DateForm form, bool redraw);
    const LongDateRec& GetDateRec() const { return fDateRec; }

private:
    DateForm fDateForm { shortDate };
    LongDateRec fDateRec {};
};

class TTimeText : public TDateTimeText {
public:
    TTimeText() = default;
    TTimeText(const TTimeText&) = default;
    ~TTimeText() override = default;
    TTimeText* Clone() const override { return new TTimeText(*this); }

    void DoPostCreate(TDocument* itsDocument) override; // seconds when the user area's low byte is set
    long GetValidationError() override;
    void SetValue(LongDateTime value, bool redraw) override;
    void SetFormat(bool withSeconds, bool redraw);

protected:
    // Parses the text onto `start`; 0 and the value shown, or 1.
    long ParseTime(const LongDateRec& start);

private:
    bool fWithSeconds { false };
};

class TSpecialTimeText : public TTimeText {
public:
    TSpecialTimeText() = default;
    TSpecialTimeText(const TSpecialTimeText&) = default;
    ~TSpecialTimeText() override = default;
    TSpecialTimeText* Clone() const override { return new TSpecialTimeText(*this); }

    // The date onto which typed times are placed.
    void SetCurrentDateRec(const LongDateRec& date) { fBaseDate = date; }
    long GetValidationError() override;

private:
    LongDateRec fBaseDate {};
};

// Refuses an apostrophe (1).
class TNameEditText : public TEditText {
public:
    TNameEditText() = default;
    TNameEditText(const TNameEditText&) = default;
    ~TNameEditText() override = default;
    TNameEditText* Clone() const override { return new TNameEditText(*this); }
    long GetValidationError() override;
};

// Refuses an empty text (6).
class TNoEmptyStringEditText : public TEditText {
public:
    TNoEmptyStringEditText() = default;
    TNoEmptyStringEditText(const TNoEmptyStringEditText&) = default;
    ~TNoEmptyStringEditText() override = default;
    TNoEmptyStringEditText* Clone() const override { return new TNoEmptyStringEditText(*this); }
    long GetValidationError() override;
};

// Refuses an empty text and a leading dash (1).
class TNoDashEditText : public TEditText {
public:
    TNoDashEditText() = default;
    TNoDashEditText(const TNoDashEditText&) = default;
    ~TNoDashEditText() override = default;
    TNoDashEditText* Clone() const override { return new TNoDashEditText(*this); }
    long GetValidationError() override;
};

// The framework's number check, then event 8000 to the window and a beep,
// on every check.
class TCheckNumberText : public TNumberText {
public:
    TCheckNumberText() = default;
    TCheckNumberText(const TCheckNumberText&) = default;
    ~TCheckNumberText() override = default;
    TCheckNumberText* Clone() const override { return new TCheckNumberText(*this); }
    long GetValidationError() override;
};

// The text fields InitUFields does not register.
void RegisterTextFieldClasses();
