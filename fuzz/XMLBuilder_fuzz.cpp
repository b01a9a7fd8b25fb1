// Documents built through the builder's public calls, driven by the input:
// whatever the builder accepts, the document it writes must read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/XMLParser.h>

#include "FuzzInput.h"

namespace {

// Names the input picks from: plain ones, and ones that would not read
// back where no prefix is bound or at all.
const char* const kNames[] = {
    "a", "b", "p:x", "q:y", ":x", "x:", "xmlns", "xmlns:p", "xml:lang", "xml:space", "n-1.2", "1bad"};
const char* const kTexts[] = {"", "text", " ", "a&b<c>", "\xC3\xA9", "]]>", "\x01"};

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    bool more() const { return at_ < end_; }
    unsigned next() { return at_ < end_ ? *at_++ : 0; }
    template <std::size_t N>
    const char* pick(const char* const (&table)[N])
    {
        return table[next() % N];
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    PelixUtils::XMLParser xml;
    // The root may bind "p", as a parsed document would.
    const bool bound = (input.next() & 1) != 0;
    if (!(bound ? xml.initWithXMLString("<r xmlns:p='urn:p'/>") : xml.initWithRootElement("r"))) {
        return 0;
    }
    void* root = nullptr;
    xml.getRootNode(root);
    std::vector<void*> elements = {root};
    while (input.more() && elements.size() < 400) {
        void* target = elements[input.next() % elements.size()];
        void* made = nullptr;
        switch (input.next() % 5) {
        case 0:
            if (xml.addChildToNode(input.pick(kNames), input.pick(kTexts), target, made)) {
                elements.push_back(made);
            }
            break;
        case 1:  // a chain, to reach the depth limit
            for (unsigned i = input.next(); i > 0; --i) {
                if (!xml.addChildToNode("c", "", target, made)) {
                    break;
                }
                elements.push_back(made);
                target = made;
            }
            break;
        case 2:  // attributes, to reach their limit
            for (unsigned i = input.next() % 80; i > 0; --i) {
                xml.addAttributeToNode(target, i % 7 == 0 ? input.pick(kNames) : "a" + std::to_string(i),
                                       input.pick(kTexts));
            }
            break;
        case 3:
            if (xml.createNodeWithNameAndValue(input.pick(kNames), input.pick(kTexts), made)) {
                xml.addChildToNode(made, target);
            }
            break;
        default: {
            // Moves an element under another (its own subtree is refused).
            void* moved = elements[input.next() % elements.size()];
            if (moved != root) {
                xml.addChildToNode(moved, target);
            }
        }
        }
    }
    std::string written;
    fuzzinput::check(xml.getXMLString(written), "a built document serialises");
    PelixUtils::XMLParser again;
    fuzzinput::check(again.initWithXMLString(written), "a built document reads back");
    return 0;
}
