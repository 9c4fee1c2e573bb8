// The life-cycle windows: the firmware-update window's keys and close box, the about box's values
// and licence link, the splash screen's option, status lines and fade-out, and the frame dialog
// with the welcome frame.
#include "DialogFixture.h"
#include "foundation/widgets/UPictureBox.h"
#include "ui/dialogs/FDialogFrameBox.h"
#include "ui/dialogs/FInfo.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FOSUpdate.h"
#include "ui/dialogs/FSplashScreen.h"
#include "ui/dialogs/frmWelcome.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace {
using namespace ModalScript;

class LifecycleTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Each line holds a key, a tab and its text. A written "\\n" in a text comes out as a line
        // break; the licence tests expect "Nothing opened this:\n" from String_Not_Opened_Text.
        QByteArray keys = "String_OS_Update_Success_Text\tUpdate done\n"
                          "String_OS_Update_Failure_Text\tUpdate failed\n"
                          "String_Version\tVersion\n"
                          "String_Catalog_Version\tCatalogue:\n"
                          "String_Welcome_Screen_Caption\tHello there\n"
                          "String_Welcome_Screen_Text\tWelcome text\n"
                          "FormOSUpdate_cxButtonOK\tOK\n"
                          "FormFrameDialog_ButtonOK\tOK\n"
                          "FormFrameDialog_ButtonCancel\tCancel\n"
                          "FormInfo_LabelLicense\tLicence agreement\n"
                          "String_Not_Opened_Heading\tNot opened\n"
                          "String_Not_Opened_Text\tNothing opened this:\\n%s\n"
                          "FormSplashBox_LabelWelcome\tWelcome\n";
        // Long enough to scroll: the window must show its end.
        keys += "String_OS_Update_Description\t";
        // Sixty numbered lines plus "Last line" make 61 lines, enough for the update text's
        // vertical scroll bar to get a maximum above zero.
        for (int i = 0; i < 60; ++i)
            keys += "Line " + QByteArray::number(i) + "\\n";
        keys += "Last line\n";
        // Every window in these tests reads its captions through TLanguage, so the language is
        // loaded before any window is built.
        TLanguage::Instance()->Init(FDir.write("lifecycle.res", keys));
    }
};

// --- Firmware-update window

TEST_F(LifecycleTest, FirmwareWindowStartsWaitingAtTheEndOfItsText) {
    TFormOSUpdate form;
    form.show();
    QApplication::processEvents();
    // Until SetCloseEnabled(true), the OK button stays hidden and closing is refused. The window
    // is not modal, so the rest of the program keeps running while it is shown.
    EXPECT_TRUE(form.cxButtonOK->isHidden());
    EXPECT_FALSE(form.CloseEnabled());
    EXPECT_FALSE(form.Values().OSUpdateSuccessful);
    EXPECT_TRUE(form.PlainText().endsWith("Last line"));
    const QScrollBar* bar = form.RichEditText->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // A scroll value equal to the maximum means the view opened at the text's end, where "Last
    // line" is.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(form.isModal());

    // Each setter replaces the whole text rather than adding to it, so after SetFailureText only
    // the failure text remains.
    form.SetSuccessText();
    EXPECT_EQ(form.PlainText(), "Update done");
    form.SetFailureText();
    EXPECT_EQ(form.PlainText(), "Update failed");
}

