/*
 * Builds image file names from a base, a number and an extension, takes them apart again, and
 * counts upward until a folder has no file of that name. The base-name preferences are read at
 * each call and select between three forms: the Pazu scheme, a time stamp, and the plain base with
 * an underscore and number. The FormFileName and FormFileNameOld families share JoinUnderCap and
 * differ only in their length cap. The unique-name searches split an existing name where needed,
 * then form one candidate per number and test it with TryName, which works on the caller's FSSpec.
 * They reserve nothing, so a name is only known to be free at the moment of the test.
 */
#include "prefs/ImageFileNaming.h"
#include "base/CLocaleText.h"

#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/StringUtilities.h"
#include "prefs/StartSittingPrefs.h"

#include "base/MacDates.h"
#include "base/TextUtils.h"
#include "files/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The index is the month: 10 gives 'A' and 12 gives 'C'. The '0' in front only fills index 0, and
// the validator skips it.
constexpr char kPazuMonthTranslation[] = "0123456789ABC";
// The same for days: 10 gives 'A' and 31 gives 'V'.
constexpr char kPazuDayTranslation[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
constexpr long kLargestImageNumber = 999999;
constexpr long kPrintToFileTries = 100000;
// Counts the dot, so ".jpeg2000" is kept as ".jpeg200".
constexpr std::size_t kLongestExtensionKept = 8;

std::string Bytes(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

CStr255_AC Str(std::string_view bytes)
{
    return CStr255_AC::FromBytes(bytes);
}

// Cuts `text` to at most `length` bytes (nothing for a negative length).
void CutTo(std::string& text, long length)
{
    // The minimum with the present size matters: resize with a larger value would append zero
    // bytes to the name.
    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(0L, length))));
}

std::string Decimal(long number)
{
    return std::to_string(number);
}

std::string FiveDigits(long number)
{
    // Five is a minimum width: 42 becomes "00042", while 123456 keeps its six digits.
    char text[24];
    std::snprintf(text, sizeof text, "%05li", number);
    return text;
}

bool IsPazuType()
{
    return getBaseNamePrefPtr()->type == 3;
}

// Only the extension and the base are shortened, never the number, since the number is what tells
// the names of a search apart.
CStr255_AC JoinUnderCap(const CStr255_AC& base, const CStr255_AC& numberText, const CStr255_AC& ext, std::size_t cap)
{
    std::string b = Bytes(base);
    std::string e = Bytes(ext);
    const std::string number = Bytes(numberText);
    // An extension of a single character gets no dot, which also leaves a lone "." as it is.
    if (e.size() > 1 && e[0] != '.')
        e.insert(0, 1, '.');
    CutTo(e, kLongestExtensionKept);
    // The last term is the place of the underscore. With a cap of 31, "00012" and ".jpg", a base
    // may keep 31 - 4 - 5 - 1 = 21 bytes.
    const long room = long(cap) - long(e.size()) - long(number.size()) - (b.empty() ? 0 : 1);
    if (long(b.size()) > room)
        CutTo(b, room);
    // Tested after the cut, because a base with no room left is empty by now and must not leave a
    // leading underscore.
    if (!b.empty() && !number.empty())
        b += '_';
    return Str(b + number + e);
}

} // namespace

// ---- Building names ----------------------------------------------------

CStr255_AC createName(const CStr255_AC& base, long number, const CStr255_AC& ext, bool padWithZeros, short digits)
{
    // The Pazu form has no underscore and appends to the whole base: "A5240012" with number 7 and
    // ".jpg" gives "A524001200007.jpg".
    if (IsPazuType() && validatePazuBaseFileName(base))
        return Str(Bytes(base) + FiveDigits(number) + Bytes(ext));

    std::string b = Bytes(base);
    // Removes one underscore only; "Smith__" still ends in one afterwards.
    if (!b.empty() && b.back() == '_')
        b.pop_back();
    std::string numberText = Decimal(number);
    // A negative digit count is raised to 0 before the cast, which would otherwise turn it into a
    // huge width.
    if (padWithZeros && numberText.size() < std::size_t(std::max<short>(digits, 0)))
        numberText.insert(0, std::size_t(digits) - numberText.size(), '0');
    const std::string e = Bytes(ext);
    // Unlike JoinUnderCap, this path takes the extension as given: no dot is added and it is not
    // cut.
    const long reserved = long(e.size() + numberText.size()) + (b.empty() ? 0 : 1);
    if (long(b.size()) + reserved > long(kMaxFileNameLength))
        CutTo(b, long(kMaxFileNameLength) - reserved);
    return Str(b.empty() ? numberText + e : b + "_" + numberText + e);
}

