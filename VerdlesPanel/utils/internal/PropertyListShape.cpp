// The shape check in front of libplist: the XML scan follows libplist's
// own reading of the markup tag by tag, the binary scan walks the object
// references without recursion. Both refuse what they cannot follow, so
// that whatever they let through is read by libplist the way they read it.
#include <VerdlesPanel/utils/internal/PropertyListShape.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace verdles::detail {

namespace {

// ---- XML --------------------------------------------------------------------

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* libplist's XML reader, step for step where it decides what nests in what:
   processing instructions, comments and the document type are skipped,
   the text of the leaf elements (key, string, integer, real, true, false,
   data, date) is read up to their end tag, arrays and dictionaries open
   and close. Anything it would stop at ends the scan as Unreadable. */
class XmlScan {
public:
    XmlScan(const char* data, std::size_t size)
        : pos_(data),
          end_(data + size),
          referenceBudget_(size * kReferenceWorkPerByte + kReferenceWorkAllowance)
    {}

    PropertyListShape run()
    {
        if (end_ - pos_ >= 3 && std::memcmp(pos_, "\xEF\xBB\xBF", 3) == 0) {
            pos_ += 3;
        }
        while (true) {
            skipSpace();
            if (pos_ == end_) {
                return PropertyListShape::Readable;
            }
            if (*pos_ != '<' || ++pos_ == end_) {
                return PropertyListShape::Unreadable;
            }
            if (*pos_ == '?') {
                if (!skipPast("?>", true)) {
                    return PropertyListShape::Unreadable;
                }
                continue;
            }
            if (*pos_ == '!') {
                if (!skipSpecialTag()) {
                    return PropertyListShape::Unreadable;
                }
                continue;
            }
            bool finished = false;
            const PropertyListShape shape = element(finished);
            if (shape != PropertyListShape::Readable || finished) {
                return shape;
            }
        }
    }

private:
    enum class Open { Plist, Dict, Array };

    /* One container that takes the elements that follow it: the path of
       open containers, and the root when it was written empty ("<dict/>"),
       which libplist keeps adding to. */
    struct Container {
        bool dictionary;
        std::size_t entries;
    };

    void skipSpace()
    {
        while (pos_ != end_ && isXmlSpace(*pos_)) {
            ++pos_;
        }
    }

    bool startsWith(std::string_view text) const
    {
        return static_cast<std::size_t>(end_ - pos_) >= text.size() &&
               std::memcmp(pos_, text.data(), text.size()) == 0;
    }

    /* Past the next `quote`-ended run; false at the end of the input. */
    bool skipQuoted()
    {
        ++pos_;
        while (pos_ != end_ && *pos_ != '"') {
            ++pos_;
        }
        return pos_ != end_;
    }

    /* To the first of `stops`, stepping over double-quoted runs when asked. */
    bool findAny(std::string_view stops, bool skipQuotes)
    {
        while (pos_ != end_) {
            if (skipQuotes && *pos_ == '"' && !skipQuoted()) {
                return false;
            }
            if (stops.find(*pos_) != std::string_view::npos) {
                return true;
            }
            ++pos_;
        }
        return false;
    }

    /* Just past the next `terminator`. */
    bool skipPast(std::string_view terminator, bool skipQuotes)
    {
        while (!startsWith(terminator)) {
            if (pos_ == end_ || (skipQuotes && *pos_ == '"' && !skipQuoted())) {
                return false;
            }
            ++pos_;
        }
        pos_ += terminator.size();
        return true;
    }

    /* "<!--...-->" or "<!DOCTYPE ...>" (with or without "[...]>"), from the "!". */
    bool skipSpecialTag()
    {
        if (startsWith("!--")) {
            pos_ += 3;
            return skipPast("-->", false);
        }
        if (!startsWith("!DOCTYPE")) {
            return false;
        }
        pos_ += 8;
        while (pos_ != end_) {
            if (!findAny(" \t\r\n[>", true)) {
                return false;
            }
            if (*pos_ == '[') {
                return skipPast("]>", true);
            }
            if (*pos_ == '>') {
                ++pos_;
                return true;
            }
            skipSpace();
        }
        return true;
    }

