#include "imaging/ImageMetadata.h"

#include "base/MacDates.h"
#include "base/MacErrors.h"
#include "base/WholeFile.h"
#include "files/FSRef.h"
#include "files/FinderInfo.h"
#include "foundation/CocoaContext.h"
#include "imageio/ImageIO.h"
#include "foundation/FileAttributes.h"
#include "system/Log.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kUnixTo2001 = 978307200.0;
constexpr std::size_t kTagWindow = 200000;
constexpr std::size_t kValueWindow = 30;

#if defined(__x86_64__)
// The places of the 32 from `at` where `needle` (n bytes) may begin: its
// first and last bytes are there (bit i: place at + i).
__attribute__((target("avx2"))) inline std::uint32_t CandidatesAt(const char* data, std::size_t at, std::size_t n,
    __m256i first, __m256i last)
{
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + n - 1));
    return std::uint32_t(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(tails, last))));
}

// The last of the candidates (bit i: place at + i) where the needle's
// middle matches too.
bool LastVerified(const char* data, std::string_view needle, std::size_t at, std::uint64_t mask, std::size_t& found)
{
    while (mask) {
        const unsigned bit = 63u - unsigned(__builtin_clzll(mask));
        if (std::memcmp(data + at + bit + 1, needle.data() + 1, needle.size() - 2) == 0) {
            found = at + bit;
            return true;
        }
        mask &= ~(std::uint64_t(1) << bit);
    }
    return false;
}

// The last place below `end` (coming down 64, then 32 places at a time while
// as many are left) where `needle` (two bytes or more) begins, as LastOccurrence looks;
// false with `end` below 32 when there is none in those blocks.
__attribute__((target("avx2"))) bool LastInBlocksOf32(const char* data, std::string_view needle, std::size_t& end,
    std::size_t& found)
{
    const std::size_t n = needle.size();
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    // 64 places a turn while 64 are left: one test of both halves' candidates.
    for (; end >= 64; end -= 64) {
        const std::size_t at = end - 64;
        const std::uint64_t mask = (std::uint64_t(CandidatesAt(data, at + 32, n, first, last)) << 32)
            | CandidatesAt(data, at, n, first, last);
        if (LastVerified(data, needle, at, mask, found))
            return true;
    }
    for (; end >= 32; end -= 32)
        if (LastVerified(data, needle, end - 32, CandidatesAt(data, end - 32, n, first, last), found))
            return true;
    return false;
}

bool HasAVX2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The place of the last occurrence of `needle` in `text`, npos when there is
// none. The search runs backwards from the end of the text, 32 or 16 places
// at a time: a place is compared whole only where both the needle's first
// and its last byte match (about one place in 65,536 of a picture's
// compressed data), so a 200 KB window costs a few microseconds.
std::size_t LastOccurrence(std::string_view text, std::string_view needle)
{
    const std::size_t n = needle.size();
    if (n == 0)
        return text.size();
    if (n > text.size())
        return std::string_view::npos;
    const char* const data = text.data();
    std::size_t end = text.size() - n + 1; // the places left to look at: [0, end)
#if defined(__x86_64__)
    if (n >= 2 && HasAVX2()) {
        std::size_t found = 0;
        if (LastInBlocksOf32(data, needle, end, found))
            return found;
    }
#endif
#if defined(__SSE2__)
    if (n >= 2) {
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        while (end >= 16) {
            const std::size_t at = end - 16;
            const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1));
            unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
            while (mask) {
                const unsigned bit = 31u - unsigned(__builtin_clz(mask));
                if (std::memcmp(data + at + bit + 1, needle.data() + 1, n - 2) == 0)
                    return at + bit;
                mask &= ~(1u << bit);
            }
            end = at;
        }
    }
#endif
    // The places left (all of them without vectors): from one first byte of
    // the needle back to the one before it.
    while (end > 0) {
        const void* hit = ::memrchr(data, needle.front(), end);
        if (!hit)
            break;
        const std::size_t at = std::size_t(static_cast<const char*>(hit) - data);
        if (std::memcmp(data + at, needle.data(), n) == 0)
            return at;
        end = at;
    }
    return std::string_view::npos;
}

double SecondsSince2001(std::int64_t unixSeconds)
{
    return double(unixSeconds) - kUnixTo2001;
}

// "YYYY:MM:DD HH:MM:SS" as local time, with the zone's offset of that date
// (not of today: a winter picture read in summer keeps its hour).
std::optional<double> ParseExifDate(const QString& text)
{
    if (text.size() < 19 || text[4] != u':' || text[7] != u':' || text[10] != u' ')
        return std::nullopt;
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return SecondsSince2001(local.toSecsSinceEpoch());
}

bool IsZeroDate(unsigned long macSeconds)
{
    if (macSeconds == 0)
        return true;
    const std::time_t unixTime = MacSecondsToUnixTime(macSeconds);
    return unixTime == 0 || unixTime == -2082844800;
}

} // namespace

