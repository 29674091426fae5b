/*
 * Checks the settings store from memory to disk and back: values are set, written to a property
 * list below the test home, and read again after a simulated restart. The two free functions and
 * the UserDefaults object are used side by side, as both work on the same process-wide defaults. A
 * listener drops those defaults and empties the folder before each test. The order matters
 * throughout: a file must be in place before the first access that loads it, and a reset is needed
 * before another load. The later tests put damaged or unusual files in the way, kill a writer,
 * write from several threads and open suites read-only.
 */
#include "system/UserDefaults.h"

#include "support/BuildPaths.h"
#include "support/SpecialFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::StderrCapture;
using vorltest::TestHome;
using vorltest::WriteFileBytes;

namespace {

std::string StorePath() { return TestHome() + "/.config/com.vorl.vorlx.plist"; }

// The mask drops the file type and keeps the permission bits. A missing file gives 0, which can't
// be mistaken for the expected 0600.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

QByteArray Block(int size, char fill) { return QByteArray(size, fill); }

// Every test starts without a stored file and without loaded defaults, also
// when the whole binary runs in one process.
class FreshStore : public ::testing::EmptyTestEventListener {
    // Errors are ignored because the folder may not exist yet. Removing the whole tree also clears
    // the folders, pipes and links that some tests put in the file's place.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        UserDefaults::resetStandardUserDefaults();
        std::error_code ignored;
        fs::remove_all(TestHome() + "/.config", ignored);
        fs::create_directories(TestHome() + "/.config", ignored);
    }
};
// The initialiser runs before main and so registers the listener ahead of the first test; the bool
// exists only to carry it. Append hands ownership to GoogleTest, which deletes the listener.
const bool kFreshStore = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStore);
    return true;
}();

} // namespace

TEST(UserDefaults, ValuesSurviveARestartOnlyWhenSynchronised)
{
    WriteToMyUserDefaults(Block(174, 'i'), "inputPref", true);
    // The last argument asks for a write to disk. Without it the value can be read from memory at
    // once but is lost with the reset below.
    WriteToMyUserDefaults(Block(4, 'u'), "unsaved", false);
    EXPECT_EQ(ReadFromMyUserDefaults("unsaved").toData(), Block(4, 'u'));

    UserDefaults::resetStandardUserDefaults(); // as if the process ended
    EXPECT_EQ(ReadFromMyUserDefaults("inputPref").toData(), Block(174, 'i'));
    EXPECT_TRUE(ReadFromMyUserDefaults("unsaved").isNull());

    // The file is a private XML property list named by the bundle id.
    EXPECT_EQ(UserDefaults::standardUserDefaults().path(), StorePath());
    EXPECT_EQ(ModeOf(StorePath()), 0600);
    // Read straight from the file, so values that exist only in memory can't hide what was stored.
    PlistValue onDisk = PlistValue::ReadFile(StorePath());
    EXPECT_EQ(onDisk.keys(), QStringList { "inputPref" });

    // A file that was readable by others becomes private on the next write.
    ::chmod(StorePath().c_str(), 0644);
    WriteToMyUserDefaults(PlistValue::Integer(3), "another", true);
    EXPECT_EQ(ModeOf(StorePath()), 0600);
}

