/*
 * Moves record fields between C++ values and XML text. Reading has two routes: Reader loads a
 * document and queries it, while FieldNames first collects the wanted names, reads them in one
 * pass and then supplies FieldValues by name. On the writing side Element offers the same calls
 * over a text writer or a document node, and Writer holds the document whose root is filled before
 * its result is taken. Failures while building a document are not reported step by step; they show
 * as missing elements or an empty result.
 */
#include <VerdlesPanel/container_client/internal/RecordXml.h>

#include <cstring>

#include <VerdlesPanel/utils/StringUtils.h>

namespace verdles::detail::RecordXml {

// The comparison is exact and case-sensitive and the first matching row wins. With the icon table
// "sync" gives 0, while "Sync" matches no row and gives the fallback 4.
int EnumTable::valueOf(const std::string& text) const
{
    for (std::size_t i = 0; i < count; ++i) {
        if (text == first[i].text) {
            return first[i].value;
        }
    }
    return fallbackValue;
}

const char* EnumTable::textOf(int value) const
{
    const char* fallbackText = "";
    for (std::size_t i = 0; i < count; ++i) {
        if (first[i].value == value) {
            return first[i].text;
        }
        // Remembers the fallback's text in passing, so one loop is enough. For 9 in the icon table
        // no row matches, but row 4 leaves "normal" to return; without a fallback row the result
        // is empty.
        if (first[i].value == fallbackValue) {
            fallbackText = first[i].text;
        }
    }
    return fallbackText;
}

// --- reading ----------------------------------------------------------------

Reader::Reader(const std::string& text) : ok(xml.initWithXMLString(text)) {}

bool Reader::loaded() const
{
    return ok;
}

std::string Reader::textOf(const char* query)
{
    // Starts empty, so an absent element gives empty text.
    std::string value;
    xml.stringValueForXQuery(query, value);
    return value;
}

void Reader::text(const char* query, std::string& field)
{
    // Left untouched when the element is absent: the field keeps its default.
    xml.stringValueForXQuery(query, field);
}

void Reader::boolean(const char* query, bool& field)
{
    // Unlike text, this overwrites the default even when the element is absent: only the exact
    // text "true" gives true, so "True" or "1" gives false.
    field = textOf(query) == "true";
}

void Reader::integer(const char* query, int& field)
{
    // An absent element is converted from empty text and replaces the default, so a PinData index
    // of -1 becomes 0.
    field = StringUtils::NativeStringToInt(textOf(query), nullptr);
}

void Reader::receiver(ActionReceiverClientInfo& info)
{
    // The leading // finds the block at any depth, so the record's root name is not needed. Parts
    // that are absent keep their values.
    text("//ActionReceiverClientInfo/id", info.id);
    text("//ActionReceiverClientInfo/version", info.version);
    text("//ActionReceiverClientInfo/instanceId", info.instanceId);
}

std::map<std::string, std::string> Reader::rootChildren()
{
    void* root = nullptr;
    if (!xml.getRootNode(root)) {
        return {};
    }
    return xml.getMapFromNode(root);
}

// --- reading in one pass ----------------------------------------------------

void FieldNames::add(const char* name)
{
    for (const PelixUtils::XMLRecordReader::Field& field : fields) {
        if (std::strcmp(field.name, name) == 0) {
            return;  // a query selects the same element each time
        }
    }
    fields.emplace_back(name);
}

PelixUtils::XMLRecordReader::Result FieldNames::read(const char* rootName, const std::string& xml)
{
    // The one-pass reader looks only for names given in advance, so a record that wants every
    // child needs the document route. This is decided before the text is looked at.
    if (readsAllChildren) {
        return PelixUtils::XMLRecordReader::Result::needsDocument;
    }
    PelixUtils::XMLRecordReader in(rootName);
    // All names must have been added before this call; one added later has not been looked for.
    in.rootChildren(fields.data(), fields.size());
    if (readsReceiver) {
        in.childrenOfAny("ActionReceiverClientInfo", receiverFields, 3);
    }
    return in.read(xml);
}

const PelixUtils::XMLRecordReader::Field& FieldNames::operator[](const char* name) const
{
    // Shared stand-by for a name that was never added, so the returned reference stays valid after
    // the call.
    static const PelixUtils::XMLRecordReader::Field kNone;
    for (const PelixUtils::XMLRecordReader::Field& field : fields) {
        if (std::strcmp(field.name, name) == 0) {
            return field;
        }
    }
    return kNone;
}

void FieldValues::integer(const char* name, int& field)
{
    field = StringUtils::NativeStringToInt(read[name].text(), nullptr);
}

void FieldValues::receiver(ActionReceiverClientInfo& info)
{
    const PelixUtils::XMLRecordReader::Field* block = read.receiverBlock();
    // The results are taken by position, so this order must match that of receiverFields.
    block[0].assignTo(info.id);
    block[1].assignTo(info.version);
    block[2].assignTo(info.instanceId);
}

// --- writing ----------------------------------------------------------------

Element::Element(PelixUtils::XMLParser& parser, void* element) : xml(&parser), node(element) {}

// Keeps only the writer's address, so the writer must outlive this element and its children.
Element::Element(PelixUtils::XMLRecordWriter& text, std::size_t level) : textOut(&text), depth(level) {}

void Element::text(const char* name, const std::string& value)
{
    // The text writer takes precedence. With neither a writer nor a node the value is dropped,
    // which lets callers go on after a child could not be made.
    if (textOut != nullptr) {
        textOut->addText(depth, name, value);
    } else if (node != nullptr) {
        xml->addChildToNode(name, value, node);
    }
}

void Element::boolean(const char* name, bool value)
{
    text(name, value ? "true" : "false");
}

void Element::integer(const char* name, int value)
{
    text(name, StringUtils::IntToNativeString(value));
}

void Element::entries(const std::map<std::string, std::string>& map)
{
    if (textOut != nullptr) {
        // A std::map iterates in key order, so the entries come out sorted by name.
        for (const auto& entry : map) {
            textOut->addText(depth, entry.first, entry.second);
        }
    } else if (node != nullptr) {
        xml->addMapToNode(node, map);
    }
}

void Element::receiver(const ActionReceiverClientInfo& info)
{
    Element block = child("ActionReceiverClientInfo");
    block.text("id", info.id);
    block.text("version", info.version);
    block.text("instanceId", info.instanceId);
}

Element Element::child(const char* name)
{
    if (textOut != nullptr) {
        textOut->openElement(depth, name);
        // The depth places the new element's own children one level further in: a child opened at
        // level 1 writes its fields at level 2.
        return Element(*textOut, depth + 1);
    }
    void* made = nullptr;
    if (node == nullptr || !xml->addChildToNode(name, "", node, made)) {
        // Resets the pointer in case the failed call changed it; the returned element then ignores
        // whatever is added to it.
        made = nullptr;
    }
    return Element(*xml, made);
}

Writer::Writer(const char* rootName) : rootNode(nullptr)
{
    if (!xml.initWithRootElement(rootName) || !xml.getRootNode(rootNode)) {
        // A null root marks the whole writer as failed: root() then gives an element that drops
        // its fields, and result() gives empty text.
        rootNode = nullptr;
    }
}

Element Writer::root()
{
    return Element(xml, rootNode);
}

std::string Writer::result()
{
    std::string text;
    if (rootNode == nullptr || !xml.getXMLString(text)) {
        return std::string();
    }
    return text;
}

}  // namespace verdles::detail::RecordXml
