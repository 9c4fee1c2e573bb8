#pragma once
// The settings pages over a fresh settings object in hives of their own, the English texts, the
// scripted modal runner and a state subject that records who is attached.
#include "device/hardware/UEventTypes.h"
#include "foundation/ULanguage.h"
#include "support/FCParameterTestAccess.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>

class TRecordingSubject : public IMessageSubject {
public:
    void AttachObserver(IObserver* Observer) override { Observers.insert(Observer); }
    void DetachObserver(IObserver* Observer) override { Observers.erase(Observer); }
    TEventTypes GetLatestEvent(QChar& Drive) const override {
        ++Fetched;
        Drive = QLatin1Char(' ');
        return TEventTypes{};
    }
    std::set<IObserver*> Observers;
    mutable int Fetched = 0;
};

inline QString PageText(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QString::fromLatin1(Key));
}

// Runs the deferred deletions a left page waits for.
inline void RunDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class SettingsPagesTest : public ::testing::Test {
protected:
    TempFolder Hives;
    ScopedEnv HiveDir{"TREKORA_REGISTRY_DIR", Hives.path()};
    TempFolder Folders;
    TRecordingSubject Subject;
    QWidget Parent;
    TScriptedModalRunner Runner;

    void SetUp() override {
        delete TLanguage::Instance();
        ASSERT_TRUE(TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.en.res")));
        Settings = &TFCParameterTestAccess::fresh();
        Parent.resize(640, 480);
    }
    void TearDown() override {
        RunDeferredDeletes();
        TFCParameterTestAccess::drop();
        delete TLanguage::Instance();
    }

    TFCParameter* Settings = nullptr;
};
