// Comment groups out of a Perl-syntax pattern, reading it the way
// boost.regex reads it where that decides what is a comment: escapes,
// quotes, character classes and the names of groups and references.
#include <VerdlesPanel/utils/internal/RegexPattern.h>

#include <algorithm>
#include <string>

namespace verdles::detail {

namespace {

const char kEmptyGroup[] = "(?:)";

/* One left-to-right copy of the pattern. */
class CommentFreeCopy {
public:
    explicit CommentFreeCopy(const std::string& pattern) : in_(pattern) { out_.reserve(pattern.size()); }

    std::string run()
    {
        while (i_ < in_.size()) {
            const char c = in_[i_];
            if (c == '\\') {
                escape();
            } else if (c == '[') {
                characterClass();
            } else if (startsWith("(?#")) {
                comment();
            } else if (startsWith("(?")) {
                groupOpening();
            } else {
                copy(1);
            }
        }
        return out_;
    }

private:
    bool startsWith(const char* text) const
    {
        return in_.compare(i_, std::char_traits<char>::length(text), text) == 0;
    }
    bool at(std::size_t offset, char c) const { return i_ + offset < in_.size() && in_[i_ + offset] == c; }

    void copy(std::size_t count)
    {
        count = std::min(count, in_.size() - i_);
        out_.append(in_, i_, count);
        i_ += count;
    }

    /* Copies through the first `terminator` (boost reads names raw up to
       it), or to the end when there is none. */
    void copyThrough(char terminator)
    {
        const std::size_t end = in_.find(terminator, i_);
        copy(end == std::string::npos ? std::string::npos : end - i_ + 1);
    }

    /* \Q...\E as literal text; \k and \g with a delimited name; any other
       escape as its two characters. */
    void escape()
    {
        if (at(1, 'Q')) {
            const std::size_t end = in_.find("\\E", i_ + 2);
            copy(end == std::string::npos ? std::string::npos : end - i_ + 2);
            return;
        }
        if ((at(1, 'k') || at(1, 'g')) && (at(2, '<') || at(2, '\'') || at(2, '{'))) {
            const char open = in_[i_ + 2];
            copy(3);
            copyThrough(open == '<' ? '>' : open == '{' ? '}' : '\'');
            return;
        }
        copy(2);
    }

    /* A class up to its "]": a "]" right after "[" or "[^" is a member, so
       is anything escaped, and [:name:], [.name.] and [=name=] are read
       whole. */
    void characterClass()
    {
        copy(1);
        if (at(0, '^')) {
            copy(1);
        }
        if (at(0, ']')) {
            copy(1);
        }
        while (i_ < in_.size()) {
            const char c = in_[i_];
            if (c == '\\') {
                copy(2);
            } else if (c == '[' && (at(1, ':') || at(1, '.') || at(1, '='))) {
                const std::size_t end = in_.find(std::string{in_[i_ + 1], ']'}, i_ + 2);
                copy(end == std::string::npos ? 1 : end - i_ + 2);
            } else {
                copy(1);
                if (c == ']') {
                    return;
                }
            }
        }
    }

    /* "(?#...)" becomes an empty group; one without its ")" runs to the end
       and is copied as it is (boost refuses it). */
    void comment()
    {
        const std::size_t close = in_.find(')', i_ + 3);
        if (close == std::string::npos) {
            copy(std::string::npos);
            return;
        }
        out_ += kEmptyGroup;
        i_ = close + 1;
    }

    /* "(?" and, for the groups and conditions that carry one, the name. */
    void groupOpening()
    {
        copy(2);
        // NOLINTBEGIN(bugprone-branch-clone): one branch per syntax
        if (at(0, '<') && !at(1, '=') && !at(1, '!')) {
            copyThrough('>');  // (?<name>
        } else if (at(0, '\'')) {
            copy(1);
            copyThrough('\'');  // (?'name'
        } else if (at(0, 'P') && at(1, '<')) {
            copyThrough('>');  // (?P<name>
        } else if (at(0, 'P') && (at(1, '=') || at(1, '>'))) {
            copyThrough(')');  // (?P=name) (?P>name)
        } else if (at(0, '&')) {
            copyThrough(')');  // (?&name)
        } else if (at(0, '(') && at(1, '<')) {
            copyThrough('>');  // (?(<name>)
        } else if (at(0, '(') && at(1, '\'')) {
            copy(2);
            copyThrough('\'');  // (?('name')
        } else if (at(0, '(') && at(1, 'R') && at(2, '&')) {
            copyThrough(')');  // (?(R&name)
        }
        // NOLINTEND(bugprone-branch-clone)
    }

    const std::string& in_;
    std::size_t i_ = 0;
    std::string out_;
};

bool isPatternSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/* Whether some "(?#" still in `prepared` follows a "+", white space
   between them aside (boost skips it in free-spacing mode), and ends with
   a ")" (one that runs to the end of the pattern cannot be followed). */
bool commentFollowsPlus(const std::string& prepared)
{
    for (std::size_t at = prepared.find("(?#");
         at != std::string::npos && prepared.find(')', at + 3) != std::string::npos;
         at = prepared.find("(?#", at + 1)) {
        std::size_t before = at;
        while (before > 0 && isPatternSpace(prepared[before - 1])) {
            --before;
        }
        if (before > 0 && prepared[before - 1] == '+') {
            return true;
        }
    }
    return false;
}

}  // namespace

bool PrepareRegexPattern(const std::string& pattern, std::string& prepared)
{
    if (pattern.size() > kMaxRegexPatternBytes) {
        return false;
    }
    std::string copy = CommentFreeCopy(pattern).run();
    if (commentFollowsPlus(copy)) {
        return false;
    }
    prepared.swap(copy);
    return true;
}

}  // namespace verdles::detail
