// The six show routines: which answer every way of ending a dialog gives, captions, headings and the
// check box written back.
#include "DialogFixture.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FCallBackFormTripleButton.h"
#include "ui/dialogs/FCallbackFormLink.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {
using namespace ModalScript;

// One show routine under test: its name for failure messages, the object name of the form the
// runner waits for, and a call that shows it.
struct TRoutine {
    const char* Name;
    const char* Form;
    // The routine's answer: a Boolean as 0 or 1, the triple question's modal result, -1 for none.
    std::function<int(bool& Checked)> Show;
    const char* CheckBox; // the check box the routine shows, if any
    // The value the check-box flag holds when it is passed to the routine.
    bool StartsChecked;
};

// Tells which comparison applies to the routine's answer: a Boolean mapped to 0 or 1, the modal
// result itself, or none.
enum TAnswer { Bool, Result, None };

// Lets the Boolean routines share the int signature of TRoutine::Show.
int answerOf(bool value) {
    return value ? 1 : 0;
}

// Empty argument list. None of the bodies used with it has a placeholder.
const QList<TFormatArg> NoArgs;

const TRoutine YesNo{"ShowYesNoQuestion", "FormCallBack",
                     [](bool&) { return answerOf(ShowYesNoQuestion("H", "Body", NoArgs, "", "")); }, nullptr, false};
const TRoutine YesNoBox{
    "ShowYesNoQuestionWithCheckbox", "FormCallBack",
    [](bool& c) { return answerOf(ShowYesNoQuestionWithCheckbox("H", "Body", NoArgs, "Y", "N", "Box", c)); },
    "cxCheckbox", false};
const TRoutine Triple{"ShowTripleButtonQuestion", "FormCallbackTripleButton",
                      [](bool&) { return ShowTripleButtonQuestion("H", "Body", NoArgs, "", "", ""); }, nullptr, false};
// The consent question starts ticked and has an empty link target.
const TRoutine Consent{
    "ShowLinkedConsentQuestion", "FormLinkedCallback",
    [](bool& c) { return answerOf(ShowLinkedConsentQuestion("H", "Body", NoArgs, "Y", "N", "Box", c, "Link", "")); },
    "cxCheckbox", true};
// The message routines give no answer, so they return -1, and their cases use None, which skips
// the answer check.
const TRoutine Message{"ShowMessageDialog", "MessageForm",
                       [](bool&) {
                           ShowMessageDialog(nullptr, "H", "Body", NoArgs);
                           return -1;
                       },
                       nullptr, false};
// The message form names its box "cxCheckBox", unlike the question forms' "cxCheckbox"; the name
// has to match the form's child exactly.
const TRoutine MessageBox{"ShowMessageDialogWithCheckbox", "MessageForm",
                          [](bool& c) {
                              ShowMessageDialogWithCheckbox(nullptr, "H", "Body", NoArgs, "Box", c);
                              return -1;
                          },
                          "cxCheckBox", false};

// A named way of ending a dialog; the name appears in failure messages.
struct TAction {
    QString Name;
    std::function<void(QDialog&)> Do;
};

// The lambda captures the pointer, which stays valid because it points to a string literal.
TAction click(const char* name) {
    return {QString("click ") + name, [name](QDialog& d) { Click(d, name); }};
}
TAction enterOn(const char* name) {
    return {QString("Enter on ") + name, [name](QDialog& d) { PressKey(d, Qt::Key_Return, name); }};
}
// Qt::Key_Enter is the keypad key, as opposed to the Qt::Key_Return used by enterOn.
const TAction KeypadEnter{"keypad Enter on RichEditText",
                          [](QDialog& d) { PressKey(d, Qt::Key_Enter, QStringLiteral("RichEditText")); }};
const TAction Escape{"Escape", [](QDialog& d) { PressKey(d, Qt::Key_Escape, QStringLiteral("RichEditText")); }};
const TAction Close{"close box", CloseBox};

