/*
 * Both mocks let a test script the other side of the backup manager. Each MOCK_METHOD overrides
 * the interface method with a gmock stub that is checked against EXPECT_CALL and ON_CALL. Unless a
 * test sets an action, a void stub does nothing and any other returns a default-constructed value.
 */
#pragma once
// GMock doubles of the backup manager's presenter and wizard faces.
#include "ui/faces/UPresenterInterfaces.h"
#include "ui/faces/UViewInterfaces.h"

#include <gmock/gmock.h>

class TMockPresenterBackupManager : public IPresenterBackupManager {
public:
    // The Get/Set pairs share no storage: a value given to a setter is never returned by its
    // getter unless a test stubs the getter to return it.
    MOCK_METHOD(TOnDefaultBackupPathChangedEvent, GetOnDefaultBackupPathChanged, (), (const, override));
    MOCK_METHOD(void, SetOnDefaultBackupPathChanged, (TOnDefaultBackupPathChangedEvent), (override));
    MOCK_METHOD(TGetProductNameEvent, GetOnGetProductName, (), (const, override));
    MOCK_METHOD(void, SetOnGetProductName, (TGetProductNameEvent), (override));
    MOCK_METHOD(TDeviceRestoredEvent, GetOnDeviceRestoreFinished, (), (const, override));
    MOCK_METHOD(void, SetOnDeviceRestoreFinished, (TDeviceRestoredEvent), (override));
    MOCK_METHOD(void, SetBackupMode, (TBackupMode), (override));
    MOCK_METHOD(void, SetProductID, (const QString&), (override));
    MOCK_METHOD(void, SetProductName, (const QString&), (override));
    MOCK_METHOD(void, SetBackupDirectory, (const QString&), (override));
    // The raw pointers here and in the Execute calls go only to matchers and actions; with no
    // action set, the mock does nothing with them.
    MOCK_METHOD(void, GetAvailableSDCards, (TDODeviceBackup*, bool), (override));
    MOCK_METHOD(void, ExecuteDeviceBackup, (TDODeviceBackup*, IProgress*, IProgressInfo*), (override));
    MOCK_METHOD(void, BackupWizardFinished, (), (override));
    MOCK_METHOD(void, ExecuteDeviceRestore, (TDODeviceRestore*, IProgress*, IProgressInfo*), (override));
    MOCK_METHOD(void, RestoreWizardFinished, (), (override));
    MOCK_METHOD(void, ExecuteDeleteBackupSets, (TDODeleteBackupSets*, IProgress*, IProgressInfo*), (override));
    MOCK_METHOD(void, DeleteBackupSetsWizardFinished, (), (override));
    MOCK_METHOD(void, UpdateBackupSet, (TBackupSet*), (override));
    // Returns an empty QString unless stubbed.
    MOCK_METHOD(QString, GetProductName, (const QString&), (override));
};

class TMockViewBackupManager : public IViewBackupManager {
public:
    // The mock keeps nothing after the call unless an action does, e.g. SaveArg.
    MOCK_METHOD(void, SetPresenter, (IPresenterBackupManager*), (override));
    MOCK_METHOD(void, PopulateBackupSettings, (const TDODeviceBackup&), (override));
    MOCK_METHOD(void, PopulateRestoreSettings, (const TDODeviceRestore&), (override));
    MOCK_METHOD(void, PopulateDeleteBackupSetsSettings, (const TDODeleteBackupSets&), (override));
    MOCK_METHOD(void, NotifyBackupFinished, (), (override));
    MOCK_METHOD(void, NotifyRestoreFinished, (), (override));
    MOCK_METHOD(void, NotifyDeleteFinished, (), (override));
    MOCK_METHOD(void, ResetAbortedState, (), (override));
    MOCK_METHOD(void, UpdateAvailableSDCards, (const TDODeviceBackup&), (override));
    MOCK_METHOD(void, CloseWizard, (bool), (override));
};
