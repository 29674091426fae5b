/*
 * Builds property-list values, writes them as XML or to a file, reads them back and compares the
 * result with the value they came from. Input that cannot be read must give a null value, and a
 * reader given an error string must fill it; the tests check both sides of that contract.
 * EveryType supplies the in-memory sample, while kMacWritten supplies text that the writer under
 * test did not produce, so a mistake shared by writer and reader cannot hide. Tests that touch the
 * disk work below TestRoot.
 */
#include "system/PlistValue.h"

#include "support/ProcessLocale.h"
#include "support/SpecialFiles.h"
#include "support/TestEnvironment.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>

namespace {

// A preference file as the Mac writes it: keys not in sorted order, data
// split over lines, a keyed-archive reference.
const char* kMacWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>inputPref</key>
	<data>
	AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKiss
	LS4v
	</data>
	<key>Editable Text  01</key>
	<string>Caf&#233; &amp; Bar &lt;1&gt;</string>
	<key>count</key>
	<integer>-3</integer>
	<key>scale</key>
	<real>0.75</real>
	<key>on</key>
	<true/>
	<key>off</key>
	<false/>
	<key>when</key>
	<date>2020-01-06T10:40:00Z</date>
	<key>list</key>
	<array>
		<string>a</string>
		<dict/>
		<array/>
	</array>
	<key>ref</key>
	<dict>
		<key>CF$UID</key>
		<integer>12</integer>
	</dict>
</dict>
</plist>
)";

// Returns a fresh dictionary on each call, so a caller may compare a value read back against a
// second call. The keys go in unsorted, zeta before alpha, so that a writer or reader that sorts
// them is noticed.
PlistValue EveryType()
{
    PlistValue d = PlistValue::Dictionary();
    d.insert("zeta", QString::fromUtf8("caf\xc3\xa9 <&> \"quoted\" \xe2\x80\xa6"));
    // The explicit length is needed because the data begins with a zero byte, at which a length
    // taken from the C string would stop.
    d.insert("alpha", QByteArray("\0\1\2\xff", 4));
    // The lowest value has no positive counterpart in 64 bits, so a reader that parses the digits
    // first and negates afterwards would overflow here.
    d.insert("min", PlistValue::Integer(std::numeric_limits<std::int64_t>::min()));
    d.insert("max", PlistValue::Integer(std::numeric_limits<std::int64_t>::max()));
    d.insert("negative", PlistValue::Integer(-42));
    // 0.1 has no exact binary form. It compares equal after the round trip only if enough digits
    // are written.
    d.insert("real", PlistValue::Real(0.1));
    d.insert("tiny", PlistValue::Real(-1.5e-300));
    d.insert("yes", PlistValue::Boolean(true));
    d.insert("no", PlistValue::Boolean(false));
    // Dates count seconds from the start of 2001 in UTC. 600000000 is 6944 days and 38400 seconds,
    // which gives 2020-01-06 at 10:40:00; the negative date below is one day before the epoch.
    d.insert("date", PlistValue::Date(600000000));
    d.insert("before2001", PlistValue::Date(-86400));
    d.insert("uid", PlistValue::Uid(7));
    d.insert("empty string", QString(""));
    d.insert("empty data", QByteArray(""));
    PlistValue inner = PlistValue::Array();
    inner.append(PlistValue::Dictionary());
    inner.append(PlistValue::Array());
    PlistValue nested = PlistValue::Dictionary();
    // The inner dictionary is unsorted too, so order is checked below the root as well. It is the
    // third item of its array, hence at(2) in the round-trip test.
    nested.insert("b", PlistValue::Integer(2));
    nested.insert("a", PlistValue::Integer(1));
    inner.append(nested);
    d.insert("nested", inner);
    return d;
}

} // namespace

