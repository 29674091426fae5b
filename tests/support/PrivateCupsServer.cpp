/*
 * Runs a CUPS scheduler of the test process's own, with its configuration, spool and socket in one
 * folder under /tmp, and a default queue that prints into a file. The constructor points
 * CUPS_SERVER at the socket before it calls Start, so this process and the lpadmin and lpstat it
 * launches talk to that scheduler. Start writes the configuration, forks cupsd, waits for the
 * socket and adds the queue; when a step fails it leaves the reason in fWhy. Tests then wait for
 * jobs through lpstat and read titles from the spool. The destructor stops the scheduler and
 * removes the folder.
 */
#include "support/PrivateCupsServer.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorltest {

namespace fs = std::filesystem;

namespace {

using UInt8 = unsigned char;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

// A 600-dpi Letter, A4 and A5 colour printer (A5 with an unprintable edge of
// a quarter inch); the one filter copies the PDF
// the client sends unchanged to the device (a file).
constexpr const char* kPassThroughPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VORLTEST.PPD"
*Manufacturer: "Test"
*Product: "(Test)"
*ModelName: "File Pass-through"
*ShortNickName: "File Pass-through"
*NickName: "File Pass-through"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/pdf 0 gziptoany"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A5/A5: "18 18 402 577"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600 DPI: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
)PPD";

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The value of the IPP attribute `name` (a name or text value) in a job's
// control file, or empty.
std::string attributeValue(const std::string& bytes, const std::string& name)
{
    // In IPP's encoding a name is preceded by its length in two bytes, high byte first, so
    // "job-name" is searched for as 00 08 and the eight letters. The length keeps a longer name
    // such as "job-name-default" from matching.
    std::string key;
    key += char(name.size() >> 8);
    key += char(name.size() & 0xFF);
    key += name;
    const std::size_t at = bytes.find(key);
    if (at == std::string::npos || at + key.size() + 2 > bytes.size())
        return {};
    const std::size_t offset = at + key.size();
    // The value has the same two-byte length in front: 01 02 means 258 bytes. Without the UInt8
    // casts a byte above 0x7F would be sign-extended and spoil the sum.
    const std::size_t length = (std::size_t(UInt8(bytes[offset])) << 8) | UInt8(bytes[offset + 1]);
    return bytes.substr(offset + 2, length);
}

} // namespace

std::string PrivateCupsFolder()
{
    // Not under the test's own temporary folder: that one goes with each
    // test, and a socket's path must stay short.
    return "/tmp/vorltest-cups-" + std::to_string(::getpid());
}

PrivateCupsServer& IsolatePrinting()
{
    // Built on the first call and shared by later ones; it is destroyed at normal process exit,
    // which stops the scheduler. The first call has to come before the process prints, because
    // that is when CUPS_SERVER is set.
    static PrivateCupsServer server;
    return server;
}

PrivateCupsServer::PrivateCupsServer()
{
    fFolder = PrivateCupsFolder();
    std::error_code error;
    // Clears what an earlier process with the same id may have left; a folder that does not exist
    // is no error here.
    fs::remove_all(fFolder, error);
    fs::create_directories(fFolder, error);
    fOutput = fFolder + "/printed.pdf";
    ::setenv("CUPS_SERVER", (fFolder + "/cups.sock").c_str(), 1);
    if (!Start()) {
        // Nobody listens there: no printer of the machine is ever reached.
        if (fPid > 0) {
            ::kill(fPid, SIGTERM);
            ::waitpid(fPid, nullptr, 0);
            // The child is already reaped, so the destructor must not signal that id again.
            fPid = 0;
        }
    }
}

PrivateCupsServer::~PrivateCupsServer()
{
    if (fPid > 0) {
        ::kill(fPid, SIGTERM);
        ::waitpid(fPid, nullptr, 0);
    }
    // Removed only after waitpid, when the scheduler can no longer write into the folder.
    std::error_code error;
    fs::remove_all(fFolder, error);
}

