/*
 * Tests TRegMonitor, which watches a registry key through TRegistryWatcher children and calls its
 * OnChange handler on the user-interface thread. The fixture points the registry at a temporary
 * folder and prepares the watched key with a SearchPaths value and a Shop subkey. Expected reports
 * are awaited by serving the event loop up to a time limit; the absence of a report is checked
 * after settle, which makes every watcher of the given monitors compare once more and then
 * delivers what was posted. The tests cover subkey watching, stopping on a changed target, missing
 * keys, several monitors, reports still queued at a stop or delete, and handlers that end their
 * own monitor.
 */
#include "foundation/RegMonitor.h"
#include "platform/URegistryWatcher.h"
#include "platform/UUiBridge.h"
#include "support/TestEnvironment.h"
#include "support/TestSync.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString MainKey = QStringLiteral("Software\\Trekora\\Trekora");

// Serves the event loop until done() holds, or for Time when done() never does.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds Time = TestPatience) {
    // Each poll first processes pending events, so reports queued meanwhile are delivered while
    // waiting.
    return UiBridge::waitFor(
        [&done] {
            QCoreApplication::processEvents();
            return done();
        },
        Time);
}

// Where a change must not be reported: a key nobody here watches is changed, the watcher of each
// monitor still watching compares once more (seeing every write made so far), and the reports
// that queued meanwhile are delivered.
void settle(std::initializer_list<const TRegMonitor*> Monitors) {
    // Incremented on every call so each settle writes a value that differs from the one before.
    static int mark = 0;
    QList<TRegistryWatcher*> waiting;
    // Connections made with context as receiver end when it is destroyed at the function's end, so
    // the lambdas holding a reference to the local list cannot run afterwards.
    QObject context;
    for (const TRegMonitor* monitor : Monitors)
        for (TRegistryWatcher* watcher :
             monitor ? monitor->findChildren<TRegistryWatcher*>() : QList<TRegistryWatcher*>()) {
            waiting << watcher;
            // A watcher that goes meanwhile (its monitor stopped) reports nothing any more.
            const auto looked = [&waiting, watcher] { waiting.removeAll(watcher); };
            QObject::connect(watcher, &TRegistryWatcher::checked, &context, looked);
            QObject::connect(watcher, &QObject::destroyed, &context, looked);
        }
    TRegistry marker;
    ASSERT_TRUE(marker.OpenKey("\\Software\\Unwatched", true));
    marker.WriteInteger("Mark", ++mark);
    // Waits until each watcher has compared or gone.
    EXPECT_TRUE(runUntil([&] { return waiting.isEmpty(); })) << "a watcher never looked";
    // Then delivers the reports those comparisons posted, so a count read afterwards includes
    // them.
    ASSERT_TRUE(TestSync::runPostedEvents());
}

// Records the monitor's reports: how many, and whether each came on the user-interface thread
// with the monitor as sender.
struct TReports {
    int Count = 0;
    bool AllOnUiThreadFromMonitor = true;
    // The returned handler keeps a pointer to this record, which must outlive the monitor's use of
    // it. The flag drops to false for good once any call comes off the application's thread or
    // from another sender.
    TRegMonitor::TNotifyEvent handler(const TRegMonitor* expectedSender) {
        return [this, expectedSender](TRegMonitor* Sender) {
            ++Count;
            AllOnUiThreadFromMonitor &= QThread::currentThread() == qApp->thread() && Sender == expectedSender;
        };
    }
    // True only if the count is reached in time and not already exceeded; a surplus arriving later
    // is found only after settle.
    bool waitFor(int count) {
        return runUntil([&] { return Count >= count; }) && Count == count;
    }
};

// Runs an action as an event of its own, ahead of events already queued.
class TUrgentAction : public QObject {
public:
    explicit TUrgentAction(std::function<void()> action) : FAction(std::move(action)) {}
    // High priority puts the event ahead of normal-priority events already queued, such as a
    // monitor's delivery.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority); }

protected:
    // Only the User event runs the action; every other event keeps QObject's handling.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        FAction();
        return true;
    }

private:
    std::function<void()> FAction;
};

class RegMonitorTest : public ::testing::Test {
protected:
    // Creates the key with its value and the Shop subkey, then opens the main key again without
    // creating, so write() changes values in the main key.
    void SetUp() override {
        ASSERT_TRUE(FReg.OpenKey(MainKey, true));
        FReg.WriteString("SearchPaths", "\"/a/\"");
        ASSERT_TRUE(FReg.OpenKey("\\" + MainKey + "\\Shop", true));
        ASSERT_TRUE(FReg.OpenKey("\\" + MainKey, false));
    }
    void write(const QString& name, const QString& value) { FReg.WriteString(name, value); }

