/* RecordXml.h — the one way the user-interface records read and write
 * their XML, so that each record only lists its own elements and order.
 *
 *   AlertData::AlertData(const std::string& xml) : AlertData()
 *   {
 *       verdles::detail::RecordXml::read(*this, xml, [this](verdles::detail::RecordXml::Reader& in) {
 *           in.boolean("/AlertData/showIcon", showIcon);
 *       });
 *   }
 *   std::string AlertData::toXmlString()
 *   {
 *       return verdles::detail::RecordXml::write("AlertData", [this](verdles::detail::RecordXml::Element& out) {
 *           out.boolean("showIcon", showIcon);
 *       });
 *   }
 *
 * A record whose elements are read and written alike names them once, in a
 * generic list that takes a FieldReader&, FieldNames&, FieldValues& or an
 * Element&:
 *
 *   auto fields = [this](auto& f) { f.boolean("showIcon", showIcon); };
 *   verdles::detail::RecordXml::readFields(*this, xml, "AlertData", fields);
 *   return verdles::detail::RecordXml::write("AlertData", fields);
 *
 * Reading: text that is not XML leaves the record at its defaults. A text
 * field whose element is absent keeps its value; a typed field (boolean,
 * integer, enumeration) is always converted from its element's text, taken
 * as empty when the element is absent.
 * Writing: every element holds text, nothing is an attribute; booleans are
 * "true"/"false", integers decimal, enumerations their texts. A document
 * that cannot be created gives the empty text.
 * Neither ever throws: running out of memory while reading leaves the
 * defaults, while writing gives the empty text.
 *
 * Not installed: for the records' own sources only.
 */
#ifndef VERDLES_CONTAINER_CLIENT_INTERNAL_RECORDXML_H
#define VERDLES_CONTAINER_CLIENT_INTERNAL_RECORDXML_H

#include <cstddef>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/XMLRecordReader.h>
#include <VerdlesPanel/utils/XMLRecordWriter.h>

namespace verdles::detail::RecordXml {

/* One enumerator and its XML text. */
struct EnumText {
    int value;
    const char* text;
};

/* An enumeration's texts with its fallback: a text outside the table reads
   as `fallback`, a value outside the table writes as the fallback's text. */
class EnumTable {
public:
    template <std::size_t N>
    constexpr EnumTable(const EnumText (&entries)[N], int fallback)
        : first(entries), count(N), fallbackValue(fallback)
    {}

    int valueOf(const std::string& text) const;
    const char* textOf(int value) const;

    template <typename Enum>
    Enum fromText(const std::string& text) const
    {
        return static_cast<Enum>(valueOf(text));
    }
    /* The empty text only when memory runs out. */
    template <typename Enum>
    std::string toText(Enum value) const noexcept
    {
        try {
            return textOf(static_cast<int>(value));
        } catch (const std::exception&) {
            return std::string();
        }
    }

private:
    const EnumText* first;
    std::size_t count;
    int fallbackValue;
};

/* Reads the fields of one parsed record document. */
class Reader {
public:
    explicit Reader(const std::string& xml);
    bool loaded() const;

    /* Absolute queries for the record's own elements. */
    void text(const char* query, std::string& field);
    void boolean(const char* query, bool& field);
    void integer(const char* query, int& field);
    template <typename Enum>
    void enumeration(const char* query, Enum& field, const EnumTable& table)
    {
        field = table.fromText<Enum>(textOf(query));
    }

    /* The receiver block, found at any depth (first one in document order). */
    void receiver(ActionReceiverClientInfo& info);

    /* Child name to text of the root element, first child of a name wins. */
    std::map<std::string, std::string> rootChildren();
    /* For every element the query selects, in document order: each(values,
       found) with the texts of its first children named `names` (found[i]
       false, values[i] unspecified, for an absent name). No map is built. */
    template <std::size_t N, typename Each>
    void namedChildrenOfEach(const char* query, const char* const (&names)[N], Each each)
    {
        int count = 0;
        void* list = xml.getNodeListForXQuery(query, &count);
        std::string values[N];
        bool found[N];
        for (int i = 0; list != nullptr && i < count; ++i) {
            xml.getValuesOfNamedChildren(xml.getNodeAtIndexFromNodeList(list, i), names, static_cast<int>(N),
                                         values, found);
            each(values, found);
        }
    }

private:
    std::string textOf(const char* query);