// Reals are written and read in the C form whatever the process's locale
// (German: a decimal comma).
TEST(PlistValue, XmlRoundTripKeepsEveryTypeAndTheKeyOrder)
{
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        SCOPED_TRACE(locale);
        PlistValue original = EveryType();
        QString error;
        QByteArray xml = original.ToXml(&error);
        ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
        EXPECT_TRUE(xml.contains("<date>2020-01-06T10:40:00Z</date>"));
        EXPECT_TRUE(xml.contains("<integer>-42</integer>"));
        // The closing tag is left out of the match so that a longer spelling such as
        // 0.10000000000000001 also passes, while a decimal comma does not.
        EXPECT_TRUE(xml.contains("<real>0.1")) << xml.toStdString();

        PlistValue back = PlistValue::FromXml(xml, &error);
        ASSERT_TRUE(back.isDictionary()) << error.toStdString();
        // Order gets its own check, so the test does not depend on whether equality takes the
        // order of keys into account.
        EXPECT_EQ(back.keys(), original.keys());
        EXPECT_TRUE(back == original);
        EXPECT_EQ(back.value("nested").at(2).keys(), (QStringList { "b", "a" }));
    }
}

TEST(PlistValue, ReadsAMacWrittenPreferenceFile)
{
    // Only the real is checked under each locale. A parser that expects a decimal comma would stop
    // at the point in 0.75 and give 0. The value is exact in binary, so plain equality is enough.
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        QString error;
        const PlistValue v = PlistValue::FromXml(kMacWritten, &error);
        EXPECT_EQ(v.value("scale").toReal(), 0.75) << locale;
    }
    QString error;
    PlistValue v = PlistValue::FromXml(kMacWritten, &error);
    ASSERT_TRUE(v.isDictionary()) << error.toStdString();
    EXPECT_EQ(v.keys(), (QStringList { "inputPref", "Editable Text  01", "count", "scale", "on", "off", "when", "list", "ref" }));

    // The first base64 line holds 60 characters, which is 45 bytes, and the second holds 4, which
    // is 3 more. Together they are the bytes 0 to 47, and the line breaks and tabs around them
    // must not count as data.
    QByteArray expected;
    for (int i = 0; i < 48; ++i)
        expected.append(char(i));
    EXPECT_EQ(v.value("inputPref").toData(), expected);
    EXPECT_EQ(v.value("Editable Text  01").toString(), QString::fromUtf8("Caf\xc3\xa9 & Bar <1>"));
    EXPECT_EQ(v.value("count").toInteger(), -3);
    EXPECT_EQ(v.value("scale").toReal(), 0.75);
    // The type is checked apart from the value because toBool converts numbers too, so an integer
    // 1 would pass the next check.
    EXPECT_EQ(v.value("on").type(), PlistValue::Type::Boolean);
    EXPECT_TRUE(v.value("on").toBool());
    // The fallback is true on purpose: a missing or unreadable value would return it and fail, so
    // false can only come from the file.
    EXPECT_FALSE(v.value("off").toBool(true));
    EXPECT_EQ(v.value("when").toDate(), 600000000.0);
    EXPECT_EQ(v.value("list").count(), 3u);
    EXPECT_TRUE(v.value("list").at(1).isDictionary());
    EXPECT_TRUE(v.value("list").at(2).isArray());
    // An index just past the end gives a null value, as does an absent key further down.
    EXPECT_TRUE(v.value("list").at(3).isNull());
    // In the file this is a dictionary whose sole key is CF$UID. The reader turns that shape into
    // a Uid instead of leaving it a dictionary.
    EXPECT_EQ(v.value("ref").type(), PlistValue::Type::Uid);
    EXPECT_EQ(v.value("ref").toUid(), 12u);
    EXPECT_TRUE(v.value("absent").isNull());
}

TEST(PlistValue, BadOrTruncatedInputIsAnErrorNotACrash)
{
    // The tags balance, so depth is the sole ground for refusing this input. A reader that
    // recursed 100000 levels without a limit could exhaust the stack and end the test process.
    QByteArray deep = "<plist>";
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    for (int i = 0; i < 100000; ++i)
        deep += "</array>";
    deep += "</plist>";

    // Some of these fail as XML, through cut or mismatched tags. The dictionary holding a bare
    // integer is well-formed XML and fails only as a property list, because a key must come first.
    // The binary case passes its length: 8 characters and 3 bytes.
    const QByteArray cases[] = {
        "",
        "<",
        "not xml at all",
        QByteArray("bplist00\xd1\x01\x02", 11),
        "<plist><dict><key>a</key><string>x</string>",
        "<plist><dict><integer>1</integer></dict></plist>",
        "<plist><array><string>x</array></plist>",
        deep,
    };
    for (const QByteArray& bad : cases) {
        QString error;
        PlistValue v = PlistValue::FromXml(bad, &error);
        // The message is cut to 40 bytes because the deep case is about 1.5 million bytes long.
        EXPECT_TRUE(v.isNull()) << bad.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty()) << bad.left(40).toStdString();
    }

    // Every cut of a valid file is refused, unless the cut only loses the
    // closing tag of the root (all values are complete then).
    QByteArray xml(kMacWritten);
    PlistValue full = PlistValue::FromXml(xml);
    // The last closing dict tag belongs to the root, and 7 is its length, so closing is the length
    // of the shortest cut that still contains the whole root dictionary.
    int closing = xml.lastIndexOf("</dict>") + 7;
    for (int n = 0; n < xml.size(); ++n) {
        PlistValue v = PlistValue::FromXml(xml.left(n));
        // Below that length something is missing and nothing may be returned. From there on the
        // reader may refuse or accept, but what it accepts must equal the full value, never a part
        // of it.
        if (n < closing)
            EXPECT_TRUE(v.isNull()) << "cut at " << n;
        else
            EXPECT_TRUE(v.isNull() || v == full) << "cut at " << n;
    }
}

