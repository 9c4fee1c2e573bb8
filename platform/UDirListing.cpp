#include "platform/UDirListing.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
TEntryKind kindOf(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return TEntryKind::ekSymLink;
    if (S_ISDIR(st.st_mode))
        return TEntryKind::ekFolder;
    if (S_ISREG(st.st_mode))
        return TEntryKind::ekFile;
    return TEntryKind::ekOther;
}
} // namespace

std::vector<TDirEntry> ListDirectory(const QString& folder, bool followFolderLink) {
    std::vector<TDirEntry> entries;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followFolderLink ? 0 : O_NOFOLLOW);
    QByteArray native = QFile::encodeName(folder);
    // A trailing "/" would make the kernel resolve a final link before O_NOFOLLOW sees it.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    const int fd = ::open(native.constData(), flags);
    if (fd < 0)
        return entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), &::closedir);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // Relative to the open folder, so the kind belongs to the entry that was listed.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back({QFile::decodeName(name), kindOf(st)});
    }
    std::sort(entries.begin(), entries.end(), [](const TDirEntry& a, const TDirEntry& b) {
        const int byCase = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a.Name < b.Name;
    });
    return entries;
}

TEntryKind EntryKindOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return TEntryKind::ekMissing;
    return kindOf(st);
}
