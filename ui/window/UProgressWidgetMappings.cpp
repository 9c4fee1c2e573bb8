#include "ui/window/UProgressWidgetMappings.h"

#include "foundation/ULanguage.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/faces/UPresenterInterfaces.h"
#include "ui/faces/UScrollBox.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/UAlertWindows.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyleOptionProgressBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

TElidedLabel::TElidedLabel(QWidget* Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TElidedLabel::SetFullText(const QString& Text) {
    // Progress reports repeat the text: eliding it again would measure it for nothing.
    if (Text == FFullText && !text().isEmpty())
        return;
    FFullText = Text;
    Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* Event) {
    QLabel::resizeEvent(Event);
    Elide();
}

void TElidedLabel::Elide() {
    setText(fontMetrics().elidedText(FFullText, Qt::ElideRight, std::max(0, contentsRect().width())));
}

// Draws as a plain label draws a single line of plain text left and centred in its contents: the
// line at the left edge, its top where centring the line's height puts it, clipped to the contents
// only where it overflows them. Anything else (a frame, margins, a second line, tabs, right-to-left
// text, a disabled label) is left to the plain label.
void TElidedLabel::paintEvent(QPaintEvent* Event) {
    const QString& shown = text();
    const bool plainLine = frameShape() == QFrame::NoFrame && margin() == 0 && indent() <= 0 && isEnabled() &&
                           !buddy() && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && !shown.isRightToLeft() &&
                           std::none_of(shown.begin(), shown.end(), [](QChar c) {
                               return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) ||
                                      c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
                           });
    if (!plainLine) {
        QLabel::paintEvent(Event);
        return;
    }
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    if (shown != FLaidText || painter.font() != FLaidFont || FLine.lineCount() != 1) {
        FLaidText = shown;
        FLaidFont = painter.font();
        FLine.clearLayout();
        FLine.setText(shown);
        FLine.setFont(FLaidFont);
        FLine.setCacheEnabled(true);
        FLine.beginLayout();
        QTextLine line = FLine.createLine();
        if (line.isValid()) {
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            FLaidHeight = line.ascent() + line.descent();
        }
        FLine.endLayout();
        if (FLine.lineCount() != 1) {
            painter.end();
            QLabel::paintEvent(Event);
            return;
        }
    }
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    const QRectF area = contentsRect();
    const qreal top = (area.height() - FLaidHeight) / 2;
    const QTextLine line = FLine.lineAt(0);
    if (!area.contains(QRectF(area.x(), area.y() + top, line.naturalTextWidth(), FLaidHeight)))
        painter.setClipRect(area, Qt::IntersectClip);
    line.draw(&painter, QPointF(area.x(), area.y() + top));
}

TJobProgressBar::TJobProgressBar(QWidget* Parent) : QProgressBar(Parent) {}

void TJobProgressBar::SetPosition(int Position) {
    if (Position == value())
        return;
    // With updates off the bar skips its immediate repaint; turning them on again asks for a paint
    // with the window's next one.
    setUpdatesEnabled(false);
    setValue(Position);
    setUpdatesEnabled(true);
}

