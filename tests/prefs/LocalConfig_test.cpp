// Loading the local configuration file the preferences service names, and
// the lookups made from it.
#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PrefsTestService.h"

namespace {

using Properties = std::map<std::string, std::string>;
using Namespaces = std::map<std::string, Properties>;

// Most of the tests that need content share this text, so a change here alters both the expected
// maps and the redirection table. It holds repeated names, incomplete entries and content split
// over several parent elements, so that precedence, skipping and merging can be told apart.
const char* const kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<Q4Config>
  <config>
    <namespace name="net">
      <property name="timeout">30</property>
      <property name="timeout">99</property>
      <property name="commented"><!-- a note -->after the note</property>
      <property name="onlyComment"><!-- nothing else --></property>
      <property name="empty"></property>
      <property name="selfClosed"/>
      <setting>no name attribute</setting>
      <property name="nested"><inner a="1">x</inner></property>
      <property name="escaped">a &amp; b</property>
      loose text
    </namespace>
    <namespace><property name="orphan">no namespace name</property></namespace>
    <namespace name="net">
      <property name="timeout">from the second element</property>
      <property name="retries">3</property>
    </namespace>
    <namespace name="childless"/>
    <namespace name="onlyText">text</namespace>
  </config>
  <redirections>
    <hostRedirections>
      <link><from>http://a.example.com</from><to>https://b.example.com</to></link>
      <link><from>http://a.example.com</from><to>https://late.example.com</to></link>
      <link><to>https://no-from.example.com</to></link>
      <link><from>http://no-to.example.com</from></link>
      <link><from></from><to>https://empty-from.example.com</to></link>
      <link><from>http://empty-to.example.com</from><to></to></link>
    </hostRedirections>
    <hostRedirections>
      <link><from>c.example.com:8080</from><to>d.example.com:9090</to></link>
      <link><from>https://svc.example.com/api</from><to>https://new.example.com/v2</to></link>
    </hostRedirections>
    <hostRedirections>
      <link><from>http://<b>e</b>.example.com</from><to>https://f.example.com</to></link>
      <link><from>e.example.com</from><to>g.example.com</to></link>
      <link><from>http://h.example.com:81</from><to>https://i.example.com</to></link>
    </hostRedirections>
  </redirections>
</Q4Config>
)";

// Adds the wrapper under test to the preferences fixture, which supplies the host, the service and
// the temporary files.
class LocalConfigTest : public PrefsTest {
protected:
    // Writes the file, has the service name it, then loads it, in that order, because
    // initLocalConfig asks the service for the path. Repeated calls load into the same wrapper, so
    // entries accumulate.
    bool load(const std::string& fileName, const std::string& content)
    {
        service->nameConfigFile(writeFile(fileName, content));
        return prefs.initLocalConfig();
    }

    // The base class is constructed first, so gateway and info exist when this initializer uses
    // them. A new test gets a new, unloaded wrapper.
    PrefsManagerWrapper prefs{&gateway, info};
};

TEST_F(LocalConfigTest, LoadsNamespacesAndLinksFirstValueWinning)
{
    ASSERT_TRUE(load("config.xml", kConfig));
    const auto asked = host->sentWithCommand("GetLocalConfigXmlPath");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(PayloadChildren(asked[0].xmlData),
              (Children{{"root:q4prefs", ""}, {"appID", "com.verdles.panel.app"}}));

    // "timeout" stays 30 against both 99 and the second "net" element, while "retries" from that
    // element is merged in. Entries without content (onlyComment, empty, selfClosed) are left out,
    // and so is the namespace without a name. An entry without a name is stored under the empty
    // key, and its tag need not be "property". Values keep their markup: "nested" holds the inner
    // element and "escaped" still reads "&amp;". A namespace with no content is absent, but one
    // holding only text gives an empty map.
    const Namespaces expectedNamespaces = {
        {"net",
         {{"timeout", "30"},
          {"commented", "after the note"},
          {"", "no name attribute"},
          {"nested", "<inner a=\"1\">x</inner>"},
          {"escaped", "a &amp; b"},
          {"retries", "3"}}},
        {"onlyText", {}},
    };
    EXPECT_EQ(prefs.namespaceProperties, expectedNamespaces);

    // Every link of every hostRedirections element is read once.
    const Properties expectedLinks = {
        {"http://a.example.com", "https://b.example.com"},
        {"c.example.com:8080", "d.example.com:9090"},
        {"https://svc.example.com/api", "https://new.example.com/v2"},
        {"http://e.example.com", "https://f.example.com"},
        {"e.example.com", "g.example.com"},
        {"http://h.example.com:81", "https://i.example.com"},
    };
    EXPECT_EQ(prefs.hostRedirections, expectedLinks);

    EXPECT_EQ(prefs.getNamespaceProperty("net", "timeout", "5"), "30");
    // The default is used both for a missing property in a known namespace and, in the next line,
    // for an unknown namespace.
    EXPECT_EQ(prefs.getNamespaceProperty("net", "missing", "5"), "5");
    EXPECT_EQ(prefs.getNamespaceProperty("other", "timeout", "5"), "5");
    EXPECT_EQ(prefs.namespaceProperties.count("other"), 0u);  // lookups create nothing
}

