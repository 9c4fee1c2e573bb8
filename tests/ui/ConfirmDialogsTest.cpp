// The installation and deletion confirmations and the memory preview.
#include "DialogFixture.h"
#include "foundation/widgets/UPictureBox.h"
#include "ui/dialogs/FConfirmDelete.h"
#include "ui/dialogs/FConfirmInstallation.h"
#include "ui/dialogs/FMemoryPreview.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace {
using namespace ModalScript;

// A click on a radio button or check box as the user makes it (the mouse helper aims at the
// middle of the component, which lies beyond its short caption).
void clickChoice(QDialog& Dialog, const char* Name) {
    // A missing child gives a null pointer here, so the click is skipped silently and the failure
    // shows up only in the assertions that follow.
    if (auto* choice = Child<QAbstractButton>(Dialog, Name))
        choice->click();
}

class ConfirmDialogsTest : public DialogTest {
protected:
    // The base fixture's SetUp runs first, and then a language resource is written and loaded so
    // that every dialog in these tests finds its texts.
    void SetUp() override {
        DialogTest::SetUp();
        // Each resource line is a key, a tab and a text. The size formats and the two drive-card
        // texts carry a %s placeholder, which the dialogs fill in, so the tests can check the
        // substituted result.
        QByteArray keys =
            "FormatString_Kilobytes\t%s KB\nFormatString_Megabytes\t%s MB\nFormatString_Gigabytes\t%s GB\n"
            "FormConfirmInstallation_cxRadioButtonSDCard\tCard of the form\n"
            "FormConfirmInstallation_cxButtonOK\tOK\n"
            "String_ConfirmInstallation_cxRadioButtonSDCard\tCard in %s\n"
            "String_Preview_Label_Used\tUsed %s\nString_Preview_Label_Free\tFree %s\n";
        // Every other key maps to its own name, so a caption can be compared against the key that
        // produced it, as in "String_Preview_Button_Back".
        for (const char* key :
             {"String_Preview_Button_Back", "String_Preview_Label_Current_Memory_Usage",
              "String_Preview_Button_Transfer_Data", "String_Preview_Button_Delete_Data",
              "String_Preview_Heading_Copy_To_Flash", "String_Preview_Heading_Copy_To_SDCard",
              "String_Preview_Heading_Move_To_SDCard", "String_Preview_Heading_Move_To_Flash",
              "String_Preview_Heading_Delete_From_SDCard", "String_Preview_Heading_Delete_From_Flash",
              "String_Preview_Heading_Delete_From_PC", "String_Preview_Memory_After_Copy_To_Flash",
              "String_Preview_Memory_After_Copy_To_SDCard", "String_Preview_Memory_After_Move_To_SDCard",
              "String_Preview_Memory_After_Move_To_Flash", "String_Preview_Memory_After_Delete_From_SDCard",
              "String_Preview_Memory_After_Delete_From_Flash", "String_Preview_Memory_After_Delete_From_PC"})
            keys += QByteArray(key) + "\t" + key + "\n";
        TLanguage::Instance()->Init(FDir.write("confirm.res", keys));
    }
};

// A choice is pre-checked only when exactly one target is enabled. With both or neither enabled,
// nothing is checked and OK stays disabled.
TEST_F(ConfirmDialogsTest, InstallationPreChecksTheOnlyChoice) {
    const struct {
        bool device, sdCard;
        bool deviceChecked, sdCardChecked;
        TInstallationTarget target;
    } cases[] = {
        {true, true, false, false, itNone},
        {false, true, false, true, itSDCard},
        {true, false, true, false, itDevice},
        {false, false, false, false, itNone},
    };
    // Each case builds a fresh form, and `what` names the enabled targets in failure messages, for
    // example "device -" when only the device is enabled.
    for (const auto& c : cases) {
        const std::string what = std::string(c.device ? "device" : "-") + (c.sdCard ? " sd" : " -");
        TFormConfirmInstallation form;
        form.SetEnableDevice(c.device);
        form.SetEnableSDCard(c.sdCard);
        EXPECT_EQ(form.InstallationTarget(), itNone) << what;
        const bool okEnabled = c.target != itNone;
        Runner.Expect("FormConfirmInstallation", [&](QDialog& d) {
            EXPECT_EQ(form.cxRadioButtonDevice->isChecked(), c.deviceChecked) << what;
            EXPECT_EQ(form.cxRadioButtonSDCard->isChecked(), c.sdCardChecked) << what;
            EXPECT_EQ(form.cxButtonOK->isEnabled(), okEnabled) << what;
            // Focus lands on OK when a choice is made and on Cancel otherwise, so Enter never
            // lands on a disabled default.
            EXPECT_EQ(d.focusWidget(), okEnabled ? form.cxButtonOK : form.cxButtonCancel) << what;
            // Enter is pressed with focus on the device radio button. If the dialog stays open, OK
            // must have been disabled, and Escape closes it so RunModal can return.
            PressKey(d, Qt::Key_Return, "cxRadioButtonDevice");
            if (d.isVisible()) {
                EXPECT_FALSE(okEnabled) << what << ": Enter did not accept";
                PressKey(d, Qt::Key_Escape);
            }
        });
        // In these tests RunModal returns 1 for an accepted dialog and 2 for a cancelled one.
        EXPECT_EQ(RunModal(form), okEnabled ? 1 : 2) << what;
        EXPECT_EQ(form.InstallationTarget(), c.target) << what << ": a pre-check counts as a click";
    }
}