// The style draws a bar as its groove, its contents and, when shown, its text. Groove and contents
// come from the copy; the text is drawn on the window as before, so it is rendered exactly as the
// window's other texts.
void TJobProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatio();
    TLook look{option.rect,
               ratio,
               option.progress,
               option.minimum,
               option.maximum,
               static_cast<int>(option.state),
               option.palette.cacheKey(),
               static_cast<int>(option.palette.currentColorGroup()),
               static_cast<int>(option.direction),
               option.invertedAppearance,
               option.textVisible,
               option.textAlignment,
               option.text,
               style(),
               font()};
    if (FShape.isNull() || !(look == FLook)) {
        // Everything the style's drawing of groove and contents depends on.
        const QString key = QStringLiteral("trekora-job-bar:%1x%2@%3:%4/%5-%6:%7:%8:%9:%10:%11:%12")
                                .arg(option.rect.width())
                                .arg(option.rect.height())
                                .arg(ratio)
                                .arg(option.progress)
                                .arg(option.minimum)
                                .arg(option.maximum)
                                .arg(static_cast<int>(option.state))
                                .arg(option.palette.cacheKey())
                                .arg(static_cast<int>(option.palette.currentColorGroup()))
                                .arg(static_cast<int>(option.direction) * 2 + (option.invertedAppearance ? 1 : 0))
                                .arg(reinterpret_cast<quintptr>(style()))
                                .arg(font().key());
        QPixmap shape;
        if (!QPixmapCache::find(key, &shape)) {
            shape = QPixmap(option.rect.size() * ratio);
            shape.setDevicePixelRatio(ratio);
            shape.fill(Qt::transparent);
            QPainter painter(&shape);
            painter.setFont(font());
            painter.setPen(QPen(option.palette.brush(foregroundRole()), 1));
            painter.setLayoutDirection(option.direction);
            QStyleOptionProgressBar groove = option;
            groove.textVisible = false;
            style()->drawControl(QStyle::CE_ProgressBar, &groove, &painter, this);
            painter.end();
            QPixmapCache::insert(key, shape);
        }
        FShape = shape;
        FTextRect = option.textVisible ? style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this) : QRect();
        FLook = std::move(look);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, FShape);
    if (option.textVisible) {
        QStyleOptionProgressBar text = option;
        text.rect = FTextRect;
        style()->drawControl(QStyle::CE_ProgressBarLabel, &text, &painter, this);
    }
}

TProgressWidgetMapping::TProgressWidgetMapping(std::unique_ptr<TDOJobProgress> DOJobProgress,
                                               TJobProgressBar* ProgressBar, TElidedLabel* ProgressLabel,
                                               QToolButton* CancelButton, quint64 Serial)
    : FDOJobProgress(std::move(DOJobProgress)), FProgressBar(ProgressBar), FProgressLabel(ProgressLabel),
      FProgressCancelButton(CancelButton), FSerial(Serial) {
    // The entry reacts on the press itself, not on the click that follows the release.
    QObject::connect(FProgressCancelButton, &QToolButton::pressed, FProgressCancelButton, [this] {
        if (FDOJobProgress && OnCanceled)
            OnCanceled(FSerial);
    });
}

TProgressWidgetMapping::~TProgressWidgetMapping() {
    for (QWidget* control : {static_cast<QWidget*>(FProgressCancelButton), static_cast<QWidget*>(FProgressBar),
                             static_cast<QWidget*>(FProgressLabel)}) {
        if (!control)
            continue;
        control->setEnabled(false);
        control->hide();
        control->disconnect();
        control->deleteLater();
    }
}

TProgressWidgetMapping* TAvailableProgressWidgetMappings::Find(const TDOJobProgress* DOJobProgress) const {
    if (!DOJobProgress)
        return nullptr;
    for (const auto& mapping : FProgressWidgets)
        if (mapping->DOJobProgress() == DOJobProgress)
            return mapping.get();
    return nullptr;
}

TProgressWidgetMapping* TAvailableProgressWidgetMappings::FindSerial(quint64 Serial) const {
    for (const auto& mapping : FProgressWidgets)
        if (mapping->Serial() == Serial)
            return mapping.get();
    return nullptr;
}

void TAvailableProgressWidgetMappings::Append(std::unique_ptr<TProgressWidgetMapping> Mapping) {
    FProgressWidgets.push_back(std::move(Mapping));
}

void TAvailableProgressWidgetMappings::Remove(const TProgressWidgetMapping* Mapping) {
    const auto found = std::find_if(FProgressWidgets.begin(), FProgressWidgets.end(),
                                    [Mapping](const auto& item) { return item.get() == Mapping; });
    if (found == FProgressWidgets.end())
        return;
    // Out of the list first, so nothing the destructor sets off finds it half-destroyed.
    const std::unique_ptr<TProgressWidgetMapping> taken = std::move(*found);
    FProgressWidgets.erase(found);
}

TJobList::TJobList(const TMainWindowParts& Parts, std::weak_ptr<TAlertWindowManager> Alerts)
    : FParts(Parts), FScrollBox(Parts.Sidebar ? Parts.Sidebar->cxScrollBoxActions : nullptr),
      FAlerts(std::move(Alerts)) {
    if (!FScrollBox)
        return;
    // One child for the scroll box to fit its content to, whatever the number of entries.
    FPanel = new QWidget(FScrollBox->Content());
    FPanel->setObjectName(QStringLiteral("JobListPanel"));
    FPanel->setAutoFillBackground(false);
    FPanel->setGeometry(0, 0, FScrollBox->ClientWidth(), 0);
    FPanel->show();
    // Never shown: what it holds is neither painted nor looked at when the panel paints.
    FStore = new QWidget(FPanel);
    FStore->setObjectName(QStringLiteral("JobListStore"));
    FStore->hide();
    FScrollBox->viewport()->installEventFilter(this);
    connect(FScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Layout(); });
}