    PelixUtils::XMLParser xml;
    bool ok;
};

/* Reads the children of the root element `root` by their names: the
   reading side of a record's one list of fields. */
class FieldReader {
public:
    FieldReader(Reader& reader, const char* rootName) : in(reader), root(rootName) {}

    void text(const char* name, std::string& field) { in.text(query(name).c_str(), field); }
    void boolean(const char* name, bool& field) { in.boolean(query(name).c_str(), field); }
    void integer(const char* name, int& field) { in.integer(query(name).c_str(), field); }
    template <typename Enum>
    void enumeration(const char* name, Enum& field, const EnumTable& table)
    {
        in.enumeration(query(name).c_str(), field, table);
    }
    void receiver(ActionReceiverClientInfo& info) { in.receiver(info); }
    void entries(std::map<std::string, std::string>& map) { map = in.rootChildren(); }
    /* An element the record writes and never reads back. */
    void writtenOnly(const char* /*name*/, const std::string& /*value*/) {}

private:
    std::string query(const char* name) const { return std::string("/") + root + "/" + name; }

    Reader& in;
    const char* root;
};

/* The one-pass side of a field list. The list runs first on FieldNames,
   which gathers the names it reads and reads the text for them in one
   pass; then on FieldValues, which hands each field the value read for its
   name, converted as FieldReader converts it. */
class FieldNames {
public:
    void text(const char* name, std::string& /*field*/) { add(name); }
    void boolean(const char* name, bool& /*field*/) { add(name); }
    void integer(const char* name, int& /*field*/) { add(name); }
    template <typename Enum>
    void enumeration(const char* name, Enum& /*field*/, const EnumTable& /*table*/)
    {
        add(name);
    }
    void receiver(ActionReceiverClientInfo& /*info*/) { readsReceiver = true; }
    /* Every child of the root: only the document reads those. */
    void entries(std::map<std::string, std::string>& /*map*/) { readsAllChildren = true; }
    void writtenOnly(const char* /*name*/, const std::string& /*value*/) {}

    /* Reads `xml` for the names gathered (needsDocument without parsing
       when the list reads every child of the root). */
    PelixUtils::XMLRecordReader::Result read(const char* rootName, const std::string& xml);

    /* What was read for `name`, one of the names gathered. */
    const PelixUtils::XMLRecordReader::Field& operator[](const char* name) const;
    /* What was read for the receiver block: id, version, instanceId. */
    const PelixUtils::XMLRecordReader::Field* receiverBlock() const { return receiverFields; }

private:
    void add(const char* name);

    std::vector<PelixUtils::XMLRecordReader::Field> fields;  // each name once
    PelixUtils::XMLRecordReader::Field receiverFields[3] = {{"id"}, {"version"}, {"instanceId"}};
    bool readsReceiver = false;
    bool readsAllChildren = false;
};

class FieldValues {
public:
    explicit FieldValues(const FieldNames& values) : read(values) {}

    void text(const char* name, std::string& field) { read[name].assignTo(field); }
    void boolean(const char* name, bool& field) { field = read[name].text() == "true"; }
    void integer(const char* name, int& field);
    template <typename Enum>
    void enumeration(const char* name, Enum& field, const EnumTable& table)
    {
        field = table.fromText<Enum>(read[name].text());
    }
    void receiver(ActionReceiverClientInfo& info);
    void entries(std::map<std::string, std::string>& /*map*/) {}  // never read in one pass
    void writtenOnly(const char* /*name*/, const std::string& /*value*/) {}

private:
    const FieldNames& read;
};

/* Appends child elements, each holding text, to one element of a record
   document: straight into its text, or into a tree. An element that could
   not be made takes no children. Children are appended in document order. */
class Element {
public:
    Element(PelixUtils::XMLParser& xml, void* node);
    Element(PelixUtils::XMLRecordWriter& text, std::size_t depth);

