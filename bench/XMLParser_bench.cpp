// XMLParser against what a careful user writes directly on libxml2: parse
// with xmlReadMemory and the default dictionary, queries compiled once, a
// new XPath context per document, xmlDocDumpFormatMemoryEnc; pugixml as an
// outside reference.
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AlertWithListSample.h"
#include "BenchSupport.h"
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

// Times two kinds of work on a generated alert record: the whole trip from text to values to text,
// and queries on a document that is already loaded. The first comes from the three Document
// functions, each of which returns an iteration that parses anew; documentCase combines them and
// has checkSidesAgree compare their results before the baseline is timed. The second comes from
// queriesCase, whose setups load the document and prepare the queries, leaving evaluation to be
// measured. Both kinds draw on the same field queries.
constexpr int kBaselineOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

// --- one document: parse + the record's 16 field queries + pretty dump -------

// Each side can note what it read and wrote into a transcript (the values,
// then the text), so that the setup checks the sides agree before timing.
void note(std::string* transcript, const std::string& text)
{
    // Timed iterations pass null and pay for one test. The newline after each text keeps "ab", "c"
    // apart from "a", "bc" when transcripts are compared.
    if (transcript != nullptr) {
        *transcript += text;
        *transcript += '\n';
    }
}

bench::Iteration oursDocument(const std::string& text, std::string* transcript = nullptr)
{
    // The text is captured by value and outlives the setup, while transcript is a borrowed pointer
    // whose string must live as long as the iteration is called. The parser is made inside, so
    // construction and parsing are timed too.
    return [text, transcript] {
        PelixUtils::XMLParser xml;
        xml.initWithXMLString(text);
        std::string value;
        for (const char* query : bench::kFieldQueries) {
            xml.stringValueForXQuery(query, value);
            bench::Consume(value.data());
            note(transcript, value);
        }
        std::string out;
        xml.getXMLString(out);
        bench::Consume(out.data());
        note(transcript, out);
    };
}

// Compiled once for the whole run, as a careful user keeps them.
struct CompiledQueries {
    std::vector<xmlXPathCompExprPtr> compiled;
    explicit CompiledQueries(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts) {
            compiled.push_back(xmlXPathCompile(reinterpret_cast<const xmlChar*>(text.c_str())));
        }
    }
    // Owns the compiled expressions. A copied object would free them a second time, so the
    // iterations share one through a shared_ptr.
    ~CompiledQueries()
    {
        for (xmlXPathCompExprPtr query : compiled) {
            xmlXPathFreeCompExpr(query);
        }
    }
};

std::vector<std::string> fieldQueries()
{
    return std::vector<std::string>(std::begin(bench::kFieldQueries), std::end(bench::kFieldQueries));
}

// Reads the first node of the result into value. When nothing matches it returns false and leaves
// value as it was, so the text of an earlier query may still be there; the callers here pass the
// same string again and again to reuse its capacity.
bool libxml2StringValue(xmlXPathCompExprPtr query, xmlXPathContextPtr context, std::string& value)
{
    xmlXPathObjectPtr result = xmlXPathCompiledEval(query, context);
    bool found = false;
    if (result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0) {
        xmlChar* text = xmlXPathCastNodeToString(result->nodesetval->nodeTab[0]);
        value = reinterpret_cast<const char*>(text);
        xmlFree(text);
        found = true;
    }
    xmlXPathFreeObject(result);
    return found;
}