// Each way is tried twice on a fresh window. The first try is made while OK is hidden and must
// leave the window open. The second comes after SetCloseEnabled(true); it must hide the window and
// fire OnFinished exactly once.
TEST_F(LifecycleTest, FirmwareWindowEndsOnlyOnceOkShowsAndFiresOnFinishedOnce) {
    struct TWay {
        const char* Name;
        std::function<void(TFormOSUpdate&)> Do;
    };
    // Keys go to the rich edit, where focus sits, so the window must handle them even when the
    // editor has them first.
    const auto key = [](Qt::Key k) { return [k](TFormOSUpdate& f) { QTest::keyClick(f.RichEditText, k); }; };
    const TWay ways[] = {{"Enter", key(Qt::Key_Return)},
                         {"keypad Enter", key(Qt::Key_Enter)},
                         {"Escape", key(Qt::Key_Escape)},
                         {"close box", [](TFormOSUpdate& f) { f.close(); }},
                         {"OK", [](TFormOSUpdate& f) { QTest::mouseClick(f.cxButtonOK, Qt::LeftButton); }}};
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        QWidget owner;
        // The factory hands back only the interface. The cast, Window() and parentWidget() checks
        // show it is a TFormOSUpdate that is its own window, owned by the given widget.
        IOSUpdateWindow* window = CreateOSUpdateWindow(&owner);
        auto* form = dynamic_cast<TFormOSUpdate*>(window);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(window->Window(), form);
        EXPECT_EQ(form->parentWidget(), &owner);
        int finished = 0;
        window->SetOnFinished([&finished] { ++finished; });
        window->show();
        QApplication::processEvents();
        // OK is hidden in the first round, so clicking it then would test nothing; only keys and
        // the close box are tried.
        if (QByteArray(way.Name) != "OK") {
            way.Do(*form);
            EXPECT_TRUE(form->isVisible()) << "ended while OK was hidden";
        }
        EXPECT_EQ(finished, 0);

        window->SetCloseEnabled(true);
        EXPECT_FALSE(form->cxButtonOK->isHidden());
        way.Do(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(finished, 1);
        // A second close after the window has ended must not call OnFinished again; the count
        // stays at 1.
        form->close();
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(LifecycleTest, FirmwareWindowHiddenByThePresenterIsNotFinished) {
    TFormOSUpdate form;
    int finished = 0;
    form.SetOnFinished([&finished] { ++finished; });
    form.Values().UUID = "uuid-1";
    form.show();
    form.SetCloseEnabled(true);
    // hide() is how the presenter puts the window away. It is not a finish, so OnFinished stays
    // silent and the Values the presenter set, such as UUID, are kept.
    form.hide();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(form.Values().UUID, "uuid-1");
}

// --- About box

class AboutBoxTest : public LifecycleTest {
protected:
    static TFormInfo::TVersionInfoProvider versions(const QString& Copyright) {
        return [Copyright](int Kind) -> QString {
            switch (Kind) {
            case 8:
                return "Trekora";
            case 1:
                return "2.5";
            case 0:
                return "2.5.1.7";
            case 5:
                return Copyright;
            default:
                return "unexpected";
            }
        };
    }
    // The language is loaded again with only the licence file name. The message texts checked
    // later still come out, so the earlier keys stay in use.
    void licenceName(const QByteArray& Name) {
        TLanguage::Instance()->Init(FDir.write("licence.res", "String_License_File_Name\t" + Name + "\n"));
    }
};

TEST_F(AboutBoxTest, ShowsTheVersionInformationAndTheCatalogueVersionOnlyWhenGiven) {
    TFormInfo withCopyright(nullptr, versions("(c) Trekora"));
    EXPECT_EQ(withCopyright.LabelApp->text(), "Trekora 2.5");
    EXPECT_EQ(withCopyright.LabelVersion->text(), "Version 2.5.1.7");
    EXPECT_EQ(withCopyright.LabelCopyright->text(), "(c) Trekora");
    // No catalogue version has been given yet, so its label stays empty rather than showing
    // "Catalogue:" alone.
    EXPECT_EQ(withCopyright.LabelCatalogVersion->text(), "");

    TFormInfo form(nullptr, versions(QString()));
    EXPECT_EQ(form.LabelCopyright->text(), "");
    form.SetCatalogVersion("12.03.26");
    EXPECT_EQ(form.LabelCatalogVersion->text(), "Catalogue: 12.03.26");
    EXPECT_EQ(form.CatalogVersion(), "12.03.26");
    // The arrow follows the link's text, 3 pixels right of it.
    EXPECT_EQ(form.ImageArrow->x(), form.LabelLicense->geometry().right() + 1 + 3);
    EXPECT_FALSE(form.ImageArrow->Picture().isNull()) << "the build draws image_arrow.png";
}

TEST_F(AboutBoxTest, LicencePressOpensTheProgramFoldersFileOnly) {
    const TempFolder program;
    program.write("bin/License.txt", "licence");
    program.write("x", "outside the program folder");
    licenceName("License.txt");
    TFormInfo form(nullptr, versions(QString()), program.file("bin"), Opener);
    QTest::mouseClick(form.LabelLicense, Qt::LeftButton);
    QTest::mouseClick(form.ImageArrow, Qt::LeftButton);
    const QUrl expected = QUrl::fromLocalFile(program.file("bin/License.txt"));
    // The label and the arrow both open the licence, so the same file URL is recorded twice.
    EXPECT_EQ(Opened, QList<QUrl>({expected, expected}));

    // Nothing else is opened, and the user is told what could not be: the file, or the name as
    // the language file gives it when it names no file of the program's folder.
    const struct {
        const char* Name;
        QString Told;
    } refused[] = {{"../x", "../x"},
                   {"/etc/passwd", "/etc/passwd"},
                   {"sub/License.txt", "sub/License.txt"},
                   {"..\\x", "..\\x"},
                   {"Missing.txt", program.file("bin/Missing.txt")},
                   {"", ""}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Name);
        Opened.clear();
        licenceName(r.Name);
        // OpenLicense reports the refusal by returning false. The message is checked through the
        // click that follows, once Runner expects it.
        EXPECT_FALSE(form.OpenLicense());
        QString told;
        Runner.Expect("MessageForm", [&told](QDialog& d) {
            told = dynamic_cast<TMessageForm&>(d).PlainText();
            Click(d, "cxButtonOK");
        });
        QTest::mouseClick(form.LabelLicense, Qt::LeftButton);
        // Opened was cleared before this name, so an empty list proves nothing at all reached the
        // opener.
        EXPECT_TRUE(Opened.isEmpty());
        EXPECT_EQ(told, "Nothing opened this:\n" + r.Told);
    }
    // Six names give six messages, one for each click. The count would differ if any name showed
    // no message or more than one.
    EXPECT_EQ(Runner.Shown().size(), std::size(refused));
}

// No program on this computer opens the licence: a click on the link or its arrow tells the user
// so, in the program's message over the about box, and names the file.
TEST_F(AboutBoxTest, ALicenceNothingOpensIsNamedToTheUser) {
    const TempFolder program;
    program.write("bin/License.txt", "licence");
    licenceName("License.txt");
    // The desktop's open command, failing as it does when no program is set up for the file.
    const TURLOpener failing = [this](const QUrl& Url) {
        Opened << Url;
        return false;
    };
    TFormInfo form(nullptr, versions(QString()), program.file("bin"), failing);
    form.show();
    for (QWidget* link : std::initializer_list<QWidget*>{form.LabelLicense, form.ImageArrow}) {
        SCOPED_TRACE(link->objectName().toStdString());
        Opened.clear();
        QString heading, told;
        QWidget* owner = nullptr;
        Runner.Expect("MessageForm", [&](QDialog& d) {
            auto& message = dynamic_cast<TMessageForm&>(d);
            heading = message.cxLabelHeading->text();
            told = message.PlainText();
            owner = message.parentWidget();
            Click(d, "cxButtonOK");
        });
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(Opened, QList<QUrl>{QUrl::fromLocalFile(program.file("bin/License.txt"))});
        EXPECT_EQ(heading, "Not opened");
        EXPECT_EQ(told, "Nothing opened this:\n" + program.file("bin/License.txt"));
        // The message is owned by the about box, so it sits over that box and not over some other
        // window.
        EXPECT_EQ(owner, &form);
    }
    EXPECT_EQ(Runner.Shown(), QStringList({"MessageForm", "MessageForm"}));
}

TEST_F(AboutBoxTest, EnterAndEscapeClickOkAndTheCloseBoxCancels) {
    // Enter, keypad Enter and Escape all act as a click on ButtonOK and end the modal run with 1.
    // Only the close box below ends with 2.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        TFormInfo form(nullptr, versions(QString()));
        Runner.Expect("FormInfo", [key](QDialog& d) { PressKey(d, key, "ButtonOK"); });
        EXPECT_EQ(RunModal(form), 1) << key;
    }
    TFormInfo form(nullptr, versions(QString()));
    Runner.Expect("FormInfo", [](QDialog& d) { CloseBox(d); });
    EXPECT_EQ(RunModal(form), 2);
}

