// Image file names: building, splitting, the Pazu scheme, and the searches
// for a free name in folders made by the tests.

#include "prefs/ImageFileNaming.h"
#include "prefs/StartSittingPrefs.h"

#include "foundation/FileTestSupport.h"

#include "files/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filetest;

namespace {

CStr255_AC S(const std::string& text)
{
    // Built from the bytes, so lengths in these tests are byte counts, which is what the limits of
    // 31 and 63 are about.
    return CStr255_AC::FromBytes(text);
}

std::string T(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

// Factory base-name record (type 4), numbers zero-padded to `digits`.
tBaseNameStruct& Naming(short type, short digits = 4)
{
    // The defaults come first, as they would overwrite the fields set below. The record is shared,
    // so the settings hold until the next call; tests that depend on the scheme begin with this
    // function.
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    tBaseNameStruct& prefs = *getBaseNamePrefPtr();
    prefs.type = type;
    prefs.imageNumPadWithZeros = 1;
    prefs.imageNumMaxDigits = digits;
    return prefs;
}

class Folder {
public:
    // The tests use a separate name for each folder, so files of one case cannot take a name in
    // another.
    explicit Folder(const std::string& name) : fPath(Scratch(name)) {}
    // Makes an empty file: the searches look at whether a name is taken, not at what is inside.
    void Add(const std::string& name) const { Touch(fPath + "/" + name); }
    // An FSSpec naming `name` in the folder.
    FSSpec ItemIn(const std::string& name = "x") const { return ItemSpec(fPath, name); }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

TEST(ImageNaming, NamesAreBuiltAndSplitAsTheExamplesShow)
{
    Naming(4);
    // Longer than a file name may be, to force the cut.
    const std::string base70(70, 'B');
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    };
    // The cap cuts the base and keeps number and extension whole: 54 + 5 for "_0001" + 4 for
    // ".jpg" = 63. A base that ends in "_" gets no second one. Numbers too large become 999999; -1
    // stands for no number and gives an empty text, while -5 gives zeros. A long extension is cut
    // to eight characters, dot included.
    const std::vector<Case> cases {
        { "createName padded", T(createName(S("Portrait"), 7, S(".jpg"), true, 4)), "Portrait_0007.jpg" },
        { "createName trailing _", T(createName(S("Portrait_"), 7, S(".jpg"), false, 4)), "Portrait_7.jpg" },
        { "createName no base", T(createName(S(""), 12, S(".tif"), true, 3)), "012.tif" },
        { "createName cap", T(createName(S(base70), 1, S(".jpg"), true, 4)), std::string(54, 'B') + "_0001.jpg" },
        { "FormFileName", T(FormFileName(S("Portrait"), S("0007"), S("jpg"))), "Portrait_0007.jpg" },
        { "FormFileName no number", T(FormFileName(S("Portrait"), S(""), S(".jpg"))), "Portrait.jpg" },
        { "FormFileName long ext", T(FormFileName(S(""), S(""), S(".jpegxyzw"))), ".jpegxyz" },
        { "number padded", T(CStr255_AC(FormImageNumber(7, true, 4))), "0007" },
        { "number in blanks", T(CStr255_AC(FormImageNumber(7, false, 4))), "   7" },
        { "number too large", T(CStr255_AC(FormImageNumber(1234567, true, 4))), "999999" },
        { "number -1", T(CStr255_AC(FormImageNumber(-1, true, 4))), "" },
        { "number negative", T(CStr255_AC(FormImageNumber(-5, true, 3))), "000" },
        { "extension", T(getExtensionFromSourceFile(S("IMG_0001.JPG"))), ".JPG" },
        { "extension before blank", T(getExtensionFromSourceFile(S("IMG_0001.jpg copy"))), ".jpg" },
        { "no extension", T(getExtensionFromSourceFile(S("README"))), ".gen" },
        { "base name", T(getBaseNameFromName(S("IMG_0001.jpg"))), "IMG_0001" },
        { "save type 2", T(getExtensionFromInputType(2)), ".TIF" },
        { "save type 1", T(getExtensionFromInputType(1)), "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(createName(S(base70), 1, S(".jpg"), true, 4).Length(), 63);

    CStr255_AC base, ext;
    // The split is at the last dot, and the extension keeps it. A name without a dot still returns
    // 0 but leaves both parts empty, so the result code does not tell whether there was an
    // extension; -1 is for an empty name.
    EXPECT_EQ(getBaseNameAndExtension(S("a.b.c"), base, ext, S(".")), 0);
    EXPECT_EQ(T(base) + "|" + T(ext), "a.b|.c");
    EXPECT_EQ(getBaseNameAndExtension(S("abc"), base, ext, S(".")), 0);
    EXPECT_TRUE(base.IsEmpty() && ext.IsEmpty());
    EXPECT_EQ(getBaseNameAndExtension(S(""), base, ext, S(".")), -1);
}

TEST(ImageNaming, ImageNumbersAreReadFromTheEndOfTheBaseName)
{
    vorltest::RecordingAlertPresenter presenter;
    // The digit count is an upper limit, taken from the end: with 2, IMG_0042 still gives 42, and
    // A42 gives 42 although 4 digits are allowed. A name without digits gives -1 and no alert.
    EXPECT_EQ(getImageNumberFromFileName(tNumberText("IMG_0042.jpg"), 4), 42);
    EXPECT_EQ(getImageNumberFromFileName(tNumberText("IMG_0042.jpg"), 2), 42);
    EXPECT_EQ(getImageNumberFromFileName(tNumberText("A42.jpg"), 4), 42);
    EXPECT_EQ(getImageNumberFromFileName(tNumberText("IMG.jpg"), 4), -1);
    EXPECT_TRUE(Messages(presenter).empty());
    // 0 and 10 lie outside the allowed digit counts. Each gives -1 and one alert, hence the two
    // equal messages below.
    EXPECT_EQ(getImageNumberFromFileName(tNumberText("IMG_0042.jpg"), 0), -1);
    EXPECT_EQ(getImageNumberFromFileName(tNumberText("IMG_0042.jpg"), 10), -1);
    EXPECT_EQ(Messages(presenter), std::vector<std::string>(2, "Error in getImageNumberFromFileName: numOfDigits out of range!"));
}

TEST(ImageNaming, PazuPrefixesAndNames)
{
    Naming(3, 5);
    struct Case {
        SInt16 year, month, day;
        short location;
        short result;
    };
    // 25 December 2011 at location 42 gives C for month 12, P for day 25, 11 for the year and
    // 0042. A month, day or year out of range gives -31, -32 or -33, and location 0 gives -1.
    const Case cases[] = {
        { 2011, 12, 25, 42, 0 }, { 2011, 12, 25, 0, -1 }, { 2011, 0, 25, 42, -31 },
        { 2011, 12, 32, 42, -32 }, { 1999, 12, 25, 42, -33 }, { 2041, 12, 25, 42, -33 },
    };
    for (const Case& c : cases) {
        // A marker: when a call fails, the prefix has to come back unchanged.
        CStr255_AC prefix("kept");
        DateTimeRec when { c.year, c.month, c.day, 10, 0, 0, 1 };
        EXPECT_EQ(formPazuBasePrefix(prefix, when, c.location), c.result) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(T(prefix), c.result == 0 ? "CP110042" : "kept");
    }
    // After a Pazu base the number follows without "_" and with five digits, although 4 is passed
    // here.
    EXPECT_EQ(T(createName(S("CP110042"), 12, S(".jpg"), true, 4)), "CP11004200012.jpg");

    // Refused for want of the form: letter or digit for the month, one for the day, then digits.
    // "CP" has no digits after it, "C7x1" has a letter among them, and 0 is no month. Lower case
    // is accepted, as "cp110042" below shows.
    for (const char* name : { "Portrait", "C7x1", "CP", "0P1" })
        EXPECT_FALSE(validatePazuBaseFileName(S(name))) << name;
    for (const char* name : { "CP1", "cp110042", "9V1" })
        EXPECT_TRUE(validatePazuBaseFileName(S(name))) << name;

    // 77 shows that a name outside the scheme leaves the caller's number alone. A number part of
    // 00000 is read as 1.
    long number = 77;
    getImageNumberFromPazuBaseFileName(S("Portrait"), number);
    EXPECT_EQ(number, 77);
    getImageNumberFromPazuBaseFileName(S("CP11004200000"), number);
    EXPECT_EQ(number, 1);
    CStr255_AC name("CP110042");
    // -1 is refused and must leave the name as it was, because the next call builds on the same
    // variable. On success the number is added in place.
    EXPECT_EQ(formPazuFileNameNoExt(name, -1), -1);
    EXPECT_EQ(formPazuFileNameNoExt(name, 7), 0);
    EXPECT_EQ(T(name), "CP11004200007");
}

TEST(ImageNaming, TheNextFreeNameCountsOnFromAnExistingName)
{
    struct Case {
        short type;
        std::vector<std::string> taken;
        std::string existing;
        std::string expected;
    };
    // Type 4 counts on from the number in the name, starts at 0001 if there is none, and skips
    // names that are taken: 0007 goes to 0009 when 0008 exists. Type 3 counts on from Pazu names
    // alone, so Portrait_0007 is treated as a base and gets _0001 after it.
    const std::vector<Case> cases {
        { 4, { "Portrait_0007.jpg" }, "Portrait_0007.jpg", "Portrait_0008.jpg" },
        { 4, { "0012.jpg" }, "0012.jpg", "0013.jpg" },
        { 4, { "Portrait.jpg" }, "Portrait.jpg", "Portrait_0001.jpg" },
        { 4, { "Portrait_0007.jpg", "Portrait_0008.jpg" }, "Portrait_0007.jpg", "Portrait_0009.jpg" },
        { 3, { "Portrait_0007.jpg" }, "Portrait_0007.jpg", "Portrait_0007_0001.jpg" },
        { 3, { "CP11004200012.jpg" }, "CP11004200012.jpg", "CP11004200013.jpg" },
    };
    int n = 0;
    for (const Case& c : cases) {
        Naming(c.type);
        // A folder of its own for each case, or the files of earlier cases would push the numbers
        // up.
        const Folder folder("unique" + std::to_string(n++));
        for (const std::string& name : c.taken)
            folder.Add(name);
        FSSpec fileSpec = folder.ItemIn(c.existing);
        EXPECT_EQ(T(getUniqueNameFromExisting(&fileSpec)), c.expected) << c.existing;
        // The name is returned and also written into the spec, so the caller can create the file
        // from the spec directly.
        EXPECT_EQ(Name(fileSpec.name), c.expected);
    }
}

TEST(ImageNaming, PrintToFileNamesAreZeroPaddedAndKeepTo31Characters)
{
    Naming(4);
    const Folder folder("print");
    FSSpec fileSpec = folder.ItemIn();
    // Passed by reference: the search starts here and leaves the number it used. With 001 taken,
    // the second call ends at 2.
    long counter = 1;
    EXPECT_EQ(T(getUniqueNameForPrintToFile(S("Print"), counter, S(".jpg"), 3, &fileSpec)), "Print_001.jpg");
    folder.Add("Print_001.jpg");
    EXPECT_EQ(T(getUniqueNameForPrintToFile(S("Print"), counter, S(".jpg"), 3, &fileSpec)), "Print_002.jpg");
    EXPECT_EQ(counter, 2);
    counter = 1;
    // The 25 characters of the base and the 8 of "_001.jpg" make 33, two more than 31, so the base
    // loses its last two.
    EXPECT_EQ(T(getUniqueNameForPrintToFile(S("Customer Portrait Session"), counter, S(".jpg"), 3, &fileSpec)),
              "Customer Portrait Sessi_001.jpg");
}

TEST(ImageNaming, CopyNamesGoBeforeTheExtensionAndKeepTo63Bytes)
{
    Naming(4);
    const Folder folder("copies");
    folder.Add("IMG_0001.jpg");
    FSSpec fileSpec = folder.ItemIn("IMG_0001.jpg");
    // The search changes the name in the spec but makes no file, so the test adds the file itself
    // before it asks again.
    getUniqueNameWithCopyBeforeExtension(&fileSpec);
    EXPECT_EQ(Name(fileSpec.name), "IMG_0001 copy.jpg");
    folder.Add("IMG_0001 copy.jpg");
    // A name that already ends in " copy" gets a number and not a second " copy".
    fileSpec = folder.ItemIn("IMG_0001 copy.jpg");
    getUniqueNameWithCopyBeforeExtension(&fileSpec);
    EXPECT_EQ(Name(fileSpec.name), "IMG_0001 copy 1.jpg");

    // The old mark and its number are dropped first, so the count starts again from IMG_0001: "
    // copy" is taken, and 1 is the first free number, not 4.
    fileSpec = folder.ItemIn("IMG_0001 copy 3.jpg");
    getUniqueNameWithCopyBeforeExtForLongNames(&fileSpec);
    EXPECT_EQ(Name(fileSpec.name), "IMG_0001 copy 1.jpg");
    // IMG_0002.jpg itself is not in the folder, yet the mark is added all the same.
    fileSpec = folder.ItemIn("IMG_0002.jpg");
    getUniqueNameWithCopyBeforeExtForLongNames(&fileSpec);
    EXPECT_EQ(Name(fileSpec.name), "IMG_0002 copy.jpg");

    // A 59-byte name: the copy names cut the base, never the mark, the
    // number or the extension.
    const std::string longBase(55, 'L');
    folder.Add(longBase + ".jpg");
    // Both functions must cut alike: 54 + 5 for " copy" + 4 = 63, and 52 + 7 for " copy 1" + 4 =
    // 63.
    for (auto search : { getUniqueNameWithCopyBeforeExtension, getUniqueNameWithCopyBeforeExtForLongNames }) {
        fileSpec = folder.ItemIn(longBase + ".jpg");
        search(&fileSpec);
        EXPECT_EQ(Name(fileSpec.name), std::string(54, 'L') + " copy.jpg");
        // With this name taken, the second search has to add a number. The file is removed at the
        // end of the pass, so the second function starts from the same folder as the first.
        folder.Add(Name(fileSpec.name));
        // The spec is set again, because the search has replaced the long name with the copy name.
        fileSpec = folder.ItemIn(longBase + ".jpg");
        search(&fileSpec);
        EXPECT_EQ(Name(fileSpec.name), std::string(52, 'L') + " copy 1.jpg");
        // The first byte of the name in a spec is its length.
        EXPECT_EQ(fileSpec.name[0], 63);
        ::unlink((folder.Path() + "/" + std::string(54, 'L') + " copy.jpg").c_str());
    }
}

TEST(ImageNaming, ASlashStaysOneCharacterOfTheName)
{
    Naming(4, 3);
    const Folder folder("slash");
    FSSpec fileSpec = folder.ItemIn();
    long counter = 1;
    EXPECT_EQ(T(getUniqueName(S("a/b"), counter, S(".jpg"), true, &fileSpec)), "a/b_001.jpg");
    // Created through the spec, so that the name goes to disk by the same conversion the search
    // uses.
    ASSERT_EQ(FSpCreate(&fileSpec, 0, 0, 0), noErr);
    // "/" separates folders on disk, so the file system holds ":" in its place. The search below
    // has to convert in the same way, or it would take a/b_001.jpg for free and offer it again.
    EXPECT_TRUE(Exists(folder.Path() + "/a:b_001.jpg"));
    EXPECT_EQ(T(getUniqueName(S("a/b"), counter, S(".jpg"), true, &fileSpec)), "a/b_002.jpg");
}

} // namespace
