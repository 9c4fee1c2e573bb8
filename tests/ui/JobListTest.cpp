// The job list in the side bar on a stand-in window: the entries' places and heights, running jobs
// first, scrolling, the cancel question (asked after the press, with the entry looked up again
// before and after it) and calls after the window has closed.
#include "foundation/ULanguage.h"
#include "support/FakeMainWindowParts.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/faces/UScrollBox.h"
#include "ui/window/UMainWindowActions.h"
#include "ui/window/UProgressWidgetMappings.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using testing::_;
using testing::Mock;

namespace {

// The vertical step between entries; an entry's label top in the content is index × Slot + 6.
constexpr int Slot = TJobList::SlotHeight;

class JobListTest : public ::testing::Test {
protected:
    JobListTest() {
        // A previous test's singleton is deleted first, so Init fills a fresh instance with only
        // these tab-separated texts; the expected tooltips and question texts in the tests come
        // from here.
        delete TLanguage::Instance();
        TLanguage::Instance()->Init(FDir.write("t.res", "String_Callback_Abort_Pending_Job_Hint\tRemove waiting\n"
                                                        "String_Callback_Abort_Running_Job_Hint\tCancel running\n"
                                                        "String_Callback_Abort_Running_Job_Caption\tStop running?\n"
                                                        "String_Callback_Abort_Running_Job_Description\tRunning: %s\n"
                                                        "String_Callback_Abort_Pending_Job_Caption\tDrop waiting?\n"
                                                        "String_Callback_Abort_Pending_Job_Description\tWaiting: %s\n"
                                                        "String_Callback_Yes\tYes, cancel\n"
                                                        "String_Callback_No\tNo, go on\n"));
        // A NiceMock, so the presenter calls a test does not expect pass silently. It must be set
        // before Parts() is handed to the actions.
        Fake.Presenter = std::make_shared<testing::NiceMock<TMockPresenterMain>>();
        Actions = std::make_unique<TMainWindowActions>(Fake.Parts());
        Actions->CreateJobList();
        // Shown, so entries get real geometry and paint events.
        Fake.Form.show();
    }
    ~JobListTest() override { delete TLanguage::Instance(); }

    // Ownership moves to the actions. The returned pointer is the key Entry looks the mapping up
    // by, and it is not used after its entry is removed.
    TDOJobProgress* Add(const QString& Description, bool Active = false) {
        auto job = std::make_unique<TDOJobProgress>();
        // Every job gets the same identifier, so entries are found by object address, not by
        // identifier.
        job->Identifier = QStringLiteral("job");
        job->Description = Description;
        job->IsActive = Active;
        TDOJobProgress* raw = job.get();
        Actions->CreateProgress(std::move(job));
        return raw;
    }
    const TProgressWidgetMapping& Entry(const TDOJobProgress* Job) const {
        const TProgressWidgetMapping* mapping = Actions->JobList()->Mappings().Find(Job);
        EXPECT_NE(mapping, nullptr);
        return *mapping;
    }
    // The label's y is the entry's top in the scrolled content, not in the visible area.
    int Top(const TDOJobProgress* Job) const { return Entry(Job).ProgressLabel()->y(); }
    TScrollBox& Box() const { return *Fake.Sidebar->cxScrollBoxActions; }
    // A full press and release, a click. The cancel question is not opened inside this call but on
    // a later event.
    void PressCancel(const TDOJobProgress* Job) const {
        QTest::mousePress(Entry(Job).ProgressCancelButton(), Qt::LeftButton);
        QTest::mouseRelease(Entry(Job).ProgressCancelButton(), Qt::LeftButton);
    }
    TMockPresenterMain& Presenter() { return *Fake.Presenter; }

