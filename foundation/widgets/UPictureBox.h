#pragma once
#include <QPixmap>
#include <QWidget>

// A picture component (the forms' Image… components). It is no label on purpose: TranslateComponent
// sets the text of every named label, and a label's text replaces its picture. Declared without
// Q_OBJECT, so TranslateComponent takes it for a plain widget, not for one of the program's frames.
class TPictureBox : public QWidget {
public:
    explicit TPictureBox(QWidget* Parent = nullptr);

    [[nodiscard]] const QPixmap& Picture() const { return FPicture; }
    void SetPicture(const QPixmap& Picture);
    // Loads a picture of the program's "graphics/" folder; a missing or unreadable file leaves the
    // component empty (false).
    bool LoadGraphic(const QString& FileName);
    // Stretch: the picture fills the component; otherwise it is drawn at its own size, top left.
    [[nodiscard]] bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    // Proportional: a picture larger than the component is scaled down to fit, keeping its aspect
    // (with Stretch it is also scaled up). Center: the picture is centred instead of top left.
    [[nodiscard]] bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    [[nodiscard]] bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    // Where the picture is drawn in the component's rectangle.
    [[nodiscard]] QRect PictureRect() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap FPicture;
    bool FStretch = false;
    bool FProportional = false;
    bool FCenter = false;
};

// The separator line above a dialog's buttons ("ImageLine"), drawn by the build into the graphics
// folder; it spans the width of its parent and keeps the picture's height.
TPictureBox* CreateImageLine(QWidget* Parent);