CStr255_AC createNameNew(const CStr255_AC& prefix, long number, const CStr255_AC& ext)
{
    // Without padding in the preferences the number text can begin with blanks, and these become
    // part of the name.
    std::string name = Bytes(CStr255_AC(FormImageNumberAsPerPrefs(number))) + Bytes(ext);
    if (!prefix.IsEmpty())
        name = Bytes(prefix) + "_" + name;
    return Str(name);
}

CStr255_AC createNameForSittingImages(const CStr255_AC& base, long number, const CStr255_AC& ext)
{
    const tBaseNameStruct* prefs = getBaseNamePrefPtr();
    // Keeps only the eight-character prefix, so a base that already carries a number gets it
    // replaced: "A524001200007" with number 8 becomes "A524001200008" plus the extension.
    // createName appends instead.
    if (prefs->type == 3 && validatePazuBaseFileName(base))
        return Str(Bytes(base).substr(0, 8) + FiveDigits(number) + Bytes(ext));

    std::string b = Bytes(base);
    // The stamp replaces the given base altogether and is made anew at each call, so the
    // candidates of one search may carry different stamps.
    if (prefs->type == 6) {
        char stamp[80];
        getStdCDateTime(stamp, "%Y%m%d%H%M%S");
        b = stamp;
    }
    if (!b.empty() && b.back() == '_')
        b.pop_back();
    return FormFileName(Str(b), number, ext, prefs->imageNumPadWithZeros != 0, prefs->imageNumMaxDigits);
}

CStr255_AC FormFileName(const CStr255_AC& base, const CStr255_AC& numberText, const CStr255_AC& ext)
{
    return JoinUnderCap(base, numberText, ext, kMaxFileNameLength);
}

CStr255_AC FormFileName(const CStr255_AC& base, long number, const CStr255_AC& ext, bool padWithZeros, short digits)
{
    return FormFileName(base, CStr255_AC(FormImageNumber(number, padWithZeros, digits)), ext);
}

CStr255_AC FormFileNameOld(const CStr255_AC& base, const CStr255_AC& numberText, const CStr255_AC& ext)
{
    return JoinUnderCap(base, numberText, ext, kMaxPrintToFileNameLength);
}

CStr255_AC FormFileNameOld(const CStr255_AC& base, long number, const CStr255_AC& ext, bool padWithZeros, short digits)
{
    return FormFileNameOld(base, CStr255_AC(FormImageNumber(number, padWithZeros, digits)), ext);
}

tNumberText FormImageNumber(long number, bool padWithZeros, short digits)
{
    // -1 means "no number"; the empty text also makes JoinUnderCap leave out the underscore.
    if (number == -1)
        return tNumberText();
    const short own = static_cast<short>(Decimal(number).size());
    // The number's own length widens the field, up to six digits. 1234567 asks for seven, gets
    // six, and is then held at 10^6 - 1 = 999999.
    digits = std::clamp<short>(std::max(digits, own), 1, 6);
    const long largest = simplePower(10, digits) - 1;
    number = std::clamp(number, 0L, largest);
    char text[16];
    // The asterisk takes the width from an int argument, hence the cast. 12 in four digits gives
    // "0012" with padding and two blanks before "12" without.
    std::snprintf(text, sizeof text, padWithZeros ? "%0*li" : "%*li", int(digits), number);
    return tNumberText(text);
}

tNumberText FormImageNumberAsPerPrefs(long number)
{
    const tBaseNameStruct* prefs = getBaseNamePrefPtr();
    return FormImageNumber(number, prefs->imageNumPadWithZeros != 0, prefs->imageNumMaxDigits);
}

