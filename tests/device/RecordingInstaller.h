/*
 * Install logs its zip, password, path and path mode, then returns OnInstall's answer when one is
 * set and InstallResult otherwise. Uninstall also keeps the rules pointer it was given. The three
 * size and move calls log "unexpected" and return -2, so a test can spot them in Calls.
 */
#pragma once
// An installer that records what a strategy asks of it and answers with codes of the test's choice.
#include "device/base/UInstallation.h"

#include <QStringList>
#include <functional>

class TRecordingInstaller : public IInstaller {
public:
    TMediumTypeLocation GetWorkingMediumTypeLocation() override { return mtlExtSD; }
    int Install(const QString& ZipFile, const QString& Password, const QString& AnywherePath,
                bool RelativePaths) override {
        Calls << QStringLiteral("Install %1 [%2] %3 %4")
                     .arg(ZipFile, Password, AnywherePath, RelativePaths ? "relative" : "plain");
        // An OnInstall handler overrides InstallResult entirely, so a test can vary the answer per
        // package.
        return OnInstall ? OnInstall(ZipFile) : InstallResult;
    }
    int Uninstall(const TUninstall* Rules, const QString& AnywherePath) override {
        UninstalledRules = Rules;
        Calls << "Uninstall " + AnywherePath;
        return UninstallResult;
    }
    int64_t GetFreeableSpace(const TUninstall*, const QString&, bool) override { return unexpected(); }
    int64_t GetTotalSizeToMove(const TUninstall*, TPathList&, const QString&, bool, bool) override {
        return unexpected();
    }
    int Move(const TUninstall*, const QString&, const QString&, IFileOperation*) override { return unexpected(); }

    QStringList Calls;
    // Called while Install runs, with the package it was given.
    std::function<int(const QString& ZipFile)> OnInstall;
    int InstallResult = 0;
    int UninstallResult = 0;
    // Holds whatever pointer Uninstall last received; the installer neither copies nor frees it.
    const TUninstall* UninstalledRules = nullptr;

private:
    // Used by every call a strategy is not meant to make; the entry in Calls is what tests check
    // for.
    int unexpected() {
        Calls << "unexpected";
        return -2;
    }
};
