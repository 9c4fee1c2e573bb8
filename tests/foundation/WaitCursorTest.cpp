// The scoped hourglass.
#include "foundation/UWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(WaitCursor, RestoredOnEveryPathNestedOnesStack) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // Each TWaitCursor sets the wait shape when built and restores the earlier cursor when
        // destroyed, so nested ones stack.
        TWaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        try {
            // The throw runs inner's destructor. Outer's cursor must survive that restore, and
            // only leaving outer's scope clears it.
            TWaitCursor inner;
            throw std::runtime_error("failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
