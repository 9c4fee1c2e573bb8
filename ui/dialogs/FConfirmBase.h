#pragma once
#include "foundation/widgets/FBaseDialog.h"

#include <QStringList>

class QPushButton;
class QTextEdit;
class QVBoxLayout;
class TPictureBox;

// Base of the confirmations that ask where device work goes before jobs are queued: a heading, a
// text, the choices a descendant adds, a warning area and OK (modal result 1) and Cancel (2).
// Enter clicks Cancel when Cancel has the focus and OK otherwise (never through a disabled OK);
// Escape clicks Cancel.
class TFormConfirmBase : public TFormBaseDlg {
    Q_OBJECT
public:
    QPushButton* cxButtonOK = nullptr;
    QPushButton* cxButtonCancel = nullptr;
    // Read-only, without a caret; its lines are always shown as plain text.
    QTextEdit* cxRichEditWarning = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    // FormName names the form; LabelName the text label above the choices.
    TFormConfirmBase(QWidget* Parent, const char* FormName, const char* LabelName);
    // The end of a descendant's construction: translated, caption := heading, buttons aligned.
    void ConfirmFormCreate();
    // OK enabled or not; the focus goes to OK when it is enabled, else to Cancel.
    void UpdateOk(bool Enabled);
    // The warning area shows these lines; none clears it.
    void ShowWarnings(const QStringList& Lines);

    bool KeyPreview(int Key) override;
    void resizeEvent(QResizeEvent* event) override;

    QLabel* TextLabel = nullptr;
    // The descendant's choices go here, between the text and the warnings.
    QVBoxLayout* ChoiceLayout = nullptr;
};