bench::Iteration libxml2Document(const std::string& text, std::string* transcript = nullptr)
{
    auto queries = std::make_shared<CompiledQueries>(fieldQueries());
    return [text, queries, transcript] {
        xmlDocPtr doc =
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kBaselineOptions);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        std::string value;
        for (xmlXPathCompExprPtr query : queries->compiled) {
            libxml2StringValue(query, context, value);
            bench::Consume(value.data());
            note(transcript, value);
        }
        // The context refers to the document, so it goes first; the document itself is still
        // needed for the dump.
        xmlXPathFreeContext(context);
        xmlChar* memory = nullptr;
        int size = 0;
        // Format 1 asks for indentation, which libxml2 leaves out around text nodes. That is why
        // kBaselineOptions drops blank nodes while parsing.
        xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
        std::string out(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
        xmlFree(memory);
        xmlFreeDoc(doc);
        bench::Consume(out.data());
        note(transcript, out);
    };
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    // pugixml may deliver the output in several chunks, so each call appends.
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The values only: pugixml writes its own declaration and layout.
bench::Iteration pugixmlDocument(const std::string& text, std::string* transcript = nullptr)
{
    // xpath_query objects cannot be copied, but std::function needs a copyable callable, so the
    // iteration holds them through a shared_ptr. They are compiled here, outside the timed part.
    auto queries = std::make_shared<std::vector<pugi::xpath_query>>();
    for (const char* query : bench::kFieldQueries) {
        queries->emplace_back(query);
    }
    return [text, queries, transcript] {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        std::string value;
        for (const pugi::xpath_query& query : *queries) {
            // child_value() gives the node's first text child, not the joined text of the whole
            // subtree that libxml2 returns, so the two agree for fields that hold plain text. A
            // query without a match gives an empty string.
            value = query.evaluate_node(doc).node().child_value();
            bench::Consume(value.data());
            note(transcript, value);
        }
        StringWriter writer;
        doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
        bench::Consume(writer.out.data());
    };
}

/* Aborts unless ours reads and writes what libxml2 does and reads what
   pugixml does. */
void checkSidesAgree(const char* name, const std::string& text)
{
    std::string ours;
    std::string libxml2;
    std::string pugixml;
    oursDocument(text, &ours)();
    libxml2Document(text, &libxml2)();
    pugixmlDocument(text, &pugixml)();
    // Ours and libxml2 must match to the byte, values and dump alike. The pugixml transcript holds
    // values alone, so it has to be a prefix of ours; a longer one fails as well.
    if (ours != libxml2 || ours.compare(0, pugixml.size(), pugixml) != 0) {
        std::fprintf(stderr, "%s: the sides read or write different texts\n", name);
        std::abort();
    }
}

// One goal limits both time and instructions against libxml2, and referenceGoal limits time
// against pugixml. name is captured as a pointer, so it has to be a string literal or live as
// long.
bench::Case documentCase(const char* name, const char* size, std::size_t bytes, double goal,
                         double referenceGoal, int batch)
{
    bench::Case c{name, std::string(size) + " record: parse + 16 field queries + pretty dump",
                  bench::Goal{goal, goal, -1, referenceGoal},
                  [bytes] { return oursDocument(bench::SampleAlertTextOfSize(bytes)); },
                  [name, bytes] {
                      checkSidesAgree(name, bench::SampleAlertTextOfSize(bytes));
                      return libxml2Document(bench::SampleAlertTextOfSize(bytes));
                  }};
    c.reference = [bytes] { return pugixmlDocument(bench::SampleAlertTextOfSize(bytes)); };
    c.referenceName = "pugixml";
    c.batch = batch;
    return c;
}

// At 0.55, ours may take at most 55 percent of the baseline's time and instructions, and at most
// twice pugixml's time. Batches shrink as documents grow, so callgrind sees about as much text
// each time: 200 * 2.4 KB, 50 * 10 KB and 5 * 100 KB are each close to 500 KB.
const bench::Registration kRecord(documentCase("record_2.4KB", "2.4 KB", 2399, 0.55, 2.0, 200));
// Goals of 0 switch the time, instruction and reference limits off, so this size is measured
// without being judged.
const bench::Registration kDocument10(documentCase("document_10KB", "10 KB", std::size_t{10} * 1024, 0, 0,
                                                   50));
const bench::Registration kDocument100(documentCase("document_100KB", "100 KB", std::size_t{100} * 1024, 1.02,
                                                    2.0, 5));
const bench::Registration kDocument1000(documentCase("document_1MB", "1 MB", std::size_t{1024} * 1024, 1.02,
                                                     2.0, 1));

// --- queries on a warm parser ------------------------------------------------

const std::string& queryDocument()
{
    return bench::SampleAlertTextOfSize(2399);
}

// The record's field queries, then queries into its list entries, repeated
// as needed.
std::vector<std::string> queryTexts(int count)
{
    std::vector<std::string> all = fieldQueries();
    const char* const entryFields[] = {"heading",  "subHeading", "linkText",
                                       "iconType", "context",    "onActionMessage"};
    // XPath positions start at 1, hence entries 1 to 5. With six fields each they add 30 queries
    // to the 16 field queries.
    for (int entry = 1; entry <= 5; ++entry) {
        for (const char* field : entryFields) {
            all.push_back("/AlertWithList/messages/message[" + std::to_string(entry) + "]/" + field);
        }
    }
    std::vector<std::string> chosen;
    chosen.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Up to 46 the queries are distinct. For 64, indices 46 to 63 wrap round to the first 18
        // again.
        chosen.push_back(all[static_cast<std::size_t>(i) % all.size()]);
    }
    return chosen;
}