// Clicking one radio button selects its target, enables OK and moves focus to OK. Clicking the
// other switches the target over.
TEST_F(ConfirmDialogsTest, InstallationChoiceByClick) {
    TFormConfirmInstallation form;
    form.SetEnableDevice(true);
    form.SetEnableSDCard(true);
    Runner.Expect("FormConfirmInstallation", [&](QDialog& d) {
        clickChoice(d, "cxRadioButtonSDCard");
        EXPECT_EQ(form.InstallationTarget(), itSDCard);
        EXPECT_TRUE(form.cxButtonOK->isEnabled());
        EXPECT_EQ(d.focusWidget(), form.cxButtonOK);
        clickChoice(d, "cxRadioButtonDevice");
        EXPECT_EQ(form.InstallationTarget(), itDevice);
        // Enter with focus on Cancel cancels the dialog even though OK is enabled and a target is
        // chosen.
        PressKey(d, Qt::Key_Return, "cxButtonCancel");
    });
    EXPECT_EQ(RunModal(form), 2) << "Enter on Cancel cancels";

    // Disabling a checked choice unchecks it, and OK follows.
    form.SetEnableDevice(false);
    EXPECT_FALSE(form.cxRadioButtonDevice->isChecked());
}

TEST_F(ConfirmDialogsTest, InstallationTextsAreShownAsGiven) {
    TFormConfirmInstallation form;
    form.SetAssignedSDCardDrive("F:");
    // The drive is substituted into "Card in %s". An empty drive falls back to the form's own
    // caption.
    EXPECT_EQ(form.cxRadioButtonSDCard->text(), "Card in F:");
    form.SetAssignedSDCardDrive("");
    EXPECT_EQ(form.cxRadioButtonSDCard->text(), "Card of the form");

    form.SetInstallationText("<b>Alpen</b> & more");
    // The label shows its text as plain text, so the markup appears literally rather than as bold.
    EXPECT_EQ(form.cxLabelConfirmInstallation->textFormat(), Qt::PlainText);
    form.SetWarningText({"<i>first</i>", "second"});
    // Warning lines are joined with a newline and keep their markup as literal characters. An
    // empty list leaves the box empty.
    EXPECT_EQ(form.cxRichEditWarning->toPlainText(), "<i>first</i>\nsecond");
    EXPECT_TRUE(form.cxRichEditWarning->isReadOnly());
    form.SetWarningText({});
    EXPECT_EQ(form.cxRichEditWarning->toPlainText(), "");
}

