// The image list's orders, its equal-item rule and insertion at the end; the
// mark queries of the input handler.

#include "ImageListTestSupport.h"

#include "foundation/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include "files/Files.h"
#include "files/TFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using imagelisttest::NamedImagesHandler;

// Image objects on files of the test's folders; freed at the end.
struct Images {
    // The list in each test is declared after its Images object, so it is destroyed first, while
    // the images it points to still exist. Keep that order when adding a test.
    ~Images()
    {
        for (TImageFileObject* image : made)
            delete image;
    }
    // A created value of 0 leaves the file with the date it got when it was made. The checks are
    // EXPECT, because ASSERT needs a function that returns void.
    TImageFileObject* Make(const std::string& folder, const std::string& name, bool marked = false,
                           unsigned long created = 0)
    {
        const std::string path = filetest::Touch(folder + "/" + name);
        auto* file = new TFile();
        FSSpec fileSpec {};
        EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
        EXPECT_EQ(file->Specify(fileSpec), noErr);
        if (created) {
            EXPECT_EQ(file->SetCreationDate(created), noErr);
        }
        auto* image = new TImageFileObject();
        image->SetFile(file);
        image->MarkImage(marked);
        made.push_back(image);
        return image;
    }
    std::vector<TImageFileObject*> made;
};

// Compare promises a sign here, not a size, so its result is cut to -1, 0 or 1 before it meets the
// table.
int Sign(short value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

TEST(ImageListOrder, ComparisonByKeys)
{
    // The first folder is met first and so has the smaller folder id.
    const std::string older = filetest::Scratch("older");
    const std::string newer = filetest::Scratch("newer");
    const SInt32 olderID = filetest::DirIDOf(older);
    const SInt32 newerID = filetest::DirIDOf(newer);
    // The "larger folder id first" case rests on this; were the ids the other way round, its
    // expected -1 would be wrong.
    ASSERT_LT(olderID, newerID);
    // Too large for a signed 32-bit number but, even with the 9 added below, within an unsigned
    // one, so a signed date comparison would show up.
    constexpr unsigned long kSecond = 3'800'000'000UL;

    Images images;
    struct Case {
        const char* what;
        short keys;
        TImageFileObject* a;
        TImageFileObject* b;
        int expected;
    };
    // Names are picked to pull against the key under test. In "oldest first" d1 (+5) must beat c1
    // (+9) although c1 comes first by name, and IMG_2 must precede img_10 although '1' sorts
    // before '2' as a character.
    const Case cases[] = {
        { "marked before unmarked", 99, images.Make(older, "z.jpg", true), images.Make(older, "a.jpg"), -1 },
        { "larger folder id first", 99, images.Make(newer, "z1.jpg"), images.Make(older, "a1.jpg"), -1 },
        { "digits by value", 99, images.Make(older, "IMG_2.jpg"), images.Make(older, "img_10.JPG"), -1 },
        { "case ignored", 99, images.Make(older, "IMG_5.jpg"), images.Make(older, "img_5.JPG"), 0 },
        { "oldest first", 77, images.Make(older, "d1.jpg", false, kSecond + 5),
          images.Make(older, "c1.jpg", false, kSecond + 9), -1 },
        { "same second: by name", 77, images.Make(older, "f2.jpg", false, kSecond),
          images.Make(older, "e2.jpg", false, kSecond), 1 },
        { "same second: newest-first counts equal", 66, images.Make(older, "h3.jpg", false, kSecond),
          images.Make(older, "g3.jpg", false, kSecond), 0 },
        { "newest first", 66, images.Make(older, "i4.jpg", false, kSecond + 1),
          images.Make(older, "j4.jpg", false, kSecond + 2), 1 },
        { "by name", 44, images.Make(older, "b5.jpg"), images.Make(older, "a5.jpg"), 1 },
        { "database order: no records count equal", 3, images.Make(older, "k6.jpg"), images.Make(older, "l6.jpg"), 0 },
    };
    TImageFileList list;
    for (const Case& c : cases) {
        list.SetSortFields(c.keys, c.keys);
        EXPECT_EQ(Sign(list.Compare(c.a, c.b)), c.expected) << c.what;
        // Swapping the operands must flip the sign and keep 0 at 0, or a sort could give different
        // results for the same images.
        EXPECT_EQ(Sign(list.Compare(c.b, c.a)), -c.expected) << c.what << " (reversed)";
    }
}

TEST(ImageListOrder, EqualItemIsTheFirstAndInsertionAppendsUntilSort)
{
    const std::string folder = filetest::Scratch("order");
    Images images;
    TImageFileList list;
    // Positions count from 1, which leaves 0 free to mean that no equal image was found.
    EXPECT_EQ(list.GetEqualItemNo(images.Make(folder, "x.jpg")), 0); // empty list

    TImageFileObject* upper = images.Make(folder, "IMG_7.jpg");
    TImageFileObject* lower = images.Make(folder, "img_7.JPG");
    TImageFileObject* first = images.Make(folder, "A.jpg");
    imagelisttest::RecordingDependent dependent;
    list.AddDependent(&dependent);
    list.Insert(upper);
    list.Insert(lower);
    list.Insert(first);
    // One notification per Insert, each with code 1320 and the inserted image as its second value.
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1320, 1320, 1320 }));
    EXPECT_EQ(dependent.calls[2].second, first);
    // Appended: the standing order would put A.jpg first.
    EXPECT_EQ(list.GetImage(3), first);
    // The image asked for stands at position 2, yet the answer is 1: the match is by Compare,
    // where IMG_7.jpg and img_7.JPG are equal, and not by pointer.
    EXPECT_EQ(list.GetEqualItemNo(lower), 1); // the first image that compares equal

    // Marking does not move an image until the next sort.
    lower->MarkImage(true);
    EXPECT_EQ(list.GetImage(2), lower);
    list.Sort();
    // The mark outranks the name, so the marked image leads; the two unmarked ones follow by name,
    // A.jpg before IMG_7.jpg.
    EXPECT_EQ(list.GetImage(1), lower);
    EXPECT_EQ(list.GetImage(2), first);
    EXPECT_EQ(list.GetImage(3), upper);
    // The dependent is declared after the list and dies before it, so it is taken off while both
    // exist.
    list.RemoveDependent(&dependent);
}

