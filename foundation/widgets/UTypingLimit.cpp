#include "foundation/widgets/UTypingLimit.h"

#include <QLineEdit>
#include <QString>
#include <QValidator>
#include <algorithm>

namespace {
// The editor asks it about every change, a text put in with setText included; a change it refuses
// is taken back only when the text before it was acceptable. So the length allowed is raised for
// a stored text before it goes in, and otherwise follows the editor's text: a long text that is
// shortened may not grow again until it is below the limit.
class TTypingLimitValidator : public QValidator {
public:
    TTypingLimitValidator(QLineEdit* Edit, int MaxLength) : QValidator(Edit), FMaxLength(MaxLength) {
        Follow(Edit->text().size());
        connect(Edit, &QLineEdit::textChanged, this, [this](const QString& Text) { Follow(Text.size()); });
    }
    State validate(QString& Input, int&) const override { return Input.size() <= FAllowed ? Acceptable : Invalid; }
    void Follow(qsizetype Length) { FAllowed = std::max<qsizetype>(FMaxLength, Length); }

private:
    const qsizetype FMaxLength;
    qsizetype FAllowed = 0;
};
} // namespace

void SetTypingLimit(QLineEdit* Edit, int MaxLength) {
    if (Edit)
        Edit->setValidator(new TTypingLimitValidator(Edit, MaxLength));
}

void SetLimitedText(QLineEdit* Edit, const QString& Text) {
    if (!Edit)
        return;
    if (auto* limit = const_cast<TTypingLimitValidator*>(dynamic_cast<const TTypingLimitValidator*>(Edit->validator())))
        limit->Follow(Text.size());
    Edit->setText(Text);
}
