/*
 * Each function binds the shared escaping loop to one rule table and to std::string output.
 */
#include <VerdlesPanel/utils/internal/XmlEscaping.h>

namespace verdles::detail {

void AppendEscapedText(const char* text, std::string& out)
{
    AppendEscaped(text, kTextEscapes, out);
}

void AppendEscapedAttribute(const char* text, std::string& out)
{
    AppendEscaped(text, kAttributeEscapes, out);
}

}  // namespace verdles::detail
