// The direct document writer against libxml2's own indented dump: byte for
// byte equal on every document it covers, and declining (so that libxml2
// writes) what it does not.
#include <VerdlesPanel/utils/internal/XmlDocumentIO.h>
#include <VerdlesPanel/utils/internal/XmlDocumentWriter.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>
#include <vector>

namespace {

using verdles::detail::ParseDocument;
using verdles::detail::WriteIndentedDocument;

std::string LibxmlDump(xmlDocPtr doc)
{
    xmlChar* memory = nullptr;
    int size = 0;
    // The final 1 asks for indented output, and the named encoding makes it UTF-8 whatever the
    // document declared.
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    // The buffer belongs to libxml2's allocator, so its bytes are copied by the reported size and
    // then released with xmlFree.
    std::string text(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    return text;
}

struct WriterCase {
    const char* what;
    std::string xml;
    // Handed to ParseDocument; the unclosed element in the last case needs it to give a tree at
    // all.
    bool lenient;
    bool covered;  // the writer writes it (otherwise it declines)
};

TEST(XmlDocumentWriter, WritesWhatLibxml2WritesOrDeclines)
{
    // Most cases are covered ones, compared byte for byte. In the CDATA case that is declined, the
    // two sections read "x]]" and ">y", which joined hold "]]>", a sequence that no single section
    // can contain.
    const std::vector<WriterCase> cases = {
        {"record", "<AlertData><showIcon>true</showIcon><title>T</title><empty/></AlertData>", false, true},
        {"nesting and indentation", "<a><b><c><d><e/></d></c></b><b2>x</b2><b3><f>1</f><g/></b3></a>", false,
         true},
        {"text beside elements is not indented", "<a>lead<b><c/></b>tail<d><e/></d></a>", false, true},
        {"escaping in text", "<a>&lt;&amp;&gt; &#13; \" ' &#9;\n</a>", false, true},
        {"escaping in attributes", "<a x=\"&lt;&amp;&gt;&quot;'\" y='&#10;&#13;&#9;' z=\"\"/>", false, true},
        {"non-ASCII in text and attributes", "<a t=\"\xC3\xA9\xE2\x82\xAC\">\xC3\xA9\xF0\x9F\x98\x80</a>",
         false, true},
        {"namespaces and prefixes",
         "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:b p:at=\"1\" xml:lang=\"en\"/><c/></p:a>", false, true},
        {"comments and processing instructions",
         "<?pi top?><!--before--><a><!-- in --><?x y?><?bare?><b/></a><!--after-->", false, true},
        {"comment beside text", "<a>t<!--c--></a>", false, true},
        {"CDATA", "<a><![CDATA[<raw> & ]]><![CDATA[]]></a>", false, true},
        {"deep documents stop indenting at 30 levels",
         [] {
             std::string open, close;
             // Seventy levels go well past the 30, so the dump has both a stretch where
             // indentation grows and a long one where it stays level, on the way in and on the way
             // out.
             for (int i = 0; i < 70; ++i) {
                 open += "<e>";
                 close = "</e>" + close;
             }
             return open + "<leaf/>" + close;
         }(),
         false, true},
        {"standalone and version", "<?xml version=\"1.0\" standalone=\"yes\"?><a/>", false, true},
        {"declared encoding is replaced", "<?xml version='1.0' encoding='iso-8859-1'?><a>\xE9</a>", false,
         true},
        {"preserved blanks", "<a xml:space=\"preserve\">  <b/> </a>", false, true},
        {"CDATA holding the end marker is declined", "<a><![CDATA[x]]]]><![CDATA[>y]]></a>", false, false},
        {"a DTD is declined", "<!DOCTYPE a [<!ENTITY e \"v\">]><a>&e;</a>", false, false},
        {"repaired file", "<a><b>unclosed<c/></a>", true, true},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.what);
        verdles::detail::ParsedDocument parsed = ParseDocument(c.xml.data(), c.xml.size(), c.lenient);
        // Leaving the test here leaks nothing, as there is no tree to free.
        ASSERT_NE(parsed.doc, nullptr) << parsed.error;
        std::string ours;
        // A mismatch must not leave the loop body, because the tree is freed only at its end;
        // hence EXPECT and not ASSERT.
        EXPECT_EQ(WriteIndentedDocument(parsed.doc, ours), c.covered);
        if (c.covered) {
            EXPECT_EQ(ours, LibxmlDump(parsed.doc));
        }
        xmlFreeDoc(parsed.doc);
    }
}

// Trees put together by calls can have shapes that parsing a text does not give, such as a text
// node with no characters.
TEST(XmlDocumentWriter, BuiltTreesAsLibxml2WritesThem)
{
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "root", nullptr);
    // Once the root is linked, the document owns it and what is added below it, so the single
    // xmlFreeDoc at the end releases the whole tree.
    xmlDocSetRootElement(doc, root);
    // xmlNewTextChild takes its content as plain text, so "<" and "&" reach the tree as characters
    // and are escaped on writing. xmlNewChild would read "&" as the start of an entity reference.
    xmlNewTextChild(root, nullptr, BAD_CAST "text", BAD_CAST "a<b & \xC3\xA9");
    xmlNodePtr empty = xmlNewTextChild(root, nullptr, BAD_CAST "emptyText", BAD_CAST "");
    xmlNewProp(empty, BAD_CAST "v", BAD_CAST "\xC3\xA9\"\n");  // a document without a declared encoding
    // Created without content, so that the empty text node added next is its only child.
    xmlNodePtr group = xmlNewChild(root, nullptr, BAD_CAST "group", nullptr);
    xmlAddChild(group, xmlNewDocText(doc, BAD_CAST ""));  // an empty text node still unindents
    // A sibling after the group shows that indentation is taken up again once the group is closed.
    xmlNewChild(root, nullptr, BAD_CAST "after", nullptr);
    std::string ours;
    ASSERT_TRUE(WriteIndentedDocument(doc, ours));
    EXPECT_EQ(ours, LibxmlDump(doc));

    xmlFreeDoc(doc);
}

}  // namespace
