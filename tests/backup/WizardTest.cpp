/*
 * Tests the page navigation of TWizard over a form whose frames A, B and C each back one
 * TWizardPage, added in that order. Each test starts with the form shown, every frame hidden, no
 * current page, and FLog collecting the OnNavigating and OnPage events, each tagged with the page
 * current when it fired. The tests move through the pages with the Show, Next and Prev calls and
 * check the enabled states. They switch pages off by activity or by taking their control away.
 * They also delete frames, pages or the wizard itself to see what each side then drops of the
 * other.
 */
#include "backup/UWizard.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form with frames A, B, C, each owning its page, and a wizard that records its events. Each
// event notes the current page at the moment it fires.
class WizardTest : public ::testing::Test {
protected:
    QWidget FForm;
    TWizard* FWizard = new TWizard(&FForm);
    QList<QWidget*> FFrames;
    QList<TWizardPage*> FPages;
    QStringList FLog;

    void SetUp() override {
        // Frame and page share a name, so current() and page() can go by either. Each page is
        // built with its frame as parent, which the tests that delete a frame rely on.
        for (const QString name : {"A", "B", "C"}) {
            auto* frame = new QWidget(&FForm);
            frame->setObjectName(name);
            auto* page = new TWizardPage(frame);
            page->setObjectName(name);
            page->SetThePage(frame);
            FWizard->AddPage(page);
            FFrames << frame;
            FPages << page;
        }
        // The form is shown first so a frame's isVisible() can turn true once the wizard shows it.
        // The frames are then hidden, so visibility checks see only what the wizard did.
        FForm.show();
        for (QWidget* frame : FFrames)
            frame->hide();
        FWizard->OnNavigating = [this](TWizard*) { FLog << "navigating@" + current(); };
        FWizard->OnPage = [this](TWizard*, TWizardPage* page) {
            FLog << "page:" + page->objectName() + "@" + current();
        };
    }

    // "-" stands for no current page, as expected after ShowFirstPage finds every page off.
    [[nodiscard]] QString current() const {
        return FWizard->CurrentPage() ? FWizard->CurrentPage()->objectName() : QString("-");
    }
    // Maps the name's letter to its index, so "B" gives 'B' - 'A' = 1. This holds only while
    // FPages keeps all three pages in order.
    TWizardPage* page(const char* name) { return FPages[QString(name).at(0).unicode() - 'A']; }
};

TEST_F(WizardTest, NavigationSkipsInactivePagesBothWays) {
    page("B")->SetIsActive(false);
    FWizard->ShowFirstPage();
    FWizard->ShowNextPage();
    EXPECT_EQ(current(), "C");
    EXPECT_FALSE(FFrames[0]->isVisible());
    EXPECT_TRUE(FFrames[2]->isVisible());
    FWizard->ShowPrevPage();
    EXPECT_EQ(current(), "A");
    // Activity is read at every step: B switched back on is found again.
    page("B")->SetIsActive(true);
    FWizard->ShowNextPage();
    EXPECT_EQ(current(), "B");
    // ShowFirstPage fires only OnPage. Each ShowNextPage or ShowPrevPage fires OnNavigating while
    // the old page is still current, then OnPage once the new one is. So A, C, A, B yields seven
    // entries.
    EXPECT_EQ(FLog, QStringList({"page:A@A", "navigating@A", "page:C@C", "navigating@C", "page:A@A", "navigating@A",
                                 "page:B@B"}));
}

