/*
 * Checks how payloads and log lines are prepared for display: secrets become ***, XML is laid out
 * in a compact and a pretty form, and long text is cut. The constructor's flag decides for the
 * whole formatter whether secrets are shown. format() handles a complete payload, maskLine() a
 * line of prose that may quote XML or name=value pairs, and Shorten() needs no formatter object.
 */
#include <gtest/gtest.h>

#include "tools/verdles-host/output/PayloadFormatter.h"

namespace {

using VerdlesHost::PayloadFormatter;
using VerdlesHost::PayloadText;

struct MaskCase {
    const char* input;
    const char* full;  // what every output shows
};

TEST(PayloadFormatter, MasksSecretElementsAndAttributesInAnyLetterCase)
{
    // Names match by a contained word: TokenList is masked as a whole because its name contains
    // "token", so its two inner elements vanish behind one ***. Attributes follow the same rule,
    // and a namespace prefix does not hide the name.
    const MaskCase cases[] = {
        {"<p><proxyPassword>pw</proxyPassword><user>u</user></p>",
         "<p><proxyPassword>***</proxyPassword><user>u</user></p>"},
        {"<proxy-preferences><proxy-user>u</proxy-user><proxy-password>pw</proxy-password></"
         "proxy-preferences>",
         "<proxy-preferences><proxy-user>u</proxy-user><proxy-password>***</proxy-password></"
         "proxy-preferences>"},
        {"<a ACCESS_TOKEN=\"t\" id=\"1\"/>", "<a ACCESS_TOKEN=\"***\" id=\"1\"/>"},
        {"<a><ClientSECRET>s</ClientSECRET><TokenList><token>1</token><token>2</token></TokenList></a>",
         "<a><ClientSECRET>***</ClientSECRET><TokenList>***</TokenList></a>"},
        {"<a xmlns:x=\"urn:x\"><x:password>pw</x:password></a>",
         "<a xmlns:x=\"urn:x\"><x:password>***</x:password></a>"},
        // A secret name as text is no secret; nothing changes, not even layout.
        {"<a>\n  <note>password</note>\n</a>", "<a>\n  <note>password</note>\n</a>"},
        {"<container/>", "<container/>"},
        // Not XML but naming a secret: nothing of it is safe to show.
        {"user=alice&password=pw", "***"},
        {"just text", "just text"},
    };
    const PayloadFormatter formatter(false);
    for (const MaskCase& item : cases) {
        EXPECT_EQ(formatter.format(item.input).full, item.full) << item.input;
    }
    // Thousands of secrets in one reply: each masked, in one walk.
    std::string many = "<r>";
    // Built in step with the input, so a single token left unmasked, dropped or masked twice makes
    // the final comparison fail.
    std::string manyMasked = "<r>";
    for (int at = 0; at < 4000; ++at) {
        many += "<token>t" + std::to_string(at) + "</token>";
        manyMasked += "<token>***</token>";
    }
    EXPECT_EQ(formatter.format(many + "</r>").full, manyMasked + "</r>");
}

TEST(PayloadFormatter, ShowSecretsLeavesEverything)
{
    const PayloadFormatter formatter(true);
    EXPECT_EQ(formatter.format("<p><password>pw</password></p>").full, "<p><password>pw</password></p>");
    EXPECT_EQ(formatter.format("password=pw").full, "password=pw");
    EXPECT_EQ(formatter.maskLine("token=abc"), "token=abc");
}

TEST(PayloadFormatter, CompactIsOneLineAndPrettyIsIndentedWithoutDeclaration)
{
    // The input carries a declaration, line breaks and indentation, none of which may reach the
    // compact form.
    const PayloadText text = PayloadFormatter(false).format(
        "<?xml version=\"1.0\"?>\n<root>\n  <a>1</a>\n  <b><accessToken>t</accessToken></b>\n</root>\n");
    EXPECT_TRUE(text.isXml);
    EXPECT_EQ(text.compact, "<root><a>1</a><b><accessToken>***</accessToken></b></root>");
    EXPECT_EQ(text.pretty.find("<?xml"), std::string::npos);
    EXPECT_NE(text.pretty.find("\n  <a>1</a>"), std::string::npos) << text.pretty;
    EXPECT_NE(text.pretty.find("***"), std::string::npos);
    // The secret's value is the single letter t, which also occurs in tag names, so the search
    // includes the brackets around it.
    EXPECT_EQ(text.pretty.find(">t<"), std::string::npos);
}

TEST(PayloadFormatter, MaskLineHidesQuotedXmlAndNameValuePairs)
{
    // For pairs in plain text, an unquoted value ends at the comma, so the user after it stays
    // readable. A quoted value is replaced up to its closing quote, blanks included, and comes
    // back in double quotes: SECRET='x y' gives SECRET="***".
    const MaskCase cases[] = {
        {"Initialize called: <args><authToken>t1</authToken><id>7</id></args>",
         "Initialize called: <args><authToken>***</authToken><id>7</id></args>"},
        {"got <login proxy-password=\"pw\" user='u'/>", "got <login proxy-password=\"***\" user='u'/>"},
        {"password: hunter2, user: alice", "password: ***, user: alice"},
        {"SECRET='x y' rest", "SECRET=\"***\" rest"},
        // A command name that merely contains a word is no secret.
        {"Sending 'UpdateAccessToken' to child panels", "Sending 'UpdateAccessToken' to child panels"},
    };
    const PayloadFormatter formatter(false);
    for (const MaskCase& item : cases) {
        EXPECT_EQ(formatter.maskLine(item.input), item.full) << item.input;
    }
}

TEST(PayloadFormatter, ShortenNeverSplitsACharacter)
{
    // The limit counts bytes, and text of exactly that length stays whole. The dots come on top of
    // it: cut at 3, "abcdef" gives a result of 6 bytes.
    EXPECT_EQ(PayloadFormatter::Shorten("abcdef", 6), "abcdef");
    EXPECT_EQ(PayloadFormatter::Shorten("abcdef", 3), "abc...");
    // "é" is two bytes; a cut inside it backs up before it.
    EXPECT_EQ(PayloadFormatter::Shorten("ab\xC3\xA9z", 3), "ab...");
}

}  // namespace
