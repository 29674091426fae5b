/*
 * Runs a Python web server as a child process and exchanges data with it through files in a folder
 * of its own. The constructor spawns the script and waits for the line that names its port.
 * Answer() then writes the whole route table to routes.json, and Requests() parses requests.jsonl
 * afresh at each call. WaitForRequests() and ForgetRequests() build on Requests(), so the count of
 * forgotten records applies to them too. The destructor closes the child's standard input as the
 * signal to end, and kills the child if it lingers.
 */
#include "support/LocalHttpServer.h"

#include <algorithm>

#include "support/TestEnvironment.h"
#include "system/Processes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace vorltest {

namespace {

// The first executable of that name on PATH.
std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With `<=` an empty last entry is tried too: in "/bin:" the second round starts at 5, the
    // length of the string, and yields an empty folder, which stands for the current one.
    while (start <= folders.size()) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Nothing was found, but a path is returned all the same; the failure then shows where the
    // tool is started.
    return "/usr/bin/" + name;
}

std::string NewFolder(const char* prefix)
{
    // Shared by all calls in the process, so two servers alive at once get different folders
    // ("http-server-1", "http-server-2") and don't mix their routes and records.
    static int counter = 0;
    const std::string folder = TestRoot() + "/" + prefix + std::to_string(++counter);
    fs::create_directories(folder);
    return folder;
}

} // namespace

QString HttpRecord::Header(const QString& name) const
{
    for (const auto& [field, value] : headers)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

TestCertificates MakeTestCertificates(const std::string& folder, const std::string& subjectAltName)
{
    fs::create_directories(folder);
    TestCertificates made { folder + "/authority.pem", folder + "/server.pem", folder + "/server-key.pem" };
    const std::string openssl = FindTool("openssl");
    const std::string authorityKey = folder + "/authority-key.pem";
    const std::string request = folder + "/server.csr";
    const std::string extensions = folder + "/server.ext";
    // The subject names are given at signing, through this file; the request made in the second
    // step carries none.
    std::ofstream(extensions) << "subjectAltName=" << subjectAltName << "\nbasicConstraints=CA:FALSE\n";
    // The order matters: the last step signs the request of the second with the authority key and
    // certificate of the first.
    const std::vector<std::vector<std::string>> steps = {
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
            "-subj", "/CN=Station Test Authority", "-keyout", authorityKey, "-out", made.authority },
        { "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
            "/CN=station test server", "-keyout", made.key, "-out", request },
        { "x509", "-req", "-in", request, "-CA", made.authority, "-CAkey", authorityKey, "-CAcreateserial",
            "-days", "2", "-extfile", extensions, "-out", made.certificate },
    };
    // A failed step is reported but doesn't stop the others, and the paths are returned whether or
    // not the files exist.
    for (const auto& arguments : steps) {
        std::string output;
        EXPECT_EQ(RunProcess(openssl, arguments, &output), 0) << "openssl " << arguments.front();
    }
    return made;
}

LocalHttpServer::LocalHttpServer(const TestCertificates* tls, const char* greeting)
    : fFolder(NewFolder("http-server-"))
    , fTls(tls != nullptr)
{
    // The tests talk to 127.0.0.1 only, whatever proxy the environment names
    // (set once, before the first transfer of the process).
    static const bool noProxy = [] {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        return true;
    }();
    (void)noProxy;

    // The system's interpreter (scripts/deps.sh installs it) before any other on PATH.
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? std::string("/usr/bin/python3") : FindTool("python3");
    const std::string script = std::string(VORL_SOURCE_DIR) + "/tests/support/http_test_server.py";
    std::vector<std::string> arguments = { python, script, "--folder", fFolder };
    if (tls) {
        arguments.insert(arguments.end(), { "--cert", tls->certificate, "--key", tls->key });
    }
    if (greeting)
        arguments.insert(arguments.end(), { "--greeting", greeting });
    // The pointers lead into the strings of `arguments`, which must therefore stay unchanged until
    // the spawn below. The closing null ends the list.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps the child from inheriting the pipe ends themselves. If it held the write
    // end of its own input, closing ours would never give it an end of file.
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes for the test server";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made as descriptors 0 and 1 don't carry the close-on-exec flag, so they are what
    // the child keeps of the pipes.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const int spawned = ::posix_spawn(&fPid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // Nothing is written here. The end is held open for the life of the object, and closing it
    // tells the server to stop.
    fInput = input[1];
    if (spawned != 0) {
        fPid = -1;
        ::close(output[0]);
        ADD_FAILURE() << "the test server could not be started: " << python;
        return;
    }

    std::string line;
    pollfd waiting { output[0], POLLIN, 0 };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 200 ms lets the loop look at the 20 second deadline even when the
        // child stays silent.
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        // End of file before a whole line means the script ended early; what it did print goes
        // into the failure message.
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    // "PORT 8080\n" gives 8080, as atoi stops at the line end. Any other line leaves the port at
    // 0, which is reported as a failure.
    if (line.rfind("PORT ", 0) == 0)
        fPort = std::atoi(line.c_str() + 5);
    if (fPort <= 0)
        ADD_FAILURE() << "the test server gave no port: " << line;
}

