#pragma once
// Machine-unique ids: the primary network interface's hardware address and
// the current time, written as four (or five) groups of four base-32 symbols
// joined by "-". Ids never contain 0, O, I, B or D.
//
// Four-quad form (19 characters): time in 1/23 s, low 32 bits.
// Five-quad form (24 characters): time in 1/7,000,000 s, low 52 bits.
// Ids made by MUID and MUID5 are distinct within the process even when made
// within one tick of their clock: the time value they use never repeats.

#include <QString>

class Kwelta_MUID {
public:
    Kwelta_MUID() = delete; // class operations only

    static QString MUID();  // four quads, address and now
    static QString MUID5(); // five quads, address and now

    // Pure functions of their time argument (seconds since 2001-01-01 UTC).
    static QString MUIDForTimeInterval(double t);
    static QString MUIDForTimeInterval(double t, int quadCount);
    // Four quads when quadCount is 4, five for any other count.
    static QString MUIDForMAC(const QString& mac, double t, int quadCount);
    static QString fourQuadMUIDForMAC(const QString& mac, double t);
    static QString fiveQuadMUIDForMAC(const QString& mac, double t);

    // "xx:xx:xx:xx:xx:xx" of the primary interface, looked up on first use
    // and cached; "00:00:00:00:00:00" when none is found (not cached).
    static QString mainMACAddress();

    // Splits "xx:xx:..." on ':' and stores each part's high and low nibble
    // into `buffer` (size in bytes). An address with more parts than the
    // buffer holds is refused with a log line and leaves the buffer as it was.
    static bool MACAddr(const QString& mac, int* buffer, unsigned size);

    // Four symbols for bits 15-19, 10-14, 5-9 and 0-4 of `w`.
    static QString base32WordFor20BitInt(unsigned w);
    // The symbol for 0..31; a null string outside.
    static QString digitForBase32Value(int v);

    // Makes both forms for a fixed address and time, compares them with the
    // expected ids and logs each comparison.
    static bool testMUIDGenerator();

    // Where /proc and /sys are read from ("" for the real ones); also drops
    // the cached address.
    static void SetNetworkInfoRootForTesting(const QString& root);
};

// The cached address; null until the first successful lookup.
extern QString gMACString;
