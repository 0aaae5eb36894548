#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Common/Server/ReplyText.h"
#include "Common/Utilities/FileFlags.h"
#include "Platform/FileProviderItem.h"

namespace vx {

// One file or folder of a server account as the File Provider side sees it:
// what the server reports about the item, and every item property derived
// from it. The properties are pure functions of the stored fields.
class ProviderFile : public platform::FileProviderItem {
 public:
  // The File Provider framework's constants, by their values.
  static constexpr const char* rootContainerItemIdentifier =
      "NSFileProviderRootContainerItemIdentifier";
  static constexpr const char* revisionFileIdentifier = "RevisionFile";
  static constexpr const char* folderContentType = "public.folder";
  static constexpr const char* itemContentType = "public.item";
  // The record table, named after the type with its leading capital lowered.
  static constexpr const char* databaseTableName = "providerFile";

  enum FileSystemFlag : std::uint32_t {
    userExecutable = 1,
    userReadable = 2,
    userWritable = 4,
    pathExtensionHidden = 16,
  };
  enum Capability : std::uint32_t {
    allowsReading = 1,
    allowsWriting = 2,
    allowsReparenting = 4,
    allowsRenaming = 8,
    allowsTrashing = 16,
    allowsDeleting = 32,
    allowsEvicting = 64,
  };

  // Two opaque byte strings; a rename or move changes only the metadata part.
  struct ItemVersion {
    std::optional<std::string> contentVersion;
    std::optional<std::string> metadataVersion;
    bool operator==(const ItemVersion&) const = default;
  };

  ProviderFile() = default;
  virtual ~ProviderFile() = default;
  ProviderFile(const ProviderFile&) = default;
  ProviderFile& operator=(const ProviderFile&) = default;

  std::int64_t id = 0;
  std::string name;
  FileFlags flags;
  std::int64_t parent = 0;
  std::uint64_t size = 0;
  double lastmodified = 0;
  std::optional<double> lastmodifiedLocal;
  std::int64_t version = 0;
  std::string displayName;
  std::string etag;
  std::uint64_t lockfileid = 0;

  // Item properties.
  std::string filename() const;
  std::string itemIdentifier() const override;
  std::string parentItemIdentifier() const;
  std::string contentType() const override;
  std::uint32_t fileSystemFlags() const;
  std::uint32_t capabilities() const;
  std::uint64_t documentSize() const { return size; }
  std::chrono::system_clock::time_point contentModificationDate() const;
  ItemVersion itemVersion() const;
  std::map<std::string, std::uint64_t> userInfo() const;
  std::vector<std::string> decorations() const;

  // Keyed coding of the eleven fields; also the row form of the record table.
  nlohmann::json encode() const;
  // Throws nlohmann::json::exception when a required key is missing or holds a
  // value of the wrong type, or a number that its field cannot hold exactly.
  static ProviderFile decode(const nlohmann::json& coded);

  // Fills an item from one entry of a server reply (element name to text):
  // name, etag, modification time, size and the permission bits. Only adds
  // bits; the caller passes a new item.
  static void toDbFile(ProviderFile& file, const replytext::Record& record);
  // "/SHARED/<owner>/<folder>": the top of a folder someone shared.
  static bool isSharedTopLevelPath(const std::string& path);

 protected:
  void decodeFields(const nlohmann::json& coded);
};

}  // namespace vx