    /* The tag from just after "<": its name (cut before a final "/" as
       libplist cuts it) and whether it closes itself. */
    bool readTag(std::string_view& name, bool& empty)
    {
        const char* start = pos_;
        findAny(" \r\n\t<>", false);
        if (pos_ == end_) {
            return false;
        }
        name = std::string_view(start, static_cast<std::size_t>(pos_ - start));
        if (*pos_ != '>' && !findAny("<>", true)) {
            return false;
        }
        if (*pos_ != '>') {
            return false;
        }
        empty = pos_[-1] == '/';
        const std::size_t slash = static_cast<std::size_t>(pos_ - start) - 1;
        if (empty && slash < name.size()) {
            name = name.substr(0, slash);
        }
        ++pos_;
        return true;
    }

    /* The text of a leaf element up to its end tag, with the cost of
       replacing its character references when libplist replaces them. */
    bool skipLeafText(std::string_view tag, bool replacesReferences)
    {
        while (true) {
            const char* segment = pos_;
            while (pos_ != end_ && *pos_ != '<') {
                ++pos_;
            }
            if (pos_ == end_) {
                return false;
            }
            if (replacesReferences) {
                addReferenceWork(segment, pos_);
            }
            if (++pos_ == end_) {
                return false;
            }
            if (*pos_ == '/') {
                break;
            }
            if (*pos_ != '!') {
                return false;
            }
            ++pos_;
            if (startsWith("--")) {
                pos_ += 2;
                if (!skipPast("-->", false)) {
                    return false;
                }
            } else if (startsWith("[CDATA[")) {
                pos_ += 7;
                if (!skipPast("]]>", false)) {
                    return false;
                }
            } else {
                return false;
            }
        }
        ++pos_;
        if (!startsWith(tag)) {
            return false;
        }
        pos_ += tag.size();
        skipSpace();
        if (pos_ == end_ || *pos_ != '>') {
            return false;
        }
        ++pos_;
        return true;
    }

    /* Each reference moves the text after it once. */
    void addReferenceWork(const char* begin, const char* end)
    {
        for (const char* c = begin; c != end; ++c) {
            if (*c == '&') {
                referenceWork_ += static_cast<std::size_t>(end - c);
            }
        }
    }

    /* One element tag, from just after "<". `finished` when libplist's
       reading ends here (its root closed, or a root that is no container). */
    PropertyListShape element(bool& finished)
    {
        std::string_view name;
        bool empty = false;
        if (!readTag(name, empty)) {
            return PropertyListShape::Unreadable;
        }
        if (name == "plist") {
            // A second top-level <plist> ends the reading before anything else.
            finished = openPath_.empty() && rootSeen_;
            if (finished) {
                return PropertyListShape::Readable;
            }
            if (empty) {
                return PropertyListShape::Unreadable;
            }
            openPath_.push_back(Open::Plist);
            return PropertyListShape::Readable;
        }
        if (!name.empty() && name[0] == '/') {
            return closing(name.substr(1), finished);
        }
        if (name == "dict" || name == "array") {
            return container(name == "dict", empty);
        }
        const bool isText = name == "string" || name == "key";
        if (!isText && name != "integer" && name != "real" && name != "true" && name != "false" &&
            name != "data" && name != "date") {
            return PropertyListShape::Unreadable;
        }
        if (name == "key" && !containers_.empty() && containers_.back().dictionary &&
            ++containers_.back().entries > kMaxPropertyListDictionaryEntries) {
            return PropertyListShape::TooManyEntries;
        }
        if (!empty && !skipLeafText(name, isText)) {
            return PropertyListShape::Unreadable;
        }
        if (referenceWork_ > referenceBudget_) {
            return PropertyListShape::CostlyReferences;
        }
        finished = !rootSeen_;  // a root that is no container is the whole list
        rootSeen_ = true;
        return PropertyListShape::Readable;
    }

    PropertyListShape container(bool dictionary, bool empty)
    {
        const bool isRoot = !rootSeen_;
        rootSeen_ = true;
        if (isRoot || !empty) {
            if (containers_.size() == kMaxPropertyListDepth) {
                return PropertyListShape::TooDeep;
            }
            containers_.push_back({dictionary, 0});
        }
        if (!empty) {
            openPath_.push_back(dictionary ? Open::Dict : Open::Array);
        }
        return PropertyListShape::Readable;
    }

