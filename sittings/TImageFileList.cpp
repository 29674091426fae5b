/*
 * Orders a sitting's images, finds them by object or by file, and tells dependents when one is
 * added. Compare picks an ordering from the two sort fields: marks and folders, creation date,
 * name, or, for other pairs, the database records through CompareDB. The standing order ends in
 * finderSortWithLocale, which cuts both names into digit and non-digit runs and compares them pair
 * by pair. Setting the fields or inserting an image moves nothing, so a caller that wants the new
 * order has to sort afterwards.
 */
#include "sittings/TImageFileList.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "foundation/CocoaContext.h"
#include "sittings/TImageFileObject.h"

#include "base/TextUtils.h"
#include "files/TFile.h"

#include <QCollator>

#include <algorithm>
#include <cstring>
#include <QLocale>
#include <QString>

#include <memory>

namespace {

short compareNames(const CStr255_AC& a, const CStr255_AC& b)
{
    const short result = CompareText(a.Bytes().data(), b.Bytes().data(), a.Length(), b.Length());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// An image without a file gets date 0, which puts it before dated images when the oldest come
// first and behind them when the newest do.
unsigned long creationDate(const TImageFileObject* image)
{
    unsigned long date = 0;
    if (image && image->GetFile())
        image->GetFile()->GetCreationDate(date);
    return date;
}

long parentID(const TImageFileObject* image)
{
    return image && image->GetFile() ? image->GetFile()->GetFileSpec().parID : 0;
}

} // namespace

TImageFileList::~TImageFileList() = default;

void TImageFileList::SetSortFields(short first, short second)
{
    fSortField1 = first;
    fSortField2 = second;
}

void TImageFileList::Insert(void* image)
{
    // The image is appended before the broadcast, so a dependent that reacts to it already finds
    // it at the last place.
    InsertLast(image);
    Changed(kImageInserted, image);
}

bool TImageFileList::CheckIfFileExistsInList(TFile* file) const
{
    if (!file)
        return false;
    const FSSpec& wanted = file->GetFileSpec();
    const long size = GetSize();
    for (long i = 1; i <= size; ++i) {
        const TImageFileObject* image = GetImage(i);
        if (!image || !image->GetFile())
            continue;
        // CompareText's last level compares the bytes, so only the same bytes
        // compare equal: the folder and the name's bytes decide, without
        // weighing every name of a long list letter by letter.
        const FSSpec& held = image->GetFile()->GetFileSpec();
        if (held.parID == wanted.parID && held.name[0] == wanted.name[0]
            && std::memcmp(held.name + 1, wanted.name + 1, held.name[0]) == 0)
            return true;
    }
    return false;
}

short TImageFileList::Compare(const void* item1, const void* item2) const
{
    const auto* a = static_cast<const TImageFileObject*>(item1);
    const auto* b = static_cast<const TImageFileObject*>(item2);

    // A named order applies only when both fields hold its code. A mixed pair such as 77/44 falls
    // through to CompareDB, which skips both numbers because they lie above 40.
    if (fSortField1 == kSortByCreationDate && fSortField2 == kSortByCreationDate) {
        const unsigned long da = creationDate(a), db = creationDate(b);
        if (da != db)
            return da < db ? -1 : 1;
        return compareNames(a->GetFileName(), b->GetFileName());
    }
    if (fSortField1 == kSortByCreationDateNewestFirst && fSortField2 == kSortByCreationDateNewestFirst) {
        const unsigned long da = creationDate(a), db = creationDate(b);
        return da == db ? 0 : (da > db ? -1 : 1);
    }
    if (fSortField1 == kSortByName && fSortField2 == kSortByName)
        return compareNames(a->GetFileName(), b->GetFileName());
    if (fSortField1 == kSortStanding && fSortField2 == kSortStanding) {
        if (a->IsImageMarked() != b->IsImageMarked())
            return a->IsImageMarked() ? -1 : 1;
        const long pa = parentID(a), pb = parentID(b);
        if (pa != pb)
            return pa > pb ? -1 : 1;
        return finderSortWithLocale(CStr255ToNSString(a->GetFileName()), CStr255ToNSString(b->GetFileName()),
                                    nullptr);
    }
    return CompareDB(item1, item2);
}

// Looks up both records by file name on each call, so a sort makes two lookups for each pair it
// weighs. Two images without a record count as equal.
short TImageFileList::CompareDB(const void* item1, const void* item2) const
{
    const auto* a = static_cast<const TImageFileObject*>(item1);
    const auto* b = static_cast<const TImageFileObject*>(item2);
    // Both records on the heap: each is over 10 KB.
    auto recordA = std::make_unique<tRecordStruct>();
    auto recordB = std::make_unique<tRecordStruct>();
    const bool foundA = findStringAndReturnRecordNew(recordA.get(), a->GetFileName());
    const bool foundB = findStringAndReturnRecordNew(recordB.get(), b->GetFileName());
    if (!foundA && !foundB)
        return 0;
    if (foundA != foundB)
        return foundA ? 1 : -1; // images without a record come first
    // The second field is weighed only when the first one ties or lies outside 0 to 40. If neither
    // decides, the images count as equal.
    for (short field : { fSortField1, fSortField2 }) {
        if (field < 0 || field > 40)
            continue;
        const unsigned char* fa = recordA->field[field];
        const unsigned char* fb = recordB->field[field];
        const short result = CompareText(fa + 1, fb + 1, fa[0], fb[0]);
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
    return 0;
}

namespace {

QCollator caseInsensitiveCollator(const QLocale& locale)
{
    QCollator collator { locale };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Digit runs compare by value (leading zeros aside), other runs through the
// collator; full-width forms are folded to their plain ones first.
int finderCompare(const QString& first, const QString& second, const QCollator& collator)
{
    const QString a = first.normalized(QString::NormalizationForm_KC);
    const QString b = second.normalized(QString::NormalizationForm_KC);
    qsizetype i = 0, j = 0;
    // Each pass takes one whole run from each name. For "img2" and "img10" the first pass finds
    // "img" equal, and the second compares 2 with 10 and answers -1.
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype endA = i, endB = j;
        while (endA < a.size() && a[endA].isDigit() == digitA)
            ++endA;
        while (endB < b.size() && b[endB].isDigit() == digitB)
            ++endB;
        const QStringView runA = QStringView(a).sliced(i, endA - i);
        const QStringView runB = QStringView(b).sliced(j, endB - j);
        int result = 0;
        if (digitA && digitB) {
            qsizetype za = 0, zb = 0;
            // Stops before the last digit, so that "000" keeps one "0" and still has a value to
            // compare.
            while (za < runA.size() - 1 && runA[za] == u'0')
                ++za;
            while (zb < runB.size() - 1 && runB[zb] == u'0')
                ++zb;
            const QStringView valueA = runA.sliced(za), valueB = runB.sliced(zb);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. Nothing is converted to an integer, so a long run cannot
            // overflow.
            if (valueA.size() != valueB.size())
                result = valueA.size() < valueB.size() ? -1 : 1;
            else
                result = valueA.compare(valueB);
        } else {
            result = collator.compare(runA, runB);
        }
        if (result != 0)
            return result;
        // Both names move past their own run even if the lengths differ: "007" and "7" tie, and
        // the comparison goes on behind them.
        i = endA;
        j = endB;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

short finderSortWithLocale(const QString& a, const QString& b, const void* locale)
{
    // One collator for the current locale for the life of the process:
    // sorting a long list compares often. Main thread only.
    static const QCollator currentCollator = caseInsensitiveCollator(QLocale());
    // A locale passed in gets a collator built for this one call. Null uses the kept collator,
    // which stays with the locale that was current at the first call.
    const int result = locale ? finderCompare(a, b, caseInsensitiveCollator(*static_cast<const QLocale*>(locale)))
                              : finderCompare(a, b, currentCollator);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

TSortedByDateTimeFileList::~TSortedByDateTimeFileList() = default;

short TSortedByDateTimeFileList::Compare(const void* item1, const void* item2) const
{
    unsigned long da = 0, db = 0;
    static_cast<const TFile*>(item1)->GetCreationDate(da);
    static_cast<const TFile*>(item2)->GetCreationDate(db);
    return da == db ? 0 : (da < db ? -1 : 1);
}

long TImageFileList::IndexOfImage(const TImageFileObject* image) const
{
    for (long i = 1; i <= GetSize(); ++i)
        if (GetImage(i) == image)
            return i;
    return 0;
}

FSSpec TImageFileList::FileOfImage(long index) const
{
    FSSpec file {};
    // An index outside the list returns the zeroed spec. IndexOfFile answers 0 for its empty name,
    // so a missing place stays missing through both calls.
    if (index < 1 || index > GetSize())
        return file;
    if (const TImageFileObject* image = GetImage(index); image && image->GetFile())
        image->GetFile()->GetFileSpec(file);
    return file;
}

long TImageFileList::IndexOfFile(const FSSpec& file) const
{
    if (file.name[0] == 0)
        return 0;
    for (long i = 1; i <= GetSize(); ++i) {
        const TImageFileObject* image = GetImage(i);
        if (!image || !image->GetFile())
            continue;
        const FSSpec& own = image->GetFile()->GetFileSpec();
        // The volume counts here, unlike in CheckIfFileExistsInList. The length bytes are compared
        // first, so std::equal reads the same number of name bytes from both specs.
        if (own.vRefNum == file.vRefNum && own.parID == file.parID && own.name[0] == file.name[0]
            && std::equal(own.name + 1, own.name + 1 + own.name[0], file.name + 1))
            return i;
    }
    return 0;
}
