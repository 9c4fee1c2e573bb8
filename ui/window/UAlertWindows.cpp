/*
 * Shows short notices as small frameless windows stacked up from the bottom-right corner of the
 * screen. ShowAlert picks a picture and a display time from the alert's kind and queues it;
 * PresentWaiting moves queued alerts onto the screen while no Hold is in force and fewer than
 * MaxShown are up. Each shown alert gets a timer from IAlertTimer that closes it when it runs out
 * unless it is pinned; closing restacks the rest and lets the next queued one in. The event-loop
 * timer frees each QTimer late, so a timer may be stopped from inside its own callback.
 */
#include "ui/window/UAlertWindows.h"

#include "foundation/widgets/UPictureBox.h"
#include "ui/window/UMainWindowParts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

namespace {

// Every alert window starts at this size; Restack reads each window's own width and height, so the
// stacking follows whatever size a window has.
constexpr int AlertWidth = 330;
constexpr int AlertHeight = 96;
// Gap between the alerts and between them and the screen edges.
constexpr int AlertGap = 8;
// The picture box is square, and the picture is centred and scaled proportionally inside it.
constexpr int PictureSize = 48;

// The alerts' face: the system's sans-serif face at the pixel size given.
QFont alertFont(int PixelSize, bool Bold) {
    // Only the family of the system font is taken; its size is replaced by a pixel size, so the
    // alerts' text does not follow the system's point size.
    QFont font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(PixelSize);
    font.setBold(Bold);
    return font;
}

enum class TCaptionIcon { Pin, Pinned, Close };

// The caption buttons' small dark-grey marks: a pin seen from the side (pinned: from above, pressed
// in) and a cross.
QIcon captionIcon(TCaptionIcon Kind) {
    // Drawn at 12 by 12 to match the icon size the caption buttons set.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(70, 70, 70);
    painter.setPen(QPen(grey, 1.4, Qt::SolidLine, Qt::RoundCap));
    switch (Kind) {
    case TCaptionIcon::Pin:
        painter.drawLine(QPointF(1, 6), QPointF(4, 6));
        painter.drawLine(QPointF(4, 2.5), QPointF(4, 9.5));
        painter.drawRect(QRectF(4, 4, 5, 4));
        painter.drawLine(QPointF(9, 3), QPointF(9, 9));
        break;
    case TCaptionIcon::Pinned:
        painter.setBrush(grey);
        painter.drawEllipse(QPointF(6, 6), 3.5, 3.5);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(6, 6), 1.2, 1.2);
        break;
    case TCaptionIcon::Close:
        painter.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
        painter.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
        break;
    }
    painter.end();
    return QIcon(pixmap);
}

// Flat, 18 by 18 and never taking focus, so clicking pin or close does not move keyboard focus
// into the alert.
QToolButton* captionButton(QWidget* Parent, const char* Name, TCaptionIcon Icon) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setIcon(captionIcon(Icon));
    button->setIconSize(QSize(12, 12));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 18);
    return button;
}

class TEventLoopAlertTimer final : public IAlertTimer {
public:
    // Ids count up from 1, so 0 is never handed out and callers can keep 0 to mean no timer;
    // Stop(0) then finds nothing and returns.
    int Start(int Milliseconds, std::function<void()> Elapsed) override {
        const int id = ++FLastId;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, Elapsed = std::move(Elapsed)] {
            // Stop frees the timer and this handler with it: the handler is kept apart first.
            const std::function<void()> elapsed = Elapsed;
            Stop(id);
            elapsed();
        });
        // The timer has no parent: the map alone owns it until Stop takes it out.
        FTimers[id].reset(timer);
        timer->start(Milliseconds);
        return id;
    }
    // Unknown or already stopped ids are ignored, so stopping the same id twice does nothing the
    // second time.
    void Stop(int Id) override {
        auto found = FTimers.find(Id);
        if (found == FTimers.end())
            return;
        // The timer may be the one whose signal is running: freed once that has returned. Until
        // then it must not fire again, since its handler reaches this object, which may go first.
        QTimer* timer = found->second.release();
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        timer->deleteLater();
        FTimers.erase(found);
    }
    // Destroying the map deletes every timer still pending, and deleting a QTimer stops it, so
    // none of those callbacks runs afterwards.
    ~TEventLoopAlertTimer() override = default;

private:
    int FLastId = 0;
    std::map<int, std::unique_ptr<QTimer>> FTimers;
};

} // namespace