    /* An end tag must close the innermost open element, as libplist
       requires; closing the root container ends the list. */
    PropertyListShape closing(std::string_view name, bool& finished)
    {
        Open kind = Open::Plist;
        if (name == "dict") {
            kind = Open::Dict;
        } else if (name == "array") {
            kind = Open::Array;
        } else if (name != "plist") {
            return PropertyListShape::Unreadable;
        }
        if (openPath_.empty() || openPath_.back() != kind) {
            return PropertyListShape::Unreadable;
        }
        openPath_.pop_back();
        if (kind != Open::Plist) {
            containers_.pop_back();
            finished = containers_.empty();
        }
        return PropertyListShape::Readable;
    }

    const char* pos_;
    const char* const end_;
    const std::size_t referenceBudget_;
    std::size_t referenceWork_ = 0;
    bool rootSeen_ = false;
    std::vector<Open> openPath_;
    std::vector<Container> containers_;
};

// ---- Binary -----------------------------------------------------------------

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

/* The object graph of a binary list: every reference is checked to lie
   inside the list and to name an object, and containers are walked depth
   first with an explicit stack, each object once, remembering its height
   and how many objects it expands to when libplist reads it. */
class BinaryScan {
public:
    BinaryScan(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    PropertyListShape run()
    {
        if (size_ < kHeaderSize + kTrailerSize || std::memcmp(data_, "bplist00", 8) != 0 || !readTrailer()) {
            return PropertyListShape::Unreadable;
        }
        expansionLimit_ = size_ / refSize_;
        visit_.assign(objectCount_, kUnvisited);
        expanded_.assign(objectCount_, 0);
        return walk(root_);
    }

private:
    static constexpr std::uint16_t kUnvisited = 0;
    static constexpr std::uint16_t kInProgress = std::numeric_limits<std::uint16_t>::max();

    struct Frame {
        std::uint64_t object;
        std::uint64_t refs;   // offset of the first reference
        std::uint64_t count;  // references
        std::uint64_t next = 0;
        std::uint16_t height = 0;  // tallest child so far
        std::uint64_t expanded = 1;
    };

    /* Big-endian unsigned integer of `width` (1 to 8) bytes at `offset`. */
    std::uint64_t number(std::uint64_t offset, unsigned width) const
    {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            value = value << 8 | data_[offset + i];
        }
        return value;
    }

    bool readTrailer()
    {
        const std::uint64_t trailer = size_ - kTrailerSize;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        objectCount_ = number(trailer + 8, 8);
        root_ = number(trailer + 16, 8);
        table_ = number(trailer + 24, 8);
        return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && objectCount_ >= 1 &&
               root_ < objectCount_ && table_ >= kHeaderSize && table_ < trailer &&
               objectCount_ <= (trailer - table_) / offsetSize_;
    }

    /* Where object `index` starts; false when outside the object area. */
    bool objectOffset(std::uint64_t index, std::uint64_t& offset) const
    {
        offset = number(table_ + index * offsetSize_, offsetSize_);
        return offset >= kHeaderSize && offset < table_;
    }

    static bool isContainer(unsigned char marker)
    {
        const unsigned type = marker >> 4;
        return type == 0xA || type == 0xC || type == 0xD;  // array, set, dictionary
    }

    /* The references of the container object at `offset`: an array or set
       holds `count` of them, a dictionary twice that, keys first. A count
       of 15 or more follows the marker as an integer object. Everything
       must lie before the offset table. */
    bool references(std::uint64_t offset, std::uint64_t& refs, std::uint64_t& count) const
    {
        const unsigned type = data_[offset] >> 4;
        count = data_[offset] & 0x0F;
        refs = offset + 1;
        if (count == 0x0F) {
            if (refs >= table_ || data_[refs] >> 4 != 0x1 || (data_[refs] & 0x0F) > 3) {
                return false;
            }
            const unsigned width = 1u << (data_[refs] & 0x0F);
            if (table_ - refs - 1 < width) {
                return false;
            }
            count = number(refs + 1, width);
            refs += 1 + width;
        }
        const std::uint64_t room = (table_ - refs) / refSize_;
        if (type == 0xD) {
            if (count > room / 2) {
                return false;
            }
            count *= 2;
        }
        return count <= room;
    }