TJobList::~TJobList() {
    if (FScrollBox)
        FScrollBox->viewport()->removeEventFilter(this);
    // The entries, freed with the list, hide their controls and free them later, as does the panel.
    if (FPanel)
        FPanel->deleteLater();
}

QIcon TJobList::Glyph(int Index) {
    // Read from its file once, not for every job.
    QIcon& glyph = FGlyphs[static_cast<size_t>(Index)];
    if (glyph.isNull() && FParts.cxImageListGlyphs)
        glyph = QIcon(FParts.cxImageListGlyphs->Picture(Index));
    return glyph;
}

void TJobList::CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) {
    if (!DOJobProgress || !FScrollBox || !FPanel || !FStore)
        return;
    // Created out of sight; the layout brings them into the panel when their slot can be seen.
    QWidget* store = FStore;
    const int clientWidth = FScrollBox->ClientWidth();
    const int n = static_cast<int>(FMappings.Items().size());
    // Descriptions come from catalogues and jobs: shown as plain text, hints escaped.
    const QString hint = Qt::convertFromPlainText(DOJobProgress->Description, Qt::WhiteSpaceNormal);

    auto* bar = new TJobProgressBar(store);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setOrientation(Qt::Horizontal);
    bar->setAlignment(Qt::AlignCenter);
    QFont barFont = MainWindowFont();
    barFont.setPointSize(8);
    barFont.setBold(true);
    SetMainFont(bar, barFont);
    bar->setToolTip(hint);
    bar->setGeometry(6, n * SlotHeight + LabelHeight + 6, clientWidth - 34, BarHeight);

    auto* label = new TElidedLabel(store);
    SetMainFont(label);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setToolTip(hint);
    label->setGeometry(6, n * SlotHeight + 6, clientWidth - 12, LabelHeight);
    label->SetFullText(DOJobProgress->Description);

    auto* button = new QToolButton(store);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setToolTip(LanguageText("String_Callback_Abort_Pending_Job_Hint"));
    button->setIconSize(QSize(ButtonSize, ButtonSize));
    button->setIcon(Glyph(2));
    SetMainFont(button);
    button->setGeometry(bar->x() + bar->width() + 6, bar->y() + BarHeight / 2 - ButtonSize / 2, ButtonSize, ButtonSize);

    for (QWidget* control : {static_cast<QWidget*>(bar), static_cast<QWidget*>(label), static_cast<QWidget*>(button)})
        control->installEventFilter(this);
    auto mapping =
        std::make_unique<TProgressWidgetMapping>(std::move(DOJobProgress), bar, label, button, ++FLastSerial);
    mapping->OnCanceled = [this](quint64 serial) { CancelPressed(serial); };
    TProgressWidgetMapping* entry = mapping.get();
    FMappings.Append(std::move(mapping));
    PutInOrder(entry, entry->DOJobProgress()->IsActive);
    FitPanel();
    Layout();
    ResizeArea();
}

void TJobList::UpdateProgress(TDOJobProgress* DOJobProgress) {
    TProgressWidgetMapping* mapping = FMappings.Find(DOJobProgress);
    if (!mapping)
        return;
    // The bar only takes 0 to 100 and ignores anything else.
    mapping->ProgressBar()->SetPosition(std::min<int>(DOJobProgress->PercentDone, 100));
    if (DOJobProgress->Description != mapping->ProgressLabel()->FullText()) {
        mapping->ProgressLabel()->SetFullText(DOJobProgress->Description);
        const QString hint = Qt::convertFromPlainText(DOJobProgress->Description, Qt::WhiteSpaceNormal);
        mapping->ProgressLabel()->setToolTip(hint);
        mapping->ProgressBar()->setToolTip(hint);
    }
    // The button's look and the entry's place change only when the job starts or stops running:
    // a progress report repaints the bar and the label alone.
    if (mapping->ShowsRunning != DOJobProgress->IsActive) {
        QToolButton* button = mapping->ProgressCancelButton();
        QFont buttonFont = MainWindowFont();
        buttonFont.setBold(DOJobProgress->IsActive);
        SetMainFont(button, buttonFont);
        button->setToolTip(LanguageText(DOJobProgress->IsActive ? "String_Callback_Abort_Running_Job_Hint"
                                                                : "String_Callback_Abort_Pending_Job_Hint"));
        button->setIcon(Glyph(DOJobProgress->IsActive ? 1 : 2));
        mapping->ShowsRunning = DOJobProgress->IsActive;
    }
    if (mapping->PlacedActive != DOJobProgress->IsActive) {
        TakeFromOrder(mapping);
        PutInOrder(mapping, DOJobProgress->IsActive);
        Layout();
    }
}