std::unique_ptr<IAlertTimer> CreateAlertTimer() {
    return std::make_unique<TEventLoopAlertTimer>();
}

TAlertWindow::TAlertWindow(QWidget* Owner, const QString& Caption, const QString& Text, const QPixmap& Picture,
                           int PictureIndex, int DisplayTime)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FPictureIndex(PictureIndex), FDisplayTime(DisplayTime) {
    setObjectName(QStringLiteral("AlertWindow"));
    // Together with the window flags this keeps a newly shown alert from taking focus from the
    // window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(NormalOpacity);
    resize(AlertWidth, AlertHeight);

    ImagePicture = new TPictureBox(this);
    ImagePicture->setObjectName(QStringLiteral("ImagePicture"));
    ImagePicture->setFixedSize(PictureSize, PictureSize);
    ImagePicture->SetCenter(true);
    ImagePicture->SetProportional(true);
    ImagePicture->SetPicture(Picture);

    // Captions and texts come from devices, catalogues and jobs: never interpreted as markup.
    LabelCaption = new QLabel(this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    LabelCaption->setTextFormat(Qt::PlainText);
    LabelCaption->setText(Caption);
    SetMainFont(LabelCaption, alertFont(13, true));
    LabelText = new QLabel(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setTextFormat(Qt::PlainText);
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelText->setText(Text);
    SetMainFont(LabelText, alertFont(11, false));

    // The pin button is checkable; its checked state is what Pinned reports.
    ButtonPin = captionButton(this, "ButtonPin", TCaptionIcon::Pin);
    ButtonPin->setCheckable(true);
    ButtonClose = captionButton(this, "ButtonClose", TCaptionIcon::Close);
    // The icon is swapped before PinChanged goes out, so it follows the state even when nothing
    // listens to the signal.
    connect(ButtonPin, &QToolButton::toggled, this, [this](bool pinned) {
        ButtonPin->setIcon(captionIcon(pinned ? TCaptionIcon::Pinned : TCaptionIcon::Pin));
        emit PinChanged(pinned);
    });
    connect(ButtonClose, &QToolButton::clicked, this, &TAlertWindow::CloseClicked);

    auto* caption = new QHBoxLayout;
    caption->setSpacing(2);
    caption->addWidget(LabelCaption, 1);
    caption->addWidget(ButtonPin);
    caption->addWidget(ButtonClose);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addLayout(caption);
    right->addWidget(LabelText, 1);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 8, 6, 8);
    outer->setSpacing(10);
    outer->addWidget(ImagePicture, 0, Qt::AlignTop);
    outer->addLayout(right, 1);
}

bool TAlertWindow::Pinned() const {
    return ButtonPin->isChecked();
}

void TAlertWindow::enterEvent(QEnterEvent* Event) {
    setWindowOpacity(HotOpacity);
    QWidget::enterEvent(Event);
}

void TAlertWindow::leaveEvent(QEvent* Event) {
    setWindowOpacity(NormalOpacity);
    QWidget::leaveEvent(Event);
}

// White fill with a one-pixel grey border; the rect is shrunk by one pixel at right and bottom so
// the border stays inside the widget.
void TAlertWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// With no timer given the event-loop timer is made; FPictures may be null, and then alerts get an
// empty picture.
TAlertWindowManager::TAlertWindowManager(QWidget* Owner, const TImageList* Pictures, std::unique_ptr<IAlertTimer> Timer)
    : FOwner(Owner), FPictures(Pictures), FTimer(Timer ? std::move(Timer) : CreateAlertTimer()) {}

// Windows are deleted at once here, not later, so none outlives the manager, and the handlers
// connected with them as context go too.
TAlertWindowManager::~TAlertWindowManager() {
    for (const TShown& shown : FShown) {
        FTimer->Stop(shown.TimerId);
        delete shown.Window;
    }
}

void TAlertWindowManager::ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                                    bool IsConfirmationNeeded) {
    // Picture 0 is for warnings, 1 for errors and 2 otherwise, with 4 seconds for plain alerts and
    // 10 for warnings and errors; an alert flagged both ways counts as a warning. A confirmation
    // keeps the picture but raises the time to ten minutes: IsError with IsConfirmationNeeded
    // gives picture 1 and 600000 ms.
    int picture = 2;
    FDisplayTime = 4000;
    if (IsWarning) {
        picture = 0;
        FDisplayTime = 10000;
    } else if (IsError) {
        picture = 1;
        FDisplayTime = 10000;
    }
    if (IsConfirmationNeeded)
        FDisplayTime = 600000;
    // Every alert is queued first, even when there is room, so alerts are shown in the order they
    // arrived.
    FWaiting.append({Caption, Text, picture, FDisplayTime});
    PresentWaiting();
}

