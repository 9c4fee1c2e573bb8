#include "platform/USingleInstance.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Serves the event loop until Condition holds or the test's patience runs out.
bool waitFor(const std::function<bool()>& Condition) {
    QDeadlineTimer deadline(TestPatience);
    while (!Condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return Condition();
}

// The PID of a process that ran and is gone.
qint64 pidOfAFinishedProcess() {
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted())
        return -1;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

TEST(SingleInstance, ASecondStartOnTheSameFolderAsksTheFirstToComeForwardAndEnds) {
    TempFolder root;
    const QString folder = root.file(QStringLiteral("settings"));
    int activations = 0;
    {
        TSingleInstance first(folder);
        QObject::connect(&first, &TSingleInstance::ActivationRequested, [&activations] { ++activations; });
        ASSERT_EQ(first.Claim(), TSingleInstance::icFirst);
        EXPECT_TRUE(QFileInfo::exists(first.LockFilePath()));

        // The same folder spelled another way is the same folder.
        TSingleInstance second(root.path() + QStringLiteral("/./settings/"));
        EXPECT_EQ(second.ServerName(), first.ServerName());
        EXPECT_EQ(second.Claim(), TSingleInstance::icForwarded);
        EXPECT_TRUE(waitFor([&activations] { return activations == 1; }));

        // Another settings folder is another program: it starts beside the first.
        TSingleInstance elsewhere(root.file(QStringLiteral("other")));
        EXPECT_NE(elsewhere.ServerName(), first.ServerName());
        EXPECT_EQ(elsewhere.Claim(), TSingleInstance::icFirst);

        TSingleInstance third(folder);
        EXPECT_EQ(third.Claim(), TSingleInstance::icForwarded);
        EXPECT_TRUE(waitFor([&activations] { return activations == 2; }));
    }
    // The first has ended: the next start is a first start again, and its lock goes with it.
    TSingleInstance next(folder);
    EXPECT_EQ(next.Claim(), TSingleInstance::icFirst);
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 2);
}

TEST(SingleInstance, ALockLeftByAProcessThatIsGoneNeverBlocksAStart) {
    const qint64 finished = pidOfAFinishedProcess();
    ASSERT_GT(finished, 0);
    // A PID above any the kernel hands out.
    const qint64 neverUsed = 2147483646;
    for (const qint64 pid : {finished, neverUsed}) {
        SCOPED_TRACE(pid);
        TempFolder root;
        const QString folder = root.file(QStringLiteral("settings"));
        TSingleInstance probe(folder);
        // The lock file as the dead holder left it, and its socket file beside.
        ASSERT_FALSE(root.write(QStringLiteral("settings/.instance.lock"),
                                QByteArray::number(pid) + "\nTrekora\n" + QSysInfo::machineHostName().toUtf8() + "\n")
                         .isEmpty());
        QFile leftover(probe.ServerName());
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        TSingleInstance first(folder);
        int activations = 0;
        QObject::connect(&first, &TSingleInstance::ActivationRequested, [&activations] { ++activations; });
        EXPECT_EQ(first.Claim(), TSingleInstance::icFirst);
        // It took the lock and the name over: a later start reaches it.
        TSingleInstance second(folder);
        EXPECT_EQ(second.Claim(), TSingleInstance::icForwarded);
        EXPECT_TRUE(waitFor([&activations] { return activations == 1; }));
    }
}

TEST(SingleInstance, AHolderThatDoesNotAnswerIsReportedAsUnreachable) {
    TempFolder root;
    const QString folder = root.file(QStringLiteral("settings"));
    TSingleInstance probe(folder);
    // A running holder of the lock that listens nowhere (its socket gone or never made).
    QLockFile holder(probe.LockFilePath());
    holder.setStaleLockTime(0);
    ASSERT_TRUE(holder.tryLock(0));
    TSingleInstance later(folder);
    EXPECT_EQ(later.Claim(), TSingleInstance::icUnreachable);
    // Its lock is left as it was.
    EXPECT_TRUE(holder.isLocked());
    EXPECT_TRUE(QFileInfo::exists(probe.LockFilePath()));
}

} // namespace
