// The folder picker with its domains and veto, the download-folder dialog and the program-update
// offer, all shown through the scripted modal runner.
#include "TranslationCheck.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"

#include "device/update/USoftwareUpdate.h"
#include "foundation/UParameter.h"
#include "foundation/UXMLHelper.h"
#include "foundation/widgets/UFolderPicker.h"
#include "platform/UPaths.h"
#include "platform/UShellFolders.h"
#include "ui/dialogs/FDlgDownloadDir.h"
#include "ui/dialogs/FSoftwareUpdateDlg.h"
#include "ui/dialogs/UShellBrowser.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QUrl>
#include <memory>

namespace {
using namespace ModalScript;

// Downcasts without a check, so it is only for dialogs the runner hands to a "ShellBrowser"
// script, which these tests take to be the folder picker.
TFolderPickerDialog& picker(QDialog& Dialog) {
    return static_cast<TFolderPickerDialog&>(Dialog);
}

// Resolves links and ".." so two spellings of one folder compare equal. QDir::canonicalPath
// returns an empty string for a path that does not exist, so two missing paths would also compare
// equal; every path compared here is created first.
QString canonical(const QString& Path) {
    return QDir(Path).canonicalPath();
}

// Each test gets a fresh temporary folder holding the subfolders Maps and Refused and the file
// plain.txt. The English texts are loaded before any dialog is built, and the language singleton
// is deleted afterwards.
class FolderDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        LoadProgramLanguage("en");
        // The documents folder must exist: the documents domain roots the picker there, and
        // canonical() of a missing folder would be empty.
        QDir().mkpath(SpecialFolders::documents());
        QDir().mkpath(Folders.file("Maps"));
        QDir().mkpath(Folders.file("Refused"));
        Folders.write("plain.txt", "x");
    }
    // Deleting the singleton lets the next test's Instance() start from a new object instead of
    // this test's language.
    void TearDown() override { delete TLanguage::Instance(); }

    TempFolder Folders;
    // Scripts given to Expect name the object name of the modal dialog they drive; a script may
    // open a further modal dialog whose own script then runs inside it.
    TScriptedModalRunner Runner;
};

// --- The picker -----------------------------------------------------------------------------------

TEST_F(FolderDialogs, DomainsRootThePicker) {
    // The trailing delimiter is stripped because DomainRoot(sdMyDocuments) is expected to return
    // the folder without one.
    const QString documents = Paths::excludeTrailingDelimiter(SpecialFolders::documents());
    ASSERT_FALSE(documents.isEmpty());
    QDir().mkpath(documents);
    // sdFonts has no root of its own and is expected to open at the desktop root. Only sdDrives
    // adds the file-system root "/" to the sidebar.
    const struct {
        TShellDomain Domain;
        QString Root;
        bool VolumesListed;
    } cases[] = {
        {sdDesktop, TShellBrowser::DomainRoot(sdDesktop), false},
        {sdFonts, TShellBrowser::DomainRoot(sdDesktop), false},
        {sdMyDocuments, documents, false},
        {sdDrives, "/", true},
    };
    EXPECT_EQ(TShellBrowser::DomainRoot(sdMyDocuments), documents);
    for (const auto& c : cases) {
        TShellBrowser browser;
        browser.Domain = c.Domain;
        // Every case rejects, so Execute must report false, leave FolderPath empty and ImageIndex
        // at -1.
        Runner.Expect("ShellBrowser", [&](QDialog& d) {
            EXPECT_EQ(canonical(picker(d).directory().path()), canonical(c.Root)) << c.Domain;
            // The Qt-drawn dialog is required; the later tests reach into its child widgets, such
            // as fileNameEdit.
            EXPECT_EQ(picker(d).testOption(QFileDialog::DontUseNativeDialog), true);
            EXPECT_EQ(picker(d).sidebarUrls().contains(QUrl::fromLocalFile("/")), c.VolumesListed) << c.Domain;
            d.reject();
        });
        EXPECT_FALSE(browser.Execute());
        EXPECT_TRUE(browser.FolderPath().isEmpty());
        EXPECT_EQ(browser.ImageIndex(), -1);
    }
}

