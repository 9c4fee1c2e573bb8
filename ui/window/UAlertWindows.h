#pragma once
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class TImageList;
class TPictureBox;

// One-shot timers for the alerts, so that their display times can be run by a test clock.
class IAlertTimer {
public:
    virtual ~IAlertTimer() = default;
    // Calls Elapsed once after Milliseconds, unless stopped first; the result identifies the timer.
    virtual int Start(int Milliseconds, std::function<void()> Elapsed) = 0;
    virtual void Stop(int Id) = 0;
};

// Timers of the event loop.
[[nodiscard]] std::unique_ptr<IAlertTimer> CreateAlertTimer();

// One notification window: a picture, a caption with pin and close buttons, and the text. It never
// takes the focus or activates itself, and is slightly translucent except under the mouse.
class TAlertWindow : public QWidget {
    Q_OBJECT
public:
    TAlertWindow(QWidget* Owner, const QString& Caption, const QString& Text, const QPixmap& Picture, int PictureIndex,
                 int DisplayTime);

    [[nodiscard]] int PictureIndex() const { return FPictureIndex; }
    [[nodiscard]] int DisplayTime() const { return FDisplayTime; }
    [[nodiscard]] bool Pinned() const;

    static constexpr qreal NormalOpacity = 240.0 / 255.0;
    static constexpr qreal HotOpacity = 1.0;

    QLabel* LabelCaption = nullptr;
    QLabel* LabelText = nullptr;
    TPictureBox* ImagePicture = nullptr;
    QToolButton* ButtonPin = nullptr;
    QToolButton* ButtonClose = nullptr;

signals:
    void PinChanged(bool Pinned);
    void CloseClicked();

protected:
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    int FPictureIndex;
    int FDisplayTime;
};

// The window's alerts: each one at the bottom right of the available screen area, stacked upwards,
// at most three at a time; later ones wait and show, in order, as shown ones close. An alert closes
// when its display time has passed unless it is pinned (unpinning starts its time again), or when
// its close button is clicked.
class TAlertWindowManager {
public:
    static constexpr int MaxShown = 3;

    // Owner and Pictures stay the caller's and outlive the manager.
    TAlertWindowManager(QWidget* Owner, const TImageList* Pictures, std::unique_ptr<IAlertTimer> Timer);
    ~TAlertWindowManager();
    TAlertWindowManager(const TAlertWindowManager&) = delete;
    TAlertWindowManager& operator=(const TAlertWindowManager&) = delete;

    // The kind chooses the display time and picture: a warning 10 s and picture 0, else an error
    // 10 s and picture 1, else 4 s and picture 2; one that needs confirmation stays ten minutes.
    // The time chosen last stays the default.
    void ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                   bool IsConfirmationNeeded);

    // While held, alerts wait instead of showing, so that none runs out its time unseen while the
    // user answers a question; once the last hold is let go they show, each with its full time.
    void Hold();
    void Release();

    [[nodiscard]] QList<TAlertWindow*> Shown() const;
    [[nodiscard]] int Waiting() const { return static_cast<int>(FWaiting.size()); }
    [[nodiscard]] int DisplayTime() const { return FDisplayTime; }

private:
    struct TPending {
        QString Caption;
        QString Text;
        int PictureIndex;
        int DisplayTime;
    };
    struct TShown {
        QPointer<TAlertWindow> Window;
        int TimerId;
    };

    void Present(const TPending& Alert);
    void StartTime(TAlertWindow* Window);
    void Expired(TAlertWindow* Window);
    void Close(TAlertWindow* Window);
    void Restack();
    // Shows waiting alerts while there is room and nothing holds them.
    void PresentWaiting();
    [[nodiscard]] int IndexOf(const TAlertWindow* Window) const;

    QWidget* FOwner;
    const TImageList* FPictures;
    std::unique_ptr<IAlertTimer> FTimer;
    int FDisplayTime = 4000;
    QList<TShown> FShown;
    QList<TPending> FWaiting;
    int FHolds = 0;
};
