#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>

// A list of paths with one number each, in the order they were added: folder scans put a folder
// with the caller's tag and a file with its size (64-bit). Membership ignores letter case, the way
// the device's file system compares names, and is answered from a hash.
class TPathList {
public:
    struct TEntry {
        QString Path;
        int64_t Value = 0;
    };

    [[nodiscard]] bool Contains(const QString& Path) const { return FIndex.contains(key(Path)); }
    // Appends even when the path is present (callers check Contains where the rules say so).
    void Add(const QString& Path, int64_t Value);
    void Clear();
    [[nodiscard]] qsizetype Count() const { return FEntries.size(); }
    [[nodiscard]] const TEntry& operator[](qsizetype Index) const { return FEntries[Index]; }
    [[nodiscard]] QStringList Paths() const;
    [[nodiscard]] auto begin() const { return FEntries.begin(); }
    [[nodiscard]] auto end() const { return FEntries.end(); }

private:
    static QString key(const QString& Path) { return Path.toCaseFolded(); }
    QList<TEntry> FEntries;
    QSet<QString> FIndex; // case-folded paths
};
