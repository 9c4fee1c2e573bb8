/*
 * Tests of the plug-in manager dialog, run through a scripted modal runner: each test queues what
 * it expects of every dialog that will appear (message, question or file dialog), then shows the
 * form while a script clicks its buttons or presses keys. The fixture owns a set of test hives, a
 * registry object over them, the runner, and an administrator check that reads a flag the tests
 * may clear. Expectations are queued in the order their dialogs are meant to appear, and before
 * the action that opens them. After the form ends, the tests compare the registry's classes, the
 * listed names and the form's IsUpdated.
 */
#include "TranslationCheck.h"
#include "foundation/UPluginManager.h"
#include "support/PluginFixture.h"
#include "support/ScriptedModalRunner.h"
#include "ui/dialogs/FBaseTextDlg.h"
#include "ui/dialogs/FPluginManager.h"
#include "ui/dialogs/UUserAccessControl.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// Looks up a key in the currently loaded language, so expected texts follow whatever SetUp or a
// test loaded.
QString text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QLatin1String(Key));
}

// What the user does in the file dialog: picks the file and opens it (the dialog's own accept, which
// takes the picked file).
void chooseFile(QDialog& Dialog, const QString& File) {
    // The cast holds only for the dialog expected as "OpenDialog"; selecting the file before
    // accept makes accept take it as the choice.
    static_cast<QFileDialog&>(Dialog).selectFile(File);
    Dialog.accept();
}

// The list box's row texts, top to bottom, so tests can compare the shown plug-in names in order.
QStringList listed(const TFormPluginManager& Form) {
    QStringList names;
    for (int i = 0; i < Form.ListboxPlugins->count(); ++i)
        names << Form.ListboxPlugins->item(i)->text();
    return names;
}

class PluginManagerDialogTest : public ::testing::Test {
protected:
    // English is loaded before each test so every text() lookup resolves, and TearDown deletes
    // that language instance again.
    void SetUp() override { LoadProgramLanguage("en"); }
    void TearDown() override { delete TLanguage::Instance(); }

    // Registers the test plug-ins of these variants, in this order of their class ids.
    void Register(std::initializer_list<const char*> Variants) {
        for (const char* variant : Variants) {
            // Receives the class id that registration yields; the tests here do not use it.
            QString id;
            FRegistry->RegisterPlugin(TestPlugins::Path(variant), id);
        }
    }
    // A fresh registry object on the hive as it is now (its IsUpdated starts false).
    void Reopen() {
        // The old object is destroyed before the new one is built, so two registry objects never
        // exist at once.
        FRegistry.reset();
        FRegistry = std::make_unique<TPluginManager>();
    }
    // The next message shows this heading and body, and is closed with OK.
    void ExpectMessage(const QString& Heading, const QString& Body) {
        // The heading and the whole body must match exactly; OK is then clicked, so the call that
        // showed the message returns.
        Runner.Expect("MessageForm", [=](QDialog& d) {
            auto& message = static_cast<TFormTextDlg&>(d);
            EXPECT_EQ(message.Headline(), Heading);
            EXPECT_EQ(message.PlainText(), Body);
            ModalScript::Click(d, "cxButtonOK");
        });
    }
    // Only part of the body is checked; with the default empty BodyPart, contains() is true for
    // any body.
    void ExpectQuestion(const QString& Heading, bool Yes, const QString& BodyPart = QString()) {
        Runner.Expect("FormCallBack", [=](QDialog& d) {
            auto& question = static_cast<TFormTextDlg&>(d);
            EXPECT_EQ(question.Headline(), Heading);
            EXPECT_TRUE(question.PlainText().contains(BodyPart)) << question.PlainText().toStdString();
            ModalScript::Click(d, Yes ? "btnYes" : "btnNo");
        });
    }
    // Shows the dialog through the runner; the script acts on it and ends it.
    int Show(TFormPluginManager& Form, std::function<void(TFormPluginManager&)> Script) {
        // The runner hands over the QDialog, but the script works on the typed form captured by
        // reference; RunModal returns the dialog's result code.
        Runner.Expect("FormPluginManager", [&Form, Script](QDialog&) { Script(Form); });
        return RunModal(Form);
    }

