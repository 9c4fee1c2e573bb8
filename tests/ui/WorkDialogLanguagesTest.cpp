// The drive-selection, progress, confirmation and memory-preview dialogs in every language of the
// program: every key they build exists, nothing shown is blank and no text is cut off.
#include "foundation/ULanguage.h"
#include "ui/dialogs/FConfirmDelete.h"
#include "ui/dialogs/FConfirmInstallation.h"
#include "ui/dialogs/FMemoryPreview.h"
#include "ui/dialogs/FProgress.h"
#include "ui/dialogs/FSelectRemovableDriveDlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The language codes checked, one program language file each.
const char* const Languages[] = {"de", "en", "fr", "nl"};

// The old table is deleted first so Instance() creates a new one, which then loads the tree's file
// for Code.
void loadLanguage(const char* Code) {
    delete TLanguage::Instance();
    TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.%1.res").arg(Code));
}

// Shown texts are not blank and fit their components (word-wrapped labels wrap instead).
void expectReadable(QDialog& Form, const std::string& Where) {
    // The layout only takes the sizes of the new texts once queued events run, so the size checks
    // below would otherwise compare against old sizes.
    QCoreApplication::processEvents(); // the layout takes the new texts' sizes
    EXPECT_FALSE(Form.windowTitle().isEmpty()) << Where;
    for (const QLabel* label : Form.findChildren<QLabel*>()) {
        // Labels hidden within the form are skipped, since nothing shown depends on them.
        if (!label->isVisibleTo(&Form))
            continue;
        const std::string name = Where + " " + label->objectName().toStdString();
        EXPECT_FALSE(label->text().isEmpty()) << name;
        // A one-line label must have room for its preferred width. A word-wrapped label must
        // instead need no more height at its current width than it has.
        if (!label->wordWrap())
            EXPECT_LE(label->sizeHint().width(), label->width())
                << name << " clips \"" << label->text().toStdString() << "\"";
        else
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name << " clips its lines";
    }
    // Buttons get the same checks as one-line labels: not blank, and as wide as their text needs.
    for (const QAbstractButton* button : Form.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&Form))
            continue;
        const std::string name = Where + " " + button->objectName().toStdString();
        EXPECT_FALSE(button->text().isEmpty()) << name;
        EXPECT_LE(button->sizeHint().width(), button->width())
            << name << " clips \"" << button->text().toStdString() << "\"";
    }
}

// Builds every key the dialogs compose. The 14 prefixes times 4 parts give 56 progress keys, less
// Update_Software_Text, which makes 55. There are also 6 callback keys and one error key for each
// of the 35 codes.
TEST(WorkDialogLanguages, EveryKeyTheDialogsBuildHasAText) {
    QStringList keys;
    for (const char* prefix :
         {"Delete", "Delete_Preview", "Copy_To_Flash", "Copy_To_SDCard", "Move_To_Flash", "Move_To_SDCard",
          "Copy_CD_To_PC", "Internet_Download", "Download_Geocache_Images", "Copy_GPX_Files_To_Flash",
          "Copy_GPX_Files_To_SDCard", "Move_Bidirectional", "Update_Catalog", "Update_Software"})
        for (const char* part : {"Headline", "Text", "Success", "Failure"})
            if (QLatin1String(prefix) != QLatin1String("Update_Software") ||
                QLatin1String(part) != QLatin1String("Text"))
                keys << QStringLiteral("String_Progress_%1_%2").arg(prefix, part);
    for (const char* question : {"Cancel_Delete", "Cancel_Copy", "Not_Applicable"})
        for (const char* part : {"Caption", "Text"})
            keys << QStringLiteral("String_Callback_%1_%2").arg(question, part);
    // The result codes the program's work reports.
    for (const int code :
         {2,    3,    5,    8,    13,   15,   21,   29,   30,   32,   50,   82,   87,   112,  1000,  1001,  1223, 1460,
          2250, 8000, 8001, 8002, 9000, 9001, 9002, 9003, 9004, 9021, 9023, 9024, 9025, 9028, 10000, 10001, 10002})
        keys << QStringLiteral("String_Windows_Error_%1").arg(code);
    for (const char* code : Languages) {
        loadLanguage(code);
        for (const QString& key : keys)
            EXPECT_FALSE(TLanguage::Instance()->GetStrRes(key).isEmpty()) << code << " " << key.toStdString();
        // Both texts must keep a %s placeholder in every language.
        EXPECT_TRUE(TLanguage::Instance()->GetStrRes("String_Windows_Error_Generic").contains("%s")) << code;
        EXPECT_TRUE(TLanguage::Instance()->GetStrRes("String_ConfirmInstallation_cxRadioButtonSDCard").contains("%s"))
            << code;
    }
    // The last loaded table is freed so later tests do not find it.
    delete TLanguage::Instance();
}

TEST(WorkDialogLanguages, NothingBlankNothingClipped) {
    for (const char* code : Languages) {
        loadLanguage(code);
        {
            TFormSelectRemovableDriveDlg drives;
            drives.show();
            expectReadable(drives, std::string(code) + " drives");
            const QAbstractItemModel* grid = drives.GridSelectRemovableDrive->model();
            // Column headers 1 to 3 of the drive grid must have text; column 0 is not checked.
            for (int column = 1; column < 4; ++column)
                EXPECT_FALSE(grid->headerData(column, Qt::Horizontal).toString().isEmpty()) << code << " " << column;
            // The dialog is ended with 2 before it is destroyed.
            drives.done(2);
        }
        {
            TFormConfirmInstallation install;
            // Both install targets are enabled and an SD-card drive is named, so every choice text
            // is shown and checked.
            install.SetEnableDevice(true);
            install.SetEnableSDCard(true);
            install.SetAssignedSDCardDrive("F:");
            install.show();
            expectReadable(install, std::string(code) + " installation");
        }
        {
            TFormConfirmDelete deletion;
            deletion.show();
            expectReadable(deletion, std::string(code) + " deletion");
        }
        // Every preview type from mpCopyPCToFlash to mpMoveExternalSDCardToFlash is checked. The
        // sizes run into the billions and one is negative, so the number texts are long.
        for (int type = mpCopyPCToFlash; type <= mpMoveExternalSDCardToFlash; ++type) {
            TFormMemoryPreview preview;
            preview.Init(TMemoryPreviewType(type), 1'900'000'000, 1'800'000'000, 3'100'000'000, -1'250'000'000, true);
            preview.show();
            expectReadable(preview, std::string(code) + " preview " + std::to_string(type));
        }
        for (int type = ptDeleteOnFlash; type <= ptMoveExternalSDCardToFlash; ++type) {
            TFormProgress progress;
            progress.SetProgessFormType(ptMoveFlashToExternalSDCard); // one kind keeps the texts before it
            progress.SetProgessFormType(TProgessFormType(type));
            progress.show();
            expectReadable(progress, std::string(code) + " progress " + std::to_string(type));
            // Odd types finish with 0 and even types with 1460, so both kinds of end text are
            // checked in every language.
            progress.AfterProgressFinished(type % 2 ? 0 : 1460, true);
            expectReadable(progress, std::string(code) + " progress finished " + std::to_string(type));
        }
    }
    // The table is freed for the same reason as in the test above.
    delete TLanguage::Instance();
}

} // namespace
