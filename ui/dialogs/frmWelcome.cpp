/*
 * Builds the welcome frame: a plain label aligned top-left in a layout with margins, which
 * InitFrame fills with the text LanguageText gives for the welcome key.
 */
#include "ui/dialogs/frmWelcome.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/FBaseDialog.h"

#include <QLabel>
#include <QVBoxLayout>

TFrameWelcome::TFrameWelcome(QWidget* Owner) : QWidget(Owner) {
    setObjectName(QStringLiteral("FrameWelcome"));
    resize(483, 251);
    LabelText = CreatePlainLabel(this, "LabelText", true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 10, 15, 10);
    layout->addWidget(LabelText);
}

QString TFrameWelcome::GetCaption() {
    return LanguageText("String_Welcome_Screen_Caption");
}

void TFrameWelcome::InitFrame(TSoftwareItem*) {
    LabelText->setText(LanguageText("String_Welcome_Screen_Text"));
    // Sets a white background and black text in every colour group, so the page looks the same
    // whether active, inactive or disabled; autofill is needed for the white to be painted.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font = LabelText->font();
    font.setBold(false);
    LabelText->setFont(font);
    LabelText->setPalette(palette);
}
