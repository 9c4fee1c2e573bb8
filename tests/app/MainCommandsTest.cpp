// The main window's commands that open something outside the catalogue views: the web pages per
// language, ShowURL's check, the about box's catalogue version, the help file and the
// theft-protection dialog.
#include "MainPresenterFixture.h"

#include "app/main/UMainCommands.h"
#include "foundation/UFormatText.h"
#include "foundation/UInternetInterface.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FInfo.h"
#include "ui/dialogs/FTheftProtDlg.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QUrl>

namespace {

// The main window as the owner of dialogs.
class TOwningWindowFactory : public TFakeWindowFactory {
public:
    // Casts away const because the override is const. Dialogs parented to this window become
    // children of Owner, which the theft-protection test inspects.
    QWidget* Window() const override { return const_cast<QWidget*>(&Owner); }
    QWidget Owner;
};

} // namespace

// SetUp replaces URLOpener with a recorder. It logs each URL and whether an override cursor was
// set at that moment, and it returns OpenerAnswer, so a test can make opening fail.
class MainCommandsTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        // Clears the first-start flag on the shared parameter singleton before any presenter is
        // made.
        TFCParameter::Instance().SetFirstStart(false);
        URLOpener = [this](const QUrl& Url) {
            Opened << Url;
            OpenedUnderWaitCursor << (QGuiApplication::overrideCursor() != nullptr);
            return OpenerAnswer;
        };
    }
    void TearDown() override {
        // The modal runner and the language are process-wide, so both are reset here to keep them
        // from carrying over into the next test.
        SetModalRunner(nullptr);
        TLanguage::Instance()->SetLanguageID(QStringLiteral("EN"));
        MainPresenterTest::TearDown();
    }
    // Builds a fresh presenter each call. With no ProgramPath it uses "trekora" inside the
    // temporary Program folder, and the help commands derive the help file's path from that.
    TMainPresenter& make(const QString& ProgramPath = {}) {
        TMainPresenterEnvironment env = environment();
        env.ProgramPath = ProgramPath.isEmpty() ? Program.path() + "/trekora" : ProgramPath;
        Presenter = TMainPresenter::Create(std::move(env), {});
        return *Presenter;
    }
    // The dialogs shown modally, answered with Cancel; Inspect sees each while it is open.
    void scriptDialogs(std::function<void(QDialog&)> Inspect) {
        SetModalRunner([this, Inspect](QDialog& Dialog) {
            ++ModalDialogs;
            Inspect(Dialog);
            return 2;
        });
    }

    QList<QUrl> Opened;
    QList<bool> OpenedUnderWaitCursor;
    bool OpenerAnswer = true;
    int ModalDialogs = 0;
};

// Only DE gets the German manual file. DE and NL have their own tour pages, while FR and IT get
// the EN page. Lower-case "de" behaves as DE. Support and shop addresses are the same for every
// language here.
TEST_F(MainCommandsTest, WebPagesFollowTheLanguageCode) {
    struct TCase {
        const char* Code;
        const char* Manual;
        const char* Tour;
    };
    const TCase cases[] = {{"DE", "Velonix2_Handbuch.pdf", "/de/meta/tourenportal.html"},
                           {"EN", "Velonix2_Manual.pdf", "/en/meta/tour-portal.html"},
                           {"FR", "Velonix2_Manual.pdf", "/en/meta/tour-portal.html"},
                           {"NL", "Velonix2_Manual.pdf", "/nl/meta/tour-portal.html"},
                           {"IT", "Velonix2_Manual.pdf", "/en/meta/tour-portal.html"},
                           {"de", "Velonix2_Handbuch.pdf", "/de/meta/tourenportal.html"}};
    TMainPresenter& presenter = make();
    const QString manuals = QStringLiteral("https://manuals.trekora-partner.invalid/fileadmin/user_upload/Produkte/"
                                           "Navigation/handbuecher/");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        TLanguage::Instance()->SetLanguageID(QString::fromLatin1(c.Code));
        // Cleared for each language so that indices 0 to 3 refer to this pass's four commands in
        // call order.
        Opened.clear();
        presenter.ShowSoftwareManuals();
        presenter.ShowSupport();
        presenter.ShowTourPortal();
        presenter.ShowMirtShop();
        ASSERT_EQ(Opened.size(), 4);
        EXPECT_EQ(Opened[0].toString(), manuals + c.Manual);
        EXPECT_EQ(Opened[1].toString(), "http://www.support.trekora.invalid");
        EXPECT_EQ(Opened[2].toString(), QStringLiteral("http://www.trekora.invalid") + c.Tour);
        EXPECT_EQ(Opened[3].host(), "shop.trekora.invalid");
        EXPECT_EQ(Opened[3].query(QUrl::FullyDecoded), "campaign=trekora.invalid_DE/Meta_Shop");
    }
}