    TempFolder FDir;
    TScriptedModalRunner Runner;
    TFakeMainWindowParts Fake;
    // Declared last so it is destroyed first, before the fake parts it was built from.
    std::unique_ptr<TMainWindowActions> Actions;
};

TEST_F(JobListTest, EntriesTakeSlotsOfLabelAndBarAndTheAreaGrowsWithThem) {
    TDOJobProgress* first = Add(QStringLiteral("Map of the Alps"));
    TDOJobProgress* second = Add(QStringLiteral("Software 2.1"));
    const int client = Box().ClientWidth();
    const TProgressWidgetMapping& entry = Entry(second);
    // The label is inset 6 on each side. The bar is 34 narrower than the client, leaving 6 gap, 16
    // button and 6 margin. With a client width of 200 the bar spans x 6..172 and the button
    // 178..194.
    EXPECT_EQ(entry.ProgressLabel()->geometry(), QRect(6, Slot + 6, client - 12, TJobList::LabelHeight));
    EXPECT_EQ(entry.ProgressBar()->geometry(),
              QRect(6, Slot + TJobList::LabelHeight + 6, client - 34, TJobList::BarHeight));
    const QRect button = entry.ProgressCancelButton()->geometry();
    EXPECT_EQ(button.size(), QSize(16, 16));
    EXPECT_EQ(button.left(), 6 + client - 34 + 6);
    EXPECT_EQ(button.center().y(), entry.ProgressBar()->geometry().center().y());
    EXPECT_EQ(entry.ProgressCancelButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Top(first), 6);
    // The area is sized for label + bar + 12 per entry; the "no jobs" text is hidden.
    const int perEntry = TJobList::LabelHeight + TJobList::BarHeight + 12;
    // For two entries the area is expected to be twice the per-entry height less 4.
    EXPECT_EQ(Fake.Sidebar->dxNavBarGroupCurrentActionsControl->height(), 2 * perEntry - 4);
    EXPECT_TRUE(Fake.Sidebar->LabelNoActions->isHidden());

    Actions->RemoveProgress(first);
    Actions->RemoveProgress(second);
    EXPECT_TRUE(Actions->JobList()->Mappings().Items().empty());
    // Removing the last entry shows the "no jobs" text again.
    EXPECT_FALSE(Fake.Sidebar->LabelNoActions->isHidden());
}

TEST_F(JobListTest, RunningJobsComeFirstAndGapsClose) {
    TDOJobProgress* a = Add(QStringLiteral("a"));
    TDOJobProgress* b = Add(QStringLiteral("b"));
    TDOJobProgress* c = Add(QStringLiteral("c"));
    // Starting c moves it to the top while a and b keep their relative order below it.
    c->IsActive = true;
    Actions->UpdateProgress(c);
    EXPECT_EQ(Top(c), 6);
    EXPECT_EQ(Top(a), Slot + 6);
    EXPECT_EQ(Top(b), 2 * Slot + 6);
    b->IsActive = true;
    // b now runs too and goes before c because running jobs keep list order, not start order.
    Actions->UpdateProgress(b);
    // Running ones in list order, then the waiting ones.
    EXPECT_EQ(Top(b), 6);
    EXPECT_EQ(Top(c), Slot + 6);
    EXPECT_EQ(Top(a), 2 * Slot + 6);
    // Removing a running entry closes its gap: a moves up to the second slot.
    Actions->RemoveProgress(c);
    EXPECT_EQ(Top(b), 6);
    EXPECT_EQ(Top(a), Slot + 6);
}

TEST_F(JobListTest, UpdateShowsTheJobAndItsCancelButtonsKind) {
    TDOJobProgress* job = Add(QStringLiteral("<b>Tour</b> & more"));
    const TProgressWidgetMapping& entry = Entry(job);
    EXPECT_EQ(entry.ProgressCancelButton()->toolTip(), "Remove waiting");
    EXPECT_EQ(entry.ProgressLabel()->textFormat(), Qt::PlainText);
    // The label shows the description as plain text, while the tooltip carries it HTML-escaped.
    EXPECT_TRUE(entry.ProgressLabel()->toolTip().contains("&lt;b&gt;Tour&lt;/b&gt;"));
    // 250 is above the range, and the bar is expected to show 100.
    job->PercentDone = 250;
    job->IsActive = true;
    job->Description = QStringLiteral("Tour, a description far too long to be shown whole in the narrow side bar");
    Actions->UpdateProgress(job);
    EXPECT_EQ(entry.ProgressBar()->value(), 100);
    // The label keeps the whole text for FullText while showing an elided one.
    EXPECT_EQ(entry.ProgressLabel()->FullText(), job->Description);
    EXPECT_TRUE(entry.ProgressLabel()->text().endsWith(QChar(0x2026))) << entry.ProgressLabel()->text().toStdString();
    EXPECT_EQ(entry.ProgressCancelButton()->toolTip(), "Cancel running");
    EXPECT_TRUE(entry.ProgressCancelButton()->font().bold());
    job->PercentDone = 40;
    job->IsActive = false;
    Actions->UpdateProgress(job);
    EXPECT_EQ(entry.ProgressBar()->value(), 40);
    EXPECT_FALSE(entry.ProgressCancelButton()->font().bold());
}

// Counts the paints a widget gets.
class TPaintCounter : public QObject {
public:
    // Counts every paint event, and returns false so the widget still gets each one.
    explicit TPaintCounter(QWidget* Widget) { Widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Pixels of two pictures of the same size differ by at most one step per channel (the bar's
// copied shape is blended once more).
bool LooksAlike(const QImage& Left, const QImage& Right) {
    // Different sizes never match. Both pictures are converted to ARGB32 so pixel() compares like
    // with like. Each channel, alpha included, may differ by 1: (100,50,20,255) and
    // (101,50,19,255) match, while 102 in red does not.
    if (Left.size() != Right.size())
        return false;
    const QImage left = Left.convertToFormat(QImage::Format_ARGB32);
    const QImage right = Right.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb a = left.pixel(x, y);
            const QRgb b = right.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                std::abs(qBlue(a) - qBlue(b)) > 1 || std::abs(qAlpha(a) - qAlpha(b)) > 1)
                return false;
        }
    return true;
}

TEST_F(JobListTest, ABarShowsEachNewPositionAsAPlainBarDrawsIt) {
    TDOJobProgress* job = Add(QStringLiteral("Map of the Alps"), true);
    // Delivers the first paints before the counter is installed and the comparisons start.
    QCoreApplication::processEvents();
    TJobProgressBar& bar = *Entry(job).ProgressBar();
    // A plain bar with the same parent, range, alignment, font and geometry as the reference for
    // how each position should look.
    QProgressBar plain(bar.parentWidget());
    plain.setRange(0, 100);
    plain.setAlignment(bar.alignment());
    plain.setFont(bar.font());
    plain.setGeometry(bar.geometry());
    TPaintCounter counter(&bar);
    // Back and forth: a position drawn before must not show another one's look.
    for (const int percent : {30, 70, 30, 100, 0}) {
        SCOPED_TRACE(percent);
        job->PercentDone = static_cast<uint16_t>(percent);
        counter.Paints = 0;
        Actions->UpdateProgress(job);
        // Painted with the window's next paint, not inside the report.
        EXPECT_EQ(counter.Paints, 0);
        QCoreApplication::processEvents();
        EXPECT_GE(counter.Paints, 1);
        plain.setValue(percent);
        EXPECT_TRUE(LooksAlike(bar.grab().toImage(), plain.grab().toImage()));
    }
}

// The label keeps its line laid out between paints: each text and font it shows, and a text back
// again after another, looks as a plain label shows it.
TEST_F(JobListTest, ALabelShowsEachTextAsAPlainLabelDrawsIt) {
    TDOJobProgress* job = Add(QStringLiteral("first"));
    QCoreApplication::processEvents();
    TElidedLabel& label = *Entry(job).ProgressLabel();
    // A plain label beside the entry's, given the same text format, alignment, geometry and font,
    // as the reference picture.
    QLabel plain(label.parentWidget());
    plain.setTextFormat(Qt::PlainText);
    plain.setAttribute(Qt::WA_TranslucentBackground);
    plain.setAlignment(label.alignment());
    plain.setGeometry(label.geometry());
    plain.show();
    const QFont normal = label.font();
    const QFont bigger = [&label] {
        QFont font = label.font();
        font.setPointSize(font.pointSize() + 3);
        return font;
    }();
    const struct {
        const char* Text;
        // The texts cover elision, markup, leading and trailing spaces, a bigger font, tabs and
        // line breaks, and the first text shown again after others.
        bool Bigger;
    } cases[] = {{"Map of the Alps", false},
                 {"Installiere Topo Deutschland S\u00fcd auf das Ger\u00e4t, ein viel zu langer Text", false},
                 {"<b>Tour</b> & more", false},
                 {"  spaced out  ", false},
                 {"Map of the Alps", true},
                 {"Tabs\tand\nlines", false},
                 {"Map of the Alps", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        label.setFont(c.Bigger ? bigger : normal);
        plain.setFont(label.font());
        job->Description = QString::fromUtf8(c.Text);
        Actions->UpdateProgress(job);
        // The plain label gets the already-elided text, so only the drawing is compared, and it
        // must match exactly, not within a tolerance.
        plain.setText(label.text());
        QCoreApplication::processEvents();
        EXPECT_FALSE(label.text().isEmpty());
        EXPECT_EQ(label.grab().toImage(), plain.grab().toImage());
    }
}

TEST_F(JobListTest, AnObjectNeverHandedOverChangesNothing) {
    TDOJobProgress* job = Add(QStringLiteral("listed"));
    // The copy has equal contents but another address; updates and removals through it, and null
    // calls, must leave the listed entry as it was.
    TDOJobProgress twin = *job;
    twin.PercentDone = 70;
    twin.Description = QStringLiteral("twin");
    Actions->UpdateProgress(&twin);
    Actions->RemoveProgress(&twin);
    Actions->UpdateProgress(nullptr);
    Actions->RemoveProgress(nullptr);
    Actions->CreateProgress(nullptr);
    ASSERT_EQ(Actions->JobList()->Mappings().Items().size(), 1u);
    EXPECT_EQ(Entry(job).ProgressBar()->value(), 0);
    EXPECT_EQ(Entry(job).ProgressLabel()->FullText(), "listed");
}

TEST_F(JobListTest, TwelveEntriesScrollAndANewOneGoesBelowThem) {
    for (int i = 0; i < 12; ++i)
        Add(QStringLiteral("job %1").arg(i));
    QCoreApplication::processEvents();
    QScrollBar* scroll = Box().verticalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_GE(Box().Content()->height(), 12 * Slot);
    scroll->setValue(scroll->maximum());
    // Added while scrolled to the bottom, the entry is still placed at 12 × Slot + 6 in content
    // coordinates.
    TDOJobProgress* last = Add(QStringLiteral("job 12"));
    // Placed in the scrolled content, not in visible coordinates.
    EXPECT_EQ(Top(last), 12 * Slot + 6);
    EXPECT_GE(Box().Content()->height(), 13 * Slot);
}

// Whatever part of a long list can be seen shows the right jobs in their slots, with nothing else
// drawn over them; the content is as tall as the slots.
void ExpectSeenInOrder(const TJobList& List, const TScrollBox& Box, const QStringList& Order) {
    const int top = Box.verticalScrollBar()->value();
    // The visible part of the content: the scroll value is the content offset at the top of the
    // viewport.
    const QRect seen(0, top, Box.ClientWidth(), Box.viewport()->height());
    EXPECT_EQ(Box.Content()->height(), Order.size() * Slot);
    for (const auto& mapping : List.Mappings().Items()) {
        const TElidedLabel& label = *mapping->ProgressLabel();
        // Descriptions are unique, so the text's index in Order is the slot the entry must occupy.
        const int slot = static_cast<int>(Order.indexOf(label.FullText()));
        ASSERT_GE(slot, 0) << label.FullText().toStdString();
        const QRect place(0, slot * Slot, Box.ClientWidth(), Slot);
        // Entries out of view may be hidden, but one that is not hidden must not reach into the
        // visible area.
        if (!place.intersects(seen)) {
            // Out of sight: it may be hidden, but never drawn where it can be seen.
            if (!label.isHidden()) {
                EXPECT_FALSE(label.geometry().intersects(seen)) << label.FullText().toStdString();
            }
            continue;
        }
        SCOPED_TRACE(label.FullText().toStdString() + " at scroll " + std::to_string(top));
        EXPECT_FALSE(label.isHidden());
        EXPECT_FALSE(mapping->ProgressBar()->isHidden());
        EXPECT_FALSE(mapping->ProgressCancelButton()->isHidden());
        // Entries in view must be shown at exactly the geometry of their slot.
        EXPECT_EQ(label.geometry(), QRect(6, slot * Slot + 6, Box.ClientWidth() - 12, TJobList::LabelHeight));
        EXPECT_EQ(mapping->ProgressBar()->geometry(),
                  QRect(6, slot * Slot + TJobList::LabelHeight + 6, Box.ClientWidth() - 34, TJobList::BarHeight));
        EXPECT_EQ(mapping->ProgressCancelButton()->geometry().center().y(),
                  mapping->ProgressBar()->geometry().center().y());
    }
}

TEST_F(JobListTest, ALongListKeepsItsOrderThroughRemovalsStartsAndScrolling) {
    std::vector<TDOJobProgress*> jobs;
    QStringList order;
    for (int i = 0; i < 40; ++i) {
        jobs.push_back(Add(QStringLiteral("job %1").arg(i)));
        order << QStringLiteral("job %1").arg(i);
    }
    QCoreApplication::processEvents();
    QScrollBar* scroll = Box().verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 10 * Slot) << "the list scrolls";
    // Each helper changes the list and the expected order together.
    const auto remove = [&](int Job) {
        Actions->RemoveProgress(jobs[static_cast<size_t>(Job)]);
        order.removeOne(QStringLiteral("job %1").arg(Job));
    };
    const auto start = [&](int Job, int Place) {
        jobs[static_cast<size_t>(Job)]->IsActive = true;
        Actions->UpdateProgress(jobs[static_cast<size_t>(Job)]);
        // A started job moves to the given place in the expected order.
        order.move(order.indexOf(QStringLiteral("job %1").arg(Job)), Place);
    };
    const auto everywhere = [&](const char* Step) {
        SCOPED_TRACE(Step);
        QCoreApplication::processEvents();
        // Steps of a third of a slot up past the maximum, which the scroll bar clamps, so partly
        // visible slots and the very end are both checked.
        for (int value = 0; value < scroll->maximum() + Slot; value += Slot / 3) {
            scroll->setValue(value);
            ExpectSeenInOrder(*Actions->JobList(), Box(), order);
        }
    };
    everywhere("listed");
    // At both ends and in the middle, out of sight and in sight, while scrolled half-way.
    scroll->setValue(scroll->maximum() / 2);
    // Removes both ends, an adjacent pair and others, some out of view, while scrolled to the
    // middle.
    for (const int job : {0, 17, 18, 39, 5, 25})
        remove(job);
    ExpectSeenInOrder(*Actions->JobList(), Box(), order);
    everywhere("removed");
    // A job far down starts and comes to the top; an earlier one that starts later goes before it.
    scroll->setValue(0);
    start(30, 0);
    ExpectSeenInOrder(*Actions->JobList(), Box(), order);
    // Job 12 comes before 30 in the list, so it also goes to the top although it started later.
    start(12, 0);
    ExpectSeenInOrder(*Actions->JobList(), Box(), order);
    everywhere("started");
    // A running job that stops waiting goes back to its list place.
    jobs[12]->IsActive = false;
    Actions->UpdateProgress(jobs[12]);
    order.removeOne(QStringLiteral("job 12"));
    // A job that stops running returns to just before its list successor, job 13.
    order.insert(order.indexOf(QStringLiteral("job 13")), QStringLiteral("job 12"));
    remove(30);
    everywhere("stopped");
    Add(QStringLiteral("job 40"));
    order << QStringLiteral("job 40");
    everywhere("one more");
}

// Running picks which caption and description template the question uses; Yes picks the button.
// The body is the "%s" template filled with "Map <1>", shown as plain text.
struct TCancelCase {
    const char* Name;
    bool Running;
    bool Yes;
    const char* Heading;
    const char* Body;
};

const TCancelCase CancelCases[] = {
    {"waiting, no", false, false, "Drop waiting?", "Waiting: Map <1>"},
    {"waiting, yes", false, true, "Drop waiting?", "Waiting: Map <1>"},
    {"running, no", true, false, "Stop running?", "Running: Map <1>"},
    {"running, yes", true, true, "Stop running?", "Running: Map <1>"},
};

// The scroll bar skips the repaint of a change that shows nothing new (a long list keeps its
// handle at the least length), but every change it shows is painted: the bar's picture after each
// step differs from the one before only when the step got it a paint.
TEST_F(JobListTest, TheScrollBarIsRepaintedWheneverWhatItShowsChanges) {
    std::vector<TDOJobProgress*> jobs;
    // So many entries that the scroll-bar handle sits at its least length, where many removals
    // change nothing visible.
    for (int i = 0; i < 300; ++i)
        jobs.push_back(Add(QStringLiteral("job %1").arg(i)));
    QCoreApplication::processEvents();
    QScrollBar* scroll = Box().verticalScrollBar();
    TPaintCounter counter(scroll);
    QImage shown = scroll->grab().toImage();
    int changed = 0;
    int unchanged = 0;
    // A step counts as changed only if the visible bar's picture differs, and then it must have
    // been painted. A step with no paint at all counts as unchanged.
    const auto step = [&](const std::string& Name, const std::function<void()>& Change) {
        SCOPED_TRACE(Name);
        counter.Paints = 0;
        Change();
        QCoreApplication::processEvents();
        const int paints = counter.Paints;
        const QImage now = scroll->grab().toImage();
        // A bar the list does not need is hidden and paints nothing.
        if (now != shown && scroll->isVisible()) {
            ++changed;
            EXPECT_GE(paints, 1);
        } else if (paints == 0) {
            ++unchanged;
        }
        shown = now;
    };
    const auto remove = [&](size_t Job) {
        Actions->RemoveProgress(jobs[Job]);
        // Erased from the vector too, so indexes keep matching the listed entries.
        jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(Job));
    };
    // From the top, from the bottom while scrolled there, and on down to a short list.
    for (int i = 0; i < 5; ++i)
        step("top " + std::to_string(i), [&] { remove(0); });
    step("to the end", [&] { scroll->setValue(scroll->maximum()); });
    for (int i = 0; i < 5; ++i)
        step("end " + std::to_string(i), [&] { remove(jobs.size() - 1); });
    step("half-way", [&] { scroll->setValue(scroll->maximum() / 2); });
    while (jobs.size() > 1)
        step(std::to_string(jobs.size()) + " left", [&] { remove(jobs.size() / 2); });
    for (int i = 0; i < 20; ++i)
        step("added " + std::to_string(i), [&] { jobs.push_back(Add(QStringLiteral("new %1").arg(i))); });
    // Both counts above 10 show that both kinds of step occurred: painted changes and skipped
    // repaints.
    EXPECT_GT(changed, 10);
    EXPECT_GT(unchanged, 10);
}

TEST_F(JobListTest, CancelAsksAfterThePressAndReportsOnlyAYes) {
    for (const TCancelCase& row : CancelCases) {
        SCOPED_TRACE(row.Name);
        TDOJobProgress* job = Add(QStringLiteral("Map <1>"), row.Running);
        Runner.Expect(QStringLiteral("FormCallBack"), [&row](QDialog& dialog) {
            auto& form = static_cast<TFormCallBack&>(dialog);
            EXPECT_EQ(form.windowTitle(), row.Heading);
            EXPECT_EQ(form.RichEditText->toPlainText(), row.Body);
            EXPECT_EQ(form.btnYes->text(), "Yes, cancel");
            ModalScript::Click(dialog, row.Yes ? "btnYes" : "btnNo");
        });
        if (row.Yes) {
            // The job is already marked aborted when the presenter hears of it.
            EXPECT_CALL(Presenter(), ProgressAborted(job)).WillOnce([](TDOJobProgress* aborted) {
                EXPECT_TRUE(aborted->Aborted);
            });
        } else {
            EXPECT_CALL(Presenter(), ProgressAborted(_)).Times(0);
        }
        const auto asked = Runner.Shown().size();
        PressCancel(job);
        // Not inside the press handler.
        EXPECT_EQ(Runner.Shown().size(), asked);
        QCoreApplication::processEvents();
        EXPECT_EQ(job->Aborted, row.Yes);
        // Cleared per row, so one row's expectations do not carry over to the next.
        Mock::VerifyAndClearExpectations(&Presenter());
        // The entry stays until the presenter removes it.
        EXPECT_NE(Actions->JobList()->Mappings().Find(job), nullptr);
        // Removed by hand, so each row starts with an empty list.
        Actions->RemoveProgress(job);
    }
}

TEST_F(JobListTest, AJobRemovedWhileTheQuestionIsOpenIsNotReported) {
    TDOJobProgress* job = Add(QStringLiteral("ends meanwhile"), true);
    // During the question the job ends and a new running job is listed, maybe at the same address.
    // A yes must then report nothing and leave the new job unaborted.
    Runner.Expect(QStringLiteral("FormCallBack"), [this, job](QDialog& dialog) {
        // The job ends and a new one, possibly at the same address, is listed in its place.
        Actions->RemoveProgress(job);
        Add(QStringLiteral("next"), true);
        QCoreApplication::processEvents();
        ModalScript::Click(dialog, "btnYes");
    });
    EXPECT_CALL(Presenter(), ProgressAborted(_)).Times(0);
    PressCancel(job);
    QCoreApplication::processEvents();
    ASSERT_EQ(Actions->JobList()->Mappings().Items().size(), 1u);
    EXPECT_FALSE(Actions->JobList()->Mappings().Items().front()->DOJobProgress()->Aborted);
}

TEST_F(JobListTest, AJobRemovedBeforeTheQuestionOpensAsksNothing) {
    TDOJobProgress* job = Add(QStringLiteral("gone"));
    PressCancel(job);
    // Removed after the press but before the queued question runs, so no question is shown.
    Actions->RemoveProgress(job);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Runner.Shown().isEmpty());
}

