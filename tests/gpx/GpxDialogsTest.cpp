// The GPX manager's three dialogs, shown through the scripted modal runner.
#include "gpx/frame/FChangeFilename.h"
#include "gpx/frame/FEditGpx.h"
#include "gpx/frame/FInstallGeocacheImages.h"
#include "gpx/model/UGpxFile.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/TranslationCheck.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <memory>

using namespace ModalScript;

namespace {

// The language singleton is replaced by one read from a small resource, so the dialog texts are
// known. For example, "exists %s" is filled with the file name and "total %s" with a picture
// count.
class GpxDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        delete TLanguage::Instance();
        TLanguage::Instance()->Init(Dir.write("t.res", "String_Change_Filename_Already_Exists\texists %s\n"
                                                       "String_Change_Filename_Invalid_Character\tinvalid\n"
                                                       "String_Install_Geocache_Images_Hint_Total_Number\ttotal %s\n"
                                                       "String_Install_Geocache_Images_Hint_Number_Per_Cache\tper %s\n"
                                                       "FormEditGpx_EditName\tnot a name\n"));
    }
    // Deleting the instance again keeps these texts out of later tests.
    void TearDown() override { delete TLanguage::Instance(); }

    TempFolder Dir;
    // The runner answers each modal dialog, found by object name, with the callback passed to
    // Expect.
    TScriptedModalRunner Runner;
};

// A file whose geocaches hold these numbers of pictures.
std::unique_ptr<TGpxFile> cacheFile(const TempFolder& Dir, const QString& Name, std::initializer_list<int> Pictures) {
    // Each number in Pictures becomes one geocache waypoint whose long description holds that many
    // escaped img tags. For example, {5} gives one cache with the images 0.jpg to 4.jpg.
    QByteArray gpx = "<gpx xmlns:groundspeak=\"g\">";
    for (const int images : Pictures) {
        QByteArray html;
        for (int i = 0; i < images; ++i)
            html += QStringLiteral("&lt;img src=\"http://x.org/%1.jpg\"&gt;").arg(i).toUtf8();
        gpx += "<wpt lat=\"1\" lon=\"2\"><sym>Geocache</sym><groundspeak:cache><groundspeak:long_description>" + html +
               "</groundspeak:long_description></groundspeak:cache></wpt>";
    }
    auto file = std::make_unique<TGpxFile>();
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
    EXPECT_TRUE(file->LoadFromGpxFile(Dir.write(Name, gpx + "</gpx>")));
    return file;
}

} // namespace