// A box is pre-ticked only when it is the single enabled target. Each tick, whether pre-set or
// clicked, is reported through OnSelectionChanged.
TEST_F(ConfirmDialogsTest, DeletionTicksTargetsAndReportsEveryChange) {
    const struct {
        bool device, sdCard, pc;
        TDeleteTargets preTicked;
    } cases[] = {
        {true, false, true, {}},
        {false, true, false, {dtSDCard}},
        {false, false, true, {dtPC}},
        {true, true, true, {}},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.device) + std::to_string(c.sdCard) + std::to_string(c.pc);
        TFormConfirmDelete form;
        QList<TDeleteTargets> reported;
        // The callback records every report, so the count of reports can be checked as well as the
        // last selection.
        form.OnSelectionChanged = [&](TFormConfirmDelete* sender) {
            EXPECT_EQ(sender, &form);
            reported << sender->DeleteTargets();
        };
        form.SetEnableDevice(c.device);
        form.SetEnableSDCard(c.sdCard);
        form.SetEnablePC(c.pc);
        Runner.Expect("FormConfirmDelete", [&](QDialog& d) {
            // By the time the dialog is shown, a pre-tick has already been reported exactly once.
            // With nothing pre-ticked, no report has been made.
            EXPECT_EQ(form.DeleteTargets(), c.preTicked) << what;
            EXPECT_EQ(reported, c.preTicked.empty() ? QList<TDeleteTargets>() : QList<TDeleteTargets>{c.preTicked})
                << what << ": the pre-tick reports at once";
            EXPECT_EQ(form.cxButtonOK->isEnabled(), !c.preTicked.empty()) << what;
            // This runs only where the PC box is enabled and nothing is pre-ticked. Tick, untick,
            // tick gives two reports after the second click and shows focus following OK's state.
            // The third tick leaves OK enabled for the Enter below.
            if (c.pc && c.preTicked.empty()) {
                clickChoice(d, "cxCheckBoxPC");
                EXPECT_EQ(form.DeleteTargets(), TDeleteTargets{dtPC}) << what;
                EXPECT_EQ(reported.value(0), TDeleteTargets{dtPC}) << what;
                EXPECT_TRUE(form.cxButtonOK->isEnabled()) << what;
                EXPECT_EQ(d.focusWidget(), form.cxButtonOK) << what;
                clickChoice(d, "cxCheckBoxPC");
                EXPECT_FALSE(form.cxButtonOK->isEnabled()) << what;
                EXPECT_EQ(d.focusWidget(), form.cxButtonCancel) << what;
                EXPECT_EQ(reported.size(), 2) << what;
                clickChoice(d, "cxCheckBoxPC");
            }
            // OK is enabled here in every case, through either the pre-tick or the third click, so
            // Enter on a check box accepts and RunModal returns 1.
            PressKey(d, Qt::Key_Return, "cxCheckBoxPC");
        });
        EXPECT_EQ(RunModal(form), 1) << what;
    }
}

// Warnings appear in a fixed order (device, card, PC, then the general lines), whatever order they
// are set in. The PC warning's markup stays literal.
TEST_F(ConfirmDialogsTest, DeletionWarnings) {
    TFormConfirmDelete form;
    form.SetWarningNotAllOnPC("<b>not all on the PC</b>");
    form.SetWarningText({"line 1", "line 2"});
    EXPECT_EQ(form.cxRichEditWarning->toPlainText(), "<b>not all on the PC</b>\nline 1\nline 2");
    form.SetWarningNotAllOnSDCard("not all on the card");
    form.SetWarningNotAllOnDevice("not all on the device");
    EXPECT_EQ(form.cxRichEditWarning->toPlainText(),
              "not all on the device\nnot all on the card\n<b>not all on the PC</b>\nline 1\nline 2");
    // Clearing all four sources leaves no text at all, not even stray newlines.
    form.SetWarningText({});
    form.SetWarningNotAllOnDevice("");
    form.SetWarningNotAllOnSDCard("");
    form.SetWarningNotAllOnPC("");
    EXPECT_EQ(form.cxRichEditWarning->toPlainText(), "");

    // Disabling a ticked box unticks it.
    form.SetEnableSDCard(true);
    // The box is ticked directly rather than by a click, and DeleteTargets still reflects it.
    form.cxCheckBoxSDCard->setChecked(true);
    EXPECT_EQ(form.DeleteTargets(), TDeleteTargets{dtSDCard});
    form.SetEnableSDCard(false);
    EXPECT_TRUE(form.DeleteTargets().empty());
}

