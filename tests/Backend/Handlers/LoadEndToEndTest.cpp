#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/fixtures/SettingsLoad.h"
#include "tests/fixtures/StreamCycles.h"
#include "tests/fixtures/StreamReaders.h"

namespace vx {
namespace {

// Short forms of the load benchmarks (bench/settings_load.cpp): they check
// what must hold at any load, not how fast.
using LoadEndToEndTest = test::StelvoBackendFixture;

TEST_F(LoadEndToEndTest, ClientThreadsBesideParkedStreamsSeeNoFailedCall) {
  Domain parked;
  ASSERT_TRUE(stub_->AddDomain(context().get(), EmptyParams(), &parked).ok());
  constexpr int kParked = 100;
  test::StreamArrivals arrivals;
  std::vector<std::unique_ptr<test::SettingsStreamReader>> readers;
  for (int i = 0; i < kParked; ++i) {
    readers.push_back(std::make_unique<test::SettingsStreamReader>(*stub_, parked, arrivals));
  }
  ASSERT_TRUE(arrivals.waitForTotal(kParked));

  const auto load = test::runSettingsLoad(channel_, domain_, 4, std::chrono::seconds(2));
  EXPECT_EQ(load.failures, 0) << load.firstFailure;
  for (const char* method : {"GetSettings", "SetSettings", "GetDomains"}) {
    EXPECT_FALSE(load.microseconds.at(method).empty()) << method;
  }
  EXPECT_EQ(arrivals.total(), kParked) << "the parked streams were not woken by another domain";

  for (const auto& reader : readers) reader->cancel();
  if (!arrivals.waitForEnded(kParked)) {
    // gRPC still holds a reader; it must outlive the test.
    for (auto& reader : readers) reader.release();
    FAIL() << "the parked streams did not end";
  }
  EXPECT_TRUE(answersVersion());
}

// Each stream is left by its client right after its first message, then
// woken; a stream whose client left ends at the second wake-up after it. Once
// the pools have grown to what the work needs, more cycles add no thread per
// stream: gRPC's own executor and pollers may still add a few threads per
// processor when the machine is busy, far below the hundreds of streams left.
TEST_F(LoadEndToEndTest, ClientsThatLeaveStreamsLeaveNoThreadsBehind) {
  const auto kinds = test::wakeableStreamKinds();
  const auto cycle = [&](int cycles) {
    for (const auto& kind : kinds) {
      for (int i = 0; i < cycles; ++i) {
        ASSERT_TRUE(kind.openReadAndLeave(*stub_, domain_)) << kind.name << " cycle " << i;
        ASSERT_TRUE(kind.wake(*stub_, domain_)) << kind.name << " cycle " << i;
      }
      ASSERT_TRUE(kind.wake(*stub_, domain_)) << kind.name;
    }
  };
  cycle(100);
  const int warmThreads = backend_->threadCount();
  cycle(200);
  EXPECT_TRUE(answersVersion());
  const int allowance = 2 * static_cast<int>(std::thread::hardware_concurrency()) + 2;
  EXPECT_TRUE(test::eventually([&] { return backend_->threadCount() <= warmThreads + allowance; }))
      << backend_->threadCount() << " threads, " << warmThreads << " after the warm-up";
}

}  // namespace
}  // namespace vx
