// The progress window: the texts and pictures of each kind, the cancel question, the outcome and
// the buttons, keys and close box in each state.
#include "DialogFixture.h"
#include "foundation/widgets/UPictureBox.h"
#include "ui/dialogs/FProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

namespace {
using namespace ModalScript;

// Text key prefixes of the window's kinds; SetUp builds four keys from each.
const char* const Prefixes[] = {"Delete",
                                "Delete_Preview",
                                "Copy_To_Flash",
                                "Copy_To_SDCard",
                                "Move_To_Flash",
                                "Move_To_SDCard",
                                "Copy_CD_To_PC",
                                "Internet_Download",
                                "Download_Geocache_Images",
                                "Copy_GPX_Files_To_Flash",
                                "Copy_GPX_Files_To_SDCard",
                                "Move_Bidirectional",
                                "Update_Catalog",
                                "Update_Software"};

// Every text is its own key, so a test sees which key was used.
class ProgressWindowTest : public DialogTest {
protected:
    // Builds a resource of tab-separated key and text lines in which each text names its own key,
    // e.g. String_Progress_Delete_Headline becomes "Delete Headline".
    void SetUp() override {
        DialogTest::SetUp();
        QByteArray keys;
        for (const char* prefix : Prefixes)
            for (const char* part : {"Headline", "Text", "Success", "Failure"})
                if (QByteArray(prefix) != "Update_Software" || QByteArray(part) != "Text")
                    keys += QByteArray("String_Progress_") + prefix + "_" + part + "\t" + prefix + " " + part + "\n";
        // The caption and text of each cancel question, with the same naming.
        for (const char* question : {"Cancel_Delete", "Cancel_Copy", "Not_Applicable"})
            for (const char* part : {"Caption", "Text"})
                keys += QByteArray("String_Callback_") + question + "_" + part + "\t" + question + " " + part + "\n";
        // Error 112 has its own text; any other code falls to the generic text, whose %s takes the
        // number, e.g. 9999 becomes "Error 9999 happened".
        keys += "String_Progress_Button_Close\tClose it\nString_Progress_Button_Cancel\tCancel it\n"
                "String_Windows_Error_112\tDisk full\nString_Windows_Error_Generic\tError %s happened\n";
        // Writes the resource into the fixture's folder and makes the language instance load it.
        TLanguage::Instance()->Init(FDir.write("progress.res", keys));
    }

