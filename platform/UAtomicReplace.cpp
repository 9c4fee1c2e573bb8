#include "platform/UAtomicReplace.h"

#include "platform/UWriteAll.h"

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace {

struct TFaults {
    std::mutex Mutex;
    SafeFile::TFaultInjection Injection;
    std::atomic<bool> Armed{false};
};

TFaults& faults() {
    static TFaults f;
    return f;
}

int injected(SafeFile::TFaultPoint Point) {
    TFaults& f = faults();
    if (!f.Armed.load(std::memory_order_relaxed))
        return 0;
    SafeFile::TFaultInjection injection;
    {
        const std::lock_guard guard(f.Mutex);
        injection = f.Injection;
    }
    return injection ? injection(Point) : 0;
}

QString siblingOf(const QString& Name) {
    return "." + Name + "." + QString::number(QRandomGenerator::global()->bounded(1000000)) + ".tmp";
}

} // namespace

void SafeFile::SetFaultInjection(TFaultInjection Injection) {
    TFaults& f = faults();
    const std::lock_guard guard(f.Mutex);
    f.Armed = bool(Injection);
    f.Injection = std::move(Injection);
}

SafeFile::TAtomicReplace::~TAtomicReplace() {
    Abandon();
}

SafeFile::TFileStatus SafeFile::TAtomicReplace::Begin(const TFileHandle& Folder, const QString& Name,
                                                      const TReplaceOptions& Options) {
    Abandon();
    FFolder = &Folder;
    FName = Name;
    FOptions = Options;
    FReplaced = false;
    std::optional<unsigned> mode = Options.NewFileMode;
    bool exactMode = mode.has_value();
    TFileInfo old;
    if (Options.KeepMode && StatAt(Folder, Name, old).Ok() && old.Kind == TEntryKind::ekFile) {
        mode = old.Mode;
        exactMode = false;
    }
    TFileStatus st(EEXIST);
    for (int attempt = 0; attempt < 16 && st.Errno() == EEXIST; ++attempt) {
        FSibling = siblingOf(Name);
        // Private until its mode is set, so the contents are never readable by more than they will be.
        st = OpenAt(Folder, FSibling, TOpenKind::okCreateNew, FFile, mode ? 0600 : 0666);
    }
    if (!st.Ok()) {
        FSibling.clear();
        return st;
    }
    if (mode && ::fchmod(FFile.Get(), mode_t(*mode)) != 0 && exactMode) {
        const TFileStatus failed(errno);
        Abandon();
        return failed;
    }
    return {};
}

SafeFile::TFileStatus SafeFile::TAtomicReplace::Commit() {
    if (!FFolder || FSibling.isEmpty())
        return TFileStatus(EBADF);
    TFileStatus st;
    if (FOptions.Flush) {
        const int fault = injected(TFaultPoint::fpFlushFile);
        st = fault != 0 ? TFileStatus(fault) : Flush(FFile);
    }
    if (st.Ok())
        st = TFileStatus(FFile.Close());
    if (st.Ok()) {
        const int fault = injected(TFaultPoint::fpRename);
        st = fault != 0 ? TFileStatus(fault) : RenameAt(*FFolder, FSibling, *FFolder, FName);
    }
    if (!st.Ok()) {
        Abandon();
        return st;
    }
    FSibling.clear();
    FReplaced = true;
    return FOptions.Flush ? Flush(*FFolder) : TFileStatus();
}

void SafeFile::TAtomicReplace::Abandon() {
    FFile.Reset();
    if (FFolder && !FSibling.isEmpty())
        (void)RemoveAt(*FFolder, FSibling);
    FSibling.clear();
}

SafeFile::TFileStatus SafeFile::ReplaceContents(const TFileHandle& Folder, const QString& Name, const QByteArray& Bytes,
                                                const TReplaceOptions& Options) {
    TAtomicReplace replace;
    if (const TFileStatus st = replace.Begin(Folder, Name, Options); !st.Ok())
        return st;
    if (const int err = WriteAll(replace.File(), Bytes.constData(), size_t(Bytes.size())); err != 0)
        return TFileStatus(err);
    return replace.Commit();
}