    TPluginTestHives FHives;
    std::unique_ptr<TPluginManager> FRegistry = std::make_unique<TPluginManager>();
    TScriptedModalRunner Runner;
    // Starts true; a test clears it to make the check refuse.
    bool FAdministrator = true;
    // The lambda reads FAdministrator on each call, so clearing the flag after the fixture is
    // built still changes what forms see.
    TAdministratorCheck FCheck = [this] { return FAdministrator; };
};

TEST_F(PluginManagerDialogTest, AUserWhoMayNotChangeRegistrationsSeesTheRefusalAndNothingElse) {
    Register({"log"});
    // A fresh registry object, so its IsUpdated starts false before the dialog opens.
    Reopen();
    FAdministrator = false;
    TFormPluginManager form(*FRegistry, FCheck);
    // The single entry is selected at opening, so Unregister has something to act on when it is
    // refused.
    ASSERT_EQ(form.ListboxPlugins->selectedItems().size(), 1);
    const QString refusal = text("String_No_Admin_Under_Vista_Text");
    ExpectMessage(text("String_No_Admin_Heading"), refusal);
    ExpectMessage(text("String_No_Admin_Heading"), refusal);
    Show(form, [](TFormPluginManager& f) {
        f.ButtonAdd->click();
        f.ButtonUnregister->click();
        f.ButtonClose->click();
    });
    // Only the two refusals appear: neither a file dialog nor an unregister question comes up.
    EXPECT_EQ(Runner.Shown(), QStringList({"FormPluginManager", "MessageForm", "MessageForm"}));
    EXPECT_EQ(FRegistry->Count(), 1);
    EXPECT_FALSE(form.IsUpdated());
}

TEST_F(PluginManagerDialogTest, TheAdministratorCheckIsWriteAccessToTheLocalMachineHive) {
    EXPECT_TRUE(UserIsAdministrator());
    // A hive in a folder nobody may create (the process's own /proc folder refuses root too).
    if (QFileInfo("/proc/self").isWritable())
        GTEST_SKIP() << "no folder refuses writes here";
    // The variable points the local machine hive under /proc/self for this scope only, where no
    // folder can be made.
    ScopedEnv unwritable("TREKORA_REGISTRY_DIR", "/proc/self/trekora");
    EXPECT_FALSE(UserIsAdministrator());
}

TEST_F(PluginManagerDialogTest, AddRegistersTheLibraryChosenInTheFileDialogAndShowsItsDetails) {
    // A long folder name: the file name is shortened in the middle, the hint keeps it whole.
    const QString folder = FHives.File(QString(120, u'f'));
    QDir().mkpath(folder);
    const QString library = folder + "/libtestplugin_log.so";
    ASSERT_TRUE(QFile::copy(TestPlugins::Path("log"), library));
    TFormPluginManager form(*FRegistry, FCheck);
    // With nothing registered the list is empty and Unregister cannot be pressed.
    EXPECT_TRUE(listed(form).isEmpty());
    EXPECT_FALSE(form.ButtonUnregister->isEnabled());
    Runner.Expect("OpenDialog", [&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        // The file dialog offers only shared libraries through this one filter.
        EXPECT_EQ(files.nameFilters(), QStringList{"Routix Plugins (*.so)"});
        chooseFile(files, library);
    });
    const int result = Show(form, [](TFormPluginManager& f) {
        f.ButtonAdd->click();
        EXPECT_EQ(listed(f), QStringList{"testplugin_log"});
        EXPECT_EQ(f.MemoDescription->toPlainText(), "Description of testplugin_log");
        EXPECT_EQ(f.LabelFilename->text(), text("String_Plugin_Filename"));
        const QString shown = f.EditFilename->text();
        // U+2026 is the ellipsis that shortening puts into the middle of the long path.
        EXPECT_TRUE(shown.contains(QChar(0x2026)) && shown.endsWith("testplugin_log.so")) << shown.toStdString();
        EXPECT_TRUE(f.EditFilename->toolTip().contains(QString(120, u'f')));
        EXPECT_TRUE(f.ButtonUnregister->isEnabled());
        // Escape is sent with the focus on the list.
        ModalScript::PressKey(static_cast<QDialog&>(f), Qt::Key_Escape, "ListboxPlugins");
    });
    // The registration made the dialog end Accepted, even though it was left with Escape.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(form.IsUpdated());
    // The copied library registered the log class, and nothing else is registered.
    EXPECT_EQ(FRegistry->PluginClasses(), QStringList{TestPlugins::LogId});
}

