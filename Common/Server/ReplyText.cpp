#include "Common/Server/ReplyText.h"

#include <charconv>
#include <sstream>

#include "Common/Server/XmlPageCache.h"
#include "Platform/Utf8.h"

namespace vx::replytext {

std::optional<std::int64_t> parseSignedDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes "-" but not "+"; the server's numbers may carry either.
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::string normalized = negative ? "-" : "";
  normalized.append(digits);
  std::int64_t value = 0;
  const char* end = normalized.data() + normalized.size();
  const auto [stop, failure] = std::from_chars(normalized.data(), end, value);
  if (failure != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::vector<Record> childRecords(const pugi::xml_node& parent, const char* path) {
  std::vector<Record> records;
  for (const auto& selected : parent.select_nodes(path)) {
    Record record;
    for (const auto& child : selected.node().children()) {
      if (child.type() != pugi::node_element) continue;
      record[child.name()] = child.text().get();
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<std::string> commandText(const pugi::xml_node& document, const char* name) {
  const auto element = document.child("commands").child("command").child(name);
  if (!element) return std::nullopt;
  return std::string(element.text().get());
}

std::string documentText(const pugi::xml_node& document) {
  std::ostringstream out;
  document.print(out, "", pugi::format_raw);
  return out.str();
}

namespace {

// Before main, while no other thread parses: the reader's memory functions are
// plain globals.
const bool pageCacheInstalled = (installXmlPageCache(), true);

// The reader takes the bytes of a body that claims no other encoding as UTF-8
// without checking them, but a document that is not in its encoding is no
// XML. Its texts would reach the clients in string fields that their
// protobuf readers refuse, and once stored in a setting they would spoil
// every settings reply of the domain.
bool isUtf8Node(const pugi::xml_node& node) {
  if (!platform::isValidUtf8(node.name()) || !platform::isValidUtf8(node.value())) return false;
  for (const auto& attribute : node.attributes()) {
    if (!platform::isValidUtf8(attribute.name()) || !platform::isValidUtf8(attribute.value())) {
      return false;
    }
  }
  return true;
}

// The walk is not recursive, so that a deeply nested reply cannot exhaust the stack.
class Utf8Check : public pugi::xml_tree_walker {
 public:
  bool for_each(pugi::xml_node& node) override {
    allUtf8 = isUtf8Node(node);
    return allUtf8;
  }
  bool allUtf8 = true;
};

bool isAllUtf8(pugi::xml_document& document) {
  Utf8Check check;
  document.traverse(check);
  return check.allUtf8;
}

}  // namespace

pugi::xml_document parseBody(std::string_view body) {
  pugi::xml_document document;
  // A text of white space alone is a value too (" " reads as false, not as no
  // value); white space between elements stays out.
  constexpr unsigned options =
      (pugi::parse_default & ~pugi::parse_doctype) | pugi::parse_ws_pcdata_single;
  if (!document.load_buffer(body.data(), body.size(), options) || !isAllUtf8(document)) {
    document.reset();
  }
  return document;
}

}  // namespace vx::replytext