void TJobList::RemoveProgress(TDOJobProgress* DOJobProgress) {
    TProgressWidgetMapping* mapping = FMappings.Find(DOJobProgress);
    if (!mapping)
        return;
    TakeFromOrder(mapping);
    FShown.erase(std::remove(FShown.begin(), FShown.end(), mapping), FShown.end());
    FMappings.Remove(mapping);
    FitPanel();
    Layout();
    ResizeArea();
}

void TJobList::ResizeArea() {
    if (!FParts.Sidebar)
        return;
    if (FMappings.Items().empty()) {
        FParts.Sidebar->ResizeCurrentActionsPanel(0, 0);
        return;
    }
    const TProgressWidgetMapping& first = *FMappings.Items().front();
    FParts.Sidebar->ResizeCurrentActionsPanel(static_cast<int>(FMappings.Items().size()),
                                              first.ProgressLabel()->height() + first.ProgressBar()->height() + 12);
}

void TJobList::TakeFromOrder(TProgressWidgetMapping* Mapping) {
    const auto found = std::find(FOrder.begin(), FOrder.end(), Mapping);
    if (found == FOrder.end())
        return;
    if (Mapping->PlacedActive)
        --FActiveCount;
    FOrder.erase(found);
}

void TJobList::PutInOrder(TProgressWidgetMapping* Mapping, bool Active) {
    // Serial numbers grow in list order: each group stays sorted by them.
    const auto groupBegin = FOrder.begin() + (Active ? 0 : static_cast<std::ptrdiff_t>(FActiveCount));
    const auto groupEnd = Active ? FOrder.begin() + static_cast<std::ptrdiff_t>(FActiveCount) : FOrder.end();
    const auto at =
        std::upper_bound(groupBegin, groupEnd, Mapping->Serial(),
                         [](quint64 Serial, const TProgressWidgetMapping* Other) { return Serial < Other->Serial(); });
    FOrder.insert(at, Mapping);
    Mapping->PlacedActive = Active;
    if (Active)
        ++FActiveCount;
}

// The panel is as tall as the entries' slots, which is what the scroll box scrolls over.
void TJobList::FitPanel() {
    if (FPanel && FScrollBox)
        FPanel->resize(FScrollBox->ClientWidth(), static_cast<int>(FOrder.size()) * SlotHeight);
}

// The panel's coordinates do not move when the box scrolls: slot k is simply k slots down.
void TJobList::Place(const TProgressWidgetMapping& Mapping, int Slot) const {
    const int clientWidth = FScrollBox->ClientWidth();
    const int top = Slot * SlotHeight + 6;
    Mapping.ProgressLabel()->setGeometry(6, top, clientWidth - 12, LabelHeight);
    QProgressBar* bar = Mapping.ProgressBar();
    bar->setGeometry(6, top + LabelHeight, clientWidth - 34, BarHeight);
    Mapping.ProgressCancelButton()->move(bar->x() + bar->width() + 6, bar->y() + BarHeight / 2 - ButtonSize / 2);
}

void TJobList::Show(TProgressWidgetMapping* Mapping, bool Visible) const {
    for (QWidget* control :
         {static_cast<QWidget*>(Mapping->ProgressBar()), static_cast<QWidget*>(Mapping->ProgressLabel()),
          static_cast<QWidget*>(Mapping->ProgressCancelButton())}) {
        if (!control)
            continue;
        if (Visible) {
            // Only the shown controls are the panel's children: a paint of the panel, and a move or
            // repaint of a control, looks at every child of the panel, hidden ones included.
            if (control->parentWidget() != FPanel)
                control->setParent(FPanel);
            if (control->isHidden())
                control->show();
        } else if (FStore && control->parentWidget() != FStore) {
            control->hide();
            control->setParent(FStore);
        }
    }
}

