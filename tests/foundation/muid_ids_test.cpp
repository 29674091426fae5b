/*
 * Checks ids built from a network address and a time against strings worked out here nibble by
 * nibble. Quad turns five nibbles into one group of symbols, and the expected ids interleave
 * address nibbles with nibbles of the scaled time. Where the machine's own address matters, the
 * generator is pointed at a directory tree under the test root instead of the real /proc and /sys.
 * That root and the cached address are shared by the whole process, so a test that depends on them
 * sets its root first.
 */
#include "foundation/Kwelta_MUID.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// The symbol table, written out here so that ids can be derived by hand.
const char* const kSymbols = "123456789ACEFGHJKLMNPQRSTUVWXYZK";

// Five nibbles, the first in bits 0-3, as four symbols (bits 15-19 first).
std::string Quad(std::array<unsigned, 5> n)
{
    // Five nibbles fill 20 bits, read back as four 5-bit groups. For { 0, 0, 0, 1, 0 } the word is
    // 0x1000, the groups are 0, 4, 0, 0 and the result is "1511".
    const unsigned w = n[0] | n[1] << 4 | n[2] << 8 | n[3] << 12 | n[4] << 16;
    std::string s;
    for (int shift : { 15, 10, 5, 0 })
        s += kSymbols[(w >> shift) & 31];
    return s;
}

const QRegularExpression kFourQuads(QStringLiteral("^[1-9ACEFGHJKLMNPQRSTUVWXYZ]{4}(-[1-9ACEFGHJKLMNPQRSTUVWXYZ]{4}){3}$"));
const QRegularExpression kFiveQuads(QStringLiteral("^[1-9ACEFGHJKLMNPQRSTUVWXYZ]{4}(-[1-9ACEFGHJKLMNPQRSTUVWXYZ]{4}){4}$"));

void WriteText(const fs::path& path, const std::string& text)
{
    // Missing parent directories are made first, since the stream would not create them. The
    // temporary stream closes at the end of its statement, so the text is on disk before the code
    // under test reads it; an existing file is replaced.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A fake /proc and /sys under the test root.
std::string FakeNetworkRoot(const std::string& name)
{
    const fs::path root = fs::path(vorltest::TestRoot()) / name;
    // A tree that is already there is accepted and not emptied, so tests that pass the same name
    // share its files.
    fs::create_directories(root / "sys/class/net");
    fs::create_directories(root / "proc/net");
    return root.string();
}

} // namespace

TEST(KweltaMUID, SelfTestAndHandDerivedIds)
{
    // Address 01:0a:fe:43:de:88 as nibbles M0..M11.
    const unsigned M[12] = { 0x0, 0x1, 0x0, 0xA, 0xF, 0xE, 0x4, 0x3, 0xD, 0xE, 0x8, 0x8 };

    // 369863227.523532 x 23 = 8506854233.04..., low 32 bits 8506854233 - 2^32
    // = 4211886937 = 0xFB0C4B59: T0..T7 from the low end.
    const unsigned T4q[8] = { 0x9, 0x5, 0xB, 0x4, 0xC, 0x0, 0xB, 0xF };
    // 12 address nibbles and 8 time nibbles make 20, enough for four groups. The first group is E,
    // B, 8, 5, 8 from the low end, or 0x858BE; its 5-bit groups 16, 22, 5, 30 read KR6Z.
    const std::string four = Quad({ M[9], T4q[6], M[10], T4q[1], M[11] }) + "-"
        + Quad({ M[6], T4q[2], M[7], T4q[5], M[8] }) + "-" + Quad({ M[3], T4q[3], M[4], T4q[7], M[5] }) + "-"
        + Quad({ M[0], T4q[0], M[1], T4q[4], M[2] });

    // 369863227.523532 x 7,000,000 = 2589042592664724 = 0x932B8740B4C94.
    const unsigned T[13] = { 0x4, 0x9, 0xC, 0x4, 0xB, 0x0, 0x4, 0x7, 0x8, 0xB, 0x2, 0x3, 0x9 };
    // The finer time fills 13 nibbles, and with the 12 of the address that makes 25, hence a fifth
    // group.
    const std::string five = Quad({ M[9], T[5], T[10], T[1], M[11] }) + "-" + Quad({ M[10], T[7], M[1], T[6], M[7] })
        + "-" + Quad({ M[6], T[2], M[4], T[9], M[8] }) + "-" + Quad({ M[3], T[3], T[11], T[8], M[5] }) + "-"
        + Quad({ M[0], T[0], T[12], T[4], M[2] });

    // The literals pin the derivation above before it is used to judge the generator.
    EXPECT_EQ(four, "KR6Z-V1YP-YKVC-2KFK");
    EXPECT_EQ(five, "L5KH-7KET-WJZ5-Y1VC-2HC1");
    const QString mac = QStringLiteral("01:0a:fe:43:de:88");
    EXPECT_EQ(Kwelta_MUID::fourQuadMUIDForMAC(mac, 369863227.523532).toStdString(), four);
    EXPECT_EQ(Kwelta_MUID::fiveQuadMUIDForMAC(mac, 369863227.523532).toStdString(), five);
    EXPECT_EQ(Kwelta_MUID::MUIDForMAC(mac, 369863227.523532, 4).toStdString(), four);
    // A group count of 7 still gives the five-group form.
    EXPECT_EQ(Kwelta_MUID::MUIDForMAC(mac, 369863227.523532, 7).toStdString(), five);

    // The capture has to be in place before the self-test runs, because the result lines are
    // looked for in what it writes to stderr.
    vorltest::StderrCapture err;
    EXPECT_TRUE(Kwelta_MUID::testMUIDGenerator());
    const std::string log = err.Text();
    EXPECT_NE(log.find("TEST RESULT: KR6Z-V1YP-YKVC-2KFK == KR6Z-V1YP-YKVC-2KFK"), std::string::npos) << log;
    EXPECT_NE(log.find("TEST RESULT: L5KH-7KET-WJZ5-Y1VC-2HC1 == L5KH-7KET-WJZ5-Y1VC-2HC1"), std::string::npos) << log;
}

