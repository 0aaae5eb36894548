#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vx::platform {

// An item that the File Provider hands out through its enumerators. The
// properties the framework marks optional read as absent (false, or an empty
// content type) on an item that does not provide them.
class FileProviderItem {
 public:
  virtual ~FileProviderItem() = default;

  virtual std::string itemIdentifier() const = 0;
  virtual std::string contentType() const { return {}; }
  virtual bool isDownloading() const { return false; }
  virtual bool isUploading() const { return false; }

 protected:
  FileProviderItem() = default;
  FileProviderItem(const FileProviderItem&) = default;
  FileProviderItem& operator=(const FileProviderItem&) = default;
};

using FileProviderItems = std::vector<std::shared_ptr<const FileProviderItem>>;

}  // namespace vx::platform
