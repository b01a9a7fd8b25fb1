// Reading and writing the alert-with-list record through its class, against
// the same fields read and written directly on libxml2 by a careful user
// (xmlReadMemory with the default dictionary, queries compiled once, a new
// XPath context per document, xmlNewTextChild, xmlDocDumpFormatMemoryEnc).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AlertWithListSample.h"
#include "BenchSupport.h"

namespace {

// libxml2 takes text as xmlChar, an unsigned char holding UTF-8, so a cast is enough. Nothing is
// copied: the result is valid only as long as the text passed in.
const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// --- reading -------------------------------------------------------------------

struct ReadQueries {
    // fields[i] is compiled from bench::kFieldQueries[i], and libxml2Read picks the queries by
    // that same index, so the table and the reader must change together.
    xmlXPathCompExprPtr fields[16];
    xmlXPathCompExprPtr entries;
    ReadQueries()
    {
        for (int i = 0; i < 16; ++i) {
            fields[i] = xmlXPathCompile(x(bench::kFieldQueries[i]));
        }
        entries = xmlXPathCompile(x("/AlertWithList/messages/message"));
    }
    // The compiled expressions are owned here as raw pointers, so share the object instead of
    // copying it: a copy would free them a second time. readCase holds one in a shared_ptr.
    ~ReadQueries()
    {
        for (xmlXPathCompExprPtr query : fields) {
            xmlXPathFreeCompExpr(query);
        }
        xmlXPathFreeCompExpr(entries);
    }
};

// Stores the text of the first node in the query's result. When nothing matches, field is left
// untouched, so a missing element keeps the value the record started with.
void readText(xmlXPathCompExprPtr query, xmlXPathContextPtr context, std::string& field)
{
    xmlXPathObjectPtr result = xmlXPathCompiledEval(query, context);
    if (result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0) {
        // The cast returns a string allocated by libxml2; it is copied into field and then has to
        // go back through xmlFree.
        xmlChar* text = xmlXPathCastNodeToString(result->nodesetval->nodeTab[0]);
        field = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    xmlXPathFreeObject(result);
}

// For fields that need converting before they are stored: a missing element gives an empty string.
std::string textOf(xmlXPathCompExprPtr query, xmlXPathContextPtr context)
{
    std::string value;
    readText(query, context, value);
    return value;
}

// Takes the child's text unless an earlier child of the same name was already taken. The flag is
// needed because an empty field proves nothing: with <heading/> before <heading>A</heading>, the
// empty first one wins and heading stays empty.
void setOnce(xmlNodePtr child, std::string& field, bool& seen)
{
    if (!seen) {
        xmlChar* text = xmlNodeGetContent(child);
        field = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
        seen = true;
    }
}

// One list entry: the first child of each known name wins.
MessageDetails readEntry(xmlNodePtr message)
{
    MessageDetails entry;
    // One flag per known name, numbered in the order of the branches below. Two names sharing an
    // index would shut each other out.
    bool seen[6] = {};
    // One walk over the direct children replaces six queries per entry. Unknown names are passed
    // over, and fields without an element keep what MessageDetails starts with.
    for (xmlNodePtr child = message->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const char* name = reinterpret_cast<const char*>(child->name);
        if (std::strcmp(name, "heading") == 0) {
            setOnce(child, entry.heading, seen[0]);
        } else if (std::strcmp(name, "subHeading") == 0) {
            setOnce(child, entry.subHeading, seen[1]);
        } else if (std::strcmp(name, "linkText") == 0) {
            setOnce(child, entry.linkText, seen[2]);
        } else if (std::strcmp(name, "context") == 0) {
            setOnce(child, entry.context, seen[3]);
        } else if (std::strcmp(name, "onActionMessage") == 0) {
            setOnce(child, entry.onActionMessage, seen[4]);
        } else if (std::strcmp(name, "iconType") == 0 && !seen[5]) {
            // This branch tests seen[5] itself, since icon starts empty each time. Without the
            // test, a second iconType after "none" would leave icon empty and turn the entry into
            // a warning.
            std::string icon;
            setOnce(child, icon, seen[5]);
            // Only the exact text "none" gives none; other text, even an empty one, gives warning.
            entry.iconType =
                icon == "none" ? MessageDetails::AlertTextIcon::none : MessageDetails::AlertTextIcon::warning;
        }
    }
    return entry;
}

AlertWithListData libxml2Read(const std::string& text, const ReadQueries& queries)
{
    AlertWithListData alert;
    // XML_PARSE_NONET keeps the parser off the network, and XML_PARSE_NOBLANKS drops the blank
    // nodes that indentation leaves between elements. Text that can't be parsed gives a record
    // with its starting values.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (doc == nullptr) {
        return alert;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    // The indexes below follow kFieldQueries: q[0] to q[2] are the client info, q[8] and q[9] the
    // two enum texts, which the record's own functions convert, and q[11] the flag.
    xmlXPathCompExprPtr const* q = queries.fields;
    readText(q[0], context, alert.actionReceiverClientInfo.id);
    readText(q[1], context, alert.actionReceiverClientInfo.version);
    readText(q[2], context, alert.actionReceiverClientInfo.instanceId);
    readText(q[3], context, alert.heading);
    readText(q[4], context, alert.title);
    readText(q[5], context, alert.subHeading);
    readText(q[6], context, alert.picture);
    readText(q[7], context, alert.linkText);
    std::string icon = textOf(q[8], context);
    alert.iconType = alert.getIconTypeFromString(icon);
    std::string type = textOf(q[9], context);
    alert.type = alert.getAlertTypeFromString(type);
    readText(q[10], context, alert.onActionMessage);
    // Only the exact text "true" sets the flag; a missing element gives false.
    alert.sendViaMainThread = textOf(q[11], context) == "true";
    xmlXPathObjectPtr list = xmlXPathCompiledEval(queries.entries, context);
    // The nodes in the list belong to doc, so readEntry has to copy their text out before the
    // document is freed.
    if (list != nullptr && list->nodesetval != nullptr) {
        for (int i = 0; i < list->nodesetval->nodeNr; ++i) {
            alert.messages.push_back(readEntry(list->nodesetval->nodeTab[i]));
        }
    }
    xmlXPathFreeObject(list);
    readText(q[12], context, alert.context);
    readText(q[13], context, alert.okText);
    readText(q[14], context, alert.cancelText);
    readText(q[15], context, alert.tertiatyButtonText);
    // The context refers to the document, so it is freed first.
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return alert;
}

// Compares the 16 single fields and six fields of each entry, in order. A field added to the
// record must be added here too, or a difference in it would go unnoticed by readCase.
bool sameEntries(const AlertWithListData& a, const AlertWithListData& b)
{
    // With equal sizes, one index is valid in both lists below.
    if (a.messages.size() != b.messages.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.messages.size(); ++i) {
        const MessageDetails& m = a.messages[i];
        const MessageDetails& n = b.messages[i];
        if (m.heading != n.heading || m.subHeading != n.subHeading || m.linkText != n.linkText ||
            m.context != n.context || m.onActionMessage != n.onActionMessage || m.iconType != n.iconType) {
            return false;
        }
    }
    return a.title == b.title && a.heading == b.heading && a.subHeading == b.subHeading &&
           a.picture == b.picture && a.iconType == b.iconType && a.type == b.type &&
           a.onActionMessage == b.onActionMessage && a.context == b.context &&
           a.sendViaMainThread == b.sendViaMainThread && a.okText == b.okText &&
           a.cancelText == b.cancelText && a.tertiatyButtonText == b.tertiatyButtonText &&
           a.linkText == b.linkText && a.actionReceiverClientInfo.id == b.actionReceiverClientInfo.id &&
           a.actionReceiverClientInfo.version == b.actionReceiverClientInfo.version &&
           a.actionReceiverClientInfo.instanceId == b.actionReceiverClientInfo.instanceId;
}

// Each side is a setup function that prepares its input and returns the Iteration to be measured.
// name is captured as a bare pointer and used after this function has returned, so it must outlive
// the case, as a string literal does.
bench::Case readCase(const char* name, int entries)
{
    bench::Case c{name, "AlertWithListData read, " + std::to_string(entries) + " entries",
                  bench::Goal{0.6, 0.6, -1},
                  [entries] {
                      const std::string text = bench::SampleAlertText(entries);
                      // The text is captured by value because the setup's local is gone by the
                      // time the iteration runs.
                      return bench::Iteration([text] {
                          AlertWithListData alert(text);
                          bench::Consume(&alert);
                      });
                  },
                  [name, entries] {
                      const std::string text = bench::SampleAlertText(entries);
                      auto queries = std::make_shared<ReadQueries>();
                      // Checked once during setup, outside the measured loop: a ratio means
                      // nothing unless both sides do the same work, so a mismatch ends the
                      // program.
                      if (!sameEntries(AlertWithListData(text), libxml2Read(text, *queries))) {
                          std::fprintf(stderr, "%s: the two sides read different records\n", name);
                          std::abort();
                      }
                      return bench::Iteration([text, queries] {
                          AlertWithListData alert = libxml2Read(text, *queries);
                          bench::Consume(&alert);
                      });
                  }};
    // Iterations for a --batch run. Large records get fewer, which keeps the totals close: 100
    // runs of 20 entries read 2000, 3 runs of 1000 read 3000.
    c.batch = entries > 100 ? 3 : 100;
    return c;
}

// Constructing a Registration adds the case to the registry before main looks at it. The name is
// also what --batch expects, as in --batch=record_read_20/ours.
const bench::Registration kRead20(readCase("record_read_20", 20));
const bench::Registration kRead1000(readCase("record_read_1000", 1000));

// --- writing -------------------------------------------------------------------

xmlNodePtr addText(xmlNodePtr parent, const char* name, const std::string& value)
{
    // xmlNewTextChild escapes characters such as & in the value, which xmlNewChild would take as
    // the start of an entity. Null for an empty value creates the element without a text node.
    return xmlNewTextChild(parent, nullptr, x(name), value.empty() ? nullptr : x(value.c_str()));
}

// Builds the tree in the element order of toXmlString, since writeCase compares the two texts byte
// for byte. Moving a line here makes that check fail.
std::string libxml2Write(AlertWithListData& alert)
{
    xmlDocPtr doc = xmlNewDoc(x("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, x("AlertWithList"), nullptr);
    xmlDocSetRootElement(doc, root);
    addText(root, "type", alert.getStringOfAlertType(alert.type));
    addText(root, "title", alert.title);
    addText(root, "heading", alert.heading);
    addText(root, "subHeading", alert.subHeading);
    addText(root, "picture", alert.picture);
    addText(root, "linkText", alert.linkText);
    addText(root, "iconType", alert.getStringOfIconType(alert.iconType));
    addText(root, "onActionMessage", alert.onActionMessage);
    addText(root, "sendViaMainThread", alert.sendViaMainThread ? "true" : "false");
    addText(root, "context", alert.context);
    xmlNodePtr receiver = xmlNewChild(root, nullptr, x("ActionReceiverClientInfo"), nullptr);
    addText(receiver, "id", alert.actionReceiverClientInfo.id);
    addText(receiver, "version", alert.actionReceiverClientInfo.version);
    addText(receiver, "instanceId", alert.actionReceiverClientInfo.instanceId);
    addText(root, "okText", alert.okText);
    addText(root, "cancelText", alert.cancelText);
    addText(root, "tertiatyButtonText", alert.tertiatyButtonText);
    xmlNodePtr list = xmlNewChild(root, nullptr, x("messages"), nullptr);
    for (const MessageDetails& entry : alert.messages) {
        xmlNodePtr message = xmlNewChild(list, nullptr, x("message"), nullptr);
        addText(message, "heading", entry.heading);
        addText(message, "subHeading", entry.subHeading);
        addText(message, "linkText", entry.linkText);
        addText(message, "iconType",
                entry.iconType == MessageDetails::AlertTextIcon::none ? "none" : "warning");
        addText(message, "context", entry.context);
        addText(message, "onActionMessage", entry.onActionMessage);
    }
    xmlChar* memory = nullptr;
    int size = 0;
    // The last argument turns indentation on. The buffer comes from libxml2, so it is copied by
    // its reported size and released with xmlFree.
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    std::string out(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    xmlFreeDoc(doc);
    return out;
}

bench::Case writeCase(const char* name, int entries)
{
    bench::Case c{name, "AlertWithListData write, " + std::to_string(entries) + " entries",
                  bench::Goal{0.5, 0.5, -1},
                  [entries] {
                      // The record is built in setup, so only the writing is measured. The
                      // shared_ptr also gives the lambda a non-const record, which libxml2Write
                      // requires.
                      auto alert = std::make_shared<AlertWithListData>(bench::SampleAlert(entries));
                      return bench::Iteration([alert] {
                          std::string text = alert->toXmlString();
                          bench::Consume(text.data());
                      });
                  },
                  [name, entries] {
                      auto alert = std::make_shared<AlertWithListData>(bench::SampleAlert(entries));
                      // An exact comparison: the declaration, indentation and form of empty
                      // elements must agree as well as the values.
                      if (alert->toXmlString() != libxml2Write(*alert)) {
                          std::fprintf(stderr, "%s: the two sides write different texts\n", name);
                          std::abort();
                      }
                      return bench::Iteration([alert] {
                          std::string text = libxml2Write(*alert);
                          bench::Consume(text.data());
                      });
                  }};
    c.batch = entries > 100 ? 3 : 100;
    return c;
}

// The same sizes as the read cases, 20 and 1000 entries.
const bench::Registration kWrite20(writeCase("record_write_20", 20));
const bench::Registration kWrite1000(writeCase("record_write_1000", 1000));

}  // namespace
