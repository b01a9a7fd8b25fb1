/* Property lists for the tests, written byte by byte so that they can take
 * shapes no writer produces: binary lists built object by object (4-byte
 * offsets and references, any reference pattern, cycles included) and XML
 * lists nested to any depth. */
#ifndef VERDLES_TESTS_UTILS_PROPERTYLISTSAMPLES_H
#define VERDLES_TESTS_UTILS_PROPERTYLISTSAMPLES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class BinaryPlist {
public:
    /* Each returns the new object's index. */
    std::uint32_t boolean(bool value) { return add(std::string(1, value ? '\x09' : '\x08')); }
    std::uint32_t string(const std::string& ascii) { return add(marker(0x50, ascii.size()) + ascii); }
    std::uint32_t array(const std::vector<std::uint32_t>& items)
    {
        std::string object = marker(0xA0, items.size());
        for (std::uint32_t item : items) {
            object += bigEndian(item, 4);
        }
        return add(object);
    }
    std::uint32_t dict(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
    {
        std::string object = marker(0xD0, entries.size());
        for (const auto& entry : entries) {
            object += bigEndian(entry.first, 4);
        }
        for (const auto& entry : entries) {
            object += bigEndian(entry.second, 4);
        }
        return add(object);
    }
    /* An object whose bytes are given whole (for references to objects
       not written yet). */
    std::uint32_t raw(const std::string& object) { return add(object); }

    /* The whole list with `root` as its top object. */
    std::string bytes(std::uint32_t root) const
    {
        std::string list = "bplist00" + objects_;
        const std::uint64_t table = list.size();
        for (std::uint64_t offset : offsets_) {
            list += bigEndian(8 + offset, 4);
        }
        list.append(6, '\0');
        list += '\x04';  // offset size
        list += '\x04';  // reference size
        list += bigEndian(offsets_.size(), 8) + bigEndian(root, 8) + bigEndian(table, 8);
        return list;
    }

    static std::string bigEndian(std::uint64_t value, int width)
    {
        std::string out;
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFF);
        }
        return out;
    }

private:
    static std::string marker(unsigned char type, std::size_t count)
    {
        if (count < 15) {
            return std::string(1, static_cast<char>(type | count));
        }
        return std::string(1, static_cast<char>(type | 0x0F)) + "\x12" + bigEndian(count, 4);
    }
    std::uint32_t add(const std::string& object)
    {
        offsets_.push_back(objects_.size());
        objects_ += object;
        return static_cast<std::uint32_t>(offsets_.size() - 1);
    }

    std::string objects_;
    std::vector<std::uint64_t> offsets_;
};

/* `levels` containers, each holding the next, around `innermost` (an
   object already in `list`); dictionaries use the key "k". Returns the
   outermost. */
inline std::uint32_t nestBinary(BinaryPlist& list, std::uint32_t innermost, std::size_t levels,
                                bool dictionaries)
{
    const std::uint32_t key = dictionaries ? list.string("k") : 0;
    std::uint32_t current = innermost;
    for (std::size_t i = 0; i < levels; ++i) {
        current = dictionaries ? list.dict({{key, current}}) : list.array({current});
    }
    return current;
}

inline std::string binaryNested(std::size_t levels, bool dictionaries)
{
    BinaryPlist list;
    return list.bytes(nestBinary(list, list.boolean(false), levels, dictionaries));
}

inline std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

/* `levels` arrays or dictionaries around `inner` (XML body text). */
inline std::string xmlNestedBody(std::size_t levels, bool dictionaries, const std::string& inner)
{
    std::string body;
    for (std::size_t i = 0; i < levels; ++i) {
        body += dictionaries ? "<dict><key>k</key>" : "<array>";
    }
    body += inner;
    for (std::size_t i = 0; i < levels; ++i) {
        body += dictionaries ? "</dict>" : "</array>";
    }
    return body;
}

inline std::string xmlNested(std::size_t levels, bool dictionaries)
{
    return xmlPlist(xmlNestedBody(levels, dictionaries, "<false/>"));
}

}  // namespace testsupport

#endif