// Saving the settings sets every key each time: the file is written anew
// for the same values (its time is the last save's), and after any change,
// set again, removed or new, it holds exactly the property list of the values
// in memory, as it would written whole.
TEST(UserDefaults, EverySaveWritesTheFileWithTheValuesInMemoryExactly)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A file put in place by a rename shows a new inode, and one rewritten in place a new time, so
    // either way of writing counts. While no file exists the pair stays {0, 0}, which makes the
    // first save a change too.
    auto identity = [] {
        struct stat st {};
        ::stat(StorePath().c_str(), &st);
        return std::make_pair(st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL);
    };
    PlistValue nested = PlistValue::Dictionary();
    nested.insert("list", PlistValue::Array());
    PlistValue list = PlistValue::Array();
    list.append(PlistValue::Real(2.5));
    // Markup characters have to be escaped, and an XML parser turns a raw CR LF into a single LF,
    // so this string is a hard one to write.
    list.append(QString::fromUtf8("a line\r\nand <more> & \u00e9"));
    list.append(PlistValue::Date(123456.25));
    list.append(PlistValue::Dictionary());
    // Replaces the empty array put under the same key above.
    nested.insert("list", list);
    nested.insert("on", PlistValue::Boolean(true));
    // The steps run in order on one store, each starting from what the last one left. That is how
    // a key can be removed from the front and come back at the end, and how the store becomes
    // empty and fills again.
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        { "the first save", [&] {
             defaults.setObject(Block(174, 'i'), "inputPref");
             defaults.setObject(PlistValue::Integer(3), "count");
             defaults.setObject(nested, "nested");
             defaults.setObject(Block(40000, 'c'), "canvases");
         } },
        { "the same values again", [&] {
             defaults.setObject(Block(174, 'i'), "inputPref");
             defaults.setObject(PlistValue::Integer(3), "count");
         } },
        { "one value changed", [&] { defaults.setObject(PlistValue::Integer(4), "count"); } },
        { "a nested value changed", [&] {
             PlistValue changed = nested;
             changed.insert("on", PlistValue::Boolean(false));
             defaults.setObject(changed, "nested");
         } },
        { "a key removed", [&] { defaults.removeObjectForKey("inputPref"); } },
        { "a key added last", [&] { defaults.setObject(QString("x\ry"), "inputPref"); } },
        { "the other keys removed", [&] {
             defaults.removeObjectForKey("count");
             defaults.removeObjectForKey("nested");
             defaults.removeObjectForKey("canvases");
         } },
        { "every key removed", [&] { defaults.removeObjectForKey("inputPref"); } },
        { "a key after none", [&] { defaults.setObject(Block(3, 'n'), "new"); } },
        { "the station's factory settings", [&] {
             const PlistValue factory = PlistValue::ReadFile(std::string(VORL_SOURCE_DIR)
                                                             + "/resources/Vorl-X Share v14 Default Pref.plist")
                                            .value("Vorl-X v14 Prefs Dictionary");
             // Guards against a file that could not be read, which would leave the step with
             // nothing to set. A failed ASSERT leaves only this lambda, not the test.
             ASSERT_GT(factory.count(), 10u);
             for (std::size_t i = 0; i < factory.count(); ++i)
                 defaults.setObject(factory.valueAt(i), factory.keyAt(i));
         } },
        { "one of them changed", [&] { defaults.setObject(Block(4, 'n'), "new"); } },
    };
    for (const auto& step : steps) {
        const auto before = identity();
        step.change();
        ASSERT_TRUE(defaults.synchronize()) << step.what;
        // Holds for the step with unchanged values as well: synchronize may not skip the write
        // because nothing differs.
        EXPECT_NE(identity(), before) << step.what << ": the file was not written again";
        const auto onDisk = ReadFileBytes(StorePath());
        // Compared byte for byte with a fresh serialisation of everything in memory, so order,
        // spacing and escaping must agree too, not just the values.
        const QByteArray whole = defaults.persistentDomain().ToXml();
        const QByteArray disk(reinterpret_cast<const char*>(onDisk.data()), qsizetype(onDisk.size()));
        EXPECT_EQ(disk.toStdString(), whole.toStdString()) << step.what;
    }
}

TEST(UserDefaults, PrimitivesIgnoreAMissingObjectOrKey)
{
    WriteToMyUserDefaults(PlistValue(), "key", true);
    WriteToMyUserDefaults(Block(2, 'x'), QString(), true);
    // Both calls asked for a write, yet with nothing accepted no file comes into being.
    EXPECT_FALSE(fs::exists(StorePath()));
    EXPECT_TRUE(ReadFromMyUserDefaults("key").isNull());
    EXPECT_TRUE(ReadFromMyUserDefaults(QString()).isNull());

    WriteToMyUserDefaults(Block(2, 'x'), "key", false);
    WriteToMyUserDefaults(Block(3, 'y'), "key", false); // replaces
    EXPECT_EQ(ReadFromMyUserDefaults("key").toData(), Block(3, 'y'));
}

TEST(UserDefaults, RegisteredValuesAreReadAfterStoredOnesAndNeverWritten)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    PlistValue factory = PlistValue::Dictionary();
    factory.insert("inputPref", Block(8, 'f'));
    factory.insert("factoryOnly", PlistValue::Integer(1));
    // Registered values form a second layer that is consulted only when a key has no stored value.
    defaults.registerDefaults(factory);

    EXPECT_EQ(ReadFromMyUserDefaults("inputPref").toData(), Block(8, 'f'));
    WriteToMyUserDefaults(Block(8, 's'), "inputPref", true);
    EXPECT_EQ(ReadFromMyUserDefaults("inputPref").toData(), Block(8, 's'));
    EXPECT_EQ(ReadFromMyUserDefaults("factoryOnly").toInteger(), 1);
    // inputPref exists in both layers but is listed once.
    EXPECT_EQ(defaults.dictionaryRepresentation().keys(), (QStringList { "inputPref", "factoryOnly" }));

    EXPECT_EQ(PlistValue::ReadFile(StorePath()).keys(), QStringList { "inputPref" });
    defaults.removeObjectForKey("inputPref");
    // Removing the stored value uncovers the registered one again instead of leaving the key
    // empty.
    EXPECT_EQ(ReadFromMyUserDefaults("inputPref").toData(), Block(8, 'f'));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(PlistValue::ReadFile(StorePath()).count(), 0u);
}

