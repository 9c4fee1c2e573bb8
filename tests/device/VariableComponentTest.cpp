/*
 * Tests how a variable component dates its archives and decides which archive to offer as an
 * update. SetUp wires the shared date source to two lambdas. One reads the date from a Timestamp=
 * line in a feature text; the other reports DeviceFileTime and returns DeviceConnected, so tests
 * steer the device's answer through those fields. archive() builds a zip holding a feature entry
 * with a chosen date. The component tests add and remove such archives and compare the offered
 * path and timestamp.
 */
#include "device/ZipFixture.h"
#include "device/catalog/UCatalogItems.h"
#include "support/TestEnvironment.h"

#include "device/QtPrinters.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Local midnight of the given day on the TDateTime scale, the same value the feature lambda
// returns for that date.
TDateTime day(int y, int m, int d) {
    return DateTimeScale::fromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

// An INI-style text with CRLF line ends, whose Timestamp line the FeatureTimestamp lambda parses.
QByteArray feature(const char* date) {
    return QByteArray("[General]\r\nTimestamp=") + date + "\r\n";
}

class VariableComponent : public ::testing::Test {
protected:
    void SetUp() override {
        TVariableComponentDateSource& source = *Dates;
        // Returns 0 when no YYYY-MM-DD date follows Timestamp=, which counts as no date.
        source.FeatureTimestamp = [](const QByteArray& text) -> TDateTime {
            const auto m = QRegularExpression("Timestamp=(\\d{4}-\\d\\d-\\d\\d)").match(QString::fromLatin1(text));
            return m.hasMatch() ? DateTimeScale::fromQDateTime(
                                      QDateTime(QDate::fromString(m.captured(1), Qt::ISODate), QTime(0, 0)))
                                : 0;
        };
        // Captures this, so later changes to DeviceConnected and DeviceFileTime take effect
        // without redoing SetUp.
        source.LastWriteTime = [this](const QString&, QDateTime& written) {
            written = DeviceFileTime;
            return DeviceConnected;
        };
    }

    QString archive(const QString& name, const char* date) {
        const QString path = Dir.file(name);
        EXPECT_TRUE(writeZip(path, {{"data/x.bin", "x"}, {"Outdoor/product.feature", feature(date)}}));
        return path;
    }

    TempFolder Dir;
    // The same date source is handed to each component a test builds, so the lambdas set in SetUp
    // serve them all.
    std::shared_ptr<TVariableComponentDateSource> Dates = std::make_shared<TVariableComponentDateSource>();
    bool DeviceConnected = false;
    QDateTime DeviceFileTime;
};
} // namespace

// Only a lowercase .zip extension is read, and missing or unreadable archives give 0. The device's
// file time is cut to its local day, so 2021-03-04 12:30 UTC becomes local midnight of the date
// that time falls on locally.
TEST_F(VariableComponent, ArchiveDateRules) {
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(archive("a.zip", "2020-05-06"), *Dates), day(2020, 5, 6));
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(archive("b.ZIP", "2020-05-06"), *Dates), 0) << "extension is exact";
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(Dir.file("missing.zip"), *Dates), 0);
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(Dir.write("bad.zip", "junk"), *Dates), 0);

    // Without a feature entry the archive's own time counts, through the device, in whole days.
    const QString plain = Dir.file("plain.zip");
    ASSERT_TRUE(writeZip(plain, {{"x.bin", "x"}}));
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(plain, *Dates), 0) << "no device connected";
    DeviceConnected = true;
    DeviceFileTime = QDateTime(QDate(2021, 3, 4), QTime(12, 30), Qt::UTC);
    const QDate localDay = DeviceFileTime.toLocalTime().date();
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(plain, *Dates),
              day(localDay.year(), localDay.month(), localDay.day()));
}

// NewVersionPath and NewVersionTimestamp name the recorded archive. UpdateAvailable turns true
// only once the component is also flagged on the device with mtlPDA.
TEST_F(VariableComponent, NewestArchiveIsOfferedAndWithdrawn) {
    TVariableComponentItem component("VC", Dates);
    const QString first = archive("first/VC.zip", "2020-01-01");
    const QString second = archive("second/VC.zip", "2021-01-01");

    // Nothing installed: the first archive is accepted; an update shows once the component is on the device.
    component.AddAvailableOnFlag(first, mtlHDD);
    EXPECT_EQ(component.NewVersionTimestamp(), day(2020, 1, 1));
    EXPECT_EQ(component.NewVersionPath(), first);
    EXPECT_FALSE(component.UpdateAvailable({}));
    component.AddAvailableOnFlag("\\Flash\\", mtlPDA);
    EXPECT_TRUE(component.UpdateAvailable({}));
    EXPECT_EQ(component.GetUpdateAvailableOn(), TUpdateAvailableOnSet{uaNewPC});

    // While the recorded archive is newer than the installed copy, others are not looked at.
    component.AddAvailableOnFlag(second, mtlHDD);
    EXPECT_EQ(component.NewVersionPath(), first);

    // Once the recorded one is installed, a newer archive replaces it.
    component.SetInstalledVersionTimestamp(day(2020, 1, 1));
    EXPECT_FALSE(component.UpdateAvailable({}));
    EXPECT_TRUE(component.GetUpdateAvailableOn().empty());
    component.AddAvailableOnFlag(second, mtlHDD);
    EXPECT_EQ(component.NewVersionPath(), second);
    // The older archive's mtlHDD flag is dropped once the newer archive has replaced it.
    EXPECT_FALSE(component.IsAvailableOn(mtlHDD, first));
    EXPECT_TRUE(component.UpdateAvailable({}));

    // Deleting the archive withdraws the offer.
    component.RemoveAvailableOnFlag(mtlHDD, second, false);
    EXPECT_EQ(component.NewVersionTimestamp(), 0);
    EXPECT_EQ(component.NewVersionPath(), "");
    EXPECT_TRUE(component.GetUpdateAvailableOn().empty());
    EXPECT_FALSE(component.UpdateAvailable({}));

    // An archive not newer than the installed copy is not recorded.
    component.SetInstalledVersionTimestamp(day(2022, 1, 1));
    component.AddAvailableOnFlag(first, mtlHDD);
    component.AddAvailableOnFlag(second, mtlHDD);
    EXPECT_EQ(component.NewVersionPath(), first);
    EXPECT_FALSE(component.IsAvailableOn(mtlHDD, second));
}

// A timestamp counts as new only when it is strictly later than the installed one. With nothing
// installed, even 0 is new.
TEST_F(VariableComponent, IsNewVersion) {
    TVariableComponentItem component("VC", Dates);
    EXPECT_TRUE(component.IsNewVersion(0));
    component.SetInstalledVersionTimestamp(day(2020, 1, 1));
    EXPECT_FALSE(component.IsNewVersion(day(2020, 1, 1)));
    EXPECT_FALSE(component.IsNewVersion(day(2019, 1, 1)));
    EXPECT_TRUE(component.IsNewVersion(day(2020, 1, 2)));
}