TEST(ImageListOrder, DuplicatesBySameFolderIdAndName)
{
    const std::string folder = filetest::Scratch("dups");
    Images images;
    TImageFileList list;
    list.Insert(images.Make(folder, "Same.jpg"));

    // A separate TFile that was never put in the list, so a match must come from what it specifies
    // and not from its address.
    TFile sameName;
    ASSERT_EQ(sameName.Specify(filetest::ItemSpec(folder, "Same.jpg")), noErr);
    EXPECT_TRUE(list.CheckIfFileExistsInList(&sameName));
    // Another name, one differing in case only, one that is a prefix of the
    // held name or has it as a prefix: all new.
    for (const char* name : { "Other.jpg", "same.jpg", "Same.jp", "Same.jpg2" }) {
        TFile other;
        ASSERT_EQ(other.Specify(filetest::ItemSpec(folder, name)), noErr) << name;
        // Case counts here, unlike in Compare: same.jpg is a new file beside Same.jpg, though the
        // sort order would treat the two names as equal.
        EXPECT_FALSE(list.CheckIfFileExistsInList(&other)) << name;
    }
}

TEST(ImageListMarks, MarkedImageQueries)
{
    const std::string folder = filetest::Scratch("marks");
    NamedImagesHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    for (int i = 1; i <= 6; ++i) {
        // With single digits the order of adding and the order by name agree, so image n is at
        // position n under either.
        const std::string path = filetest::Touch(folder + "/m" + std::to_string(i) + ".jpg");
        auto* file = new TFile();
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
        ASSERT_EQ(file->Specify(fileSpec), noErr);
        ASSERT_TRUE(handler.AddToList(file));
    }
    handler.GetFileList()->GetImage(3)->MarkImage(true);
    handler.GetFileList()->GetImage(5)->MarkImage(true);

    EXPECT_EQ(handler.GetNumberOfMarkedImages(), 2);
    EXPECT_EQ(handler.GetMarkedImageNumber(1), 3);
    EXPECT_EQ(handler.GetMarkedImageNumber(2), 5);
    // The argument counts marked images from 1 and the answer is a list position, so a third one,
    // with two marked, gives -1.
    EXPECT_EQ(handler.GetMarkedImageNumber(3), -1);
    EXPECT_EQ(handler.FindNextMarkedFile(0), 3);
    EXPECT_EQ(handler.FindNextMarkedFile(4), 5);
    // The search runs forward without wrapping: from 6 it does not come back to 3. None of the
    // starting points is itself a marked position.
    EXPECT_EQ(handler.FindNextMarkedFile(6), -1);
}

} // namespace
