/* Texts of a repeated shape for tests of the XML layer's input limits:
 * a unit many times, or a numbered unit ("<n0/><n1/>...") when each must
 * differ. */
#ifndef VERDLES_TESTS_UTILS_XMLTEXTSHAPES_H
#define VERDLES_TESTS_UTILS_XMLTEXTSHAPES_H

#include <cstddef>
#include <string>

namespace testsupport {

inline std::string repeated(const std::string& unit, std::size_t count)
{
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

inline std::string numbered(const char* before, const char* after, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += before + std::to_string(i) + after;
    }
    return out;
}

}  // namespace testsupport

#endif
