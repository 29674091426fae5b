// Renaming image files with the date-formed prefix and suffix of the
// base-name preferences.

#include "sittings/ImageRenaming.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <QLocale>

#include <cstring>
#include <ctime>

namespace {

// Turns date patterns into text and uses the results as prefixes and suffixes of image file names.
// formPrefixString walks a pattern and hands each run of one letter to field; RenameFileWithsuffix
// and RenameFileWithprefix build a new name from that text, and MoveToName carries it to the disk,
// the file object and the image's order file. MoveToName broadcasts nothing, so its callers tell
// the current input handler's list once it has succeeded.
QString padded(int value, qsizetype width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// One run of a pattern letter, formatted as the date formatter does.
QString field(QChar letter, qsizetype count, const std::tm& t)
{
    // A fixed locale keeps month and day names in English whatever language the system uses.
    static const QLocale posix(QLocale::English, QLocale::UnitedStates);
    switch (letter.unicode()) {
    case 'y':
        // Just "yy" shortens the year: 2024 gives "24". Other counts are minimum widths, so "y"
        // gives "2024" and "yyyyy" gives "02024".
        return count == 2 ? padded((t.tm_year + 1900) % 100, 2) : padded(t.tm_year + 1900, count);
    case 'M':
    case 'L':
        if (count >= 4)
            return posix.monthName(t.tm_mon + 1, QLocale::LongFormat);
        if (count == 3)
            return posix.monthName(t.tm_mon + 1, QLocale::ShortFormat);
        return padded(t.tm_mon + 1, count);
    case 'd':
        return padded(t.tm_mday, count);
    case 'D':
        return padded(t.tm_yday + 1, count);
    case 'E':
        // tm_wday counts Sunday as 0, while QLocale numbers Monday 1 to Sunday 7, so 0 has to
        // become 7.
        return posix.dayName(t.tm_wday == 0 ? 7 : t.tm_wday, count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
    case 'H':
        return padded(t.tm_hour, count);
    case 'k':
        // The four hour letters differ in range: midnight is "0" for H and K, "24" for k and "12"
        // for h; 13:00 is "13" for H and k, "1" for h and K.
        return padded(t.tm_hour == 0 ? 24 : t.tm_hour, count);
    case 'h':
        return padded(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, count);
    case 'K':
        return padded(t.tm_hour % 12, count);
    case 'm':
        return padded(t.tm_min, count);
    case 's':
        return padded(t.tm_sec, count);
    case 'S':
        // std::tm holds no fraction of a second, so the run is filled with zeros to its length.
        return QString(count, QLatin1Char('0'));
    case 'a':
        return t.tm_hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    default:
        return QString(count, letter);
    }
}

void broadcastRenamed(TImageFileObject* image)
{
    if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
        handler->GetFileList()->Changed(kImageRenamedWithAffix, image);
}

} // namespace

QString formPrefixString(const QString& format)
{
    if (format.isNull()) {
        NSLog("%s - prefixFormatString is NIL", "formPrefixString");
        return {};
    }
    // The clock is read once for the whole pattern, so its fields cannot straddle a change of
    // minute or day.
    const std::time_t now = CurrentWallTime();
    std::tm local {};
    localtime_r(&now, &local);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text; '' is one quote.
            qsizetype j = i + 1;
            if (j < format.size() && format[j] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i = j + 1;
                continue;
            }
            while (j < format.size()) {
                if (format[j] == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += format[j++];
            }
            // Steps past the closing quote. When there is none, the inner loop has taken the rest
            // of the pattern and i lands beyond its end, which the loop's < test still stops.
            i = j + 1;
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            // The length of the run selects the form: "yyyyMMdd" splits into runs of 4, 2 and 2,
            // which on 5 March 2024 give "2024", "03" and "05".
            qsizetype j = i;
            while (j < format.size() && format[j] == c)
                ++j;
            out += field(c, j - i, local);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    if (out.isEmpty()) {
        NSLog("unable to get tempString????");
        NSLog("%s - should not be here - dateString is NIL", "formPrefixString");
        return {};
    }
    return out;
}

OSErr TImageFileObject::MoveToName(const CStr255_AC& newName)
{
    // Long names are renamed by their disk names; the FSSpec then carries
    // the short form of the new name.
    if (!fFile || newName.Length() == 0)
        return bdNamErr;
    FSSpec old {};
    fFile->GetFileSpec(old);
    // The order file is found under the image's name before that changes.
    FSSpec order = old;
    const bool hasOrder = doesStudentOrderFileExistNew(order);
    Str255 name;
    // A Pascal string starts with its length byte, hence one byte more than the length.
    std::memcpy(name, newName.Data(), newName.Length() + 1u);
    // The disk comes first: if this fails, the file object still holds the old name and spec, and
    // the order file has not been touched.
    const OSErr err = fFile->RenameFile(name);
    if (err != noErr)
        return err;
    fFile->SetName(name);
    // Only volume and parent folder are carried over; the name is left empty for
    // GetValidFileFSSpec to fill in from newName.
    FSSpec renamed { old.vRefNum, old.parID, {} };
    GetValidFileFSSpec(newName, &renamed, false, true);
    fFile->Specify(renamed);

    // The order file follows, always in the ".i" form.
    if (hasOrder && newName.Length() + 2 <= 255) {
        // The two added characters must fit the 255 a Pascal string can hold, so with a name
        // longer than 253 the order file keeps its old name.
        const CStr255_AC orderName = newName + ".i";
        Str255 target;
        std::memcpy(target, orderName.Data(), orderName.Length() + 1u);
        FSpRename(&order, target);
    }
    return noErr;
}

void TImageFileObject::RenameFileWithsuffix()
{
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    if (!names->useSuffixForFileName || !fFile)
        return;
    const CStr255_AC name = GetFileName();
    const CStr255_AC base = getBaseNameFromName(name);
    const CStr255_AC ext = getExtensionFromSourceFile(name);
    const QString pattern = CStr255ToNSString(CStr255_AC(names->suffixForFileName));
    const QString suffix = formPrefixString(pattern);
    NSLog("myInput = %s", qUtf8Printable(pattern));
    NSLog("myOutput = %s", qUtf8Printable(suffix));
    CStr255_AC newName = base + NSStringToCStr255(suffix) + ext;
    NSLog("new name to be formed = %s", newName.ToUtf8().c_str());
    if (getMyInputPrefs()->enableCustomerOrderMode) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        long counter = handler ? handler->GetNumberOfFiles() : 0;
        FSSpec folder {};
        fFile->GetFileSpec(folder);
        // In customer order mode this replaces the name formed above. The number of files the
        // handler has, or 0 without a handler, goes in as the counter, and the image's own folder
        // as the place to look.
        newName = getUniqueName(getBaseNameBeforeUnderscore(name) + NSStringToCStr255(suffix), counter, ext,
                                names->imageNumPadWithZeros != 0, &folder);
        NSLog("Customer Order Mode is enabled, new name to be formed = %s", newName.ToUtf8().c_str());
    }
    if (const OSErr err = MoveToName(newName); err != noErr) {
        NSLog("An error occured renaming the file = %d", int(err));
        return;
    }
    broadcastRenamed(this);
}

void TImageFileObject::RenameFileWithprefix()
{
    // The suffix goes first and under its own preference, so it is applied even when prefixes are
    // off. The name read below therefore already carries it, and with both preferences on the file
    // is renamed and broadcast twice.
    RenameFileWithsuffix();
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    if (!names->usePrefixForFileName || !fFile)
        return;
    const CStr255_AC name = GetFileName();
    const QString pattern = CStr255ToNSString(CStr255_AC(names->prefixForFileName));
    const QString prefix = formPrefixString(pattern);
    NSLog("myInput = %s", qUtf8Printable(pattern));
    NSLog("myOutput = %s", qUtf8Printable(prefix));
    CStr255_AC newName = NSStringToCStr255(prefix) + name;
    NSLog("new name to be formed = %s", newName.ToUtf8().c_str());
    if (getMyInputPrefs()->enableCustomerOrderMode) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        long counter = handler ? handler->GetNumberOfFiles() : 0;
        FSSpec folder {};
        fFile->GetFileSpec(folder);
        newName = getUniqueName(NSStringToCStr255(prefix) + getBaseNameBeforeUnderscore(name), counter,
                                getExtensionFromSourceFile(name), names->imageNumPadWithZeros != 0, &folder);
        NSLog("Customer Order Mode is enabled, new name to be formed = %s", newName.ToUtf8().c_str());
    }
    // A failed move leaves without a broadcast, so the list hears only of renames that took place;
    // a suffix added above stays.
    if (const OSErr err = MoveToName(newName); err != noErr) {
        NSLog("An error occured renaming the file = %d", int(err));
        return;
    }
    broadcastRenamed(this);
}

// RenameFile asks this before MoveToName, which by itself refuses just an empty name.
bool IsUsableItemName(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    return !bytes.empty() && bytes != "." && bytes != "..";
}