bench::Case queriesCase(const char* name, int count)
{
    const std::vector<std::string> texts = queryTexts(count);
    // The third 0 is a real limit, unlike the two before it: no heap allocation per query is
    // allowed for ours. Setting units to count makes the allocation figure one per query.
    bench::Case c{name, std::to_string(count) + " queries on a loaded 2.4 KB record (string value of each)",
                  bench::Goal{0, 0, 0},
                  [texts] {
                      auto xml = std::make_shared<PelixUtils::XMLParser>();
                      xml->initWithXMLString(queryDocument());
                      // Kept across iterations, so its buffer need not be allocated again once it
                      // has grown to the longest value.
                      auto value = std::make_shared<std::string>();
                      return bench::Iteration([xml, texts, value] {
                          for (const std::string& query : texts) {
                              xml->stringValueForXQuery(query, *value);
                              bench::Consume(value->data());
                          }
                      });
                  },
                  [texts] {
                      auto queries = std::make_shared<CompiledQueries>(texts);
                      const std::string& text = queryDocument();
                      xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                                    nullptr, kBaselineOptions);
                      std::shared_ptr<xmlDoc> owned(doc, xmlFreeDoc);
                      std::shared_ptr<xmlXPathContext> context(xmlXPathNewContext(doc), xmlXPathFreeContext);
                      auto value = std::make_shared<std::string>();
                      // owned is not used in the body; capturing it keeps the document alive for
                      // as long as the context refers to it.
                      return bench::Iteration([owned, context, queries, value] {
                          for (xmlXPathCompExprPtr query : queries->compiled) {
                              libxml2StringValue(query, context.get(), *value);
                              bench::Consume(value->data());
                          }
                      });
                  }};
    c.reference = [texts] {
        auto doc = std::make_shared<pugi::xml_document>();
        doc->load_buffer(queryDocument().data(), queryDocument().size());
        auto queries = std::make_shared<std::vector<pugi::xpath_query>>();
        for (const std::string& text : texts) {
            queries->emplace_back(text.c_str());
        }
        auto value = std::make_shared<std::string>();
        return bench::Iteration([doc, queries, value] {
            for (const pugi::xpath_query& query : *queries) {
                *value = query.evaluate_node(*doc).node().child_value();
                bench::Consume(value->data());
            }
        });
    };
    c.referenceName = "pugixml";
    c.units = count;
    c.batch = 200;
    return c;
}

// A count of 1 runs the first field query alone, and 16 runs exactly the record's field queries.
const bench::Registration kQueries1(queriesCase("queries_1", 1));
const bench::Registration kQueries16(queriesCase("queries_16", 16));
const bench::Registration kQueries64(queriesCase("queries_64", 64));

}  // namespace
