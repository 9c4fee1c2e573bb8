// The theft-protection dialog on a signed simulated device: the PIN check, reading, setting and
// removing the PIN on the device and its encrypted copy on the PC, device arrival and removal while
// the dialog is open, and what the dialog keeps out of logs.
#include "DialogFixture.h"
#include "device/DeviceFixture.h"
#include "device/FakeStateSubject.h"
#include "foundation/UCryptography.h"
#include "platform/UAtomicReplace.h"
#include "ui/dialogs/FTheftProtDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cerrno>
#include <sys/stat.h>

namespace {
using namespace ModalScript;

// GLog collects every Qt log message of a test, so tests can check that no PIN digits ever reach
// the log.
QStringList GLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& Message) {
    GLog << Message;
}

class TheftProtTest : public DialogTest {
protected:
    // SetUp loads a small language table holding only the texts these tests read, so message
    // headings can be matched by their words. It then routes Qt messages into GLog.
    void SetUp() override {
        DialogTest::SetUp();
        TLanguage::Instance()->Init(FDir.write("theft.res",
                                               "FormTheftProtDlg_cxLabelHeading\tTheft protection\n"
                                               "MessageForm_cxButtonOK\tOK\n"
                                               "String_TheftProt_Activate_Caption\tPIN set\n"
                                               "String_TheftProt_Activate_Text\tThe device asks for it now.\n"
                                               "String_TheftProt_Activation_Failed_Caption\tPIN not set\n"
                                               "String_TheftProt_Activation_Failed_Text\tCould not write it.\n"
                                               "String_TheftProt_Deactivate_Caption\tPIN removed\n"
                                               "String_TheftProt_Deactivate_Text\tThe device no longer asks.\n"
                                               "String_TheftProt_Deactivation_Failed_Caption\tPIN still set\n"
                                               "String_TheftProt_Deactivation_Failed_Text\tCould not remove it.\n"));
        // The previous handler is kept so TearDown can restore it; GLog is emptied so messages
        // left over from earlier tests do not count.
        FPrevious = qInstallMessageHandler(captureLog);
        GLog.clear();
    }
    // TearDown deletes this subject's PC copy so the next test starts without one. It frees the
    // subject before clearing the current drive and rescanning the drives.
    void TearDown() override {
        qInstallMessageHandler(FPrevious);
        // Subject stays null in tests that never plug a device, and then there is no copy path to
        // remove.
        if (Subject)
            QFile::remove(TFormTheftProtDlg::LocalCopyPath(*Subject));
        OwnedSubject.reset();
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        TRemovableDrives::Instance().RefreshRemovableDrives();
        DialogTest::TearDown();
    }