std::optional<double> GetInternalPictureCaptureDate(const QString& path, const QString& dictionaryKey,
    const QString& dateKey, bool log)
{
    CocoaContext context;
    if (path.isEmpty()) {
        NSLog("Unable to conver to NSURL");
        return std::nullopt;
    }
    CGImageSourceRef source = CGImageSourceCreateWithURL(QUrl::fromLocalFile(path), PlistValue());
    if (!source)
        return std::nullopt;
    PlistValue options = PlistValue::Dictionary();
    options.insert(kCGImageSourceShouldCache, PlistValue::Boolean(true));
    options.insert(kCGImageSourceShouldAllowFloat, PlistValue::Boolean(true));
    const PlistValue properties = CGImageSourceCopyPropertiesAtIndex(source, 0, options);
    CGImageSourceRelease(source);
    const QString text = properties.value(dictionaryKey).value(dateKey).toString();
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> date = ParseExifDate(text);
    if (log && date)
        NSLog("capture date of %s: %s", qUtf8Printable(path), qUtf8Printable(text));
    return date;
}

std::optional<double> GetInternalExifPictureCaptureDate(const QString& path, bool log)
{
    return GetInternalPictureCaptureDate(path, kCGImagePropertyExifDictionary, kCGImagePropertyExifDateTimeOriginal,
        log);
}

std::optional<double> GetInternalPictureCaptureDate(const QString& path, bool log)
{
    return GetInternalExifPictureCaptureDate(path, log);
}

std::optional<double> GetFileCreationDate(const QString& path)
{
    if (const std::optional<double> capture = GetInternalPictureCaptureDate(path, false))
        return capture;
    const std::string file = path.toStdString();
    unsigned long created = 0, modified = 0;
    if (path.isEmpty() || GetItemModificationDate(file, &modified) != noErr)
        return std::nullopt;
    if (GetItemCreationDate(file, &created) != noErr || IsZeroDate(created))
        return SecondsSince2001(MacSecondsToUnixTime(modified));
    return SecondsSince2001(MacSecondsToUnixTime(created));
}

short copyDateFromSourceToDestination(FSSpec* source, FSSpec* destination)
{
    if (!source || !destination)
        return 0;
    if (source->vRefNum == destination->vRefNum && source->parID == destination->parID
        && source->name[0] == destination->name[0]
        && std::memcmp(source->name + 1, destination->name + 1, source->name[0]) == 0) {
        NSLog("copyDateFromSourceToDestination - Source Item is the same as Destination Item");
        return 0;
    }
    FSRef sourceRef, destinationRef;
    if (FSpMakeFSRef(source, &sourceRef) != noErr) {
        NSLog("copyDateFromSourceToDestination - Source Item does NOT Exist or something...");
        return 0;
    }
    if (FSpMakeFSRef(destination, &destinationRef) != noErr) {
        NSLog("copyDateFromSourceToDestination - Destination Item does NOT Exist or something...");
        return 0;
    }
    UInt8 sourcePath[4096], destinationPath[4096];
    if (FSRefMakePath(&sourceRef, sourcePath, sizeof sourcePath) != noErr
        || FSRefMakePath(&destinationRef, destinationPath, sizeof destinationPath) != noErr)
        return 0;
    const std::optional<double> date = GetFileCreationDate(QString::fromUtf8(reinterpret_cast<char*>(sourcePath)));
    if (date)
        changeFileAttributes(QString::fromUtf8(reinterpret_cast<char*>(destinationPath)), NSFileCreationDate,
            PlistValue::Date(*date));
    return 0;
}

QString GetImageDataWithTag(const QString& path, const QString& tag)
{
    CocoaContext context;
    if (tag.isEmpty() || path.isEmpty())
        return QString();
    // Only the search window and the value after it are read, into a buffer
    // of this thread's that is kept for the next file: a fresh one of 200 KB
    // is mapped, faulted in and unmapped for every picture.
    thread_local std::vector<char> buffer;
    buffer.resize(kTagWindow + kValueWindow);
    std::size_t got = 0;
    if (ReadRegularFilePrefix(path.toStdString(), buffer.data(), buffer.size(), got) != 0)
        return QString();
    const std::string_view bytes(buffer.data(), got);
    const QByteArray needle = tag.toUtf8();
    const std::string_view window(bytes.data(), std::min(bytes.size(), kTagWindow));
    const std::size_t found = LastOccurrence(window, std::string_view(needle.constData(), std::size_t(needle.size())));
    if (found == std::string_view::npos)
        return QString();
    const std::size_t start = found + std::size_t(needle.size());
    std::string value(bytes.substr(start, std::min(kValueWindow, bytes.size() - start)));
    value.resize(std::strlen(value.c_str()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(value.data(), qsizetype(value.size())));
    if (decoder.hasError())
        return QString();
    text = text.toLower();
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (lineFeed < 0)
        return QString();
    text.truncate(lineFeed);
    auto trimmed = [](QChar c) { return c == u'"' || c == u'=' || c == u' '; };
    qsizetype first = 0, last = text.size();
    while (first < last && trimmed(text[first]))
        ++first;
    while (last > first && trimmed(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QString decodeFromUrlString(const QString& text)
{
    if (text.isEmpty()) {
        NSLog(".....Passed NIL string");
        return QString();
    }
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(u'/'))
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    QString path = url.path();
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    if (!url.host().isEmpty())
        path = path.isEmpty() ? url.host() : url.host() + u'/' + path;
    const QStringList parts = path.split(u'/');
    if (parts.size() != 3)
        return QString();
    return parts[2];
}
