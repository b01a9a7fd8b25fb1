// An applet on the kit that parses with libxml2 itself.
#include <libxml/parser.h>

#include <VerdlesPanel/framework/ProcessMessageManager.h>

ProcessMessageManager* GetMessageManager()
{
    static ProcessMessageManager manager;
    return &manager;
}

extern "C" int FindersAppletParses()
{
    xmlDocPtr doc = xmlReadMemory("<a/>", 4, nullptr, nullptr, XML_PARSE_NONET);
    const int parsed = doc != nullptr;
    xmlFreeDoc(doc);
    return parsed;
}
