/*
 * Runs copies of one peer program under companion names and learns what they did from files in a
 * folder of its own. The constructor makes that folder and puts its path in the environment, so
 * the object must exist before a copy is started. The install methods put copies in place; the
 * queries read the start, event and received files afresh on each call, and the waits repeat a
 * check while pumping the event loop. The destructor stops the installed names through the process
 * ids in the start files.
 */
#include "support/CompanionAppPeers.h"

#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include "system/AppleEvents.h"
#include "system/Companions.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace vorltest {

namespace {

std::string peerProgram()
{
    return std::string(VORL_BINARY_DIR) + "/companion_test_app";
}

// A name the registry lacks, as an installed tool's may be, counts as not running, so Stop does
// not wait for it.
bool running(const std::string& name)
{
    const CompanionApp* app = FindCompanionByName(name);
    return app && IsCompanionRunning(*app);
}

} // namespace

CompanionAppPeers::CompanionAppPeers()
{
    static int counter = 0;
    fFolder = TestRoot() + "/companion-peers-" + std::to_string(++counter);
    // Start files left by an earlier run under the same number would count as starts here, and
    // Stop would look up their process ids.
    fs::remove_all(fFolder);
    fs::create_directories(fFolder);
    ::setenv("VORL_COMPANION_PEER_DIR", fFolder.c_str(), 1);
}

CompanionAppPeers::~CompanionAppPeers()
{
    for (const std::string& name : fNames)
        Stop(name);
    ::unsetenv("VORL_COMPANION_PEER_DIR");
}

void CompanionAppPeers::Install(const std::string& name, const std::string& folder)
{
    const CompanionApp* app = FindCompanionByName(name);
    if (!app) {
        ADD_FAILURE() << "the companion registry has no " << name;
        return;
    }
    const std::string bundle = (folder.empty() ? TestApplicationFolder() : folder) + "/" + name + ".app";
    fs::create_directories(bundle);
    fs::copy_file(peerProgram(), bundle + "/" + name, fs::copy_options::overwrite_existing);
    // The bus name is fixed in the file at this point, so a bus-name suffix set after Install does
    // not reach the copy through it.
    std::ofstream(fFolder + "/" + name + ".bus") << CompanionBusName(*app) << "\n";
    fNames.push_back(name);
}

void CompanionAppPeers::InstallTool(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(peerProgram(), path, fs::copy_options::overwrite_existing);
    // The file name becomes the name for Starts and Stop: "/tmp/x/Viewer" is asked for as
    // "Viewer".
    fNames.push_back(fs::path(path).filename().string());
}

std::vector<std::vector<std::string>> CompanionAppPeers::Starts(const std::string& name) const
{
    std::vector<std::vector<std::string>> starts;
    const std::string prefix = name + ".start.";
    for (const fs::directory_entry& entry : fs::directory_iterator(fFolder)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(prefix, 0) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        std::size_t at = 0;
        // Each argument ends with a zero byte: "a\0b\0" gives "a" and "b", and the last terminator
        // adds no empty argument. An empty argument is kept, so "a\0\0" gives "a" and "". A last
        // piece without a terminator is taken to the end.
        while (at < bytes.size()) {
            const std::size_t end = bytes.find('\0', at);
            arguments.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        starts.push_back(arguments);
    }
    return starts;
}

std::vector<std::string> CompanionAppPeers::Events(const std::string& name) const
{
    std::vector<std::string> events;
    // A file that does not exist yet fails to open and gives an empty list.
    std::ifstream in(fFolder + "/" + name + ".events");
    std::string line;
    while (std::getline(in, line))
        events.push_back(line);
    return events;
}

std::vector<QJsonObject> CompanionAppPeers::ReceivedEvents(const std::string& name) const
{
    std::vector<QJsonObject> events;
    std::ifstream in(fFolder + "/" + name + ".received");
    std::string line;
    // A line that does not parse becomes an empty object, so the list keeps one entry per line.
    while (std::getline(in, line))
        events.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    return events;
}

bool CompanionAppPeers::WaitUntilRunning(const std::string& name, int ms) const
{
    return PumpUntil([&] { return running(name); }, ms);
}

bool CompanionAppPeers::WaitForStarts(const std::string& name, std::size_t count, int ms) const
{
    // Start files stay after a copy ends, so earlier starts count too: to wait for a second start,
    // pass 2.
    return PumpUntil([&] { return Starts(name).size() >= count; }, ms);
}

void CompanionAppPeers::Stop(const std::string& name)
{
    for (pid_t pid : Pids(name)) {
        // Only a process that is still this copy: a process id may have been
        // given to another process since the copy ended.
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        // The command line in /proc separates arguments by zero bytes, so this reads just the
        // program path. A process that has ended leaves it empty, which matches no installed name.
        std::string first;
        std::getline(cmdline, first, '\0');
        if (fs::path(first).filename() == name)
            ::kill(pid, SIGTERM);
    }
    // The copies are not our children (they were started detached): wait
    // until the name is free, so that the next test does not see it.
    PumpUntil([&] { return !running(name); }, 5000);
}

std::vector<pid_t> CompanionAppPeers::Pids(const std::string& name) const
{
    std::vector<pid_t> pids;
    const std::string prefix = name + ".start.";
    for (const fs::directory_entry& entry : fs::directory_iterator(fFolder)) {
        const std::string file = entry.path().filename().string();
        // The process id is what follows the prefix: "Viewer.start.4711" gives 4711.
        if (file.rfind(prefix, 0) == 0)
            pids.push_back(static_cast<pid_t>(std::atol(file.substr(prefix.size()).c_str())));
    }
    return pids;
}

} // namespace vorltest
