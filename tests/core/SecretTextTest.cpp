#include "core/SecretText.h"

#include <gtest/gtest.h>

// A password buffer is overwritten only by its last holder: another copy (a worker deriving the
// key from it) keeps its text, and text in the program's read-only data is never written to.
TEST(SecretTextTest, OnlyABufferOfItsOwnIsOverwritten)
{
    const QString typed = QStringLiteral("s3cret");
    QString own = SecretText::Own(typed);
    EXPECT_NE(own.constData(), typed.constData());
    QString copy = own;
    EXPECT_FALSE(SecretText::Overwrite(own));
    EXPECT_EQ(copy, typed);

    copy = QString();
    const QChar *buffer = own.constData();
    EXPECT_TRUE(SecretText::Overwrite(own));
    EXPECT_EQ(own.constData(), buffer) << "overwritten in place, not detached";
    EXPECT_EQ(own, QString(typed.size(), QChar(0)));

    QString literal = typed;
    SecretText::Wipe(literal);
    EXPECT_TRUE(literal.isNull());
    EXPECT_EQ(typed, QStringLiteral("s3cret"));
    EXPECT_TRUE(SecretText::Own(QString()).isNull());
    EXPECT_FALSE(SecretText::Own(QStringLiteral("")).isNull());
}
