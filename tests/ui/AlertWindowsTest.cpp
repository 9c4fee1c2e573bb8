// The alert windows with a test clock: display time and picture by kind, at most three at a time,
// the fourth waiting, pin and close, and no focus taken.
#include "support/FakeMainWindowParts.h"
#include "support/TestAlertClock.h"
#include "support/TestEnvironment.h"
#include "ui/window/UAlertWindows.h"
#include "ui/window/UMainWindowActions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

namespace {

// Keeps a raw pointer to the test clock before ownership moves into the actions, so Clock is valid
// while Actions lives. Fake is declared first, so it outlives the actions built from its parts.
class AlertWindowsTest : public ::testing::Test {
protected:
    AlertWindowsTest() {
        auto clock = std::make_unique<TTestClock>();
        Clock = clock.get();
        Actions = std::make_unique<TMainWindowActions>(Fake.Parts(), std::move(clock));
    }
    const TAlertWindowManager& Alerts() const { return Actions->Alerts(); }
    int Shown() const { return static_cast<int>(Alerts().Shown().size()); }

    TFakeMainWindowParts Fake;
    TTestClock* Clock = nullptr;
    std::unique_ptr<TMainWindowActions> Actions;
};

struct TKindCase {
    const char* Name;
    bool Warning, Error, Confirm;
    int Picture;
    int Time;
};

// Each row gives ShowAlert's flags and the expected picture index and display time in
// milliseconds. A warning takes picture 0 even when the error flag is set, and confirm raises the
// time to 600000 whatever the picture.
const TKindCase KindCases[] = {
    {"note", false, false, false, 2, 4000},
    {"warning", true, false, false, 0, 10000},
    {"error", false, true, false, 1, 10000},
    {"warning wins over error", true, true, false, 0, 10000},
    {"note to confirm", false, false, true, 2, 600000},
    {"error to confirm", false, true, true, 1, 600000},
};

TEST_F(AlertWindowsTest, KindChoosesPictureAndDisplayTime) {
    for (const TKindCase& row : KindCases) {
        SCOPED_TRACE(row.Name);
        Actions->ShowAlert(QStringLiteral("Caption"), QStringLiteral("Text"), row.Warning, row.Error, row.Confirm);
        ASSERT_EQ(Shown(), 1);
        const TAlertWindow* alert = Alerts().Shown().front();
        EXPECT_EQ(alert->PictureIndex(), row.Picture);
        EXPECT_EQ(alert->DisplayTime(), row.Time);
        EXPECT_EQ(Alerts().DisplayTime(), row.Time);
        // For a note, 3999 ms leave it shown and the next 1 ms removes it, so each row starts with
        // no alert shown.
        Clock->Advance(row.Time - 1);
        EXPECT_EQ(Shown(), 1);
        Clock->Advance(1);
        EXPECT_EQ(Shown(), 0);
    }
}

TEST_F(AlertWindowsTest, AtMostThreeShowAndTheFourthWaits) {
    // Only the first alert is an error (10 s); the other three are notes (4 s).
    for (int i = 0; i < 4; ++i)
        Actions->ShowAlert(QStringLiteral("Alert %1").arg(i), QString(), false, i == 0, false);
    ASSERT_EQ(Shown(), 3);
    EXPECT_EQ(Alerts().Waiting(), 1);
    // Stacked upwards from the bottom right of the available area.
    const QRect area = Fake.Form.screen()->availableGeometry();
    const QList<TAlertWindow*> windows = Alerts().Shown();
    EXPECT_LE(windows[0]->geometry().right(), area.right());
    EXPECT_LE(windows[0]->geometry().bottom(), area.bottom());
    // The lowest window lies within 20 pixels of the available area's bottom, and the second lies
    // wholly above it.
    EXPECT_GT(windows[0]->geometry().bottom(), area.bottom() - 20);
    EXPECT_LT(windows[1]->geometry().bottom(), windows[0]->geometry().top());
    // The notes go after 4 s; the error stays until 10 s, and the waiting one shows meanwhile.
    Clock->Advance(4000);
    ASSERT_EQ(Shown(), 2);
    EXPECT_EQ(Alerts().Waiting(), 0);
    EXPECT_EQ(Alerts().Shown()[0]->LabelCaption->text(), "Alert 0");
    EXPECT_EQ(Alerts().Shown()[1]->LabelCaption->text(), "Alert 3");
    EXPECT_EQ(Alerts().Shown()[0]->geometry(), windows[0]->geometry());
    // At 8000 ms Alert 3's 4 s are over, and the error still has 2 s left.
    Clock->Advance(4000);
    EXPECT_EQ(Shown(), 1);
}

TEST_F(AlertWindowsTest, APinnedAlertStaysUntilUnpinnedOrClosed) {
    Actions->ShowAlert(QStringLiteral("Pinned"), QStringLiteral("Text"), false, false, false);
    TAlertWindow* alert = Alerts().Shown().front();
    // The pin button toggles: the first click keeps the alert through 60 s of clock time.
    alert->ButtonPin->click();
    Clock->Advance(60000);
    ASSERT_EQ(Shown(), 1);
    // Unpinned, its time starts again.
    alert->ButtonPin->click();
    Clock->Advance(3999);
    EXPECT_EQ(Shown(), 1);
    Clock->Advance(1);
    EXPECT_EQ(Shown(), 0);

    Actions->ShowAlert(QStringLiteral("Closed"), QString(), false, false, true);
    Alerts().Shown().front()->ButtonClose->click();
    EXPECT_EQ(Shown(), 0);
    // Lets the events posted by closing run before the fixture is destroyed.
    QCoreApplication::processEvents();
}

// Held alerts wait, also when a shown one goes meanwhile; once every hold is let go they show,
// at most three, each with its full time.
TEST(AlertWindowsHold, HeldAlertsShowWithTheirFullTimeOnceReleased) {
    TFakeMainWindowParts fake;
    auto clock = std::make_unique<TTestClock>();
    TTestClock& time = *clock;
    TAlertWindowManager alerts(&fake.Form, nullptr, std::move(clock));
    alerts.ShowAlert(QStringLiteral("Shown before"), QString(), false, false, false);
    // Two holds need two releases, so after the first Release nothing shows yet.
    alerts.Hold();
    alerts.Hold();
    for (int i = 0; i < 4; ++i)
        alerts.ShowAlert(QStringLiteral("Held %1").arg(i), QString(), false, false, false);
    // The alert shown before the holds still runs out meanwhile. The place it frees is not taken
    // while any hold remains, and the held alerts' times have not started.
    time.Advance(60000);
    EXPECT_TRUE(alerts.Shown().isEmpty());
    EXPECT_EQ(alerts.Waiting(), 4);
    alerts.Release();
    EXPECT_TRUE(alerts.Shown().isEmpty());
    alerts.Release();
    // Three of the four show at once, each with its full 4000 ms. At 3999 ms all three remain; at
    // 4000 ms they go and Held 3 shows in their place.
    ASSERT_EQ(alerts.Shown().size(), 3);
    EXPECT_EQ(alerts.Shown().front()->LabelCaption->text(), "Held 0");
    time.Advance(3999);
    EXPECT_EQ(alerts.Shown().size(), 3);
    time.Advance(1);
    ASSERT_EQ(alerts.Shown().size(), 1);
    EXPECT_EQ(alerts.Shown().front()->LabelCaption->text(), "Held 3");
    QCoreApplication::processEvents();
}

TEST_F(AlertWindowsTest, AlertsShowPlainTextsAndTakeNoFocus) {
    Fake.Form.show();
    QApplication::setActiveWindow(&Fake.Form);
    QWidget* active = QApplication::activeWindow();
    // Both texts contain markup, so the checks below show they are displayed as written rather
    // than rendered.
    Actions->ShowAlert(QStringLiteral("<b>Caption</b>"), QStringLiteral("<img src=x>"), true, false, false);
    TAlertWindow* alert = Alerts().Shown().front();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), active);
    EXPECT_TRUE(alert->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(alert->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(alert->ButtonPin->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(alert->ButtonClose->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(alert->LabelCaption->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->LabelText->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->LabelText->text(), "<img src=x>");
    // The resting opacity is an alpha of 240 out of 255, about 0.94.
    EXPECT_DOUBLE_EQ(alert->windowOpacity(), 240.0 / 255.0);
    // Fully opaque under the mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(alert, &enter);
    EXPECT_DOUBLE_EQ(alert->windowOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(alert, &leave);
    EXPECT_DOUBLE_EQ(alert->windowOpacity(), 240.0 / 255.0);
    EXPECT_EQ(alert->LabelCaption->font().pixelSize(), 13);
    EXPECT_TRUE(alert->LabelCaption->font().bold());
    EXPECT_EQ(alert->LabelText->font().pixelSize(), 11);
}

} // namespace

TEST(AlertTimer, AStoppedTimerNeverFiresEvenAfterItsOwnerWent) {
    std::unique_ptr<IAlertTimer> timers = CreateAlertTimer();
    int elapsed = 0;
    // Both timers have zero delay and only the first is stopped, so elapsed can only reach 10.
    const int stopped = timers->Start(0, [&elapsed] { ++elapsed; });
    timers->Start(0, [&elapsed] { elapsed += 10; });
    timers->Stop(stopped);
    // The running one fires once; the stopped one never, also once the owner is gone.
    QDeadlineTimer deadline(TestPatience);
    while (elapsed != 10 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(elapsed, 10);
    const int again = timers->Start(0, [&elapsed] { ++elapsed; });
    timers->Stop(again);
    // Destroys the owner of the stopped timer, then gives queued and deferred-delete events a
    // chance to run before the check.
    timers.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(elapsed, 10);
}
