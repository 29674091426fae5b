// A stand-in application for the relaunch test. The first copy takes the
// single-instance check, asks to be relaunched and ends; the copy that the
// helper starts records whether the first one was still alive and whether it
// passed the single-instance check itself.
//
// VORL_RELAUNCH_DIR names the folder of the record files.

#include "app/Quitting.h"
#include "foundation/VorlRunning.h"

#include "framework/Application.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

} // namespace

int main(int argc, char** argv)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("VORL_RELAUNCH_DIR"));
    if (folder.isEmpty())
        return 2;
    const QString firstPath = folder + "/first.pid";
    if (!QFile::exists(firstPath)) {
        if (isVorlRunning()) {
            writeText(folder + "/first.refused", "1");
            return 3;
        }
        writeText(firstPath, QByteArray::number(getpid()));
        QApplication qt(argc, argv);
        TApplication application;
        QTimer::singleShot(0, [] { relaunchApp(); });
        const int result = application.Run();
        // The process lingers after its loop: the helper must wait for the
        // process, not for the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return result;
    }
    QFile first(firstPath);
    first.open(QIODevice::ReadOnly);
    const pid_t firstPid = static_cast<pid_t>(first.readAll().toLong());
    const bool firstAlive = firstPid > 0 && kill(firstPid, 0) == 0;
    const bool refused = isVorlRunning();
    writeText(folder + "/second.txt", QByteArray("alive=") + (firstAlive ? "1" : "0") + " refused=" + (refused ? "1" : "0"));
    return 0;
}