// Holds nest: two Hold calls need two Release calls before queued alerts appear again.
void TAlertWindowManager::Hold() {
    ++FHolds;
}

// An extra Release is ignored rather than counting below zero, and every Release tries to present
// what waited.
void TAlertWindowManager::Release() {
    if (FHolds > 0)
        --FHolds;
    PresentWaiting();
}

void TAlertWindowManager::PresentWaiting() {
    // With MaxShown windows up, the rest wait until Close frees a place and calls this again.
    while (FHolds == 0 && !FWaiting.isEmpty() && FShown.size() < MaxShown)
        Present(FWaiting.takeFirst());
}

QList<TAlertWindow*> TAlertWindowManager::Shown() const {
    QList<TAlertWindow*> windows;
    for (const TShown& shown : FShown)
        windows << shown.Window;
    return windows;
}

void TAlertWindowManager::Present(const TPending& Alert) {
    const QPixmap picture = FPictures ? FPictures->Picture(Alert.PictureIndex) : QPixmap();
    auto* window = new TAlertWindow(FOwner, Alert.Caption, Alert.Text, picture, Alert.PictureIndex, Alert.DisplayTime);
    // Added with timer id 0 until StartTime gives it a real one; stopping id 0 does nothing, so
    // the pin handler and Close may stop it either way.
    FShown.append({window, 0});
    // The window is the connection's context, so these handlers go when the window is deleted and
    // cannot reach a closed alert.
    QObject::connect(window, &TAlertWindow::CloseClicked, window, [this, window] { Close(window); });
    // Unpinning starts a fresh full display time, not what was left: an alert pinned at 9 of its
    // 10 seconds stays another 10 after unpinning.
    QObject::connect(window, &TAlertWindow::PinChanged, window, [this, window](bool pinned) {
        const int index = IndexOf(window);
        if (index < 0)
            return;
        FTimer->Stop(FShown[index].TimerId);
        FShown[index].TimerId = 0;
        if (!pinned)
            StartTime(window);
    });
    // Placed before show, so the alert appears at its slot instead of moving there afterwards.
    Restack();
    window->show();
    StartTime(window);
}

void TAlertWindowManager::StartTime(TAlertWindow* Window) {
    const int index = IndexOf(Window);
    if (index >= 0)
        FShown[index].TimerId = FTimer->Start(Window->DisplayTime(), [this, Window] { Expired(Window); });
}

// The timer that fired has already taken itself out in Start's handler, so the id is zeroed before
// Close stops it again.
void TAlertWindowManager::Expired(TAlertWindow* Window) {
    const int index = IndexOf(Window);
    if (index < 0)
        return;
    FShown[index].TimerId = 0;
    if (!Window->Pinned())
        Close(Window);
}

// A window no longer in the list, such as one that already expired, is ignored, so a late close
// click does nothing.
void TAlertWindowManager::Close(TAlertWindow* Window) {
    const int index = IndexOf(Window);
    if (index < 0)
        return;
    FTimer->Stop(FShown[index].TimerId);
    FShown.removeAt(index);
    Window->hide();
    // The close button's own signal may be running.
    Window->deleteLater();
    Restack();
    PresentWaiting();
}

// Alerts stack upwards from the bottom-right of the available area in list order, the oldest
// lowest. On an area from 0,0 to 1919,1079 bottom starts at 1072, the first alert goes to x 1582,
// y 976, the next bottom is 968, and the second alert sits at y 872.
void TAlertWindowManager::Restack() {
    // Uses the owner's screen when there is one, else the primary screen, and with no screen at
    // all a 1024 by 768 area.
    QScreen* screen = FOwner && FOwner->screen() ? FOwner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int bottom = area.bottom() + 1 - AlertGap;
    for (const TShown& shown : FShown) {
        if (!shown.Window)
            continue;
        shown.Window->move(area.right() + 1 - AlertGap - shown.Window->width(), bottom - shown.Window->height());
        bottom -= shown.Window->height() + AlertGap;
    }
}

// A linear search; -1 means the window is not shown, either never added or already closed.
int TAlertWindowManager::IndexOf(const TAlertWindow* Window) const {
    for (int i = 0; i < FShown.size(); ++i)
        if (FShown[i].Window == Window)
            return i;
    return -1;
}
