#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vx::platform {

// An item that a testing operation carries along, with the properties the
// framework's items answer.
struct FileProviderTestingItem {
  std::string identifier;
  std::string filename;
  // None for an item that does not answer the document size.
  std::optional<std::int64_t> documentSize;

  auto operator<=>(const FileProviderTestingItem&) const = default;
};

// One operation that the File Provider holds back for a domain in its testing
// mode. Two listings of the same pending work give equal operations, so they
// can be matched again.
struct FileProviderTestingOperation {
  // The framework's operation kinds and sides, by raw value.
  static constexpr std::int64_t ingestion = 0;
  static constexpr std::int64_t lookup = 1;
  static constexpr std::int64_t creation = 2;
  static constexpr std::int64_t modification = 3;
  static constexpr std::int64_t deletion = 4;
  static constexpr std::int64_t contentFetch = 5;
  static constexpr std::int64_t childrenEnumeration = 6;
  static constexpr std::int64_t collisionResolution = 7;
  static constexpr std::int64_t diskSide = 0;
  static constexpr std::int64_t fileProviderSide = 1;

  std::int64_t type = ingestion;
  // The operation's own side; for a creation, modification or deletion the
  // side it is applied to.
  std::int64_t side = diskSide;
  // The identifier of the item acted on; for a deletion its source item's.
  std::string itemIdentifier;
  // The item of an ingestion, the source item of a creation or modification,
  // the item that resolves a collision.
  std::optional<FileProviderTestingItem> item;
  // The item a modification or deletion is applied to.
  std::string targetItemIdentifier;
  std::int64_t changedFields = 0;

  auto operator<=>(const FileProviderTestingOperation&) const = default;

  // The operation's text form, as the framework describes it.
  std::string description() const;
};

}  // namespace vx::platform
