#include "foundation/ULanguage.h"

#include "foundation/UFormatText.h"
#include "foundation/URtfText.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <atomic>
#include <optional>

namespace {
TLanguage* GInstance = nullptr;

// Counts the changes of the interface language: tables made or freed and codes set.
std::atomic<uint64_t> GPeopleOrderGeneration{0};

void languageMayHaveChanged() {
    GPeopleOrderGeneration.fetch_add(1, std::memory_order_relaxed);
}

// The interface language's collation, one per thread: building a collator is costly and a collator
// is not meant to be shared between threads. The language's code is read again only after it may
// have changed, and the collator is rebuilt only when it did.
struct TPeopleCollator {
    uint64_t Generation = 0;
    QString Language;
    std::optional<QCollator> Collator;
    // Whether the collator is the C locale's, whose keys would heed letter case.
    bool Plain = false;
};

const TPeopleCollator& peopleCollator() {
    thread_local TPeopleCollator people;
    const uint64_t generation = GPeopleOrderGeneration.load(std::memory_order_relaxed);
    if (people.Collator && people.Generation == generation)
        return people;
    const QString current = TLanguage::Instance()->LanguageID();
    // Read after the table exists: making it counts as a change.
    people.Generation = GPeopleOrderGeneration.load(std::memory_order_relaxed);
    if (!people.Collator || current != people.Language) {
        people.Language = current;
        people.Collator.emplace(current.isEmpty() ? QLocale() : QLocale(current.toLower()));
        people.Collator->setCaseSensitivity(Qt::CaseInsensitive);
        people.Collator->setNumericMode(true);
        people.Collator->setIgnorePunctuation(false);
        people.Plain = people.Collator->locale().language() == QLocale::C;
    }
    return people;
}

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
    languageMayHaveChanged();
}

TLanguage::~TLanguage() {
    // Only the process's table clears the reference; a second, private table leaves it alone.
    if (GInstance == this)
        GInstance = nullptr;
    languageMayHaveChanged();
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

QString ResultCodeText(int Code) {
    const QString text = LanguageText(QStringLiteral("String_Windows_Error_%1").arg(Code));
    return text.isEmpty() ? FormatText(LanguageText("String_Windows_Error_Generic"), {QString::number(Code)}) : text;
}

QString TLanguage::GetStrRes(const QString& ResID) const {
    return FResources.value(ResID);
}

void TLanguage::SetLanguageID(const QString& Value) {
    if (Value != FID) {
        FID = Value.toUpper();
        languageMayHaveChanged();
    }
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
    return peopleCollator().Collator->compare(A, B);
}

TPeopleSortKey::TPeopleSortKey(const QString& Text) {
    if (Text.isEmpty())
        return;
    const TPeopleCollator& people = peopleCollator();
    if (people.Plain)
        FKey = Text.toCaseFolded();
    else
        FKey = people.Collator->sortKey(Text);
}

int TPeopleSortKey::Compare(const TPeopleSortKey& Other) const {
    const bool empty = std::holds_alternative<std::monostate>(FKey);
    const bool otherEmpty = std::holds_alternative<std::monostate>(Other.FKey);
    if (empty || otherEmpty)
        return int(otherEmpty) - int(empty);
    if (const auto* key = std::get_if<QCollatorSortKey>(&FKey))
        if (const auto* other = std::get_if<QCollatorSortKey>(&Other.FKey))
            return key->compare(*other);
    if (const auto* folded = std::get_if<QString>(&FKey))
        if (const auto* other = std::get_if<QString>(&Other.FKey))
            return folded->compare(*other);
    // Keys of two languages have no order between them.
    return 0;
}

uint64_t PeopleOrderGeneration() {
    return GPeopleOrderGeneration.load(std::memory_order_relaxed);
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