TEST(KweltaMUID, SymbolsAndWords)
{
    EXPECT_EQ(Kwelta_MUID::digitForBase32Value(0), "1");
    EXPECT_EQ(Kwelta_MUID::digitForBase32Value(9), "A");
    // The table ends in a second K, so 31 and 16 give the same symbol and an id cannot be decoded
    // uniquely.
    EXPECT_EQ(Kwelta_MUID::digitForBase32Value(31), "K");
    EXPECT_TRUE(Kwelta_MUID::digitForBase32Value(32).isNull());
    EXPECT_TRUE(Kwelta_MUID::digitForBase32Value(-1).isNull());
    // 0xFFFFF: all four groups 31; 0x08421: each group 1.
    EXPECT_EQ(Kwelta_MUID::base32WordFor20BitInt(0xFFFFF), "KKKK");
    EXPECT_EQ(Kwelta_MUID::base32WordFor20BitInt(0x08421), "2222");
}

TEST(KweltaMUID, ZeroAddressLeavesOnlyTime)
{
    // t = 1 s: 23 = 0x17, so T0 = 7, T1 = 1 and every other nibble is zero.
    const std::string expected = Quad({ 0, 0, 0, 1, 0 }) + "-" + Quad({ 0, 0, 0, 0, 0 }) + "-"
        + Quad({ 0, 0, 0, 0, 0 }) + "-" + Quad({ 0, 7, 0, 0, 0 });
    EXPECT_EQ(expected, "1511-1111-1111-114K");
    EXPECT_EQ(Kwelta_MUID::fourQuadMUIDForMAC(QStringLiteral("00:00:00:00:00:00"), 1.0).toStdString(), expected);

    // Without any interface the same address is used, and not cached.
    Kwelta_MUID::SetNetworkInfoRootForTesting(QString::fromStdString(FakeNetworkRoot("no-net")));
    // The root has no interface entries, so the lookup falls back to zeros. The cache stays null,
    // which lets a later call look again.
    EXPECT_EQ(Kwelta_MUID::mainMACAddress(), "00:00:00:00:00:00");
    EXPECT_TRUE(gMACString.isNull());
    EXPECT_EQ(Kwelta_MUID::MUIDForTimeInterval(1.0).toStdString(), expected);
    EXPECT_TRUE(kFourQuads.match(Kwelta_MUID::MUID()).hasMatch());
    EXPECT_TRUE(kFiveQuads.match(Kwelta_MUID::MUID5()).hasMatch());
}

