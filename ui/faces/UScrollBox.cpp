#include "ui/faces/UScrollBox.h"

#include <QChildEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace {

// A scroll bar that repaints after a change of its range, position or page only when that changes
// what it shows. A long list that loses or gains an entry keeps its handle at the least length and
// in the same place, and repainting the whole tall bar for nothing costs more than the entry did.
class TSteadyScrollBar : public QScrollBar {
public:
    explicit TSteadyScrollBar(Qt::Orientation Orientation) : QScrollBar(Orientation) {}

protected:
    void sliderChange(SliderChange Change) override {
        const TShown shown = Shown();
        if (Change != SliderOrientationChange && shown == FShown)
            return;
        FShown = shown;
        QScrollBar::sliderChange(Change);
    }
    void paintEvent(QPaintEvent* Event) override {
        FShown = Shown();
        QScrollBar::paintEvent(Event);
    }

private:
    // Where the handle and the pages on either side of it are, and whether the bar stands at either
    // end (the arrows show that).
    struct TShown {
        QRect Handle;
        QRect PageBefore;
        QRect PageAfter;
        bool AtStart = false;
        bool AtEnd = false;
        bool Empty = false;
        bool operator==(const TShown&) const = default;
    };
    [[nodiscard]] TShown Shown() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const auto place = [&option, this](QStyle::SubControl Part) {
            return style()->subControlRect(QStyle::CC_ScrollBar, &option, Part, this);
        };
        return {place(QStyle::SC_ScrollBarSlider),       place(QStyle::SC_ScrollBarSubPage),
                place(QStyle::SC_ScrollBarAddPage),      option.sliderPosition == option.minimum,
                option.sliderPosition == option.maximum, option.minimum == option.maximum};
    }
    TShown FShown;
};

} // namespace

TScrollBox::TScrollBox(QWidget* Parent) : QScrollArea(Parent) {
    setVerticalScrollBar(new TSteadyScrollBar(Qt::Vertical));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    setWidget(content);
    FitContent();
}

bool TScrollBox::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == widget()) {
        if (Event->type() == QEvent::ChildAdded) {
            if (auto* child = static_cast<QChildEvent*>(Event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            FitContent();
        } else if (Event->type() == QEvent::ChildRemoved) {
            FitContent();
        }
    } else {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            FitContent();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(Watched, Event);
}

// Also called when the viewport alone changes size (the vertical bar comes or goes).
void TScrollBox::resizeEvent(QResizeEvent* Event) {
    QScrollArea::resizeEvent(Event);
    FitContent();
}

void TScrollBox::FitContent() {
    QWidget* content = widget();
    if (!content)
        return;
    int bottom = 0;
    for (QObject* object : content->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Children hidden on purpose do not count; those of a box not shown yet do.
        if (child && !child->isHidden())
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    }
    content->resize(viewport()->width(), bottom);
}
