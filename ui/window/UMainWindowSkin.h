#pragma once
#include "foundation/UMemIniFile.h"

#include <QString>
#include <optional>

// The skin file's style sheet: its text when the file is readable, valid UTF-8 and not blank;
// nothing otherwise (the window then keeps the standard look).
[[nodiscard]] std::optional<QString> ReadSkinSheet(const QString& FileName);

// The texts of the window's own controls' built-in strings in the user's language, from the
// localizer file: one section per locale number, one line per string id. It never touches QLocale.
class TMainLocalizer {
public:
    // The locale number of a language code, compared ignoring case ("de" 1031 … "nl" 1043); 0 for
    // any other code.
    [[nodiscard]] static int LocaleOf(const QString& LanguageCode);

    // Reads FileName (UTF-8; a missing file gives no texts) and chooses the locale of LanguageCode.
    void Load(const QString& FileName, const QString& LanguageCode);
    // 0 while no locale is chosen.
    [[nodiscard]] int Locale() const { return FLocale; }
    // The text of Id in the chosen locale, else English.
    [[nodiscard]] QString Text(const QString& Id, const QString& English) const;

private:
    TMemIniFile FTexts;
    int FLocale = 0;
};
