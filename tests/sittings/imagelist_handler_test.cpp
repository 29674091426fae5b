// The input handler's own state: rotation, the current file, the folder
// date, idle, the sitting, the customer buffers and the system-version test.

#include "ImageListTestSupport.h"

#include "foundation/FileTestSupport.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TStartSittingHandler.h"
#include "support/TestEnvironment.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using imagelisttest::NamedImagesHandler;

TEST(InputHandler, RotationFromDegreesAndCodes)
{
    NamedImagesHandler handler;
    // One full turn is added or taken off at most once, so this is no remainder: 450 - 360 gives
    // 90 and -90 + 360 gives 270, but 720 - 360 stays at 360.
    const struct { float degrees; float expected; } degrees[] = {
        { 450, 90 }, { -90, 270 }, { 720, 360 }, { 90, 90 }, { 360, 0 },
    };
    for (const auto& c : degrees) {
        handler.SetRotationFloat(c.degrees);
        EXPECT_EQ(handler.GetRotation(), c.expected) << c.degrees;
    }
    // Codes 2 and 3 stand for 90 and 0 degrees. Code 1 gives 270, and so do the values outside the
    // three, 4 and 0.
    const struct { short code; float expected; } codes[] = { { 2, 90 }, { 3, 0 }, { 1, 270 }, { 4, 270 }, { 0, 270 } };
    for (const auto& c : codes) {
        handler.SetRotation(c.code);
        EXPECT_EQ(handler.GetRotation(), c.expected) << c.code;
    }
}

// The current file may be one that is not listed. Its position is then 0, and the FSSpec alone
// says which file it is.
TEST(InputHandler, CurrentFileOutsideTheListKeepsTheFSSpec)
{
    const std::string folder = filetest::Scratch("current");
    const FSSpec photo = filetest::ItemSpec(folder, "photo.jpg");
    NamedImagesHandler handler;
    EXPECT_EQ(handler.GetFileName().Length(), 0); // empty list
    handler.SetCurrentFile(photo);
    // The cast selects the overload that takes a list position. Position 0 must not wipe out the
    // FSSpec set on the line before.
    handler.SetCurrentFile(short(0));
    EXPECT_EQ(handler.GetCurrentFile(), 0);
    FSSpec current {};
    EXPECT_EQ(handler.GetCurrentFile(&current), 0);
    EXPECT_EQ(filetest::Name(current.name), "photo.jpg");
    EXPECT_EQ(long(current.parID), long(photo.parID));
    // Without a place to put the FSSpec the answer is -1, which keeps it apart from 0, a current
    // file that is not in the list.
    EXPECT_EQ(handler.GetCurrentFile(nullptr), -1);
}

TEST(InputHandler, CurrentFolderIsTheSittingFolderOnlyWhileSavingAfterPrinting)
{
    const std::string folder = filetest::Scratch("sitting");
    NamedImagesHandler handler;
    const FSSpec sitting = filetest::FolderSpec(folder);
    // A separate scratch folder gives the photo a different parent ID, so the two possible answers
    // cannot be confused.
    const FSSpec photo = filetest::ItemSpec(filetest::Scratch("elsewhere"), "p.jpg");
    handler.SetStartSittingFSSpec(sitting);
    handler.SetCurrentFile(photo);
    const tPrintingPrefs saved = *getMyPrintingPrefs();
    // Both conditions must hold for the sitting folder to be used. If either fails, the current
    // file's own FSSpec comes back, with the photo's name and not a folder's.
    const struct { bool inSitting; short autoSave; const FSSpec& expected; } cases[] = {
        { true, 1, sitting }, { false, 1, photo }, { true, 0, photo },
    };
    for (const auto& c : cases) {
        handler.SetStartSitting(c.inSitting);
        getMyPrintingPrefs()->autoSaveAfterPrinting = c.autoSave;
        FSSpec out {};
        handler.GetCurrentFolderFSSpec(out);
        EXPECT_EQ(long(out.parID), long(c.expected.parID));
        EXPECT_EQ(filetest::Name(out.name), filetest::Name(c.expected.name));
    }
    *getMyPrintingPrefs() = saved;
}

// Invalidating takes one second off the stored date, so it stops matching the folder's and the
// next poll reads again. Repeated calls keep counting down, 100 to 99 to 98; with false the answer
// is 0.
TEST(InputHandler, FolderDateInvalidation)
{
    NamedImagesHandler handler;
    handler.SetFolderModDate(100);
    EXPECT_EQ(handler.InvalidateFolderModDate(true), 99);
    EXPECT_EQ(handler.InvalidateFolderModDate(true), 98);
    EXPECT_EQ(handler.GetFolderModDate(), 98u);
    EXPECT_EQ(handler.InvalidateFolderModDate(false), 0);
}