    // Distinct pictures in place of the drawn ones, so each can be told apart.
    static void markPictures(TFormProgress& Form) {
        // Replaces the window's own pictures, so a test can tell which list entry a box shows.
        Form.ImageListProgressBitmaps.clear();
        // Hues 0, 60, 120, 180 and 240 give five different colours, one for each index.
        for (int i = 0; i < 5; ++i)
            Form.ImageListProgressBitmaps << solid(QColor::fromHsv(i * 60, 255, 255));
        // Index 0 black and index 1 gray: the two direction arrows.
        Form.PNGImageListDirection = {solid(Qt::black), solid(Qt::gray)};
    }
    static QPixmap solid(const QColor& Colour) {
        QPixmap pixmap(4, 4);
        pixmap.fill(Colour);
        return pixmap;
    }
    // The index of the picture in List that Box shows; -1 for none.
    static int shown(const TPictureBox* Box, const QList<QPixmap>& List) {
        // Compares pixels, so a box showing a copy of an entry still counts as that entry; a box
        // with no picture never matches.
        for (int i = 0; i < List.size(); ++i)
            if (!Box->Picture().isNull() && Box->Picture().toImage() == List[i].toImage())
                return i;
        return -1;
    }
};

TEST_F(ProgressWindowTest, EachKindShowsItsTextsAndPictures) {
    using P = TFormProgress;
    // Marks the kinds that show no from and to pictures.
    constexpr int None = -1;
    const struct {
        TProgessFormType type;
        const char* prefix;
        // Expected picture indices of the source and the target.
        int from, to;
        // Whether the two-way arrow is expected in place of the one-way one.
        bool twoWay;
    } kinds[] = {
        {ptDeleteOnFlash, "Delete", None, None, false},
        {ptDeleteOnSD, "Delete", None, None, false},
        {ptDeleteOnPC, "Delete", None, None, false},
        {ptDeletePreviewDevice, "Delete_Preview", None, None, false},
        {ptDeletePreviewPC, "Delete_Preview", None, None, false},
        {ptCopyPCToFlash, "Copy_To_Flash", P::piPC, P::piInternalMemory, false},
        {ptCopyPCToSDCard, "Copy_To_SDCard", P::piPC, P::piSDCard, false},
        {ptPreviewCopyPCToFlash, "Copy_To_Flash", P::piPC, P::piInternalMemory, false},
        {ptPreviewCopyPCToSDCard, "Copy_To_SDCard", P::piPC, P::piSDCard, false},
        {ptMoveSDToFlash, "Move_To_Flash", P::piSDCard, P::piInternalMemory, false},
        {ptMoveFlashToSDCard, "Move_To_SDCard", P::piInternalMemory, P::piSDCard, false},
        {ptPreviewMoveSDToFlash, "Move_To_Flash", P::piSDCard, P::piInternalMemory, false},
        {ptPreviewMoveFlashToSDCard, "Move_To_SDCard", P::piInternalMemory, P::piSDCard, false},
        {ptCopyCDToPC, "Copy_CD_To_PC", P::piCD, P::piPC, false},
        {ptInternetDownload, "Internet_Download", P::piInternet, P::piPC, false},
        {ptGeocacheImageDownload, "Download_Geocache_Images", P::piInternet, P::piPC, false},
        {ptCopyGpxFilesFromPCToDevice, "Copy_GPX_Files_To_Flash", P::piPC, P::piInternalMemory, false},
        {ptCopyGpxFilesFromPCToSDCard, "Copy_GPX_Files_To_SDCard", P::piPC, P::piSDCard, false},
        {ptMoveGpxFilesBidirectional, "Move_Bidirectional", P::piInternalMemory, P::piSDCard, true},
        {ptUpdateCatalog, "Update_Catalog", P::piInternet, P::piPC, false},
        {ptSoftwareUpdate, "Update_Software", P::piInternet, P::piPC, false},
        {ptCopyPCToExternalSDCard, "Copy_To_SDCard", P::piPC, P::piSDCard, false},
        {ptPreviewCopyPCToExternalSDCard, "Copy_To_SDCard", P::piPC, P::piSDCard, false},
        {ptDeleteOnExternalSDCard, "Delete", None, None, false},
        {ptMoveFlashToExternalSDCard, "Move_To_SDCard", P::piInternalMemory, P::piSDCard, false},
        {ptMoveExternalSDCardToFlash, "Move_To_Flash", P::piSDCard, P::piInternalMemory, false},
    };
    for (const auto& k : kinds) {
        const std::string what = k.prefix + std::string(" kind ") + std::to_string(k.type);
        TFormProgress form;
        markPictures(form);
        form.SetProgessFormType(k.type);
        form.show();
        const QString prefix = QString::fromLatin1(k.prefix);
        EXPECT_EQ(form.Headline(), prefix + " Headline") << what;
        EXPECT_EQ(form.windowTitle(), prefix + " Headline") << what;
        // Only the software update kind has no top text.
        const bool hasText = k.type != ptSoftwareUpdate;
        EXPECT_EQ(form.LabelTop->isVisible(), hasText) << what;
        if (hasText) {
            EXPECT_EQ(form.LabelTop->text(), prefix + " Text") << what;
        }
        EXPECT_EQ(form.SuccessText(), prefix + " Success") << what;
        EXPECT_EQ(form.FailText(), prefix + " Failure") << what;
        const bool pictures = k.from != None;
        // The three picture boxes are shown together or not at all.
        for (const TPictureBox* box : {form.ImageFrom, form.ImageDirection, form.ImageTo})
            EXPECT_EQ(box->isVisible(), pictures) << what;
        if (pictures) {
            EXPECT_EQ(shown(form.ImageFrom, form.ImageListProgressBitmaps), k.from) << what;
            EXPECT_EQ(shown(form.ImageTo, form.ImageListProgressBitmaps), k.to) << what;
            EXPECT_EQ(shown(form.ImageDirection, form.PNGImageListDirection),
                      k.twoWay ? P::piTwoWayArrow : P::piOneWayArrow)
                << what;
        }
        // While the work runs only Cancel can be pressed.
        EXPECT_FALSE(form.btnClose->isEnabled()) << what;
        EXPECT_TRUE(form.btnCancel->isEnabled()) << what;
        // The button texts come from the resource built in SetUp.
        EXPECT_EQ(form.btnClose->text(), "Close it");
        EXPECT_EQ(form.btnCancel->text(), "Cancel it");
    }
}

// The kind without texts of its own keeps what the window showed, and shows the pictures again.
TEST_F(ProgressWindowTest, KindWithoutTextsKeepsThePreviousOnes) {
    // Pictures are replaced before any kind is set, so the kinds below pick from these.
    TFormProgress form;
    markPictures(form);
    form.SetProgessFormType(ptCopyPCToSDCard);
    form.SetProgessFormType(ptDeleteOnFlash);
    // A kind with no texts of its own: the Delete texts set just before remain.
    form.SetProgessFormType(ptPreviewMoveFlashToExternalSDCard);
    form.show();
    EXPECT_EQ(form.Headline(), "Delete Headline");
    EXPECT_EQ(form.LabelTop->text(), "Delete Text");
    EXPECT_EQ(form.FailText(), "Delete Failure");
    EXPECT_TRUE(form.ImageFrom->isVisible());
    // The pictures come back with the PC as source and a one-way arrow.
    EXPECT_EQ(shown(form.ImageFrom, form.ImageListProgressBitmaps), TFormProgress::piPC);
    EXPECT_EQ(shown(form.ImageDirection, form.PNGImageListDirection), TFormProgress::piOneWayArrow);
}

TEST_F(ProgressWindowTest, CancelAsksInTheWordsOfTheKind) {
    const struct {
        TProgessFormType type;
        const char* question;
    } cases[] = {
        {ptDeleteOnFlash, "Cancel_Delete"},
        {ptDeleteOnSD, "Cancel_Delete"},
        {ptDeleteOnPC, "Cancel_Delete"},
        {ptDeletePreviewDevice, "Cancel_Delete"},
        {ptDeletePreviewPC, "Cancel_Delete"},
        {ptDeleteOnExternalSDCard, "Cancel_Delete"},
        {ptCopyPCToFlash, "Cancel_Copy"},
        {ptMoveGpxFilesBidirectional, "Cancel_Copy"},
        {ptSoftwareUpdate, "Cancel_Copy"},
        {ptMoveExternalSDCardToFlash, "Cancel_Copy"},
        {ptPreviewMoveFlashToExternalSDCard, "Not_Applicable"},
        {static_cast<TProgessFormType>(ptMoveExternalSDCardToFlash + 1), "Not_Applicable"},
    };
    for (const auto& c : cases) {
        for (const bool yes : {false, true}) {
            const std::string what = c.question + std::string(" kind ") + std::to_string(c.type);
            TFormProgress form;
            form.SetProgessFormType(c.type);
            form.show();
            Runner.Expect("FormCallBack", [&](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QString(c.question) + " Caption") << what;
                EXPECT_EQ(Child<QTextEdit>(d, "RichEditText")->toPlainText(), QString(c.question) + " Text") << what;
                // The question's Yes button keeps its default text.
                EXPECT_EQ(Child<QPushButton>(d, "btnYes")->text(), "Default Yes") << what;
                Click(d, yes ? "btnYes" : "btnNo");
            });
            // Cancel opens the question; only the Yes answer marks the work as cancelled.
            Click(form, "btnCancel");
            EXPECT_EQ(form.CancelPressed(), yes) << what;
            // Starts opposite to the expected value, so the check sees SetProgress overwrite it.
            bool aborted = !yes;
            form.SetProgress(50, aborted);
            EXPECT_EQ(aborted, yes) << what << ": the work sees the answer at its next progress call";
            // Neither answer closes the window.
            EXPECT_TRUE(form.isVisible()) << what;
        }
    }
}

