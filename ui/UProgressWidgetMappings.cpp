/*
 * Shows each job in the side bar's scroll box as a label, a progress bar and a cancel button. Each
 * mapping owns its job's progress object and removes its three widgets when destroyed, and the
 * list owns the mappings. Jobs are created, updated and removed by progress pointer, and each
 * change is followed by a new layout. A cancel press travels by serial number through a queued
 * call to a yes/no question and only then reaches the presenter. Layout puts running jobs above
 * waiting ones, and a resize of the viewport lays the entries out again through an event filter.
 */
#include "ui/UProgressWidgetMappings.h"

#include "foundation/ULanguage.h"
#include "ui/FCallBackForm.h"
#include "ui/UPresenterInterfaces.h"
#include "ui/UScrollBox.h"
#include "ui/frmMenuSidebar.h"

#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

TElidedLabel::TElidedLabel(QWidget* Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TElidedLabel::SetFullText(const QString& Text) {
    FFullText = Text;
    Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* Event) {
    QLabel::resizeEvent(Event);
    Elide();
}

void TElidedLabel::Elide() {
    // The full text is kept apart from the shown text, so every resize elides it again from the
    // original. max keeps the width at 0 before the label has been laid out.
    setText(fontMetrics().elidedText(FFullText, Qt::ElideRight, std::max(0, contentsRect().width())));
}

// The mapping takes ownership of the progress object. Serial lets a cancel press name the entry
// without holding a pointer that may dangle later.
TProgressWidgetMapping::TProgressWidgetMapping(std::unique_ptr<TDOJobProgress> DOJobProgress, QProgressBar* ProgressBar,
                                               TElidedLabel* ProgressLabel, QToolButton* CancelButton, quint64 Serial)
    : FDOJobProgress(std::move(DOJobProgress)), FProgressBar(ProgressBar), FProgressLabel(ProgressLabel),
      FProgressCancelButton(CancelButton), FSerial(Serial) {
    // The entry reacts on the press itself, not on the click that follows the release.
    QObject::connect(FProgressCancelButton, &QToolButton::pressed, FProgressCancelButton, [this] {
        // The button is the connection's context, so the handler goes away with the button.
        // OnCanceled is only set after construction, hence the check.
        if (FDOJobProgress && OnCanceled)
            OnCanceled(FSerial);
    });
}

TProgressWidgetMapping::~TProgressWidgetMapping() {
    for (QWidget* control : {static_cast<QWidget*>(FProgressCancelButton), static_cast<QWidget*>(FProgressBar),
                             static_cast<QWidget*>(FProgressLabel)}) {
        if (!control)
            continue;
        // The entry is hidden at once, but deleteLater defers the deletion to the event loop.
        // disconnect drops the pressed handler first, so a late press can no longer reach this
        // destroyed mapping.
        control->setEnabled(false);
        control->hide();
        control->disconnect();
        control->deleteLater();
    }
}

TProgressWidgetMapping* TAvailableProgressWidgetMappings::Find(const TDOJobProgress* DOJobProgress) const {
    // A linear search by pointer identity. A null pointer never matches.
    if (!DOJobProgress)
        return nullptr;
    for (const auto& mapping : FProgressWidgets)
        if (mapping->DOJobProgress() == DOJobProgress)
            return mapping.get();
    return nullptr;
}

TProgressWidgetMapping* TAvailableProgressWidgetMappings::FindSerial(quint64 Serial) const {
    // Serials are unique because FLastSerial only ever counts up.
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
    // A pointer that is not in the list is ignored.
    if (found == FProgressWidgets.end())
        return;
    // Out of the list first, so nothing the destructor sets off finds it half-destroyed.
    const std::unique_ptr<TProgressWidgetMapping> taken = std::move(*found);
    FProgressWidgets.erase(found);
}

TJobList::TJobList(const TMainWindowParts& Parts)
    : FParts(Parts), FScrollBox(Parts.Sidebar ? Parts.Sidebar->cxScrollBoxActions : nullptr) {
    if (FScrollBox)
        FScrollBox->viewport()->installEventFilter(this);
}

TJobList::~TJobList() {
    // The filter is removed so the viewport never calls into a destroyed list.
    if (FScrollBox)
        FScrollBox->viewport()->removeEventFilter(this);
}

QString TJobList::Text(const char* Key) const {
    return TLanguage::Instance()->GetStrRes(QLatin1String(Key));
}

void TJobList::CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) {
    if (!DOJobProgress || !FScrollBox)
        return;
    QWidget* content = FScrollBox->Content();
    const int clientWidth = FScrollBox->ClientWidth();
    // n counts the entries before the new one, so the new one lands in slot n. With n = 2, its
    // label sits at y = 2 * SlotHeight + 6.
    const int n = static_cast<int>(FMappings.Items().size());
    // Descriptions come from catalogues and jobs: shown as plain text, hints escaped.
    const QString hint = Qt::convertFromPlainText(DOJobProgress->Description, Qt::WhiteSpaceNormal);

    auto* bar = new QProgressBar(content);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setOrientation(Qt::Horizontal);
    bar->setAlignment(Qt::AlignCenter);
    QFont barFont = MainWindowFont();
    barFont.setPointSize(8);
    barFont.setBold(true);
    SetMainFont(bar, barFont);
    bar->setToolTip(hint);
    // The bar sits under the label and is 34 pixels narrower than the client width, leaving room
    // for the button. The label loses 6 pixels on each side.
    bar->setGeometry(6, n * SlotHeight + LabelHeight + 6, clientWidth - 34, BarHeight);

    auto* label = new TElidedLabel(content);
    SetMainFont(label);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setToolTip(hint);
    label->setGeometry(6, n * SlotHeight + 6, clientWidth - 12, LabelHeight);
    label->SetFullText(DOJobProgress->Description);

    auto* button = new QToolButton(content);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setToolTip(Text("String_Callback_Abort_Pending_Job_Hint"));
    button->setIconSize(QSize(ButtonSize, ButtonSize));
    if (FParts.cxImageListGlyphs)
        button->setIcon(FParts.cxImageListGlyphs->Picture(2));
    SetMainFont(button);
    // Centres the button on the bar: its y is the bar's y plus half the bar's height minus half
    // the button's size.
    button->setGeometry(bar->x() + bar->width() + 6, bar->y() + BarHeight / 2 - ButtonSize / 2, ButtonSize, ButtonSize);
    for (QWidget* control : {static_cast<QWidget*>(bar), static_cast<QWidget*>(label), static_cast<QWidget*>(button)})
        control->show();

    auto mapping =
        std::make_unique<TProgressWidgetMapping>(std::move(DOJobProgress), bar, label, button, ++FLastSerial);
    // The captured this holds because the mapping lives in FMappings and cannot outlive the list.
    mapping->OnCanceled = [this](quint64 serial) { CancelPressed(serial); };
    FMappings.Append(std::move(mapping));
    Layout();
    ResizeArea();
}