TEST_F(PluginManagerDialogTest, AFailedRegistrationNamesTheLibraryAndListsNothing) {
    TFormPluginManager form(*FRegistry, FCheck);
    Runner.Expect("OpenDialog", [](QDialog& d) { chooseFile(d, TestPlugins::Path("nogetclsid")); });
    // The body is the specific failure text with the chosen library's path filled in.
    ExpectMessage(text("String_Register_Plugin_Failed_Heading"),
                  FormatText(text("String_Register_Plugin_Failed_Text_Specific"), {TestPlugins::Path("nogetclsid")}));
    Show(form, [](TFormPluginManager& f) {
        f.ButtonAdd->click();
        f.ButtonClose->click();
    });
    EXPECT_TRUE(listed(form).isEmpty());
    // A failed registration leaves the registry unchanged, so nothing is reported.
    EXPECT_FALSE(form.IsUpdated());
}

TEST_F(PluginManagerDialogTest, APlugInThatCannotBeLoadedIsOfferedForRemovalWhileTheFillGoesOn) {
    struct TCase {
        const char* What;
        bool Yes;
        bool RefuseWrites;
        bool StaysRegistered;
    };
    // Each case: its trace label, the answer to the question, whether hive writes fail, and
    // whether the class stays registered afterwards.
    for (const TCase c : {TCase{"Yes removes it", true, false, false}, TCase{"No keeps it", false, false, true},
                          TCase{"Yes without write access", true, true, true}}) {
        SCOPED_TRACE(c.What);
        // Each case gets its own hives; Reopen builds the registry over them, and the second
        // Reopen after registering clears IsUpdated.
        TPluginTestHives hives;
        Reopen();
        // The failing class sits between two that load.
        Register({"log", "nocreate", "nostart"});
        Reopen();
        // Writes are refused only after registering, so in the last case the Yes answer cannot
        // remove the class.
        if (c.RefuseWrites)
            hives.RefuseHiveWrites();
        // The question must name the library that failed to load.
        ExpectQuestion(text("String_Error_Loading_Plugin_Heading"), c.Yes, "libtestplugin_nocreate.so");
        if (c.RefuseWrites)
            ExpectMessage(text("String_Unregister_Plugin_Failed_Heading"),
                          text("String_Unregister_Plugin_Failed_Text"));
        TFormPluginManager form(*FRegistry, FCheck);
        // Whatever the answer, the failing entry is left out while the two around it are listed.
        EXPECT_EQ(listed(form), QStringList({"testplugin_log", "testplugin_nostart"}));
        EXPECT_EQ(FRegistry->PluginClasses().contains(TestPlugins::NoCreateId), c.StaysRegistered);
        // After the fill the first row is current and its details are shown.
        EXPECT_EQ(form.ListboxPlugins->currentRow(), 0);
        EXPECT_EQ(form.MemoDescription->toPlainText(), "Description of testplugin_log");
    }
}

TEST_F(PluginManagerDialogTest, UnregisteringRemovesTheSelectedEntriesAfterTheQuestion) {
    // No Reopen here, so the registry object that did the registering is the one the form uses.
    Register({"log", "nocreate", "nostart"});
    // nocreate cannot be loaded; the question keeps it.
    ExpectQuestion(text("String_Error_Loading_Plugin_Heading"), false);
    TFormPluginManager form(*FRegistry, FCheck);
    // The first unregister question is answered No and the second Yes; the refill after removing
    // asks about nocreate again, and No keeps it.
    ExpectQuestion(text("String_Callback_Unregister_Plugins_Heading"), false);
    ExpectQuestion(text("String_Callback_Unregister_Plugins_Heading"), true);
    ExpectQuestion(text("String_Error_Loading_Plugin_Heading"), false);
    Show(form, [](TFormPluginManager& f) {
        f.ListboxPlugins->selectAll();
        // Two entries selected: no details.
        EXPECT_TRUE(f.MemoDescription->toPlainText().isEmpty());
        EXPECT_TRUE(f.EditFilename->text().isEmpty());
        EXPECT_TRUE(f.LabelFilename->text().isEmpty());
        f.ButtonUnregister->click();
        // After No both listed entries remain.
        EXPECT_EQ(listed(f).size(), 2);
        f.ButtonUnregister->click();
        EXPECT_TRUE(listed(f).isEmpty());
        f.ButtonClose->click();
    });
    // Only nocreate stays registered: it was never listed, so it was not among the selected
    // entries removed.
    EXPECT_EQ(FRegistry->PluginClasses(), QStringList{TestPlugins::NoCreateId});
    EXPECT_TRUE(form.IsUpdated());
}