LocalHttpServer::~LocalHttpServer()
{
    if (fInput >= 0)
        ::close(fInput); // the server ends when its input closes
    // A pid of -1 must not get as far as kill(), where it would mean every process that may be
    // signalled.
    if (fPid <= 0)
        return;
    // About two seconds (100 times 20 ms) to end by itself, then it is killed. Either way waitpid
    // collects the child, so that no zombie is left.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(fPid, nullptr, WNOHANG) == fPid)
            return;
        QThread::msleep(20);
    }
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
}

QString LocalHttpServer::BaseURL() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(fTls ? QStringLiteral("https") : QStringLiteral("http")).arg(fPort);
}

void LocalHttpServer::Answer(const std::string& path, const HttpAnswer& answer)
{
    // A second answer for the same path takes the place of the first, so the table holds each path
    // once.
    bool replaced = false;
    for (auto& [known, existing] : fAnswers)
        if (known == path) {
            existing = answer;
            replaced = true;
        }
    if (!replaced)
        fAnswers.emplace_back(path, answer);

    QJsonObject routes;
    for (const auto& [known, canned] : fAnswers) {
        QJsonArray headers;
        for (const auto& [name, value] : canned.headers)
            headers.append(QJsonArray { QString::fromStdString(name), QString::fromStdString(value) });
        // The body travels as base64 because a JSON string can't hold arbitrary bytes.
        routes.insert(QString::fromStdString(known),
            QJsonObject { { "status", canned.status }, { "headers", headers },
                { "body", QString::fromLatin1(canned.body.toBase64()) }, { "delay_ms", canned.delayMs },
                { "no_answer", canned.noAnswer }, { "read_rate", canned.readBytesPerSecond } });
    }
    // Written whole and renamed into place: the server reads it at any time.
    const std::string temporary = fFolder + "/.routes.json";
    {
        // The inner block closes the stream, and so flushes it, before the rename makes the file
        // visible to the server.
        std::ofstream out(temporary, std::ios::binary);
        out << QJsonDocument(routes).toJson().toStdString();
    }
    fs::rename(temporary, fFolder + "/routes.json");
}

std::vector<HttpRecord> LocalHttpServer::Requests() const
{
    std::vector<HttpRecord> records;
    // No file yet counts as no requests.
    QFile file(QString::fromStdString(fFolder + "/requests.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue; // the last line may still be being written
        HttpRecord record;
        record.method = object.value("method").toString();
        record.target = object.value("target").toString();
        record.path = object.value("path").toString();
        record.query = object.value("query").toString();
        // Kept as a list of pairs, not a map, so repeated fields and their order survive.
        for (const QJsonValue& header : object.value("headers").toArray())
            record.headers.emplace_back(header.toArray().at(0).toString(), header.toArray().at(1).toString());
        record.body = QByteArray::fromBase64(object.value("body").toString().toLatin1());
        records.push_back(std::move(record));
    }
    // With 5 records in the file and 3 forgotten, the last 2 remain. The minimum keeps the range
    // valid should the file hold fewer records than were forgotten.
    records.erase(records.begin(), records.begin() + std::ptrdiff_t(std::min(fForgotten, records.size())));
    return records;
}

void LocalHttpServer::ForgetRequests()
{
    // The reset comes first because Requests() already leaves out the forgotten ones: with 3
    // forgotten and 5 in the file it would otherwise count 2.
    fForgotten = 0;
    fForgotten = Requests().size();
}

bool LocalHttpServer::WaitForRequests(std::size_t count, int ms) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The count is checked before the clock, so even a wait of 0 ms succeeds when the requests are
    // already there.
    while (Requests().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace vorltest
