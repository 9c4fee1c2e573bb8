/*
 * Installs a Qt message handler that appends each message, under a mutex, to the live capture's
 * list, and puts the previous handler back on destruction. Messages are kept, not passed on to the
 * previous handler.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Every message logged while it lives, from any thread.
class TLogCapture {
public:
    TLogCapture() {
        Instance = this;
        // The handler must be a captureless lambda to convert to QtMessageHandler, so it reaches
        // the capture through the static Instance.
        FPrevious = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Message) {
            const std::lock_guard guard(Instance->FLock);
            Instance->FLines << Message;
        });
    }
    ~TLogCapture() {
        qInstallMessageHandler(FPrevious);
        Instance = nullptr;
    }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    QStringList Lines() {
        const std::lock_guard guard(FLock);
        return FLines;
    }

private:
    static inline TLogCapture* Instance = nullptr;
    QtMessageHandler FPrevious = nullptr;
    std::mutex FLock;
    QStringList FLines;
};