// The routine is held by reference to one of the namespace-scope constants above, which outlive
// every case.
struct TCase {
    const TRoutine& Routine;
    TAnswer Kind;
    TAction Action;
    int ModalResult;
};

// For every case the test scripts the form to tick its box if it has one, then end the way the
// action says. It checks the modal result the runner recorded, the routine's answer and the
// written-back flag. For example, YesNo ended by the close box records 2, and because only 6 maps
// to 1, the routine answers 0.
TEST_F(DialogTest, EveryWayOfEndingGivesItsAnswer) {
    const TCase cases[] = {
        {YesNo, Bool, click("btnYes"), 6},
        {YesNo, Bool, click("btnNo"), 7},
        {YesNo, Bool, enterOn("btnYes"), 6},
        {YesNo, Bool, enterOn("btnNo"), 7},
        {YesNo, Bool, enterOn("RichEditText"), 6},
        {YesNo, Bool, KeypadEnter, 6},
        {YesNo, Bool, Escape, 7},
        {YesNo, Bool, Close, 2},
        {YesNoBox, Bool, click("btnYes"), 6},
        {YesNoBox, Bool, click("btnNo"), 7},
        {YesNoBox, Bool, enterOn("btnNo"), 7},
        {YesNoBox, Bool, enterOn("cxCheckbox"), 6},
        {YesNoBox, Bool, enterOn("RichEditText"), 6},
        {YesNoBox, Bool, Escape, 7},
        {YesNoBox, Bool, Close, 2},
        {Triple, Result, click("btnYes"), 6},
        {Triple, Result, click("btnNo"), 7},
        {Triple, Result, click("ButtonCancel"), 2},
        {Triple, Result, enterOn("btnYes"), 6},
        {Triple, Result, enterOn("btnNo"), 7},
        {Triple, Result, enterOn("ButtonCancel"), 2},
        {Triple, Result, enterOn("RichEditText"), 2},
        {Triple, Result, Escape, 2},
        {Triple, Result, Close, 2},
        {Consent, Bool, click("btnYes"), 6},
        {Consent, Bool, click("btnNo"), 7},
        {Consent, Bool, enterOn("btnYes"), 6},
        {Consent, Bool, enterOn("btnNo"), 7},
        {Consent, Bool, enterOn("cxCheckbox"), 6},
        {Consent, Bool, enterOn("RichEditText"), 6},
        {Consent, Bool, Escape, 7},
        {Consent, Bool, Close, 2},
        {Message, None, click("cxButtonOK"), 1},
        {Message, None, enterOn("cxButtonOK"), 1},
        {Message, None, enterOn("RichEditText"), 1},
        {Message, None, Escape, 2},
        {Message, None, Close, 2},
        {MessageBox, None, click("cxButtonOK"), 1},
        {MessageBox, None, enterOn("cxCheckBox"), 1},
        {MessageBox, None, Escape, 2},
        {MessageBox, None, Close, 2},
    };
    for (const TCase& c : cases) {
        const std::string what = std::string(c.Routine.Name) + ", " + c.Action.Name.toStdString();
        bool checked = c.Routine.StartsChecked;
        // The script captures by reference. It runs inside the Show call below, while c and
        // checked are still alive.
        Runner.Expect(c.Routine.Form, [&](QDialog& d) {
            // The box ends ticked however the dialog is left (the consent's box starts ticked so
            // that Yes is enabled).
            if (c.Routine.CheckBox && !c.Routine.StartsChecked)
                Child<QCheckBox>(d, c.Routine.CheckBox)->setChecked(true);
            c.Action.Do(d);
        });
        const int answer = c.Routine.Show(checked);
        // ASSERT stops the test when nothing was recorded, since last() on an empty list may not
        // be called.
        ASSERT_FALSE(Runner.Results().isEmpty());
        EXPECT_EQ(Runner.Results().last(), c.ModalResult) << what;
        if (c.Kind == Bool) {
            // A Boolean answer is 1 only when the modal result is 6. Escape records 7, so the
            // answer is 0.
            EXPECT_EQ(answer, c.ModalResult == 6 ? 1 : 0) << what;
        } else if (c.Kind == Result) {
            EXPECT_EQ(answer, c.ModalResult) << what;
        }
        if (c.Routine.CheckBox) {
            EXPECT_TRUE(checked) << what;
        }
        // Shown and Results grow across all cases. The test expects them to stay the same size, so
        // every dialog shown was also ended with a result.
        EXPECT_EQ(Runner.Shown().size(), Runner.Results().size()) << what << ": no other dialog";
    }
}

