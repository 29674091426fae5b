#include "support/SpoolerPeer.h"

#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include "system/AppleEvents.h"
#include "system/Companions.h"

#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace vorltest {

namespace {

constexpr const char* kSpoolerName = "Vorl-Processor Quintelo HX";
constexpr OSType kSpoolerSignature = 0x51564962; // 'QVIb'

} // namespace

SpoolerPeer::SpoolerPeer(bool install)
    : fFolder(TestRoot() + "/spooler-peer")
{
    std::filesystem::create_directories(fFolder);
    const CompanionApp* spooler = FindCompanionByName(kSpoolerName);
    if (!spooler) {
        ADD_FAILURE() << "the companion registry has no spooler";
        return;
    }
    ::setenv("VORL_SPOOLER_PEER_DIR", fFolder.c_str(), 1);
    ::setenv("VORL_SPOOLER_PEER_BUS", CompanionBusName(*spooler).c_str(), 1);
    // The environment is already set here, so it is the same with or without the bundle.
    if (!install)
        return;
    const std::string program = std::string(VORL_BINARY_DIR) + "/spooler_test_app";
    if (!std::filesystem::exists(program)) {
        ADD_FAILURE() << "the spooler peer " << program << " is not built";
        return;
    }
    const std::string bundle = TestApplicationFolder() + "/" + kSpoolerName + ".app";
    std::filesystem::create_directories(bundle);
    std::filesystem::create_symlink(program, bundle + "/" + kSpoolerName);
}

SpoolerPeer::~SpoolerPeer()
{
    for (pid_t pid : Pids())
        ::kill(pid, SIGTERM);
    // The peers are not our children (they were started detached): wait
    // until they are gone, so that the next test does not see their names.
    PumpUntil([] { return RunningCompanionBusNames(kSpoolerSignature).empty(); }, 5000);
    ::unsetenv("VORL_SPOOLER_PEER_DIR");
    ::unsetenv("VORL_SPOOLER_PEER_BUS");
}

std::vector<std::string> SpoolerPeer::Starts() const
{
    std::vector<std::string> starts;
    std::ifstream file(fFolder + "/starts.txt");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        long pid = 0;
        std::string how;
        // A line counts only when both fields can be read: "412 hidden" yields "hidden", while a
        // bare "412" is passed over.
        if (fields >> pid >> how)
            starts.push_back(how);
    }
    return starts;
}

std::vector<pid_t> SpoolerPeer::Pids() const
{
    std::vector<pid_t> pids;
    std::ifstream file(fFolder + "/starts.txt");
    long pid = 0;
    std::string how;
    while (file >> pid >> how)
        pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

bool SpoolerPeer::WaitForStarts(std::size_t count, int ms) const
{
    // The count covers all starts in the file, not just those since this call. A recorded start is
    // not enough alone, as the bus name may not be owned yet.
    return PumpUntil([&] { return Starts().size() >= count && !RunningCompanionBusNames(kSpoolerSignature).empty(); }, ms);
}

} // namespace vorltest
