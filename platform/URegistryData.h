#pragma once
#include "platform/URegistry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>

// In-memory form of one registry hive and its text file format. TRegistry (URegistry.h) is the
// interface the program uses; this layer only knows keys, values and the file text.
//
// Hive file format (UTF-8, a line that is not valid UTF-8 read as Windows-1252; a UTF-8 or UTF-16LE
// byte-order mark is accepted):
//   ; comment                       lines starting with ';' or '#', and blank lines, are skipped
//   [Software\Trekora\Trekora]      a key, as its backslash path below the hive root
//   "Name"="text"                   string value; escapes \\ \" \n \r \t \0
//   "Name"=dword:0000001f           32-bit DWORD, hexadecimal
//   "Name"=hex:01,02,ff             binary; a line ending in '\' continues on the next line
//   @="text"                        the key's unnamed (default) value
// Anything else (values before the first key, other value types, malformed lines) is ignored, so a
// hand-edited file never stops the program. Key and value names compare without regard to letter
// case and keep the case they were written with. Parents of a key exist implicitly. A file that is
// no hive at all (see THiveData::parse) is reported as damaged.

struct TRegValue {
    QString Name;
    TRegDataType Type = rdUnknown;
    QString Text;      // rdString
    quint32 Dword = 0; // rdInteger
    QByteArray Bytes;  // rdBinary
    bool operator==(const TRegValue&) const = default;
};

struct TRegKeyData {
    QString Path; // case as first written
    QList<TRegValue> Values;

    [[nodiscard]] const TRegValue* find(const QString& name) const;
    // Replaces a value of the same name in place (keeping its position) or appends it.
    void set(const TRegValue& value);
    bool remove(const QString& name);
    bool operator==(const TRegKeyData&) const = default;
};

// Splits a key path at backslashes and drops empty parts: "\A\\B\" -> "A\B".
[[nodiscard]] QString normaliseKeyPath(const QString& path);

class THiveData {
public:
    // With `damaged`, tells whether the bytes are no hive at all (empty, nothing of the format in
    // them, UTF-16 without its byte-order mark, or cut off in a line); such a hive reads as empty.
    [[nodiscard]] static THiveData parse(const QByteArray& fileBytes, bool* damaged = nullptr);
    // The file text in the program's own layout: keys sorted, one value a line.
    [[nodiscard]] QByteArray serialize(const QString& title) const;

    [[nodiscard]] const TRegKeyData* findKey(const QString& path) const;
    [[nodiscard]] TRegKeyData* findKey(const QString& path);
    [[nodiscard]] bool keyExists(const QString& path) const;
    // Creates the key and every missing parent; returns the key.
    TRegKeyData& createKey(const QString& path);
    // Deletes the key with everything below it; the root cannot be deleted.
    bool deleteKey(const QString& path);
    // Names of the direct subkeys, sorted without regard to letter case.
    [[nodiscard]] QStringList subKeyNames(const QString& path) const;
    // A text that changes whenever the key's values or subkey names change (and, with subkeys,
    // anything below it); used to tell relevant changes of the file from others.
    [[nodiscard]] QByteArray fingerprint(const QString& path, bool withSubkeys) const;

    bool operator==(const THiveData&) const = default;

private:
    [[nodiscard]] static QString foldKey(const QString& normalisedPath);
    // Keyed by the case-folded path, so every subtree is one contiguous range of the map.
    std::map<QString, TRegKeyData> FKeys;
};