TEST_F(MainCommandsTest, ShowURLOpensOnlyValidWebAddresses) {
    struct TCase {
        const char* URL;
        const char* Opened; // nullptr: nothing reaches the desktop
    };
    const TCase cases[] = {{"http://shop.x/item 1", nullptr},
                           {"", nullptr},
                           {" www.x", nullptr},
                           {"ftp://x", nullptr},
                           {"file:///etc/passwd", nullptr},
                           {"/etc/passwd", nullptr},
                           {"www.x", "http://www.x"},
                           {"https://shop.x/a?b=c", "https://shop.x/a?b=c"}};
    TLanguage::Instance()->SetLanguageID(QStringLiteral("EN"));
    TMainPresenter& presenter = make();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.URL);
        Opened.clear();
        Dialogs->Shown.clear();
        presenter.ShowURL(QString::fromLatin1(c.URL));
        if (c.Opened) {
            ASSERT_EQ(Opened.size(), 1);
            EXPECT_EQ(Opened[0].toString(), c.Opened);
            EXPECT_TRUE(Dialogs->Shown.empty());
        } else if (*c.URL == '\0') {
            EXPECT_TRUE(Opened.isEmpty());
            EXPECT_TRUE(Dialogs->Shown.empty()) << "a cell without an address offers nothing";
        } else {
            // Dropped without a word, the click would seem to do nothing: the user learns why.
            EXPECT_TRUE(Opened.isEmpty());
            ASSERT_EQ(Dialogs->Shown.size(), 1u);
            EXPECT_EQ(Dialogs->Shown[0].Title, "Could not open");
            EXPECT_EQ(Dialogs->Shown[0].Text,
                      FormatText(Text("String_Not_Opened_Not_Web_Text"), {QString::fromLatin1(c.URL)}));
            // The refusal text names the prefixes that are accepted, so the user can correct the
            // address.
            EXPECT_TRUE(Dialogs->Shown[0].Text.contains("http://, https:// or www."));
        }
    }
}

// Where nothing opens an address (no browser is set up), the command does not end silently: the
// user is told, and the address is named so that it can be opened some other way.
TEST_F(MainCommandsTest, AnAddressNothingOpensIsNamedToTheUser) {
    TLanguage::Instance()->SetLanguageID(QStringLiteral("EN"));
    TMainPresenter& presenter = make();
    // The recorder now reports failure, so each command still tries once and then shows the
    // not-opened message naming the address.
    OpenerAnswer = false;
    const struct {
        const char* Name;
        std::function<void()> Command;
        QString Address;
    } cases[] = {
        {"support", [&] { presenter.ShowSupport(); }, WebPageURL(TWebPage::Support, "EN")},
        {"manuals", [&] { presenter.ShowSoftwareManuals(); }, WebPageURL(TWebPage::SoftwareManuals, "EN")},
        {"tour portal", [&] { presenter.ShowTourPortal(); }, WebPageURL(TWebPage::TourPortal, "EN")},
        {"shop", [&] { presenter.ShowMirtShop(); }, WebPageURL(TWebPage::MirtShop, "EN")},
        {"a shop cell's address", [&] { presenter.ShowURL("https://shop.x/a?b=c"); }, "https://shop.x/a?b=c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Opened.clear();
        Dialogs->Shown.clear();
        c.Command();
        EXPECT_EQ(Opened.size(), 1);
        ASSERT_EQ(Dialogs->Shown.size(), 1u);
        EXPECT_EQ(Dialogs->Shown[0].Title, Text("String_Not_Opened_Heading"));
        EXPECT_EQ(Dialogs->Shown[0].Text, FormatText(Text("String_Not_Opened_Text"), {c.Address}));
    }
}

// The about box is shown with no parent. Its catalogue label is "String_Catalog_Version", a space,
// and the catalogue's date in the system locale's short format.
TEST_F(MainCommandsTest, AboutBoxShowsTheCatalogueDateOnlyWhenThereIsOne) {
    TMainPresenter& presenter = make();
    ASSERT_NE(context().FCatalogController, nullptr);
    QString shown;
    scriptDialogs([&](QDialog& Dialog) {
        auto* info = qobject_cast<TFormInfo*>(&Dialog);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->parent(), nullptr) << "the about box has no owner";
        shown = info->LabelCatalogVersion->text();
    });
    presenter.ShowAboutBox();
    ASSERT_EQ(ModalDialogs, 1);
    EXPECT_EQ(shown, Text("String_Catalog_Version") + " " +
                         QLocale::system().toString(QDate(2024, 3, 15), QLocale::ShortFormat));

    // Time stamp 0: a catalogue without one.
    WriteCatalog(Download,
                 ControllerCatalog("").replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>"));
    // The presenter is dropped and made again so that a new catalogue controller reads the
    // rewritten catalogue.
    Presenter.reset();
    make();
    ASSERT_NE(context().FCatalogController, nullptr);
    ASSERT_EQ(context().FCatalogController->GetCatalogTimeStamp(), 0);
    Presenter->ShowAboutBox();
    ASSERT_EQ(ModalDialogs, 2);
    // With time stamp 0 the label is empty, not the prefix alone. ModalDialogs of 2 shows that the
    // inspector ran again and overwrote shown.
    EXPECT_EQ(shown, "");
}

// With ProgramPath ".../trekora" and language DE, the file looked for is ".../trekoraDE.chm". An
// empty file is enough. Opening happens under an override cursor, and no override cursor remains
// afterwards.
TEST_F(MainCommandsTest, HelpFileOfTheStoredLanguageOpensLocallyUnderTheHourglass) {
    TLanguage::Instance()->SetLanguageID(QStringLiteral("DE"));
    const QString help = Program.path() + "/trekoraDE.chm";
    {
        QFile file(help);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    make(Program.path() + "/trekora").ShowApplicationHelp();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(help));
    EXPECT_TRUE(OpenedUnderWaitCursor[0]);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Dialogs->Shown.empty());
}

