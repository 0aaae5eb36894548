#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Backend/Service/LoginTimings.h"
#include "rpc/MessageEquality.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/fixtures/FakeVaultrixAccount.h"

namespace vx::testing {

// The backend's services on a socket, a domain of an account on the fake
// HTTPS server with a valid session in its stored cookies, and the system log
// recorded. The connectors' back-off does not sleep; it records the waits the
// client object asked for.
class SharingHandlerFixture : public LoginRoadFixture {
 protected:
  using Message = google::protobuf::Message;

  void SetUp() override {
    LoginRoadFixture::SetUp();
    loginTimings().connectorBackOff =
        [this](std::uint64_t nanoseconds) -> boost::asio::awaitable<void> {
      std::lock_guard lock(delaysMutex_);
      delays_.push_back(nanoseconds);
      co_return;
    };
    domain_ = accountDomain(account_, Setting::UsernamePassword,
                            {{Setting::COOKIES, FakeVaultrixAccount::cookiesValue(1, "s0")}});
    ASSERT_TRUE(dispatch_.started());
  }
  // The calls are answered before the waits, whose back-off reads this
  // fixture, are put back.
  void TearDown() override {
    dispatch_.stop();
    LoginRoadFixture::TearDown();
  }

  // A message of the schema by its type name, from its text form.
  static std::unique_ptr<Message> message(const std::string& type, const std::string& text = {}) {
    const auto* descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
    if (!descriptor) throw std::runtime_error("no message " + type);
    std::unique_ptr<Message> made(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
    if (!google::protobuf::TextFormat::ParseFromString(text, made.get())) {
      throw std::runtime_error("unreadable " + type + ": " + text);
    }
    return made;
  }

  // The method's request from its text form, for the fixture's domain.
  std::unique_ptr<Message> request(const std::string& method, const std::string& text = {},
                                   bool withDomain = true) const {
    auto made = message(method + "Params", text);
    if (withDomain) {
      const auto* field = made->GetDescriptor()->FindFieldByName("domain");
      made->GetReflection()->MutableMessage(made.get(), field)->CopyFrom(domain_);
    }
    return made;
  }

  // One call on the socket; `reply` receives the answer.
  grpc::Status call(const std::string& method, const Message& request, Message* reply) {
    return dispatch_.callPath("/Stelvo/" + method, request, reply);
  }

  std::vector<std::uint64_t> delays() const {
    std::lock_guard lock(delaysMutex_);
    return delays_;
  }

  FakeVaultrixServer server_;
  FakeVaultrixAccount account_{server_};
  test::DispatchServer dispatch_;
  Domain domain_;

 private:
  mutable std::mutex delaysMutex_;
  std::vector<std::uint64_t> delays_;
};

// Equality of two messages, shown in their text forms when they differ.
inline ::testing::AssertionResult sameMessage(const google::protobuf::Message& actual,
                                              const google::protobuf::Message& expected) {
  if (messagesEqual(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "actual:\n"
                                       << actual.DebugString() << "expected:\n"
                                       << expected.DebugString();
}

}  // namespace vx::testing
