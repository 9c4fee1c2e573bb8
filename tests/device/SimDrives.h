#pragma once
// Simulated drives and a fake device for the drive tests.
#include "device/base/UDriveDevice.h"
#include "foundation/UGuiInterfaces.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <functional>

// Every entry below Root (hidden ones too), relative and sorted.
inline QStringList entriesBelow(const QString& Root) {
    QStringList found;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(Root.size() + 1);
    found.sort();
    return found;
}

// Every entry below Root (links not followed) with what it holds: a file's bytes, a link's target,
// "folder" for a folder. Two calls compare equal only when nothing below Root was deleted, written,
// renamed or made.
inline QMap<QString, QByteArray> contentsBelow(const QString& Root) {
    QMap<QString, QByteArray> found;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile file(path);
        found[path.mid(Root.size())] = info.isSymLink() ? "link " + QFile::encodeName(info.symLinkTarget())
                                       : info.isDir()   ? QByteArray("folder")
                                       : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                        : QByteArray("unreadable");
    }
    return found;
}

// Where a test plants a link into a folder Outside of its own: in place of the routine's folder, of
// the folder above it, or of the names it acts on.
enum class TLinkLevel { llFolder, llParent, llName };

// Makes Top/<Parent>/<Folder> hold Names, except that at Level a link takes the place of the
// folder, of Parent or of each name, pointing at the same place below Outside (which the caller
// fills). False when a link could not be made.
inline bool plantLink(TLinkLevel Level, const QString& Top, const QString& Outside, const QString& Parent,
                      const QString& Folder, const QStringList& Names) {
    const QString inner = Parent + "/" + Folder;
    switch (Level) {
    case TLinkLevel::llFolder:
        QDir().mkpath(Top + "/" + Parent);
        return QFile::link(Outside + "/" + inner, Top + "/" + inner);
    case TLinkLevel::llParent:
        QDir().mkpath(Top);
        return QFile::link(Outside + "/" + Parent, Top + "/" + Parent);
    case TLinkLevel::llName:
        QDir().mkpath(Top + "/" + inner);
        for (const QString& name : Names)
            if (!QFile::link(Outside + "/" + inner + "/" + name, Top + "/" + inner + "/" + name))
                return false;
        return true;
    }
    return false;
}

// A drives folder for one test: TREKORA_DRIVES points at it while the object lives.
class TSimDrives {
public:
    // Plugs in a volume the way the convention asks: .ini first, then the finished folder renamed in.
    QString plug(const QString& Name, const QByteArray& Ini, const QStringList& Files = {}) const {
        F.write(Name + ".ini", Ini);
        const QString staging = F.file("." + Name);
        QDir().mkpath(staging);
        for (const QString& f : Files)
            F.write("." + Name + "/" + f, "content of " + f.toUtf8());
        QDir().rename(staging, F.file(Name));
        return F.file(Name + "/");
    }
    void unplug(const QString& Name) const {
        QDir(F.file(Name)).removeRecursively();
        QFile::remove(F.file(Name + ".ini"));
    }
    QString root(const QString& Name) const { return F.file(Name + "/"); }
    const TempFolder& folder() const { return F; }

private:
    TempFolder F;
    ScopedEnv Env{"TREKORA_DRIVES", F.path()};
};

class TFakeDevice : public IDriveDevice {
public:
    bool IsConnected() const override { return Connected; }
    QString GetInternalFlashPath() const override { return Flash; }
    QString GetSDCardPath() const override { return SDCard; }
    QString GetSubstDirSoftware() const override { return Software; }
    IProgress* GetOnDeviceProgress() const override { return Progress; }
    int GetLastError() const override { return LastError; }
    void SetLastError(int Value) override { LastError = Value; }
    void SetProgressCancel(bool Value) override { ProgressCancel = Value; }
    int UpdateProgress(const QString& File, int Current, int Total, int Percent, bool) override {
        Reports << QStringLiteral("%1 %2/%3 %4%").arg(File).arg(Current).arg(Total).arg(Percent);
        return CancelAt >= 0 && Current >= CancelAt ? 1223 : 0;
    }
    int DeleteFile(const QString& FileName) override {
        Calls << "delete " + FileName;
        return FailDelete.contains(FileName) ? 32 : (QFile::remove(FileName) ? 0 : 2);
    }
    bool RenameSharedFile(const QString& FileName, const QString& Dir) override {
        Calls << "rename " + FileName + " in " + Dir;
        LastError = RenameError;
        return RenameError == 0;
    }
    bool RemoveDirectory(const QString& DirName) override {
        Calls << "rmdir " + DirName;
        return QDir().rmdir(DirName);
    }

    bool Connected = true;
    QString Flash, SDCard = "n/a", Software;
    IProgress* Progress = nullptr;
    int LastError = -1;
    bool ProgressCancel = true;
    int CancelAt = -1;
    int RenameError = 0;
    QStringList FailDelete;
    QStringList Reports, Calls;
};

// Records percentages; asks to stop once AbortAt is reached.
class TRecordingProgress : public IProgress {
public:
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Seen << PercentDone;
        if (AbortAt >= 0 && PercentDone >= AbortAt)
            Aborted = true;
    }
    void NextPartition() override {}
    QList<int> Seen;
    int AbortAt = -1;
};
