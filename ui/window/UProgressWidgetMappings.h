#pragma once
#include "foundation/UDataExchange.h"
#include "ui/window/UMainWindowParts.h"

#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QTextLayout>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class IPresenterMain;
class TAlertWindowManager;
class TScrollBox;

// A label that shows its whole text or, when that is too wide, its beginning and an ellipsis.
// The text is always plain. The line is laid out once per text and font and drawn from that layout,
// where a plain label lays it out again at every paint (entries repaint whenever one above them
// goes); what is drawn is what a plain label draws.
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* Parent = nullptr);
    void SetFullText(const QString& Text);
    [[nodiscard]] const QString& FullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void Elide();
    QString FFullText;
    // The shown text laid out in the painter's font, and its height as a plain label centres it.
    QTextLayout FLine;
    QString FLaidText;
    QFont FLaidFont;
    qreal FLaidHeight = 0;
};

// A job's progress bar. A new position is painted with the next paint of the window instead of at
// once (a plain progress bar repaints itself right away at every new position, one paint per
// report), and the bar's shape is drawn once per position, size and state and then copied: the
// entries below a removed job move up and repaint unchanged, and the style fills a shape in slices
// on helper threads, which costs a bar this small more than it saves.
class TJobProgressBar : public QProgressBar {
public:
    explicit TJobProgressBar(QWidget* Parent = nullptr);
    // Shows Position (0 to 100) from the next paint on.
    void SetPosition(int Position);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // Everything the style's drawing of the bar depends on. The last one painted, its shape and
    // its text's place are kept: a bar that only moved (an entry above went) repaints from them
    // without asking the style or the shared cache.
    struct TLook {
        QRect Rect;
        qreal Ratio = 0;
        int Progress = 0;
        int Minimum = 0;
        int Maximum = 0;
        int State = 0;
        qint64 Palette = 0;
        int ColorGroup = 0;
        int Direction = 0;
        bool Inverted = false;
        bool TextVisible = false;
        Qt::Alignment TextAlignment;
        QString Text;
        const QStyle* Style = nullptr;
        QFont Font;
        bool operator==(const TLook&) const = default;
    };
    TLook FLook;
    QPixmap FShape;
    QRect FTextRect;
};

// One job of the current-actions list: its data object and its three controls. Each entry has a
// serial number of its own, which stays unique when a new job's data object reuses a freed one's
// address.
class TProgressWidgetMapping {
public:
    TProgressWidgetMapping(std::unique_ptr<TDOJobProgress> DOJobProgress, TJobProgressBar* ProgressBar,
                           TElidedLabel* ProgressLabel, QToolButton* CancelButton, quint64 Serial);
    // Hides the controls and frees them once the running event has been handled (the removal may
    // start inside their own handlers); the data object is freed at once.
    ~TProgressWidgetMapping();
    TProgressWidgetMapping(const TProgressWidgetMapping&) = delete;
    TProgressWidgetMapping& operator=(const TProgressWidgetMapping&) = delete;

    [[nodiscard]] TDOJobProgress* DOJobProgress() const { return FDOJobProgress.get(); }
    [[nodiscard]] quint64 Serial() const { return FSerial; }
    [[nodiscard]] TJobProgressBar* ProgressBar() const { return FProgressBar; }
    [[nodiscard]] TElidedLabel* ProgressLabel() const { return FProgressLabel; }
    [[nodiscard]] QToolButton* ProgressCancelButton() const { return FProgressCancelButton; }

    // Called with the entry's serial number when its cancel button is pressed.
    std::function<void(quint64 Serial)> OnCanceled;
    // Whether the list placed the entry among the running jobs, and whether its cancel button has
    // the running job's look.
    bool PlacedActive = false;
    bool ShowsRunning = false;

private:
    std::unique_ptr<TDOJobProgress> FDOJobProgress;
    // The side bar owns the controls' parent and may go first.
    QPointer<TJobProgressBar> FProgressBar;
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
//
// The entries live in one panel inside the scroll box, as tall as their slots. A change moves only
// the entries that can be seen: the controls of the others wait in a store that is never shown and
// come into the panel when they scroll into view, so a long list costs no more per job than a short
// one.
class TJobList : public QObject {
public:
    // Label and bar heights; an entry's slot adds 6 pixels of spacing.
    static constexpr int LabelHeight = 17;
    static constexpr int BarHeight = 16;
    static constexpr int SlotHeight = LabelHeight + BarHeight + 6;
    static constexpr int ButtonSize = 16;

    // Alerts: the window's, held while a cancel question is open (none: nothing is held).
    explicit TJobList(const TMainWindowParts& Parts, std::weak_ptr<TAlertWindowManager> Alerts = {});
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
    // Places the entries that can be seen (and a slot around them) at their slots and shows them;
    // hides the others that were shown.
    void Layout();
    void Place(const TProgressWidgetMapping& Mapping, int Slot) const;
    void Show(TProgressWidgetMapping* Mapping, bool Visible) const;
    // Where the entry stands in FOrder; takes it out.
    void TakeFromOrder(TProgressWidgetMapping* Mapping);
    // Puts the entry where its group and list place say: running jobs first, each group in list order.
    void PutInOrder(TProgressWidgetMapping* Mapping, bool Active);
    void FitPanel();
    // The cancel question runs after the press handler has returned; the entry is looked up again
    // before the question and after the answer, and a vanished entry ends it quietly.
    void CancelPressed(quint64 Serial);
    void ConfirmCancel(quint64 Serial);
    // The cancel button's glyph: 1 for a running job, 2 for a waiting one.
    [[nodiscard]] QIcon Glyph(int Index);

    TMainWindowParts FParts;
    TScrollBox* FScrollBox;
    // The parent of the entries in sight: at the top left of the scroll box's content, one slot tall
    // per entry.
    QPointer<QWidget> FPanel;
    // The hidden parent of the controls of the entries out of sight.
    QPointer<QWidget> FStore;
    TAvailableProgressWidgetMappings FMappings;
    // The entries in the order shown: the running ones, then the waiting ones, each in list order.
    std::vector<TProgressWidgetMapping*> FOrder;
    // How many of FOrder's first entries were placed as running.
    size_t FActiveCount = 0;
    // The entries shown now; all others are hidden.
    std::vector<TProgressWidgetMapping*> FShown;
    quint64 FLastSerial = 0;
    std::array<QIcon, 3> FGlyphs;
    std::weak_ptr<TAlertWindowManager> FAlerts;
};
