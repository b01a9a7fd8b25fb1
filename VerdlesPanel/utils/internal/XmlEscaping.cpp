#include <VerdlesPanel/utils/internal/XmlEscaping.h>

namespace verdles::detail {

void AppendEscapedText(const char* text, std::string& out)
{
    AppendEscaped(text, kXmlEscapes.text, out);
}

void AppendEscapedAttribute(const char* text, std::string& out)
{
    AppendEscaped(text, kXmlEscapes.attribute, out);
}

}  // namespace verdles::detail