TEST_F(ProgressWindowTest, OutcomeOfTheWork) {
    const QColor red(255, 0, 0);
    const struct {
        int code;
        bool finalState;
        bool closeEnabled;
        // Each case: error code, whether this is the last step, the expected state of Close, and
        // the expected top and outcome texts.
        QString top;     // empty: as the kind set it
        QString outcome; // empty: hidden
    } cases[] = {
        {0, false, false, "Copy_To_SDCard Success", ""},
        {0, true, true, "Copy_To_SDCard Success", ""},
        {112, false, true, "", "Copy_To_SDCard Failure\nDisk full"},
        {9999, false, true, "", "Copy_To_SDCard Failure\nError 9999 happened"},
        {-5, false, true, "", "Copy_To_SDCard Failure"},
    };
    for (const auto& c : cases) {
        const std::string what = "code " + std::to_string(c.code) + (c.finalState ? " final" : "");
        TFormProgress form;
        form.SetProgessFormType(ptCopyPCToSDCard);
        form.show();
        form.AfterProgressFinished(c.code, c.finalState);
        EXPECT_EQ(form.btnClose->isEnabled(), c.closeEnabled) << what;
        EXPECT_FALSE(form.btnCancel->isEnabled()) << what;
        // In every case the bar and all three pictures are hidden once the work is over.
        EXPECT_FALSE(form.pb->isVisible()) << what;
        EXPECT_FALSE(form.ImageFrom->isVisible() || form.ImageDirection->isVisible() || form.ImageTo->isVisible())
            << what;
        // On success the success text replaces the top text; on failure the kind's text stays.
        EXPECT_EQ(form.LabelTop->text(), c.top.isEmpty() ? "Copy_To_SDCard Text" : c.top) << what;
        EXPECT_TRUE(form.LabelTop->isVisible()) << what;
        EXPECT_EQ(form.LabelSuccess->isVisible(), !c.outcome.isEmpty()) << what;
        if (!c.outcome.isEmpty()) {
            EXPECT_EQ(form.LabelSuccess->text(), c.outcome) << what;
            // The failure outcome is red and shown as plain text.
            EXPECT_EQ(form.LabelSuccess->palette().color(QPalette::WindowText), red) << what;
            EXPECT_EQ(form.LabelSuccess->textFormat(), Qt::PlainText) << what;
        }
    }
}

