// The local configuration half of PrefsManagerWrapper: loading the file the
// preferences service names, namespace properties and URL redirections.

#include <exception>
#include <map>
#include <string>

#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

using Properties = std::map<std::string, std::string>;
using NamespaceMap = std::map<std::string, Properties>;

const char* const kSchemeSeparator = "://";
const char* const kNamespacesQuery = "//Q4Config/config/namespace";
const char* const kLinksQuery = "//Q4Config/redirections/hostRedirections/link";

/* A property's value: the compact text of its first child that is not a
   comment. Text nodes, empty elements and empty values yield nothing. */
bool ReadPropertyValue(PelixUtils::XMLParser& config, void* property, std::string& value)
{
    return property != nullptr && config.getNodeXMLString(property, value) && !value.empty();
}

void LoadNamespace(PelixUtils::XMLParser& config, void* namespaceNode, NamespaceMap& namespaces)
{
    const Properties attributes = config.getAttrsMapOfNode(namespaceNode);
    const auto name = attributes.find("name");
    if (name == attributes.end()) {
        return;
    }
    int childCount = 0;
    void* children = config.getChildrenNodeList(namespaceNode, &childCount);
    if (childCount == 0) {
        return;
    }
    Properties& properties = namespaces[name->second];  // an earlier namespace of that name stays
    for (int index = 0; index < childCount; ++index) {
        void* property = config.getNodeAtIndexFromNodeList(children, index);
        std::string value;
        if (!ReadPropertyValue(config, property, value)) {
            continue;
        }
        const Properties propertyAttributes = config.getAttrsMapOfNode(property);
        const auto key = propertyAttributes.find("name");
        properties.emplace(key == propertyAttributes.end() ? std::string() : key->second, value);
    }
}

void LoadNamespaces(PelixUtils::XMLParser& config, NamespaceMap& namespaces)
{
    int count = 0;
    void* list = config.getNodeListForXQuery(kNamespacesQuery, &count);
    for (int index = 0; index < count; ++index) {
        void* namespaceNode = config.getNodeAtIndexFromNodeList(list, index);
        if (namespaceNode != nullptr) {
            LoadNamespace(config, namespaceNode, namespaces);
        }
    }
}

/* Every link of every hostRedirections element, in document order, from
   one query; each link's "from" and "to" are read from its own children,
   so the cost grows with the number of links, not with its square. */
void LoadRedirections(PelixUtils::XMLParser& config, Properties& redirections)
{
    int count = 0;
    void* links = config.getNodeListForXQuery(kLinksQuery, &count);
    const char* const names[] = {"from", "to"};
    for (int index = 0; index < count; ++index) {
        void* link = config.getNodeAtIndexFromNodeList(links, index);
        std::string values[2];
        bool found[2] = {false, false};
        if (link != nullptr && config.getValuesOfNamedChildren(link, names, 2, values, found) == 2 &&
            !values[0].empty() && !values[1].empty()) {
            redirections.emplace(values[0], values[1]);  // the first link of a "from" wins
        }
    }
}

std::string ReplacedEverywhere(const std::string& url, const std::string& what, const std::string& with)
{
    std::string result(url);
    StringUtils::Replace(result, what, with);
    return result;
}

}  // namespace

bool PrefsManagerWrapper::askConfigPath(std::string& path)
{
    std::string reply;
    if (!getQLMCConfigXmlPath(reply)) {
        return false;
    }
    PelixUtils::XMLParser replyXml;
    return replyXml.initWithXMLString(reply) && replyXml.stringValueForXQuery("//output", path) &&
           !path.empty();
}

bool PrefsManagerWrapper::initLocalConfig()
{
    try {
        std::string path;
        if (!askConfigPath(path)) {
            return false;
        }
        PelixUtils::XMLParser config;
        if (!config.initWithXMLPath(path)) {
            return false;
        }
        // Loaded into copies and swapped in at the end, so that a failure
        // part-way leaves both maps as they were.
        NamespaceMap namespaces(namespaceProperties);
        Properties redirections(hostRedirections);
        LoadNamespaces(config, namespaces);
        LoadRedirections(config, redirections);
        namespaceProperties.swap(namespaces);
        hostRedirections.swap(redirections);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string PrefsManagerWrapper::getNamespaceProperty(const std::string& namespaceName,
                                                      const std::string& key, const char* defaultValue) const
{
    try {
        const auto properties = namespaceProperties.find(namespaceName);
        if (properties != namespaceProperties.end()) {
            const auto value = properties->second.find(key);
            if (value != properties->second.end()) {
                return value->second;
            }
        }
        return defaultValue != nullptr ? std::string(defaultValue) : std::string();
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string PrefsManagerWrapper::getProtocolFromURL(const std::string& url)
{
    try {
        if (url.empty()) {
            return std::string();
        }
        const std::size_t separator = url.find(kSchemeSeparator);
        if (separator == std::string::npos) {
            return "http://";
        }
        return url.substr(0, separator + std::char_traits<char>::length(kSchemeSeparator));
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string PrefsManagerWrapper::getHostNameWithPortFromURL(const std::string& url)
{
    try {
        std::size_t start = 0;
        const std::size_t separator = url.find(kSchemeSeparator);
        if (separator != std::string::npos) {
            start = separator + std::char_traits<char>::length(kSchemeSeparator);
        }
        const std::size_t slash = url.find('/', start);
        return url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string PrefsManagerWrapper::getRedirectionUrl(const std::string& url) const
{
    try {
        if (url.empty()) {
            return std::string();
        }
        const std::size_t question = url.find('?');
        const std::string base = url.substr(0, question);
        const std::string query = question == std::string::npos ? std::string() : url.substr(question);
        const auto whole = hostRedirections.find(base);
        if (whole != hostRedirections.end()) {
            return whole->second + query;
        }
        const std::string host = getHostNameWithPortFromURL(url);
        // A URL without a scheme has no scheme-and-authority prefix of its
        // own to rewrite, so only its authority is looked up.
        if (url.find(kSchemeSeparator) != std::string::npos) {
            const auto prefix = hostRedirections.find(getProtocolFromURL(url) + host);
            if (prefix != hostRedirections.end()) {
                return ReplacedEverywhere(url, prefix->first, prefix->second);
            }
        }
        const auto authority = hostRedirections.find(host);
        if (authority != hostRedirections.end()) {
            return ReplacedEverywhere(url, authority->first, authority->second);
        }
        return url;
    } catch (const std::exception&) {
        return std::string();  // out of memory: even a copy of `url` may fail
    }
}