TEST(PlistValue, DictionariesKeepOrderAndCopiesAreIndependent)
{
    PlistValue d;
    // A default-constructed value is null, and the first insert turns it into a dictionary.
    ASSERT_TRUE(d.insert("c", PlistValue::Integer(1)));
    d.insert("a", PlistValue::Integer(2));
    d.insert("b", PlistValue::Integer(3));
    d.insert("c", PlistValue::Integer(4)); // replacing keeps the place
    EXPECT_EQ(d.keys(), (QStringList { "c", "a", "b" }));

    // Both a removal and a replacement are made on the copy, since either one could reach the
    // original if the two shared storage.
    PlistValue copy = d;
    copy.remove("a");
    copy.insert("b", QString("changed"));
    EXPECT_EQ(copy.keys(), (QStringList { "c", "b" }));
    EXPECT_EQ(copy.value("b").toString(), "changed");
    EXPECT_EQ(copy.value("c").toInteger(), 4);
    EXPECT_EQ(d.keys(), (QStringList { "c", "a", "b" }));
    EXPECT_EQ(d.value("b").toInteger(), 3);

    d.insert("a", PlistValue()); // a null value removes the key
    EXPECT_FALSE(d.contains("a"));
    // b came after a in the order, so it is looked up again to show that removing an earlier key
    // does not disturb later ones.
    EXPECT_EQ(d.value("b").toInteger(), 3);

    // A value that already holds something else refuses insert and append by returning false, and
    // is not turned into a container.
    PlistValue s(QString("text"));
    EXPECT_FALSE(s.insert("k", PlistValue::Integer(1)));
    EXPECT_FALSE(s.append(PlistValue::Integer(1)));
    EXPECT_TRUE(s.value("k").isNull());
}

TEST(PlistValue, NumbersConvertAsNumberObjectsDo)
{
    struct Case {
        PlistValue value;
        std::int64_t integer;
        double real;
        bool boolean;
    };
    // The fallback 99 differs from each real conversion here, so it shows when no conversion took
    // place. Reals are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    const Case cases[] = {
        { PlistValue::Integer(-7), -7, -7.0, true },
        { PlistValue::Real(2.9), 2, 2.9, true },
        { PlistValue::Real(-2.9), -2, -2.9, true },
        { PlistValue::Boolean(true), 1, 1.0, true },
        { PlistValue::Integer(0), 0, 0.0, false },
        { PlistValue(QString("12")), 99, 99.0, false }, // not a number: the fallback
        { PlistValue(), 99, 99.0, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toInteger(99), c.integer);
        EXPECT_EQ(c.value.toReal(99), c.real);
        EXPECT_EQ(c.value.toBool(false), c.boolean);
    }
    // Text and data do not convert into each other, even where the bytes would be the same.
    EXPECT_TRUE(PlistValue(QString("12")).toData().isNull());
    EXPECT_TRUE(PlistValue(QByteArray("12")).toString().isNull());
}

