#include <locale.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdlib>

#include "Common/Server/Model/ProviderFile.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

// The last component of a server path; trailing slashes are ignored and a
// path of slashes only is "/".
std::string lastPathComponent(const std::string& path) {
  const auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return path.empty() ? std::string() : std::string("/");
  const auto slash = path.rfind('/', end);
  const auto start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

// The whole text must be a number in the C locale (decimal, exponent,
// hexadecimal, infinity or not-a-number); leading blanks are refused.
double epochSeconds(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return 0;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, cLocale);
  if (end != text.c_str() + text.size()) return 0;
  return value;
}

std::uint64_t byteCount(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || stop != text.data() + text.size()) return 0;
  return value;
}

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool ProviderFile::isSharedTopLevelPath(const std::string& path) {
  return startsWith(path, "/SHARED/") && std::count(path.begin(), path.end(), '/') == 3;
}

void ProviderFile::toDbFile(ProviderFile& file, const replytext::Record& record) {
  using replytext::optionalText;
  const auto path = optionalText(record, "path");
  const std::string shownPath = path.value_or("");
  const auto is = [&record](const char* key, const char* expected) {
    return optionalText(record, key) == expected;
  };
  const auto deny = [&shownPath, &file](const char* what, FileFlags bit) {
    logVerbose(what + shownPath);
    file.flags.insert(bit);
  };

  if (path) {
    if (startsWith(*path, "/EXTERNAL/") || startsWith(*path, "/SHARED/")) {
      file.flags.insert(FileFlags::DirectLinkAllowed);
    }
    file.name = lastPathComponent(*path);
  } else {
    file.name.clear();
  }
  file.etag = optionalText(record, "etag").value_or("");
  file.lastmodified = epochSeconds(optionalText(record, "modifiedepochutc").value_or("0"));
  file.size = byteCount(optionalText(record, "fullsize").value_or("0"));
  if (is("type", "dir")) file.flags.insert(FileFlags::Directory);
  if (!is("candownload", "1")) deny("Cannot read: ", FileFlags::ReadDenied);
  if (!is("canupload", "1")) deny("Cannot write: ", FileFlags::WriteDenied);
  if (!is("canrename", "1")) deny("Cannot rename: ", FileFlags::RenameDenied);
  if (is("candelete", "0")) deny("Cannot delete: ", FileFlags::DeleteDenied);
  if (is("cansetacls", "1")) file.flags.insert(FileFlags::CanSetAcl);
  if (is("isshareable", "1")) file.flags.insert(FileFlags::IsShareable);
  if (is("encryptedfolder", "1")) deny("Is encrypted: ", FileFlags::EncryptedFolder);
  if (!is("isdownloadstable", "1")) file.flags.insert(FileFlags::IsDownloadUnstable);
  if (is("canchangeetag", "1")) file.flags.insert(FileFlags::CanChangeETag);
  if (is("checkcslock", "1")) file.flags.insert(FileFlags::CheckCSLock);
  const bool sharedTopLevel = path && isSharedTopLevelPath(*path);
  if (sharedTopLevel && is("issyncable", "0")) deny("Sync not allowed: ", FileFlags::DisallowSync);
  if (!is("isdatasyncable", "1") || (sharedTopLevel && !is("issyncable", "1"))) {
    file.flags.insert(FileFlags::NonSyncableItem);
  }
}

}  // namespace vx
