/*
 * Checks the day-number date scale against a known day and its inverse, and the mapping of errno
 * values to Windows error codes.
 */
#include "platform/DateTime.h"
#include "platform/WinErrors.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(DateTimeScale, KnownDaysAndRoundTrip) {
    const QDateTime noon(QDate(2000, 1, 1), QTime(12, 0), Qt::LocalTime);
    // Whole days count the date and the fraction the time of day, so noon adds 0.5; an invalid
    // date gives 0.
    EXPECT_DOUBLE_EQ(DateTimeScale::fromQDateTime(noon), 36526.5);
    EXPECT_EQ(DateTimeScale::toQDateTime(36526.5), noon);
    EXPECT_EQ(DateTimeScale::toQDateTime(DateTimeScale::Jan1900).date(), QDate(1900, 1, 1));
    EXPECT_DOUBLE_EQ(DateTimeScale::fromQDateTime(QDateTime()), 0.0);
}

TEST(WinErrors, CommonErrnoValues) {
    EXPECT_EQ(winErrorFromErrno(ENOENT), WinError::FileNotFound);
    EXPECT_EQ(winErrorFromErrno(EACCES), WinError::AccessDenied);
    EXPECT_EQ(winErrorFromErrno(ENOSPC), WinError::DiskFull);
    EXPECT_EQ(winErrorFromErrno(EBUSY), WinError::SharingViolation);
}