TEST_F(ProgressWindowTest, ErrorTextBecomesBothOutcomes) {
    for (const int code : {0, 5}) {
        TFormProgress form;
        form.SetProgessFormType(ptUpdateCatalog);
        // The error text replaces both the success and the failure text, markup included as
        // written.
        form.SetErrorText("<b>Only</b> this");
        EXPECT_EQ(form.SuccessText(), "<b>Only</b> this");
        EXPECT_EQ(form.FailText(), "<b>Only</b> this");
        form.show();
        form.AfterProgressFinished(code, true);
        // Code 0 shows it in the top label and code 5 in the outcome label, as the first line.
        EXPECT_EQ((code == 0 ? form.LabelTop : form.LabelSuccess)->text().section('\n', 0, 0), "<b>Only</b> this");
    }
}

TEST_F(ProgressWindowTest, InformationTextAndProgress) {
    TFormProgress form;
    form.SetProgessFormType(ptInternetDownload);
    form.show();
    // An RTF text is shown formatted, while GetInfoText gives its plain text.
    form.SetInfoText("{\\rtf1 {\\b bold} start}", false);
    EXPECT_EQ(form.GetInfoText(), "bold start");
    EXPECT_TRUE(form.RichEditText->toHtml().contains("font-weight:700")) << "RTF shown formatted";
    // Appended text is added as plain text with a line break after it, not before, so it follows
    // "bold start" directly.
    form.SetInfoText("one", true);
    form.SetInfoText("{\\rtf1 two}", true);
    EXPECT_EQ(form.GetInfoText(), "bold startone\n{\\rtf1 two}\n") << "appended text stays plain";
    // Appending plain text drops the formatting the RTF had.
    EXPECT_FALSE(form.RichEditText->toHtml().contains("font-weight:700")) << "earlier formatting dropped";
    form.SetInfoText("plain again", false);
    EXPECT_EQ(form.GetInfoText(), "plain again");

    bool cancel = true;
    // Percentages are clamped to 0..100 (150 shows 100, -3 shows 0), and each call sets cancel to
    // false.
    for (const auto& [percent, shown] : {std::pair{40, 40}, {150, 100}, {-3, 0}, {100, 100}}) {
        form.Progress(nullptr, "a.map", 1, 2, percent, cancel);
        EXPECT_EQ(form.pb->value(), shown) << percent;
        EXPECT_FALSE(cancel);
    }
    bool aborted = true;
    // 255 is clamped to 100 too, and aborted is cleared.
    form.SetProgress(255, aborted);
    EXPECT_EQ(form.pb->value(), 100);
    EXPECT_FALSE(aborted);
}

