// The program's main window in the presenter's window seam: the presenter makes it, hands itself
// over, and the window asks it before closing; the window shows itself once the loop runs.
#include "MainPresenterFixture.h"

#include "app/start/UMainWindowFactory.h"
#include "foundation/widgets/UPictureBox.h"
#include "platform/UPowerEvents.h"
#include "support/FakeSleepNotices.h"

#include <QImage>

class MainWindowFactoryTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        TFCParameter::Instance().SetFirstStart(false);
    }
    void TearDown() override {
        Presenter.reset();
        Factory.reset();
        MainPresenterTest::TearDown();
    }

    // The window without its collaborators, over fake sleep notices, with a counted loop end.
    std::shared_ptr<TMainWindowFactory> MakeFactory() {
        return std::make_shared<TMainWindowFactory>([this] {
            TFormMainOptions options;
            options.MakeGrids = [](const TMainWindowParts&) { return std::unique_ptr<IMainWindowGrids>(); };
            options.MakeActions = [](const TMainWindowParts&) { return std::unique_ptr<IMainWindowActions>(); };
            options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(Bus));
            options.EndEventLoop = [this] { ++LoopEnds; };
            options.ProgramFolder = Program.path();
            options.GraphicsFolder = Graphics.path();
            return options;
        });
    }
    void CreateWithFactory() {
        Factory = MakeFactory();
        TMainPresenterEnvironment env = environment();
        env.Seams.WindowFactory = Factory;
        Presenter = TMainPresenter::Create(std::move(env), [this](IPresenterMain* Sender) { Closed << Sender; });
    }

    std::shared_ptr<TFakeSleepNotices::TState> Bus = std::make_shared<TFakeSleepNotices::TState>();
    std::shared_ptr<TMainWindowFactory> Factory;
    int LoopEnds = 0;
};

TEST_F(MainWindowFactoryTest, PresenterOpensAndClosesTheWindowThroughTheFactory) {
    QImage background(8, 8, QImage::Format_RGB32);
    background.fill(Qt::darkGreen);
    ASSERT_TRUE(background.save(Graphics.file("bg_image.jpg")));
    CreateWithFactory();
    EXPECT_FALSE(Factory->Exists());
    Presenter->Show(nullptr);
    ASSERT_TRUE(Factory->Exists());
    TFormMain* window = Factory->Form();
    EXPECT_EQ(Presenter->MainView(), static_cast<IViewMain*>(window));
    EXPECT_EQ(context().Window(), window);
    EXPECT_FALSE(window->ImageBackground->Picture().isNull());
    EXPECT_TRUE(Factory->IsHidden());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Factory->IsHidden());

    // A queued job keeps the window open.
    Queue->Counts.Device = 1;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(LoopEnds, 0);
    EXPECT_TRUE(Closed.isEmpty());

    Queue->Counts.Device = 0;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Closed, QList<IPresenterMain*>{Presenter.get()});
    EXPECT_EQ(LoopEnds, 1);

    // The window holds the presenter until it is destroyed after the loop.
    const long held = Presenter.use_count();
    Factory->DestroyWindow();
    EXPECT_FALSE(Factory->Exists());
    EXPECT_EQ(Factory->Window(), nullptr);
    EXPECT_EQ(Presenter.use_count(), held - 1);
}

TEST_F(MainWindowFactoryTest, AWindowHiddenBeforeTheLoopRunsStaysHidden) {
    Factory = MakeFactory();
    Factory->Create();
    Factory->Hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Factory->IsHidden());
}