TEST_F(FolderDialogs, TitleStatusTextAndStartFolder) {
    const struct {
        const char* Label;
        const char* Window;
        bool Status;
        const char* Title;
    } cases[] = {{"Label", "", false, "Label"}, {"Label", "Window", true, "Window"}};
    for (const auto& c : cases) {
        TShellBrowser browser;
        browser.LabelTitle = c.Label;
        browser.WindowTitle = c.Window;
        browser.StartDirectory = Folders.file("Maps");
        if (c.Status)
            browser.Options |= TBrowseOptions::IncludeStatusText;
        Runner.Expect("ShellBrowser", [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), c.Title);
            EXPECT_EQ(canonical(picker(d).SelectedPath()), canonical(Folders.file("Maps")));
            QLabel* status = picker(d).StatusLabel();
            ASSERT_EQ(status != nullptr, c.Status);
            if (status) {
                // Plain text, so a folder name that looks like markup is shown as written.
                EXPECT_EQ(status->textFormat(), Qt::PlainText);
                picker(d).selectFile(Folders.file("Refused"));
                // The status either shows the whole path ending in the folder name or an elided
                // one carrying the ellipsis character when it does not fit.
                EXPECT_TRUE(status->text().endsWith("Refused") || status->text().contains(QChar(0x2026)))
                    << status->text().toStdString();
            }
            d.accept();
        });
        ASSERT_TRUE(browser.Execute());
        EXPECT_FALSE(browser.FolderPath().endsWith('/'));
        // With the status case the selection was moved to Refused before accepting; no handler
        // vetoes it here, so that folder is returned.
        EXPECT_EQ(canonical(browser.FolderPath()), canonical(Folders.file(c.Status ? "Refused" : "Maps")));
    }
}

