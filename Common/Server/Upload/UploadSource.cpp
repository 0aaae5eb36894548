#include "Common/Server/Upload/UploadSource.h"

#include <algorithm>
#include <cstring>

namespace vx {

UploadSource UploadSource::fromBytes(std::string bytes) {
  auto data = std::make_shared<std::string>(std::move(bytes));
  auto offset = std::make_shared<std::size_t>(0);
  UploadSource source;
  source.length = data->size();
  source.read = [data, offset](char* buffer, std::size_t size) {
    std::size_t count = std::min(size, data->size() - *offset);
    std::memcpy(buffer, data->data() + *offset, count);
    *offset += count;
    return count;
  };
  return source;
}

UploadSource UploadSource::fromReader(Reader reader, std::uint64_t length) {
  UploadSource source;
  source.read = std::move(reader);
  source.length = length;
  return source;
}

}  // namespace vx
