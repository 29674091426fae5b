/*
 * Builds short text ids from a network hardware address and a time. The twelve address nibbles are
 * interleaved with nibbles of a scaled time value, packed into 20-bit words, and each word is
 * written as four base-32 symbols. MUID and MUID5 take the clock and pass it through
 * NextTimeValue, so the values they draw keep rising within a process, while the functions that
 * are given a time use it as it is. The machine's address is looked up under gMACMutex and kept in
 * gMACString once found. testMUIDGenerator runs the whole encoding on fixed input, so changes to
 * the alphabet, the scales or the nibble order show up there.
 */
#include "foundation/Kwelta_MUID.h"

#include "base/PathComponent.h"
#include "system/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>

// Null until a lookup succeeds. The functions here read and write it under gMACMutex.
QString gMACString;

namespace {

// 31 distinct symbols, 'K' at two positions; the order is this program's own.
const char* const kBase32Alphabet = "1,2,3,4,5,6,7,8,9,A,C,E,F,G,H,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,K";

// The self-test's address and time, and the ids they must give.
const char* const kTestMAC = "01:0a:fe:43:de:88";
constexpr double kTestTimeInterval = 369863227.523532;
const char* const kExpectedFourQuadID = "KR6Z-V1YP-YKVC-2KFK";
const char* const kExpectedFiveQuadID = "L5KH-7KET-WJZ5-Y1VC-2HC1";

// Time units per second: a four-quad id advances about every 43 ms, a five-quad id seven times per
// microsecond.
constexpr double kFourQuadScale = 23.0;
constexpr double kFiveQuadScale = 7000000.0;
constexpr int kNibbleCount = 12;

std::mutex gMACMutex;
QString gNetworkInfoRoot; // guarded by gMACMutex

// Last time values handed out by MUID and MUID5.
std::atomic<std::uint64_t> gLastFourQuadTime { 0 };
std::atomic<std::uint64_t> gLastFiveQuadTime { 0 };

// Split once on first use into 32 symbols, indexes 0 to 31; 'K' stands at 16 and 31, so an id
// cannot be turned back into its bits unambiguously.
const QStringList& Alphabet()
{
    static const QStringList symbols = QString::fromLatin1(kBase32Alphabet).split(QLatin1Char(','));
    return symbols;
}

// t x scale truncated toward zero to an unsigned 64-bit value. Values of 2^63
// and above go through the signed range with the top bit set afterwards.
// Negative and NaN products give 0; products beyond 2^64 the largest value.
std::uint64_t ScaledTime(double t, double scale)
{
    const double s = t * scale;
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!(s > 0))
        return 0;
    // Converting a double that does not fit the integer type is undefined behaviour, so the range
    // tests must come before the casts.
    if (s >= 2 * kTwo63)
        return UINT64_MAX;
    if (s >= kTwo63)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(s - kTwo63)) | (std::uint64_t(1) << 63);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(s));
}

double NowSinceReferenceDate()
{
    using namespace std::chrono;
    constexpr double kUnixToReferenceDate = 978307200.0; // 2001-01-01 00:00:00 UTC
    const double unixSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // Negative if the clock is set before the reference date; ScaledTime then gives 0 and
    // NextTimeValue simply counts upwards.
    return unixSeconds - kUnixToReferenceDate;
}

// The clock's value, or one unit past the last value handed out when the
// clock has not moved on since.
std::uint64_t NextTimeValue(std::atomic<std::uint64_t>& last, std::uint64_t now)
{
    std::uint64_t previous = last.load();
    std::uint64_t value;
    do {
        // With a last value of 100, a clock value of 100 gives 101, and one of 105 gives 105. When
        // another thread gets in first, the failed exchange reloads `previous` and the value is
        // computed anew, so two callers cannot receive the same one.
        value = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, value));
    return value;
}

unsigned Nibble(std::uint64_t v, int i)
{
    return static_cast<unsigned>((v >> (4 * i)) & 0xF);
}

// Five nibbles, the first in bits 0-3.
unsigned Word(unsigned n0, unsigned n1, unsigned n2, unsigned n3, unsigned n4)
{
    // Each argument must be below 16, or its bits would spill into the next nibble. The result
    // fits in 20 bits.
    return n0 | n1 << 4 | n2 << 8 | n3 << 12 | n4 << 16;
}

void AddressNibbles(const QString& mac, int (&m)[kNibbleCount])
{
    // A refused address leaves the nibbles at zero, as for a machine without
    // an interface.
    for (int& n : m)
        n = 0;
    // `m` is a reference to the array, so sizeof gives the full size in bytes, which is what
    // MACAddr expects. An address with fewer than six parts leaves the remaining nibbles at zero.
    Kwelta_MUID::MACAddr(mac, m, sizeof(m));
}

