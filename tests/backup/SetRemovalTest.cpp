#include "EventWait.h"
#include "backup/UBackupManager.h"
#include "backup/UBackupManagerPresenter.h"
#include "backup/UBackupSet.h"
#include "backup/UBackupSetFolder.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/UDateText.h"
#include "foundation/ULanguage.h"
#include "platform/UPaths.h"
#include "platform/UUiBridge.h"
#include "support/MockInhibitBus.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/TranslationCheck.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tuple>

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

TDateTime at(int Minute) {
    return DateText::encode(QDate(2024, 6, 1), QTime(9, Minute));
}

QString stamp(int Minute) {
    return BackupTimestamp::folderName(at(Minute));
}

// One record of the table: where it points, and the user's files it must never reach.
struct TCase {
    const char* Name;
    int Minute;
    QString Flash;
    QString SD;
    // Where a look that follows links finds the set's folder: the marker of an unfinished backup is
    // planted there, so only the evidence check's refusal of links keeps the set from being removed.
    QString MarkedFolder;
    QStringList Kept;
    // The removal names this folder as left, with this reason.
    QString Refused;
    QString Reason;
};

class SetRemovalTest : public ::testing::Test {
protected:
    TempFolder FDir;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FDir.file("reg")};
    QByteArray FIdentity = "[DeviceInfo]\r\nSerialNumber=SN1\r\nUUID=u\r\n";

    void SetUp() override {
        QDir().mkpath(FDir.file("reg"));
        LoadProgramLanguage("en");
    }

    void link(const QString& Target, const QString& Link) {
        QDir().mkpath(Paths::folderOf(FDir.file(Link)));
        ASSERT_TRUE(QFile::link(FDir.file(Target), FDir.file(Link))) << Link.toStdString();
    }

    void addRecord(bool Incomplete, int Minute, const QString& Flash, const QString& SD) {
        TRegistryBackupSets store("SN1");
        ASSERT_EQ(store.AddBackupSet(std::make_unique<TBackupSet>(Incomplete, "SN1", "u", "P", at(Minute), "",
                                                                  FDir.file(Flash), 0, false,
                                                                  SD.isEmpty() ? QString() : FDir.file(SD), 0)),
                  0);
    }

    // The marker of the set at Minute, as the backup writes it into a folder of its own.
    QByteArray markerOf(int Minute) {
        const QString flash = FDir.file("scratch/Backup/SN1/" + stamp(Minute) + "/Flash/");
        QDir().mkpath(flash);
        const TBackupSet set(true, "SN1", "u", "P", at(Minute), "", flash, 0, false, QString(), 0);
        EXPECT_EQ(TBackupSetFolder::Mark(set), 0);
        const QByteArray text = FDir.read("scratch/Backup/SN1/" + stamp(Minute) + "/" + TBackupSetFolder::MarkerName);
        EXPECT_FALSE(text.isEmpty());
        QDir(FDir.file("scratch")).removeRecursively();
        return text;
    }

    // The table: records pointing through a link at every level, at a folder of the user's holding
    // the device's identity file, at another set, at a folder that merely ends like a set's SD
    // folder, and at a set's own folder holding a link out or another set.
    std::vector<TCase> makeCases() {
        const QString set = "pc/Backup/SN1/";
        std::vector<TCase> cases;
        // A link at the serial folder.
        FDir.write("user/1/" + stamp(1) + "/Flash/keep.txt", "1");
        FDir.write("user/1/" + stamp(1) + "/SD/keep.txt", "1");
        link("user/1", "pc1/Backup/SN1");
        cases.push_back({"link at the serial folder",
                         1,
                         "pc1/Backup/SN1/" + stamp(1) + "/Flash/",
                         "pc1/Backup/SN1/" + stamp(1) + "/SD/",
                         "user/1/" + stamp(1) + "/",
                         {"user/1/" + stamp(1) + "/Flash/keep.txt", "user/1/" + stamp(1) + "/SD/keep.txt"},
                         "pc1/Backup/SN1/" + stamp(1),
                         "String_Backup_Manager_Removal_Link"});
        // A record naming the set's own folder set/<stamp>/ (Flash and SD in it).
        const auto own = [&](const char* Name, int Minute, const QString& Marked, const QStringList& Kept,
                             const QString& Reason) {
            const QString folder = set + stamp(Minute);
            cases.push_back({Name, Minute, folder + "/Flash/", folder + "/SD/", Marked, Kept,
                             Reason.isEmpty() ? QString() : folder, Reason});
        };
        // A link at the set's date folder.
        FDir.write("user/2/Flash/keep.txt", "2");
        FDir.write("user/2/SD/keep.txt", "2");
        link("user/2", set + stamp(2));
        own("link at the set's folder", 2, "user/2/", {"user/2/Flash/keep.txt", "user/2/SD/keep.txt"},
            "String_Backup_Manager_Removal_Link");
        // Links at Flash and at SD, the other folder the set's own.
        for (const auto& [minute, linked, other] : {std::tuple{3, "Flash", "SD"}, std::tuple{4, "SD", "Flash"}}) {
            const QString user = QString("user/%1/").arg(minute);
            FDir.write(user + "keep.txt", "mine");
            FDir.write(set + stamp(minute) + "/" + other + "/ours.txt", "ours");
            link(user, set + stamp(minute) + "/" + linked);
            own(linked == QString("Flash") ? "link at Flash" : "link at SD", minute, set + stamp(minute) + "/",
                {user + "keep.txt"}, "String_Backup_Manager_Removal_Link");
        }
        // The user's own copy of the device, holding its identity file, and the SD folder beside it.
        FDir.write("user/5/Copy/DeviceInfo.txt", FIdentity);
        FDir.write("user/5/Copy/keep.txt", "5");
        FDir.write("user/5/SD/keep.txt", "5");
        cases.push_back({"folder holding DeviceInfo.txt",
                         5,
                         "user/5/Copy/",
                         "user/5/SD/",
                         "user/5/",
                         {"user/5/Copy/DeviceInfo.txt", "user/5/Copy/keep.txt", "user/5/SD/keep.txt"},
                         "user/5",
                         "String_Backup_Manager_Removal_Not_Own_Folder"});
        // Another, complete set's folder.
        FDir.write(set + stamp(20) + "/Flash/DeviceInfo.txt", FIdentity);
        FDir.write(set + stamp(20) + "/Flash/keep.txt", "20");
        FDir.write(set + stamp(20) + "/SD/keep.txt", "20");
        addRecord(false, 20, set + stamp(20) + "/Flash/", set + stamp(20) + "/SD/");
        cases.push_back({"another set",
                         6,
                         set + stamp(20) + "/Flash/",
                         set + stamp(20) + "/SD/",
                         set + stamp(20) + "/",
                         {set + stamp(20) + "/Flash/keep.txt", set + stamp(20) + "/SD/keep.txt"},
                         set + stamp(20),
                         "String_Backup_Manager_Removal_Not_Own_Folder"});
        // A set's own folder that holds another set's.
        const QString inner = set + stamp(7) + "/Flash/Backup/SN1/" + stamp(21) + "/";
        FDir.write(inner + "Flash/keep.txt", "21");
        addRecord(false, 21, inner + "Flash/", inner + "SD/");
        own("folder holding another set", 7, set + stamp(7) + "/", {inner + "Flash/keep.txt"},
            "String_Backup_Manager_Removal_Other_Set");
        // A folder that only ends like the set's SD folder.
        FDir.write("user/8/SN1/" + stamp(8) + "/SD/keep.txt", "8");
        cases.push_back({"SD ending",
                         8,
                         set + stamp(8) + "/Flash/",
                         "user/8/SN1/" + stamp(8) + "/SD/",
                         "user/8/SN1/" + stamp(8) + "/",
                         {"user/8/SN1/" + stamp(8) + "/SD/keep.txt"},
                         set + stamp(8),
                         "String_Backup_Manager_Removal_Not_Own_Folder"});
        // The set's own folder holding a link out: the link goes as a link, the set goes.
        FDir.write("user/9/keep.txt", "9");
        FDir.write(set + stamp(9) + "/Flash/ours.txt", "9");
        link("user/9", set + stamp(9) + "/Flash/docs");
        own("link inside the set", 9, set + stamp(9) + "/", {"user/9/keep.txt"}, QString());
        for (const TCase& c : cases) {
            addRecord(true, c.Minute, c.Flash, c.SD);
            FDir.write(c.MarkedFolder + TBackupSetFolder::MarkerName, markerOf(c.Minute));
        }
        return cases;
    }

    void expectKept(const std::vector<TCase>& Cases) {
        for (const TCase& c : Cases)
            for (const QString& file : c.Kept)
                EXPECT_TRUE(QFileInfo(FDir.file(file)).isFile()) << c.Name << ": " << file.toStdString();
    }
};

