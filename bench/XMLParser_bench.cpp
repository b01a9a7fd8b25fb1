// Reading a user-interface record the way the library does it (parse, then
// one path query per field) through XMLParser, against the same work written
// directly on libxml2 in the same run.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

#include <VerdlesPanel/utils/XMLParser.h>

namespace {

const std::string kRecord = R"(<?xml version="1.0" encoding="UTF-8"?>
<AlertData>
  <showIcon>true</showIcon>
  <iconType>warn</iconType>
  <titleText>Connection lost</titleText>
  <alertText>The panel could not reach the service. Check your network connection and try again.</alertText>
  <isModal>false</isModal>
  <onActionMessage>RetryConnection</onActionMessage>
  <context>retry-context-0123456789</context>
  <okText>Retry</okText>
  <cancelText>Cancel</cancelText>
  <visibilityState>no_network_retryafter</visibilityState>
  <ActionReceiverClientInfo>
    <id>VerdlesPanel_BL</id>
    <version>1.0</version>
    <instanceId>4F1C2A9E-6B0D-4E7A-9C51-2D8B7E3F0A11</instanceId>
  </ActionReceiverClientInfo>
</AlertData>
)";

const std::vector<std::string> kQueries = {
    "//ActionReceiverClientInfo/id", "//ActionReceiverClientInfo/version",
    "//ActionReceiverClientInfo/instanceId", "/AlertData/showIcon", "/AlertData/iconType",
    "/AlertData/visibilityState", "/AlertData/alertText", "/AlertData/isModal",
    "/AlertData/onActionMessage", "/AlertData/context", "/AlertData/okText", "/AlertData/cancelText"};

void BM_RecordRead_XMLParser(benchmark::State& state)
{
    for (auto _ : state) {
        PelixUtils::XMLParser xml;
        xml.initWithXMLString(kRecord);
        std::string value;
        for (const std::string& query : kQueries) {
            xml.stringValueForXQuery(query, value);
            benchmark::DoNotOptimize(value.data());
        }
    }
}
BENCHMARK(BM_RecordRead_XMLParser);

// Baseline: the obvious direct libxml2 code, with the same parse options.
void BM_RecordRead_Libxml2Direct(benchmark::State& state)
{
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                        XML_PARSE_NODICT;
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(kRecord.data(), static_cast<int>(kRecord.size()), nullptr, nullptr, options);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        std::string value;
        for (const std::string& query : kQueries) {
            xmlXPathObjectPtr result =
                xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query.c_str()), context);
            if (result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0) {
                xmlChar* text = xmlXPathCastNodeToString(result->nodesetval->nodeTab[0]);
                value = reinterpret_cast<const char*>(text);
                xmlFree(text);
            }
            xmlXPathFreeObject(result);
            benchmark::DoNotOptimize(value.data());
        }
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_RecordRead_Libxml2Direct);

// The cost of building and serialising a record of the same size.
void BM_RecordWrite_XMLParser(benchmark::State& state)
{
    for (auto _ : state) {
        PelixUtils::XMLParser xml;
        xml.initWithXMLString("<AlertData/>");
        void* root = nullptr;
        xml.getRootNode(root);
        for (const std::string& query : kQueries) {
            xml.addChildToNode(query.substr(query.rfind('/') + 1), "value", root);
        }
        std::string text;
        xml.getXMLString(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RecordWrite_XMLParser);

void BM_RecordWrite_Libxml2Direct(benchmark::State& state)
{
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory("<AlertData/>", 12, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NODICT);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        for (const std::string& query : kQueries) {
            const std::string name = query.substr(query.rfind('/') + 1);
            xmlNewTextChild(root, nullptr, reinterpret_cast<const xmlChar*>(name.c_str()), BAD_CAST "value");
        }
        xmlChar* memory = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
        std::string text(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
        xmlFree(memory);
        xmlFreeDoc(doc);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RecordWrite_Libxml2Direct);

}  // namespace

BENCHMARK_MAIN();
