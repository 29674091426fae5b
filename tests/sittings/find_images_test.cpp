// Finding images by number, and the date-formed renames of image files.

#include "sittings/FindImages.h"
#include "sittings/ImageRenaming.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "foundation/FileTestSupport.h"
#include "foundation/ProgressIndicator.h"
#include "sittings/ImageListTestSupport.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "support/TestEnvironment.h"

#include "base/MacDates.h"
#include "files/TFile.h"

#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

namespace {

using imagelisttest::ListedNames;
using imagelisttest::NamedImagesHandler;

// The naming and input preferences are shared records, so each test starts from the factory
// values. AffixRenames builds on this set-up too.
class FindByNumber : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        // Must follow the factory defaults, which would overwrite it.
        getBaseNamePrefPtr()->type = 0;
    }
};

TEST_F(FindByNumber, MatchImageByTheNumberRules)
{
    struct Case {
        const char* name;
        long number;
        bool matches;
    };
    // Leading zeros do not count, so 0123 is 123, but 23 is not a match. Without "_" there are two
    // readings: IMG123456 matches as 123456 and by its last five digits as 23456, while 3456 fits
    // neither. In Studio.0042.jpg the number stands between the two dots.
    const Case cases[] = {
        { "IMG_0123.jpg", 123, true },
        { "IMG_0123.jpg", 23, false },     // everything between "_" and "."
        { "IMG123456.jpg", 123456, true }, // the whole run of digits
        { "IMG123456.jpg", 23456, true },  // the five-digit rule
        { "IMG123456.jpg", 3456, false },  // neither reading
        { "IMG_0123", 123, false },        // no extension
        { "Studio.0042.jpg", 42, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchImage(CStr255_AC(c.name), c.number), c.matches);
    }
    // The time-stamp type reads the digit count before the extension.
    getBaseNamePrefPtr()->type = 7;
    // With four digits the number is read from the "0042" just before the extension. The digits of
    // the time stamp do not join in, and without an extension nothing matches.
    getBaseNamePrefPtr()->imageNumMaxDigits = 4;
    EXPECT_TRUE(matchImage(CStr255_AC("Studio20240101120000_0042.jpg"), 42));
    EXPECT_FALSE(matchImage(CStr255_AC("Studio20240101120000_0042.jpg"), 2042));
    EXPECT_FALSE(matchImage(CStr255_AC("Studio20240101120000_0042"), 42));
}

TEST_F(FindByNumber, FolderSearchesAddWhatMatches)
{
    const std::string folder = filetest::Scratch("Images");
    for (const char* name : { "Copy_0005.tif", "IMG_0005.jpg", "IMG_0006.jpg" })
        filetest::Touch(folder + "/" + name);
    // The folder's name would match number 5, but folders are not images and it must not be
    // listed. The link leads back to the folder itself, so following it would list the files
    // again.
    filetest::MakeFolders(folder + "/Sub_0005.jpg");
    ::symlink(folder.c_str(), (folder + "/Link").c_str());

    NamedImagesHandler handler;
    // Declared after the handler, so it ends before the handler is destroyed.
    imagelisttest::CurrentHandlerScope scope(handler);
    EXPECT_TRUE(findImage(filetest::FolderSpec(folder), CStr255_AC(), 5, &handler));
    EXPECT_EQ(ListedNames(handler), (std::vector<std::string> { "Copy_0005.tif", "IMG_0005.jpg" }));

    handler.ClearFileList();
    // Without a handler argument the match goes to the current input handler, and the search stops
    // at the first one.
    EXPECT_TRUE(findImage(filetest::FolderSpec(folder), CStr255_AC(), 5));
    EXPECT_EQ(ListedNames(handler), std::vector<std::string> { "Copy_0005.tif" }); // the first in catalog order

    handler.ClearFileList();
    // Nothing in the folder is called "Missing", so the search fails although the folder itself
    // holds matches for 5.
    EXPECT_FALSE(findImage(filetest::FolderSpec(folder), CStr255_AC("Missing"), 5, &handler));
}

TEST_F(FindByNumber, AllFoldersStopsAtTheMaximumAlsoInASubFolder)
{
    const std::string root = filetest::Scratch("Root");
    filetest::MakeFolders(root + "/A/B");
    // Three files match 7: two in the deepest folder and one in the root.
    filetest::Touch(root + "/A/B/IMG_0007.jpg");
    filetest::Touch(root + "/A/B/X_0007.jpg");
    filetest::Touch(root + "/Z_0007.jpg");
    // A link back to the root is never entered.
    ::symlink(root.c_str(), (root + "/A/loop").c_str());

    getTMyProgressIndicator();
    NamedImagesHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    // The search goes down into A before it reaches Z_0007.jpg, so a maximum of 1 is used up in
    // A/B. Neither X_0007.jpg beside it nor the file in the root may be added on the way back up.
    EXPECT_EQ(findFileInAllFolders(filetest::FolderSpec(root), 7, &handler, 1), 0);
    EXPECT_EQ(ListedNames(handler), std::vector<std::string> { "IMG_0007.jpg" });

    handler.ClearFileList();
    EXPECT_EQ(findFileInAllFolders(filetest::FolderSpec(root), 7, &handler, 99), 0);
    // Exactly three: following the link in A would list files twice. The return value is 0 both
    // times, so the list is what tells how many were found.
    EXPECT_EQ(ListedNames(handler).size(), 3u);
}

