#include "Platform/DomainModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <exception>
#include <system_error>

#include "Platform/DomainModelError.h"
#include "Platform/MachineUniqueId.h"
#include "Platform/SqliteError.h"

namespace vx::platform {

namespace {

constexpr std::string_view uriScheme = "x-coredata://";

constexpr std::string_view schema = R"(
CREATE TABLE IF NOT EXISTS Metadata (
  "key" TEXT PRIMARY KEY NOT NULL,
  "value" TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS DbDomain (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created REAL NOT NULL DEFAULT 0,
  name TEXT NOT NULL,
  "new" INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS DbDomainName ON DbDomain (name);
CREATE TABLE IF NOT EXISTS DbSetting (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  domain INTEGER NOT NULL REFERENCES DbDomain (id) ON DELETE CASCADE,
  "key" INTEGER NOT NULL,
  "value" TEXT NOT NULL,
  encrypted INTEGER NOT NULL DEFAULT 0,
  override INTEGER NOT NULL DEFAULT 0,
  fromDefault INTEGER NOT NULL DEFAULT 0,
  fromRmc INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS DbSettingDomainKey ON DbSetting (domain, "key");
CREATE TABLE IF NOT EXISTS DbConflict (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  domain INTEGER NOT NULL REFERENCES DbDomain (id) ON DELETE CASCADE,
  filePath TEXT NOT NULL DEFAULT '',
  originalPath TEXT NOT NULL DEFAULT '',
  timestamp REAL NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS DbConflictDomain ON DbConflict (domain, timestamp);
)";

// Statements that name every column the backend uses; preparing them proves
// that an existing file holds this model.
constexpr std::array<std::string_view, 4> schemaProbes = {
    R"(SELECT "key", "value" FROM Metadata LIMIT 0)",
    R"(SELECT id, created, name, "new" FROM DbDomain LIMIT 0)",
    R"(SELECT id, domain, "key", "value", encrypted, override, fromDefault, fromRmc
       FROM DbSetting LIMIT 0)",
    "SELECT id, domain, filePath, originalPath, timestamp FROM DbConflict LIMIT 0",
};

void createPrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty() || std::filesystem::exists(folder)) {
    return;
  }
  createPrivateFolder(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(),
                            "Cannot create folder " + folder.string());
  }
}

std::string newUUID() {
  try {
    return randomUuid();
  } catch (const std::exception&) {
    throw DomainModelError("Cannot make a store identifier");
  }
}

// Reads only, so a damaged or foreign file stays exactly as it was.
void checkExistingFile(SqliteDatabase& database) {
  auto check = database.prepare("PRAGMA quick_check");
  if (!check.step() || check.columnText(0) != "ok") {
    throw DomainModelError("The store file is damaged: " + check.columnText(0));
  }
  auto tables = database.prepare(
      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
      "('Metadata', 'DbDomain', 'DbSetting', 'DbConflict')");
  tables.step();
  const auto present = tables.columnInt64(0);
  auto anyTable = database.prepare("SELECT count(*) FROM sqlite_master");
  anyTable.step();
  if (present == 0 && anyTable.columnInt64(0) > 0) {
    throw DomainModelError("The file is not a DomainModel store");
  }
  if (present == 0) {
    return;
  }
  for (const auto probe : schemaProbes) {
    try {
      database.prepare(probe);
    } catch (const SqliteError& error) {
      throw DomainModelError(std::string("The store does not match the DomainModel model: ") +
                             error.what());
    }
  }
}

std::string storeUUIDOf(SqliteDatabase& database) {
  auto read = database.prepare(R"(SELECT "value" FROM Metadata WHERE "key" = 'uuid')");
  if (read.step()) {
    return read.columnText(0);
  }
  const std::string uuid = newUUID();
  auto write = database.prepare(R"(INSERT INTO Metadata ("key", "value") VALUES ('uuid', ?1))");
  write.bind(1, uuid);
  write.run();
  return uuid;
}

// Every later file of the store (its write-ahead log, its shared-memory index)
// is made beside it, so a folder that cannot be written fails here, naming the
// folder rather than a file that SQLite could not open.
void requireWritableFolder(const std::filesystem::path& folder) {
  const auto checked = folder.empty() ? std::filesystem::path(".") : folder;
  if (::access(checked.c_str(), W_OK | X_OK) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "the folder " + checked.string() + " is not writable");
  }
}

}  // namespace

std::shared_ptr<DomainModel> DomainModel::load(const std::filesystem::path& storeFile,
                                               Writers writers) {
  // The person who reads the failure learns which file (or folder) to look at.
  const std::string where = storeFile.string() + ": ";
  try {
    return open(storeFile, writers);
  } catch (const SqliteError& error) {
    throw SqliteError(error.code(), where + error.what());
  } catch (const std::exception& error) {
    throw DomainModelError(where + error.what());
  }
}

