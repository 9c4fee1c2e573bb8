#pragma once
// The hand-written catalogue fixtures and small catalogues written by a test.
#include "device/catalog/UCatalog.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

// A file of tests/fixtures/catalog/.
inline QString CatalogFixture(const QString& Name) {
    return QStringLiteral(TREKORA_FIXTURES_DIR "/catalog/") + Name;
}

// A catalogue document of the given contents below <Catalog>, written to a file of the folder.
inline QString WriteCatalog(const TempFolder& Folder, const QByteArray& Inner, const QString& Name = "Cat5.xml") {
    return Folder.write(Name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalog>" + Inner + "</Catalog>");
}

// A catalogue item element's version record with just its identifier.
inline QByteArray VersionOf(const QByteArray& Identifier) {
    return "<GenericItemVersion><Identifier>" + Identifier + "</Identifier></GenericItemVersion>";
}

inline TDateTime DateTimeOf(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0) {
    return DateTimeScale::fromQDateTime(QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second)));
}
