// A web print job's image: 50 MB downloaded from a local web server into a
// day folder by the download thread's whole path (the request, the write
// under a temporary name and the rename), against `curl -o` of the same URL
// into the same folder in the same run (target: within 1.5x of curl). The
// server is Python's http.server on 127.0.0.1, serving both sides alike.
#include "app/WebPrintJobs.h"

#include "BenchPeers.h"

#include <QCoreApplication>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// 50u << 20 is 52,428,800 bytes. The served file is made this long, and a download counts as whole
// only at exactly this size.
constexpr std::size_t kImageBytes = 50u << 20;

// Binding with the port left at 0 makes the kernel choose an unused one, which getsockname then
// reads back. The socket is closed before returning because the web server has to bind that port
// itself. Answers 0 when either call fails.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True once something accepts a connection on the loopback port; the connection is closed at once,
// without sending a request.
bool Answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The served folder with the image, and the web server over it.
struct ImageServer {
    // The source and the download are both called image.jpg, so they need separate folders.
    bench::PeerFolder served { "webprint-served" };
    bench::PeerFolder day { "webprint-day" };
    pid_t pid { -1 };
    int port { 0 };
    ImageServer()
    {
        std::vector<char> bytes(kImageBytes);
        // The shift term moves the pattern on by one every 1024 bytes: byte 0 is 0, while byte
        // 1024 is (134144 + 1) mod 256 = 1, so neighbouring blocks differ.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 131 + (i >> 10));
        std::ofstream(served.path + "/image.jpg", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        port = FreePort();
        const std::string portText = std::to_string(port);
        std::vector<std::string> argv { "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                        served.path, portText };
        // These pointers refer into the strings of argv, which must stay unchanged until the
        // spawn; the list ends with a null pointer, as exec-style calls require.
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Keeps the server's own output and request log out of the benchmark's report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
        if (posix_spawnp(&pid, "python3", &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The spawn returns before Python is listening, so this polls for up to 200 x 50 ms, about
        // 10 seconds. It is skipped when the spawn failed, and a server that never answers shows
        // up later as a failed download.
        for (int i = 0; i < 200 && pid > 0 && !Answers(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~ImageServer()
    {
        // The test matters: kill with a pid of -1 would signal every process this user may signal.
        // The wait reaps the child.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string URL() const { return "http://127.0.0.1:" + std::to_string(port) + "/image.jpg"; }
    std::string Target() const { return day.path + "/image.jpg"; }
    // Compares the size only, not the contents. A missing file gives an error size that cannot
    // match. The file is removed either way, so the next round starts without a target.
    bool Fetched() const
    {
        std::error_code ignored;
        const bool whole = std::filesystem::file_size(Target(), ignored) == kImageBytes;
        std::filesystem::remove(Target(), ignored);
        return whole;
    }
};

// Started on first use and shared by both benchmarks, then stopped at program exit.
ImageServer& Server()
{
    static ImageServer server;
    return server;
}

void BM_WebPrintDownload_Ours(benchmark::State& state)
{
    ImageServer& server = Server();
    const ImageDownloadController::Limits limits = ImageDownloadController::CurrentLimits();
    const QString url = QString::fromStdString(server.URL());
    const QString target = QString::fromStdString(server.Target());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString error;
        // On a thread of its own, as the job's download runs.
        bool done = false;
        // The join puts the thread's writes to done and error before the reads below; starting and
        // joining the thread are part of the measured time.
        std::thread([&] { done = ImageDownloadController::DownloadToFile(url, target, limits, &error); }).join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!done || !server.Fetched()) {
            state.SkipWithError(("the download failed: " + error.toStdString()).c_str());
            return;
        }
    }
    // Reached only when every round succeeded, so a failed run leaves no "ours" entry for the
    // ratio in main.
    bench::Record(state, "ours", total);
}

void BM_WebPrintDownload_Curl(benchmark::State& state)
{
    ImageServer& server = Server();
    double total = 0;
    for (auto _ : state) {
        // With -f an HTTP error status makes curl fail instead of saving the error page as the
        // image.
        const double seconds = bench::RunTimed({ "curl", "-s", "-f", "-o", server.Target(), server.URL() });
        if (seconds < 0 || !server.Fetched()) {
            state.SkipWithError("curl failed or is not installed");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    bench::Record(state, "curl", total);
}

} // namespace

BENCHMARK(BM_WebPrintDownload_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_WebPrintDownload_Curl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& seconds = bench::Seconds();
    // Both entries must exist before at() is called, and curl's must be above zero to divide by
    // it. For example, 0.30 against 0.20 seconds prints 1.50x.
    if (seconds.count("ours") && seconds.count("curl") && seconds.at("curl") > 0)
        std::printf("web print download / curl -o: %.2fx\n", seconds.at("ours") / seconds.at("curl"));
    return 0;
}
