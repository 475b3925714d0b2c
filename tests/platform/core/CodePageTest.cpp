/*
 * Tests conversion between Qt strings and the single-byte Windows-1251 and CP866 pages: a full
 * round trip of every byte, some known letters, and characters a page cannot hold.
 */
#include "platform/core/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, Cp1251RoundTripOfEveryByte)
{
    QByteArray all;
    // Each value 0 to 255 appears once, so the round trip covers the whole page, control bytes
    // included.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(codepage::toCp1251(codepage::fromCp1251(all)), all);
    EXPECT_EQ(codepage::toCp866(codepage::fromCp866(all)), all);
}

TEST(CodePage, KnownLettersAndMissingCharacters)
{
    EXPECT_EQ(codepage::toCp1251(u"АяЁё№«»—"), QByteArray("\xC0\xFF\xA8\xB8\xB9\xAB\xBB\x97"));
    EXPECT_EQ(codepage::fromCp1251("\xC0\xFF"), QString::fromUtf8("Ая"));
    EXPECT_EQ(codepage::toCp866(u"АяЁ"), QByteArray("\x80\xEF\xF0"));
    // A character the page lacks is written as "?".
    EXPECT_EQ(codepage::toCp1251(u"€中"), QByteArray("\x88?"));
    EXPECT_EQ(codepage::toCp866(u"«»—"), QByteArray("???"));
}
