#pragma once
// Companion applications (and applications the operator chooses) for tests:
// copies of the companion peer program (tests/peers/companion_peer.cpp)
// installed where the application looks for them. A companion installed with
// Install owns the registry's bus name for it (with the test's suffix) while
// it runs and records the Apple events it receives; every copy records its
// starts with their arguments. Everything started is terminated when this
// object goes.

#include <QJsonObject>

#include <string>
#include <vector>

#include <sys/types.h>

namespace vorltest {

class CompanionAppPeers {
public:
    CompanionAppPeers();
    ~CompanionAppPeers();
    CompanionAppPeers(const CompanionAppPeers&) = delete;
    CompanionAppPeers& operator=(const CompanionAppPeers&) = delete;

    // "<folder>/<name>.app/<name>" for the registry's companion `name`
    // (folder: the test's application folder when empty).
    void Install(const std::string& name, const std::string& folder = {});
    // A plain executable at `path` that owns no bus name and ends at once
    // (an application the operator chooses); its name is the last component.
    void InstallTool(const std::string& path);

    // The argument vectors of the starts of `name`, in no particular order.
    std::vector<std::vector<std::string>> Starts(const std::string& name) const;
    // The Apple events `name` received, "<class>/<id>" each.
    std::vector<std::string> Events(const std::string& name) const;
    // The same whole: "sender", "class", "id" and "parameters" each.
    std::vector<QJsonObject> ReceivedEvents(const std::string& name) const;
    // Pumps the event loop until `name` owns its bus name (false after `ms`).
    bool WaitUntilRunning(const std::string& name, int ms = 20000) const;
    // Pumps until `count` starts of `name` were recorded.
    bool WaitForStarts(const std::string& name, std::size_t count, int ms = 20000) const;
    // Terminates every running copy of `name` and waits until its bus name is free.
    void Stop(const std::string& name);

    const std::string& Folder() const { return fFolder; }

private:
    std::vector<pid_t> Pids(const std::string& name) const;
    std::string fFolder;
    std::vector<std::string> fNames;
};

} // namespace vorltest