    // Root and key are set before activation, which starts the watching.
    static void watch(TRegMonitor& monitor, const QString& key = MainKey) {
        monitor.SetRootKey(rkCurrentUser);
        monitor.SetKey(key);
        monitor.SetActive(true);
    }

    TempFolder FDir;
    // Members are built in declaration order: FDir first, then FEnv with its path, then FReg, so
    // the registry object is made after the variable names the temporary folder.
    ScopedEnv FEnv{"TREKORA_REGISTRY_DIR", FDir.path()};
    TRegistry FReg{rkCurrentUser};
};

// One write gives report 1 and settle shows no second; the Shop value gives report 2, and a
// further write in the key report 3.
TEST_F(RegMonitorTest, ReportsEachChangeOnceOnTheUiThreadAndAgainAfterLaterChanges) {
    TRegMonitor monitor;
    TReports reports;
    monitor.OnChange = reports.handler(&monitor);
    watch(monitor);
    ASSERT_TRUE(monitor.Active());

    write("SearchPaths", "\"/b/\"");
    EXPECT_TRUE(reports.waitFor(1));
    settle({&monitor});
    EXPECT_EQ(reports.Count, 1) << "one change, one report";

    TRegistry shop;
    ASSERT_TRUE(shop.OpenKey("\\" + MainKey + "\\Shop", false));
    shop.WriteString("ShopLogin", "someone");
    EXPECT_TRUE(reports.waitFor(2)) << "subkeys are watched by default";
    write("SearchPaths", "\"/c/\"");
    EXPECT_TRUE(reports.waitFor(3));
    EXPECT_TRUE(reports.AllOnUiThreadFromMonitor);
}

// With subkeys off, the Shop write reports nothing while a write in the key itself still does.
TEST_F(RegMonitorTest, WithoutSubkeysOnlyTheKeyItselfCounts) {
    TRegMonitor monitor;
    TReports reports;
    monitor.OnChange = reports.handler(&monitor);
    monitor.SetMonitorSubkeys(false);
    watch(monitor);

    TRegistry shop;
    ASSERT_TRUE(shop.OpenKey("\\" + MainKey + "\\Shop", false));
    shop.WriteString("ShopLogin", "someone");
    settle({&monitor});
    EXPECT_EQ(reports.Count, 0);
    write("SearchPaths", "\"/b/\"");
    EXPECT_TRUE(reports.waitFor(1));
}

// Each of the three changes stops a running monitor and clears its handler, while setting the same
// values again leaves it running. A monitor stopped this way needs a new handler and
// SetActive(true) before it reports again.
TEST_F(RegMonitorTest, ChangingWhatIsWatchedStopsARunningMonitor) {
    const std::function<void(TRegMonitor&)> changes[] = {
        [](TRegMonitor& m) { m.SetKey(MainKey + "\\Shop"); },
        [](TRegMonitor& m) { m.SetRootKey(rkLocalMachine); },
        [](TRegMonitor& m) { m.SetMonitorSubkeys(false); },
    };
    for (const auto& change : changes) {
        TRegMonitor monitor;
        TReports reports;
        monitor.OnChange = reports.handler(&monitor);
        watch(monitor);
        // The same key, root and subkey setting as watch() left in place.
        monitor.SetKey(MainKey);
        monitor.SetRootKey(rkCurrentUser);
        monitor.SetMonitorSubkeys(true);
        EXPECT_TRUE(monitor.Active()) << "the same values change nothing";

        change(monitor);
        EXPECT_FALSE(monitor.Active());
        EXPECT_FALSE(monitor.OnChange) << "a stopped monitor forgets its handler";
        write("SearchPaths", "\"/b/\"");
        settle({&monitor});
        EXPECT_EQ(reports.Count, 0);
    }

    TRegMonitor monitor;
    watch(monitor);
    monitor.SetKey(MainKey + "\\Shop");
    TReports reports;
    monitor.OnChange = reports.handler(&monitor);
    monitor.SetActive(true);
    TRegistry shop;
    ASSERT_TRUE(shop.OpenKey("\\" + MainKey + "\\Shop", false));
    shop.WriteString("ShopLogin", "again");
    EXPECT_TRUE(reports.waitFor(1)) << "active again once told so";
}

