/*
 * Tests how TranslateComponent fills the texts of a form's widgets from a language file, and the
 * RTF conversion used for rich texts. Each text comes from a key of the form prefix_objectName.
 * The form's object name is the prefix for every widget it holds, however deep, except inside a
 * frame, which uses its own prefix. Each test writes a tab-separated language file into a
 * temporary folder and loads it into the language singleton, which the fixture deletes before and
 * after each test.
 */
#include "QtPrinters.h"
#include "foundation/ULanguage.h"
#include "foundation/URtfText.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// A frame as the program declares them: its own QWidget class.
class TFrameWelcome : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A program subclass of a ready-made widget is no frame.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

namespace {
// Creates a T under parent with the given object name. The parent owns it; with a null parent, the
// caller must hand it to a widget that takes ownership.
template <typename T> T* named(QWidget* parent, const QString& name) {
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

class TranslateComponentTest : public ::testing::Test {
protected:
    // The singleton is deleted before and after each test so no texts carry over between tests.
    void SetUp() override { delete TLanguage::Instance(); }
    void TearDown() override { delete TLanguage::Instance(); }
    // Each line of the file is a key, a tab and the text.
    void Load(const QByteArray& lines) { TLanguage::Instance()->Init(FDir.write("t.res", lines)); }

    TempFolder FDir;
};

TEST_F(TranslateComponentTest, FormComponentsAndNestedFrameTakeTheirKeys) {
    // FormInfo_LabelHello shows that a label inside the frame does not take the form's prefix. The
    // key FrameWelcome shows that a frame's own title is left alone.
    Load("FormInfo\tAbout\n"
         "FormInfo_LabelVersion\tVersion 1\n"
         "FormInfo_GroupBoxInfo\tInfo\n"
         "FormInfo_ButtonOk\tOK\n"
         "FormInfo_CheckBoxAgree\tAgree\n"
         "FormInfo_RadioButtonA\tOption A\n"
         "FormInfo_EditName\tName\n"
         "FormInfo_MemoNotes\tline1\\nline2\n"
         "FormInfo_RichEditWelcome\t{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\b Hello\\b0  world\\par Next}\n"
         "FormInfo_TabSheetGeneral\tGeneral\n"
         "FormInfo_LabelOnPage\tOn page\n"
         "FormInfo_MenuFile\tFile\n"
         "FormInfo_ActionExit\tExit\n"
         "FormInfo_ColumnSize\tSize\n"
         "FormInfo_LinkHome\tHome page\n"
         "FormInfo_LabelHello\twrong prefix\n"
         "FrameWelcome\tframe caption\n"
         "FrameWelcome_LabelHello\tHello\n"
         "FrameWelcome_LabelVersion\tframe version\n");
    QDialog form;
    form.setObjectName("FormInfo");
    auto* group = named<QGroupBox>(&form, "GroupBoxInfo");
    auto* labelVersion = named<QLabel>(group, "LabelVersion");
    auto* button = named<QPushButton>(&form, "ButtonOk");
    auto* check = named<QCheckBox>(&form, "CheckBoxAgree");
    auto* radio = named<QRadioButton>(&form, "RadioButtonA");
    auto* edit = named<QLineEdit>(&form, "EditName");
    auto* memo = named<QPlainTextEdit>(&form, "MemoNotes");
    auto* rich = named<QTextEdit>(&form, "RichEditWelcome");
    // The tab text comes from the page's name, not from the tab widget's.
    auto* tabs = named<QTabWidget>(&form, "PageControl");
    auto* page = named<QWidget>(nullptr, "TabSheetGeneral");
    tabs->addTab(page, "tab");
    auto* labelOnPage = named<QLabel>(page, "LabelOnPage");
    auto* menu = named<QMenu>(&form, "MenuFile");
    auto* action = new QAction(&form);
    action->setObjectName("ActionExit");
    menu->addAction(action);
    QString column;
    // A caption without a widget: the callback receives the text of the key ColumnSize.
    new TTranslatedCaption(&form, "ColumnSize", [&column](const QString& text) { column = text; });
    auto* link = named<TLinkLabel>(&form, "LinkHome");
    auto* unnamed = new QLabel("unnamed stays", &form);
    // Names starting with qt_ are left alone, like widgets without a name.
    auto* internal = named<QLabel>(&form, "qt_internal");
    internal->setText("internal stays");

    auto* frame = named<TFrameWelcome>(&form, "FrameWelcome");
    frame->setWindowTitle("frame title");
    // The label sits in a plain panel inside the frame and still takes the frame's prefix.
    auto* panel = named<QWidget>(frame, "PanelInner");
    auto* hello = named<QLabel>(panel, "LabelHello");
    auto* frameVersion = named<QLabel>(frame, "LabelVersion");

    TranslateComponent(&form);

    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_EQ(labelVersion->text(), "Version 1");
    EXPECT_EQ(group->title(), "Info");
    EXPECT_EQ(button->text(), "OK");
    EXPECT_EQ(check->text(), "Agree");
    EXPECT_EQ(radio->text(), "Option A");
    EXPECT_EQ(edit->text(), "Name");
    // The \n written in the language file becomes a real line break.
    EXPECT_EQ(memo->toPlainText(), "line1\nline2");
    // The RTF text is converted, with \par becoming a line break.
    EXPECT_EQ(rich->toPlainText(), "Hello world\nNext");
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(labelOnPage->text(), "On page");
    EXPECT_EQ(menu->title(), "File");
    EXPECT_EQ(action->text(), "Exit");
    EXPECT_EQ(column, "Size");
    // A program subclass of QLabel is translated as a label, not as a frame.
    EXPECT_EQ(link->text(), "Home page");
    EXPECT_EQ(unnamed->text(), "unnamed stays");
    EXPECT_EQ(internal->text(), "internal stays");

    // The frame's own title keeps its text even though the key FrameWelcome exists.
    EXPECT_EQ(frame->windowTitle(), "frame title");
    EXPECT_EQ(hello->text(), "Hello");
    EXPECT_EQ(frameVersion->text(), "frame version");
}

TEST_F(TranslateComponentTest, MissingKeysBlankTheTexts) {
    Load("Other\tx\n");
    QDialog form;
    form.setObjectName("FormInfo");
    form.setWindowTitle("old title");
    auto* label = named<QLabel>(&form, "LabelVersion");
    label->setText("old");
    auto* button = named<QPushButton>(&form, "ButtonOk");
    button->setText("old");

    TranslateComponent(&form);

    // Texts whose keys are missing become empty rather than keeping their old values.
    EXPECT_EQ(form.windowTitle(), "");
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(button->text(), "");
}

TEST_F(TranslateComponentTest, UnnamedFramesAndFormsTakeTheirClassName) {
    Load("FrameWelcome_LabelHello\tHello\n");
    QDialog form;
    // Without an object name, the class name TFrameWelcome without its leading T gives the prefix.
    auto* frame = new TFrameWelcome(&form);
    auto* hello = named<QLabel>(frame, "LabelHello");

    TranslateComponent(&form);

    EXPECT_EQ(hello->text(), "Hello");
    // A frame translated on its own uses its own prefix too.
    hello->setText("changed");
    TranslateComponent(frame);
    EXPECT_EQ(hello->text(), "Hello");
    // A null component is accepted.
    TranslateComponent(nullptr);
}

TEST(RtfText, ConvertsTheRtfOfLanguageTexts) {
    QTextEdit edit;
    edit.setHtml(RtfToHtml("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                           "{\\*\\generator x;}Caf\\'e9 \\'80 \\{a<b\\}\\par\\i it\\i0  \\u8364?\\tab end}"));
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC {a<b}\nit \xE2\x82\xAC\tend"));
    EXPECT_TRUE(RtfToHtml("{\\rtf1 \\b bold\\b0 }").contains("<b>bold</b>"));
    EXPECT_TRUE(IsRtfText("{\\rtf1 x}"));
    // The RTF header must begin at the very first character; a leading space makes the text plain.
    EXPECT_FALSE(IsRtfText(" {\\rtf1 x}"));
}
} // namespace

#include "TranslateComponentTest.moc"