// On showing, the dialog holds the values set before it and has focus on Save. On saving, spaces
// are trimmed from the name, and leading and trailing blanks and newlines are trimmed from the
// description.
TEST_F(GpxDialogs, EditShowsTheValuesAndSavesThemTrimmed) {
    TFormEditGpx form;
    form.SetTitle("Edit track");
    form.SetName("Old");
    form.SetDescription("Old text");
    EXPECT_EQ(form.windowTitle(), "Edit track");
    Runner.Expect("FormEditGpx", [](QDialog& d) {
        EXPECT_EQ(Child<QLineEdit>(d, "EditName")->text(), "Old");
        EXPECT_EQ(Child<QPlainTextEdit>(d, "MemoDescription")->toPlainText(), "Old text");
        EXPECT_EQ(d.focusWidget(), Child<QPushButton>(d, "ButtonSave"));
        Child<QLineEdit>(d, "EditName")->setText("  New name ");
        Child<QPlainTextEdit>(d, "MemoDescription")->setPlainText("\n line one\nline two  \n");
        Click(d, "ButtonSave");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.Name(), "New name");
    EXPECT_EQ(form.Description(), "line one\nline two");
}

// A stored name longer than the field's limit is shown and saved whole; the user may shorten it,
// and type again only below the limit; a name typed anew stops at 255 characters.
TEST_F(GpxDialogs, EditLimitsTypingNeverTheNameGiven) {
    // 300 characters is more than the 255 the field lets anyone type.
    const QString stored(300, 'n');
    TFormEditGpx form;
    form.SetName(stored);
    Runner.Expect("FormEditGpx", [&stored](QDialog& d) {
        auto* edit = Child<QLineEdit>(d, "EditName");
        EXPECT_EQ(edit->text(), stored);
        // The insert at the end is refused while the text is at 300 characters. After one
        // backspace it is at 299, still over the limit, so the next insert is refused too.
        edit->end(false);
        edit->insert("x");
        EXPECT_EQ(edit->text(), stored);
        // Still longer than the limit once shortened: nothing may be typed yet.
        edit->backspace();
        edit->insert("x");
        EXPECT_EQ(edit->text(), stored.left(299));
        Click(d, "ButtonSave");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.Name(), stored.left(299));

    TFormEditGpx fresh;
    Runner.Expect("FormEditGpx", [](QDialog& d) {
        auto* edit = Child<QLineEdit>(d, "EditName");
        // 260 inserts into an empty field stop at 255 characters, so the last 5 are dropped.
        for (int i = 0; i < 260; ++i)
            edit->insert("t");
        Click(d, "ButtonSave");
    });
    EXPECT_TRUE(fresh.Execute());
    EXPECT_EQ(fresh.Name(), QString(255, 't'));
}

// Cancel makes Execute return false and result() give 2, and the name keeps the value set before
// showing.
TEST_F(GpxDialogs, EditCancelKeepsTheValues) {
    TFormEditGpx form;
    form.SetName("Old");
    Runner.Expect("FormEditGpx", [](QDialog& d) {
        Child<QLineEdit>(d, "EditName")->setText("New");
        Click(d, "ButtonCancel");
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(form.result(), 2);
    EXPECT_EQ(form.Name(), "Old");
}

// Enter in the memo makes a new line; elsewhere it presses the focused button or Save, Escape
// always cancels.
TEST_F(GpxDialogs, EditKeys) {
    // Focus is the object name of the widget with focus. Result is 1 for Save and 2 for Cancel, as
    // result() gives them.
    struct TCase {
        const char* Focus;
        Qt::Key Key;
        int Result;
    };
    for (const TCase& c : {TCase{"ButtonSave", Qt::Key_Return, 1}, TCase{"ButtonCancel", Qt::Key_Return, 2},
                           TCase{"EditName", Qt::Key_Enter, 1}, TCase{"MemoDescription", Qt::Key_Escape, 2},
                           TCase{"ButtonSave", Qt::Key_Escape, 2}}) {
        TFormEditGpx form;
        Runner.Expect("FormEditGpx", [&c](QDialog& d) { PressKey(d, c.Key, c.Focus); });
        // The return value is not used here; the case reads result() instead.
        form.Execute();
        EXPECT_EQ(form.result(), c.Result) << c.Focus << " " << c.Key;
    }
    // Return inside the memo adds a line and leaves the dialog open. The new trailing newline is
    // trimmed again when Save is pressed.
    TFormEditGpx form;
    form.SetDescription("ab");
    Runner.Expect("FormEditGpx", [](QDialog& d) {
        auto* memo = Child<QPlainTextEdit>(d, "MemoDescription");
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(memo->toPlainText(), "ab\n");
        Click(d, "ButtonSave");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.Description(), "ab");
}

// Tour.GPX.gpx exists, so a name ending in an upper-case ".GPX" is treated as having no extension
// and gets ".gpx" added.
TEST_F(GpxDialogs, ChangeFilenameChecksCharactersAndExistence) {
    Dir.write("target/taken.gpx", "x");
    Dir.write("target/Tour.GPX.gpx", "x");
    TFormChangeFilename form;
    form.SetPath(Dir.file("target/"));
    form.SetFilename(" taken.gpx ");
    Runner.Expect("FormChangeFilename", [](QDialog& d) {
        auto* edit = Child<QLineEdit>(d, "EditFilename");
        auto* save = Child<QPushButton>(d, "btnSave");
        auto* error = Child<QLabel>(d, "LabelError");
        // The given name is shown trimmed and fully selected, and since it already exists, Save
        // starts disabled.
        EXPECT_EQ(edit->text(), "taken.gpx");
        EXPECT_EQ(edit->selectedText(), "taken.gpx");
        EXPECT_EQ(Child<QLabel>(d, "LabelMessage")->text(), "exists taken.gpx");
        EXPECT_TRUE(error->text().isEmpty()); // the message above says it on showing
        EXPECT_FALSE(save->isEnabled());

        edit->setText("a|b:c"); // ':' comes before '|' in character order
        // The ':' at index 3 is selected even though the '|' at index 1 comes first in the text.
        EXPECT_EQ(edit->selectionStart(), 3);
        EXPECT_EQ(edit->selectedText(), ":");
        EXPECT_EQ(error->text(), "invalid");
        EXPECT_FALSE(save->isEnabled());

        edit->setText("abc");
        EXPECT_TRUE(error->text().isEmpty());
        EXPECT_TRUE(save->isEnabled());

        edit->setText("taken"); // ".gpx" appended before the test
        EXPECT_EQ(error->text(), "exists taken.gpx");
        EXPECT_FALSE(save->isEnabled());

        edit->setText("Tour.GPX"); // the extension test is exact in case
        EXPECT_FALSE(save->isEnabled());

        edit->setText("   ");
        EXPECT_FALSE(save->isEnabled());

        // " fresh " is trimmed and gets ".gpx", which names no existing file, so Save is enabled.
        edit->setText(" fresh ");
        EXPECT_TRUE(save->isEnabled());
        Click(d, "btnSave");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.Filename(), "fresh.gpx");
    // Path keeps its trailing delimiter, so Path() plus Filename() is the full target path.
    EXPECT_EQ(form.Path() + form.Filename(), Dir.file("target/fresh.gpx"));
}

// Return accepts from the name field and cancels on Cancel, and Escape cancels.
TEST_F(GpxDialogs, ChangeFilenameKeys) {
    struct TCase {
        const char* Focus;
        Qt::Key Key;
        int Result;
    };
    for (const TCase& c : {TCase{"EditFilename", Qt::Key_Return, 1}, TCase{"btnCancel", Qt::Key_Return, 2},
                           TCase{"EditFilename", Qt::Key_Escape, 2}}) {
        TFormChangeFilename form;
        form.SetPath(Dir.file("none/"));
        form.SetFilename("new.gpx");
        Runner.Expect("FormChangeFilename", [&c](QDialog& d) { PressKey(d, c.Key, c.Focus); });
        form.Execute();
        EXPECT_EQ(form.result(), c.Result) << c.Focus;
    }
    // Enter never accepts through a disabled Save.
    TFormChangeFilename form;
    form.SetPath(Dir.file("none/"));
    // A name with ':' is found invalid as soon as the dialog shows, which leaves Save disabled
    // before any key is pressed.
    form.SetFilename("a:b");
    Runner.Expect("FormChangeFilename", [](QDialog& d) {
        EXPECT_EQ(Child<QLabel>(d, "LabelError")->text(), "invalid");
        PressKey(d, Qt::Key_Return, "EditFilename");
        EXPECT_TRUE(d.isVisible());
        Click(d, "btnCancel");
    });
    EXPECT_FALSE(form.Execute());
}

// The defaults are to install pictures, 3 per geocache, with no hint. ImagesPerGeocache gives -1
// for all pictures, the count for a limit, and 0 when installing is off; with installing off, the
// choices are disabled and the hint is hidden.
TEST_F(GpxDialogs, GeocacheImagesDefaultsAndChoices) {
    TFormInstallGeocacheImages form;
    EXPECT_TRUE(form.InstallGeocacheImages());
    EXPECT_EQ(form.ImagesPerGeocache(), 3);
    EXPECT_TRUE(form.Hint().isEmpty());

    form.RadioButtonAllImages->click();
    EXPECT_FALSE(form.RadioButtonLimitedImages->isChecked());
    EXPECT_EQ(form.ImagesPerGeocache(), -1);
    form.RadioButtonLimitedImages->click();
    EXPECT_FALSE(form.RadioButtonAllImages->isChecked());
    EXPECT_EQ(form.ImagesPerGeocache(), 3);

    form.CheckBoxInstallGeocacheImages->click();
    EXPECT_EQ(form.ImagesPerGeocache(), 0);
    EXPECT_FALSE(form.SpinEditImageCount->isEnabled());
    EXPECT_FALSE(form.RadioButtonAllImages->isEnabled());
    EXPECT_TRUE(form.LabelHint->isHidden());

    form.RadioButtonLimitedImages->setChecked(false);
    form.CheckBoxInstallGeocacheImages->click();
    EXPECT_EQ(form.ImagesPerGeocache(), 0); // neither choice

    // Typed text outside the range is not taken: "0" and "1000" leave the value at 3, while "999"
    // and "1" are taken as typed.
    for (const auto& [typed, kept] : {std::pair{"0", 3}, {"1000", 3}, {"999", 999}, {"1", 1}}) {
        form.SpinEditImageCount->setValue(7);
        form.SpinEditImageCount->clear();
        QTest::keyClicks(form.SpinEditImageCount, typed);
        EXPECT_EQ(form.SpinEditImageCount->value(), kept) << typed;
    }
    // The hint is shown trimmed.
    form.SetHint("  a hint ");
    EXPECT_EQ(form.LabelHint->text(), "a hint");
}

// One file has a cache with 5 pictures and the other a cache with 2. With a limit of 3, the total
// is min(5,3) + min(2,3) = 5, and the hint joins both formats. With all pictures it is 5 + 2 = 7.
// With a limit of 1 it is 1 + 1 = 2.
TEST_F(GpxDialogs, GeocacheImagesHintCountsThePictures) {
    const auto five = cacheFile(Dir, "five.gpx", {5});
    const auto two = cacheFile(Dir, "two.gpx", {2});
    const std::vector<TGpxFile*> files{five.get(), two.get()};
    TFormInstallGeocacheImages form;
    form.SetGpxFiles(&files);
    Runner.Expect("FormInstallGeocacheImages", [](QDialog& d) {
        auto* hint = Child<QLabel>(d, "LabelHint");
        EXPECT_EQ(hint->text(), "total 5 per 3");
        Child<QRadioButton>(d, "RadioButtonAllImages")->click();
        EXPECT_EQ(hint->text(), "total 7");
        Child<QRadioButton>(d, "RadioButtonLimitedImages")->click();
        Child<QSpinBox>(d, "SpinEditImageCount")->setValue(1);
        EXPECT_EQ(hint->text(), "total 2 per 1");
        // Save has focus, so Return accepts with the limit of 1 kept.
        EXPECT_EQ(d.focusWidget(), Child<QPushButton>(d, "ButtonSave"));
        PressKey(d, Qt::Key_Return);
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.ImagesPerGeocache(), 1);

    // Both Return on Cancel and Escape make Execute return false with result 2.
    Runner.Expect("FormInstallGeocacheImages", [](QDialog& d) { PressKey(d, Qt::Key_Return, "ButtonCancel"); });
    EXPECT_FALSE(form.Execute());
    Runner.Expect("FormInstallGeocacheImages", [](QDialog& d) { PressKey(d, Qt::Key_Escape); });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(form.result(), 2);
}

// In every language, each dialog in its filled state leaves no translated component blank.
TEST_F(GpxDialogs, NoBlankTextsInAnyLanguage) {
    Dir.write("target/taken.gpx", "x");
    const auto file = cacheFile(Dir, "c.gpx", {2});
    const std::vector<TGpxFile*> files{file.get()};
    for (const char* code : ProgramLanguages) {
        LoadProgramLanguage(code);
        const std::string where = code;
        TFormEditGpx edit;
        ExpectNoBlankTexts(edit, where);
        EXPECT_FALSE(edit.windowTitle().isEmpty());
        // A dialog with no name set shows an empty name field in every language.
        EXPECT_TRUE(edit.EditName->text().isEmpty());

        TFormChangeFilename change;
        change.SetPath(Dir.file("target/"));
        change.SetFilename("taken.gpx");
        Runner.Expect("FormChangeFilename", [&where](QDialog& d) {
            Child<QLineEdit>(d, "EditFilename")->setText("a:b");
            ExpectNoBlankTexts(d, where);
            d.done(2);
        });
        change.Execute();

        TFormInstallGeocacheImages images;
        images.SetGpxFiles(&files);
        Runner.Expect("FormInstallGeocacheImages", [&where](QDialog& d) {
            ExpectNoBlankTexts(d, where);
            d.done(2);
        });
        images.Execute();
    }
}