// Activation on a key that does not exist throws with a message naming the key and leaves the
// monitor inactive, both on a first start and on a restart after the key was deleted.
TEST_F(RegMonitorTest, ActivatingOnAMissingKeyRaisesAndLeavesTheMonitorInactive) {
    TRegMonitor monitor;
    monitor.SetKey(QStringLiteral("Software\\Trekora\\Missing"));
    try {
        monitor.SetActive(true);
        ADD_FAILURE() << "no exception";
    } catch (const ERegMonitorException& e) {
        EXPECT_STREQ(e.what(), "Registry Key Software\\Trekora\\Missing nicht vorhanden");
    }
    EXPECT_FALSE(monitor.Active());

    TReports reports;
    monitor.OnChange = reports.handler(&monitor);
    watch(monitor); // a running monitor restarted on a key that has gone
    FReg.DeleteKey("\\" + MainKey);
    EXPECT_THROW(monitor.SetActive(true), ERegMonitorException);
    EXPECT_FALSE(monitor.Active());
}

TEST_F(RegMonitorTest, EveryMonitorGetsItsOwnReport) {
    TRegMonitor first, second;
    TReports firstReports, secondReports;
    first.OnChange = firstReports.handler(&first);
    second.OnChange = secondReports.handler(&second);
    watch(first);
    watch(second);

    write("SearchPaths", "\"/b/\"");
    EXPECT_TRUE(firstReports.waitFor(1));
    EXPECT_TRUE(secondReports.waitFor(1));
    write("SearchPaths", "\"/c/\"");
    EXPECT_TRUE(firstReports.waitFor(2));
    EXPECT_TRUE(secondReports.waitFor(2));
}

TEST_F(RegMonitorTest, AReportStillQueuedNeverReachesAStoppedOrDestroyedMonitor) {
    const struct {
        const char* what;
        // The monitor pointer is passed by reference so the destroy case can null it; settle then
        // skips it and the final delete does nothing.
        std::function<void(TRegMonitor*& monitor, TReports& later)> action;
    } cases[] = {
        {"stopped", [](TRegMonitor*& m, TReports&) { m->SetActive(false); }},
        {"restarted with a new handler",
         [](TRegMonitor*& m, TReports& later) {
             m->SetActive(false);
             m->OnChange = later.handler(m);
             m->SetActive(true);
         }},
        {"destroyed", [](TRegMonitor*& m, TReports&) { delete std::exchange(m, nullptr); }},
    };
    for (const auto& c : cases) {
        auto* monitor = new TRegMonitor;
        TReports reports, later;
        monitor->OnChange = reports.handler(monitor);
        watch(*monitor);
        // The moment the platform reports, the monitor's delivery is queued; the action runs before it.
        bool acted = false;
        TUrgentAction urgent([&] {
            c.action(monitor, later);
            acted = true;
        });
        // The connection ends with urgent at the end of each loop pass, so no later case posts to
        // a gone object.
        QObject::connect(monitor->findChild<TRegistryWatcher*>(), &TRegistryWatcher::changed, &urgent,
                         [&] { urgent.post(); });
        write("SearchPaths", QStringLiteral("\"/%1/\"").arg(c.what));
        EXPECT_TRUE(runUntil([&] { return acted; })) << c.what;
        settle({monitor}); // null once destroyed
        // After settling, neither the first handler nor the one installed on restart was called:
        // the report queued before the action is dropped.
        EXPECT_EQ(reports.Count, 0) << c.what;
        EXPECT_EQ(later.Count, 0) << c.what;
        // Frees the monitor in the stop and restart cases; after the destroy case the pointer is
        // already null.
        delete monitor;
    }
}

// A handler may stop or delete its own monitor during the call; both calls return, and a later
// change reaches neither handler again.
TEST_F(RegMonitorTest, TheHandlerMayStopOrDeleteTheMonitor) {
    TRegMonitor stopping;
    int stops = 0;
    stopping.OnChange = [&](TRegMonitor* Sender) {
        ++stops;
        Sender->SetActive(false);
    };
    watch(stopping);
    auto* deleting = new TRegMonitor;
    int deletes = 0;
    deleting->OnChange = [&](TRegMonitor* Sender) {
        ++deletes;
        delete Sender;
    };
    watch(*deleting);

    write("SearchPaths", "\"/b/\"");
    EXPECT_TRUE(runUntil([&] { return stops == 1 && deletes == 1; }));
    EXPECT_FALSE(stopping.Active());
    write("SearchPaths", "\"/c/\"");
    // Only the stopped monitor can be settled; the other is gone.
    settle({&stopping});
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(deletes, 1);
}

} // namespace
