/*
 * Reads the skin style sheet as strict UTF-8 and loads the localizer's ini texts. A language code
 * is mapped to a locale section number, which Text then looks up, falling back to English.
 */
#include "ui/window/UMainWindowSkin.h"

#include <QFile>
#include <QStringDecoder>

std::optional<QString> ReadSkinSheet(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Stateless decoding with hasError rejects a file with any invalid UTF-8 sequence instead of
    // keeping replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString sheet = decoder.decode(bytes);
    if (decoder.hasError() || sheet.trimmed().isEmpty())
        return std::nullopt;
    return sheet;
}

int TMainLocalizer::LocaleOf(const QString& LanguageCode) {
    static const struct {
        const char* Code;
        int Locale;
    } Locales[] = {{"de", 1031}, {"en", 2057}, {"fr", 1036}, {"it", 1040}, {"es", 1034}, {"nl", 1043}};
    const QString code = LanguageCode.toLower();
    for (const auto& entry : Locales)
        if (code == QLatin1String(entry.Code))
            return entry.Locale;
    return 0;
}

void TMainLocalizer::Load(const QString& FileName, const QString& LanguageCode) {
    FTexts.Clear();
    QFile file(FileName);
    if (file.open(QIODevice::ReadOnly)) {
        QString text = QString::fromUtf8(file.readAll());
        // A leading byte-order mark is dropped so it does not become part of the first line's
        // section or key.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        FTexts.SetStrings(TMemIniFile::SplitLines(text));
    }
    FLocale = LocaleOf(LanguageCode);
}

QString TMainLocalizer::Text(const QString& Id, const QString& English) const {
    if (FLocale == 0)
        return English;
    return FTexts.ReadString(QString::number(FLocale), Id, English);
}
