#pragma once
#include "foundation/UInternetSettings.h"
#include "ui/dialogs/FCallBackForm.h"

class QLabel;

// The consent question: Yes is enabled only while the check box is ticked, and a link at the
// bottom of the client panel opens the document the consent refers to (when nothing opens it, the
// user is told so and shown the document or address).
class TFormLinkedCallback : public TFormCallBack {
    Q_OBJECT
public:
    // Opener opens the link (not set: the desktop's handler).
    explicit TFormLinkedCallback(QWidget* Parent = nullptr, TURLOpener Opener = {});

    QLabel* LabelLink = nullptr;
    // The document or address the link opens: an existing local file or an http/https address.
    QString FLink;

protected:
    // Yes answers only with the box ticked; otherwise the user is told to accept first and the
    // dialog stays open.
    void YesClicked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TURLOpener FOpener;
};

// True for Yes; Checked gives the box's first state and receives its last. Yes and No are
// captioned as given. Opener opens the link (not set: the desktop's handler).
bool ShowLinkedConsentQuestion(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                               const QString& YesCaption, const QString& NoCaption, const QString& CheckboxCaption,
                               bool& Checked, const QString& LinkCaption, const QString& LinkTarget,
                               const TURLOpener& Opener = {});
bool ShowLinkedConsentQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                               const QString& NoCaption, const QString& CheckboxCaption, bool& Checked,
                               const QString& LinkCaption, const QString& LinkTarget, const TURLOpener& Opener = {});
