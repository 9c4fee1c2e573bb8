#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UModalRunner.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QColor DialogText(0, 36, 96);
const QColor HeadingText(19, 19, 19);

QFont boldArial(int pointSize) {
    QFont font(QStringLiteral("Arial"), pointSize);
    font.setBold(true);
    return font;
}

// Disabled components keep the style's grey text, so a disabled button looks disabled.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colour);
    widget->setPalette(palette);
}

QFrame* whitePanel(QWidget* owner, const char* name) {
    auto* panel = new QFrame(owner);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    return panel;
}

bool isPreviewedKey(const QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape);
}

} // namespace

// One application-wide filter per dialog: key events go to the focused child first, so only a
// filter in front of every receiver lets the dialog see them before any child does.
class TDialogKeyPreview : public QObject {
public:
    explicit TDialogKeyPreview(TFormBaseDlg* Dialog) : QObject(Dialog), FDialog(Dialog) {
        if (qApp)
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != FDialog)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isPreviewedKey(key))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // Claim the key as a plain key press, so no shortcut takes it before the preview.
            event->accept();
            return true;
        }
        return FDialog->KeyPreview(key->key());
    }

private:
    TFormBaseDlg* FDialog;
};

TFormBaseDlg::TFormBaseDlg(QWidget* parent) : QDialog(parent) {
    // A dialog border: title and close box only, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(510, 321);
    setFont(boldArial(8));
    setTextColour(this, DialogText);

    PanelHeading = whitePanel(this, "PanelHeading");
    PanelHeading->setFixedHeight(57);
    PanelHeading->hide();
    cxLabelHeading = new QLabel(PanelHeading);
    cxLabelHeading->setObjectName(QStringLiteral("cxLabelHeading"));
    cxLabelHeading->setTextFormat(Qt::PlainText); // headings are language texts and outside values
    cxLabelHeading->setFont(boldArial(12));
    setTextColour(cxLabelHeading, HeadingText);
    auto* headingLayout = new QHBoxLayout(PanelHeading);
    headingLayout->setContentsMargins(15, 27, 15, 0);
    headingLayout->addWidget(cxLabelHeading, 0, Qt::AlignLeft | Qt::AlignTop);

    PanelClient = whitePanel(this, "PanelClient");
    PanelStatus = whitePanel(this, "PanelStatus");
    PanelStatus->setFixedHeight(40);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelHeading);
    layout->addWidget(PanelClient, 1);
    layout->addWidget(PanelStatus);
    // Panels get their final size now, so descendants can place buttons in their constructors.
    layout->activate();

    new TDialogKeyPreview(this);
}

QString TFormBaseDlg::Headline() const {
    return cxLabelHeading->text();
}

void TFormBaseDlg::SetHeadline(const QString& Value) {
    cxLabelHeading->setText(Value);
    setWindowTitle(Value);
}

bool TFormBaseDlg::Execute() {
    return RunModal(*this) == 1;
}

void TFormBaseDlg::FormCreate() {
    setWindowTitle(cxLabelHeading->text());
}

void TFormBaseDlg::showEvent(QShowEvent* event) {
    if (const QScreen* shown = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
    FormShow();
}

void TFormBaseDlg::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TFormBaseDlg::reject() {
    done(2);
}

bool TFormBaseDlg::OkCancelKeyPreview(int Key, QAbstractButton* Ok, QAbstractButton* Cancel) {
    if (Key == Qt::Key_Escape || focusWidget() == Cancel)
        Cancel->click();
    else
        Ok->click();
    return true;
}

void TFormBaseDlg::setVisible(bool visible) {
    // QDialog makes push buttons default buttons (autoDefault) and then clicks one on Enter; the
    // dialogs decide Enter themselves in KeyPreview.
    if (visible) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
    QDialog::setVisible(visible);
}

QPushButton* CreatePanelButton(QWidget* Panel, const char* Name, int Width) {
    constexpr int Height = 25;
    auto* button = new QPushButton(Panel);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(0, (Panel->height() - Height) / 2, Width, Height);
    return button;
}

QLabel* CreatePlainLabel(QWidget* Parent, const char* Name, bool WordWrap) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(WordWrap);
    return label;
}
