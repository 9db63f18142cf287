#pragma once
// An HTML page as a browser's parser reads it (libxml2's HTML parser), asked
// with XPath: what a test checks of a report, instead of searching its text.

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

namespace trainradio::testing {

class HtmlDocument {
 public:
  // Parse errors (libxml2 is lenient, as browsers are) are counted, not fatal.
  explicit HtmlDocument(const std::string& html)
      : doc_(::htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                              HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)) {}
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  bool ok() const { return doc_ != nullptr; }

  // The text content of every node `xpath` selects, in document order, with
  // runs of white space between words kept as they are.
  std::vector<std::string> Texts(const std::string& xpath) const {
    std::vector<std::string> texts;
    ForEach(xpath, [&texts](xmlNodePtr node) {
      xmlChar* content = ::xmlNodeGetContent(node);
      texts.emplace_back(content != nullptr ? reinterpret_cast<const char*>(content) : "");
      ::xmlFree(content);
    });
    return texts;
  }

  std::size_t Count(const std::string& xpath) const {
    std::size_t count = 0;
    ForEach(xpath, [&count](xmlNodePtr) { ++count; });
    return count;
  }

  // The cells' texts of every row `rowXpath` selects.
  std::vector<std::vector<std::string>> Rows(const std::string& rowXpath) const {
    std::vector<std::vector<std::string>> rows;
    const std::size_t n = Count(rowXpath);
    for (std::size_t i = 1; i <= n; ++i) rows.push_back(Texts("(" + rowXpath + ")[" + std::to_string(i) + "]/td"));
    return rows;
  }

 private:
  struct DocFree {
    void operator()(xmlDocPtr doc) const { ::xmlFreeDoc(doc); }
  };

  template <typename Visit>
  void ForEach(const std::string& xpath, Visit visit) const {
    if (!doc_) return;
    xmlXPathContextPtr context = ::xmlXPathNewContext(doc_.get());
    xmlXPathObjectPtr result = ::xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
    if (result != nullptr && result->nodesetval != nullptr) {
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) visit(result->nodesetval->nodeTab[i]);
    }
    ::xmlXPathFreeObject(result);
    ::xmlXPathFreeContext(context);
  }

  std::unique_ptr<xmlDoc, DocFree> doc_;
};

}  // namespace trainradio::testing
