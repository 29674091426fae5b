#pragma once
// The spooler companion for tests: puts the spooler peer program
// (tests/peers/spooler_peer.cpp) into the test's application folder as
// "Vorl-Processor Quintelo HX.app/Vorl-Processor Quintelo HX", so that the
// application starts it as it would start the real spooler. The peer owns the
// spooler's bus name (with the test's suffix) once it runs, records every
// start, and is terminated when this object goes.

#include <string>
#include <vector>

#include <sys/types.h>

namespace vorltest {

class SpoolerPeer {
public:
    // `install` false leaves the bundle out (a missing spooler).
    explicit SpoolerPeer(bool install = true);
    ~SpoolerPeer();
    SpoolerPeer(const SpoolerPeer&) = delete;
    SpoolerPeer& operator=(const SpoolerPeer&) = delete;

    // One entry per start of the peer: "hidden" or "shown".
    std::vector<std::string> Starts() const;
    // Pumps the event loop until `count` starts were recorded and the
    // spooler's bus name is owned (false after `ms`).
    bool WaitForStarts(std::size_t count, int ms = 20000) const;

private:
    std::vector<pid_t> Pids() const;
    std::string fFolder;
};

} // namespace vorltest