// Collects the captions of the named buttons, in the order given.
QStringList buttonTexts(QDialog& d, const std::vector<const char*>& names) {
    QStringList texts;
    for (const char* name : names)
        texts << Child<QPushButton>(d, name)->text();
    return texts;
}

TEST_F(DialogTest, ButtonCaptionsDefaultOnlyWhereTheRoutineSaysSo) {
    QStringList seen;
    // The names are copied into the returned script, and seen is captured by reference. The script
    // stores the captions and ends the dialog with 2.
    const auto record = [&](const std::vector<const char*>& names) {
        return [&seen, names](QDialog& d) {
            seen = buttonTexts(d, names);
            d.done(2);
        };
    };
    // Plain yes/no and triple questions replace empty or blank captions, including a tab or a
    // single space, with the table's defaults. Given captions are kept verbatim, spaces included.
    // The yes/no question with a box and the consent question keep even empty captions.
    const struct {
        const char* what;
        const char* form;
        std::vector<const char*> buttons;
        std::function<void()> show;
        QStringList expected;
    } cases[] = {
        {"yes/no, empty",
         "FormCallBack",
         {"btnYes", "btnNo"},
         [] { ShowYesNoQuestion("H", "B", NoArgs, "", ""); },
         {"Default Yes", "Default No"}},
        {"yes/no, blank",
         "FormCallBack",
         {"btnYes", "btnNo"},
         [] { ShowYesNoQuestion("H", "B", NoArgs, "  ", "\t"); },
         {"Default Yes", "Default No"}},
        {"yes/no, given",
         "FormCallBack",
         {"btnYes", "btnNo"},
         [] { ShowYesNoQuestion("H", "B", NoArgs, " Delete", "Keep "); },
         {" Delete", "Keep "}},
        {"yes/no with box, empty",
         "FormCallBack",
         {"btnYes", "btnNo"},
         [] {
             bool c = false;
             ShowYesNoQuestionWithCheckbox("H", "B", NoArgs, "", " ", "Box", c);
         },
         {"", " "}},
        {"triple, blank",
         "FormCallbackTripleButton",
         {"btnYes", "btnNo", "ButtonCancel"},
         [] { ShowTripleButtonQuestion("H", "B", NoArgs, "", " ", ""); },
         {"Triple Yes", "Triple No", "Triple Cancel"}},
        {"triple, given",
         "FormCallbackTripleButton",
         {"btnYes", "btnNo", "ButtonCancel"},
         [] { ShowTripleButtonQuestion("H", "B", NoArgs, "Overwrite", "Save as", "Stop"); },
         {"Overwrite", "Save as", "Stop"}},
        {"consent, empty",
         "FormLinkedCallback",
         {"btnYes", "btnNo"},
         [] {
             bool c = true;
             ShowLinkedConsentQuestion("H", "B", NoArgs, "", "", "Box", c, "Link", "");
         },
         {"", ""}},
    };
    for (const auto& c : cases) {
        // Cleared before each case, so a case whose dialog never appears fails on an empty list
        // instead of the previous case's captions.
        seen.clear();
        Runner.Expect(c.form, record(c.buttons));
        c.show();
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

// The heading always shows the routine's heading as plain text. The window title is the heading
// too, except for the message with a check box, which keeps the MessageForm caption from the
// table.
TEST_F(DialogTest, HeadingAndWindowTitle) {
    const struct {
        const char* what;
        const char* form;
        std::function<void()> show;
        QString title;
    } cases[] = {
        {"yes/no", "FormCallBack", [] { ShowYesNoQuestion("Delete maps", "B", NoArgs, "", ""); }, "Delete maps"},
        {"triple", "FormCallbackTripleButton", [] { ShowTripleButtonQuestion("Delete maps", "B", NoArgs, "", "", ""); },
         "Delete maps"},
        {"consent", "FormLinkedCallback",
         [] {
             bool c = false;
             ShowLinkedConsentQuestion("Delete maps", "B", NoArgs, "Y", "N", "Box", c, "Link", "");
         },
         "Delete maps"},
        {"message", "MessageForm", [] { ShowMessageDialog(nullptr, "Delete maps", "B", NoArgs); }, "Delete maps"},
        {"message with box: the form's own caption", "MessageForm",
         [] {
             bool c = false;
             ShowMessageDialogWithCheckbox(nullptr, "Delete maps", "B", NoArgs, "Box", c);
         },
         "Message caption"},
    };
    for (const auto& c : cases) {
        Runner.Expect(c.form, [&](QDialog& d) {
            auto* heading = Child<QLabel>(d, "cxLabelHeading");
            EXPECT_EQ(heading->text(), "Delete maps") << c.what;
            EXPECT_TRUE(heading->isVisible()) << c.what;
            // Plain text format means markup in a heading would be shown as it is.
            EXPECT_EQ(heading->textFormat(), Qt::PlainText) << c.what;
            EXPECT_EQ(d.windowTitle(), c.title) << c.what;
            d.done(2);
        });
        c.show();
    }
}

TEST_F(DialogTest, MessageCheckBoxShowsOnlyWithACaptionAndIsAlwaysWrittenBack) {
    // An empty or all-space caption hides the box, and for both start values the flag comes back
    // as it went in.
    for (const QString caption : {"", "   "}) {
        for (const bool start : {false, true}) {
            bool checked = start;
            Runner.Expect("MessageForm", [](QDialog& d) {
                EXPECT_FALSE(Child<QCheckBox>(d, "cxCheckBox")->isVisible());
                Click(d, "cxButtonOK");
            });
            ShowMessageDialogWithCheckbox(nullptr, "H", "B", NoArgs, caption, checked);
            EXPECT_EQ(checked, start);
        }
    }
    // With a caption the box shows it and starts ticked from the flag. Unticking it and leaving by
    // Escape still writes false back.
    bool checked = true;
    Runner.Expect("MessageForm", [](QDialog& d) {
        auto* box = Child<QCheckBox>(d, "cxCheckBox");
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), "Show again");
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        PressKey(d, Qt::Key_Escape);
    });
    ShowMessageDialogWithCheckbox(nullptr, "H", "B", NoArgs, "Show again", checked);
    EXPECT_FALSE(checked);

    // The plain message routine keeps the same form's box hidden.
    Runner.Expect("MessageForm", [](QDialog& d) {
        EXPECT_FALSE(Child<QCheckBox>(d, "cxCheckBox")->isVisible());
        Click(d, "cxButtonOK");
    });
    ShowMessageDialog(nullptr, "H", "B", NoArgs);
}