TEST_F(PluginManagerDialogTest, AFailedUnregistrationStopsAtTheFirstFailure) {
    Register({"log", "nostart"});
    // Every unregistration will fail, as the hive cannot be written.
    FHives.RefuseHiveWrites();
    TFormPluginManager form(*FRegistry, FCheck);
    ExpectQuestion(text("String_Callback_Unregister_Plugins_Heading"), true);
    ExpectMessage(text("String_Unregister_Plugin_Failed_Heading"), text("String_Unregister_Plugin_Failed_Text"));
    Show(form, [](TFormPluginManager& f) {
        f.ListboxPlugins->selectAll();
        f.ButtonUnregister->click();
        f.ButtonClose->click();
    });
    // One message for two selected entries: removal stops at the first failure instead of
    // reporting each one.
    EXPECT_EQ(Runner.Shown().count("MessageForm"), 1);
    // Neither entry is removed from the list.
    EXPECT_EQ(listed(form), QStringList({"testplugin_log", "testplugin_nostart"}));
}

TEST_F(PluginManagerDialogTest, CloseReportsTheRegistrysChangesAndTheCloseBoxNone) {
    Register({"log"});
    Reopen();
    {
        TFormPluginManager unchanged(*FRegistry, FCheck);
        // Nothing changed since Reopen, so Close reports no update.
        Show(unchanged, [](TFormPluginManager& f) { f.ButtonClose->click(); });
        EXPECT_FALSE(unchanged.IsUpdated());
    }
    // Registers on the same registry object, which now counts as changed.
    Register({"nostart"});
    {
        TFormPluginManager closeBox(*FRegistry, FCheck);
        // The close box rejects the dialog, and a rejected form reports no update even though the
        // registry changed.
        const int result = Show(closeBox, [](TFormPluginManager& f) { f.close(); });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(closeBox.IsUpdated());
    }
    // The registry's flag is never reset: a later dialog reports the change too, Enter on Close.
    TFormPluginManager again(*FRegistry, FCheck);
    Show(again, [](TFormPluginManager& f) {
        // Enter on the list does not end the dialog; only Enter on the Close button does.
        ModalScript::PressKey(static_cast<QDialog&>(f), Qt::Key_Return, "ListboxPlugins");
        EXPECT_TRUE(f.isVisible());
        ModalScript::PressKey(static_cast<QDialog&>(f), Qt::Key_Return, "ButtonClose");
    });
    EXPECT_TRUE(again.IsUpdated());
}

TEST_F(PluginManagerDialogTest, TheHostIsHandedToEachPlugInOfARefill) {
    Register({"log"});
    TFormPluginManager form(*FRegistry, FCheck);
    // Clears the log the opening fill wrote, so only later calls are checked.
    FHives.TakeLog();
    // Every host method returns E_NOTIMPL; the test only checks that this host reaches the
    // plug-ins.
    class TNoHost final : public IRoutixHost {
    public:
        HRESULT RefreshData() override { return E_NOTIMPL; }
        HRESULT GetDevice(QString&, bool&) override { return E_NOTIMPL; }
        HRESULT GetInstalledSoftwareVersion(QString&, QString&, QString&, QString&, bool&) override {
            return E_NOTIMPL;
        }
        HRESULT GetNaviSoftwarePath(QString&, bool&) override { return E_NOTIMPL; }
        HRESULT Navigate(uint32_t, bool&) override { return E_NOTIMPL; }
        HRESULT GetCanNavigate(uint32_t, bool&) override { return E_NOTIMPL; }
        HRESULT GetDownloadPath(QString&, bool&) override { return E_NOTIMPL; }
        HRESULT GetGuiLanguage(QString&, bool&) override { return E_NOTIMPL; }
        HRESULT SetNewCatalog(QString&, bool&) override { return E_NOTIMPL; }
    } host;
    form.SetRoutixHost(&host);
    // The first file dialog is cancelled and the second picks nostart; only the second leads to a
    // refill.
    Runner.Expect("OpenDialog", [](QDialog& d) { d.reject(); });
    Runner.Expect("OpenDialog", [](QDialog& d) { chooseFile(d, TestPlugins::Path("nostart")); });
    Show(form, [](TFormPluginManager& f) {
        f.ButtonAdd->click(); // cancelled: no refill
        f.ButtonAdd->click();
        f.ButtonClose->click();
    });
    // The refill handed the host to the log plug-in that was already listed.
    EXPECT_TRUE(FHives.TakeLog().contains("testplugin_log SetHost host"));
}