// A long log grows line by line: every line is kept, in order, and the window shows exactly what
// one plain text of all the lines would show, from its top. A body written plain in between is
// appended to the same way.
TEST_F(ProgressWindowTest, AppendedLinesKeepEveryLineAndLookAsOnePlainText) {
    TFormProgress form;
    form.SetProgessFormType(ptCopyGpxFilesFromPCToDevice);
    form.show();
    form.SetInfoText("Copying:", false);
    QString expected = "Copying:";
    for (int i = 0; i < 400; ++i) {
        // Every seventh line, 0 included, has markup, an ampersand and CRLF; other multiples of
        // five are empty; the rest are plain names.
        const QString line = i % 7 == 0   ? QString("\u2022 <b>Track</b> & %1\r\n").arg(i)
                             : i % 5 == 0 ? QString()
                                          : QString("\u2022 Track %1.gpx").arg(i);
        form.SetInfoText(line, true);
        expected += line + "\n";
    }
    // Line ends come back as LF; the CRLFs of the marked lines are folded.
    EXPECT_EQ(form.GetInfoText(), QString(expected).replace("\r\n", "\n"));
    TFormProgress whole;
    // The same text set at once gives the reference for how the grown log must look.
    whole.SetPlainText(expected);
    EXPECT_EQ(form.RichEditText->toHtml(), whole.RichEditText->toHtml());
    EXPECT_EQ(form.RichEditText->document()->blockCount(), whole.RichEditText->document()->blockCount());
    // Appending does not scroll: the view stays at the top.
    EXPECT_EQ(form.RichEditText->verticalScrollBar()->value(), 0);

    // A plain body replaces the log, and appending then continues right after it.
    form.SetPlainText("restart");
    form.SetInfoText("after", true);
    EXPECT_EQ(form.GetInfoText(), "restartafter\n");
}

TEST_F(ProgressWindowTest, NextPartitionGoesToTheController) {
    struct TCountingController : IProgressController {
        void SetProgress(uint8_t, bool&) override {}
        void NextPartition() override { ++Next; }
        void SetPartitionCount(uint32_t) override {}
        uint32_t GetPartitionCount() const override { return 0; }
        void SetProgressHandler(IProgress*) override {}
        int Next = 0;
    };
    TFormProgress form;
    // With no controller set, the call does nothing.
    form.NextPartition(); // without a controller: nothing
    auto controller = std::make_shared<TCountingController>();
    form.SetProgessController(controller);
    // Calls go through the IProgress interface the window implements, and each reaches the
    // controller.
    IProgress& progress = form;
    progress.NextPartition();
    progress.NextPartition();
    EXPECT_EQ(controller->Next, 2);
}

