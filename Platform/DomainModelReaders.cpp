#include "Platform/DomainModelReaders.h"

#include <optional>
#include <utility>

#include "Platform/DomainModelError.h"

namespace vx::platform {

struct DomainModelReaders::Lease::Reader {
  explicit Reader(const std::filesystem::path& storeFile)
      : database(storeFile, SqliteDatabase::Access::readOnly) {
    // A reader waits only while another connection recovers the log after a crash.
    database.exec("PRAGMA busy_timeout = 5000");
    context.emplace(database);
  }

  SqliteDatabase database;
  // Its statements end before the connection does.
  std::optional<DomainModelContext> context;
};

DomainModelReaders::DomainModelReaders(std::filesystem::path storeFile)
    : storeFile_(std::move(storeFile)) {}

DomainModelReaders::~DomainModelReaders() {
  close();
}

DomainModelReaders::Lease DomainModelReaders::lease() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      throw DomainModelError("The local store is closed");
    }
    ++leased_;
    if (!idle_.empty()) {
      auto reader = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(reader));
    }
  }
  // Opening touches the file: outside the lock, so other reads go on meanwhile.
  try {
    return Lease(*this, std::make_unique<Lease::Reader>(storeFile_));
  } catch (...) {
    giveBack(nullptr);
    throw;
  }
}

void DomainModelReaders::close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  allReturned_.wait(lock, [this] { return leased_ == 0; });
  auto ending = std::move(idle_);
  idle_.clear();
  lock.unlock();
  ending.clear();
}

void DomainModelReaders::giveBack(std::unique_ptr<Lease::Reader> reader) noexcept {
  std::unique_lock lock(mutex_);
  if (!closed_ && reader) {
    idle_.push_back(std::move(reader));
    --leased_;
    return;
  }
  lock.unlock();
  // Ended before close() may go on to the writer's connection.
  reader.reset();
  lock.lock();
  --leased_;
  allReturned_.notify_all();
}

DomainModelReaders::Lease::Lease(DomainModelReaders& owner, std::unique_ptr<Reader> reader)
    : owner_(&owner), reader_(std::move(reader)) {}

DomainModelReaders::Lease::Lease(Lease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), reader_(std::move(other.reader_)) {}

DomainModelReaders::Lease::~Lease() {
  if (owner_ != nullptr) {
    owner_->giveBack(std::move(reader_));
  }
}

DomainModelContext& DomainModelReaders::Lease::context() {
  return *reader_->context;
}

}  // namespace vx::platform