// For each preview type, the window title, headline, button texts and label come from the matching
// resource keys, and one picture is chosen. The external card variants share the card texts and
// picture.
TEST_F(ConfirmDialogsTest, MemoryPreviewByType) {
    // These values index ilPreview: 0 is the flash picture, 1 the card and 2 the PC.
    enum { Flash, Card, PC };
    const struct {
        TMemoryPreviewType type;
        const char* heading;
        const char* ok;
        const char* label;
        int picture;
    } cases[] = {
        {mpCopyPCToFlash, "Copy_To_Flash", "Transfer_Data", "Copy_To_Flash", Flash},
        {mpCopyPCToSDCard, "Copy_To_SDCard", "Transfer_Data", "Copy_To_SDCard", Card},
        {mpCopyPCToExternalSDCard, "Copy_To_SDCard", "Transfer_Data", "Copy_To_SDCard", Card},
        {mpMoveFlashToSD, "Move_To_SDCard", "Transfer_Data", "Move_To_SDCard", Card},
        {mpMoveFlashToExternalSDCard, "Move_To_SDCard", "Transfer_Data", "Move_To_SDCard", Card},
        {mpMoveSDCardToFlash, "Move_To_Flash", "Transfer_Data", "Move_To_Flash", Flash},
        {mpMoveExternalSDCardToFlash, "Move_To_Flash", "Transfer_Data", "Move_To_Flash", Flash},
        {mpDeleteSDCard, "Delete_From_SDCard", "Delete_Data", "Delete_From_SDCard", Card},
        {mpDeleteExternalSDCard, "Delete_From_SDCard", "Delete_Data", "Delete_From_SDCard", Card},
        {mpDeleteFlash, "Delete_From_Flash", "Delete_Data", "Delete_From_Flash", Flash},
        {mpDeletePC, "Delete_From_PC", "Delete_Data", "Delete_From_PC", PC},
    };
    for (const auto& c : cases) {
        TFormMemoryPreview form;
        // The list is replaced with three solid 2×2 pixmaps in distinct colours, so comparing
        // images shows which index was chosen.
        form.ilPreview.clear();
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            QPixmap picture(2, 2);
            picture.fill(colour);
            form.ilPreview << picture;
        }
        // The sizes are all 1 because only the texts and pictures are checked here.
        form.Init(c.type, 1, 1, 1, 1, true);
        EXPECT_EQ(form.MemoryPreviewType(), c.type);
        EXPECT_EQ(form.windowTitle(), QString("String_Preview_Heading_") + c.heading);
        EXPECT_EQ(form.Headline(), form.windowTitle());
        EXPECT_EQ(form.btnOk->text(), QString("String_Preview_Button_") + c.ok);
        EXPECT_EQ(form.btnCancel->text(), "String_Preview_Button_Back");
        EXPECT_EQ(form.LabelMemoryCurrent->text(), "String_Preview_Label_Current_Memory_Usage");
        EXPECT_EQ(form.LabelMemoryPreview->text(), QString("String_Preview_Memory_After_") + c.label);
        // The current and the preview images both show the same picture.
        for (const TPictureBox* image : {form.ImageDeviceCurrent, form.ImageDevicePreview})
            EXPECT_EQ(image->Picture().toImage(), form.ilPreview[c.picture].toImage()) << c.type;
    }
}

TEST_F(ConfirmDialogsTest, MemoryPreviewFiguresAndBars) {
    constexpr int64_t MiB = 1024 * 1024;
    // A bar's value is used divided by (used plus free), as a percentage. Normal: 300/1000 gives
    // 30 and 600/1000 gives 60. Overflow: 1100/1000 gives 110, which the bar shows as 100 in red.
    // A zero or negative total gives 0, and the negative case is also red.
    const struct {
        const char* what;
        int64_t used, free, previewUsed, previewFree;
        int current, preview;
        bool red;
    } cases[] = {
        {"normal", 300 * MiB, 700 * MiB, 600 * MiB, 400 * MiB, 30, 60, false},
        {"overflow", 900 * MiB, 100 * MiB, 1100 * MiB, -100 * MiB, 90, 100, true},
        {"both totals zero", 0, 0, 0, 0, 0, 0, false},
        {"negative total", 10, -20, -5, -5, 0, 0, true},
    };
    for (const auto& c : cases) {
        TFormMemoryPreview form;
        form.Init(mpCopyPCToSDCard, c.used, c.free, c.previewUsed, c.previewFree, true);
        EXPECT_EQ(form.pbCurrent->value(), c.current) << c.what;
        EXPECT_EQ(form.pbPreview->value(), c.preview) << c.what;
        EXPECT_EQ(form.pbPreview->styleSheet().contains("#df0005"), c.red) << c.what;
        // The current bar keeps its black gradient stop in every case.
        EXPECT_TRUE(form.pbCurrent->styleSheet().contains("stop:0 #000000")) << c.what;
        // The figures as they are, negative ones included.
        EXPECT_EQ(form.lblCurrentOccupied->text(), "Used " + FormatByteSizeDecimals(c.used, 2)) << c.what;
        EXPECT_EQ(form.lblCurrentFree->text(), "Free " + FormatByteSizeDecimals(c.free, 2)) << c.what;
        EXPECT_EQ(form.lblPreviewOccupied->text(), "Used " + FormatByteSizeDecimals(c.previewUsed, 2)) << c.what;
        EXPECT_EQ(form.lblPreviewFree->text(), "Free " + FormatByteSizeDecimals(c.previewFree, 2)) << c.what;
    }
    TFormMemoryPreview normal;
    normal.Init(mpCopyPCToSDCard, 300 * MiB, 700 * MiB, 600 * MiB, 400 * MiB, true);
    const QString used = normal.lblPreviewOccupied->text();
    // 600 MiB must print with two decimals. The check skips the decimal separator itself and tests
    // only the start and the "00 MB" ending.
    EXPECT_TRUE(used.startsWith("Used 600") && used.endsWith("00 MB")) << used.toStdString() << ": two decimals";
    TFormMemoryPreview overflow;
    // The current figures are 0 here, and the negative preview free space is printed with its
    // minus sign, not clamped.
    overflow.Init(mpCopyPCToSDCard, 0, 0, 1100 * MiB, -100 * MiB, true);
    EXPECT_TRUE(overflow.lblPreviewFree->text().startsWith("Free -")) << overflow.lblPreviewFree->text().toStdString();
    // BarPosition itself is not clamped: 1100/(1100 − 100) gives 110. The cap at 100 applies only
    // to the bar's value, as the overflow case above shows.
    EXPECT_GT(TFormMemoryPreview::BarPosition(1100 * MiB, -100 * MiB), 100) << "an overflow is above 100";
    // 1/(1+7) is 12.5%, which rounds down to the even 12. Below, 3/8 is 37.5%, which rounds up to
    // the even 38.
    EXPECT_EQ(TFormMemoryPreview::BarPosition(1, 7), 12) << "12.5 rounds half to even";
    EXPECT_EQ(TFormMemoryPreview::BarPosition(3, 5), 38) << "37.5 rounds half to even";
    // At 3 GiB, FormatMemoryWithGB gives the same text as FormatByteSize.
    EXPECT_EQ(TFormMemoryPreview::FormatMemoryWithGB(3 * 1024 * MiB), FormatByteSize(3 * 1024 * MiB));
}

