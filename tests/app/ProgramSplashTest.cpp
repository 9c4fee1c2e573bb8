// The splash screen of a real start on the demo environment: shown with its status lines unless the
// command line suppresses it.
#include "ProgramRunFixture.h"
#include "foundation/ULanguage.h"
#include "ui/dialogs/FSplashScreen.h"

#include <QLabel>

using namespace ProgramRunSupport;

namespace {

struct TStatusLine {
    QString Text;
    bool Visible = false;
};

// Each status line as the splash shows it: the program waits a moment after writing one, and that
// wait is where it is looked at (and not waited for).
class TSplashWatch {
public:
    TSplashWatch() {
        TFormSplashBox::SetSleeper([this](int) {
            const TFormSplashBox* splash = TFormSplashBox::Alive() ? TFormSplashBox::SplashForm() : nullptr;
            Lines.push_back({splash ? splash->InitLabel->text() : QString(), splash && splash->isVisible()});
        });
    }
    ~TSplashWatch() { TFormSplashBox::SetSleeper(nullptr); }
    TSplashWatch(const TSplashWatch&) = delete;
    TSplashWatch& operator=(const TSplashWatch&) = delete;

    std::vector<TStatusLine> Lines;
};

QString text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QLatin1String(Key));
}

// Welcome page accepted, everything else declined; the window closed once it shows.
int runToTheWindow(const std::function<int(std::function<int(QDialog&)>)>& Run) {
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&look] {
        TFormMain* window = RunningMainWindow();
        if (window == nullptr || !window->isVisible())
            return;
        look.stop();
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    });
    look.start();
    return Run([](QDialog& Dialog) {
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    });
}

} // namespace

class ProgramSplash : public ProgramRunFixture {};

TEST_F(ProgramSplash, TheStartShowsTheSplashWithItsStatusLinesInOrder) {
    TSplashWatch watch;
    EXPECT_EQ(runToTheWindow([this](auto Answer) { return run(Answer, {}); }), 0);
    QStringList texts;
    for (const TStatusLine& line : watch.Lines)
        texts << line.Text;
    // In the order of the start; the device panel's line comes with every refresh of the panel.
    const QStringList first{text("String_Splash_Screen_Check_Catalog"), text("String_Splash_Screen_Start"),
                            text("String_Splash_Screen_Check_Software_Updates")};
    ASSERT_GE(texts.size(), 5) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.mid(0, 3), first);
    EXPECT_TRUE(texts.contains(text("String_Splash_Screen_Check_Device")));
    EXPECT_TRUE(texts.contains(text("String_Splash_Screen_Init_Done")));
    for (const QString& line : texts)
        EXPECT_FALSE(line.isEmpty());
    // Nothing has faded it out before the update check.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(watch.Lines[size_t(i)].Visible) << texts[i].toStdString();
    EXPECT_FALSE(TFormSplashBox::Alive());
    expectNothingLeft();
}

TEST_F(ProgramSplash, NoSplashInAnyLetterCaseSuppressesItAndItsStatusLines) {
    for (const char* option : {"/NOSPLASH", "/nosplash"}) {
        SCOPED_TRACE(option);
        TFCParameterTestAccess::drop();
        TSplashWatch watch;
        EXPECT_EQ(runToTheWindow([this, option](auto Answer) { return run(Answer, {QString::fromLatin1(option)}); }),
                  0);
        EXPECT_TRUE(watch.Lines.empty());
        expectNothingLeft();
    }
}