QString FourQuadID(const QString& mac, std::uint64_t v)
{
    int m[kNibbleCount];
    AddressNibbles(mac, m);
    auto M = [&](int i) { return static_cast<unsigned>(m[i]); };
    // Only the low 32 bits of the time enter the id, so at 23 units per second the time part
    // repeats after roughly 5.9 years.
    auto T = [&](int i) { return Nibble(v & 0xFFFFFFFFu, i); };
    // Address nibbles take positions 0, 2 and 4 of each word and time nibbles positions 1 and 3:
    // twelve and eight in all. Every index is used once, and changing the order changes every id.
    const unsigned w0 = Word(M(0), T(0), M(1), T(4), M(2));
    const unsigned w1 = Word(M(3), T(3), M(4), T(7), M(5));
    const unsigned w2 = Word(M(6), T(2), M(7), T(5), M(8));
    const unsigned w3 = Word(M(9), T(6), M(10), T(1), M(11));
    return QStringLiteral("%1-%2-%3-%4")
        .arg(Kwelta_MUID::base32WordFor20BitInt(w3), Kwelta_MUID::base32WordFor20BitInt(w2),
             Kwelta_MUID::base32WordFor20BitInt(w1), Kwelta_MUID::base32WordFor20BitInt(w0));
}

QString FiveQuadID(const QString& mac, std::uint64_t v)
{
    int m[kNibbleCount];
    AddressNibbles(mac, m);
    auto M = [&](int i) { return static_cast<unsigned>(m[i]); };
    // 52 bits at 7,000,000 units per second last a little over 20 years before the time part
    // repeats.
    auto T = [&](int i) { return Nibble(v, i); }; // T0..T12: the low 52 bits
    // Five words hold 25 nibbles, twelve from the address and thirteen from the time, again each
    // used once.
    const unsigned w0 = Word(M(0), T(0), T(12), T(4), M(2));
    const unsigned w1 = Word(M(3), T(3), T(11), T(8), M(5));
    const unsigned w2 = Word(M(6), T(2), M(4), T(9), M(8));
    const unsigned w3 = Word(M(10), T(7), M(1), T(6), M(7));
    const unsigned w4 = Word(M(9), T(5), T(10), T(1), M(11));
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(Kwelta_MUID::base32WordFor20BitInt(w4), Kwelta_MUID::base32WordFor20BitInt(w3),
             Kwelta_MUID::base32WordFor20BitInt(w2), Kwelta_MUID::base32WordFor20BitInt(w1),
             Kwelta_MUID::base32WordFor20BitInt(w0));
}

// --- The primary interface, from /proc and /sys ---------------------------

bool IsSafeInterfaceName(const QString& name)
{
    // The name becomes part of a path below /sys/class/net, so it must not lead to another folder.
    return IsOnePathComponent(name.toStdString());
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reading up to a fixed limit does not depend on the reported size, which is 0 for files in
    // /proc.
    return f.read(64 * 1024);
}

// The six-byte address of `iface` as "%02x:..." text; empty when the
// interface has none, or only zeros.
QString InterfaceAddress(const QString& root, const QString& iface)
{
    if (!IsSafeInterfaceName(iface))
        return {};
    const QString text = QString::fromLatin1(ReadSmallFile(root + "/sys/class/net/" + iface + "/address")).trimmed();
    static const QRegularExpression sixBytes(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    // Interfaces whose hardware address is not six bytes long are passed over here.
    if (!sixBytes.match(text).hasMatch())
        return {};
    unsigned bytes[6];
    bool nonZero = false;
    const QStringList parts = text.split(QLatin1Char(':'));
    for (int i = 0; i < 6; ++i) {
        bytes[i] = parts[i].toUInt(nullptr, 16);
        nonZero = nonZero || bytes[i] != 0;
    }
    if (!nonZero)
        return {};
    return QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
}

bool IsLoopback(const QString& root, const QString& iface)
{
    constexpr int kLoopbackType = 772; // ARPHRD_LOOPBACK
    if (iface == QLatin1String("lo"))
        return true;
    bool ok = false;
    // A type that cannot be read or parsed leaves `ok` false, and the interface then counts as an
    // ordinary one.
    const int type = QString::fromLatin1(ReadSmallFile(root + "/sys/class/net/" + iface + "/type")).trimmed().toInt(&ok);
    return ok && type == kLoopbackType;
}

// The interface of the default route (destination 00000000), if any.
QString DefaultRouteInterface(const QString& root)
{
    const QList<QByteArray> lines = ReadSmallFile(root + "/proc/net/route").split('\n');
    for (int i = 1; i < lines.size(); ++i) { // line 0 is the column header
        // simplified() turns the table's tabs and padding into single spaces. Field 0 is the
        // interface and field 1 the destination in hexadecimal; the first matching row wins,
        // whatever its metric.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() >= 2 && fields[1] == "00000000")
            return QString::fromLatin1(fields[0]);
    }
    return {};
}

QString LookUpPrimaryAddress(const QString& root)
{
    const QString routed = DefaultRouteInterface(root);
    if (!routed.isEmpty()) {
        const QString address = InterfaceAddress(root, routed);
        if (!address.isEmpty())
            return address;
    }
    // Reached when there is no default route or its interface has no usable address. Sorting by
    // name makes the choice repeatable for the same set of interfaces.
    const QStringList interfaces = QDir(root + "/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& iface : interfaces) {
        if (IsLoopback(root, iface))
            continue;
        const QString address = InterfaceAddress(root, iface);
        if (!address.isEmpty())
            return address;
    }
    return {};
}

} // namespace