void TJobList::UpdateProgress(TDOJobProgress* DOJobProgress) {
    TProgressWidgetMapping* mapping = FMappings.Find(DOJobProgress);
    if (!mapping)
        return;
    // The bar only takes 0 to 100 and ignores anything else.
    mapping->ProgressBar()->setValue(std::min<int>(DOJobProgress->PercentDone, 100));
    mapping->ProgressLabel()->SetFullText(DOJobProgress->Description);
    const QString hint = Qt::convertFromPlainText(DOJobProgress->Description, Qt::WhiteSpaceNormal);
    mapping->ProgressLabel()->setToolTip(hint);
    mapping->ProgressBar()->setToolTip(hint);
    QToolButton* button = mapping->ProgressCancelButton();
    QFont buttonFont = MainWindowFont();
    // Bold marks the button of the running job.
    buttonFont.setBold(DOJobProgress->IsActive);
    SetMainFont(button, buttonFont);
    button->setToolTip(Text(DOJobProgress->IsActive ? "String_Callback_Abort_Running_Job_Hint"
                                                    : "String_Callback_Abort_Pending_Job_Hint"));
    if (FParts.cxImageListGlyphs)
        button->setIcon(FParts.cxImageListGlyphs->Picture(DOJobProgress->IsActive ? 1 : 2));
    // The job's activity may have changed, which moves it between the running and waiting groups.
    // The count stays the same, so the area is not resized.
    Layout();
}

void TJobList::RemoveProgress(TDOJobProgress* DOJobProgress) {
    TProgressWidgetMapping* mapping = FMappings.Find(DOJobProgress);
    if (!mapping)
        return;
    // The mapping owns the progress object, so DOJobProgress is destroyed here and the caller must
    // not use it afterwards.
    FMappings.Remove(mapping);
    Layout();
    ResizeArea();
}

