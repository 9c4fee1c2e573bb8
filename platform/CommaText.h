#pragma once
#include <QString>
#include <QStringList>

// The comma text of a string list, as stored for lists such as the search paths: items separated
// by commas; an item holding a blank, a control character, a comma or a double quote is written in
// double quotes with inner quotes doubled. Reading splits at commas and at blanks outside quotes.
namespace CommaText {

[[nodiscard]] QString join(const QStringList& items);
[[nodiscard]] QStringList split(const QString& text);

} // namespace CommaText
