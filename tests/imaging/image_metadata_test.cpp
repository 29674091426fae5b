// Capture dates, file dates, tag values and scanned codes.

#include "imaging/ImageMetadata.h"

#include "imaging/ImageFileTestSupport.h"

#include "base/MacDates.h"
#include "files/FinderInfo.h"
#include "foundation/FileAttributes.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace imagefiletest;
using namespace imagefixtures;

namespace {

// Checks how capture dates are read from pictures, how file dates replace, receive or copy them,
// how a tag's value is found in a file's bytes and how a code is taken from a scanned address. The
// tests write small files and hand their paths to the functions. Dates are compared as seconds
// since 1 January 2001 UTC, and ZoneScope fixes the process's time zone where a test depends on
// turning a camera's local time into UTC.
double Since2001(int year, int month, int day, int hour, int minute)
{
    const QDateTime utc(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    // The offset is the Unix time of 1 January 2001: 31 years with 8 leap days are 11,323 days of
    // 86,400 seconds.
    return double(utc.toSecsSinceEpoch()) - 978307200.0;
}

// The zone of the process for the length of a test.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // The old value is copied at once, because the pointer from getenv may stop being valid
        // when setenv changes the variable.
        if (const char* old = std::getenv("TZ"))
            fOld = old, fHadOld = true;
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ for its local time functions when tzset runs; the
        // destructor needs the same call after restoring.
        tzset();
    }
    ~ZoneScope()
    {
        if (fHadOld)
            setenv("TZ", fOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string fOld;
    // Tells a TZ that was unset from one set to an empty string, so that the destructor removes it
    // or writes it back accordingly.
    bool fHadOld { false };
};

class ImageMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { vorltest::EnsureQtApplication(); }
};

QString Path(const std::string& name)
{
    return QString::fromStdString(PathFor(name));
}

} // namespace

// The zone added is the one in force at the capture date: a winter picture
// keeps its hour whatever the day it is read.
TEST_F(ImageMetadataTest, CaptureDateTakesTheZoneOfItsOwnDate)
{
    ZoneScope berlin("Europe/Berlin");
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        { "2013:05:06 14:30:00", Since2001(2013, 5, 6, 12, 30) }, // summer time, +02:00
        { "2013:01:06 14:30:00", Since2001(2013, 1, 6, 13, 30) }, // winter time, +01:00
    };
    for (const auto& c : cases) {
        ExifOptions exif;
        exif.dateTimeOriginal = c.text;
        WriteImage("dated.jpg", WithExif(MakeJPEG(32, 32), exif));
        const std::optional<double> date = GetInternalPictureCaptureDate(Path("dated.jpg"), false);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(*date, c.expected) << c.text;
        // The file was written just now, so a match shows that the capture date wins over the
        // file's own dates.
        EXPECT_EQ(GetFileCreationDate(Path("dated.jpg")), date) << c.text;
    }
    WriteImage("undated.jpg", MakeJPEG(32, 32));
    // Without Exif data the Exif reader gives no date rather than falling back to the file's
    // dates.
    EXPECT_FALSE(GetInternalExifPictureCaptureDate(Path("undated.jpg"), false).has_value());
    EXPECT_FALSE(GetInternalPictureCaptureDate(QString(), false).has_value());
}

TEST_F(ImageMetadataTest, FileDatesStandInForAMissingCaptureDate)
{
    const std::string png = PathFor("plain.png");
    WriteImage("plain.png", MakePNG(8, 8, PNGKind::kRGB));
    const double modified = Since2001(2020, 3, 4, 5, 6);
    // The two file dates get different values in the past, so the result shows which of them was
    // used.
    ASSERT_TRUE(changeFileAttributes(Path("plain.png"), NSFileModificationDate, PlistValue::Date(modified)));

    // Created 1 January 1904: the modification date.
    ASSERT_EQ(SetItemCreationDate(png, 0), noErr);
    EXPECT_EQ(GetFileCreationDate(Path("plain.png")), modified);

    // A real creation date is used as it is.
    const double created = Since2001(2019, 7, 8, 9, 10);
    ASSERT_TRUE(changeFileAttributes(Path("plain.png"), NSFileCreationDate, PlistValue::Date(created)));
    EXPECT_EQ(GetFileCreationDate(Path("plain.png")), created);

    EXPECT_FALSE(GetFileCreationDate(Path("missing.png")).has_value());
}

