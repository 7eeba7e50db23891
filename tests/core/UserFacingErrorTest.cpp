/*
 * Checks that the reason shown for a failed statement is the message given with it, without the
 * SQL, and that any other standard exception is told by its what() text.
 */
#include "core/UserFacingError.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/LocalizedExceptions.h"

// A refused write tells its reason, never the statement that failed.
TEST(UserFacingError, GivesTheReasonWithoutTheSqlText)
{
    const LocalizedException refused = LocalizedExceptions::Database::SqlExecutionFailed(
        QStringLiteral("INSERT INTO Transactions (Date) VALUES (?)"),
        QStringLiteral("Invalid year for Record date"));
    EXPECT_EQ(UserFacingError::ReasonOf(refused), QStringLiteral("Invalid year for Record date"));
    EXPECT_EQ(UserFacingError::ReasonOf(std::runtime_error("disk full")), QStringLiteral("disk full"));
}
