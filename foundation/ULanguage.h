#pragma once
#include <QCollator>
#include <QHash>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <variant>

// A language file that exists but cannot be read.
class ELanguageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The string table of the user-interface language, read from "<program>.<code>.res" next to the
// program (see LanguageFileName). Loaded once on the user-interface thread before other threads
// exist; afterwards only read, from any thread, without a lock.
class TLanguage {
public:
    // The process's table, created on first call and freed at program end.
    static TLanguage* Instance();

    TLanguage();
    virtual ~TLanguage();
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    // Adds the keys of a language file to the table (a repeated key takes the later text).
    // Raises ELanguageFileError when the file cannot be opened.
    bool Init(const QString& Filename);
    // The text of the key, or an empty text for an unknown key (keys are case-sensitive).
    [[nodiscard]] QString GetStrRes(const QString& ResID) const;

    [[nodiscard]] QString LanguageID() const { return FID; }
    // Stored upper-case ("DE", "EN", "FR", "NL").
    virtual void SetLanguageID(const QString& Value);

private:
    void ParseLine(const QString& Line);

    QHash<QString, QString> FResources;
    QString FID;
};

// The text of a key in the interface language: how code outside the table reads it.
[[nodiscard]] QString LanguageText(const QString& Key);
[[nodiscard]] QString LanguageText(const char* Key);
// The language's text of a result code ("String_Windows_Error_<code>"), or the generic text naming
// the code where the language has none for it.
[[nodiscard]] QString ResultCodeText(int Code);

// The language file of a program: its path with the extension replaced by "." + lower-case code
// + ".res" ("/opt/trekora/trekora" and "DE" give "/opt/trekora/trekora.de.res").
[[nodiscard]] QString LanguageFileName(const QString& ProgramPath, const QString& LanguageID);

// Orders two texts as a reader of the user-interface language expects (negative, 0, positive):
// letter case ignored, accented letters beside their base letters as the language places them,
// and runs of digits compared by their value ("Track 9" before "Track 10"). Every list the
// program sorts or groups for people uses it; sizes, dates and locations keep their numeric order.
[[nodiscard]] int CompareForPeople(const QString& A, const QString& B);

// A text's place in CompareForPeople's order, worked out once: two keys compare as their texts do,
// and much faster, so a long list sorts by keys made once per text instead of collating every pair.
// A key holds for the language it was made in (see PeopleOrderGeneration).
class TPeopleSortKey {
public:
    explicit TPeopleSortKey(const QString& Text);
    [[nodiscard]] int Compare(const TPeopleSortKey& Other) const;

private:
    // Nothing for an empty text, which the collator puts first without asking its rules; else the
    // collator's own key, or, without a language's collation (the C locale, whose keys would heed
    // letter case), the case-folded text, which orders as that collator compares.
    std::variant<std::monostate, QCollatorSortKey, QString> FKey;
};

// Changes whenever CompareForPeople's order may have changed (the interface language did): keys
// made in an earlier generation are to be made again.
[[nodiscard]] uint64_t PeopleOrderGeneration();

// Prefix "_" Name; the prefix alone for an empty name; empty for an empty prefix.
[[nodiscard]] QString BuildTranslationKey(const QString& Prefix, const QString& Name);

// Byte counts as the user reads them, with the texts "FormatString_Kilobytes", "..._Megabytes",
// "..._Gigabytes" of the language table. The unit follows the size's magnitude and the sign is
// kept: below 1 MiB the whole kilobytes, truncated toward zero; above, megabytes or gigabytes with
// at most one decimal, a zero decimal dropped, in the user's notation.
[[nodiscard]] QString FormatByteSize(int64_t Size);
// As FormatByteSize, with exactly Decimals decimals for megabytes and gigabytes.
[[nodiscard]] QString FormatByteSizeDecimals(int64_t Size, uint8_t Decimals);
