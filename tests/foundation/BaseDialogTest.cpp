/*
 * Tests the base dialog TFormBaseDlg: the fixed size and layout of its heading, client and status
 * panels, its colours and fonts, component names that double as language keys, a caption that
 * follows the heading, which modal results Execute counts as success, and a key preview that sees
 * Return before any child. The probe descendants are built in the order the program's dialogs use:
 * object name, child components, texts, then FormCreate. Modal runs go through a
 * TScriptedModalRunner, which is given the dialog's object name and an action that ends the
 * dialog.
 */
#include "foundation/ULanguage.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A descendant built the way every program dialog is: name, components, texts, then FormCreate.
class TFormProbe : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormProbe(const QString& heading) {
        setObjectName(QStringLiteral("FormProbe"));
        // The heading must be set before FormCreate, because the caption test expects the window
        // title to equal it straight after construction.
        cxLabelHeading->setText(heading); // what the translation puts there
        FormCreate();
    }
    // Raised by the FormShow and FormClose overrides; the Execute test expects exactly one of each
    // per modal run, however the run ended.
    int Shows = 0;
    int Closes = 0;

protected:
    void FormShow() override { ++Shows; }
    void FormClose() override { ++Closes; }
};

// A descendant that takes its texts from the language table.
class TFormTranslated : public TFormBaseDlg {
    Q_OBJECT
public:
    TFormTranslated() {
        setObjectName(QStringLiteral("FormTranslated"));
        PanelHeading->show();
        ButtonOK = new QPushButton(PanelStatus);
        ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
        // Texts are looked up by form name and component name, as in FormTranslated_ButtonOK, so
        // both object names and the button must exist before this call.
        TranslateComponent(this);
        FormCreate();
    }
    QPushButton* ButtonOK;
};

// Records the keys its preview sees and handles Return itself.
class TFormKeys : public TFormBaseDlg {
    Q_OBJECT
public:
    TFormKeys() {
        setObjectName(QStringLiteral("FormKeys"));
        ButtonOK = new QPushButton(PanelStatus);
        ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
        // Result 1 is the one result besides accept that Execute reports as true.
        connect(ButtonOK, &QPushButton::clicked, this, [this] { done(1); });
        EditName = new QLineEdit(PanelClient);
        EditName->setObjectName(QStringLiteral("EditName"));
        FormCreate();
    }
    QPushButton* ButtonOK;
    QLineEdit* EditName;
    QList<int> Seen;

protected:
    // Returning true after clicking ButtonOK consumes Return, so the line edit never gets it;
    // every other key returns false and goes on to the focused child.
    bool KeyPreview(int Key) override {
        Seen << Key;
        if (Key != Qt::Key_Return)
            return false;
        ButtonOK->click();
        return true;
    }
};

// The runner is a local that lives across Execute, so the scripted end runs during this modal call
// and the call's boolean becomes the helper's answer.
bool executeAndEnd(TFormBaseDlg& dialog, const std::function<void(TFormBaseDlg&)>& end) {
    TScriptedModalRunner runner;
    runner.Expect(dialog.objectName(), [&](QDialog&) { end(dialog); });
    return dialog.Execute();
}

} // namespace