void TJobList::ResizeArea() {
    if (!FParts.Sidebar)
        return;
    if (FMappings.Items().empty()) {
        // With no entries the actions panel shrinks to nothing.
        FParts.Sidebar->ResizeCurrentActionsPanel(0, 0);
        return;
    }
    const TProgressWidgetMapping& first = *FMappings.Items().front();
    // The height of one slot comes from the first entry: label plus bar plus 12. A 16-pixel label
    // and a 14-pixel bar give 42.
    FParts.Sidebar->ResizeCurrentActionsPanel(static_cast<int>(FMappings.Items().size()),
                                              first.ProgressLabel()->height() + first.ProgressBar()->height() + 12);
}

// The entries live in the scroll box's content widget, whose own coordinates do not move when the
// box scrolls: slot k is simply k slots down.
void TJobList::Layout() {
    if (!FScrollBox)
        return;
    const int clientWidth = FScrollBox->ClientWidth();
    int k = 0;
    // k counts the entries placed so far, so slots follow the order of placement, not the order of
    // the list.
    const auto place = [&k, clientWidth](const TProgressWidgetMapping& mapping) {
        const int top = k * SlotHeight + 6;
        mapping.ProgressLabel()->setGeometry(6, top, clientWidth - 12, LabelHeight);
        QProgressBar* bar = mapping.ProgressBar();
        bar->setGeometry(6, top + LabelHeight, clientWidth - 34, BarHeight);
        mapping.ProgressCancelButton()->move(bar->x() + bar->width() + 6, bar->y() + BarHeight / 2 - ButtonSize / 2);
        ++k;
    };
    // Two passes put running jobs first, each group in creation order. A waiting A and a running B
    // end up with B in slot 0 and A in slot 1.
    for (bool active : {true, false})
        for (const auto& mapping : FMappings.Items())
            if (mapping->DOJobProgress()->IsActive == active)
                place(*mapping);
    FScrollBox->viewport()->update();
}

bool TJobList::eventFilter(QObject* Watched, QEvent* Event) {
    if (FScrollBox && Watched == FScrollBox->viewport() && Event->type() == QEvent::Resize)
        Layout();
    return QObject::eventFilter(Watched, Event);
}

void TJobList::CancelPressed(quint64 Serial) {
    // Not inside the press handler: job events go on arriving while the question is open, and one
    // of them may remove this very entry.
    QMetaObject::invokeMethod(
        this, [this, Serial] { ConfirmCancel(Serial); }, Qt::QueuedConnection);
}

void TJobList::ConfirmCancel(quint64 Serial) {
    // Looked up by serial, not by pointer, because the entry may have been removed between the
    // press and this queued call.
    const TProgressWidgetMapping* mapping = FMappings.FindSerial(Serial);
    if (!mapping)
        return;
    const TDOJobProgress& job = *mapping->DOJobProgress();
    const bool running = job.IsActive;
    const QString description = job.Description;
    // The QPointer becomes null if the list is deleted while the question is open.
    const QPointer<TJobList> alive(this);
    const bool yes = ShowYesNoQuestion(
        Text(running ? "String_Callback_Abort_Running_Job_Caption" : "String_Callback_Abort_Pending_Job_Caption"),
        Text(running ? "String_Callback_Abort_Running_Job_Description"
                     : "String_Callback_Abort_Pending_Job_Description"),
        {description}, Text("String_Callback_Yes"), Text("String_Callback_No"));
    // The window may have closed, or the job ended, while the question was open.
    if (!yes || !alive)
        return;
    // Looked up again, because the mapping found before the question may since have been
    // destroyed.
    mapping = FMappings.FindSerial(Serial);
    if (!mapping)
        return;
    // If there is no presenter, the cancel ends here and the job is left unmarked.
    const std::shared_ptr<IPresenterMain> presenter = FParts.Presenter ? FParts.Presenter() : nullptr;
    if (!presenter)
        return;
    TDOJobProgress* aborted = mapping->DOJobProgress();
    // The flag is set before the presenter is told, so the presenter already sees the job as
    // aborted.
    aborted->Aborted = true;
    // The presenter may remove the entry here: nothing of it is touched afterwards.
    presenter->ProgressAborted(aborted);
}