// The start-up removal of unfinished backups, and then the deletion of the same records as the
// delete wizard asks for it: nothing outside a set's own folder is removed, and each folder left is
// named once with why.
TEST_F(SetRemovalTest, NothingOutsideTheSetsOwnFolderIsRemoved) {
    const std::vector<TCase> cases = makeCases();
    // An unfinished backup in its own folder: the one that is removed.
    FDir.write("pc/Backup/SN1/" + stamp(10) + "/Flash/x.map", "x");
    FDir.write("pc/Backup/SN1/" + stamp(10) + "/SD/y.map", "y");
    ASSERT_EQ(TBackupSetFolder::Mark(TBackupSet(true, "SN1", "u", "P", at(10), "",
                                                FDir.file("pc/Backup/SN1/" + stamp(10) + "/Flash/"), 0, false,
                                                FDir.file("pc/Backup/SN1/" + stamp(10) + "/SD/"), 0)),
              0);
    addRecord(true, 10, "pc/Backup/SN1/" + stamp(10) + "/Flash/", "pc/Backup/SN1/" + stamp(10) + "/SD/");

    auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
    ON_CALL(*bus, inhibitSleep(_, _)).WillByDefault(Return(-1));
    auto presenter = std::make_shared<TBackupManagerPresenter>(
        nullptr, TRemovableDrives::Instance(), [](TBackupMode, QWidget*) { return TBackupWizardForm(); },
        std::move(bus));
    QString told;
    bool shown = false;
    {
        TScriptedModalRunner runner;
        runner.Expect("MessageForm", [&](QDialog& d) {
            auto& form = dynamic_cast<TMessageForm&>(d);
            EXPECT_TRUE(waitForWorkMessageEnd(form));
            told = form.PlainText();
            shown = true;
            ModalScript::Click(d, "cxButtonOK");
        });
        presenter->TellWorkLeftByEarlierRun();
        ASSERT_TRUE(waitForEvent(shown));
    }
    expectKept(cases);
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/" + stamp(10)))) << "the unfinished backup stays";
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/" + stamp(9)))) << "the set holding a link stays";
    // Only the set whose own folder holds another set came that far; it is named once, with why.
    const QString other = FDir.file("pc/Backup/SN1/" + stamp(7));
    EXPECT_EQ(told.count(other + " ("), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(LanguageText("String_Backup_Manager_Removal_Other_Set"))) << told.toStdString();

    // The delete wizard's way, for every record still marked incomplete.
    auto store = std::make_shared<TRegistryBackupSets>("SN1");
    QList<TBackupSet*> sets;
    for (TBackupSet* set = store->First(); set; set = store->HasNext() ? store->Next() : nullptr)
        if (set->IsIncomplete())
            sets << set;
    int result = -1;
    bool done = false;
    QList<TRemovalRefusal> refusals;
    auto* manager = new TBackupManager(store, nullptr);
    manager->OnDeleteFinished = [&](TBackupManager* sender, const QList<TBackupSet*>&, int code, IProgress*,
                                    IProgressInfo*) {
        result = code;
        refusals = sender->RemovalRefusals();
        done = true;
        delete sender;
    };
    manager->ExecuteRemove(store, sets, "%1 / %2", nullptr, nullptr);
    ASSERT_TRUE(waitForEvent(done));
    EXPECT_EQ(result, 2);
    expectKept(cases);
    // The set holding another set had its record removed at the start; every other refused one is
    // named once.
    const auto refusedHere = [](const TCase& c) { return !c.Refused.isEmpty() && c.Minute != 7; };
    for (const TCase& c : cases) {
        if (!refusedHere(c))
            continue;
        const auto named = std::count_if(refusals.begin(), refusals.end(), [&](const TRemovalRefusal& r) {
            return r.Folder == FDir.file(c.Refused) && r.Reason == LanguageText(c.Reason);
        });
        EXPECT_EQ(named, 1) << c.Name;
    }
    EXPECT_EQ(refusals.size(), qsizetype(std::count_if(cases.begin(), cases.end(), refusedHere)));
}