    // The device plugged in with Files in its flash root, connected as the presenter connects it.
    void plugDevice(const TVolumeFiles& Files) {
        Key.plugDevice(Drives, "flash", "Letter=E\nCapacity=100M\nFree=60M\nUsb=mirt\n", "MIRT-OUTDOOR-5", Files);
        Volumes::rescan();
        // The first plug creates the subject, removes any leftover PC copy before a dialog could
        // read it, and connects the device. Later plugs send the arrival event for drive 'E' to
        // the same subject, which is what an open dialog follows.
        if (!Subject) {
            OwnedSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
            Subject = OwnedSubject.get();
            QFile::remove(TFormTheftProtDlg::LocalCopyPath(*Subject));
            // An ASSERT inside this void helper ends only the helper; the calling test then goes
            // on.
            ASSERT_EQ(Subject->CheckForConnectedDevice(), ctMassStorage);
            ASSERT_TRUE(Subject->Device()->Connect());
        } else {
            Subject->HandleEvent(etMassStoragePNDArrived, 'E');
        }
        ASSERT_TRUE(Subject->PNDConnected());
        Subject->Device()->UpdateDevice(model());
    }
    // The files go first, then the drives are rescanned, and only then is the removal event sent,
    // so whatever reacts to the event finds the device gone.
    void unplugDevice() {
        Drives.unplug("flash");
        Volumes::rescan();
        Subject->HandleEvent(etMassStoragePNDRemoved, 'E');
    }
    QString flash(const QString& Name) const { return Drives.root("flash") + Name; }
    // A missing copy reads as an empty array, the same as an empty file, and tests use isEmpty for
    // "no copy".
    QByteArray localCopy() const {
        QFile file(TFormTheftProtDlg::LocalCopyPath(*Subject));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Types Text into the edit in one go, as a paste does.
    static void enter(TFormTheftProtDlg& Dialog, const QString& Text) {
        Dialog.cxTextEditPIN->selectAll();
        Dialog.cxTextEditPIN->insert(Text);
    }
    // The message a button of the dialog shows: its heading, closed with OK.
    void expectMessage(const QString& Heading) {
        // The check is queued for the next MessageForm: its heading must be Heading, then OK
        // closes it so the clicked dialog button's handler can finish.
        Runner.Expect("MessageForm", [Heading](QDialog& d) {
            EXPECT_EQ(Child<QLabel>(d, "cxLabelHeading")->text(), Heading);
            Click(d, "cxButtonOK");
        });
    }

    TSimDrives Drives;
    TDeviceKey Key;
    std::unique_ptr<TStateSubject> OwnedSubject;
    // Subject points at OwnedSubject once created, and is null before that.
    TStateSubject* Subject = nullptr;
    QtMessageHandler FPrevious = nullptr;
};

// Only 1 to 16 digits are kept. Signs, letters, a hex-looking prefix and a leading space leave the
// edit empty, and 17 digits keep the first 16. Activate is enabled exactly when something is kept.
TEST_F(TheftProtTest, PinCheckKeepsOneToSixteenDigitsOnly) {
    plugDevice({});
    TFormTheftProtDlg dialog(nullptr, *Subject);
    const struct {
        const char* Typed;
        const char* Kept;
    } cases[] = {{"12", "12"},
                 {"1a", ""},
                 {"-1", ""},
                 {"-5", ""},
                 {"+7", ""},
                 {"$1F", ""},
                 {" 12", ""},
                 {"1234567890123456", "1234567890123456"},
                 {"9999999999", "9999999999"},
                 {"12345678901234567", "1234567890123456"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        enter(dialog, c.Typed);
        EXPECT_EQ(dialog.cxTextEditPIN->text(), c.Kept);
        EXPECT_EQ(dialog.cxButtonTheftProtActivate->isEnabled(), QByteArray(c.Kept) != "");
    }
    // The title comes from the language table loaded in SetUp.
    EXPECT_EQ(dialog.windowTitle(), "Theft protection");
}

TEST_F(TheftProtTest, DevicePinIsShownMaskedKeptEncryptedAndStaysAfterTheDeviceLeaves) {
    // A PIN found in TheftProt.key on the device is shown masked, with both PIN buttons enabled.
    plugDevice({{"TheftProt.key", "4711"}});
    TFormTheftProtDlg dialog(nullptr, *Subject);
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "4711");
    EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    EXPECT_TRUE(dialog.cxButtonTheftProtActivate->isEnabled());

    // The copy on the PC: encrypted, the owner's only.
    const QByteArray copy = localCopy();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_FALSE(copy.contains("4711"));
    EXPECT_EQ(TCryptography::DecryptW(QString::fromUtf8(copy)), "4711");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(TFormTheftProtDlg::LocalCopyPath(*Subject)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Shown only while the reveal button is held; typed digits show while typing.
    dialog.cxButtonRevealPIN->setDown(true);
    emit dialog.cxButtonRevealPIN->pressed();
    EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Normal);
    emit dialog.cxButtonRevealPIN->released();
    EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Password);

    // After removal the PIN still shows, read from the PC copy, but the edit and both PIN buttons
    // are off; only Cancel stays usable.
    unplugDevice();
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "4711") << "from the copy";
    EXPECT_FALSE(dialog.cxTextEditPIN->isEnabled());
    EXPECT_FALSE(dialog.cxButtonTheftProtActivate->isEnabled());
    EXPECT_FALSE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    EXPECT_TRUE(dialog.cxButtonCancel->isEnabled());

    // Back with another PIN on it: the device wins and the copy follows.
    plugDevice({{"TheftProt.key", "2468"}});
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "2468");
    EXPECT_TRUE(dialog.cxTextEditPIN->isEnabled());
    EXPECT_EQ(TCryptography::DecryptW(QString::fromUtf8(localCopy())), "2468");

    // Any keystroke starts a new PIN, masked: the stored digits are neither shown nor edited.
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_End}) {
        SCOPED_TRACE(key);
        unplugDevice();
        plugDevice({{"TheftProt.key", "2468"}});
        QTest::keyClick(dialog.cxTextEditPIN, key);
        EXPECT_EQ(dialog.cxTextEditPIN->text(), key == Qt::Key_End ? "2468" : "");
        EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Password);
    }
    // Digits typed after that are edited normally and can be revealed.
    QTest::keyClicks(dialog.cxTextEditPIN, "135");
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "135");
    EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Password);
    QTest::keyClick(dialog.cxTextEditPIN, Qt::Key_Backspace);
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "13") << "typed digits are edited as usual";
    emit dialog.cxButtonRevealPIN->pressed();
    EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Normal);
    emit dialog.cxButtonRevealPIN->released();
    EXPECT_EQ(dialog.cxTextEditPIN->echoMode(), QLineEdit::Password);
}

