#pragma once

#include <google/protobuf/message.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnknownMethodService.h"

namespace vx::test {

// The backend's three services on a gRPC server bound to a fresh unix socket,
// registered as the process start registers them, with a client channel to it.
// A test that drives the call frame itself passes a provider derived from
// StelvoServiceProvider with a few methods of its own.
template <class Provider>
class BasicDispatchServer {
 public:
  BasicDispatchServer() : socketPath_(freshSocketPath()) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort("unix:" + socketPath_, grpc::InsecureServerCredentials());
    builder.RegisterService(&stelvo_);
    builder.RegisterService(&stelvoMac_);
    builder.RegisterCallbackGenericService(&unknown_);
    server_ = builder.BuildAndStart();
    channel_ = grpc::CreateChannel("unix:" + socketPath_, grpc::InsecureChannelCredentials());
  }

  ~BasicDispatchServer() {
    stop();
    std::filesystem::remove(socketPath_);
  }

  BasicDispatchServer(const BasicDispatchServer&) = delete;
  BasicDispatchServer& operator=(const BasicDispatchServer&) = delete;

  bool started() const { return server_ != nullptr; }
  std::shared_ptr<grpc::Channel> channel() const { return channel_; }
  // Another channel to the server, made with `arguments`.
  std::shared_ptr<grpc::Channel> channelWith(const grpc::ChannelArguments& arguments) const {
    return grpc::CreateCustomChannel("unix:" + socketPath_, grpc::InsecureChannelCredentials(),
                                     arguments);
  }
  std::unique_ptr<Stelvo::Stub> stub() const { return Stelvo::NewStub(channel_); }
  Provider& provider() { return stelvo_; }

  // Cancels the calls still open (streams waiting for a wake-up included) and
  // returns once gRPC is done with every one of them. The test thread runs no
  // reactors, so this cannot deadlock.
  void stop() {
    if (server_) {
      server_->Shutdown(std::chrono::system_clock::now());
      server_.reset();
    }
  }

  // One unary call to any path, as a client built from another schema would
  // make it; `reply` receives the decoded answer when there is one.
  grpc::Status callPath(const std::string& path, const google::protobuf::Message& request,
                        google::protobuf::Message* reply) {
    return callPathWithBytes(path, request.SerializeAsString(), reply);
  }

  // The same with the request's bytes as given, decodable or not.
  grpc::Status callPathWithBytes(const std::string& path, const std::string& bytes,
                                 google::protobuf::Message* reply) {
    grpc::GenericStub stub(channel_);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    grpc::Slice slice(bytes);
    grpc::ByteBuffer requestBuffer(&slice, 1);
    grpc::ByteBuffer replyBuffer;
    std::promise<grpc::Status> done;
    stub.UnaryCall(&context, path, grpc::StubOptions(), &requestBuffer, &replyBuffer,
                   [&done](grpc::Status status) { done.set_value(std::move(status)); });
    grpc::Status status = done.get_future().get();
    if (status.ok() && reply != nullptr) {
      grpc::Slice flat;
      if (!replyBuffer.DumpToSingleSlice(&flat).ok() ||
          !reply->ParseFromArray(flat.begin(), static_cast<int>(flat.size()))) {
        return grpc::Status(grpc::StatusCode::INTERNAL, "reply did not decode");
      }
    }
    return status;
  }

 private:
  static std::string freshSocketPath() {
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() / ("vx-dispatch-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++) + ".sock"))
        .string();
  }

  std::string socketPath_;
  Provider stelvo_;
  StelvoMacServiceProvider stelvoMac_;
  UnknownMethodService unknown_;
  std::unique_ptr<grpc::Server> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

using DispatchServer = BasicDispatchServer<StelvoServiceProvider>;

}  // namespace vx::test