    /* Starts on `object` under the frames already on the stack, or adds it
       to the top frame when it is a leaf or already measured. */
    PropertyListShape enter(std::uint64_t object)
    {
        if (visit_[object] == kInProgress) {
            return PropertyListShape::Unreadable;  // a cycle: libplist refuses it as well
        }
        if (visit_[object] == kUnvisited) {
            std::uint64_t offset = 0;
            if (!objectOffset(object, offset)) {
                return PropertyListShape::Unreadable;
            }
            if (isContainer(data_[offset])) {
                Frame frame{object, 0, 0};
                if (!references(offset, frame.refs, frame.count)) {
                    return PropertyListShape::Unreadable;
                }
                if (stack_.size() == kMaxPropertyListDepth) {
                    return PropertyListShape::TooDeep;
                }
                visit_[object] = kInProgress;
                stack_.push_back(frame);
                return PropertyListShape::Readable;
            }
            visit_[object] = 1;  // a leaf: height 0
            expanded_[object] = 1;
        }
        return addToParent(static_cast<std::uint16_t>(visit_[object] - 1), expanded_[object]);
    }

    /* A measured child of the top frame: `height` containers tall (a leaf
       is 0), expanding to `expanded` objects. */
    PropertyListShape addToParent(std::uint16_t height, std::uint64_t expanded)
    {
        if (stack_.empty()) {
            return expanded > expansionLimit_ ? PropertyListShape::ExpandsTooFar
                                              : PropertyListShape::Readable;
        }
        if (stack_.size() + height > kMaxPropertyListDepth) {
            return PropertyListShape::TooDeep;
        }
        Frame& parent = stack_.back();
        parent.height = height > parent.height ? height : parent.height;
        parent.expanded += expanded;
        return parent.expanded > expansionLimit_ ? PropertyListShape::ExpandsTooFar
                                                 : PropertyListShape::Readable;
    }

    PropertyListShape walk(std::uint64_t root)
    {
        PropertyListShape shape = enter(root);
        std::uint64_t references = 0;
        while (shape == PropertyListShape::Readable && !stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next == top.count) {
                const Frame done = top;
                stack_.pop_back();
                visit_[done.object] = static_cast<std::uint16_t>(done.height + 2);
                expanded_[done.object] = static_cast<std::uint32_t>(done.expanded);
                shape = addToParent(static_cast<std::uint16_t>(done.height + 1), done.expanded);
                continue;
            }
            // Every reference read adds at least one object to what the
            // root expands to, so this also bounds the walk itself.
            if (++references > expansionLimit_) {
                return PropertyListShape::ExpandsTooFar;
            }
            const std::uint64_t child = number(top.refs + top.next * refSize_, refSize_);
            ++top.next;
            shape = child < objectCount_ ? enter(child) : PropertyListShape::Unreadable;
        }
        return shape;
    }

    const unsigned char* const data_;
    const std::uint64_t size_;
    // As many objects as the list has room for references.
    std::uint64_t expansionLimit_ = 0;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t root_ = 0;
    std::uint64_t table_ = 0;
    // Per object (six bytes, one per byte of the list at most): unvisited,
    // in progress, or its height plus one; and what it expands to, which
    // stays below the expansion limit and so below 2^32 (libplist takes
    // lists of 32-bit sizes).
    std::vector<std::uint16_t> visit_;
    std::vector<std::uint32_t> expanded_;
    std::vector<Frame> stack_;
};

}  // namespace

PropertyListShape CheckPropertyListShape(const char* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        return PropertyListShape::Unreadable;  // beyond what libplist takes
    }
    if (size >= 6 && std::memcmp(data, "bplist", 6) == 0) {
        return BinaryScan(reinterpret_cast<const unsigned char*>(data), size).run();
    }
    return XmlScan(data, size).run();
}

}  // namespace verdles::detail