std::shared_ptr<DomainModel> DomainModel::open(const std::filesystem::path& storeFile,
                                               Writers writers) {
  createPrivateFolder(storeFile.parent_path());
  requireWritableFolder(storeFile.parent_path());
  auto database = std::make_unique<SqliteDatabase>(storeFile);
  // Another process may hold the store for a moment (a second instance starting).
  database->exec("PRAGMA busy_timeout = 5000");
  checkExistingFile(*database);
  database->exec("BEGIN IMMEDIATE");
  std::string uuid;
  try {
    database->exec(schema);
    uuid = storeUUIDOf(*database);
    database->exec("COMMIT");
  } catch (...) {
    database->exec("ROLLBACK");
    throw;
  }
  // Only once the file has proved to hold this model: the switch to the
  // write-ahead log is written into the file's header, and a file that fails
  // to load stays as it was.
  database->exec("PRAGMA journal_mode = WAL");
  database->exec("PRAGMA synchronous = FULL");
  database->exec("PRAGMA foreign_keys = ON");
  return std::shared_ptr<DomainModel>(
      new DomainModel(storeFile, std::move(database), uuid, writers));
}

DomainModel::DomainModel(std::filesystem::path storeFile, std::unique_ptr<SqliteDatabase> database,
                         std::string storeUUID, Writers writers)
    : storeFile_(std::move(storeFile)),
      database_(std::move(database)),
      storeUUID_(std::move(storeUUID)),
      readers_(storeFile_) {
  context_.emplace(*database_);
  watchesFile_ = writers == Writers::anyConnection;
  if (!watchesFile_) return;
  watch_ = std::make_unique<SqliteDatabase>(storeFile_, SqliteDatabase::Access::readOnly);
  watch_->exec("PRAGMA busy_timeout = 5000");
  dataVersion_.emplace(watch_->prepare("PRAGMA data_version"));
}

std::optional<std::uint64_t> DomainModel::fileVersion() {
  // As the only writer, this model moves the generation on with every commit.
  if (!watchesFile_) return 0;
  std::lock_guard lock(watchMutex_);
  if (!dataVersion_) {
    return std::nullopt;
  }
  dataVersion_->reset();
  if (!dataVersion_->step()) {
    return std::nullopt;
  }
  const auto version = static_cast<std::uint64_t>(dataVersion_->columnInt64(0));
  dataVersion_->reset();
  return version;
}

std::shared_ptr<const DbDomainSettings> DomainModel::readDomainSettings(std::int64_t domainRowId) {
  // Both taken before the read begins: a step saved meanwhile, or a commit of
  // another connection, moves one of them on, so what this read finds is never
  // found again under a later pair. A store that cannot tell its version keeps nothing.
  const auto generation = generation_.current();
  std::optional<std::uint64_t> version;
  try {
    version = fileVersion();
  } catch (const std::exception&) {
  }
  const DomainSettingsCache::Stamp stamp{generation, version.value_or(0)};
  if (version) {
    if (auto kept = keptSettings_.find(domainRowId, stamp)) {
      return kept;
    }
  }
  auto rows =
      read([domainRowId](DomainModelContext& context) -> std::shared_ptr<const DbDomainSettings> {
        auto record = context.domain(domainRowId);
        if (!record) {
          return nullptr;
        }
        auto settings = context.fetchSettings(domainRowId);
        return std::make_shared<const DbDomainSettings>(
            DbDomainSettings{std::move(*record), std::move(settings)});
      });
  if (rows && version && DomainModelGeneration::settled(generation)) {
    keptSettings_.keep(domainRowId, stamp, rows);
  }
  return rows;
}

void DomainModel::close() {
  generation_.close();
  // The writer's connection, closed last, moves the log into the file and removes it.
  readers_.close();
  {
    std::lock_guard lock(watchMutex_);
    dataVersion_.reset();
    watch_.reset();
  }
  context_.reset();
  database_.reset();
}

void DomainModel::refuseStepsAfter(std::chrono::steady_clock::time_point deadline) {
  refuseStepsAfter_.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
}

bool DomainModel::refusesSteps() const {
  const auto deadline = refuseStepsAfter_.load(std::memory_order_relaxed);
  // No clock read for the steps of a store that is not stopping.
  return deadline != std::chrono::steady_clock::time_point::max().time_since_epoch().count() &&
         std::chrono::steady_clock::now().time_since_epoch().count() >= deadline;
}

std::string DomainModel::uriRepresentation(std::string_view entity, std::int64_t rowId) const {
  return std::string(uriScheme) + storeUUID_ + "/" + std::string(entity) + "/p" +
         std::to_string(rowId);
}

std::optional<DomainModelObjectID> DomainModel::managedObjectID(std::string_view uri) const {
  if (!uri.starts_with(uriScheme)) {
    return std::nullopt;
  }
  uri.remove_prefix(uriScheme.size());
  if (!uri.starts_with(storeUUID_) || uri.substr(storeUUID_.size(), 1) != "/") {
    return std::nullopt;
  }
  uri.remove_prefix(storeUUID_.size() + 1);
  const auto slash = uri.find("/p");
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view entity = uri.substr(0, slash);
  if (entity != domainEntity && entity != settingEntity && entity != conflictEntity) {
    return std::nullopt;
  }
  const std::string_view digits = uri.substr(slash + 2);
  std::int64_t rowId = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rowId);
  if (digits.empty() || digits.front() == '-' || error != std::errc() ||
      end != digits.data() + digits.size() || rowId <= 0) {
    return std::nullopt;
  }
  return DomainModelObjectID{std::string(entity), rowId};
}

}  // namespace vx::platform
