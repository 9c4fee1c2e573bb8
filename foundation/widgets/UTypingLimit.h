#pragma once
class QLineEdit;
class QString;

// Limits what the user types into the editor to MaxLength characters, without the editor's own
// maximum length, which also cuts a text the program puts in: a longer stored value is shown and
// handed back whole. While such a text is longer than the limit the user may shorten it, and
// type again once it is below the limit.
void SetTypingLimit(QLineEdit* Edit, int MaxLength);
// Puts a stored text into an editor limited so, whole, however long it is.
void SetLimitedText(QLineEdit* Edit, const QString& Text);