TEST_F(DialogTest, ConsentYesOnlyWhileTicked) {
    bool checked = false;
    // The script captures this to read Runner.Shown() from inside the dialog.
    Runner.Expect("FormLinkedCallback", [this](QDialog& d) {
        auto* yes = Child<QPushButton>(d, "btnYes");
        auto* box = Child<QCheckBox>(d, "cxCheckbox");
        EXPECT_FALSE(yes->isEnabled());
        EXPECT_EQ(box->text(), "I agree");
        box->setChecked(true);
        EXPECT_TRUE(yes->isEnabled());
        box->setChecked(false);
        EXPECT_FALSE(yes->isEnabled());

        Click(d, "btnYes");
        EXPECT_TRUE(d.isVisible()) << "a click on the disabled button does nothing";
        // Still one dialog: the click on the disabled button showed nothing else.
        EXPECT_EQ(Runner.Shown().size(), 1);

        // Enter still answers Yes's way: the user is told to accept first, and the question stays.
        Runner.Expect("MessageForm", [](QDialog& m) {
            EXPECT_EQ(Child<QLabel>(m, "cxLabelHeading")->text(), "Newest maps");
            EXPECT_EQ(m.windowTitle(), "Newest maps");
            EXPECT_EQ(Child<QTextEdit>(m, "RichEditText")->toPlainText(), "Accept it first");
            Click(m, "cxButtonOK");
        });
        PressKey(d, Qt::Key_Return, QStringLiteral("cxCheckbox"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Runner.Shown(), QStringList({"FormLinkedCallback", "MessageForm"}));

        // Ticked again, Yes ends the question. The routine returns true, the flag comes back true,
        // and the link was never clicked, so the opener received nothing.
        box->setChecked(true);
        Click(d, "btnYes");
    });
    EXPECT_TRUE(ShowLinkedConsentQuestion("H", "B", NoArgs, "Download", "Cancel", "I agree", checked, "Policy",
                                          "https://example.org/privacy", Opener));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Opened.isEmpty());
}