// The help file is there, but nothing on this computer opens it: the user is told that, not that
// it is missing, with the file named.
TEST_F(MainCommandsTest, AHelpFileNothingOpensIsNamedAsNotOpened) {
    TLanguage::Instance()->SetLanguageID(QStringLiteral("EN"));
    const QString help = Program.path() + "/trekoraEN.chm";
    {
        QFile file(help);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The file exists but opening fails, so the message says it could not be opened and does not
    // say that it is missing.
    OpenerAnswer = false;
    make(Program.path() + "/trekora").ShowApplicationHelp();
    EXPECT_EQ(Opened.size(), 1);
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    EXPECT_EQ(Dialogs->Shown[0].Title, "Help not available");
    EXPECT_EQ(Dialogs->Shown[0].Text, FormatText(Text("String_Help_File_Not_Opened_Text"), {help}));
    EXPECT_TRUE(Dialogs->Shown[0].Text.startsWith("The help file is in the program folder, but no program"));
    EXPECT_TRUE(Dialogs->Shown[0].Text.contains(help)) << "the file is named";
}

// With ProgramPath ".../trekora.bin" and language NL, the file expected is ".../trekoraNL.chm". A
// DE help file and a folder named "trekora.binNL.chm" do not satisfy it.
TEST_F(MainCommandsTest, MissingHelpFileIsReportedWithTheNormalCursorBack) {
    TLanguage::Instance()->SetLanguageID(QStringLiteral("NL"));
    // Another language's file and a folder of the help file's name do not count.
    QFile other(Program.path() + "/trekoraDE.chm");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_TRUE(QDir(Program.path()).mkdir("trekora.binNL.chm"));
    QList<bool> cursorWhileShown;
    // Records the cursor each time a message is shown. Expecting exactly {false} means one
    // message, shown with the normal cursor.
    Dialogs->OnShow = [&] { cursorWhileShown << (QGuiApplication::overrideCursor() != nullptr); };

    make(Program.path() + "/trekora.bin").ShowApplicationHelp();
    EXPECT_TRUE(Opened.isEmpty());
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    EXPECT_EQ(Dialogs->Shown[0].Title, Text("String_Help_File_Missing_Heading"));
    EXPECT_EQ(Dialogs->Shown[0].Text,
              FormatText(Text("String_Help_File_Missing_Text"), {Program.path() + "/trekoraNL.chm"}));
    EXPECT_TRUE(Dialogs->Shown[0].Text.contains(Program.path() + "/trekoraNL.chm")) << "the file is named";
    EXPECT_EQ(cursorWhileShown, QList<bool>{false});
}

TEST_F(MainCommandsTest, TheftProtectionDialogIsOwnedByTheMainWindowAndFreed) {
    auto window = std::make_shared<TOwningWindowFactory>();
    // The window factory is set before make so that the presenter takes Owner as the dialogs'
    // parent.
    Window = window;
    TMainPresenter& presenter = make();
    QPointer<QDialog> seen;
    scriptDialogs([&](QDialog& Dialog) {
        EXPECT_NE(qobject_cast<TFormTheftProtDlg*>(&Dialog), nullptr);
        EXPECT_EQ(Dialog.parentWidget(), &window->Owner);
        seen = &Dialog;
    });
    presenter.ShowTheftProtectionSettings();
    EXPECT_EQ(ModalDialogs, 1);
    // The QPointer is null once the dialog object has been deleted after its modal run returned.
    EXPECT_TRUE(seen.isNull()) << "freed after closing";
    EXPECT_TRUE(window->Owner.findChildren<QDialog*>().isEmpty());
}

// After ExitView(true) none of the commands opens an address, runs a modal dialog or shows a
// message.
TEST_F(MainCommandsTest, CommandsDoNothingAfterExit) {
    TMainPresenter& presenter = make();
    scriptDialogs([](QDialog&) {});
    presenter.ExitView(true);
    presenter.ShowURL(QStringLiteral("https://x"));
    presenter.ShowSupport();
    presenter.ShowAboutBox();
    presenter.ShowApplicationHelp();
    presenter.ShowTheftProtectionSettings();
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(ModalDialogs, 0);
    EXPECT_TRUE(Dialogs->Shown.empty());
}