void TJobList::Layout() {
    if (!FScrollBox || !FPanel)
        return;
    // The slots that can be seen, and one more on either side.
    const int top = FScrollBox->verticalScrollBar()->value();
    const int bottom = top + std::max(0, FScrollBox->viewport()->height());
    const int count = static_cast<int>(FOrder.size());
    const int first = std::clamp(top / SlotHeight - 1, 0, count);
    const int last = std::clamp((bottom + SlotHeight - 1) / SlotHeight + 1, first, count);
    std::vector<TProgressWidgetMapping*> shown(FOrder.begin() + first, FOrder.begin() + last);
    for (TProgressWidgetMapping* mapping : FShown)
        if (std::find(shown.begin(), shown.end(), mapping) == shown.end())
            Show(mapping, false);
    // Moved and newly shown controls repaint where they were and where they are now.
    for (int slot = first; slot < last; ++slot) {
        TProgressWidgetMapping* mapping = FOrder[static_cast<size_t>(slot)];
        Place(*mapping, slot);
        Show(mapping, true);
    }
    FShown = std::move(shown);
}

bool TJobList::eventFilter(QObject* Watched, QEvent* Event) {
    // A new control asks to be polished at once. While it waits out of sight it need not be: it is
    // polished when first shown, and moving a polished control to the panel would polish it again
    // (with a style sheet, the costly part of bringing an entry into sight).
    if (Event->type() == QEvent::PolishRequest && FStore && Watched->parent() == FStore)
        return true;
    if (FScrollBox && Watched == FScrollBox->viewport() && Event->type() == QEvent::Resize) {
        FitPanel();
        Layout();
    }
    return QObject::eventFilter(Watched, Event);
}

void TJobList::CancelPressed(quint64 Serial) {
    // Not inside the press handler: job events go on arriving while the question is open, and one
    // of them may remove this very entry.
    QMetaObject::invokeMethod(
        this, [this, Serial] { ConfirmCancel(Serial); }, Qt::QueuedConnection);
}

void TJobList::ConfirmCancel(quint64 Serial) {
    const TProgressWidgetMapping* mapping = FMappings.FindSerial(Serial);
    if (!mapping)
        return;
    const TDOJobProgress& job = *mapping->DOJobProgress();
    const bool running = job.IsActive;
    const QString description = job.Description;
    const QPointer<TJobList> alive(this);
    // Alerts wait while the user answers: the note of a job that ends meanwhile shows once the
    // answer is given, where the user looks for what it did, instead of running out its time while
    // the question is read. The list may go meanwhile; the hold is let go all the same.
    const std::weak_ptr<TAlertWindowManager> alerts = FAlerts;
    if (const std::shared_ptr<TAlertWindowManager> held = alerts.lock())
        held->Hold();
    const auto release = qScopeGuard([alerts] {
        if (const std::shared_ptr<TAlertWindowManager> held = alerts.lock())
            held->Release();
    });
    const bool yes =
        ShowYesNoQuestion(LanguageText(running ? "String_Callback_Abort_Running_Job_Caption"
                                               : "String_Callback_Abort_Pending_Job_Caption"),
                          LanguageText(running ? "String_Callback_Abort_Running_Job_Description"
                                               : "String_Callback_Abort_Pending_Job_Description"),
                          {description}, LanguageText("String_Callback_Yes"), LanguageText("String_Callback_No"));
    // The window may have closed, or the job ended, while the question was open.
    if (!yes || !alive)
        return;
    mapping = FMappings.FindSerial(Serial);
    if (!mapping)
        return;
    const std::shared_ptr<IPresenterMain> presenter = FParts.Presenter ? FParts.Presenter() : nullptr;
    if (!presenter)
        return;
    TDOJobProgress* aborted = mapping->DOJobProgress();
    aborted->Aborted = true;
    // The presenter may remove the entry here: nothing of it is touched afterwards.
    presenter->ProgressAborted(aborted);
}
