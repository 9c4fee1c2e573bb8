/*
 * Builds a fixed-size about box by placing labels and pictures at absolute coordinates over a
 * background picture, with a one-pixel line and an OK panel below. Version texts come from a
 * provider, which falls back to the application's own version info. The licence link is a label
 * plus an arrow picture, handled through an event filter. A click opens the licence file found in
 * the program folder, or reports that it could not be opened.
 */
#include "ui/dialogs/FInfo.h"
#include "device/update/UFileVersion.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UPaths.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Pixel sizes: the form is 280 high for the background, 1 for the line and 44 for the buttons, 325
// in all; text starts 150 from the left.
constexpr int FormWidth = 460;
constexpr int BackgroundHeight = 280;
constexpr int ButtonPanelHeight = 44;
constexpr int TextLeft = 150;

QLabel* label(QWidget* Parent, const char* Name, int Top, int PointSize, bool Bold, bool WordWrap = false) {
    QLabel* result = CreatePlainLabel(Parent, Name, WordWrap);
    QFont font(QStringLiteral("Arial"), PointSize);
    font.setBold(Bold);
    result->setFont(font);
    // Each label ends 20 pixels short of the right edge, so it is 460 - 150 - 20 = 290 wide, and
    // is one font line plus 2 high.
    result->setGeometry(TextLeft, Top, FormWidth - TextLeft - 20, QFontMetrics(font).height() + 2);
    return result;
}

void setColour(QWidget* Widget, const QColor& Colour) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Widget->setPalette(palette);
}

} // namespace

TFormInfo::TFormInfo(QWidget* Parent, TVersionInfoProvider VersionInfo, QString ProgramFolder, TURLOpener Opener)
    : QDialog(Parent), FProgramFolder(std::move(ProgramFolder)), FOpener(std::move(Opener)) {
    setObjectName(QStringLiteral("FormInfo"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(FormWidth, BackgroundHeight + 1 + ButtonPanelHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    if (!VersionInfo)
        VersionInfo = [](int Kind) { return GetApplicationVersionInfo(Kind); };
    if (FProgramFolder.isEmpty())
        FProgramFolder = QCoreApplication::applicationDirPath();

    ImageBackground = new TPictureBox(this);
    ImageBackground->setObjectName(QStringLiteral("ImageBackground"));
    ImageBackground->setGeometry(0, 0, FormWidth, BackgroundHeight);
    ImageBackground->LoadGraphic(QStringLiteral("about_background.png"));

    const QColor text(19, 19, 19);
    LabelApp = label(this, "LabelApp", 28, 16, true);
    LabelVersion = label(this, "LabelVersion", 62, 9, false);
    LabelCopyright = label(this, "LabelCopyright", 82, 9, false);
    LabelText = label(this, "LabelText", 110, 9, false, true);
    // Leaves room for wrapped lines: 52 pixels from top 110 ends at 162, before LabelVersionInfo
    // at 170.
    LabelText->setFixedHeight(52);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelVersionInfo = label(this, "LabelVersionInfo", 170, 9, true);
    LabelCatalogVersion = label(this, "LabelCatalogVersion", 190, 9, false);
    LabelLicense = label(this, "LabelLicense", 218, 9, true);
    LabelLicense->setCursor(Qt::PointingHandCursor);
    setColour(LabelLicense, QColor(223, 0, 5));
    LabelKelo = label(this, "LabelKelo", 250, 8, false);
    for (QLabel* l : {LabelApp, LabelVersion, LabelCopyright, LabelText, LabelVersionInfo, LabelCatalogVersion})
        setColour(l, text);
    setColour(LabelKelo, QColor(112, 112, 112));

    ImageArrow = new TPictureBox(this);
    ImageArrow->setObjectName(QStringLiteral("ImageArrow"));
    ImageArrow->LoadGraphic(QStringLiteral("image_arrow.png"));
    // A missing arrow graphic still leaves a 9 by 9 clickable area beside the link.
    ImageArrow->resize(ImageArrow->Picture().isNull() ? QSize(9, 9) : ImageArrow->Picture().size());
    ImageArrow->setCursor(Qt::PointingHandCursor);
    // Both parts of the link are watched by eventFilter, so a press on either opens the licence.
    LabelLicense->installEventFilter(this);
    ImageArrow->installEventFilter(this);

    ImageLine = CreateImageLine(this);
    ImageLine->setGeometry(0, BackgroundHeight, FormWidth, 1);
    PanelButtons = new QFrame(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    PanelButtons->setGeometry(0, BackgroundHeight + 1, FormWidth, ButtonPanelHeight);
    ButtonOK = CreatePanelButton(PanelButtons, "ButtonOK", 107);
    // Enter is the form's to decide (keyPressEvent), never Qt's default-button handling.
    ButtonOK->setAutoDefault(false);
    // OK answers 1; Enter, Return and Escape reach it through keyPressEvent.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(1); });

    TranslateComponent(this);
    AlignPanelButtonsRight(PanelButtons);
    LabelApp->setText(VersionInfo(vikProductName) + QLatin1Char(' ') + VersionInfo(vikFileVersionShort));
    LabelVersion->setText(LanguageText("String_Version") + QLatin1Char(' ') + VersionInfo(vikFileVersion));
    LabelCopyright->setText(VersionInfo(vikLegalCopyright));
    // Stays empty until SetCatalogVersion is called.
    LabelCatalogVersion->clear();
    // Placed last, after translation has set the link's final text, because the arrow's position
    // depends on the label's width.
    PlaceArrow();
}

void TFormInfo::SetCatalogVersion(const QString& Value) {
    FCatalogVersion = Value;
    LabelCatalogVersion->setText(LanguageText("String_Catalog_Version") + QLatin1Char(' ') + Value);
}

std::optional<QString> TFormInfo::LicensePath() const {
    const QString name = LanguageText("String_License_File_Name").trimmed();
    // A file name of the program's folder only: no sub-folder, no way out of it.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    return Paths::joinRelative(Paths::includeTrailingDelimiter(FProgramFolder), name);
}

bool TFormInfo::OpenLicense() {
    const std::optional<QString> path = LicensePath();
    // Returns false both when there is no usable file name and when the opener fails.
    return path && OpenLocalFile(FOpener, *path);
}

void TFormInfo::LicenseClicked() {
    if (OpenLicense())
        return;
    // Without a desktop that opens it the link would do nothing visible: the user learns which
    // file to open.
    const std::optional<QString> path = LicensePath();
    // Names the full path when the name was usable, otherwise the raw name from the language
    // table.
    const TNotOpenedMessage message =
        NotOpenedMessage(path ? *path : LanguageText("String_License_File_Name").trimmed());
    ShowMessageDialog(this, message.Heading, message.Body);
}

void TFormInfo::PlaceArrow() {
    LabelLicense->adjustSize();
    const QRect text = LabelLicense->geometry();
    // The arrow sits 3 pixels right of the label's last pixel and is centred vertically. For
    // example, a label at top 218, 17 high, with a 9-pixel arrow puts the arrow at 218 + 4 = 222.
    ImageArrow->move(text.right() + 1 + 3, text.top() + (text.height() - ImageArrow->height()) / 2);
}

bool TFormInfo::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a left-button press acts, and it is swallowed; other events go on to QDialog.
    if ((Watched == LabelLicense || Watched == ImageArrow) && Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        LicenseClicked();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFormInfo::keyPressEvent(QKeyEvent* Event) {
    const int key = Event->key();
    // Escape answers 1 here just like Enter, through OK, while the close box answers 2 via reject.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        ButtonOK->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}