TEST(PlistValue, WriteFileReportsFailure)
{
    QString error;
    EXPECT_FALSE(EveryType().WriteFile(vorltest::TestRoot() + "/no/such/folder/x.plist", 0644, &error));
    EXPECT_FALSE(error.isEmpty());
    // A null value cannot be written, even to a path in a folder that exists.
    EXPECT_FALSE(PlistValue().WriteFile(vorltest::TestRoot() + "/null.plist", 0644, &error));

    std::string path = vorltest::TestRoot() + "/ok.plist";
    ASSERT_TRUE(EveryType().WriteFile(path, 0644, &error)) << error.toStdString();
    EXPECT_TRUE(PlistValue::ReadFile(path) == EveryType());
    EXPECT_TRUE(PlistValue::ReadFile(vorltest::TestRoot() + "/absent.plist", &error).isNull());
}

TEST(PlistValue, EveryControlCharacterReadsBackIdenticalOrItsWriteFailsKeepingTheOldFile)
{
    const std::string path = vorltest::TestRoot() + "/controls.plist";
    PlistValue old;
    old.insert("old", QString("file"));
    ASSERT_TRUE(old.WriteFile(path));
    const std::vector<unsigned char> oldBytes = vorltest::ReadFileBytes(path);

    // Two ranges, 32 characters from 0x00 and 33 from 0x7F, each tried in a string and in a key,
    // make 130 cases.
    std::vector<char16_t> controls;
    for (char16_t u = 0x00; u <= 0x1F; ++u)
        controls.push_back(u);
    for (char16_t u = 0x7F; u <= 0x9F; ++u)
        controls.push_back(u);
    for (char16_t u : controls) {
        // The character sits between two letters so that trimming at either end cannot hide its
        // loss.
        const QString text = QStringLiteral("a") + QChar(u) + QStringLiteral("b");
        for (bool inKey : { false, true }) {
            PlistValue v;
            // A cut at a NUL would turn "ke\0y" into "ke", the other key.
            v.insert(QStringLiteral("ke"), QString("other"));
            v.insert(inKey ? QStringLiteral("k") + text : QStringLiteral("k"), PlistValue(inKey ? QString("v") : text));
            const std::string what = std::string(inKey ? "key" : "string") + " with U+" + std::to_string(unsigned(u));
            QString error;
            if (v.WriteFile(path, 0644, &error)) {
                // What was written is XML any parser takes, and reads back as it was.
                const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
                // A second, independent parser judges the file. atEnd also becomes true after an
                // error, so the loop ends on bad XML, and hasError then tells the two outcomes
                // apart.
                QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
                while (!xml.atEnd())
                    xml.readNext();
                EXPECT_FALSE(xml.hasError()) << what << ": " << xml.errorString().toStdString();
                EXPECT_TRUE(PlistValue::ReadFile(path) == v) << what;
                // The old file is put back after a successful write, because a later case whose
                // write fails compares the file with oldBytes.
                ASSERT_TRUE(old.WriteFile(path));
            } else {
                EXPECT_TRUE(error.contains("control character")) << what << ": " << error.toStdString();
                EXPECT_EQ(vorltest::ReadFileBytes(path), oldBytes) << what;
            }
            // XML 1.0 admits only tab, line feed and carriage return below 0x20, but does admit
            // 0x7F to 0x9F. A carriage return has to be written as a character reference, since a
            // parser turns a raw one into a line feed. The comparison works both ways: a forbidden
            // character must not appear to survive.
            const bool xmlHoldsIt = u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r';
            EXPECT_EQ(PlistValue::FromXml(v.ToXml()) == v, xmlHoldsIt) << what;
        }
    }
}

TEST(PlistValue, ReadFileTakesOnlyPlainFilesAndNeverBlocks)
{
    const std::string folder = vorltest::TestRoot() + "/plist-folder";
    std::filesystem::create_directories(folder);
    const std::string pipe = vorltest::MakeNamedPipe(vorltest::TestRoot() + "/plist.fifo");
    const std::string huge = vorltest::MakeSparseFile(vorltest::TestRoot() + "/huge.plist", 300LL * 1024 * 1024);
    // Each path is a different trap: a folder has no bytes to read, opening a pipe without a
    // writer normally waits, /dev/zero never ends, and the sparse file claims 300 MiB while taking
    // little disk space.
    for (const std::string& path : { folder, pipe, std::string("/dev/zero"), huge }) {
        QString error;
        PlistValue v;
        EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1), [&] { v = PlistValue::ReadFile(path, &error); }, { pipe }))
            << path;
        EXPECT_TRUE(v.isNull()) << path;
        EXPECT_FALSE(error.isEmpty()) << path;
    }
}