TEST_F(ImageMetadataTest, ChangeFileAttributesWritesOnlyDates)
{
    WriteImage("f.jpg", MakeJPEG(8, 8));
    // The refused calls are, in turn: text in place of a date, no path, no attribute name, an
    // attribute that is not a date, and a file that does not exist.
    EXPECT_FALSE(changeFileAttributes(Path("f.jpg"), NSFileCreationDate, PlistValue("2020-01-01")));
    EXPECT_FALSE(changeFileAttributes(QString(), NSFileCreationDate, PlistValue::Date(0)));
    EXPECT_FALSE(changeFileAttributes(Path("f.jpg"), QString(), PlistValue::Date(0)));
    EXPECT_FALSE(changeFileAttributes(Path("f.jpg"), QStringLiteral("NSFileOwnerAccountName"), PlistValue("me")));
    EXPECT_FALSE(changeFileAttributes(Path("missing.jpg"), NSFileModificationDate, PlistValue::Date(0)));
}

TEST_F(ImageMetadataTest, CaptureDateIsCopiedOntoACopy)
{
    // In UTC the camera's local time is already the expected time, with no offset to add.
    ZoneScope utc("UTC");
    ExifOptions exif;
    exif.dateTimeOriginal = "2015:06:07 08:09:10";
    FSSpec source = WriteImage("source.jpg", WithExif(MakeJPEG(16, 16), exif));
    FSSpec copy = WriteImage("copy.jpg", MakeJPEG(16, 16));
    EXPECT_EQ(copyDateFromSourceToDestination(&source, &copy), 0);
    unsigned long created = 0;
    ASSERT_EQ(GetItemCreationDate(PathFor("copy.jpg"), &created), noErr);
    // Since2001 takes no seconds, so the 10 of 08:09:10 are added here. Adding 978307200 moves the
    // count back to the Unix epoch.
    EXPECT_EQ(MacSecondsToUnixTime(created), std::time_t(Since2001(2015, 6, 7, 8, 9) + 978307200.0 + 10));

    // Onto itself: nothing changes.
    FSSpec plain = WriteImage("self.jpg", MakeJPEG(16, 16));
    unsigned long before = 0, after = 0;
    GetItemCreationDate(PathFor("self.jpg"), &before);
    EXPECT_EQ(copyDateFromSourceToDestination(&plain, &plain), 0);
    GetItemCreationDate(PathFor("self.jpg"), &after);
    EXPECT_EQ(before, after);
}