// ShowMemoryPreview returns true only when the dialog is accepted through an enabled OK. Back,
// Escape, the close box and Enter with focus on Back all return false.
TEST_F(ConfirmDialogsTest, MemoryPreviewAnswers) {
    const struct {
        const char* what;
        bool enableOk;
        std::function<void(QDialog&)> press;
        bool answer;
    } cases[] = {
        {"OK", true, [](QDialog& d) { Click(d, "btnOk"); }, true},
        {"Enter", true, [](QDialog& d) { PressKey(d, Qt::Key_Return); }, true},
        {"Enter on Back", true, [](QDialog& d) { PressKey(d, Qt::Key_Return, "btnCancel"); }, false},
        {"Escape", true, [](QDialog& d) { PressKey(d, Qt::Key_Escape); }, false},
        {"close box", true, [](QDialog& d) { CloseBox(d); }, false},
        {"Back", true, [](QDialog& d) { Click(d, "btnCancel"); }, false},
        {"Enter with OK disabled", false,
         [](QDialog& d) {
             // With OK disabled, Enter leaves the dialog open, and Escape then closes it so the
             // call can return false.
             PressKey(d, Qt::Key_Return);
             EXPECT_TRUE(d.isVisible()) << "a disabled OK never accepts";
             PressKey(d, Qt::Key_Escape);
         },
         false},
    };
    for (const auto& c : cases) {
        Runner.Expect("FormMemoryPreview", c.press);
        // A fresh expectation is queued before each call, because every ShowMemoryPreview call
        // runs its own modal dialog.
        EXPECT_EQ(ShowMemoryPreview(nullptr, mpDeleteFlash, 1, 2, 0, 3, c.enableOk), c.answer) << c.what;
    }
}

// With two boxes enabled, nothing is pre-ticked and OK is disabled. Enter on a check box must not
// accept, so only Escape ends the dialog and no target is chosen.
TEST_F(ConfirmDialogsTest, EnterNeverAcceptsThroughADisabledOk) {
    TFormConfirmDelete deletion;
    deletion.SetEnableDevice(true);
    deletion.SetEnablePC(true);
    Runner.Expect("FormConfirmDelete", [](QDialog& d) {
        PressKey(d, Qt::Key_Return, "cxCheckBoxDevice");
        EXPECT_TRUE(d.isVisible());
        PressKey(d, Qt::Key_Escape);
    });
    EXPECT_EQ(RunModal(deletion), 2);
    EXPECT_TRUE(deletion.DeleteTargets().empty());
}

} // namespace