TEST(BaseDialog, PanelsFillTheFixedClientAreaTopToBottom) {
    // The owner sits at the top-left, so a centred dialog well away from it shows that centring
    // uses the screen.
    QWidget owner; // dialogs centre on the screen, not on their owner
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    TFormBaseDlg dialog(&owner);
    dialog.show();
    // 510 by 321 is the fixed outer size; its minimum and maximum are equal, so it cannot be
    // resized.
    EXPECT_EQ(dialog.size(), QSize(510, 321));
    EXPECT_LE((dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center()).manhattanLength(), 2)
        << "centred on the screen";
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a dialog border does not resize";
    EXPECT_FALSE(dialog.PanelHeading->isVisible());
    // With the heading hidden, the client fills 321 - 40 = 281 pixels above the 40-pixel status
    // panel.
    EXPECT_EQ(dialog.PanelClient->geometry(), QRect(0, 0, 510, 281));
    EXPECT_EQ(dialog.PanelStatus->geometry(), QRect(0, 281, 510, 40));

    dialog.PanelHeading->show();
    dialog.SetHeadline(QStringLiteral("Sicherung"));
    // The layout applies a posted layout request, so it is flushed before geometry is checked
    // after the heading panel is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(dialog.PanelHeading->geometry(), QRect(0, 0, 510, 57));
    // The 57-pixel heading takes its height from the client: 281 - 57 = 224, and the status panel
    // stays at y 281.
    EXPECT_EQ(dialog.PanelClient->geometry(), QRect(0, 57, 510, 224));
    EXPECT_EQ(dialog.cxLabelHeading->pos(), QPoint(15, 27));
    EXPECT_GE(dialog.cxLabelHeading->width(), dialog.cxLabelHeading->sizeHint().width()) << "heading not clipped";

    for (const QWidget* panel : {static_cast<QWidget*>(dialog.PanelHeading), static_cast<QWidget*>(dialog.PanelClient),
                                 static_cast<QWidget*>(dialog.PanelStatus)})
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::white)) << panel->objectName().toStdString();
    EXPECT_EQ(dialog.palette().color(QPalette::WindowText), QColor(0, 36, 96));
    EXPECT_EQ(dialog.cxLabelHeading->palette().color(QPalette::WindowText), QColor(19, 19, 19));
    EXPECT_TRUE(dialog.cxLabelHeading->font().bold());
    EXPECT_EQ(dialog.cxLabelHeading->font().pointSize(), 12);
    // A button added after construction takes the dialog's bold 8-point font, unlike the 12-point
    // heading label.
    auto* button = new QPushButton(dialog.PanelStatus);
    EXPECT_TRUE(button->font().bold()) << "components take the dialog's font";
    EXPECT_EQ(button->font().pointSize(), 8);
}

