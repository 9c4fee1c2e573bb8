#pragma once
#include "foundation/UDataExchange.h"
#include "ui/UMainWindowParts.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

class IPresenterMain;
class TScrollBox;

// A label that shows its whole text or, when that is too wide, its beginning and an ellipsis.
// The text is always plain.
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* Parent = nullptr);
    void SetFullText(const QString& Text);
    [[nodiscard]] const QString& FullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Elide();
    QString FFullText;
};

// One job of the current-actions list: its data object and its three controls. Each entry has a
// serial number of its own, which stays unique when a new job's data object reuses a freed one's
// address.
class TProgressWidgetMapping {
public:
    TProgressWidgetMapping(std::unique_ptr<TDOJobProgress> DOJobProgress, QProgressBar* ProgressBar,
                           TElidedLabel* ProgressLabel, QToolButton* CancelButton, quint64 Serial);
    // Hides the controls and frees them once the running event has been handled (the removal may
    // start inside their own handlers); the data object is freed at once.
    ~TProgressWidgetMapping();
    TProgressWidgetMapping(const TProgressWidgetMapping&) = delete;
    TProgressWidgetMapping& operator=(const TProgressWidgetMapping&) = delete;

    [[nodiscard]] TDOJobProgress* DOJobProgress() const { return FDOJobProgress.get(); }
    [[nodiscard]] quint64 Serial() const { return FSerial; }
    [[nodiscard]] QProgressBar* ProgressBar() const { return FProgressBar; }
    [[nodiscard]] TElidedLabel* ProgressLabel() const { return FProgressLabel; }
    [[nodiscard]] QToolButton* ProgressCancelButton() const { return FProgressCancelButton; }

    // Called with the entry's serial number when its cancel button is pressed.
    std::function<void(quint64 Serial)> OnCanceled;

private:
    std::unique_ptr<TDOJobProgress> FDOJobProgress;
    // The side bar owns the controls' parent and may go first.
    QPointer<QProgressBar> FProgressBar;
    QPointer<TElidedLabel> FProgressLabel;
    QPointer<QToolButton> FProgressCancelButton;
    quint64 FSerial;
};

// The entries in creation order. The list owns them: entries still listed when it is freed (the
// window closed while jobs were listed) are freed with their data objects.
class TAvailableProgressWidgetMappings {
public:
    // The entry of that very object (identity, not identifier), or null.
    [[nodiscard]] TProgressWidgetMapping* Find(const TDOJobProgress* DOJobProgress) const;
    [[nodiscard]] TProgressWidgetMapping* FindSerial(quint64 Serial) const;
    void Append(std::unique_ptr<TProgressWidgetMapping> Mapping);
    // Takes the entry out of the list and frees it.
    void Remove(const TProgressWidgetMapping* Mapping);
    [[nodiscard]] const std::vector<std::unique_ptr<TProgressWidgetMapping>>& Items() const { return FProgressWidgets; }

private:
    std::vector<std::unique_ptr<TProgressWidgetMapping>> FProgressWidgets;
};

// The job list in the side bar's current-actions group: creates, updates and removes the entries,
// lays them out (running jobs first) and asks before a job is cancelled.
class TJobList : public QObject {
public:
    // Label and bar heights; an entry's slot adds 6 pixels of spacing.
    static constexpr int LabelHeight = 17;
    static constexpr int BarHeight = 16;
    static constexpr int SlotHeight = LabelHeight + BarHeight + 6;
    static constexpr int ButtonSize = 16;

    explicit TJobList(const TMainWindowParts& Parts);
    ~TJobList() override;

    void CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress);
    void UpdateProgress(TDOJobProgress* DOJobProgress);
    void RemoveProgress(TDOJobProgress* DOJobProgress);
    // Sizes the current-actions area for the entries present.
    void ResizeArea();

    [[nodiscard]] const TAvailableProgressWidgetMappings& Mappings() const { return FMappings; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Layout();
    // The cancel question runs after the press handler has returned; the entry is looked up again
    // before the question and after the answer, and a vanished entry ends it quietly.
    void CancelPressed(quint64 Serial);
    void ConfirmCancel(quint64 Serial);
    [[nodiscard]] QString Text(const char* Key) const;

    TMainWindowParts FParts;
    TScrollBox* FScrollBox;
    TAvailableProgressWidgetMappings FMappings;
    quint64 FLastSerial = 0;
};
