#pragma once
// A CUPS scheduler of the test process's own: cupsd in the foreground with
// its configuration, spool and socket in a temporary folder (no network
// port), one queue whose device is a file (a PPD of a 600-dpi Letter
// printer whose only filter copies the job unchanged), and CUPS_SERVER
// pointing at its socket. Nothing reaches a printer of the machine: when
// cupsd cannot start, CUPS_SERVER points at a socket nobody listens on.
//
// The CUPS client library reads CUPS_SERVER once per process, so there is one
// server per test process, started by the first IsolatePrinting() and
// stopped by its pid when the process ends.

#include <string>
#include <vector>

namespace vorltest {

class PrivateCupsServer {
public:
    bool Started() const { return fPid > 0; }
    // Why it did not start (for the skip message).
    const std::string& Why() const { return fWhy; }
    const std::string& Queue() const { return fQueue; }
    int Resolution() const { return 600; }
    // The file the queue's device writes (each job replaces it).
    const std::string& OutputPath() const { return fOutput; }

    // Waits until `count` jobs of the queue are completed (false on time-out).
    bool WaitForCompletedJobs(std::size_t count, int timeoutMs = 20000) const;
    // The number of jobs the queue took so far, and their titles in order.
    std::vector<std::string> JobTitles() const;

    PrivateCupsServer(const PrivateCupsServer&) = delete;
    PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;
    ~PrivateCupsServer();

private:
    friend PrivateCupsServer& IsolatePrinting();
    PrivateCupsServer();
    bool Start();

    std::string fFolder;
    std::string fQueue { "VorlTestQueue" };
    std::string fOutput;
    std::string fWhy;
    int fPid { 0 };
};

// Starts the process's server when it is not running yet, and answers it.
PrivateCupsServer& IsolatePrinting();

// The folder of the process's server, and so the socket that CUPS_SERVER
// names. The tests' main names it before any test runs: the print system
// reads CUPS_SERVER once, at its first use, and a test that reached it
// before IsolatePrinting would otherwise leave it on the machine's server.
std::string PrivateCupsFolder();

} // namespace vorltest