// The window never closes itself: Close only reports, the close box presses Cancel while it is
// enabled, else Close while that is enabled, else nothing.
TEST_F(ProgressWindowTest, ButtonsKeysAndCloseBox) {
    // Running: Cancel enabled, Close disabled.
    const auto running = [](TFormProgress& form) {
        form.SetProgessFormType(ptCopyPCToFlash);
        form.show();
    };
    const auto failed = [&](TFormProgress& form) {
        running(form);
        // After a failure Close is enabled and Cancel is not.
        form.AfterProgressFinished(112, false);
    };
    const auto succeededNotFinal = [&](TFormProgress& form) {
        running(form);
        // After a success that is not final neither button is enabled.
        form.AfterProgressFinished(0, false);
    };
    const struct {
        const char* what;
        std::function<void(TFormProgress&)> state;
        std::function<void(QDialog&)> press;
        // When the question comes it is answered Yes.
        bool asks; // the cancel question comes (answered Yes)
        bool closePressed;
    } cases[] = {
        {"close box while running", running, [](QDialog& d) { CloseBox(d); }, true, false},
        {"Escape while running", running, [](QDialog& d) { PressKey(d, Qt::Key_Escape); }, true, false},
        {"Enter on Cancel", running, [](QDialog& d) { PressKey(d, Qt::Key_Return, "btnCancel"); }, true, false},
        {"Enter elsewhere while running", running, [](QDialog& d) { PressKey(d, Qt::Key_Return, "RichEditText"); },
         false, false},
        {"close box after a failure", failed, [](QDialog& d) { CloseBox(d); }, false, true},
        {"Escape after a failure", failed, [](QDialog& d) { PressKey(d, Qt::Key_Escape); }, false, false},
        {"Enter after a failure", failed, [](QDialog& d) { PressKey(d, Qt::Key_Return, "RichEditText"); }, false, true},
        {"Close clicked", failed, [](QDialog& d) { Click(d, "btnClose"); }, false, true},
        {"close box, nothing enabled", succeededNotFinal, [](QDialog& d) { CloseBox(d); }, false, false},
        {"Enter, nothing enabled", succeededNotFinal, [](QDialog& d) { PressKey(d, Qt::Key_Return, "RichEditText"); },
         false, false},
    };
    // Each case builds a fresh window, puts it in its state and then presses.
    for (const auto& c : cases) {
        TFormProgress form;
        c.state(form);
        if (c.asks)
            Runner.Expect("FormCallBack", [](QDialog& d) { Click(d, "btnYes"); });
        c.press(form);
        // Cancel counts only when the question was answered; Close only when it was enabled.
        EXPECT_EQ(form.CancelPressed(), c.asks) << c.what;
        EXPECT_EQ(form.ClosePressed(), c.closePressed) << c.what;
        EXPECT_TRUE(form.isVisible()) << c.what << ": only the owner closes the window";
    }
}

TEST_F(ProgressWindowTest, WithoutQuestionCancelAlwaysCancels) {
    TFormProgress form;
    form.SetProgessFormType(ptCopyPCToFlash);
    // With no handler, Cancel asks no question.
    form.OnCancelPressed = nullptr;
    form.show();
    Click(form, "btnCancel");
    // The click alone marks the work as cancelled.
    EXPECT_TRUE(form.CancelPressed());
}

TEST_F(ProgressWindowTest, StaysOnTopWithItsOwnPictures) {
    TFormProgress form;
    // The window is kept above other windows.
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Without markPictures the window has five source and target pictures and two arrows of its
    // own.
    ASSERT_EQ(form.ImageListProgressBitmaps.size(), 5);
    ASSERT_EQ(form.PNGImageListDirection.size(), 2);
    for (const QPixmap& picture : form.ImageListProgressBitmaps + form.PNGImageListDirection)
        EXPECT_FALSE(picture.isNull()) << "drawn by the build into the graphics folder";
}

} // namespace
