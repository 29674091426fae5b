// The processor's names of printer, media, output size and cut, and the
// sub-folder scheme of a print-to-file item, as a job's output element
// carries them.

#include "jobexport/OutputMedia.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the strings a job's output element carries. One table runs printer, media and cut numbers
// through MyCreateOutputDictionary, which builds a new dictionary of names and numbers; the other
// runs print-to-file items through getPrintToFileFolderPath, which adds its entries to a
// dictionary the caller already has. Each name is compared separately, because one can be unknown
// while the others are found.
struct MediaNameCase {
    short printer, media, cut;
    const char* printerName;
    const char* mediaName;
    const char* size;
    const char* cutName;
};

// Every entry is compared as text, the numbers too: the dictionary is expected to hold mediaNum
// and its like as decimal strings.
std::string text(const PlistValue& dictionary, const char* key)
{
    return dictionary.value(QString::fromLatin1(key)).toString().toStdString();
}

} // namespace

TEST(OutputMediaNames, TheProcessorsNamesByPrinterMediaAndCut)
{
    // The rows cover known names and each way of missing one. On printer 45 with media 2, cuts 0
    // and 7 give the same size and cut name, whereas printer 55 with media 1 knows cut 6 but not
    // cut 7. Printer 48 with media 3 and cut 5 has a size but no cut name, so the two must be
    // looked up independently. An unknown media, such as 7 on printer 45, leaves the printer's
    // name intact but makes size and cut unknown as well.
    const MediaNameCase cases[] = {
        { 45, 2, 0, "DNP DS40", "dnp6x4", "{1920,1240}", "dnpMedia6x4cut6x4" },
        { 45, 2, 7, "DNP DS40", "dnp6x4", "{1920,1240}", "dnpMedia6x4cut6x4" },
        { 54, 3, 2, "DNP DP-DS620", "dnp5x7", "{1920,1088}", "dnpMedia5x7cut5x3.5" },
        { 45, 3, 1, "DNP DS40", "dnp5x7", "{1920,2188}", "dnpMedia5x7cut5x7" },
        { 54, 5, 9, "DNP DP-DS620", "dnp6x9", "{1920,2740}", "dnpMedia6x9cut6x9" },
        { 46, 2, 12, "DNP DP-DS80D", "dnp8x12", "{3544,2560}", "dnp8x12cutA4" },
        { 55, 1, 6, "DNP DP-DS820", "dnp8x10", "{2436,2560}", "dnp8x10cut8x8" },
        { 55, 1, 7, "DNP DP-DS820", "dnp8x10", "Unknown Size", "Unknown Cut" },
        { 46, 2, 13, "DNP DP-DS80D", "dnp8x12", "Unknown Size", "Unknown Cut" },
        { 48, 3, 5, "DNP DS-RX1", "210dnp5x7", "{2138,1088}", "Unknown Cut" },
        { 48, 2, 1, "DNP DS-RX1", "300dnp6x4", "{1240,1088}", "Unknown Cut" },
        { 48, 5, 1, "DNP DS-RX1", "Unknown Media", "Unknown Size", "Unknown Cut" },
        { 57, 5, 9, "MITSUBISHI CP-90D", "cp90d6x9", "{1852,2729}", "Unknown Cut" },
        { 57, 4, 6, "MITSUBISHI CP-90D", "cp90d6x8", "{1852,6036}", "CP90Media6x8Cut6x20" },
        { 57, 4, 7, "MITSUBISHI CP-90D", "cp90d6x8", "Unknown Size", "Unknown Cut" },
        { 57, 1, 3, "MITSUBISHI CP-90D", "cp90d3.5x5", "{1550,1076}", "Cp90Media35x5Cut35x5" },
        { 57, 2, 1, "MITSUBISHI CP-90D", "cp90d4x6", "{1852,1226}", "Cp90Media4x6Cut2-2x6" },
        { 56, 1, 1, "MITSUBISHI CP-80D", "cp80d5x7", "{1568,1524}", "Cp80Media5x7Cut5x5" },
        { 56, 1, 2, "MITSUBISHI CP-80D", "cp80d5x7", "{1568,2128}", "Cp80Media5x7Cut5x7" },
        { 56, 2, 4, "MITSUBISHI CP-80D", "cp80d6x8", "{1864,2730}", "CP80Media6x8Cut2-2x6" },
        { 56, 2, 5, "MITSUBISHI CP-80D", "cp80d6x8", "Unknown Size", "Unknown Cut" },
        { 58, 2, 0, "DNP DP-QW410", "dnpQW410media4.5x8", "{1408,1386}", "dnpQW410media4.5x8cut4.5x4.5" },
        { 58, 2, 4, "DNP DP-QW410", "dnpQW410media4.5x8", "Unknown Size", "Unknown Cut" },
        { 58, 1, 5, "DNP DP-QW410", "dnpQW410media4x6", "{1236,1236}", "dnpQW410media4x6cut4x4" },
        { 9, 1, 1, "Unknown Printer", "Unknown Media", "Unknown Size", "Unknown Cut" },
        { 45, 7, 1, "DNP DS40", "Unknown Media", "Unknown Size", "Unknown Cut" },
        { 45, 0, 0, "DNP DS40", "Unknown Media", "Unknown Size", "Unknown Cut" },
    };
    for (const MediaNameCase& c : cases) {
        tMediaTypePref media;
        media.turnOn = 1;
        media.mediaType = c.media;
        media.cutInHalf = c.cut;
        const PlistValue d = MyCreateOutputDictionary(media, c.printer);
        // Many rows share a printer name, so a failure is labelled with its three numbers, for
        // example 45/2/7.
        const std::string row = std::to_string(c.printer) + "/" + std::to_string(c.media) + "/" + std::to_string(c.cut);
        // Four names and three numbers; an entry added to the dictionary or dropped from it fails
        // here even if the compared ones still match.
        EXPECT_EQ(d.count(), 7u) << row;
        EXPECT_EQ(text(d, "printer"), c.printerName) << row;
        EXPECT_EQ(text(d, "mediaType"), c.mediaName) << row;
        EXPECT_EQ(text(d, "outputSize"), c.size) << row;
        EXPECT_EQ(text(d, "cutstring"), c.cutName) << row;
        // The numbers are expected even where the names are unknown: printer 9 gives "Unknown
        // Printer", yet printerNum is still "9".
        EXPECT_EQ(text(d, "mediaNum"), std::to_string(c.media)) << row;
        EXPECT_EQ(text(d, "cutInHalfNum"), std::to_string(c.cut)) << row;
        EXPECT_EQ(text(d, "printerNum"), std::to_string(c.printer)) << row;
    }
}

