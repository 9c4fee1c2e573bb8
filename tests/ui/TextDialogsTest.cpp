// The dialog forms themselves: body, buttons, tags, and the message form shown without modality.
#include "DialogFixture.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FCallBackFormTripleButton.h"
#include "ui/dialogs/FCallbackFormLink.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

namespace {
using namespace ModalScript;

// The body must refuse edits and take mouse selection only. In the RTF round trip, the bold group
// and the escaped brace become plain "Hi }", \par becomes a line break and \tab becomes a tab.
// Reading it back gives a minimal RTF document with the bold dropped and the brace escaped again.
TEST_F(DialogTest, BodyIsReadOnlyWithoutCaretAndReadsBackAsEscapedRtf) {
    TFormCallBack form;
    EXPECT_TRUE(form.RichEditText->isReadOnly());
    EXPECT_EQ(form.RichEditText->textInteractionFlags(), Qt::TextSelectableByMouse) << "no keyboard caret";

    form.SetRTFText("{\\rtf1\\ansi {\\b Hi} {\\}}\\par there\\tab x}");
    EXPECT_EQ(form.PlainText(), "Hi }\nthere\tx");
    EXPECT_EQ(form.RTFText(), "{\\rtf1 Hi \\}\\par there\\tab x}");
    // Text that is not an RTF document is shown as it stands, braces and control word included.
    form.SetRTFText("not {\\b rtf}");
    EXPECT_EQ(form.PlainText(), "not {\\b rtf}");

    // The tag is stored and read back unchanged.
    form.SetRTFTextTag(7);
    EXPECT_EQ(form.RTFTextTag(), 7);
}

TEST_F(DialogTest, PlainTextScrollsToTheTop) {
    TFormCallBack form;
    // The form is shown so the view has a real height and the scroll bar gets a range from the 200
    // lines.
    form.show();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("line %1").arg(i);
    form.SetPlainText(lines.join('\n'));
    QScrollBar* bar = form.RichEditText->verticalScrollBar();
    // Without a range, scrolling to the bottom would change nothing and the check that the text
    // goes back to the top would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Replacing the text while scrolled to the bottom must put the bar back at 0.
    form.SetPlainText(lines.join('\n') + "\nmore");
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    // SetPlainText does not interpret RTF: a string that looks like RTF reads back exactly as
    // given.
    form.SetPlainText("{\\rtf1 {\\b stays plain}}");
    EXPECT_EQ(form.PlainText(), "{\\rtf1 {\\b stays plain}}");
}

// Buttons of the status panel: widths, tab order, 12 pixels apart and 12 from the right edge.
TEST_F(DialogTest, ButtonsStandRightAlignedInTabOrder) {
    TFormCallbackTripleButton triple;
    TFormCallBack yesNo;
    TFormLinkedCallback consent;
    TMessageForm message;
    // Each case pairs a form with its buttons listed left to right, and the width that every one
    // of those buttons must have.
    const struct {
        QDialog* form;
        std::vector<QPushButton*> buttons;
        int width;
    } cases[] = {
        {&triple, {triple.btnYes, triple.btnNo, triple.ButtonCancel}, 137},
        {&yesNo, {yesNo.btnYes, yesNo.btnNo}, 137},
        {&consent, {consent.btnYes, consent.btnNo}, 137},
        {&message, {message.cxButtonOK}, 107},
    };
    for (const auto& c : cases) {
        c.form->show();
        const std::string name = c.form->objectName().toStdString();
        // The walk starts at the right edge expected of the rightmost button: 510 less the
        // 12-pixel margin, which is 498.
        int right = 510 - 12;
        // Going right to left, each button must end 12 pixels left of the previous button's left
        // edge. For example, a 137-wide button ending at 498 starts at 361, so the button before
        // it must end at 349.
        for (auto it = c.buttons.rbegin(); it != c.buttons.rend(); ++it) {
            EXPECT_EQ((*it)->width(), c.width) << name;
            EXPECT_EQ((*it)->geometry().right() + 1, right) << name << " " << (*it)->objectName().toStdString();
            right = (*it)->x() - 12;
            // No button may be auto-default, so it cannot react to Return just because it has
            // focus.
            EXPECT_FALSE((*it)->autoDefault()) << name;
        }
        // From each button, the next visible widget that takes Tab focus must be the following
        // button; hidden and non-tab widgets in between are skipped.
        for (std::size_t i = 0; i + 1 < c.buttons.size(); ++i) {
            QWidget* next = c.buttons[i]->nextInFocusChain();
            while (next && (!next->isVisible() || !(next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, c.buttons[i + 1]) << name;
        }
    }
    // The three buttons of the triple form carry the consecutive tags 122, 123 and 124.
    EXPECT_EQ(ComponentTag(triple.btnYes), 122);
    EXPECT_EQ(ComponentTag(triple.btnNo), 123);
    EXPECT_EQ(ComponentTag(triple.ButtonCancel), 124);
    EXPECT_EQ(yesNo.cxCheckbox->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// Shown without modality, Return in the body and a click on OK each report the form itself as
// sender. Escape reports nothing, and the form stays visible.
TEST_F(DialogTest, MessageFormWithoutModalityOnlyReportsOk) {
    TMessageForm form;
    QList<TMessageForm*> senders;
    form.OnOKPressed = [&](TMessageForm* sender) { senders << sender; };
    form.show();
    PressKey(form, Qt::Key_Return, QStringLiteral("RichEditText"));
    Click(form, "cxButtonOK");
    PressKey(form, Qt::Key_Escape);
    EXPECT_EQ(senders, QList<TMessageForm*>({&form, &form}));
    EXPECT_TRUE(form.isVisible()) << "its owner closes it";

    // Shown modally, OK reports and ends with 1; Escape ends with 2 and reports nothing.
    senders.clear();
    // Each script handed to Runner.Expect acts on the form while RunModal runs it, and RunModal
    // returns the code the form ended with.
    Runner.Expect("MessageForm", [](QDialog& d) { Click(d, "cxButtonOK"); });
    EXPECT_EQ(RunModal(form), 1);
    EXPECT_EQ(senders.size(), 1);
    Runner.Expect("MessageForm", [](QDialog& d) { PressKey(d, Qt::Key_Escape); });
    EXPECT_EQ(RunModal(form), 2);
    EXPECT_EQ(senders.size(), 1);
}

// The OK handler deletes its own sender. The click must return without touching the form again,
// and the guarded pointer proves the form was destroyed.
TEST_F(DialogTest, MessageFormMayBeFreedByItsOkHandler) {
    auto* form = new TMessageForm;
    const QPointer<TMessageForm> watch(form);
    form->OnOKPressed = [](TMessageForm* sender) { delete sender; };
    form->show();
    form->cxButtonOK->click(); // under the sanitizers, any later use of the form fails here
    EXPECT_TRUE(watch.isNull());
}

} // namespace