TEST_F(ImageMetadataTest, TagValueFollowsTheLastTagInTheWindow)
{
    const std::string tag = "photomechanic:Tagged";
    // As long as the searched window. The tag has 20 bytes: after substr(5) it starts at 199,995,
    // crosses the limit and is not found. After substr(20) it starts at 199,980 and ends exactly
    // at 200,000; it is found, and its value is read from beyond the window. In the found rows the
    // value comes back without quotes and in lower case.
    const std::string filler(200000, 'x');
    const struct {
        const char* what;
        std::string contents;
        QString value; // null: none
    } cases[] = {
        { "tagged", "<x " + tag + "=\"True\"\n/>", QStringLiteral("true") },
        { "later of two wins", tag + "=\"False\"\n" + tag + "=\"True\"\n", QStringLiteral("true") },
        { "past byte 200,000", filler + tag + "=\"True\"\n", QString() },
        { "across byte 200,000", filler.substr(5) + tag + "=\"True\"\n", QString() },
        { "ending at byte 200,000", filler.substr(tag.size()) + tag + "=\"True\"\n", QStringLiteral("true") },
        { "no line feed in 30 bytes", tag + "=\"True\"" + std::string(40, ' ') + "\n", QString() },
        { "no tag", "nothing here\n", QString() },
        { "at the first byte", tag + "=\"True\"\n" + filler.substr(0, 1000), QStringLiteral("true") },
        // Places whose first and last bytes are the tag's, among the pictures' bytes.
        { "before look-alikes", tag + "=\"True\"\n" + "pXXXXXXXXXXXXXXXXXXd photomechanic:TaggeD pd"
              + " photomechanic:Taggex photomechanic:Tagg d\n",
            QStringLiteral("true") },
        { "two within sixteen bytes", tag + "=\"False\"\n" + filler.substr(0, 3) + tag + "=\"True\"\n",
            QStringLiteral("true") },
        { "one byte short of the tag", "photomechanic:Tagge=\"True\"\n", QString() },
    };
    for (const auto& c : cases) {
        WriteImage("tagged.xmp", Bytes(c.contents.begin(), c.contents.end()));
        const QString value = GetImageDataWithTag(Path("tagged.xmp"), QString::fromStdString(tag));
        EXPECT_EQ(value, c.value) << c.what;
        // Qt treats a null and an empty QString as equal, so the comparison above cannot tell
        // "none" from an empty value.
        EXPECT_EQ(value.isNull(), c.value.isNull()) << c.what;
    }
    EXPECT_TRUE(GetImageDataWithTag(Path("missing.xmp"), QString::fromStdString(tag)).isNull());

    // The tag at every place of the first blocks the search comes down by,
    // alone and after an earlier one at gaps around those blocks' widths.
    for (std::size_t at = 0; at < 140; ++at) {
        // Gap 0 means a single tag. The earlier entry is 20 + 9 = 29 bytes long, so 29 puts the
        // later one directly behind it and no gap makes them overlap. The furthest entry ends at
        // 139 + 100 + 28 = 267, inside the 400 bytes.
        for (const std::size_t gap : { 0, 29, 31, 32, 33, 63, 64, 65, 100 }) {
            std::string contents(400, 'x');
            const std::string later = tag + "=\"True\"\n";
            if (gap)
                contents.replace(at, tag.size() + 9, tag + "=\"False\"\n");
            contents.replace(at + gap, later.size(), later);
            WriteImage("swept.xmp", Bytes(contents.begin(), contents.end()));
            EXPECT_EQ(GetImageDataWithTag(Path("swept.xmp"), QString::fromStdString(tag)), QStringLiteral("true"))
                << at << " " << gap;
        }
    }

    // Short tags: one and two bytes, overlapping themselves within sixteen
    // bytes of a short and a longer file.
    for (const std::size_t before : { 18, 32 }) {
        // In "aaa=1" the tag "aa" matches at the first and the second a. Only the second match is
        // followed by "=1", so the value 1 shows that the last one was taken, even though the two
        // overlap. Four a's never occur. The files are 24 and 38 bytes long.
        const std::string shortTags = std::string(before, 'x') + "aaa=1\n";
        WriteImage("short.xmp", Bytes(shortTags.begin(), shortTags.end()));
        EXPECT_EQ(GetImageDataWithTag(Path("short.xmp"), QStringLiteral("aa")), QStringLiteral("1")) << before;
        EXPECT_EQ(GetImageDataWithTag(Path("short.xmp"), QStringLiteral("a")), QStringLiteral("1")) << before;
        EXPECT_TRUE(GetImageDataWithTag(Path("short.xmp"), QStringLiteral("aaaa")).isNull()) << before;
    }
}

TEST_F(ImageMetadataTest, ScannedURLGivesItsCode)
{
    // A code is the second of exactly two path parts after the host: one part or three give none.
    // A line end left by the scanner is dropped from the code.
    const struct {
        const char* text;
        const char* code; // null: none
    } cases[] = {
        { "https://photos.example.com/account/CODE42", "CODE42" },
        { "https://photos.example.com/account/CODE42\r\n", "CODE42" },
        { "https://photos.example.com/a/b/CODE42", nullptr },
        { "https://photos.example.com/CODE42", nullptr },
        { "CODE42", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        const QString code = decodeFromUrlString(QString::fromUtf8(c.text));
        if (c.code) {
            EXPECT_EQ(code, QString::fromUtf8(c.code)) << c.text;
        } else {
            // Null is required here, not merely empty, even for empty input.
            EXPECT_TRUE(code.isNull()) << c.text;
        }
    }
}
