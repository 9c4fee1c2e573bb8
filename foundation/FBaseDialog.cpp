/*
 * Builds the base dialog's fixed 510 by 321 window: a 57-pixel white heading panel, hidden until a
 * descendant shows it, above a stretching white client panel and a 40-pixel white status panel,
 * with no margins or spacing. Showing the dialog centres it and then runs FormShow. Ending it runs
 * FormClose before Qt closes it.
 */
#include "foundation/FBaseDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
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

// Sets one colour for window, edit and button text so labels, inputs and buttons match; child
// widgets inherit it unless they set their own.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

QFrame* whitePanel(QWidget* owner, const char* name) {
    auto* panel = new QFrame(owner);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    // Without auto-fill the white Window colour would not be painted behind the panel.
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace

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
    cxLabelHeading->setFont(boldArial(12));
    setTextColour(cxLabelHeading, HeadingText);
    auto* headingLayout = new QHBoxLayout(PanelHeading);
    // The large top margin puts the heading label near the bottom of the 57-pixel panel.
    headingLayout->setContentsMargins(15, 27, 15, 0);
    headingLayout->addWidget(cxLabelHeading, 0, Qt::AlignLeft | Qt::AlignTop);

    PanelClient = whitePanel(this, "PanelClient");
    PanelStatus = whitePanel(this, "PanelStatus");
    PanelStatus->setFixedHeight(40);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelHeading);
    // Only the client panel stretches: 321 - 57 - 40 = 224 pixels with the heading shown, 281 with
    // it hidden.
    layout->addWidget(PanelClient, 1);
    layout->addWidget(PanelStatus);
}

QString TFormBaseDlg::Headline() const {
    return cxLabelHeading->text();
}

void TFormBaseDlg::SetHeadline(const QString& Value) {
    cxLabelHeading->setText(Value);
    setWindowTitle(Value);
}

bool TFormBaseDlg::Execute() {
    return exec() == QDialog::Accepted;
}

void TFormBaseDlg::FormCreate() {
    // Reads the label after TranslateComponent has run, so the title shows the translated heading
    // rather than the one set at construction.
    setWindowTitle(cxLabelHeading->text());
}

void TFormBaseDlg::showEvent(QShowEvent* event) {
    if (const QScreen* shown = screen()) {
        // Centres the whole frame, border included, on the screen's available area before the base
        // class shows the window.
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
    FormShow();
}

void TFormBaseDlg::done(int result) {
    // The hook runs while the dialog is still open and before QDialog::done sets its result.
    FormClose();
    QDialog::done(result);
}
