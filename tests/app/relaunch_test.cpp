// Relaunch with real processes: the helper starts the new copy only once
// the old process has ended, and the new copy passes the single-instance
// check.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray waitForFile(const QString& path, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        QFile file(path);
        if (file.exists() && file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            if (!text.isEmpty())
                return text;
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(Relaunch, TheNewCopyStartsAfterTheOldProcessEndedAndPassesTheInstanceCheck)
{
    const QString peer = QString(VORL_BINARY_DIR) + "/relaunch_test_app";
    ASSERT_TRUE(QFile::exists(peer)) << "built with the tests: " << peer.toStdString();
    ASSERT_TRUE(QFile::exists(QString(VORL_BINARY_DIR) + "/relaunch"));
    const QString folder = QString::fromStdString(vorltest::TestRoot()) + "/relaunch";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString runtime = QString::fromStdString(vorltest::TestRoot()) + "/runtime";
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORL_RELAUNCH_DIR", folder);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(env);
    // Files, not pipes: the copies the helper starts outlive this process
    // object and still write to them.
    first.setStandardOutputFile(folder + "/out.txt");
    first.setStandardErrorFile(folder + "/err.txt");
    first.start(peer, {});
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(folder + "/first.refused"));

    const QByteArray second = waitForFile(folder + "/second.txt", 20000);
    QFile log(folder + "/err.txt");
    log.open(QIODevice::ReadOnly);
    EXPECT_EQ(second.toStdString(), "alive=0 refused=0") << log.readAll().toStdString();
}

} // namespace
