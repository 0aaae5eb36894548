#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Server/XmlReadError.h"

namespace vx {

// A path of element names into a parsed reply, followed step by step. A step
// finds the child elements of that name: exactly one continues the path, none
// or several leave it unresolved, and reading a value from an unresolved path
// throws an XmlReadError naming the step and the problem. Looking up never
// throws; only reading does.
class XmlLookup {
 public:
  // From a document (its top-level elements are the first step) or an element.
  explicit XmlLookup(const pugi::xml_node& root);

  XmlLookup operator[](std::string_view name) const;
  // Every child element of that name, in document order, each its own path
  // (none when this path is unresolved): the lists of a reply.
  std::vector<XmlLookup> all(std::string_view name) const;

  // Exactly one element at every step.
  bool exists() const { return !problem_; }
  // Whether the path failed because a step found nothing.
  bool isMissing() const { return problem_ == XmlReadError::Problem::missing; }
  // The element; throws when the path is unresolved.
  const pugi::xml_node& element() const;
  // This path, when it is resolved; throws otherwise.
  const XmlLookup& required() const;
  const std::string& path() const { return path_; }

  // The element's own text: its direct text and CDATA children joined, the text
  // of child elements left out; possibly empty.
  std::string text() const;
  // None when a step finds nothing; a repeated element still fails.
  std::optional<std::string> optionalText() const;
  // None whenever the path is unresolved; never throws.
  std::optional<std::string> textIfSingle() const;

  // An optional "+" or "-" and decimal digits only, within 64 signed bits.
  std::int64_t int64() const;
  std::optional<std::int64_t> optionalInt64() const;
  // A non-empty text; true when, after leading white space, an optional sign and
  // leading zeros, it begins with Y, y, T, t or a digit from 1 to 9.
  bool boolean() const;
  std::optional<bool> optionalBool() const;

  // The truth rule alone, on a text that is not empty.
  static bool truthOf(std::string_view text);
  // The own text of one element.
  static std::string ownText(const pugi::xml_node& element);

 private:
  XmlLookup(pugi::xml_node node, std::string path, std::optional<XmlReadError::Problem> problem);
  [[noreturn]] void fail() const;

  pugi::xml_node node_;
  std::string path_;
  std::optional<XmlReadError::Problem> problem_;
};

}  // namespace vx
