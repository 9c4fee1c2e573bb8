// The drive-selection dialog on simulated drives: what it lists, how it follows the drive list
// while open, and that it never hands out a drive object a refresh has freed.
#include "device/SimDrives.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/ULanguage.h"
#include "support/ScriptedModalRunner.h"
#include "ui/dialogs/FSelectRemovableDriveDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
using namespace ModalScript;

const QString Form = QStringLiteral("FormSelectRemovableDriveDlg");

class SelectRemovableDriveDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Deleting the language object makes the Init below load only these tab-separated key and
        // text lines, so every caption the tests check comes from this file.
        delete TLanguage::Instance();
        TLanguage::Instance()->Init(FDir.write("t.res",
                                               "FormatString_Megabytes\t%s MB\n"
                                               "FormatString_Kilobytes\t%s KB\n"
                                               "FormatString_Gigabytes\t%s GB\n"
                                               "FormSelectRemovableDriveDlg\tPick a card\n"
                                               "FormSelectRemovableDriveDlg_cxLabelHeading\tHeading\n"
                                               "FormSelectRemovableDriveDlg_cxLabelInfoText\tInfo\n"
                                               "FormSelectRemovableDriveDlg_GridSelectRemovableDriveColumnName\tN\n"
                                               "FormSelectRemovableDriveDlg_GridSelectRemovableDriveColumnSize\tS\n"
                                               "FormSelectRemovableDriveDlg_GridSelectRemovableDriveColumnFree\tF\n"
                                               "FormSelectRemovableDriveDlg_cxButtonOk\tOK\n"
                                               "FormSelectRemovableDriveDlg_cxButtonCancel\tCancel\n"));
        // Clears any current drive and rebuilds the list from this fixture's fresh set of
        // simulated drives.
        List.SetCurrentDrive(nullptr);
        List.RefreshRemovableDrives();
    }
    void TearDown() override {
        List.SetCurrentDrive(nullptr);
        delete TLanguage::Instance();
    }

    // The dialog over the list, shown through the runner with Script; its modal result.
    int run(TFormSelectRemovableDriveDlg& Dialog, TScriptedModalRunner::TScript Script, bool VersionDLLOnly = false) {
        // The dialog must have the list before it is shown; SetShowVersionDLLOnly limits the rows
        // to cards that hold MirtIdentifiers/Version.DLL, as the prepared-cards case shows.
        Dialog.SetSelectableDrives(&List);
        Dialog.SetShowVersionDLLOnly(VersionDLLOnly);
        // The runner plays Script on the dialog whose form name is Form while RunModal has it
        // open; the script ends the dialog.
        Runner.Expect(Form, std::move(Script));
        return RunModal(Dialog);
    }
    // Reads one grid column row by row from the model. Column 0 is the icon cell, 1 the name, 2
    // the size and 3 the free space.
    static QStringList column(QDialog& Dialog, int Column) {
        const QAbstractItemModel* model = Child<QTreeView>(Dialog, "GridSelectRemovableDrive")->model();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, Column).data().toString();
        return texts;
    }
    static int focusedRow(QDialog& Dialog) {
        return Child<QTreeView>(Dialog, "GridSelectRemovableDrive")->currentIndex().row();
    }
    static void focusRow(QDialog& Dialog, int Row) {
        auto* grid = Child<QTreeView>(Dialog, "GridSelectRemovableDrive");
        // Setting the current index in the name column moves the focus row that OK and Return act
        // on.
        grid->setCurrentIndex(grid->model()->index(Row, 1));
    }
    TRemovableDrive* drive(char Letter) const {
        TRemovableDrive* d = nullptr;
        // Returns the object the list holds right now for that letter, so tests compare identity
        // with what the dialog yields.
        return List.GetDriveByLetter(QChar(Letter), d) ? d : nullptr;
    }

    TempFolder FDir;
    TSimDrives Drives;
    TRemovableDrives& List = TRemovableDrives::Instance();
    TScriptedModalRunner Runner;
};