TEST(KweltaMUID, SevenPartAddressIsRefused)
{
    int buffer[12];
    // The -1 fill is not a nibble value, so it shows whether a refused call wrote anything.
    std::fill(std::begin(buffer), std::end(buffer), -1);
    vorltest::StderrCapture err;
    // Seven parts need 14 ints, 56 bytes at 4 bytes each, while the buffer has 12 ints, 48 bytes.
    EXPECT_FALSE(Kwelta_MUID::MACAddr(QStringLiteral("01:02:03:04:05:06:07"), buffer, sizeof buffer));
    EXPECT_NE(err.Text().find("bad size for buffer (too small) need at least 56 bytes"), std::string::npos) << err.Text();
    for (int n : buffer)
        EXPECT_EQ(n, -1);

    // An id for such an address is made as for the zero address.
    EXPECT_EQ(Kwelta_MUID::fourQuadMUIDForMAC(QStringLiteral("01:02:03:04:05:06:07"), 1.0), "1511-1111-1111-114K");

    // Six parts fill the same buffer exactly, high nibble of each byte first.
    ASSERT_TRUE(Kwelta_MUID::MACAddr(QStringLiteral("01:0a:fe:43:de:88"), buffer, sizeof buffer));
    const int expected[12] = { 0x0, 0x1, 0x0, 0xA, 0xF, 0xE, 0x4, 0x3, 0xD, 0xE, 0x8, 0x8 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(buffer[i], expected[i]) << i;
}

TEST(KweltaMUID, IdsMadeBackToBackDiffer)
{
    Kwelta_MUID::SetNetworkInfoRootForTesting(QString::fromStdString(FakeNetworkRoot("no-net")));
    std::set<QString> four, five;
    // The address is the same for all ids here. One step of the four-group time lasts 1/23 s,
    // about 43 ms, so ids made within one step must still differ.
    for (int i = 0; i < 2000; ++i) {
        const QString a = Kwelta_MUID::MUID();
        const QString b = Kwelta_MUID::MUID5();
        ASSERT_EQ(a.size(), 19);
        ASSERT_EQ(b.size(), 24);
        ASSERT_TRUE(kFourQuads.match(a).hasMatch()) << a.toStdString();
        ASSERT_TRUE(kFiveQuads.match(b).hasMatch()) << b.toStdString();
        four.insert(a);
        five.insert(b);
    }
    EXPECT_EQ(four.size(), 2000u);
    EXPECT_EQ(five.size(), 2000u);
    // The fixed-time form stays a pure function of its argument.
    EXPECT_EQ(Kwelta_MUID::MUIDForTimeInterval(5.0), Kwelta_MUID::MUIDForTimeInterval(5.0));
}

TEST(KweltaMUID, PrimaryInterfaceFromSysfs)
{
    const std::string root = FakeNetworkRoot("net");
    // Destination 00000000 marks the default route, so wlan0 is chosen although eth0 is listed
    // first and has the lower metric.
    WriteText(root + "/proc/net/route",
              "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
              "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
              "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    WriteText(root + "/sys/class/net/lo/address", "00:00:00:00:00:00\n");
    WriteText(root + "/sys/class/net/eth0/address", "52:54:00:12:34:56\n");
    WriteText(root + "/sys/class/net/wlan0/address", "A4:B1:C2:D3:E4:F5\n");
    Kwelta_MUID::SetNetworkInfoRootForTesting(QString::fromStdString(root));
    // The file holds upper case and a newline; the address comes back trimmed and in lower case.
    EXPECT_EQ(Kwelta_MUID::mainMACAddress(), "a4:b1:c2:d3:e4:f5");
    EXPECT_EQ(gMACString, "a4:b1:c2:d3:e4:f5");

    // Without a default route: the first interface by name that is not the
    // loopback and has a non-zero address.
    WriteText(root + "/proc/net/route", "Iface\tDestination\tGateway \tFlags\n");
    WriteText(root + "/sys/class/net/aa0/address", "00:00:00:00:00:00\n");
    WriteText(root + "/sys/class/net/a-lo/address", "11:11:11:11:11:11\n");
    // By name a-lo would come first, and its address is not zero; only this type marks it as a
    // loopback.
    WriteText(root + "/sys/class/net/a-lo/type", "772\n");
    // Setting the root again also drops the cached wlan0 address, which would otherwise be
    // returned.
    Kwelta_MUID::SetNetworkInfoRootForTesting(QString::fromStdString(root));
    EXPECT_EQ(Kwelta_MUID::mainMACAddress(), "52:54:00:12:34:56");
}

TEST(KweltaMUID, FailedLookupIsTriedAgain)
{
    const std::string root = FakeNetworkRoot("late-net");
    Kwelta_MUID::SetNetworkInfoRootForTesting(QString::fromStdString(root));
    EXPECT_EQ(Kwelta_MUID::mainMACAddress(), "00:00:00:00:00:00");
    WriteText(root + "/sys/class/net/eth0/address", "02:00:00:00:00:01\n");
    // The root is not set again here: the zero result was not cached, so this call reads the new
    // file.
    EXPECT_EQ(Kwelta_MUID::mainMACAddress(), "02:00:00:00:00:01");
    // Once found it is kept, even if the interface goes away.
    fs::remove_all(root + "/sys/class/net/eth0");
    EXPECT_EQ(Kwelta_MUID::mainMACAddress(), "02:00:00:00:00:01");
}
