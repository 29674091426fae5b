#include "support/TestEnvironment.h"
#include "support/PrivateCupsServer.h"

#include "app/LayerConnections.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Sidecar.h"
#include "graphics/Fonts.h"
#include "prefs/PreferenceGroups.h"
#include "system/Bundle.h"
#include "system/UserDefaults.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vorltest {

namespace {
std::string gRoot;
std::string gHome;
std::string gAppFolder;

void makeDir(const std::string& p) { fs::create_directories(p); }
} // namespace

const std::string& TestRoot() { return gRoot; }
const std::string& TestHome() { return gHome; }
const std::string& TestApplicationFolder() { return gAppFolder; }
std::string SourceResourcesPath() { return std::string(VORL_SOURCE_DIR) + "/resources"; }

std::string SharedFixture(const std::string& relativePath)
{
    std::string p = std::string(VORL_SHARED_FIXTURES_DIR) + "/" + relativePath;
    if (!fs::exists(p))
        ADD_FAILURE() << "shared fixture missing: " << p;
    return p;
}

std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    int nibble = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
            continue;
        else
            throw std::invalid_argument("bad hex character");
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<unsigned char>(nibble << 4 | v));
            nibble = -1;
        }
    }
    if (nibble >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string ToHex(const unsigned char* bytes, std::size_t count)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

std::string ToHex(const std::vector<unsigned char>& bytes) { return ToHex(bytes.data(), bytes.size()); }

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void EnsureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "vorl-tests";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv); // lives until the process ends
}

OutputCapture::OutputCapture(std::FILE* stream, int fd)
    : fStream(stream)
    , fFd(fd)
{
    std::fflush(fStream);
    fPath = gRoot + "/output-" + std::to_string(fd) + "-" + std::to_string(::getpid()) + "-"
        + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt";
    int file = ::open(fPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    fSavedFd = ::dup(fFd);
    ::dup2(file, fFd);
    ::close(file);
}

OutputCapture::~OutputCapture()
{
    std::fflush(fStream);
    ::dup2(fSavedFd, fFd);
    ::close(fSavedFd);
    ::unlink(fPath.c_str());
}

std::string OutputCapture::Text()
{
    std::fflush(fStream);
    std::ifstream in(fPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

StderrCapture::StderrCapture()
    : OutputCapture(stderr, STDERR_FILENO)
{
}

StdoutCapture::StdoutCapture()
    : OutputCapture(stdout, STDOUT_FILENO)
{
}

namespace {

void RemoveRoot()
{
    if (!gRoot.empty() && !std::getenv("VORL_KEEP_TEST_ROOT")) {
        std::error_code ec;
        fs::remove_all(gRoot, ec);
    }
}

// A fresh root with its HOME, XDG folders, TMPDIR and application folder,
// and the process-wide state that lives beside them put back to how a new
// process finds it. Each test gets one, so a binary run whole behaves as
// when every test runs in a process of its own.
void MakeFreshRoot()
{
    RemoveRoot(); // the root made before the first test, or a previous test's
    // The system's temporary folder, read before TMPDIR points into a root.
    static const fs::path base = fs::temp_directory_path();
    std::string tmpl = (base / "vorltest-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    gRoot = tmpl;
    gHome = gRoot + "/home";
    gAppFolder = gRoot + "/VORL-X";
    for (const char* d : { "/home", "/home/.config", "/home/.local/share", "/home/.cache", "/home/.local/state",
             "/home/Documents", "/tmp", "/VORL-X" })
        makeDir(gRoot + d);
    ::setenv("HOME", gHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (gHome + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (gHome + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (gHome + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (gHome + "/.local/state").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (gHome + "/Documents").c_str(), 1);
    ::setenv("TMPDIR", (gRoot + "/tmp").c_str(), 1);
    makeDir(gRoot + "/runtime");
    fs::permissions(gRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (gRoot + "/runtime").c_str(), 1);
    ::setenv("VORLX_HOME", gAppFolder.c_str(), 1);
    // Qt keeps the user settings folder it found first (its file dialogs
    // write their history there): each root has its own.
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(gHome + "/.config"));
    fs::current_path(gRoot);
    SetApplicationFolderPath(gAppFolder);
    SetBundleResourcesPath(SourceResourcesPath());
    UserDefaults::resetStandardUserDefaults();
    ForgetLoadedIdentityRegistryForTesting();
    DropAllCatalogSnapshots(); // folder ids start again with the registry
    QDResetFontRegistryForTesting();
    ForgetPreferenceRegistrationsForTesting();
    // A file a test has just written counts as finished at once; the tests of
    // the stability rule set its interval themselves.
    SetFileStabilityIntervalForTesting(0);
}

mode_t gStartUmask = 022;

class FreshRootPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        ::umask(gStartUmask);
        MakeFreshRoot();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { RemoveRoot(); }
};

class TempHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gStartUmask = ::umask(022);
        ::umask(gStartUmask);
        MakeFreshRoot(); // for code that runs before the first test
    }
    void TearDown() override { RemoveRoot(); }
};

} // namespace
} // namespace vorltest

int main(int argc, char** argv)
{
    // Line by line, so that a test's log (standard error) and gtest's lines
    // stand in the order they were written when both go to one file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // No test reaches the machine's printers; those that print start the
    // private server at this socket (IsolatePrinting).
    ::setenv("CUPS_SERVER", (vorltest::PrivateCupsFolder() + "/cups.sock").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    ConnectLayers();
    ::testing::AddGlobalTestEnvironment(new vorltest::TempHomeEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new vorltest::FreshRootPerTest);
    return RUN_ALL_TESTS();
}
