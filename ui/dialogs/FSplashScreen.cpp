/*
 * Runs the start-up splash window as a single instance created on first request and held in
 * GInstance, which the static helpers use to write status lines while the window lives. The
 * constructor decides suppression from the arguments after the program's path. It sizes the window
 * to the background picture, places three labels relative to that size and centres the window on
 * the primary screen. ShowMe makes the window opaque and shows it. FadeOut starts a 40 ms timer
 * whose Tick steps the opacity down and finally closes the window, which then deletes itself after
 * closeEvent has cleared GInstance.
 */
#include "ui/dialogs/FSplashScreen.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <optional>
#include <thread>

namespace {

// Cleared by both closeEvent and the destructor, so Alive and Information see no window once it
// has closed or been freed.
TFormSplashBox* GInstance = nullptr;
std::optional<QStringList> GCommandLine;
TFormSplashBox::TSleeper GSleeper;

// Drops the first element, the program's own path; an empty list stays empty.
QStringList programArguments() {
    QStringList arguments = GCommandLine ? *GCommandLine : QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

// Transparent-background label in Arial at the given size, top-left aligned, with its text colour
// set through the WindowText palette role.
QLabel* splashLabel(QWidget* Parent, const char* Name, const QRect& Geometry, int PointSize, bool Bold,
                    const QColor& Colour) {
    QLabel* label = CreatePlainLabel(Parent, Name, true);
    QFont font(QStringLiteral("Arial"), PointSize);
    font.setBold(Bold);
    label->setFont(font);
    label->setGeometry(Geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    label->setPalette(palette);
    return label;
}

} // namespace

TFormSplashBox* TFormSplashBox::SplashForm() {
    if (!GInstance)
        GInstance = new TFormSplashBox();
    return GInstance;
}

bool TFormSplashBox::Alive() {
    return GInstance != nullptr;
}

// repaint paints at once rather than waiting for an event loop, and the wait comes from the
// injected sleeper when one is set.
bool TFormSplashBox::Information(const QString& Text) {
    if (!GInstance || GInstance->FSuppressed)
        return false;
    GInstance->InitLabel->setText(Text);
    GInstance->InitLabel->repaint();
    if (GSleeper)
        GSleeper(60);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return true;
}

void TFormSplashBox::FreeInstance() {
    // Deleting null does nothing, and the destructor clears GInstance, so repeated calls are
    // harmless.
    delete GInstance;
}

void TFormSplashBox::SetCommandLine(const QStringList& CommandLine) {
    GCommandLine = CommandLine;
}

void TFormSplashBox::SetSleeper(TSleeper Sleeper) {
    GSleeper = std::move(Sleeper);
}

TFormSplashBox::TFormSplashBox() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormSplashBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only what follows the program's name: its own path may hold a folder called "nosplash".
    FSuppressed = programArguments().join(QLatin1Char(' ')).toUpper().contains(QLatin1String("/NOSPLASH"));

    BackgroundImage = new TPictureBox(this);
    BackgroundImage->setObjectName(QStringLiteral("BackgroundImage"));
    BackgroundImage->LoadGraphic(QStringLiteral("splash_background.png"));
    // Without a loadable picture the window falls back to 480 by 300.
    const QSize size = BackgroundImage->Picture().isNull() ? QSize(480, 300) : BackgroundImage->Picture().size();
    setFixedSize(size);
    BackgroundImage->setGeometry(rect());
    const QColor white(255, 255, 255);
    // The labels keep a 28-pixel margin on each side, so with the 480-pixel fallback each label is
    // 424 wide, and InitLabel sits at y 266 (300 - 34).
    LabelWelcome = splashLabel(this, "LabelWelcome", QRect(28, 150, size.width() - 56, 30), 15, true, white);
    LabelHint = splashLabel(this, "LabelHint", QRect(28, 186, size.width() - 56, 36), 9, false, QColor(225, 225, 225));
    InitLabel = splashLabel(this, "InitLabel", QRect(28, size.height() - 34, size.width() - 56, 20), 8, false, white);
    InitLabel->setWordWrap(false);

    TimerSplash = new QTimer(this);
    TimerSplash->setObjectName(QStringLiteral("TimerSplash"));
    TimerSplash->setInterval(40);
    connect(TimerSplash, &QTimer::timeout, this, &TFormSplashBox::Tick);

    TranslateComponent(this);
    InitLabel->clear();
    // Starts fully transparent; only ShowMe raises the opacity.
    SetAlpha(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TFormSplashBox::~TFormSplashBox() {
    if (GInstance == this)
        GInstance = nullptr;
}

void TFormSplashBox::ShowMe() {
    if (FSuppressed)
        return;
    // Shown at once at full opacity: there is no fade-in.
    SetAlpha(255);
    show();
    SetWindowTransparency(this, 0);
    repaint();
}

void TFormSplashBox::FadeOut() {
    if (FSuppressed)
        close();
    else
        TimerSplash->start();
}

// Starting from 255, fifty ticks bring the alpha to 5, and the fifty-first closes the window,
// roughly 2 s in all.
void TFormSplashBox::Tick() {
    if (FAlpha > 5) {
        SetAlpha(FAlpha - 5);
    } else {
        TimerSplash->stop();
        close();
    }
}

void TFormSplashBox::SetAlpha(int Value) {
    FAlpha = Value;
    setWindowOpacity(Value / 255.0);
}

// Stopping the timer here keeps Tick from running on a window that is about to be deleted.
void TFormSplashBox::closeEvent(QCloseEvent* Event) {
    // The window is deleted after this event; from now on there is no splash to write to.
    if (GInstance == this)
        GInstance = nullptr;
    TimerSplash->stop();
    QWidget::closeEvent(Event);
}
