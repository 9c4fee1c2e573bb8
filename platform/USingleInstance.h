#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running program per user and settings folder. The first start holds a lock file in the
// settings folder for as long as it runs and listens on a local socket whose name is made from the
// user and the folder's canonical path; a later start on the same folder finds the lock, asks the
// holder over the socket to come to the front and ends. A lock left by a process that is gone (a
// crash, a kill) never blocks a start: the lock file names its process, and a process that no longer
// runs holds nothing. Two settings folders never meet, so tests that each use their own folder run
// side by side. User-interface thread only.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum TClaim {
        // This start holds the lock: it runs the program.
        icFirst,
        // Another start holds it and was asked to come to the front: this one ends.
        icForwarded,
        // Another start holds it but does not answer: this one says so and ends.
        icUnreachable,
    };

    // SettingsFolder: the folder of the user's settings (made when missing).
    explicit TSingleInstance(QString SettingsFolder, QObject* Parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Decides this start's part; once per object. As icFirst the object keeps the lock and answers
    // later starts until it is destroyed.
    [[nodiscard]] TClaim Claim();

    [[nodiscard]] QString LockFilePath() const;
    // The full path of the local socket: in this user's private temporary folder.
    [[nodiscard]] QString ServerName() const;

signals:
    // A later start on the same settings folder asked this one to come to the front.
    void ActivationRequested();

private:
    bool listen();
    [[nodiscard]] bool forward() const;
    void acceptConnections();
    void readRequest(QLocalSocket* Socket);

    QString FFolder;
    QString FServerName;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QLocalServer> FServer;
};