TEST_F(SelectRemovableDriveDlgTest, ListsTheCardsOfTheListAndOkYieldsTheFocusedOne) {
    // The device's own drive (E), a prepared card (F) and a blank one (G).
    Drives.plug("flash", "Letter=E\nCapacity=1G\n", {"DeviceInfo.txt", "MirtIdentifiers/Version.DLL"});
    // E carries DeviceInfo.txt and is left out of both cases; G lacks Version.DLL, so only the
    // filtered case drops it.
    Drives.plug("prepared", "Letter=F\nCapacity=64M\nFree=20M\n", {"MirtIdentifiers/Version.DLL"});
    Drives.plug("blank", "Letter=G\nCapacity=1G\n");
    const struct {
        const char* what;
        bool versionDllOnly;
        QStringList names;
    } cases[] = {
        {"every card", false, {"prepared (F:)", "blank (G:)"}},
        {"prepared cards only", true, {"prepared (F:)"}},
    };
    for (const auto& c : cases) {
        // Each case compares SelectedDrive with the object of this refresh's list.
        List.RefreshRemovableDrives();
        TFormSelectRemovableDriveDlg dialog;
        EXPECT_EQ(run(
                      dialog,
                      [&](QDialog& d) {
                          EXPECT_EQ(column(d, 1), c.names) << c.what;
                          EXPECT_EQ(column(d, 0), QStringList(c.names.size(), QString())) << "icon cells have no text";
                          EXPECT_EQ(focusedRow(d), 0) << c.what;
                          Click(d, "cxButtonOk");
                      },
                      c.versionDllOnly),
                  1);
        // Focus starts on row 0, and F sorts first in both cases, so OK yields F.
        EXPECT_EQ(dialog.SelectedDrive(), drive('F')) << c.what;
    }

    List.RefreshRemovableDrives();
    TFormSelectRemovableDriveDlg dialog;
    run(dialog, [&](QDialog& d) {
        // Both figures keep back 15 MiB: capacity 64 MiB less 15 gives 49 MB, and free space 20
        // MiB less 15 gives 5 MB.
        EXPECT_EQ(column(d, 2).value(0), "49 MB") << "64 MiB less the 15 MiB reserve";
        EXPECT_EQ(column(d, 3).value(0), "5 MB");
        // Return on a focused row accepts like OK, so row 1 (G) is yielded.
        focusRow(d, 1);
        PressKey(d, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.SelectedDrive(), drive('G'));
}

TEST_F(SelectRemovableDriveDlgTest, WithoutCardsTheGridIsEmptyAndOkYieldsNothing) {
    Drives.plug("flash", "Letter=E\nCapacity=1G\n", {"DeviceInfo.txt"});
    List.RefreshRemovableDrives();
    TFormSelectRemovableDriveDlg dialog;
    EXPECT_EQ(run(dialog,
                  [](QDialog& d) {
                      EXPECT_TRUE(column(d, 1).isEmpty());
                      Click(d, "cxButtonOk");
                  }),
              1);
    // With no rows, OK still gives result 1 but yields no drive.
    EXPECT_EQ(dialog.SelectedDrive(), nullptr);
}

TEST_F(SelectRemovableDriveDlgTest, GridLayoutAndTexts) {
    Drives.plug("a", "Letter=F\nCapacity=64M\n");
    List.RefreshRemovableDrives();
    TFormSelectRemovableDriveDlg dialog;
    // The size is checked before the dialog is shown.
    EXPECT_EQ(dialog.size(), QSize(592, 312));
    run(dialog, [](QDialog& d) {
        auto* grid = Child<QTreeView>(d, "GridSelectRemovableDrive");
        const QHeaderView* header = grid->header();
        EXPECT_EQ(header->sectionSize(0), 40);
        EXPECT_EQ(header->sectionSize(2), 120);
        EXPECT_EQ(header->sectionSize(3), 120);
        // The name column takes the viewport width left after the fixed 40, 120 and 120 pixel
        // columns: 280 pixels in all.
        EXPECT_EQ(header->sectionSize(1), grid->viewport()->width() - 280);
        EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed) << "no column sizing by the user";
        EXPECT_FALSE(grid->isSortingEnabled());
        EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        // Each row is 32 pixels high.
        EXPECT_EQ(grid->visualRect(grid->model()->index(0, 1)).height(), 32);
        QStringList captions;
        for (int column = 1; column < 4; ++column)
            captions << grid->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(captions, QStringList({"N", "S", "F"}));
        EXPECT_EQ(d.windowTitle(), "Pick a card");
        EXPECT_EQ(Child<QLabel>(d, "cxLabelInfoText")->text(), "Info");
        PressKey(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.SelectedDrive(), nullptr);
}

// While open, every refresh rebuilds the rows; the focus stays on the drive the user focused while
// it is listed, and OK only ever yields an object of the current list.
TEST_F(SelectRemovableDriveDlgTest, FollowsTheListWhileOpen) {
    Drives.plug("f", "Letter=F\nCapacity=64M\n");
    Drives.plug("g", "Letter=G\nCapacity=64M\n");
    List.RefreshRemovableDrives();
    TFormSelectRemovableDriveDlg dialog;
    EXPECT_EQ(run(dialog,
                  [&](QDialog& d) {
                      focusRow(d, 1);
                      // D sorts before F and G, so the refresh moves G from row 1 to row 2 and the
                      // focus follows it.
                      Drives.plug("d", "Letter=D\nCapacity=64M\n");
                      List.RefreshRemovableDrives();
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(column(d, 1), QStringList({"d (D:)", "f (F:)", "g (G:)"})) << "inserted card listed";
                      EXPECT_EQ(focusedRow(d), 2) << "the focus stays on G";

                      Drives.unplug("g");
                      List.RefreshRemovableDrives();
                      EXPECT_EQ(column(d, 1), QStringList({"d (D:)", "f (F:)"}));
                      // Once the focused drive is no longer listed, the focus falls back to row 0.
                      EXPECT_EQ(focusedRow(d), 0) << "G is gone: the first row";
                      focusRow(d, 1);
                      // The focused F vanishes on this refresh; only D remains, so OK must yield
                      // the D object of the newest list.
                      Drives.unplug("f");
                      List.RefreshRemovableDrives();
                      Click(d, "cxButtonOk");
                  }),
              1);
    // Under AddressSanitizer, a freed drive fails here.
    ASSERT_EQ(dialog.SelectedDrive(), drive('D'));
    EXPECT_EQ(dialog.SelectedDrive()->GetName(), "d (D:)");
}

// OK returns 1 and every other way returns 2, and only OK yields a drive. In every case the dialog
// must leave the list's set of dialogs it rebuilds.
TEST_F(SelectRemovableDriveDlgTest, UnregistersOnEveryWayOut) {
    Drives.plug("f", "Letter=F\nCapacity=64M\n");
    List.RefreshRemovableDrives();
    const struct {
        const char* what;
        std::function<void(QDialog&)> end;
        int result;
    } ways[] = {
        {"OK", [](QDialog& d) { Click(d, "cxButtonOk"); }, 1},
        {"Cancel", [](QDialog& d) { Click(d, "cxButtonCancel"); }, 2},
        {"Enter on Cancel", [](QDialog& d) { PressKey(d, Qt::Key_Return, "cxButtonCancel"); }, 2},
        {"Escape", [](QDialog& d) { PressKey(d, Qt::Key_Escape); }, 2},
        {"close box", [](QDialog& d) { CloseBox(d); }, 2},
    };
    for (const auto& way : ways) {
        TFormSelectRemovableDriveDlg dialog;
        EXPECT_EQ(run(dialog, way.end), way.result) << way.what;
        EXPECT_EQ(dialog.SelectedDrive() != nullptr, way.result == 1) << way.what;
        // Closing empties the rows.
        EXPECT_EQ(column(dialog, 1), QStringList()) << way.what << ": rows emptied";
        // A refresh after closing must not refill the rows, which shows the dialog no longer
        // follows the list.
        List.RefreshRemovableDrives();
        EXPECT_EQ(column(dialog, 1), QStringList()) << way.what << ": no longer rebuilt";
    }
    // Freed while shown and registered: the next refresh must not reach it.
    {
        // Shown without the runner and destroyed at the end of this block while still registered;
        // destruction alone must take it off the list before the refresh at the block's end.
        TFormSelectRemovableDriveDlg dialog;
        dialog.SetSelectableDrives(&List);
        dialog.show();
        EXPECT_EQ(column(dialog, 1), QStringList({"f (F:)"}));
    }
    List.RefreshRemovableDrives();
}

} // namespace
