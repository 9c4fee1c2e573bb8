/*
 * Runs a page-by-page wizard: TWizard keeps its pages in the order added and moves only between
 * active ones, hiding the current page before showing the next and calling OnNavigating and OnPage
 * around the switch. SetThePage makes a page active when it is given a widget and inactive when
 * given none, and watches that widget so its destruction clears the pointer. Page and wizard point
 * at each other, and whichever is destroyed first detaches the other.
 */
#include "backup/UWizard.h"

#include <QWidget>

TWizardPage::TWizardPage(QObject* Owner) : QObject(Owner) {}

// Disconnecting first keeps the widget watch from touching this object; a wizard destroyed earlier
// has already cleared FWizard.
TWizardPage::~TWizardPage() {
    QObject::disconnect(FPageWatch);
    if (FWizard)
        FWizard->RemovePage(this);
}

void TWizardPage::SetThePage(QWidget* Page) {
    if (Page == FThePage)
        return;
    QObject::disconnect(FPageWatch);
    FPageWatch = {};
    if (Page)
        FPageWatch = QObject::connect(Page, &QObject::destroyed, this, [this] {
            // Only the pointer is cleared: the page stays active, and Display and Hide then do
            // nothing.
            FThePage = nullptr;
            FPageWatch = {};
        });
    FThePage = Page;
    SetIsActive(Page != nullptr);
}

void TWizardPage::SetIsActive(bool Value) {
    FIsActive = Value;
}

bool TWizardPage::GetIsActive() const {
    return FIsActive;
}

void TWizardPage::SetWizard(TWizard* Wizard) {
    FWizard = Wizard;
}

void TWizardPage::NotifyPageUpdate(TWizard* Wizard) {
    if (Wizard)
        Wizard->DoPageUpdate(this);
}

void TWizardPage::Display() {
    if (!FThePage)
        return;
    if (OnShowPage)
        OnShowPage(this);
    FThePage->show();
    if (OnAfterShowPage)
        OnAfterShowPage(this);
}

bool TWizardPage::GetFinished() {
    // OnAskFinished may overwrite FFinished on each call, so its answer is also kept for later
    // calls.
    if (OnAskFinished)
        OnAskFinished(this, FFinished);
    return FFinished;
}

void TWizardPage::SetFinished(bool Value) {
    FFinished = Value;
}

void TWizardPage::Hide() {
    if (FThePage)
        FThePage->hide();
}

void TWizardPage::PageUpdated() {
    if (FWizard)
        NotifyPageUpdate(FWizard);
}

TWizard::TWizard(QObject* Owner) : QObject(Owner) {}

TWizard::~TWizard() {
    FCurrentPage = nullptr;
    // Every page is detached so that its destructor does not call RemovePage on this wizard;
    // visible widgets are hidden, but no page is deleted.
    for (TWizardPage* page : FPages) {
        if (page->ThePage() && page->ThePage()->isVisible())
            page->ThePage()->hide();
        page->SetWizard(nullptr);
    }
}

void TWizard::AddPage(TWizardPage* Page) {
    if (!Page)
        return;
    FPages.append(Page);
    Page->SetWizard(this);
}

TWizardPage* TWizard::FirstPage() const {
    for (TWizardPage* page : FPages)
        if (page->GetIsActive())
            return page;
    return nullptr;
}

TWizardPage* TWizard::LastPage() const {
    for (auto it = FPages.crbegin(); it != FPages.crend(); ++it)
        if ((*it)->GetIsActive())
            return *it;
    return nullptr;
}

bool TWizard::NextPage(TWizardPage* Page, TWizardPage*& Next) const {
    Next = nullptr;
    if (!Page) {
        Next = FirstPage();
        return Next != nullptr;
    }
    // A page never added: the search starts at the first page.
    for (qsizetype i = FPages.indexOf(Page) + 1; i < FPages.size(); ++i)
        if (FPages[i]->GetIsActive()) {
            Next = FPages[i];
            return true;
        }
    return false;
}

bool TWizard::PrevPage(TWizardPage* Page, TWizardPage*& Prev) const {
    Prev = nullptr;
    if (!Page) {
        Prev = LastPage();
        return Prev != nullptr;
    }
    // A page never added gives index -1, so the loop starts at -2 and, unlike NextPage, the answer
    // is false.
    for (qsizetype i = FPages.indexOf(Page) - 1; i >= 0; --i)
        if (FPages[i]->GetIsActive()) {
            Prev = FPages[i];
            return true;
        }
    return false;
}

void TWizard::ShowFirstPage() {
    if (TWizardPage* page = FirstPage()) {
        SetCurrentPage(page);
        DoPage(page);
    }
}

void TWizard::ShowLastPage() {
    if (TWizardPage* page = LastPage()) {
        SetCurrentPage(page);
        DoPage(page);
    }
}

void TWizard::ShowPage(bool Previous) {
    TWizardPage* found = nullptr;
    if (!(Previous ? PrevPage(FCurrentPage, found) : NextPage(FCurrentPage, found)))
        return;
    // OnNavigating runs while the old page is still current and shown.
    DoNavigating();
    SetCurrentPage(found);
    DoPage(found);
}

bool TWizard::NextEnabled() const {
    TWizardPage* next = nullptr;
    // Leaving the current page needs it finished; before any page is current only an active page
    // must exist.
    return NextPage(FCurrentPage, next) && (!FCurrentPage || FCurrentPage->GetFinished());
}

bool TWizard::PrevEnabled() const {
    TWizardPage* prev = nullptr;
    return PrevPage(FCurrentPage, prev);
}

bool TWizard::AllFinishedEnabled() const {
    // True for an empty wizard or one without active pages; each active page's GetFinished may run
    // its OnAskFinished handler.
    for (TWizardPage* page : FPages)
        if (page->GetIsActive() && !page->GetFinished())
            return false;
    return true;
}

void TWizard::DoPage(TWizardPage* Page) {
    if (OnPage)
        OnPage(this, Page);
}

void TWizard::DoNavigating() {
    if (OnNavigating)
        OnNavigating(this);
}

void TWizard::DoPageUpdate(TWizardPage* Page) {
    if (OnPageUpdate)
        OnPageUpdate(Page);
}

void TWizard::SetCurrentPage(TWizardPage* Page) {
    // The old page is hidden before the new one is shown; passing the current page hides it and
    // shows it again.
    if (FCurrentPage)
        FCurrentPage->Hide();
    FCurrentPage = Page;
    if (Page)
        Page->Display();
}

void TWizard::RemovePage(TWizardPage* Page) {
    // removeAll also covers a page added twice; with the current page cleared, a following
    // ShowPage(false) starts again at the first active page.
    FPages.removeAll(Page);
    if (FCurrentPage == Page)
        FCurrentPage = nullptr;
}