TEST(OutputMediaNames, NegativeNumbersAreWrittenAsTheyAre)
{
    tMediaTypePref media;
    media.mediaType = -2;
    media.cutInHalf = -1; // never taken for the rows that stand for every other cut
    const PlistValue d = MyCreateOutputDictionary(media, 45);
    // The sign must survive the conversion to text; read as an unsigned 16-bit number, -2 would
    // come out as 65534.
    EXPECT_EQ(text(d, "mediaNum"), "-2");
    EXPECT_EQ(text(d, "cutInHalfNum"), "-1");
    EXPECT_EQ(text(d, "outputSize"), "Unknown Size");
}

TEST(PrintToFileFolderPath, SubFoldersByTheItemsScheme)
{
    struct Case {
        const char* what;
        tPrint2FileItem item;
        const char* create;
        const char* grandparent;
        const char* parent;
        const char* customer;
    };
    // In each item the third number is the switch, the next three select parent only, parent and
    // customer, or custom, and the three after those are the folders picked for custom. The rows
    // fix the precedence: custom wins over parent only, which wins over parent and customer, and
    // with none of them set all three folders are used. In "custom first" all three schemes are
    // on, and the picks 1, 0, 1 give YES, NO, YES.
    const Case cases[] = {
        { "switch off, schemes ignored", { 3, 0, 0, 1, 1, 1, 1, 1, 1, {} }, "NO", "NO", "NO", "NO" },
        { "no scheme", { 3, 0, 1, 0, 0, 0, 0, 0, 0, {} }, "YES", "YES", "YES", "YES" },
        { "parent only", { 3, 0, 1, 1, 0, 0, 0, 0, 0, {} }, "YES", "NO", "YES", "NO" },
        { "parent and customer", { 3, 0, 1, 0, 1, 0, 0, 0, 0, {} }, "YES", "NO", "YES", "YES" },
        { "parent only before parent and customer", { 3, 0, 1, 1, 1, 0, 0, 0, 0, {} }, "YES", "NO", "YES", "NO" },
        { "custom first", { 3, 0, 1, 1, 1, 1, 1, 0, 1, {} }, "YES", "YES", "NO", "YES" },
        { "custom, all off", { 3, 0, 1, 0, 0, 1, 0, 0, 0, {} }, "YES", "NO", "NO", "NO" },
    };
    for (const Case& c : cases) {
        PlistValue d = PlistValue::Dictionary();
        // An entry made beforehand, to show that the call adds to the dictionary: this one plus
        // the four folder entries gives the count of 5.
        d.insert(QStringLiteral("printer"), PlistValue("Unknown Printer"));
        PlistValue& same = getPrintToFileFolderPath(d, c.item);
        // The returned reference must be the caller's own dictionary and not a copy.
        EXPECT_EQ(&same, &d) << c.what;
        EXPECT_EQ(d.count(), 5u) << c.what;
        // With the switch off all four entries are still written, each as NO, so they are never
        // simply left out.
        EXPECT_EQ(text(d, "createsubfolder"), c.create) << c.what;
        EXPECT_EQ(text(d, "subfoldergrandparent"), c.grandparent) << c.what;
        EXPECT_EQ(text(d, "subfolderparent"), c.parent) << c.what;
        EXPECT_EQ(text(d, "subfoldercustomer"), c.customer) << c.what;
    }
}