TEST_F(LocalConfigTest, ALaterLoadOnlyAddsEntries)
{
    ASSERT_TRUE(load("first.xml", kConfig));
    ASSERT_TRUE(load("second.xml", R"(<Q4Config>
      <config><namespace name="net"><p name="timeout">1</p><p name="proxy">on</p></namespace></config>
      <redirections><hostRedirections>
        <link><from>http://a.example.com</from><to>https://x.example.com</to></link>
        <link><from>k.example.com</from><to>l.example.com</to></link>
      </hostRedirections></redirections></Q4Config>)"));
    // The second file offers 1 for "timeout", but the entry from the first load wins; "proxy" is
    // new and is added to the same namespace.
    EXPECT_EQ(prefs.getNamespaceProperty("net", "timeout", ""), "30");
    EXPECT_EQ(prefs.getNamespaceProperty("net", "proxy", ""), "on");
    // Links follow the same rule as properties: x.example.com is ignored because its "from" text
    // is already known.
    EXPECT_EQ(prefs.hostRedirections.at("http://a.example.com"), "https://b.example.com");
    EXPECT_EQ(prefs.hostRedirections.at("k.example.com"), "l.example.com");
}

TEST_F(LocalConfigTest, FailedLoadsChangeNothing)
{
    ASSERT_TRUE(load("config.xml", kConfig));
    // Full copies, compared after each failure, so even a partly applied load would show.
    const Namespaces namespacesBefore = prefs.namespaceProperties;
    const Properties linksBefore = prefs.hostRedirections;
    // A valid file with a namespace that kConfig lacks. It is only named in unusable replies, so a
    // reply accepted by mistake would add "new" to the map.
    const std::string other = writeFile("other.xml", R"(<Q4Config><config><namespace name="new">
        <p name="k">v</p></namespace></config></Q4Config>)");
    const std::string emptyFile = writeFile("empty.xml", "");
    const std::string noElement = writeFile("text.xml", "just text, no markup");

    struct Case {
        const char* name;
        Reply reply;
    };
    // The first group fails on the service's answer: the path must stand in an output element of a
    // well-formed reply, and a bare path is not enough. The rest name a path properly but point to
    // something that cannot be loaded: a missing file, an empty one, one without markup, or a
    // directory.
    const std::vector<Case> cases = {
        {"no reply", Reply::None()},
        {"empty reply", Reply::Text("")},
        {"reply not XML", Reply::Text(other)},
        {"unclosed reply", Reply::Text("<reply><output>" + other)},
        {"no output element", Reply::Text("<reply><path>" + other + "</path></reply>")},
        {"empty output", Reply::Text("<reply><output></output></reply>")},
        {"missing file",
         Reply::Text("<reply><output>" + (directory / "absent.xml").string() + "</output></reply>")},
        {"empty file", Reply::Text("<reply><output>" + emptyFile + "</output></reply>")},
        {"file without markup", Reply::Text("<reply><output>" + noElement + "</output></reply>")},
        {"directory", Reply::Text("<reply><output>" + directory.string() + "</output></reply>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly instead of through load, which would have the service name a file it had
        // just written.
        service->configPathReply = c.reply;
        EXPECT_FALSE(prefs.initLocalConfig());
        EXPECT_EQ(prefs.namespaceProperties, namespacesBefore);
        EXPECT_EQ(prefs.hostRedirections, linksBefore);
    }
}

TEST_F(LocalConfigTest, AFileWithNothingToReadLoadsAndAddsNothing)
{
    // True means that the file could be read and parsed, not that it contained any entries.
    EXPECT_TRUE(load("bare.xml", "<Q4Config><other/></Q4Config>"));
    // Namespaces count only inside Q4Config; the same element under another root is ignored.
    EXPECT_TRUE(
        load("foreign.xml", "<settings><namespace name=\"n\"><p name=\"k\">v</p></namespace></settings>"));
    EXPECT_TRUE(prefs.namespaceProperties.empty());
    EXPECT_TRUE(prefs.hostRedirections.empty());
}

TEST_F(LocalConfigTest, FileLoadingIsLenientAndFindsTheConfigurationAtAnyDepth)
{
    // The outer element is never closed. The configuration file is still accepted, while an
    // unclosed reply from the service is refused in FailedLoadsChangeNothing.
    EXPECT_TRUE(load("wrapped.xml", R"(<outer><Q4Config><config>
        <namespace name="n"><p name="k">v</p></namespace></config></Q4Config>)"));
    EXPECT_EQ(prefs.getNamespaceProperty("n", "k", "default"), "v");
}

TEST_F(LocalConfigTest, NeverLoadsExternalEntities)
{
    // The file must really exist with a recognizable content, or a loader that followed the entity
    // would have nothing to reveal.
    const std::string secret = writeFile("secret.txt", "SECRET-CONTENT");
    ASSERT_TRUE(load("entities.xml", "<?xml version=\"1.0\"?>\n"
                                     "<!DOCTYPE Q4Config [<!ENTITY ext SYSTEM \"file://" +
                                         secret +
                                         "\">]>\n"
                                         "<Q4Config><config><namespace name=\"n\">"
                                         "<p name=\"k\">&ext;</p><p name=\"after\">kept</p>"
                                         "</namespace></config><redirections><hostRedirections>"
                                         "<link><from>a.example.com</from><to>&ext;</to></link>"
                                         "</hostRedirections></redirections></Q4Config>"));
    // Only the absence of the file's content is required; what the property holds instead is left
    // open.
    EXPECT_EQ(prefs.getNamespaceProperty("n", "k", "").find("SECRET"), std::string::npos);
    // The unresolved reference must not end the reading of the namespace: the sibling after it is
    // still stored.
    EXPECT_EQ(prefs.getNamespaceProperty("n", "after", ""), "kept");
    for (const auto& link : prefs.hostRedirections) {
        EXPECT_EQ(link.second.find("SECRET"), std::string::npos);
    }
}

TEST_F(LocalConfigTest, BeforeAnyLoadLookupsGiveDefaultsAndUrlsUnchanged)
{
    EXPECT_EQ(prefs.getNamespaceProperty("net", "timeout", "5"), "5");
    // A null default is allowed and gives an empty string.
    EXPECT_EQ(prefs.getNamespaceProperty("net", "timeout", nullptr), "");
    EXPECT_EQ(prefs.getRedirectionUrl("http://a.example.com/x"), "http://a.example.com/x");
    EXPECT_EQ(prefs.getRedirectionUrl(""), "");
    // Lookups work on what is in memory and never start a load, so the service is not asked.
    EXPECT_TRUE(host->sent().empty());
}

// Both functions are static and need neither a wrapper nor a host, so no fixture is used.
TEST(UrlParts, ProtocolAndHostWithPort)
{
    struct Case {
        const char* url;
        const char* protocol;
        const char* host;
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"https://h.example.com:8443/p/q?x=1", "https://", "h.example.com:8443"},
        {"h.example.com:8080/path", "http://", "h.example.com:8080"},
        {"http://user:pw@h.example.com?x=1", "http://", "user:pw@h.example.com?x=1"},
        {"noscheme", "http://", "noscheme"},
        {"a://b://c/d", "a://", "b:"},
        {"/only/path", "http://", ""},
        {"file:///etc/hosts", "file://", ""},
        {"://", "://", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PrefsManagerWrapper::getProtocolFromURL(c.url), c.protocol);
        EXPECT_EQ(PrefsManagerWrapper::getHostNameWithPortFromURL(c.url), c.host);
    }
}

// The rules are tried from the most specific to the least: the whole URL before "?", then the
// scheme with the authority, then the authority alone. A URL to which none applies comes back
// unchanged.
TEST_F(LocalConfigTest, RedirectionRules)
{
    ASSERT_TRUE(load("config.xml", kConfig));
    struct Case {
        const char* url;
        const char* redirected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        // The part before "?" is a "from" text: its "to", then the query.
        {"https://svc.example.com/api?x=1&y=2", "https://new.example.com/v2?x=1&y=2"},
        {"https://svc.example.com/api", "https://new.example.com/v2"},
        {"https://svc.example.com/api?", "https://new.example.com/v2?"},
        {"http://a.example.com?q", "https://b.example.com?q"},
        // No normalisation: a longer path or a trailing "/" is another base.
        {"https://svc.example.com/api/", "https://svc.example.com/api/"},
        {"https://svc.example.com/api/more", "https://svc.example.com/api/more"},
        // The scheme and authority prefix: every occurrence replaced.
        {"http://a.example.com/path?q=1", "https://b.example.com/path?q=1"},
        {"http://a.example.com/r?u=http://a.example.com/x",
         "https://b.example.com/r?u=https://b.example.com/x"},
        {"http://e.example.com/p", "https://f.example.com/p"},
        // Case-sensitive; another scheme is another prefix.
        {"HTTP://a.example.com/p", "HTTP://a.example.com/p"},
        {"https://a.example.com/p", "https://a.example.com/p"},
        {"http://A.example.com/p", "http://A.example.com/p"},
        // The authority alone, whatever the scheme.
        {"https://c.example.com:8080/p", "https://d.example.com:9090/p"},
        {"ftp://c.example.com:8080", "ftp://d.example.com:9090"},
        {"c.example.com:8080/p", "d.example.com:9090/p"},
        {"https://c.example.com:80800/p", "https://c.example.com:80800/p"},
        {"https://c.example.com/p", "https://c.example.com/p"},
        {"https://e.example.com/p", "https://g.example.com/p"},
        // Without a scheme only the authority is looked up.
        {"e.example.com/p", "g.example.com/p"},
        {"h.example.com:81/x", "h.example.com:81/x"},
        {"http://h.example.com:81/x", "https://i.example.com/x"},
        // Nothing applies.
        {"https://unknown.example.com/p?x", "https://unknown.example.com/p?x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The same wrapper serves all cases, since a lookup leaves the loaded links as they are.
        EXPECT_EQ(prefs.getRedirectionUrl(c.url), c.redirected);
    }
}

}  // namespace
