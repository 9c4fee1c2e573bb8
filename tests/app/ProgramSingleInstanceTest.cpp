// The real program started a second time on the same settings, in this process: the second start
// hands over to the running one or, where that one does not answer, says that it runs; a lock left
// by a process that is gone does not stop a start.
#include "ProgramRunFixture.h"
#include "foundation/ULanguage.h"
#include "platform/USingleInstance.h"
#include "ui/dialogs/FMessageForm.h"

#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>

using namespace ProgramRunSupport;

namespace {

class ProgramSingleInstance : public ProgramRunFixture {
protected:
    [[nodiscard]] QString lockFile() const { return TSingleInstance(Demo + "registry").LockFilePath(); }
};

TEST_F(ProgramSingleInstance, ASecondStartBringsTheRunningWindowForwardAndEnds) {
    // A process that held the lock and is gone: it does not stop the first start.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\nTrekora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    QStringList dialogs;
    const auto answer = [&dialogs](QDialog& Dialog) {
        dialogs << Dialog.objectName();
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    };
    // Once the window shows it is minimised and the program is started again; the second start
    // must end at once and the window come back.
    TFormMain* firstWindow = nullptr;
    int secondResult = -1;
    bool secondMadeAWindow = false;
    QStringList dialogsOfTheSecond;
    bool cameForward = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TFormMain* window = RunningMainWindow();
        if (window == nullptr || !window->isVisible())
            return;
        if (firstWindow == nullptr) {
            firstWindow = window;
            window->showMinimized();
            const int before = int(dialogs.size());
            const QString program = QCoreApplication::applicationDirPath() + "/trekora";
            TProgramPresenterFactory factory(program);
            secondResult = RunProgram(application(), program, {QStringLiteral("/NOSPLASH")}, factory);
            secondMadeAWindow = RunningMainWindow() != firstWindow;
            dialogsOfTheSecond = dialogs.mid(before);
            return;
        }
        if (window->windowState() & Qt::WindowMinimized)
            return;
        cameForward = true;
        look.stop();
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    });
    look.start();

    EXPECT_EQ(run(answer), 0);
    EXPECT_NE(firstWindow, nullptr);
    EXPECT_EQ(secondResult, 0);
    EXPECT_FALSE(secondMadeAWindow);
    EXPECT_EQ(dialogsOfTheSecond, QStringList{});
    EXPECT_TRUE(cameForward);
    expectNothingLeft();
    // The first run ended and let go of its lock.
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

TEST_F(ProgramSingleInstance, ARunningProgramThatDoesNotAnswerIsNamedAndNothingIsWritten) {
    // Another run holds the lock on these settings but cannot be reached.
    QLockFile holder(lockFile());
    holder.setStaleLockTime(0);
    ASSERT_TRUE(holder.tryLock(0));
    const QString hive = QString::fromUtf8(Root.read(QStringLiteral("demo/registry/HKCU.reg")));

    QStringList messages;
    QStringList headings;
    bool windowExisted = false;
    const auto answer = [&](QDialog& Dialog) {
        windowExisted = windowExisted || RunningMainWindow() != nullptr;
        if (const auto* message = qobject_cast<TMessageForm*>(&Dialog)) {
            messages << message->PlainText();
            headings << message->cxLabelHeading->text();
        } else {
            messages << Dialog.objectName();
        }
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(run(answer), 0);
    const QString text = TLanguage::Instance()->GetStrRes(QStringLiteral("String_Program_Already_Running"));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(messages, QStringList{text});
    EXPECT_EQ(headings, QStringList{TLanguage::Instance()->GetStrRes(QStringLiteral("Title_Note"))});
    EXPECT_FALSE(windowExisted);
    expectNothingLeft();
    EXPECT_EQ(QString::fromUtf8(Root.read(QStringLiteral("demo/registry/HKCU.reg"))), hive);
    EXPECT_TRUE(holder.isLocked());
}

} // namespace
