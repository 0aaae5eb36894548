#include "Common/Utilities/FolderArchiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vx {

namespace {

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

// The archives being written, so that the stop can wait for them to clean up.
struct Writing {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
  std::atomic<bool> stopped{false};
};

Writing& writing() {
  // Never freed: an archive may still be written while the process ends.
  static auto* state = new Writing();
  return *state;
}

// Counts one archive under way for as long as it lives.
class WritingScope {
 public:
  WritingScope() {
    std::lock_guard guard(writing().mutex);
    if (writing().stopped) {
      throw std::runtime_error("No archive is written while the process stops");
    }
    ++writing().count;
  }
  ~WritingScope() {
    {
      std::lock_guard guard(writing().mutex);
      --writing().count;
    }
    writing().ended.notify_all();
  }
  WritingScope(const WritingScope&) = delete;
  WritingScope& operator=(const WritingScope&) = delete;
};

void throwWhenStopped() {
  if (writing().stopped) throw std::runtime_error("The archive was abandoned as the process stops");
}

[[noreturn]] void fail(zip_t* archive, const std::string& what) {
  throw std::runtime_error(what + ": " + zip_strerror(archive));
}

// One file of the folder, read only while the archive is written: opened
// without following a link, and read up to the size it had when the folder
// was listed, so a log file that grows meanwhile still gives a sound entry.
class FileSource {
 public:
  FileSource(std::filesystem::path path, const struct stat& info)
      : path_(std::move(path)),
        size_(static_cast<zip_uint64_t>(info.st_size)),
        mtime_(info.st_mtime) {
    zip_error_init(&error_);
  }
  ~FileSource() {
    if (fd_ >= 0) ::close(fd_);
    zip_error_fini(&error_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* source = static_cast<FileSource*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        return source->open();
      case ZIP_SOURCE_READ:
        return source->read(data, length);
      case ZIP_SOURCE_CLOSE:
        ::close(source->fd_);
        source->fd_ = -1;
        return 0;
      case ZIP_SOURCE_STAT:
        return source->stat(data, length);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error_, data, length);
      case ZIP_SOURCE_FREE:
        delete source;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
      default:
        zip_error_set(&source->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  zip_int64_t open() {
    // Without waiting: a named pipe put in a listed file's place would hold
    // the archive, and every later one behind it, until somebody wrote to it.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return failed(ZIP_ER_OPEN, errno);
    if (!S_ISREG(info.st_mode)) return failed(ZIP_ER_OPEN, EINVAL);
    remaining_ = size_;
    return 0;
  }
  zip_int64_t read(void* data, zip_uint64_t length) {
    // The files are read while the archive is closed; a failed read ends that,
    // and the library then removes what it had written.
    if (writing().stopped) return failed(ZIP_ER_CANCELLED, 0);
    if (remaining_ == 0) return 0;
    const auto wanted = static_cast<std::size_t>(std::min<zip_uint64_t>(length, remaining_));
    ssize_t got;
    do {
      got = ::read(fd_, data, wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return failed(ZIP_ER_READ, errno);
    // The file shrank since it was listed.
    if (got == 0) return failed(ZIP_ER_READ, EIO);
    remaining_ -= static_cast<zip_uint64_t>(got);
    return got;
  }
  zip_int64_t stat(void* data, zip_uint64_t length) {
    auto* info = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
    if (info == nullptr) return -1;
    info->size = size_;
    info->mtime = mtime_;
    info->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(zip_stat_t);
  }
  zip_int64_t failed(int zipError, int systemError) {
    zip_error_set(&error_, zipError, systemError);
    return -1;
  }

  std::filesystem::path path_;
  zip_uint64_t size_;
  time_t mtime_;
  int fd_ = -1;
  zip_uint64_t remaining_ = 0;
  zip_error_t error_;
};

void setUnixMode(zip_t* archive, zip_int64_t index, const struct stat& info) {
  zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(info.st_mode) << 16);
}

void addFile(zip_t* archive, const std::filesystem::path& path, const std::string& name,
             const struct stat& info) {
  auto* state = new FileSource(path, info);
  zip_source_t* source = zip_source_function(archive, &FileSource::callback, state);
  if (source == nullptr) {
    delete state;
    fail(archive, "Cannot read " + path.string());
  }
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
  if (index < 0) {
    zip_source_free(source);
    fail(archive, "Cannot add " + name);
  }
  setUnixMode(archive, index, info);
}

// The folder's entries by name, so the same folder gives the same archive.
std::vector<std::filesystem::path> sortedChildren(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> children;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    children.push_back(entry.path());
  }
  std::sort(children.begin(), children.end());
  return children;
}

void addFolder(zip_t* archive, const std::filesystem::path& folder, const std::string& name,
               const struct stat& info, const ArchiveExclusion& leavesOut) {
  const zip_int64_t index = zip_dir_add(archive, name.c_str(), 0);
  if (index < 0) fail(archive, "Cannot add " + name);
  setUnixMode(archive, index, info);
  for (const auto& child : sortedChildren(folder)) {
    throwWhenStopped();
    if (leavesOut && leavesOut(child)) continue;
    struct stat childInfo {};
    if (::lstat(child.c_str(), &childInfo) != 0) {
      throw std::system_error(errno, std::generic_category(), "Cannot read " + child.string());
    }
    const std::string childName = name + "/" + child.filename().string();
    if (S_ISDIR(childInfo.st_mode)) {
      addFolder(archive, child, childName, childInfo, leavesOut);
    } else if (S_ISREG(childInfo.st_mode)) {
      addFile(archive, child, childName, childInfo);
    }
  }
}

// The folder's own name, also for a path written with a trailing "/".
std::string folderName(const std::filesystem::path& folder) {
  auto normal = folder.lexically_normal();
  if (normal.filename().empty()) normal = normal.parent_path();
  return normal.filename().string();
}

}  // namespace

void FolderArchiver::write(const std::filesystem::path& folder,
                           const std::filesystem::path& archive,
                           const ArchiveExclusion& leavesOut) {
  // The folder the caller names is archived even when the name is a link;
  // links inside it are not followed.
  const WritingScope scope;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw std::runtime_error("No folder at " + folder.string());
  }
  int error = 0;
  Archive zip(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!zip) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    const std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw std::runtime_error("Cannot create " + archive.string() + ": " + message);
  }
  addFolder(zip.get(), folder, folderName(folder), info, leavesOut);
  if (zip_close(zip.get()) != 0) fail(zip.get(), "Cannot write " + archive.string());
  zip.release();
}

bool FolderArchiver::readForUploading(
    const std::filesystem::path& folder, const std::filesystem::path& temporaryFolder,
    const std::function<void(const std::filesystem::path&)>& accessor,
    const ArchiveExclusion& leavesOut) {
  // Also counts the removal of the temporary file below.
  std::optional<WritingScope> scope;
  try {
    scope.emplace();
  } catch (const std::exception&) {
    return false;
  }
  std::string pattern = (temporaryFolder / ".archive-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  const std::filesystem::path temporary = pattern;
  struct RemoveWhenDone {
    const std::filesystem::path& path;
    ~RemoveWhenDone() { ::unlink(path.c_str()); }
  } removeWhenDone{temporary};
  try {
    write(folder, temporary, leavesOut);
  } catch (const std::exception&) {
    return false;
  }
  accessor(temporary);
  return true;
}

void FolderArchiver::stopWriting(std::chrono::milliseconds wait) {
  std::unique_lock guard(writing().mutex);
  writing().stopped = true;
  writing().ended.wait_for(guard, wait, [] { return writing().count == 0; });
}

}  // namespace vx
