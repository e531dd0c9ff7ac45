// Parses text as XML with libxml2, for tests that check a drawing or a page
// is well-formed and look into its structure.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace korva::testing {

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// The parsed document, or null when the text is not well-formed XML. No
// network access and no external entity is loaded.
inline XmlDoc parseXml(std::string_view text) {
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "memory.xml", "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

inline std::string nodeName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Number of elements named `name` in the subtree of `n` (n included).
inline int countElements(const xmlNode* n, std::string_view name) {
  int count = 0;
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nodeName(n) == name) ++count;
    count += countElements(n->children, name);
  }
  return count;
}

// The text content of the first element named `name` (depth first), or "".
inline std::string firstText(const xmlNode* n, std::string_view name) {
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nodeName(n) == name) {
      xmlChar* t = xmlNodeGetContent(n);
      std::string s = t ? reinterpret_cast<const char*>(t) : "";
      xmlFree(t);
      return s;
    }
    std::string inner = firstText(n->children, name);
    if (!inner.empty()) return inner;
  }
  return "";
}

// Every text content of the elements named `name`, joined with "|".
inline std::string allTexts(const xmlNode* n, std::string_view name) {
  std::string out;
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nodeName(n) == name) {
      xmlChar* t = xmlNodeGetContent(n);
      out += std::string(t ? reinterpret_cast<const char*>(t) : "") + "|";
      xmlFree(t);
    } else {
      out += allTexts(n->children, name);
    }
  }
  return out;
}

}  // namespace korva::testing