TEST(BaseDialog, ComponentNamesAreTheLanguageKeyNames) {
    const TFormBaseDlg dialog;
    // These object names are the suffixes of the language keys, so renaming a panel would break
    // its translation.
    for (const char* name : {"PanelHeading", "cxLabelHeading", "PanelClient", "PanelStatus"})
        EXPECT_NE(dialog.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(dialog.cxLabelHeading->parentWidget(), dialog.PanelHeading);
}

TEST(BaseDialog, CaptionIsTheHeadingAfterCreationAndFollowsHeadline) {
    TFormProbe dialog(QStringLiteral("Karten installieren"));
    EXPECT_EQ(dialog.windowTitle(), "Karten installieren");
    EXPECT_EQ(dialog.Headline(), "Karten installieren");

    dialog.SetHeadline(QStringLiteral("Install maps"));
    EXPECT_EQ(dialog.windowTitle(), "Install maps");
    EXPECT_EQ(dialog.cxLabelHeading->text(), "Install maps");
}

TEST(BaseDialog, CaptionIsTheTranslatedHeadingNotTheFormKey) {
    const TempFolder dir;
    // Deleting the singleton makes the next Instance() build a fresh table from this file; each
    // line is a key, a tab and the text.
    delete TLanguage::Instance();
    TLanguage::Instance()->Init(dir.write("de.res", "FormTranslated\tFormular\n"
                                                    "FormTranslated_cxLabelHeading\tKarten l\xC3\xB6schen\n"
                                                    "FormTranslated_ButtonOK\tOK\n"));
    {
        const TFormTranslated dialog;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Karten l\xC3\xB6schen"));
        EXPECT_EQ(dialog.Headline(), dialog.windowTitle());
        EXPECT_EQ(dialog.ButtonOK->text(), "OK") << "components inside the panels keep the form's prefix";
    }
    delete TLanguage::Instance();
    // This table has no heading entry, so the caption stays empty rather than falling back to the
    // form's own text.
    TLanguage::Instance()->Init(dir.write("fr.res", "FormTranslated\tFormulaire\n"));
    {
        const TFormTranslated dialog;
        EXPECT_EQ(dialog.windowTitle(), "") << "no heading text, no caption";
    }
    delete TLanguage::Instance();
}

// Of the eight ways to end, only accept and done(1) give true; Escape, the close box, 2, 6 and 7
// all give false.
TEST(BaseDialog, ExecuteIsTrueOnlyForTheModalResultOk) {
    const struct {
        const char* how;
        std::function<void(TFormBaseDlg&)> end;
        bool expected;
    } cases[] = {
        {"accept", [](TFormBaseDlg& d) { d.accept(); }, true},
        {"OK (1)", [](TFormBaseDlg& d) { d.done(1); }, true},
        {"reject", [](TFormBaseDlg& d) { d.reject(); }, false},
        {"Escape", [](TFormBaseDlg& d) { ModalScript::PressKey(d, Qt::Key_Escape); }, false},
        {"close box", [](TFormBaseDlg& d) { d.close(); }, false},
        {"Cancel (2)", [](TFormBaseDlg& d) { d.done(2); }, false},
        {"Yes (6)", [](TFormBaseDlg& d) { d.done(6); }, false},
        {"No (7)", [](TFormBaseDlg& d) { d.done(7); }, false},
    };
    for (const auto& c : cases) {
        // A new dialog for each case keeps the show and close counts at one per run.
        TFormProbe dialog(QStringLiteral("x"));
        EXPECT_EQ(executeAndEnd(dialog, c.end), c.expected) << c.how;
        EXPECT_EQ(dialog.Shows, 1) << c.how;
        EXPECT_EQ(dialog.Closes, 1) << c.how;
        EXPECT_FALSE(dialog.isVisible()) << c.how;
    }
}

TEST(BaseDialog, CloseBoxAndEscapeAnswerCancel) {
    // Close box, reject and Escape pressed on ButtonOK all end the run with raw result 2, which
    // RunModal returns.
    for (const auto& end :
         {std::function<void(QDialog&)>(ModalScript::CloseBox),
          std::function<void(QDialog&)>([](QDialog& d) { d.reject(); }), std::function<void(QDialog&)>([](QDialog& d) {
              ModalScript::PressKey(d, Qt::Key_Escape, QStringLiteral("ButtonOK"));
          })}) {
        TFormKeys dialog;
        TScriptedModalRunner runner;
        runner.Expect("FormKeys", end);
        EXPECT_EQ(RunModal(dialog), 2);
    }
}

TEST(BaseDialog, ThePreviewSeesEnterBeforeAnyChild) {
    TFormKeys dialog;
    QString typed;
    QObject::connect(dialog.EditName, &QLineEdit::returnPressed, [&] { typed = "edit took Return"; });
    TScriptedModalRunner runner;
    runner.Expect("FormKeys", [&](QDialog& d) {
        // A letter typed into the edit must not reach the preview; the edit's text "a" afterwards
        // proves it went through.
        ModalScript::PressKey(d, Qt::Key_A, QStringLiteral("EditName"));
        EXPECT_TRUE(dialog.Seen.isEmpty()) << "other keys are not previewed";
        // The button is neither default nor auto-default, so Return cannot be taken by a default
        // button before the preview.
        EXPECT_FALSE(dialog.ButtonOK->autoDefault());
        EXPECT_FALSE(dialog.ButtonOK->isDefault());
        ModalScript::PressKey(d, Qt::Key_Return, QStringLiteral("EditName"));
    });
    // Return reaches the preview, which clicks ButtonOK, giving done(1) and a true Execute; the
    // empty string proves returnPressed never fired.
    EXPECT_TRUE(dialog.Execute());
    ASSERT_FALSE(dialog.Seen.isEmpty());
    EXPECT_EQ(dialog.Seen.first(), Qt::Key_Return);
    EXPECT_TRUE(typed.isEmpty()) << typed.toStdString();
    EXPECT_EQ(dialog.EditName->text(), "a");
}

TEST(BaseDialog, EnterPicksNoButtonWhenThePreviewLeavesIt) {
    TFormProbe dialog(QStringLiteral("x"));
    auto* button = new QPushButton(dialog.PanelStatus);
    button->setObjectName(QStringLiteral("ButtonOK"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    TScriptedModalRunner runner;
    // TFormProbe does not override KeyPreview, so Return and Enter on the focused button click
    // nothing and the dialog stays open until done(7).
    runner.Expect("FormProbe", [](QDialog& d) {
        ModalScript::PressKey(d, Qt::Key_Return, QStringLiteral("ButtonOK"));
        ModalScript::PressKey(d, Qt::Key_Enter, QStringLiteral("ButtonOK"));
        EXPECT_TRUE(d.isVisible());
        d.done(7);
    });
    EXPECT_EQ(RunModal(dialog), 7);
    EXPECT_EQ(clicks, 0) << "a focused button is no default button";
}

TEST(BaseDialog, HeadingIsPlainText) {
    // Markup in the heading must show as literal characters, not as bold text.
    TFormProbe dialog(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(dialog.cxLabelHeading->textFormat(), Qt::PlainText);
}

#include "BaseDialogTest.moc"