TEST_F(TheftProtTest, DeviceFileThatIsNoPinShowsAnEmptyEditAndKeepsTheCopy) {
    // Digits followed by a line end do not count as a PIN: the edit stays empty, Deactivate stays
    // off, and no copy is written.
    plugDevice({{"TheftProt.key", "12\r\n"}});
    {
        TFormTheftProtDlg dialog(nullptr, *Subject);
        EXPECT_EQ(dialog.cxTextEditPIN->text(), "");
        EXPECT_FALSE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    }
    EXPECT_TRUE(localCopy().isEmpty());
    // A copy that does not decrypt counts as none.
    unplugDevice();
    const QString copy = TFormTheftProtDlg::LocalCopyPath(*Subject);
    // The copy's folder is created first, since nothing may have made it yet.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not encrypted 1234");
    file.close();
    // With the device gone the dialog can only fall back on the copy, and one that does not
    // decrypt leaves the edit empty.
    TFormTheftProtDlg dialog(nullptr, *Subject);
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "");
}

TEST_F(TheftProtTest, ActivateWritesTheDigitsAndRemovesInactiveKey) {
    // With the program but no key file, Activate stays off until digits are typed.
    plugDevice({{"TheftProt.exe", ""}, {"Inactive.key", ""}});
    TFormTheftProtDlg dialog(nullptr, *Subject);
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "");
    EXPECT_FALSE(dialog.cxButtonTheftProtActivate->isEnabled());
    QTest::keyClicks(dialog.cxTextEditPIN, "90210");
    // The message check is queued before the click, because the click shows the message while it
    // runs.
    expectMessage("PIN set");
    QTest::mouseClick(dialog.cxButtonTheftProtActivate, Qt::LeftButton);

    QFile key(flash("TheftProt.key"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    // Activating writes exactly the typed digits, deletes Inactive.key, enables Deactivate and
    // writes an encrypted copy; no log line contains the digits.
    EXPECT_EQ(key.readAll(), "90210") << "the digits as bytes, no line end";
    EXPECT_FALSE(QFile::exists(flash("Inactive.key")));
    EXPECT_TRUE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    const QByteArray copy = localCopy();
    EXPECT_FALSE(copy.contains("90210"));
    EXPECT_EQ(TCryptography::DecryptW(QString::fromUtf8(copy)), "90210");
    for (const QString& line : GLog)
        EXPECT_FALSE(line.contains("90210")) << line.toStdString();
}

TEST_F(TheftProtTest, ActivateThatCannotWriteReportsFailure) {
    // A folder of the key file's name cannot be written, not even by the superuser.
    plugDevice({{"TheftProt.key/keep", "x"}});
    TFormTheftProtDlg dialog(nullptr, *Subject);
    enter(dialog, "1357");
    expectMessage("PIN not set");
    QTest::mouseClick(dialog.cxButtonTheftProtActivate, Qt::LeftButton);
    EXPECT_FALSE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    EXPECT_TRUE(dialog.cxButtonTheftProtActivate->isEnabled()) << "the dialog stays usable";
    EXPECT_TRUE(localCopy().isEmpty());
    for (const QString& line : GLog)
        EXPECT_FALSE(line.contains("1357")) << line.toStdString();
}

TEST_F(TheftProtTest, ActivateTriesTwiceBeforeItReportsFailure) {
    plugDevice({});
    TFormTheftProtDlg dialog(nullptr, *Subject);
    enter(dialog, "2468");
    // Every replace of a file fails at its last step, as on a medium that went read-only.
    int renames = 0;
    // Every rename step fails with EROFS and is counted. Exactly two attempts are expected, with
    // no key file and no copy left afterwards.
    SafeFile::SetFaultInjection([&renames](SafeFile::TFaultPoint Point) {
        return Point == SafeFile::TFaultPoint::fpRename ? (++renames, EROFS) : 0;
    });
    expectMessage("PIN not set");
    QTest::mouseClick(dialog.cxButtonTheftProtActivate, Qt::LeftButton);
    // The injection is cleared straight after the click so later file writes in this process work
    // normally.
    SafeFile::SetFaultInjection(nullptr);
    EXPECT_EQ(renames, 2);
    EXPECT_FALSE(QFile::exists(flash("TheftProt.key")));
    EXPECT_TRUE(localCopy().isEmpty());
}

TEST_F(TheftProtTest, DeactivateRemovesBothPinFilesAndTheCopy) {
    // Deactivating removes both key files and the copy, empties the edit and disables Deactivate.
    // A dialog opened afterwards finds no PIN, and the digits never reach the log.
    plugDevice({{"TheftProt.key", "8642"}, {"Inactive.key", ""}});
    {
        TFormTheftProtDlg dialog(nullptr, *Subject);
        ASSERT_FALSE(localCopy().isEmpty());
        expectMessage("PIN removed");
        QTest::mouseClick(dialog.cxButtonTheftProtDeactivate, Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(flash("TheftProt.key")));
        EXPECT_FALSE(QFile::exists(flash("Inactive.key")));
        EXPECT_TRUE(localCopy().isEmpty());
        EXPECT_EQ(dialog.cxTextEditPIN->text(), "");
        EXPECT_FALSE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    }
    TFormTheftProtDlg reopened(nullptr, *Subject);
    EXPECT_EQ(reopened.cxTextEditPIN->text(), "");
    for (const QString& line : GLog)
        EXPECT_FALSE(line.contains("8642")) << line.toStdString();
}

TEST_F(TheftProtTest, FailedDeactivationKeepsThePinToLookUp) {
    plugDevice({{"TheftProt.key", "8642"}});
    TFormTheftProtDlg dialog(nullptr, *Subject);
    // Now the key file cannot be deleted: the device would still ask for the PIN.
    ASSERT_TRUE(QFile::remove(flash("TheftProt.key")));
    Drives.folder().write("flash/TheftProt.key/keep", "x");
    expectMessage("PIN still set");
    QTest::mouseClick(dialog.cxButtonTheftProtDeactivate, Qt::LeftButton);
    EXPECT_EQ(dialog.cxTextEditPIN->text(), "8642");
    EXPECT_TRUE(dialog.cxButtonTheftProtDeactivate->isEnabled());
    EXPECT_EQ(TCryptography::DecryptW(QString::fromUtf8(localCopy())), "8642");
}

TEST_F(TheftProtTest, SupportsTheftProtNeedsAConnectedDeviceWithTheProgram) {
    // A subject with the connected state but no device object does not count as supporting the
    // feature.
    TFakeStateSubject none;
    none.AddApplicationState(asDeviceConnected);
    EXPECT_FALSE(TFormTheftProtDlg::SupportsTheftProt(none)) << "no device object";

    plugDevice({});
    EXPECT_FALSE(TFormTheftProtDlg::SupportsTheftProt(*Subject));
    // The program file is found whatever its case, as "theftprot.EXE" shows, but only while the
    // connected state is set.
    Drives.folder().write("flash/theftprot.EXE", "");
    EXPECT_TRUE(TFormTheftProtDlg::SupportsTheftProt(*Subject));
    Subject->RemoveApplicationState(asDeviceConnected);
    EXPECT_FALSE(TFormTheftProtDlg::SupportsTheftProt(*Subject));
}

TEST_F(TheftProtTest, ClosingOrFreeingTheDialogDetachesIt) {
    plugDevice({{"TheftProt.key", "1111"}});
    {
        TFormTheftProtDlg dialog(nullptr, *Subject);
        // Escape ends the modal run with 2; after that, unplugging must leave the closed dialog's
        // edit as it was.
        Runner.Expect("FormTheftProtDlg", [](QDialog& d) { PressKey(d, Qt::Key_Escape); });
        EXPECT_EQ(RunModal(dialog), 2);
        unplugDevice();
        EXPECT_TRUE(dialog.cxTextEditPIN->isEnabled()) << "a closed dialog no longer follows the device";
    }
    plugDevice({{"TheftProt.key", "1111"}});
    { TFormTheftProtDlg freed(nullptr, *Subject); }
    // A freed dialog is told nothing (AddressSanitizer would see the call).
    unplugDevice();
    EXPECT_FALSE(Subject->PNDConnected());
}

} // namespace