    void text(const char* name, const std::string& value);
    /* The same as text(): an element that FieldReader does not read. */
    void writtenOnly(const char* name, const std::string& value) { text(name, value); }
    void boolean(const char* name, bool value);
    void integer(const char* name, int value);
    template <typename Enum>
    void enumeration(const char* name, Enum value, const EnumTable& table)
    {
        text(name, table.toText(value));
    }
    /* One child per entry, in key order, named by the key. */
    void entries(const std::map<std::string, std::string>& map);
    /* The receiver block: ActionReceiverClientInfo with id, version, instanceId. */
    void receiver(const ActionReceiverClientInfo& info);
    /* A new child with empty text, to append further children to. */
    Element child(const char* name);

private:
    PelixUtils::XMLParser* xml = nullptr;
    void* node = nullptr;
    PelixUtils::XMLRecordWriter* textOut = nullptr;
    std::size_t depth = 0;
};

/* A record document built from its empty root element. */
class Writer {
public:
    explicit Writer(const char* rootName);
    Element root();
    /* The serialised document, or the empty text when it was never created. */
    std::string result();

private:
    PelixUtils::XMLParser xml;
    void* rootNode;
};

/* Fills `record` from `xml` with `steps` (a callable taking Reader&) when
   the text parses; leaves the record at its defaults otherwise. */
template <typename Record, typename Steps>
void read(Record& record, const std::string& xml, Steps steps) noexcept
{
    try {
        Reader in(xml);
        if (in.loaded()) {
            steps(in);
        }
    } catch (const std::exception&) {
        record = Record();
    }
}

/* readFields() through the parsed document and its path queries. */
template <typename Record, typename Fields>
void readFieldsFromDocument(Record& record, const std::string& xml, const char* rootName,
                            Fields fields) noexcept
{
    read(record, xml, [rootName, &fields](Reader& in) {
        FieldReader named(in, rootName);
        fields(named);
    });
}

/* readFields() in one pass over the text; false, with the record
   untouched, when only the document reads the text exactly. */
template <typename Record, typename Fields>
bool readFieldsInOnePass(Record& record, const std::string& xml, const char* rootName, Fields fields) noexcept
{
    try {
        FieldNames names;
        fields(names);
        const PelixUtils::XMLRecordReader::Result result = names.read(rootName, xml);
        if (result == PelixUtils::XMLRecordReader::Result::needsDocument) {
            return false;
        }
        if (result == PelixUtils::XMLRecordReader::Result::read) {
            FieldValues values(names);
            fields(values);
        }
        return true;
    } catch (const std::exception&) {
        record = Record();
        return true;
    }
}

/* read() with `fields` (a callable taking FieldReader&, FieldNames& and
   FieldValues&) naming the children of the root element `rootName`: in one
   pass over the text where that reads it exactly, through the document
   otherwise, with the same result. */
template <typename Record, typename Fields>
void readFields(Record& record, const std::string& xml, const char* rootName, Fields fields) noexcept
{
    if (!readFieldsInOnePass(record, xml, rootName, fields)) {
        readFieldsFromDocument(record, xml, rootName, fields);
    }
}

/* The text of a document made of the element `rootName` with the children
   that `steps` (a callable taking Element&) appends to it. Written straight
   as text; when the text writer refuses a name or a text, `steps` runs
   again on a tree, which leaves that element out and logs why. */
template <typename Steps>
std::string write(const char* rootName, Steps steps) noexcept
{
    try {
        {
            PelixUtils::XMLRecordWriter text(rootName);
            Element root(text, 0);
            steps(root);
            std::string written;
            if (text.finish(written)) {
                return written;
            }
        }
        Writer out(rootName);
        Element root = out.root();
        steps(root);
        return out.result();
    } catch (const std::exception&) {
        return std::string();
    }
}

}  // namespace verdles::detail::RecordXml

#endif  // VERDLES_CONTAINER_CLIENT_INTERNAL_RECORDXML_H