QString Kwelta_MUID::MUID()
{
    // Each id length has its own last value, because the two scales produce numbers of very
    // different size.
    const std::uint64_t v = NextTimeValue(gLastFourQuadTime, ScaledTime(NowSinceReferenceDate(), kFourQuadScale));
    return FourQuadID(mainMACAddress(), v);
}

QString Kwelta_MUID::MUID5()
{
    const std::uint64_t v = NextTimeValue(gLastFiveQuadTime, ScaledTime(NowSinceReferenceDate(), kFiveQuadScale));
    return FiveQuadID(mainMACAddress(), v);
}

QString Kwelta_MUID::MUIDForTimeInterval(double t)
{
    return MUIDForTimeInterval(t, 4);
}

QString Kwelta_MUID::MUIDForTimeInterval(double t, int quadCount)
{
    return MUIDForMAC(mainMACAddress(), t, quadCount);
}

QString Kwelta_MUID::MUIDForMAC(const QString& mac, double t, int quadCount)
{
    // Every count other than 4 gives the five-quad form.
    return quadCount == 4 ? fourQuadMUIDForMAC(mac, t) : fiveQuadMUIDForMAC(mac, t);
}

QString Kwelta_MUID::fourQuadMUIDForMAC(const QString& mac, double t)
{
    // No NextTimeValue here: the same address and time give the same id each time.
    return FourQuadID(mac, ScaledTime(t, kFourQuadScale));
}

QString Kwelta_MUID::fiveQuadMUIDForMAC(const QString& mac, double t)
{
    return FiveQuadID(mac, ScaledTime(t, kFiveQuadScale));
}

QString Kwelta_MUID::mainMACAddress()
{
    // Held during the lookup as well, so threads that arrive together on the first call cause only
    // one successful search.
    std::lock_guard<std::mutex> lock(gMACMutex);
    if (gMACString.isNull()) {
        const QString found = LookUpPrimaryAddress(gNetworkInfoRoot);
        // A failed search is not remembered; the next call tries again, and ids use the zero
        // address until an interface is found.
        if (!found.isEmpty())
            gMACString = found;
    }
    return gMACString.isNull() ? QStringLiteral("00:00:00:00:00:00") : gMACString;
}

bool Kwelta_MUID::MACAddr(const QString& mac, int* buffer, unsigned size)
{
    if (!buffer)
        return false;
    const QStringList parts = mac.split(QLatin1Char(':'));
    // `size` is in bytes, and each part fills two ints: six parts need 48 bytes where an int has
    // four. A refusal leaves the buffer untouched.
    const unsigned long needed = static_cast<unsigned long>(parts.size()) * 2 * sizeof(int);
    if (needed > size) {
        NSLog("bad size for buffer (too small) need at least %lu bytes", needed);
        return false;
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray text = parts[i].toLatin1();
        // Text that is not hexadecimal reads as 0, and only the low byte of a larger value is
        // used. "fe" stores 15 and then 14.
        const long value = std::strtol(text.constData(), nullptr, 16);
        buffer[2 * i] = static_cast<int>((value >> 4) & 0xF);
        buffer[2 * i + 1] = static_cast<int>(value & 0xF);
    }
    return true;
}

QString Kwelta_MUID::base32WordFor20BitInt(unsigned w)
{
    // The highest five bits come first. 0x858BE splits into 16, 22, 5 and 30, which gives "KR6Z",
    // the first group of the expected four-quad id.
    return digitForBase32Value((w >> 15) & 31) + digitForBase32Value((w >> 10) & 31)
        + digitForBase32Value((w >> 5) & 31) + digitForBase32Value(w & 31);
}

QString Kwelta_MUID::digitForBase32Value(int v)
{
    const QStringList& symbols = Alphabet();
    if (v < 0 || v >= symbols.size())
        return {};
    return symbols[v];
}

bool Kwelta_MUID::testMUIDGenerator()
{
    const QString mac = QString::fromLatin1(kTestMAC);
    const QString four = fourQuadMUIDForMAC(mac, kTestTimeInterval);
    bool result = four == QLatin1String(kExpectedFourQuadID);
    NSLog("TEST RESULT: %s %s= %s", qUtf8Printable(four), result ? "=" : "!", kExpectedFourQuadID);

    const QString five = fiveQuadMUIDForMAC(mac, kTestTimeInterval);
    // The five-quad id is computed and logged even when the first comparison failed; the return
    // value requires both to match.
    result = result && five == QLatin1String(kExpectedFiveQuadID);
    NSLog("TEST RESULT: %s %s= %s", qUtf8Printable(five), result ? "=" : "!", kExpectedFiveQuadID);
    return result;
}

void Kwelta_MUID::SetNetworkInfoRootForTesting(const QString& root)
{
    std::lock_guard<std::mutex> lock(gMACMutex);
    gNetworkInfoRoot = root;
    // Clearing the cached address forces a new lookup under the new root; otherwise an address
    // found earlier would stay in use.
    gMACString = QString();
}
