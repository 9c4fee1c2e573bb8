#pragma once
#include <QString>

// True for a language text that is RTF (it then is stored and shown as such).
[[nodiscard]] bool IsRtfText(const QString& Text);

// Qt's rich-text widgets read HTML, not RTF. Converts what the RTF texts of the language files
// use: paragraphs and line breaks, tabs, bold, italic and underline, \'hh characters (Latin-1)
// and \uN characters; font, colour and style tables and other ignorable groups are dropped.
[[nodiscard]] QString RtfToHtml(const QString& Rtf);