TEST_F(PluginManagerDialogTest, APlugInThatThrowsFromACallIsOfferedForRemovalAtOpeningAndInARefill) {
    // Each value makes a test plug-in throw from the named call; with ":own" it throws its own
    // error, otherwise a generic one.
    for (const char* failure : {"GetName:own", "GetDescription", "GetDescription:own"}) {
        SCOPED_TRACE(failure);
        TPluginTestHives hives;
        // Fresh hives and a registry over them; after registering, Reopen clears IsUpdated.
        Reopen();
        Register({"log"});
        Reopen();
        ScopedEnv failing("TREKORA_TEST_PLUGIN_THROW", QLatin1String(failure));
        // For GetName:own the expected cause is "GetName: 0x8000FFFF (E_UNEXPECTED)"; for
        // GetDescription it is the plug-in's own failure message.
        const QString cause = QString(failure).endsWith(":own")
                                  ? QString(failure).section(u':', 0, 0) + ": 0x8000FFFF (E_UNEXPECTED)"
                                  : QStringLiteral("GetDescription: testplugin_log failed in GetDescription");
        // At opening the entry is left out after the question ...
        ExpectQuestion(text("String_Error_Loading_Plugin_Heading"), false, cause);
        TFormPluginManager form(*FRegistry, FCheck);
        EXPECT_TRUE(listed(form).isEmpty());
        // ... and a refill while the dialog runs asks again for it and for the newly added one.
        Runner.Expect("OpenDialog", [](QDialog& d) { chooseFile(d, TestPlugins::Path("nostart")); });
        // The refill asks again for the log library and then for the newly added nostart, whose
        // same call also throws; both answers are No.
        ExpectQuestion(text("String_Error_Loading_Plugin_Heading"), false, "libtestplugin_log.so");
        ExpectQuestion(text("String_Error_Loading_Plugin_Heading"), false, "libtestplugin_nostart.so");
        EXPECT_EQ(Show(form,
                       [](TFormPluginManager& f) {
                           f.ButtonAdd->click();
                           f.ButtonClose->click();
                       }),
                  QDialog::Accepted);
        // Both entries are left out, yet the dialog ends Accepted.
        EXPECT_TRUE(listed(form).isEmpty());
    }
}

TEST_F(PluginManagerDialogTest, AnEntryWiderThanTheListShowsItsWholeNameAsPlainHint) {
    Register({"log"});
    TFormPluginManager form(*FRegistry, FCheck);
    form.show();
    // A plug-in's name is outside text: markup in it is shown, never applied.
    QListWidgetItem* item = form.ListboxPlugins->item(0);
    // Twenty repeats make the text wider than the list, and the markup checks that it is shown as
    // written.
    item->setText(QString("<b>Route</b> ").repeated(20));
    const QPoint at = form.ListboxPlugins->visualItemRect(item).center();
    // A tooltip help event at the centre of the item, as the mouse resting there would send.
    QHelpEvent help(QEvent::ToolTip, at, form.ListboxPlugins->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.ListboxPlugins->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    // Escaped angle brackets show that the markup was turned into plain text.
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;Route&lt;/b&gt;")) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(PluginManagerDialogTest, EveryLanguageGivesEveryComponentAText) {
    Register({"log"});
    // Each program language is loaded in turn, and a fresh form is built in it.
    for (const char* code : ProgramLanguages) {
        LoadProgramLanguage(code);
        TFormPluginManager form(*FRegistry, FCheck);
        ExpectNoBlankTexts(form, code);
        // The window title is the same text as the heading.
        EXPECT_EQ(form.windowTitle(), form.LabelHeading->text());
        EXPECT_FALSE(form.ButtonUnregister->toolTip().isEmpty()) << code;
    }
}

} // namespace
