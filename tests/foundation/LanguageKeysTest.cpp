// Every key the code looks up must have a text in every language file.
#include "foundation/ULanguage.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// The root of the source tree, fixed at build time by TREKORA_SOURCE_DIR.
const QString SourceRoot = QStringLiteral(TREKORA_SOURCE_DIR);

// Key -> a source file that uses it.
QMap<QString, QString> keysUsedInCode() {
    // Matches a double-quoted literal whose text starts with one of four prefixes. Group 1 holds
    // the key without its quotes.
    static const QRegularExpression literal(
        QStringLiteral(R"re("((?:String_|Title_|FormatString_|Format_String_)[A-Za-z0-9_]+)")re"));
    QMap<QString, QString> keys;
    for (const char* folder : {"platform", "foundation", "device", "ui", "gpx", "backup", "app"}) {
        QDirIterator it(SourceRoot + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();)
                keys.insert(m.next().captured(1), path.mid(SourceRoot.size() + 1));
        }
    }
    return keys;
}

TEST(LanguageFiles, EveryKeyUsedInCodeHasATextInEveryLanguage) {
    const QMap<QString, QString> keys = keysUsedInCode();
    // Guards against a scan that finds no keys, which would let the loop below pass without
    // checking anything.
    ASSERT_TRUE(keys.contains("FormatString_Megabytes")) << "the source scan found nothing";
    for (const char* code : {"de", "en", "fr", "nl"}) {
        const QString fileName = SourceRoot + "/resources/trekora." + code + ".res";
        TLanguage lang;
        ASSERT_TRUE(lang.Init(fileName));
        // An empty text counts as missing, since the lookup gives empty text for a key it does not
        // hold.
        for (auto it = keys.begin(); it != keys.end(); ++it)
            EXPECT_FALSE(lang.GetStrRes(it.key()).isEmpty())
                << "\"" << it.key().toStdString() << "\" (used in " << it.value().toStdString()
                << ") has no text in trekora." << code << ".res";
    }
}
} // namespace
