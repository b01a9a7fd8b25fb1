// A program outside the project that uses the installed library.
#include <VerdlesPanel/VerdlesPanel.h>
// A header that moved to another subsystem, by the path it was installed
// under before.
#include <VerdlesPanel/prefs/TrayNotificationData.h>

#include <cstdio>
#include <string>

int main()
{
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    std::string text;
    std::string out;
    if (!xml.initWithXMLString("<command><message>Init</message></command>") ||
        !xml.stringValueForXQuery("//command/message", text) || text != "Init" || !xml.getRootNode(root) ||
        !xml.addChildToNode("xmlData", "a & b", root) || !xml.getXMLString(out) ||
        out.find("<xmlData>a &amp; b</xmlData>") == std::string::npos) {
        std::fprintf(stderr, "consumer: XML round trip failed: %s\n", out.c_str());
        return 1;
    }
    TrayNotificationData note;
    note.title = "Update ready";
    if (note.toXmlString().find("<title>Update ready</title>") == std::string::npos) {
        std::fprintf(stderr, "consumer: notification record failed\n");
        return 1;
    }
    std::printf("consumer: ok\n");
    return 0;
}