TEST_F(WizardTest, NoFurtherPageChangesNothing) {
    FWizard->ShowLastPage();
    FLog.clear();
    // At either end there is no page to move to, so the current page stays and neither handler
    // fires.
    FWizard->ShowNextPage();
    EXPECT_EQ(current(), "C");
    EXPECT_TRUE(FLog.isEmpty());
    FWizard->ShowFirstPage();
    FLog.clear();
    FWizard->ShowPrevPage();
    EXPECT_EQ(current(), "A");
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(WizardTest, PageSearchFromUnlistedOrMissingPages) {
    TWizardPage stranger;
    TWizardPage* found = nullptr;
    struct TCase {
        const char* what;
        bool next;
        TWizardPage* from;
        bool answer;
        TWizardPage* expected;
    };
    const TCase cases[] = {
        {"next of a stranger starts at the first page", true, &stranger, true, page("A")},
        {"next of nothing is the first active page", true, nullptr, true, page("A")},
        {"prev of nothing is the last active page", false, nullptr, true, page("C")},
        {"next of the last page", true, page("C"), false, nullptr},
        {"prev of the first page", false, page("A"), false, nullptr},
        {"next of A", true, page("A"), true, page("B")},
        {"prev of C", false, page("C"), true, page("B")},
    };
    for (const TCase& c : cases) {
        // found points at itself, a value no search can return, so an out-parameter left untouched
        // fails even the cases that expect nullptr.
        found = reinterpret_cast<TWizardPage*>(&found); // must be reset by the search
        const bool answer = c.next ? FWizard->NextPage(c.from, found) : FWizard->PrevPage(c.from, found);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(found, c.expected) << c.what;
    }
    // With every page off, neither end exists, and ShowFirstPage leaves no current page and fires
    // no event.
    for (TWizardPage* p : FPages)
        p->SetIsActive(false);
    EXPECT_EQ(FWizard->FirstPage(), nullptr);
    EXPECT_EQ(FWizard->LastPage(), nullptr);
    FWizard->ShowFirstPage();
    EXPECT_EQ(current(), "-");
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(WizardTest, PageWithoutControlStaysActiveAndShowsNothing) {
    TWizardPage bare;
    bare.setObjectName("bare");
    EXPECT_TRUE(bare.GetIsActive());
    EXPECT_FALSE(bare.GetFinished());
    int shown = 0;
    bare.OnShowPage = [&shown](TWizardPage*) { ++shown; };
    bare.OnAfterShowPage = [&shown](TWizardPage*) { ++shown; };
    FWizard->ShowLastPage();
    // bare is added after C while C is current, so ShowNextPage reaches it. C's frame is hidden,
    // though bare has nothing to show and its show handlers never run.
    FWizard->AddPage(&bare);
    FWizard->ShowNextPage();
    EXPECT_EQ(current(), "bare");
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(FFrames[2]->isVisible());
    // Taking the control away switches the page off; giving one back switches it on.
    page("B")->SetThePage(nullptr);
    EXPECT_FALSE(page("B")->GetIsActive());
    page("B")->SetThePage(FFrames[1]);
    EXPECT_TRUE(page("B")->GetIsActive());
}

TEST_F(WizardTest, DisplayFiresAroundShowingTheControl) {
    QStringList order;
    page("A")->OnShowPage = [&](TWizardPage* sender) {
        order << QString("show %1 visible=%2").arg(sender->objectName()).arg(FFrames[0]->isVisible());
    };
    page("A")->OnAfterShowPage = [&](TWizardPage* sender) {
        order << QString("after %1 visible=%2").arg(sender->objectName()).arg(FFrames[0]->isVisible());
    };
    FWizard->ShowFirstPage();
    // OnShowPage runs while the frame is still hidden and OnAfterShowPage once it is visible.
    EXPECT_EQ(order, QStringList({"show A visible=0", "after A visible=1"}));
}

TEST_F(WizardTest, EnabledStatesFollowFinishedAndActivity) {
    EXPECT_TRUE(FWizard->NextEnabled()); // none current: a first page exists
    EXPECT_TRUE(FWizard->PrevEnabled()); // none current: the last active page counts
    FWizard->ShowFirstPage();
    EXPECT_FALSE(FWizard->PrevEnabled());
    bool asked = false;
    page("A")->OnAskFinished = [&asked](TWizardPage*, bool& finished) {
        asked = true;
        finished = false;
    };
    // SetFinished consults OnAskFinished, which may override the value, so A stays unfinished and
    // Next stays disabled.
    page("A")->SetFinished(true);
    EXPECT_FALSE(FWizard->NextEnabled());
    EXPECT_TRUE(asked);
    page("A")->OnAskFinished = nullptr;
    page("A")->SetFinished(true);
    EXPECT_TRUE(FWizard->NextEnabled());

    // AllFinishedEnabled needs every active page finished. C is still active and unfinished here,
    // so it returns false.
    EXPECT_FALSE(FWizard->AllFinishedEnabled());
    page("B")->SetFinished(true);
    page("C")->SetIsActive(false); // inactive pages do not count
    EXPECT_TRUE(FWizard->AllFinishedEnabled());
    FWizard->ShowNextPage();
    EXPECT_TRUE(FWizard->PrevEnabled());
    EXPECT_FALSE(FWizard->NextEnabled()); // C is off
}

TEST_F(WizardTest, PageUpdatedReachesTheWizardWithThePageAsSender) {
    QList<TWizardPage*> senders;
    FWizard->OnPageUpdate = [&senders](TWizardPage* sender) { senders << sender; };
    page("B")->PageUpdated();
    TWizardPage alone;
    alone.PageUpdated(); // belongs to no wizard: nothing
    EXPECT_EQ(senders, QList<TWizardPage*>({page("B")}));
}

TEST_F(WizardTest, DestroyingTheCurrentFrameLeavesNoCurrentPage) {
    FWizard->ShowNextPage();
    FWizard->ShowNextPage();
    ASSERT_EQ(current(), "B");
    delete FFrames.takeAt(1);
    FPages.removeAt(1);
    // Deleting B's frame ends page B as well, so the wizard is left with two pages and no current
    // one. The next step then starts from the first page.
    EXPECT_EQ(FWizard->CurrentPage(), nullptr);
    EXPECT_EQ(FWizard->PageCount(), 2);
    FWizard->ShowNextPage();
    EXPECT_EQ(current(), "A");
}

TEST_F(WizardTest, DestroyingAFrameThatIsNotCurrentOnlyDropsItsPage) {
    FWizard->ShowFirstPage();
    delete FFrames.takeAt(1);
    FPages.removeAt(1);
    EXPECT_EQ(current(), "A");
    ASSERT_EQ(FWizard->PageCount(), 2);
    FWizard->ShowNextPage();
    EXPECT_EQ(current(), "C");
}

TEST_F(WizardTest, ControlDestroyedAloneLeavesThePageWithoutControl) {
    // Here the page's parent is the form, not the frame, so deleting the frame leaves the page
    // alive. Unlike SetThePage(nullptr), this does not switch the page off, so ShowLastPage still
    // reaches it.
    auto* page = new TWizardPage(&FForm);
    auto* frame = new QWidget(&FForm);
    page->SetThePage(frame);
    FWizard->AddPage(page);
    delete frame;
    EXPECT_EQ(page->ThePage(), nullptr);
    int shown = 0;
    page->OnShowPage = [&shown](TWizardPage*) { ++shown; };
    FWizard->ShowLastPage();
    EXPECT_EQ(FWizard->CurrentPage(), page);
    EXPECT_EQ(shown, 0);
    page->Hide(); // nothing to hide, no crash
}

TEST_F(WizardTest, DestroyedWizardHidesControlsAndReleasesItsPages) {
    FWizard->ShowNextPage();
    FFrames[2]->show();
    // Deleting the wizard hides every frame, including C's frame shown by hand, and detaches each
    // page from it.
    delete FWizard;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(FFrames[i]->isVisible()) << i;
        EXPECT_EQ(FPages[i]->Wizard(), nullptr) << i;
    }
    // Pages outlive the wizard and may go afterwards without touching it.
    delete FFrames.takeAt(0);
    FPages[1]->PageUpdated();
}

} // namespace