long simplePower(short base, short exponent)
{
    // There is no overflow check, so the caller has to keep the result within a long;
    // FormImageNumber asks for 10^6 at most.
    long result = 1;
    for (short i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// ---- Splitting names ---------------------------------------------------

CStr255_AC getBaseNameFromName(const CStr255_AC& name)
{
    std::string base, ext;
    SplitAtExtension(name, base, ext);
    return Str(base);
}

short getBaseNameAndExtension(const CStr255_AC& name, CStr255_AC& base, CStr255_AC& ext, const CStr255_AC& separator)
{
    base = CStr255_AC();
    ext = CStr255_AC();
    if (name.IsEmpty())
        return -1;
    CStr255_AC text = name;
    const short at = FindPosInReverse(separator, text);
    // Positions count from 1, and 0 means not found. For "a_12" and "_" the position is 2, so base
    // is "a" and ext is "_12".
    if (at > 0) {
        base = name.Copy(1, std::size_t(at - 1));
        ext = name.Copy(std::size_t(at), name.Length());
    }
    return 0;
}

CStr255_AC getExtensionFromSourceFile(const CStr255_AC& name)
{
    std::string base, ext;
    SplitAtExtension(name, base, ext);
    if (ext.empty())
        return CStr255_AC(".gen");
    // The search starts behind the dot at index 0.
    const std::size_t blank = ext.find(' ', 1);
    if (blank != std::string::npos)
        ext.resize(blank);
    return Str(ext);
}

CStr255_AC getExtensionFromInputType(short saveType)
{
    switch (saveType) {
    case 2: return CStr255_AC(".TIF");
    case 3: return CStr255_AC(".jpg");
    case 5: return CStr255_AC(".pct");
    case 6: return CStr255_AC(".tif");
    default: return CStr255_AC();
    }
}

long getImageNumberFromFileName(const tNumberText& name, short digits)
{
    // ConvertCStrToLong shows the message of a digit count out of range.
    if (digits < 1 || digits > 9)
        return ConvertCStrToLong(CStr255_AC(), digits);
    const std::string base = Bytes(getBaseNameFromName(CStr255_AC(name)));
    if (base.empty())
        return -1;
    // A base shorter than `digits` is used whole, and the count passed on shrinks with it: "7.jpg"
    // with 4 digits converts "7" as one digit, "IMG_0042.jpg" with 3 converts "042".
    const std::size_t n = std::min(std::size_t(digits), base.size());
    return ConvertCStrToLong(Str(base.substr(base.size() - n)), static_cast<short>(n));
}

// ---- The Pazu scheme ---------------------------------------------------

short formPazuBasePrefix(CStr255_AC& prefix, const DateTimeRec& when, short locationId)
{
    if (locationId <= 0)
        return -1;
    // The range checks also keep the indexes into the translation tables valid, so they must stay
    // ahead of the lookups below.
    if (when.month < 1 || when.month > 12)
        return -31;
    if (when.day < 1 || when.day > 31)
        return -32;
    if (when.year < 2000 || when.year > 2040)
        return -33;
    char year[8];
    std::snprintf(year, sizeof year, "%4i", int(when.year));
    char location[16];
    std::snprintf(location, sizeof location, "%04i", int(locationId));
    std::string text;
    // 5 October 2024 at location 12 gives 'A', '5', "24" and "0012", together "A5240012". Other
    // functions here rely on the length of eight, which holds for locations up to 9999.
    text += kPazuMonthTranslation[when.month];
    text += kPazuDayTranslation[when.day];
    text += std::string_view(year + 2, 2);
    text += location;
    prefix = Str(text);
    return 0;
}

short formPazuBasePrefix(CStr255_AC& prefix, short locationId)
{
    if (locationId <= 0)
        return -1;
    DateTimeRec now {};
    GetTime(&now);
    return formPazuBasePrefix(prefix, now, locationId);
}

short formPazuFileNameNoExt(CStr255_AC& name, long number)
{
    if (number < 0)
        return -1;
    name = Str(Bytes(name) + FiveDigits(number));
    return 0;
}

bool validPazuMonth(char c)
{
    const char upper = AsciiUpper(c);
    // The view starts behind the '0' and ends before the terminator, leaving "1" to "C".
    // Lower-case letters pass because of the conversion above.
    return upper != 0 && std::string_view(kPazuMonthTranslation + 1, 12).find(upper) != std::string_view::npos;
}

bool validPazuDay(char c)
{
    const char upper = AsciiUpper(c);
    return upper != 0 && std::string_view(kPazuDayTranslation + 1, 31).find(upper) != std::string_view::npos;
}

bool validatePazuBaseFileName(const CStr255_AC& name)
{
    // CStr255_AC counts characters from 1, and the length test has to come first. Plain names such
    // as "12345" pass too, so the naming functions here also ask for type 3 before they use the
    // Pazu form.
    return name.Length() >= 3 && validPazuMonth(char(name[1])) && validPazuDay(char(name[2]))
        && std::isdigit(name[3]);
}

bool getImageNumberFromPazuBaseFileName(const CStr255_AC& name, long& number)
{
    if (!validatePazuBaseFileName(name))
        return true;
    number = 1;
    long value = 0;
    // Characters 9 to 13 follow the eight-character prefix: "A524001200007" yields "00007", thus
    // 7.
    StringToNum(name.Copy(9, 5), &value);
    if (value > 0)
        number = value;
    return true;
}

// ---- Unique names ------------------------------------------------------

CStr255_AC getUniqueName(const CStr255_AC& base, long& counter, const CStr255_AC& ext, bool, FSSpec* fileSpec)
{
    CStr255_AC candidate;
    for (long tries = 1; tries <= kMaxFileNameLoop; ++tries) {
        candidate = createNameForSittingImages(base, counter, ext);
        if (TryName(fileSpec, candidate.Bytes()))
            return candidate;
        // Not raised after the last try, so that `counter` still belongs to the candidate
        // returned.
        if (tries < kMaxFileNameLoop)
            ++counter;
    }
    DisplayNormalMessage("getUniqueName: counter > kMaxFileNameLoop value");
    // This name is taken as well; apart from the message, the caller gets no sign of it.
    return candidate;
}

CStr255_AC getUniqueNameFromExisting(FSSpec* fileSpec)
{
    const CStr255_AC name(fileSpec->name);
    std::string base, ext;
    SplitAtExtension(name, base, ext);
    long number = 1;

    // The base stays whole here, old number included; createNameForSittingImages cuts a Pazu name
    // back to its prefix when it forms the candidates.
    if (IsPazuType()) {
        if (validatePazuBaseFileName(Str(base)))
            getImageNumberFromPazuBaseFileName(Str(base), number);
    } else {
        // The number follows the last "_" of the base name, or is the whole
        // base name when that begins with a digit and has no "_".
        std::size_t numberStart = std::string::npos;
        // Stays 0 for a name that is all number, so "0012.jpg" continues with an empty base and
        // number 12.
        std::size_t baseEnd = 0;
        const std::size_t underscore = base.rfind('_');
        if (underscore != std::string::npos) {
            baseEnd = underscore;
            numberStart = underscore + 1;
        } else if (!base.empty() && std::isdigit(static_cast<unsigned char>(base[0]))) {
            numberStart = 0;
        }
        if (numberStart != std::string::npos) {
            const std::string numberText = base.substr(numberStart);
            long value = 0;
            StringToNum(Str(numberText), &value);
            // Numbers outside 1 to 999999 restart the count at 1.
            number = value < 1 || value > kLargestImageNumber ? 1 : value;
            base.resize(baseEnd);
            // A zero-padded number wider than the preferences' digits (the
            // camera handlers' four) is counted on at its own width: the
            // sitting's names keep one form.
            const tBaseNameStruct* prefs = getBaseNamePrefPtr();
            const bool padded = numberText.size() > 1 && numberText[0] == '0'
                && numberText.find_first_not_of("0123456789") == std::string::npos;
            // With three digits in the preferences, "Smith_0012" would go on as "Smith_013"; this
            // branch tries "Smith_0012" and then "Smith_0013". Time-stamp names are excluded
            // because their base is replaced anyway.
            if (padded && prefs->type != 6 && short(numberText.size()) > prefs->imageNumMaxDigits) {
                if (!base.empty() && base.back() == '_')
                    base.pop_back();
                CStr255_AC candidate;
                for (long tries = 1; tries <= kMaxFileNameLoop; ++tries, ++number) {
                    candidate = FormFileName(Str(base), number, Str(ext), true, short(numberText.size()));
                    if (TryName(fileSpec, candidate.Bytes()))
                        return candidate;
                }
                DisplayNormalMessage("getUniqueName: counter > kMaxFileNameLoop value");
                return candidate;
            }
        }
    }
    return getUniqueName(Str(base), number, Str(ext), getBaseNamePrefPtr()->imageNumPadWithZeros != 0, fileSpec);
}

CStr255_AC getUniqueNameFromExistingForCustomerMode(FSSpec* fileSpec, long startNumber)
{
    std::string base, ext;
    SplitAtExtension(CStr255_AC(fileSpec->name), base, ext);
    // The old number stays in the base: "Smith_0012" from 1, padded to four digits, gives
    // "Smith_0012_0001". `startNumber` is a copy, so the caller does not see how far the count
    // went.
    return getUniqueName(Str(base), startNumber, Str(ext), getBaseNamePrefPtr()->imageNumPadWithZeros != 0, fileSpec);
}

CStr255_AC getUniqueNameForPrintToFile(const CStr255_AC& base, long& counter, const CStr255_AC& ext, short digits,
                                       FSSpec* fileSpec)
{
    CStr255_AC candidate;
    long tries = 1;
    for (;; ++tries) {
        candidate = FormFileNameOld(base, counter, ext, true, digits);
        // TryName runs before the limit is looked at, so the last candidate is tested too. Leaving
        // the loop here keeps `counter` at the number of the returned name.
        if (TryName(fileSpec, candidate.Bytes()) || tries == kPrintToFileTries)
            break;
        ++counter;
    }
    if (tries >= kMaxFileNameLoop)
        DisplayNormalMessage("getUniqueNameForPrintToFile: counter > kMaxFileNameLoop value");
    return candidate;
}