// The evidence of an unfinished backup is the marker in the set's own folder, naming the set; the
// record's flag alone, or a marker of another set, is none.
TEST_F(SetRemovalTest, UnfinishedOnlyWithTheSetsOwnMarker) {
    const QString flash = FDir.file("pc/Backup/SN1/" + stamp(1) + "/Flash/");
    QDir().mkpath(flash);
    TBackupSet set(true, "SN1", "u", "P", at(1), "", flash, 0, false, QString(), 0);
    EXPECT_FALSE(TBackupSetFolder::IsUnfinished(set)) << "the flag alone";
    ASSERT_EQ(TBackupSetFolder::Mark(set), 0);
    EXPECT_TRUE(TBackupSetFolder::IsUnfinished(set));
    set.SetIsIncomplete(false);
    EXPECT_FALSE(TBackupSetFolder::IsUnfinished(set)) << "a complete record";
    set.SetIsIncomplete(true);
    FDir.write("pc/Backup/SN1/" + stamp(1) + "/" + TBackupSetFolder::MarkerName, markerOf(2));
    EXPECT_FALSE(TBackupSetFolder::IsUnfinished(set)) << "another set's marker";
    ASSERT_EQ(TBackupSetFolder::Mark(set), 0);
    TBackupSetFolder::Unmark(set);
    EXPECT_FALSE(TBackupSetFolder::IsUnfinished(set)) << "unmarked";
}

} // namespace
