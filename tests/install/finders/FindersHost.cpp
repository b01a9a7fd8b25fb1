// A host program that uses the panel library beside libxml2, zlib and
// boost.regex of its own.
#include <libxml/parser.h>
#include <zlib.h>

#include <boost/regex.hpp>

#include <cstdio>
#include <string>

#include <VerdlesPanel/utils/XMLParser.h>

int main()
{
    const char xml[] = "<a>1</a>";
    xmlDocPtr doc = xmlReadMemory(xml, sizeof xml - 1, nullptr, nullptr, XML_PARSE_NONET);
    PelixUtils::XMLParser parser;
    std::string text;
    const bool ok = doc != nullptr && parser.initWithXMLString(xml) &&
                    parser.stringValueForXQuery("/a", text) && text == "1" && zlibVersion() != nullptr &&
                    boost::regex_match(text, boost::regex("[0-9]"));
    xmlFreeDoc(doc);
    std::printf("finders host: %s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