// A target that is neither a file nor a web address is never handed over; the user is told that
// nothing opened it and shown the target as text.
TEST_F(DialogTest, ConsentLinkOpensOnlyAFileOrAWebAddress) {
    const QString policy = FDir.write("privacy.html", "<html></html>");
    const struct {
        QString target;
        QList<QUrl> opened;
    } cases[] = {
        {policy, {QUrl::fromLocalFile(policy)}},
        {"https://example.org/privacy", {QUrl("https://example.org/privacy")}},
        {"www.example.org", {QUrl("http://www.example.org")}},
        {"ftp://example.org/privacy", {}},
        {"file:///etc/passwd", {}},
        {FDir.file("missing.html"), {}},
        {"xdg-open /etc/passwd; rm -rf ~", {}},
    };
    for (const auto& c : cases) {
        Opened.clear();
        bool checked = false;
        QString told;
        // The message is expected only in the cases where nothing is handed over.
        if (c.opened.isEmpty())
            Runner.Expect("MessageForm", [&told](QDialog& m) {
                told = dynamic_cast<TMessageForm&>(m).PlainText();
                Click(m, "cxButtonOK");
            });
        Runner.Expect("FormLinkedCallback", [](QDialog& d) {
            auto* link = Child<QLabel>(d, "LabelLink");
            // The caption is shown verbatim as plain text, so its tags appear as typed.
            EXPECT_EQ(link->text(), "Privacy <b>policy</b>");
            EXPECT_EQ(link->textFormat(), Qt::PlainText);
            EXPECT_TRUE(link->font().bold());
            EXPECT_TRUE(link->font().underline());
            // Besides bold and underline, the link label has a fixed text colour and a
            // pointing-hand cursor.
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(199, 27, 23));
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
            // Clicking the link leaves the question open. No then ends it, so the routine returns
            // false.
            Click(d, "LabelLink");
            EXPECT_TRUE(d.isVisible());
            Click(d, "btnNo");
        });
        EXPECT_FALSE(ShowLinkedConsentQuestion("H", "B", NoArgs, "Y", "N", "Box", checked, "Privacy <b>policy</b>",
                                               c.target, Opener));
        EXPECT_EQ(Opened, c.opened) << c.target.toStdString();
        EXPECT_EQ(told, c.opened.isEmpty() ? "Nothing opened this:\n" + c.target : QString()) << c.target.toStdString();
    }
}

