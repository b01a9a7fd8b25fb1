// The panel's two requests to the localization applet and how their
// answers become the title and the locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"

namespace {

using namespace PanelTestSupport;

using LocalizationTest = PanelTest;

// Checks the command and the addressing shared by both requests. The payload is left to the
// callers, because the two documents differ in their path and in the key.
void ExpectLocalizationRequest(const Sent& sent, const char* command)
{
    EXPECT_EQ(sent.message, command);
    EXPECT_EQ(sent.targetType, "Applet");
    EXPECT_EQ(sent.targetID, "LocManager_CoreExt");
    EXPECT_EQ(sent.targetVersion, "1.0");
    EXPECT_EQ(sent.targetInstanceID, "");
    EXPECT_FALSE(sent.isAsync);
    // Sent straight through the gateway: no source is filled in.
    EXPECT_EQ(sent.sourceID, "");
    EXPECT_EQ(sent.sourceVersion, "");
    EXPECT_EQ(sent.sourceInstanceID, "");
}

TEST_F(LocalizationTest, TitleRequestNamesThePanelTheDictionaryAndTheKey)
{
    // Calls initialize directly: Start would clear the records afterwards, and the title request
    // sent during initialization would be gone.
    ASSERT_EQ(host->initialize(kArguments), 1);
    const std::vector<Sent> requests = host->sentWithCommand("LocalizeData");
    ASSERT_EQ(requests.size(), 1u);
    ExpectLocalizationRequest(requests[0], "LocalizeData");
    // The command-line arguments say version 3.0; the request always names 1.0.
    EXPECT_EQ(childrenOf(requests[0].xmlData, "/localize"),
              (std::vector<std::string>{"appletID=VerdlesPanel_BL", "appletVersion=1.0",
                                        "path=/apps/Panel/resource/Dictionary",
                                        "localizeData=$$$/QLMC/VerdlePanel/Title=Verdles"}));
    // The list above shows only the text found under localizeData; this second look shows that the
    // text sits in a nested data element.
    EXPECT_EQ(childrenOf(requests[0].xmlData, "/localize/localizeData"),
              (std::vector<std::string>{"data=$$$/QLMC/VerdlePanel/Title=Verdles"}));
    // The title comes from the fixture's reply, not from the text after "=" in the requested key.
    EXPECT_EQ(Panel().tabDisplayName, "Verdles Title");
}

TEST_F(LocalizationTest, TitleIsUndefinedWithoutAUsableAnswer)
{
    // The last case is the one usable answer: localizedData is found below another root element,
    // and "&amp;" is decoded to "&".
    const std::vector<std::pair<Reply, std::string>> cases = {
        {Reply::None(), "Undefined"},
        {Reply::Text(""), "Undefined"},
        {Reply::Text("<undefined/>"), "Undefined"},
        {Reply::Text("not xml"), "Undefined"},
        {Reply::Text("<localizedData><other>x</other></localizedData>"), "Undefined"},
        {Reply::Text("<localizedData><data></data></localizedData>"), "Undefined"},
        {Reply::Text("<reply><localizedData><data>Titel &amp; mehr</data></localizedData></reply>"),
         "Titel & mehr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.text);
        // The fixture's route reads titleReply when the request arrives, so setting it before
        // Start is enough and no new route is needed.
        titleReply = c.first;
        Start();
        EXPECT_EQ(Panel().tabDisplayName, c.second);
        // The route ignores the key, so a direct lookup must give the same text or the same
        // fallback as the title did.
        EXPECT_EQ(Panel().getLocalizedData("other key"), c.second);
    }
}

TEST_F(LocalizationTest, TitleIsUndefinedWithoutASendCallback)
{
    host->setSendCallbackEnabled(false);
    // Initialization still reports 1 when nothing can be sent; only the title and the children are
    // missing.
    ASSERT_EQ(host->initialize(kArguments), 1);
    EXPECT_EQ(Panel().tabDisplayName, "Undefined");
    EXPECT_TRUE(Panel().childPanels.empty());
}

TEST_F(LocalizationTest, LocaleRequestUsesTheParentDictionary)
{
    Start();
    host->route("Applet", "LocManager_CoreExt", "GetLocaleForApplet", Reply::Text("fr_FR"));
    // A starting value that is neither an answer nor the fallback shows that the call really
    // writes its argument.
    std::string locale = "unchanged";
    Panel().getLocaleForApplet(locale);
    EXPECT_EQ(locale, "fr_FR");
    ASSERT_EQ(host->sent().size(), 1u);
    ExpectLocalizationRequest(host->sent()[0], "GetLocaleForApplet");
    // The title request used /apps/Panel/resource/Dictionary, built on appletDIR; here the last
    // folder, Panel, is dropped before the dictionary path is added.
    EXPECT_EQ(childrenOf(host->sent()[0].xmlData, "/localize"),
              (std::vector<std::string>{"appletID=VerdlesPanel_BL", "appletVersion=1.0",
                                        "path=/apps/resource/Dictionary"}));
}

TEST_F(LocalizationTest, LocaleFallsBackToEnUs)
{
    Start();
    // A missing reply and an empty one are separate cases, and both must overwrite the caller's
    // string.
    for (const Reply& answer : {Reply::None(), Reply::Text("")}) {
        host->route("Applet", "LocManager_CoreExt", "GetLocaleForApplet", answer);
        std::string locale = "unchanged";
        Panel().getLocaleForApplet(locale);
        EXPECT_EQ(locale, "en_US");
    }
}

}  // namespace