TEST(UserDefaults, ACorruptFileIsKeptAsideAndTheDefaultsStartEmpty)
{
    fs::create_directories(TestHome() + "/.config");
    // The dictionary is never closed, and 0xff can't occur in UTF-8.
    const std::vector<unsigned char> garbage { '<', 'p', 'l', 'i', 's', 't', '>', '<', 'd', 'i', 'c', 't', '>', 0xff };
    WriteFileBytes(StorePath(), garbage);

    // The capture has to begin before the first read, since that read loads the file and writes
    // the message.
    StderrCapture log;
    EXPECT_TRUE(ReadFromMyUserDefaults("inputPref").isNull());
    EXPECT_NE(log.Text().find("kept as"), std::string::npos) << log.Text();

    std::vector<std::string> aside;
    // Only the beginning of the name is compared, because what follows "corrupt-" is not fixed
    // here.
    for (const auto& e : fs::directory_iterator(TestHome() + "/.config"))
        if (e.path().filename().string().starts_with("com.vorl.vorlx.plist.corrupt-"))
            aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside[0]), garbage);
    // The usual name is free again, so the next save makes a new file and leaves the damaged one
    // as it was.
    EXPECT_FALSE(fs::exists(StorePath()));

    WriteToMyUserDefaults(Block(1, 'n'), "new", true);
    EXPECT_EQ(PlistValue::ReadFile(StorePath()).keys(), QStringList { "new" });
    EXPECT_EQ(ReadFileBytes(aside[0]), garbage);
}

TEST(UserDefaults, AFileThatCannotBeReadIsNeverReplaced)
{
    // What may stand where the file should be: none of it is read, waited on
    // or replaced.
    const std::string pipe = TestHome() + "/.config/com.vorl.vorlx.plist";
    // Opening a named pipe for reading normally blocks until a writer comes, and /dev/zero never
    // reaches an end, so a careless load would hang on either one.
    const struct {
        const char* what;
        std::function<void()> make;
        std::function<bool()> stillThere;
    } cases[] = {
        { "a folder", [] { fs::create_directories(StorePath() + "/something"); },
          [] { return fs::is_directory(StorePath() + "/something"); } },
        { "a named pipe", [&] { vorltest::MakeNamedPipe(pipe); }, [] { return fs::is_fifo(StorePath()); } },
        { "an endless device", [] { fs::create_symlink("/dev/zero", StorePath()); },
          [] { return fs::read_symlink(StorePath()) == "/dev/zero"; } },
    };
    fs::create_directories(TestHome() + "/.config");
    for (const auto& c : cases) {
        fs::remove_all(StorePath());
        c.make();
        // Comes after the object is in place, so that the next access loads again and meets it.
        UserDefaults::resetStandardUserDefaults();
        StderrCapture log;
        // The time limit turns a load that hangs into a failed check instead of a stuck test run.
        EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1), [] { UserDefaults::standardUserDefaults(); }, { pipe }))
            << c.what;
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(Block(1, 'x'), "key");
        // The value is taken into memory, but the save must report failure and leave what stands
        // at the path alone.
        EXPECT_FALSE(defaults.synchronize()) << c.what;
        EXPECT_TRUE(c.stillThere()) << c.what;
        EXPECT_NE(log.Text().find("not written"), std::string::npos) << c.what << ": " << log.Text();
    }
}

TEST(UserDefaults, AFileTooLargeForSettingsIsKeptAsideUnread)
{
    fs::create_directories(TestHome() + "/.config");
    // A sparse file has the full size of 300 MiB but takes up hardly any disk space, so the test
    // stays quick while the size alone gives cause for refusal.
    vorltest::MakeSparseFile(StorePath(), 300LL * 1024 * 1024);
    StderrCapture log;
    EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1), [] { ReadFromMyUserDefaults("inputPref"); }));
    EXPECT_NE(log.Text().find("too large"), std::string::npos) << log.Text();
    EXPECT_FALSE(fs::exists(StorePath()));
    WriteToMyUserDefaults(Block(1, 'n'), "new", true);
    EXPECT_EQ(PlistValue::ReadFile(StorePath()).keys(), QStringList { "new" });
}