// Where the desktop opens nothing (no program for the document, no browser), a click on the link
// tells the user so in a message over the question and names the document or the address, to be
// opened some other way; the question stays open. A link without a target names its caption.
TEST_F(DialogTest, AConsentLinkNothingOpensIsNamedToTheUser) {
    const QString policy = FDir.write("privacy.txt", "policy");
    // Records what it is handed but reports that nothing opened it.
    const TURLOpener refusing = [this](const QUrl& Url) {
        Opened << Url;
        return false;
    };
    const struct {
        QString Target;
        QList<QUrl> HandedOver;
        QString Told;
    } cases[] = {
        {policy, {QUrl::fromLocalFile(policy)}, policy},
        {"https://example.org/privacy", {QUrl("https://example.org/privacy")}, "https://example.org/privacy"},
        {FDir.file("gone.txt"), {}, FDir.file("gone.txt")},
        {QString(), {}, "Privacy policy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        Opened.clear();
        bool checked = false;
        QString heading, told;
        const QWidget* owner = nullptr;
        const QDialog* question = nullptr;
        bool stillOpen = false;
        // Records the message's heading, text and parent widget, then closes it.
        Runner.Expect("MessageForm", [&](QDialog& m) {
            auto& message = dynamic_cast<TMessageForm&>(m);
            heading = message.cxLabelHeading->text();
            told = message.PlainText();
            owner = m.parentWidget();
            Click(m, "cxButtonOK");
        });
        Runner.Expect("FormLinkedCallback", [&](QDialog& d) {
            question = &d;
            Click(d, "LabelLink");
            stillOpen = d.isVisible();
            Click(d, "btnNo");
        });
        EXPECT_FALSE(ShowLinkedConsentQuestion("H", "B", NoArgs, "Y", "N", "Box", checked, "Privacy policy", c.Target,
                                               refusing));
        EXPECT_EQ(Opened, c.HandedOver);
        EXPECT_EQ(heading, "Not opened");
        EXPECT_EQ(told, "Nothing opened this:\n" + c.Told);
        EXPECT_EQ(owner, question) << "the message stands over the question";
        EXPECT_TRUE(stillOpen);
    }
    // Exactly two dialogs per case, the question and its message, and nothing else.
    EXPECT_EQ(Runner.Shown().size(), 2 * std::size(cases));
}

// Arguments are inserted literally. An RTF format renders as rich text, here bold, but the braces
// and control words inside an argument stay text. Plain bodies that look like RTF or HTML are
// shown as typed. A placeholder without an argument stays, so "Copy %s to %s" with only "a" shows
// "Copy a to %s".
TEST_F(DialogTest, BodiesShowArgumentsLiterally) {
    const struct {
        const char* what;
        QString format;
        QList<TFormatArg> args;
        QString shown;
        bool bold;
    } cases[] = {
        {"RTF body", "{\\rtf1 {\\b Saved} to %s}", {"C:\\{b}\\par x"}, "Saved to C:\\{b}\\par x", true},
        {"plain body, RTF-looking argument", "%s", {"{\\rtf1 {\\b no}}"}, "{\\rtf1 {\\b no}}", false},
        {"plain body, markup", "<b>%s</b>", {"x"}, "<b>x</b>", false},
        {"placeholders without arguments", "Copy %s to %s", {"a"}, "Copy a to %s", false},
    };
    for (const auto& c : cases) {
        Runner.Expect("FormCallBack", [&](QDialog& d) {
            auto* body = Child<QTextEdit>(d, "RichEditText");
            EXPECT_EQ(body->toPlainText(), c.shown) << c.what;
            // Bold is detected through "font-weight:700" in the HTML that the text edit exports.
            EXPECT_EQ(body->toHtml().contains("font-weight:700"), c.bold) << c.what;
            Click(d, "btnNo");
        });
        EXPECT_FALSE(ShowYesNoQuestion("H", c.format, c.args, "", ""));
    }
    Runner.Expect("MessageForm", [](QDialog& d) {
        EXPECT_EQ(Child<QTextEdit>(d, "RichEditText")->toPlainText(), "50% of %s\nline");
        Click(d, "cxButtonOK");
    });
    // Through TDialogBody with no arguments, "%" and "%s" are shown as written, and the CR LF pair
    // becomes a single line break.
    ShowMessageDialog(nullptr, "H", TDialogBody("50% of %s\r\nline"));
}

} // namespace
