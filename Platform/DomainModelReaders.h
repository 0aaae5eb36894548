#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/DomainModelContext.h"
#include "Platform/SqliteDatabase.h"

namespace vx::platform {

// The store's read-only connections. A read takes one for its length on the
// calling thread, so reads need no hop to the main queue and never wait for
// its writes: a write-ahead-log reader sees every commit made before its read
// began and nothing of a step still in progress. Connections are made on
// demand, one per read running at the same moment, and kept for the next.
// Thread-safe.
class DomainModelReaders {
 public:
  explicit DomainModelReaders(std::filesystem::path storeFile);
  ~DomainModelReaders();
  DomainModelReaders(const DomainModelReaders&) = delete;
  DomainModelReaders& operator=(const DomainModelReaders&) = delete;

  // One connection, the caller's alone until the lease ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    DomainModelContext& context();

   private:
    friend class DomainModelReaders;
    struct Reader;
    Lease(DomainModelReaders& owner, std::unique_ptr<Reader> reader);

    DomainModelReaders* owner_;
    std::unique_ptr<Reader> reader_;
  };

  // Fails with DomainModelError "The local store is closed" after close().
  Lease lease();
  // Waits for the reads in progress and ends every connection, so that the
  // writer's connection is the last one and leaves everything in the file.
  void close();

 private:
  void giveBack(std::unique_ptr<Lease::Reader> reader) noexcept;

  const std::filesystem::path storeFile_;
  std::mutex mutex_;
  std::condition_variable allReturned_;
  std::vector<std::unique_ptr<Lease::Reader>> idle_;
  std::size_t leased_ = 0;
  bool closed_ = false;
};

}  // namespace vx::platform
