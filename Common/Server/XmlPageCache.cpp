#include "Common/Server/XmlPageCache.h"

#include <malloc.h>

#include <cstdlib>
#include <pugixml.hpp>

namespace vx {
namespace {

// The reader puts a document's first node on a page of its own, 32 KiB and a
// header, so that every reply costs one such block. glibc serves a request of
// that size by first merging every small chunk freed in the arena, which on a
// small reply costs more than the parse. The last page a thread freed serves
// its next document instead; the bounds keep small blocks and large texts
// out of the cache.
constexpr std::size_t kLeastPage = 16 * 1024;
constexpr std::size_t kMostPage = 64 * 1024;

// Set once the thread's spare page has gone with the thread: a document freed
// on the thread after that goes straight back to the heap.
thread_local bool threadEnded = false;

struct SparePage {
  void* page = nullptr;
  ~SparePage() {
    std::free(page);
    page = nullptr;
    threadEnded = true;
  }
};
thread_local SparePage spare;

void* allocatePage(std::size_t size) {
  if (size >= kLeastPage && !threadEnded && spare.page != nullptr &&
      malloc_usable_size(spare.page) >= size) {
    void* page = spare.page;
    spare.page = nullptr;
    return page;
  }
  return std::malloc(size);
}

void freePage(void* block) {
  if (block != nullptr && !threadEnded && spare.page == nullptr) {
    const std::size_t size = malloc_usable_size(block);
    if (size >= kLeastPage && size <= kMostPage) {
      spare.page = block;
      return;
    }
  }
  std::free(block);
}

}  // namespace

void installXmlPageCache() {
  pugi::set_memory_management_functions(&allocatePage, &freePage);
}

}  // namespace vx
