#pragma once
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <functional>

class QWidget;
class TWizard;

// One step of a wizard: binds the frame shown for the step and says whether the step takes part in
// navigation and whether it is finished. A page is a child of its frame (owned by it); destroying
// it takes it out of its wizard. Non-visual: it only shows and hides the control it was given.
class TWizardPage : public QObject {
public:
    // The handler may change Finished; GetFinished answers what it leaves.
    using TPageFinishedEvent = std::function<void(TWizardPage* Sender, bool& Finished)>;
    using TPageNotifyEvent = std::function<void(TWizardPage* Sender)>;

    // Active and not finished.
    explicit TWizardPage(QObject* Owner = nullptr);
    ~TWizardPage() override;

    // The frame shown for this page; null once it is destroyed. Setting it makes the page active
    // exactly when a control is given.
    [[nodiscard]] QWidget* ThePage() const { return FThePage; }
    void SetThePage(QWidget* Page);

    virtual void SetIsActive(bool Value);
    [[nodiscard]] virtual bool GetIsActive() const;
    virtual void SetWizard(TWizard* Wizard);
    virtual void NotifyPageUpdate(TWizard* Wizard);
    // Without a control nothing happens; else OnShowPage, the control shown, OnAfterShowPage.
    virtual void Display();
    // Asks OnAskFinished (when set) with the page's flag, which it may change.
    [[nodiscard]] virtual bool GetFinished();
    virtual void SetFinished(bool Value);

    void Hide();
    // Tells the wizard (when there is one) that something on the page changed.
    void PageUpdated();
    [[nodiscard]] TWizard* Wizard() const { return FWizard; }

    TPageFinishedEvent OnAskFinished;
    TPageNotifyEvent OnShowPage;
    TPageNotifyEvent OnAfterShowPage;

private:
    TWizard* FWizard = nullptr;
    QWidget* FThePage = nullptr;
    QMetaObject::Connection FPageWatch;
    bool FIsActive = true;
    bool FFinished = false;
};

// Keeps pages in the order added (without owning them), knows the current page and moves forwards
// and backwards over the pages active at that moment.
class TWizard : public QObject {
public:
    using TWizardPageEvent = std::function<void(TWizard* Sender, TWizardPage* Page)>;
    using TWizardNotifyEvent = std::function<void(TWizard* Sender)>;
    using TPageUpdateEvent = std::function<void(TWizardPage* Sender)>;

    explicit TWizard(QObject* Owner = nullptr);
    // Forgets the current page, hides every visible control and clears each page's wizard; the
    // pages stay with their frames.
    ~TWizard() override;

    void AddPage(TWizardPage* Page);
    [[nodiscard]] int PageCount() const { return static_cast<int>(FPages.size()); }
    [[nodiscard]] TWizardPage* GetPage(int Index) const { return FPages.at(Index); }
    [[nodiscard]] TWizardPage* CurrentPage() const { return FCurrentPage; }

    // The first or last active page in list order, or null.
    [[nodiscard]] virtual TWizardPage* FirstPage() const;
    [[nodiscard]] virtual TWizardPage* LastPage() const;
    // The next active page after Page (from the start when Page is null or not listed: without a
    // Page the first active page).
    bool NextPage(TWizardPage* Page, TWizardPage*& Next) const;
    // The previous active page before Page; without a Page the last active page.
    bool PrevPage(TWizardPage* Page, TWizardPage*& Prev) const;

    // Without OnNavigating: the first or last active page becomes current, then OnPage.
    void ShowFirstPage();
    void ShowLastPage();
    void ShowNextPage() { ShowPage(false); }
    void ShowPrevPage() { ShowPage(true); }

    // A next page exists and the current page (if any) is finished.
    [[nodiscard]] bool NextEnabled() const;
    [[nodiscard]] bool PrevEnabled() const;
    // Every active page is finished.
    [[nodiscard]] bool AllFinishedEnabled() const;

    TWizardPageEvent OnPage;
    TWizardNotifyEvent OnNavigating;
    TPageUpdateEvent OnPageUpdate;

protected:
    virtual void DoPage(TWizardPage* Page);
    virtual void DoNavigating();
    // When a previous (Previous) or next page exists: OnNavigating while the old page is current,
    // the switch, then OnPage.
    virtual void ShowPage(bool Previous);
    virtual void DoPageUpdate(TWizardPage* Page);

private:
    friend class TWizardPage;
    // Hides the current page, remembers Page and displays it.
    void SetCurrentPage(TWizardPage* Page);
    void RemovePage(TWizardPage* Page);

    QList<TWizardPage*> FPages;
    TWizardPage* FCurrentPage = nullptr;
};