// A writer killed at any moment leaves either the previous file or the new
// one, both complete.
TEST(UserDefaults, AKilledWriterLeavesThePreviousFileIntact)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // 40 blocks of 256 KiB make 10 MiB, and a third more as base64 in the XML, so a save takes
    // long enough for a kill to fall into the middle of it.
    for (int i = 0; i < 40; ++i)
        defaults.setObject(Block(256 * 1024, char('a' + i % 26)), QString("block %1").arg(i));
    defaults.setObject(QString("first"), "version");
    ASSERT_TRUE(defaults.synchronize());
    const PlistValue first = defaults.persistentDomain();
    // Differs from the first state in "version" alone; these two are the only contents that may be
    // found on disk.
    PlistValue second = first;
    second.insert("version", QString("second"));

    // The spread of delays lets the kill fall at different points of a save, or in a later save.
    for (int delayMs : { 1, 5, 20, 60, 150 }) {
        // The child sends one byte through this pipe once it is running, so the delay counts from
        // there and not from the fork.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The child works on its own copy of the loaded defaults; the parent's memory keeps
            // "first" whatever the child writes.
            UserDefaults& mine = UserDefaults::standardUserDefaults();
            bool told = false;
            for (int n = 0;; ++n) {
                // Even rounds set "second" and odd ones "first", so successive saves differ. The
                // loop has no exit: the child must never return into the test code and lives until
                // it is killed.
                mine.setObject(QString(n % 2 ? "first" : "second"), "version");
                if (!told) {
                    (void)!::write(ready[1], "r", 1);
                    told = true;
                }
                mine.synchronize();
            }
        }
        ::close(ready[1]);
        char c;
        // Returns only when the child has made its first change and is about to save.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        // Waiting for the child's end makes sure that nobody is writing any more when the file is
        // read.
        int status = 0;
        ::waitpid(child, &status, 0);

        QString error;
        PlistValue onDisk = PlistValue::ReadFile(StorePath(), &error);
        ASSERT_TRUE(onDisk.isDictionary()) << "after " << delayMs << " ms: " << error.toStdString();
        EXPECT_TRUE(onDisk == first || onDisk == second) << "after " << delayMs << " ms";
    }
}

TEST(UserDefaults, ConcurrentSynchronisationsLeaveTheNewestValuesOnDisk)
{
    // Each thread changes the value and writes at once. An older snapshot
    // written last would leave the file behind memory with nothing left to
    // write, so even a later synchronize would not mend it.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Raising the counter and storing its value are two separate steps, so a thread holding 99 may
    // store it after another has stored 100. The last value in memory is therefore not fixed, and
    // the test compares the file with memory instead of with 4 * 25 = 100.
    std::atomic<int> counter { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                defaults.setObject(PlistValue::Integer(++counter), "n");
                EXPECT_TRUE(defaults.synchronize());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(defaults.synchronize());
    const std::int64_t inMemory = defaults.persistentDomain().value("n").toInteger();
    // Without this check, a value missing on both sides could read as 0 twice and pass as equal.
    EXPECT_GT(inMemory, 0);
    EXPECT_EQ(PlistValue::ReadFile(StorePath()).value("n").toInteger(), inMemory);
}

TEST(UserDefaults, SuitesOfOtherApplicationsAreReadOnly)
{
    fs::create_directories(TestHome() + "/.config");
    std::string suitePath = TestHome() + "/.config/com.example.VORL-Processor64.plist";
    PlistValue stored = PlistValue::Dictionary();
    stored.insert("key_vorlFolderPackages", QString("/srv/packages"));
    ASSERT_TRUE(stored.WriteFile(suitePath, 0644));
    const std::vector<unsigned char> before = ReadFileBytes(suitePath);

    std::unique_ptr<UserDefaults> suite = UserDefaults::openReadOnlySuite("com.example.VORL-Processor64");
    ASSERT_TRUE(suite);
    EXPECT_EQ(suite->objectForKey("key_vorlFolderPackages").toString(), "/srv/packages");
    // A suite opened this way ignores the change even in memory: the next read still gives the
    // stored string.
    suite->setObject(QString("/elsewhere"), "key_vorlFolderPackages");
    suite->synchronize();
    EXPECT_EQ(suite->objectForKey("key_vorlFolderPackages").toString(), "/srv/packages");
    // Comparing bytes also catches a rewrite that keeps the same values in another form.
    EXPECT_EQ(ReadFileBytes(suitePath), before);

    // A suite without a file still gives an object, just one without values; only an unacceptable
    // name gives a null pointer.
    EXPECT_TRUE(UserDefaults::openReadOnlySuite("missing.suite")->objectForKey("x").isNull());
    // The name becomes part of a file path, so an empty one, one made of dots or one with a slash
    // is refused.
    for (const char* bad : { "", ".", "..", "../escape", "a/b" })
        EXPECT_FALSE(UserDefaults::openReadOnlySuite(bad)) << bad;
}