// ---- Date-formed renames ----------------------------------------------------------

class AffixRenames : public FindByNumber {
protected:
    void SetUp() override
    {
        FindByNumber::SetUp();
        std::tm local {};
        // The clock is fixed at 11 December 2026, 08:05 local time. tm_year counts from 1900 and
        // tm_mon from 0, so 11 is December; -1 below lets mktime work out daylight saving.
        local.tm_year = 2026 - 1900;
        local.tm_mon = 11;
        local.tm_mday = 11;
        local.tm_hour = 8;
        local.tm_min = 5;
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        // `when` is captured by value, because the clock function is called long after this local
        // variable is gone.
        SetWallClock([when] { return when; });
        folder = filetest::Scratch("Sitting");
        setCurrentInputHandler(&handler);
    }
    void TearDown() override
    {
        // The list is emptied while the handler is still current. The clock goes back last, so
        // later tests do not run on the fixed date.
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        SetWallClock(nullptr);
    }
    TImageFileObject* Add(const std::string& name)
    {
        // The file has to exist on disk, since the renames are checked there as well as in the
        // list.
        filetest::Touch(folder + "/" + name);
        auto* file = new TFile();
        file->Specify(filetest::ItemSpec(folder, name));
        handler.AddToList(file);
        // The list counts from 1, so its size is the position of the image just added.
        return handler.GetFileList()->GetImage(handler.GetFileList()->GetSize());
    }
    std::string folder;
    NamedImagesHandler handler;
};

TEST_F(AffixRenames, PatternsFormatTheDate)
{
    EXPECT_EQ(formPrefixString("yyyyMMdd"), "20261211");
    // Text in single quotes is taken as it is, so the D is not read as a date field. MM is the
    // month and mm the minutes: 12 and 05.
    EXPECT_EQ(formPrefixString("'D'yyMMdd_HHmm"), "D261211_0805");
    EXPECT_EQ(formPrefixString("EEE MMM d"), "Fri Dec 11");
    // An empty result for an empty pattern: a null string goes in and a null string comes out.
    EXPECT_TRUE(formPrefixString(QString()).isNull());
}

TEST_F(AffixRenames, SuffixThenPrefixAndTheirFailures)
{
    tBaseNameStruct* names = getBaseNamePrefPtr();
    names->useSuffixForFileName = 1;
    names->suffixForFileName = CStr31_AC("_yyyyMMdd");
    names->usePrefixForFileName = 1;
    names->prefixForFileName = CStr31_AC("HHmm-");
    TImageFileObject* image = Add("IMG_0001.JPG");
    // This one call adds both parts, suffix first: IMG_0001 becomes IMG_0001_20261211, then 0805-
    // goes in front.
    image->RenameFileWithprefix();
    EXPECT_EQ(ListedNames(handler), std::vector<std::string> { "0805-IMG_0001_20261211.JPG" });
    EXPECT_TRUE(filetest::Exists(folder + "/0805-IMG_0001_20261211.JPG"));

    // A name without extension gets ".gen".
    names->usePrefixForFileName = 0;
    TImageFileObject* bare = Add("portrait");
    // The suffix goes before the extension, and with none in the name ".gen" is added after it.
    bare->RenameFileWithsuffix();
    EXPECT_TRUE(filetest::Exists(folder + "/portrait_20261211.gen"));

    // A name that is taken: both files stay, the image keeps its name.
    filetest::Touch(folder + "/IMG_0002_20261211.JPG");
    TImageFileObject* taken = Add("IMG_0002.JPG");
    // The rename must neither overwrite the other file nor change the name held by the image, or
    // list and disk would no longer agree.
    taken->RenameFileWithsuffix();
    EXPECT_TRUE(filetest::Exists(folder + "/IMG_0002.JPG"));
    EXPECT_TRUE(filetest::Exists(folder + "/IMG_0002_20261211.JPG"));
    EXPECT_EQ(taken->GetFileName().ToUtf8(), "IMG_0002.JPG");

    // A pattern with "/" gives one name in the folder, not a sub-folder.
    names->suffixForFileName = CStr31_AC("_MM/dd");
    TImageFileObject* slashed = Add("IMG_0003.JPG");
    slashed->RenameFileWithsuffix();
    // The image keeps the "/" in its name. The checks below make sure that the old file is gone
    // and that no folder IMG_0003_12 was made from the part before the slash.
    EXPECT_EQ(slashed->GetFileName().ToUtf8(), "IMG_0003_12/11.JPG");
    EXPECT_FALSE(filetest::Exists(folder + "/IMG_0003.JPG"));
    EXPECT_FALSE(filetest::Exists(folder + "/IMG_0003_12"));
}

} // namespace
