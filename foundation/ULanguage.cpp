#include "foundation/ULanguage.h"

#include "foundation/UFormatText.h"
#include "foundation/URtfText.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <optional>

namespace {
TLanguage* GInstance = nullptr;

// Frees the table at program end unless its owner already did.
struct TInstanceReaper {
    ~TInstanceReaper() { delete GInstance; }
} GReaper;

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;
constexpr int64_t GiB = 1024 * MiB;

QString formatSize(int64_t Size, int Decimals, bool DropZeroDecimal) {
    const TLanguage* lang = TLanguage::Instance();
    // The unit follows the magnitude, so an overflowing medium reads "-381.47 MB", not a huge
    // count of kilobytes; unsigned so that the most negative count has a magnitude too.
    const uint64_t magnitude = Size < 0 ? 0 - static_cast<uint64_t>(Size) : static_cast<uint64_t>(Size);
    if (magnitude < static_cast<uint64_t>(MiB))
        return FormatText(lang->GetStrRes("FormatString_Kilobytes"), {QString::number(Size / KiB)});
    const bool mega = magnitude < static_cast<uint64_t>(GiB);
    QString number = FormatFixed(static_cast<double>(Size) / static_cast<double>(mega ? MiB : GiB), Decimals);
    if (DropZeroDecimal && Decimals > 0) {
        const QString zeros = QLocale().decimalPoint() + QString(Decimals, u'0');
        if (number.endsWith(zeros))
            number.chop(zeros.size());
    }
    return FormatText(lang->GetStrRes(mega ? "FormatString_Megabytes" : "FormatString_Gigabytes"), {number});
}
} // namespace

TLanguage* TLanguage::Instance() {
    if (!GInstance)
        GInstance = new TLanguage;
    return GInstance;
}

TLanguage::TLanguage() {
    FResources.reserve(10000);
}

TLanguage::~TLanguage() {
    // Only the process's table clears the reference; a second, private table leaves it alone.
    if (GInstance == this)
        GInstance = nullptr;
}

bool TLanguage::Init(const QString& Filename) {
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly))
        throw ELanguageFileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(Filename, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        ParseLine(text.mid(lineStart, i - lineStart));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    return true;
}

void TLanguage::ParseLine(const QString& Line) {
    if (Line.isEmpty() || Line[0] == u'*')
        return;
    const qsizetype tab = Line.indexOf(u'\t');
    if (tab <= 0)
        return;
    QString value = Line.mid(tab + 1);
    if (!IsRtfText(value)) {
        value.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
        value.replace(QLatin1String("\\t"), QLatin1String("\t"));
    }
    FResources.insert(Line.left(tab), value);
}

QString LanguageText(const QString& Key) {
    return TLanguage::Instance()->GetStrRes(Key);
}

QString LanguageText(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QLatin1String(Key));
}

QString TLanguage::GetStrRes(const QString& ResID) const {
    return FResources.value(ResID);
}

void TLanguage::SetLanguageID(const QString& Value) {
    if (Value != FID)
        FID = Value.toUpper();
}

QString LanguageFileName(const QString& ProgramPath, const QString& LanguageID) {
    const QFileInfo info(ProgramPath);
    QString base = ProgramPath;
    const qsizetype dot = info.fileName().lastIndexOf(u'.');
    if (dot > 0)
        base.chop(info.fileName().size() - dot);
    return base + u'.' + LanguageID.toLower() + QStringLiteral(".res");
}

int CompareForPeople(const QString& A, const QString& B) {
    // One collator per thread, rebuilt only when the language changes: building one is costly
    // and a collator is not meant to be shared between threads.
    thread_local QString language;
    thread_local std::optional<QCollator> collator;
    const QString current = TLanguage::Instance()->LanguageID();
    if (!collator || current != language) {
        language = current;
        collator.emplace(current.isEmpty() ? QLocale() : QLocale(current.toLower()));
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collator->setNumericMode(true);
        collator->setIgnorePunctuation(false);
    }
    return collator->compare(A, B);
}

QString BuildTranslationKey(const QString& Prefix, const QString& Name) {
    if (Prefix.isEmpty())
        return {};
    if (Name.isEmpty())
        return Prefix;
    return Prefix + u'_' + Name;
}

QString FormatByteSize(int64_t Size) {
    return formatSize(Size, 1, true);
}

QString FormatByteSizeDecimals(int64_t Size, uint8_t Decimals) {
    return formatSize(Size, Decimals, false);
}
