#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

// A small modal dialog with a heading and a formatted description (RTF), closed with OK. Its texts
// come from the caller; none is taken from the language table.
class TFormRTFDescription : public QDialog {
    Q_OBJECT
public:
    explicit TFormRTFDescription(QWidget* Owner = nullptr);

    // Shows Text (RTF) under the heading Caption, which is also the window title.
    static void DescriptionShowModal(QWidget* Owner, const QString& Caption, const QString& Text);
    // " \par " becomes "\par" + CR LF, so each such mark starts a new line in the rich text.
    [[nodiscard]] static QString PrepareText(const QString& Text);

    QLabel* LabelHeading = nullptr;
    QTextBrowser* RichEditDescription = nullptr;
    QPushButton* ButtonOk = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
};
