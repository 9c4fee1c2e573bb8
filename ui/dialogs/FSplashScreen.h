#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class TPictureBox;

// The splash screen of the start-up: a borderless picture centred on the screen with a status line.
// One instance at a time; it deletes itself when it closes. "/NOSPLASH" among the program's
// arguments (any letter case) suppresses it: it is then never shown and takes no status lines.
class TFormSplashBox : public QWidget {
    Q_OBJECT
public:
    // Waits the given milliseconds without running an event loop (nothing may be handled while
    // the splash shows a status line).
    using TSleeper = std::function<void(int Milliseconds)>;

    // The instance, created on the first call.
    static TFormSplashBox* SplashForm();
    [[nodiscard]] static bool Alive();
    // Writes the status line and waits 60 ms so it can be read; false (nothing done) without an
    // instance or when the splash is suppressed.
    static bool Information(const QString& Text);
    // Frees a remaining instance; the program calls it before the application object goes.
    static void FreeInstance();
    // The program's command line, its own path first; only the arguments after it are searched,
    // joined with blanks. Without a call, QCoreApplication::arguments().
    static void SetCommandLine(const QStringList& CommandLine);
    // Without a call, the thread sleeps.
    static void SetSleeper(TSleeper Sleeper);

    ~TFormSplashBox() override;

    // Unless suppressed: fully opaque and shown.
    void ShowMe();
    // Closes at once when suppressed, else fades out: every tick of TimerSplash (40 ms) lowers the
    // alpha by 5 while it is above 5, then closes the window.
    void FadeOut();
    // One tick of TimerSplash.
    void Tick();
    [[nodiscard]] int Alpha() const { return FAlpha; }
    [[nodiscard]] bool Suppressed() const { return FSuppressed; }

    TPictureBox* BackgroundImage = nullptr;
    QLabel* InitLabel = nullptr;
    QLabel* LabelWelcome = nullptr;
    QLabel* LabelHint = nullptr;
    QTimer* TimerSplash = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    TFormSplashBox();
    void SetAlpha(int Value);

    int FAlpha = 0;
    bool FSuppressed = false;
};
