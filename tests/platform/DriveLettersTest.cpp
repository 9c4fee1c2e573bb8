#include "platform/UDriveLetters.h"

#include <gtest/gtest.h>

namespace {

TVolume vol(const QString& id, TVolumeKind kind, QChar preferred = QChar(), const QString& disk = {}) {
    TVolume v;
    v.DeviceId = id;
    v.DiskId = disk.isEmpty() ? id : disk;
    v.Kind = kind;
    v.PreferredLetter = preferred;
    return v;
}

QString letters(const TVolumeList& list) {
    QString s;
    for (const TVolume& v : list)
        s += v.Letter.isNull() ? QChar('-') : v.Letter;
    return s;
}

TEST(DriveLetters, RemovableAndOpticalFirstThenFixed) {
    TDriveLetters t;
    TVolumeList list{vol("root", vkFixed), vol("stick", vkRemovable), vol("home", vkFixed), vol("dvd", vkOptical)};
    t.assign(list);
    EXPECT_EQ(letters(list), "ECFD");
}

TEST(DriveLetters, KeptWhileStayingAndFreedLetterReused) {
    TDriveLetters t;
    TVolumeList list{vol("a", vkRemovable), vol("b", vkRemovable), vol("c", vkRemovable)};
    t.assign(list);
    ASSERT_EQ(letters(list), "CDE");
    // "a" leaves, a new volume arrives listed first: the others keep theirs, the newcomer takes C.
    TVolumeList next{vol("new", vkRemovable), vol("b", vkRemovable), vol("c", vkRemovable)};
    t.assign(next);
    EXPECT_EQ(letters(next), "CDE");
    // Rescanning the same set changes nothing, whatever the order.
    TVolumeList again{next[2], next[0], next[1]};
    t.assign(again);
    EXPECT_EQ(letters(again), "ECD");
}

TEST(DriveLetters, PreferredLetterAndCardSlots) {
    TDriveLetters t;
    TVolumeList list{vol("reader", vkRemovable, QChar(), "sdc"), vol("sim", vkRemovable, 'F'),
                     vol("other", vkRemovable, 'F')};
    t.assign(list);
    EXPECT_EQ(letters(list), "CFD") << "a taken preferred letter falls back to the lowest free one";
    // The reader's empty slot is replaced by the card's partition on the same disk: same letter.
    TVolumeList next{vol("new stick", vkRemovable), vol("sdc1", vkRemovable, QChar(), "sdc"), list[1], list[2]};
    t.assign(next);
    EXPECT_EQ(letters(next), "ECFD");
}

TEST(DriveLetters, NoLetterLeft) {
    TDriveLetters t;
    TVolumeList list;
    for (int i = 0; i < 25; ++i)
        list << vol(QString::number(i), vkFixed);
    t.assign(list);
    EXPECT_EQ(list[23].Letter, QChar('Z'));
    EXPECT_TRUE(list[24].Letter.isNull());
}

} // namespace