TEST_F(JobListTest, ThePresenterMayRemoveTheEntryWhileItIsReportedAborted) {
    TDOJobProgress* job = Add(QStringLiteral("removed at once"));
    Runner.Expect(QStringLiteral("FormCallBack"), [](QDialog& dialog) { ModalScript::Click(dialog, "btnYes"); });
    // The presenter removes the entry from inside the abort report; afterwards the list must be
    // empty.
    EXPECT_CALL(Presenter(), ProgressAborted(job)).WillOnce([this](TDOJobProgress* aborted) {
        Actions->RemoveProgress(aborted);
    });
    PressCancel(job);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Actions->JobList()->Mappings().Items().empty());
}

TEST_F(JobListTest, AfterCloseTheListIsGoneAndCallsDoNothing) {
    TDOJobProgress* listed = Add(QStringLiteral("still listed"));
    PressCancel(listed);
    // Freed with the list, entries and data objects alike; the pending question is dropped.
    Actions->ReleaseJobList();
    EXPECT_EQ(Actions->JobList(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Runner.Shown().isEmpty());
    auto late = std::make_unique<TDOJobProgress>();
    TDOJobProgress* raw = late.get();
    // After the release, every call is expected to leave JobList() null.
    Actions->CreateProgress(std::move(late));
    Actions->UpdateProgress(raw);
    Actions->RemoveProgress(raw);
    Actions->ResizeJobArea();
    EXPECT_EQ(Actions->JobList(), nullptr);
}

} // namespace