// A refused path disables the accept button while it is selected, and a confirmation (a typed
// path, Enter) cannot pass the refusal either.
TEST_F(FolderDialogs, SelectionHandlerVetoesAcceptButtonAndConfirmation) {
    TShellBrowser browser;
    browser.StartDirectory = Folders.path();
    QStringList asked;
    // The handler is called with Enable preset to true and may only clear it. Here it refuses any
    // path ending in "Refused".
    browser.OnSelectionChanged = [&](TShellBrowser* Sender, const QString& Path, bool& Enable) {
        EXPECT_EQ(Sender, &browser);
        EXPECT_TRUE(Enable) << "asked with the default true";
        asked << Path;
        Enable = !Path.endsWith("Refused");
    };
    // Starts true so the final check also fails if the script never reaches the point where it
    // records the visibility.
    bool ended = true;
    Runner.Expect("ShellBrowser", [&](QDialog& d) {
        TFolderPickerDialog& p = picker(d);
        ASSERT_NE(p.AcceptButton(), nullptr);
        p.selectFile(Folders.file("Refused"));
        EXPECT_FALSE(p.AcceptButton()->isEnabled());
        // Each of these three accepts must be swallowed. A refused folder, a plain file and a path
        // that does not exist all keep the picker open.
        p.accept();
        p.selectFile(Folders.file("plain.txt")); // not a folder
        p.accept();
        p.selectFile(Folders.file("Missing"));
        EXPECT_FALSE(p.AcceptButton()->isEnabled());
        p.accept();
        // Read after the three refused accepts and before the allowed one closes the dialog.
        ended = !p.isVisible();
        p.selectFile(Folders.file("Maps"));
        EXPECT_TRUE(p.AcceptButton()->isEnabled());
        p.accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_FALSE(ended) << "a refused, missing or non-folder path ended the picker";
    EXPECT_EQ(canonical(browser.FolderPath()), canonical(Folders.file("Maps")));
    EXPECT_TRUE(asked.contains(Folders.file("Refused")));
}

TEST_F(FolderDialogs, DocumentsDomainRefusesPathsOutsideTheDocuments) {
    const QString documents = Paths::excludeTrailingDelimiter(SpecialFolders::documents());
    QDir().mkpath(documents + "/Inside");
    // A link inside the documents that leads out of them is outside too.
    ASSERT_TRUE(QFile::link(Folders.path(), documents + "/LinkOut"));
    TShellBrowser browser;
    browser.Domain = sdMyDocuments;
    // The start folder is outside the domain, so the picker is expected to open at the documents
    // root instead.
    browser.StartDirectory = Folders.file("Maps"); // outside: the picker opens at the documents
    Runner.Expect("ShellBrowser", [&](QDialog& d) {
        TFolderPickerDialog& p = picker(d);
        EXPECT_EQ(canonical(p.directory().path()), canonical(documents));
        // The three escapes are a plain outside path, the link, and a ".." chain that climbs from
        // Inside past the documents folder into its parent.
        for (const QString& outside : {Folders.file("Maps"), documents + "/LinkOut", documents + "/Inside/../.."}) {
            p.selectFile(outside);
            EXPECT_FALSE(p.SelectionAllowed()) << outside.toStdString();
            p.accept();
            EXPECT_TRUE(p.isVisible()) << outside.toStdString();
        }
        // Typed into the name field rather than selected.
        auto* typed = p.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(typed, nullptr);
        // Text typed into the name field without a selection must be judged the same way,
        // disabling the accept button.
        typed->setText(Folders.file("Maps"));
        EXPECT_FALSE(p.SelectionAllowed());
        EXPECT_FALSE(p.AcceptButton()->isEnabled());
        p.accept();
        EXPECT_TRUE(p.isVisible());
        p.selectFile(documents + "/Inside");
        EXPECT_TRUE(p.SelectionAllowed());
        p.accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(canonical(browser.FolderPath()), canonical(documents + "/Inside"));
    // The link lives in the real documents folder, outside the temporary folder, so it is removed
    // by hand.
    QFile::remove(documents + "/LinkOut");
}

// --- The download-folder dialog ---------------------------------------------------------------------

struct TButtons {
    // The enabled state of the three buttons, plus whether the "folder does not exist" hint is
    // visible.
    bool Search, Ok, Cancel, Hint;
};
TButtons buttonsOf(const TFormDownloadDir& f) {
    return {f.ButtonSearch->isEnabled(), f.ButtonOk->isEnabled(), f.ButtonCancel->isEnabled(),
            f.LabelDirDoesNotExist->isVisible()};
}
// Compares field by field so a failure names the step (where) and the button that differs.
void expectButtons(const TFormDownloadDir& f, TButtons want, const char* where) {
    const TButtons got = buttonsOf(f);
    EXPECT_EQ(got.Search, want.Search) << where << " Search";
    EXPECT_EQ(got.Ok, want.Ok) << where << " OK";
    EXPECT_EQ(got.Cancel, want.Cancel) << where << " Cancel";
    EXPECT_EQ(got.Hint, want.Hint) << where << " hint";
}

TEST_F(FolderDialogs, MissingFolderShowsHintUntilThePickerChoosesOne) {
    TFormDownloadDir form;
    // The search directory keeps its trailing delimiter, as SearchDir shows after the picker
    // returns "Maps/".
    form.SetSearchDir(Folders.file("Gone/"));
    EXPECT_EQ(form.windowTitle(), form.Headline());
    // The form's script clicks Search, which opens the picker modally. The ShellBrowser script
    // below runs inside that click, and control returns to the next line afterwards.
    Runner.Expect("FormDownloadDir", [&](QDialog& d) {
        expectButtons(form, {true, false, true, true}, "missing");
        Click(d, "ButtonSearch");
        EXPECT_EQ(form.SearchDir(), Folders.file("Maps/"));
        expectButtons(form, {true, true, true, false}, "chosen");
        Click(d, "ButtonOk");
    });
    Runner.Expect("ShellBrowser", [&](QDialog& d) {
        // While the picker is open all three buttons are disabled but the hint stays shown. A
        // missing search folder opens the picker at the documents folder.
        expectButtons(form, {false, false, false, true}, "while picking");
        EXPECT_EQ(d.windowTitle(), form.Headline());
        EXPECT_EQ(canonical(picker(d).SelectedPath()), canonical(SpecialFolders::documents()));
        picker(d).selectFile(Folders.file("Maps"));
        d.accept();
    });
    // The test expects 1 for a dialog closed by OK and 2 for one closed by Cancel or Escape.
    EXPECT_EQ(RunModal(form), 1);
}

TEST_F(FolderDialogs, PresentFolderStartsThePickerThereAndACancelKeepsIt) {
    TFormDownloadDir form;
    form.SetSearchDir(Folders.file("Maps/"));
    Runner.Expect("FormDownloadDir", [&](QDialog& d) {
        expectButtons(form, {true, true, true, false}, "present");
        // Return on the focused Search button opens the picker, which starts at the present
        // folder. Rejecting it leaves the folder and the buttons as they were.
        PressKey(d, Qt::Key_Return, "ButtonSearch");
        EXPECT_EQ(form.SearchDir(), Folders.file("Maps/"));
        expectButtons(form, {true, true, true, false}, "after cancel");
        PressKey(d, Qt::Key_Escape);
    });
    Runner.Expect("ShellBrowser", [&](QDialog& d) {
        EXPECT_EQ(canonical(picker(d).SelectedPath()), canonical(Folders.file("Maps")));
        EXPECT_EQ(canonical(picker(d).directory().path()), canonical(Folders.file("Maps")));
        d.reject();
    });
    EXPECT_EQ(RunModal(form), 2);
}

// Typing is not looked at until OK: then anything but an existing absolute folder keeps the dialog
// open with the hint shown and OK disabled.
TEST_F(FolderDialogs, OkOnATypedTextThatIsNoFolderKeepsTheDialogOpen) {
    const QString current = QDir::currentPath();
    // The working directory is the temporary folder, so the relative text "Maps" names an existing
    // folder and is still refused for not being absolute. It is restored afterwards.
    QDir::setCurrent(Folders.path());
    // A missing folder, a relative path, a plain file and an empty text.
    for (const QString& typed : {Folders.file("Missing/"), QString("Maps"), Folders.file("plain.txt"), QString()}) {
        TFormDownloadDir form;
        form.SetSearchDir(Folders.file("Maps/"));
        Runner.Expect("FormDownloadDir", [&](QDialog& d) {
            form.EditDir->clear();
            QTest::keyClicks(form.EditDir, typed);
            // Typing alone does not re-evaluate the text, so OK stays enabled from the present
            // start folder until Return asks for it.
            EXPECT_TRUE(form.ButtonOk->isEnabled()) << "typing does not re-evaluate";
            PressKey(d, Qt::Key_Return, "EditDir");
            EXPECT_TRUE(d.isVisible()) << typed.toStdString();
            expectButtons(form, {true, false, true, true}, qPrintable(typed));
            Click(d, "ButtonCancel");
        });
        EXPECT_EQ(RunModal(form), 2);
    }
    QDir::setCurrent(current);

    // A folder typed over a missing one: OK stays disabled until the picker has been round.
    TFormDownloadDir form;
    form.SetSearchDir(Folders.file("Gone/"));
    Runner.Expect("FormDownloadDir", [&](QDialog& d) {
        // The start folder is missing, so OK begins disabled and Return on the typed existing
        // folder is ignored. Only after a trip through the picker, even a rejected one, does OK
        // accept it.
        form.EditDir->setText(Folders.file("Maps/"));
        PressKey(d, Qt::Key_Return, "EditDir");
        EXPECT_TRUE(d.isVisible());
        Click(d, "ButtonSearch");
        EXPECT_EQ(form.SearchDir(), Folders.file("Maps/"));
        PressKey(d, Qt::Key_Enter, "EditDir");
    });
    Runner.Expect("ShellBrowser", [](QDialog& d) { d.reject(); });
    EXPECT_EQ(RunModal(form), 1);
}

// --- The program-update offer ----------------------------------------------------------------------

class UpdateOffer : public FolderDialogs {
protected:
    void SetUp() override {
        FolderDialogs::SetUp();
        // A fixed US English locale, so the size column formats with a period as its decimal mark.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        FolderDialogs::TearDown();
    }
    std::unique_ptr<TSoftwareUpdate> update(const QString& Notes) {
        // The name is escaped in XML, so its English text is the literal "<b>7</b>". The notes sit
        // in CDATA, so any markup reaches the program unescaped. Only the name has a German text.
        QString xml = "<software-update><name><text lang=\"en\">Trekora &lt;b&gt;7&lt;/b&gt;</text>"
                      "<text lang=\"de\">Trekora DE</text></name><versioninfo><text lang=\"en\"><![CDATA[" +
                      Notes +
                      "]]></text></versioninfo><version>7.1.0</version><download-size>12949914"
                      "</download-size></software-update>";
        const QString file = Folders.write("update.xml", xml.toUtf8());
        TXMLHelper helper;
        // Load must succeed with "/software-update" as the root path before LoadFromXML reads from
        // helper.RootNode().
        EXPECT_TRUE(helper.Load(file, "/software-update"));
        auto result = std::make_unique<TSoftwareUpdate>(TFCParameter::Instance(), TInternetServices{});
        result->LoadFromXML(helper, helper.RootNode());
        return result;
    }
};

TEST_F(UpdateOffer, OneRowWithNameVersionAndSizeInTheInterfaceLanguage) {
    const auto offered = update("plain notes");
    TFormSoftwareUpdateDlg form;
    form.InitSoftwareUpdateData(*offered);
    const QAbstractItemModel* rows = form.GridSoftwareUpdate->model();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_TRUE(form.GridSoftwareUpdate->isColumnHidden(TFormSoftwareUpdateDlg::GridSoftwareUpdateColumnPointer));
    EXPECT_EQ(form.SoftwareUpdate(), offered.get());
    EXPECT_EQ(rows->index(0, TFormSoftwareUpdateDlg::cxGridSoftwareUpdateColumnName).data().toString(),
              "Trekora <b>7</b>");
    EXPECT_EQ(rows->index(0, TFormSoftwareUpdateDlg::cxGridSoftwareUpdateColumnVersion).data().toString(), "7.1.0");
    // 12949914 / (1024 × 1024) ≈ 12.35, so the expected text is binary megabytes with two
    // decimals.
    EXPECT_EQ(rows->index(0, TFormSoftwareUpdateDlg::cxGridSoftwareUpdateColumnSize).data().toString(), "12.35 MB");
    EXPECT_EQ(rows->headerData(TFormSoftwareUpdateDlg::cxGridSoftwareUpdateColumnVersion, Qt::Horizontal).toString(),
              "Version");

    // Re-initialising the same form after a language switch must replace the row, not add a second
    // one.
    TLanguage::Instance()->SetLanguageID("DE");
    form.InitSoftwareUpdateData(*offered);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, TFormSoftwareUpdateDlg::cxGridSoftwareUpdateColumnName).data().toString(), "Trekora DE");
    // With no German version info the notes area stays empty rather than falling back to English.
    EXPECT_TRUE(form.VersionInfo->toPlainText().isEmpty()) << "no German notes";
}

// Notes come from the server: RTF through the program's reader, anything else as literal text.
TEST_F(UpdateOffer, NotesAreShownAsDataNeverAsMarkup) {
    TLanguage::Instance()->SetLanguageID("EN");
    const struct {
        QString Notes;
        QString Shown;
    } cases[] = {
        {"<img src=x> <a href=\"http://x\">y</a>", "<img src=x> <a href=\"http://x\">y</a>"},
        {"{\\rtf1 {\\b New:} maps{\\pict\\pngblip 89504e47}\\par "
         "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt more}}}",
         "New: maps\nmore"},
    };
    for (const auto& c : cases) {
        const auto offered = update(c.Notes);
        TFormSoftwareUpdateDlg form;
        form.InitSoftwareUpdateData(*offered);
        EXPECT_EQ(form.VersionInfo->toPlainText(), c.Shown);
        // The rich-text form is checked too, so no image or anchor element was created even if the
        // plain text looks right.
        const QString html = form.VersionInfo->toHtml();
        EXPECT_FALSE(html.contains("<img")) << html.toStdString();
        EXPECT_FALSE(html.contains("<a ")) << html.toStdString();
    }
}

TEST_F(UpdateOffer, EnterPressesOnlyTheFocusedButton) {
    const auto offered = update("notes");
    const struct {
        Qt::Key Key;
        const char* Focus;
        int Result; // 0: stays open
    } cases[] = {{Qt::Key_Return, "VersionInfo", 0},
                 {Qt::Key_Return, "ButtonInstall", 1},
                 {Qt::Key_Enter, "ButtonCancel", 2},
                 {Qt::Key_Escape, "ButtonInstall", 2}};
    for (const auto& c : cases) {
        TFormSoftwareUpdateDlg form;
        form.InitSoftwareUpdateData(*offered);
        bool open = false;
        Runner.Expect("FormSoftwareUpdateDlg", [&](QDialog& d) {
            PressKey(d, c.Key, c.Focus);
            // If the key left the dialog open, the script closes it with 0 so RunModal returns and
            // the case can be checked.
            open = d.isVisible();
            if (open)
                d.done(0);
        });
        EXPECT_EQ(RunModal(form), c.Result) << c.Focus;
        EXPECT_EQ(open, c.Result == 0) << c.Focus;
    }
}

// --- Languages --------------------------------------------------------------------------------------

TEST(FolderDialogLanguages, EveryTextIsThereAndFits) {
    for (const char* code : ProgramLanguages) {
        LoadProgramLanguage(code);
        TFormDownloadDir download;
        TFormSoftwareUpdateDlg update;
        for (QDialog* form : std::initializer_list<QDialog*>{&download, &update}) {
            const std::string where = std::string(code) + " " + form->objectName().toStdString();
            // Shown, so the layouts give each button its real width before it is compared with its
            // size hint.
            form->show();
            EXPECT_FALSE(form->windowTitle().isEmpty()) << where;
            ExpectNoBlankTexts(*form, where);
            for (const QPushButton* button : form->findChildren<QPushButton*>())
                EXPECT_LE(button->sizeHint().width(), button->width())
                    << where << " " << button->objectName().toStdString() << " clips its text";
        }
        // A null parent and no options, only to read the translated accept and look-in captions.
        TFolderPickerDialog picker(nullptr, {});
        EXPECT_EQ(picker.labelText(QFileDialog::Accept),
                  TLanguage::Instance()->GetStrRes("String_Folder_Picker_Choose"))
            << code;
        EXPECT_EQ(picker.labelText(QFileDialog::LookIn),
                  TLanguage::Instance()->GetStrRes("String_Folder_Picker_Look_In"))
            << code;
    }
    // This TEST has no fixture, so it deletes the singleton itself.
    delete TLanguage::Instance();
}

} // namespace