bool PrivateCupsServer::Start()
{
    if (!fs::exists(kCupsd) || !fs::exists(kLpadmin)) {
        fWhy = "cupsd is not installed";
        return false;
    }
    const fs::path root(fFolder);
    for (const char* sub : { "spool", "cache", "state", "tmp", "log", "ppd" })
        fs::create_directories(root / sub);
    // The socket is the one address listened on. DirtyCleanInterval 0 has the scheduler write its
    // state files without the usual delay, which matters to JobTitles, as it reads the job control
    // files from disk.
    writeText(root / "cupsd.conf", "Listen " + fFolder + "/cups.sock\nLogLevel warn\nBrowsing No\nWebInterface No\nDirtyCleanInterval 0\n"
                                   "<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
    // FileDevice Yes is what lets lpadmin accept the file: device of the queue below.
    std::string files = "FileDevice Yes\nServerRoot " + fFolder + "\nRequestRoot " + fFolder + "/spool\nCacheDir "
                        + fFolder + "/cache\nStateDir " + fFolder + "/state\nTempDir " + fFolder
                        + "/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog " + fFolder
                        + "/log/error_log\nAccessLog " + fFolder + "/log/access_log\nPageLog " + fFolder
                        + "/log/page_log\nPrintcap " + fFolder + "/printcap\n";
    if (::geteuid() != 0) {
        // An ordinary user runs the scheduler and its filters as itself.
        const passwd* user = ::getpwuid(::geteuid());
        const group* grp = ::getgrgid(::getegid());
        if (user && grp)
            files += std::string("User ") + user->pw_name + "\nGroup " + grp->gr_name + "\nSystemGroup " + grp->gr_name
                     + "\n";
    }
    writeText(root / "cups-files.conf", files);
    writeText(root / "vorltest.ppd", kPassThroughPPD);

    // argv points into these two strings, so they must stay alive and unchanged until the child
    // has called execve.
    const std::string conf = fFolder + "/cupsd.conf";
    const std::string filesConf = fFolder + "/cups-files.conf";
    char* argv[] = { const_cast<char*>(kCupsd), const_cast<char*>("-f"), const_cast<char*>("-c"),
                     const_cast<char*>(conf.c_str()), const_cast<char*>("-s"), const_cast<char*>(filesConf.c_str()),
                     nullptr };
    // The scheduler's output goes nowhere (it must not hold the test's
    // streams open), and it ends with the test process, also one that crashed.
    const pid_t pid = ::fork();
    // The child makes only plain system calls before execve: after a fork in a process with
    // threads, a lock such as the allocator's may be held for good. For the same reason the
    // strings are built before the fork.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        ::execve(kCupsd, argv, environ);
        ::_exit(127);
    }
    if (pid < 0) {
        fWhy = "cupsd could not be started";
        return false;
    }
    // Set before the waiting and the lpadmin calls, so that the constructor can stop the scheduler
    // when one of them fails.
    fPid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The socket file is the sign that the scheduler is up. It is looked for every 50 ms for up to
    // 10 seconds; a scheduler that exits early ends the wait at once, and its error log becomes
    // part of the reason.
    while (!fs::exists(fFolder + "/cups.sock")) {
        if (std::chrono::steady_clock::now() > deadline || ::waitpid(fPid, nullptr, WNOHANG) == fPid) {
            fWhy = "cupsd did not start: " + readAll(root / "log/error_log");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The -E after -p enables the queue and lets it accept jobs; before -p it would ask for
    // encryption instead.
    if (!run(kLpadmin, { "-p", QString::fromStdString(fQueue), "-E", "-v", QString::fromStdString("file:" + fOutput),
                         "-P", QString::fromStdString(fFolder + "/vorltest.ppd") })) {
        fWhy = "lpadmin could not add the file queue";
        return false;
    }
    if (!run(kLpadmin, { "-d", QString::fromStdString(fQueue) })) {
        fWhy = "lpadmin could not make the file queue the default";
        return false;
    }
    return true;
}

// Polls lpstat, which prints one line per completed job of the queue, until at least `count` are
// listed. The total covers the server's whole life, so a later test has to count earlier jobs in.
// A timeout of 0 answers false without asking.
bool PrivateCupsServer::WaitForCompletedJobs(std::size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        QByteArray output;
        if (run("lpstat", { "-W", "completed", "-o", QString::fromStdString(fQueue) }, &output)) {
            const auto lines = output.split('\n');
            // Blank lines are left out: output ending in a newline splits into one empty piece too
            // many, so two jobs give three pieces.
            std::size_t done = 0;
            for (const QByteArray& line : lines)
                done += line.trimmed().isEmpty() ? 0 : 1;
            if (done >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::vector<std::string> PrivateCupsServer::JobTitles() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fFolder + "/spool", error)) {
        const std::string name = entry.path().filename().string();
        // Job control files are named c and a five-digit job number, such as c00012; the documents
        // beside them begin with d.
        if (name.size() == 6 && name[0] == 'c')
            names.push_back(name);
    }
    // A directory is listed in no particular order. The numbers are padded with zeros, so sorting
    // by name puts the titles in the order the jobs were made.
    std::sort(names.begin(), names.end());
    std::vector<std::string> titles;
    for (const std::string& name : names)
        titles.push_back(attributeValue(readAll(fs::path(fFolder) / "spool" / name), "job-name"));
    return titles;
}

} // namespace vorltest