TEST(InputHandler, IdleAndTheSitting)
{
    struct Prepared : TStartSittingHandler {
        explicit Prepared(bool answer) : answer(answer) { }
        bool ProcessFunction1() override { return answer; }
        bool GetFileName(long, CStr255_AC&) override { return false; }
        bool answer;
    };
    NamedImagesHandler handler;
    setCheckForNewFiles(false);
    // Starting idle also switches the polling on, which is why the switch is put off just before.
    // Stopping raises the interval to the largest signed 32-bit value.
    handler.StartIdle();
    EXPECT_TRUE(getCheckForNewFiles());
    EXPECT_EQ(getApplicationIdleFreq(), 30);
    handler.StopIdle();
    EXPECT_EQ(getApplicationIdleFreq(), 0x7FFFFFFF);

    // The handler takes this object over: nothing here deletes it, and ending the sitting below
    // releases it. The pointer must not be followed after that.
    auto* installed = new Prepared(false);
    // False is not a refusal, as the object is installed all the same. Passing null also answers
    // false and leaves the installed one in place.
    EXPECT_FALSE(handler.SetStartSittingHandler(installed)); // its first step's answer
    EXPECT_FALSE(handler.SetStartSittingHandler(nullptr));
    EXPECT_EQ(handler.GetStartSittingHandler(), installed);
    handler.SetStartSitting(true);
    EXPECT_TRUE(handler.IsStartSitting());
    handler.SetStartSitting(false); // releases the start-sitting handler
    EXPECT_FALSE(handler.IsStartSitting());
    EXPECT_EQ(handler.GetStartSittingHandler(), nullptr);

    CStr255_AC text;
    EXPECT_EQ(handler.GetIconAndStatusText(text), 1216);
    EXPECT_EQ(text.ToUtf8(), "Customized Start Sitting…");
    setCheckForNewFiles(false);
}

TEST(InputHandler, CustomerBuffersCopyAtMostBothLengths)
{
    NamedImagesHandler handler;
    // Filled with 'x' beforehand, so the zeros found afterwards must have been written by the
    // call.
    std::vector<char> customer(kCustomerBufferSize, 'x');
    handler.GetCurrentCustomerBuffer(customer.data(), customer.size());
    EXPECT_EQ(customer, std::vector<char>(kCustomerBufferSize, 0)); // a new handler's record

    // A caller's buffer smaller than the field: only its own length is written.
    std::vector<char> small(16 + 8, 'g');
    // Thirteen characters and the closing zero make 14, so the text read back ends by itself
    // within the 16 bytes.
    handler.SetCurrentCustomerBuffer("customer 1234", 14);
    handler.GetCurrentCustomerBuffer(small.data(), 16);
    EXPECT_EQ(std::string(small.data()), "customer 1234");
    EXPECT_EQ(std::string(small.begin() + 16, small.end()), "gggggggg");

    // A short source: the rest of the field is zeroed, not read past the source.
    std::vector<char> dictionary(kDictionaryBufferSize, 'd');
    // The field is first filled to the end, so anything left over after the three-byte source
    // would show up as 'd'.
    handler.SetCurrentDictionaryBuffer(dictionary.data(), dictionary.size());
    handler.SetCurrentDictionaryBuffer("abc", 3);
    std::vector<char> back(kDictionaryBufferSize + 100, 'z');
    handler.GetCurrentDictionaryBuffer(back.data(), back.size());
    EXPECT_EQ(std::string(back.data(), 3), "abc");
    // The buffer is 100 bytes longer than the field, and the part beyond the field must be zeroed
    // as well: no 'z' may remain after "abc".
    EXPECT_EQ(std::count(back.begin() + 3, back.end(), 0), static_cast<long>(back.size() - 3));

    // A longer source: at most the field is taken.
    std::vector<char> big(kEmailEntryBufferSize * 2, 'e');
    handler.SetEmailEntryBuffer(big.data(), big.size());
    // Four bytes longer than the field, so a copy that took more than the field holds would be
    // counted.
    std::vector<char> entry(kEmailEntryBufferSize + 4, 0);
    handler.GetEmailEntryBuffer(entry.data(), entry.size());
    EXPECT_EQ(std::count(entry.begin(), entry.end(), 'e'), static_cast<long>(kEmailEntryBufferSize));

    handler.ResetCurrentDictionaryBuffer();
    handler.GetCurrentDictionaryBuffer(back.data(), 3);
    EXPECT_EQ(std::string(back.data(), 3), std::string(3, '\0'));
}

TEST(InputHandler, MojaveVersionTest)
{
    // The parts are compared as numbers: as text, "9" would come after "14" and 10.9.5 would pass
    // for the later system.
    const struct { const char* version; bool expected; } cases[] = {
        { "Version 10.14.6", true }, { "Version 10.15", true },
        { "Version 10.13.6", false }, { "Version 10.9.5", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionStringIsMojaveOrLater(QString(c.version)), c.expected) << c.version;
    EXPECT_TRUE(systemVersionIsGreaterOrEqualThenMojave()); // the platform answers 10.14.6
}

} // namespace
