#include "GrpcProbe.h"

#include <grpcpp/generic/generic_stub.h>

#include <chrono>

namespace vx::test {

grpc::Status callMethod(const std::filesystem::path& socketPath, const std::string& methodPath) {
  auto channel =
      grpc::CreateChannel("unix:" + socketPath.string(), grpc::InsecureChannelCredentials());
  grpc::GenericStub stub(channel);
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
  grpc::CompletionQueue queue;
  // An empty message: zero bytes, which every request type reads as its default.
  grpc::Slice nothing(std::string{});
  grpc::ByteBuffer request(&nothing, 1);
  grpc::ByteBuffer response;
  auto call = stub.PrepareUnaryCall(&context, methodPath, request, &queue);
  call->StartCall();
  grpc::Status status;
  call->Finish(&response, &status, &status);
  void* tag = nullptr;
  bool ok = false;
  queue.Next(&tag, &ok);
  queue.Shutdown();
  while (queue.Next(&tag, &ok)) {
  }
  return status;
}

}  // namespace vx::test
