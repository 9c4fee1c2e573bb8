#pragma once
#include <QScrollArea>

// A scroll box whose content is placed by hand: the scrollable height follows the lowest visible
// child of Content(), its width the box's client width. There is no horizontal scroll bar, and the
// content follows the vertical thumb while it is dragged. Box and content are transparent.
class TScrollBox : public QScrollArea {
public:
    explicit TScrollBox(QWidget* Parent = nullptr);
    // The parent of whatever the box shows.
    [[nodiscard]] QWidget* Content() const { return widget(); }
    [[nodiscard]] int ClientWidth() const { return viewport()->width(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void FitContent();
};