// --- Splash screen

class SplashTest : public LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        // The sleeper records each wait instead of sleeping, so waits are checked without slowing
        // the test. The command line holds only the program, so the splash is not suppressed
        // unless a test says so.
        TFormSplashBox::SetSleeper([this](int ms) { Waits << ms; });
        TFormSplashBox::SetCommandLine({"/usr/bin/trekora"});
    }
    void TearDown() override {
        // The splash is a single static instance. Freeing it and clearing the sleeper and command
        // line keeps one test's splash from reaching the next.
        TFormSplashBox::FreeInstance();
        TFormSplashBox::SetSleeper(nullptr);
        TFormSplashBox::SetCommandLine({});
        LifecycleTest::TearDown();
    }
    QList<int> Waits;
};

// The switch counts whatever its case, but only as a separate argument after the program. A folder
// named like it in the program's path does not count, and neither does a bare word without the
// slash.
TEST_F(SplashTest, OnlyTheArgumentsAfterTheProgramSuppressIt) {
    const struct {
        QStringList CommandLine;
        bool Suppressed;
    } cases[] = {
        {{"/usr/bin/trekora", "/NOSPLASH"}, true},       {{"/usr/bin/trekora", "/nosplash"}, true},
        {{"/usr/bin/trekora", "-v", "/NoSplash"}, true}, {{"/usr/bin/trekora"}, false},
        {{"/home/anna/nosplash/trekora"}, false},        {{"/opt/NOSPLASH/trekora", "nosplash"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CommandLine.join(' ').toStdString());
        TFormSplashBox::SetCommandLine(c.CommandLine);
        TFormSplashBox* splash = TFormSplashBox::SplashForm();
        EXPECT_EQ(splash->Suppressed(), c.Suppressed);
        splash->ShowMe();
        EXPECT_EQ(splash->isVisible(), !c.Suppressed);
        // Information returns whether it showed the text. A suppressed splash is never shown and
        // keeps its status label empty.
        EXPECT_EQ(TFormSplashBox::Information("Loading"), !c.Suppressed);
        EXPECT_EQ(splash->InitLabel->text(), c.Suppressed ? "" : "Loading");
        TFormSplashBox::FreeInstance();
        EXPECT_FALSE(TFormSplashBox::Alive());
    }
}

TEST_F(SplashTest, InformationNeedsAnInstanceAndWaits60Milliseconds) {
    // With no splash alive, Information does nothing: it returns false and does not wait.
    EXPECT_FALSE(TFormSplashBox::Information("nobody"));
    EXPECT_TRUE(Waits.isEmpty());
    TFormSplashBox* splash = TFormSplashBox::SplashForm();
    EXPECT_EQ(TFormSplashBox::SplashForm(), splash) << "one instance at a time";
    EXPECT_TRUE(TFormSplashBox::Alive());
    // Alpha stays 0 until ShowMe, so a splash that was created but never shown is fully
    // transparent.
    EXPECT_EQ(splash->Alpha(), 0);
    EXPECT_TRUE(TFormSplashBox::Information("Checking the catalogue"));
    EXPECT_EQ(splash->InitLabel->text(), "Checking the catalogue");
    // Each shown status line is followed by one 60 ms wait, recorded here through the sleeper.
    EXPECT_EQ(Waits, QList<int>({60}));
    EXPECT_EQ(splash->LabelWelcome->text(), "Welcome");
}

// ShowMe sets alpha to 255, and each Tick lowers it by 5. After 50 ticks it is 255 - 250 = 5; the
// 51st tick reaches 0 and closes the splash. At the timer's 40 ms interval that is about two
// seconds.
TEST_F(SplashTest, FadeOutTakes51TicksFromFullOpacity) {
    TFormSplashBox* splash = TFormSplashBox::SplashForm();
    splash->ShowMe();
    EXPECT_EQ(splash->Alpha(), 255);
    EXPECT_DOUBLE_EQ(splash->windowOpacity(), 1.0);
    EXPECT_TRUE(splash->isVisible());
    splash->FadeOut();
    EXPECT_TRUE(splash->TimerSplash->isActive());
    EXPECT_EQ(splash->TimerSplash->interval(), 40);
    // Closing only schedules deletion. The QPointer turns null once the posted DeferredDelete
    // events are sent, and that proves the window was destroyed.
    const QPointer<TFormSplashBox> guard(splash);
    for (int tick = 1; tick <= 50; ++tick)
        splash->Tick();
    EXPECT_TRUE(TFormSplashBox::Alive());
    EXPECT_EQ(splash->Alpha(), 5);
    splash->Tick();
    EXPECT_FALSE(TFormSplashBox::Alive());
    EXPECT_FALSE(TFormSplashBox::Information("too late"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "closing deletes the window";
}

TEST_F(SplashTest, SuppressedSplashClosesAtOnceOnFadeOut) {
    TFormSplashBox::SetCommandLine({"trekora", "/nosplash"});
    TFormSplashBox* splash = TFormSplashBox::SplashForm();
    splash->ShowMe();
    // A suppressed splash has nothing to fade, so FadeOut closes it at once without starting the
    // timer.
    splash->FadeOut();
    EXPECT_FALSE(splash->TimerSplash->isActive());
    EXPECT_FALSE(TFormSplashBox::Alive());
    // The deferred deletion is flushed so the closed splash does not outlive this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- Frame dialog and welcome frame

// A frame that refuses OK until told otherwise and offers an active Cancel.
class TStubbornFrame : public QWidget, public IDialogFrame {
public:
    TStubbornFrame() { resize(300, 120); }
    // The dialog asks the frame on OK, so MayClose alone decides whether OK closes it.
    bool CloseDialog() override { return MayClose; }
    QString GetCaption() override { return "Stubborn"; }
    bool IsCancelButtonVisible() override { return true; }
    void InitFrame(TSoftwareItem* Item) override {
        ++Inits;
        Software = Item;
    }
    int GetWidth() override { return 300; }
    int GetHeight() override { return 120; }
    void CancelDialog() override { ++Cancels; }
    QWidget* GetFrameHandle() override { return this; }

    bool MayClose = false;
    int Inits = 0, Cancels = 0;
    // Software starts at a non-null value that is never dereferenced, so the test can see that
    // InitFrame set it to null.
    TSoftwareItem* Software = reinterpret_cast<TSoftwareItem*>(1);
};

// OK and Enter end the run with 1, Escape and the close box with 2. Each way gets a fresh frame
// and dialog.
TEST_F(LifecycleTest, WelcomeDialogEndsWithOkOrCancelAndLeavesTheFrameAlive) {
    const struct {
        const char* Name;
        std::function<void(QDialog&)> Do;
        int Result;
    } ways[] = {{"OK", [](QDialog& d) { Click(d, "ButtonOK"); }, 1},
                {"Enter", [](QDialog& d) { PressKey(d, Qt::Key_Return); }, 1},
                {"Escape", [](QDialog& d) { PressKey(d, Qt::Key_Escape); }, 2},
                {"close box", [](QDialog& d) { CloseBox(d); }, 2}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        auto frame = std::make_unique<TFrameWelcome>();
        EXPECT_EQ(frame->GetWidth(), 483);
        EXPECT_EQ(frame->GetHeight(), 251);
        {
            // With false, the Cancel button is hidden and disabled, and the dialog takes its width
            // from the frame's GetWidth of 483.
            TFormFrameDialog dialog(nullptr, frame.get(), false, nullptr);
            EXPECT_EQ(frame->parentWidget(), dialog.PanelClient);
            EXPECT_TRUE(dialog.ButtonCancel->isHidden());
            EXPECT_FALSE(dialog.ButtonCancel->isEnabled());
            EXPECT_EQ(dialog.windowTitle(), "Hello there");
            EXPECT_EQ(dialog.cxLabelHeading->text(), "Hello there");
            EXPECT_EQ(frame->LabelText->text(), "Welcome text");
            EXPECT_TRUE(frame->LabelText->wordWrap());
            EXPECT_EQ(dialog.width(), 483);
            Runner.Expect("FormFrameDialog", [&](QDialog& d) {
                EXPECT_EQ(frame->size(), QSize(483, 251)) << "the frame fills the client area";
                const QPushButton* ok = Child<QPushButton>(d, "ButtonOK");
                // right() + 1 is the first column past the button, so the button ends 12 pixels
                // short of the dialog's right edge.
                EXPECT_EQ(ok->geometry().right() + 1, d.width() - 12) << "right-aligned in the frame's width";
                way.Do(d);
            });
            EXPECT_EQ(RunModal(dialog), way.Result);
        }
        // The dialog is gone; the frame is its owner's (AddressSanitizer watches this use).
        EXPECT_EQ(frame->parentWidget(), nullptr);
        EXPECT_EQ(frame->LabelText->text(), "Welcome text");
    }
}

TEST_F(LifecycleTest, FrameDecidesWhetherOkClosesAndEnterOnCancelCancels) {
    TStubbornFrame frame;
    TFormFrameDialog dialog(nullptr, &frame, true, nullptr);
    // With true, InitFrame runs once while the dialog is built and receives the null item.
    EXPECT_EQ(frame.Inits, 1);
    EXPECT_EQ(frame.Software, nullptr);
    EXPECT_FALSE(dialog.ButtonCancel->isHidden());
    EXPECT_TRUE(dialog.ButtonCancel->isEnabled());
    // The dialog's height is the frame's 120, plus 1, plus the heading and status panels' heights.
    EXPECT_EQ(dialog.height(), 120 + 1 + dialog.PanelHeading->height() + dialog.PanelStatus->height());
    Runner.Expect("FormFrameDialog", [](QDialog& d) {
        Click(d, "ButtonOK");
        EXPECT_TRUE(d.isVisible()) << "the frame refused";
        // Return on the focused OK acts like a click and is refused again. Return on the focused
        // Cancel ends the run with 2.
        PressKey(d, Qt::Key_Return, "ButtonOK");
        EXPECT_TRUE(d.isVisible());
        PressKey(d, Qt::Key_Return, "ButtonCancel");
    });
    EXPECT_EQ(RunModal(dialog), 2);
    EXPECT_EQ(frame.Cancels, 0) << "the host never calls CancelDialog";

    // The same dialog is run a second time. Now the frame allows closing, so keypad Enter on OK
    // ends the run with 1.
    frame.MayClose = true;
    Runner.Expect("FormFrameDialog", [](QDialog& d) { PressKey(d, Qt::Key_Enter, "ButtonOK"); });
    EXPECT_EQ(RunModal(dialog), 1);
}

} // namespace
