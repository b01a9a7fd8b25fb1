// A program outside the project that uses the installed library.
#include <VerdlesPanel/VerdlesPanel.h>

#include <cstdio>
#include <string>

int main()
{
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    std::string text;
    std::string out;
    if (!xml.initWithXMLString("<command><message>Init</message></command>") ||
        !xml.stringValueForXQuery("//command/message", text) || text != "Init" ||
        !xml.getRootNode(root) || !xml.addChildToNode("xmlData", "a & b", root) ||
        !xml.getXMLString(out) || out.find("<xmlData>a &amp; b</xmlData>") == std::string::npos) {
        std::fprintf(stderr, "consumer: XML round trip failed: %s\n", out.c_str());
        return 1;
    }
    std::printf("consumer: ok\n");
    return 0;
}
