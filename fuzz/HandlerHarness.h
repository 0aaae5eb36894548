#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stelvo_domains.pb.h"
#include "tests/fixtures/FakeRpcProviderServer.h"

namespace google::protobuf {
class Descriptor;
}  // namespace google::protobuf

namespace vx::test {
template <class Provider>
class BasicDispatchServer;
}  // namespace vx::test

namespace vx {
class StelvoServiceProvider;
}  // namespace vx

namespace vx::fuzz {

// The backend's services on an in-process gRPC server over a fresh container,
// with one stored domain whose server refuses every connection at once and
// whose File Provider extension is the fake one on a socket beside it, and
// every wait of the handlers, the login road and the background work cut to
// milliseconds, so that each request ends fast whatever it asks. Exit does not
// end the process and Start sets no background work going. Built on first
// use; it lives as long as the process, as the backend's state does.
class HandlerHarness {
 public:
  struct Method {
    std::string path;
    bool streams = false;
    // The request's type; none for the path that names no method.
    const google::protobuf::Descriptor* request = nullptr;
  };

  static HandlerHarness& shared();

  // Every Stelvo and StelvoMac method but the two that act on local paths the
  // caller names, and one path that names no method.
  const std::vector<Method>& methods() const { return methods_; }
  // The request's bytes as given, decodable or not, to the method; a stream
  // is left after a few milliseconds, as a client that goes away.
  void call(const Method& method, std::string_view requestBytes);
  // The request's bytes with its domain field set to the stored domain, whose
  // id no input can know (it names a store made at start); bytes that do not
  // decode, or a request without a domain, stay as they are.
  std::string withStoredDomain(const Method& method, std::string_view requestBytes) const;
  // The stored domain, as AddDomain answered it.
  const Domain& domain() const { return domain_; }
  // The domain's extension; the calls that reach it get what it is told.
  testing::FakeRpcProviderServer& extension() { return *extension_; }

 private:
  explicit HandlerHarness(std::filesystem::path container);
  void shortenWaits();
  void seedDomain();

  std::filesystem::path container_;
  std::vector<Method> methods_;
  std::unique_ptr<testing::FakeRpcProviderServer> extension_;
  std::unique_ptr<test::BasicDispatchServer<StelvoServiceProvider>> server_;
  Domain domain_;
};

}  // namespace vx::fuzz
