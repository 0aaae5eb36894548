#pragma once

#include "stelvo_mac.grpc.pb.h"

namespace vx {

// The backend's provider of the StelvoMac service: the signals of processes
// outside the backend (a refreshed directory, the ES client's status, a
// domain's runtime id, a sign-in click), the stream of update-log requests and
// the state of a file as the domain's File Provider extension sees it. It
// keeps no state of its own; its handlers are thin mappings on the call frame
// (StelvoServiceProvider.h says how), one file per area.
class StelvoMacServiceProvider : public StelvoMac::CallbackService {
 public:
  // Out of line for the reason StelvoServiceProvider's are.
  StelvoMacServiceProvider();
  ~StelvoMacServiceProvider() override;

  // Signals.
  grpc::ServerUnaryReactor* TestMacOnlyCall(grpc::CallbackServerContext* context,
                                            const TestMacParams* request,
                                            TestMacResult* reply) override;
  grpc::ServerUnaryReactor* SignalDirRefreshed(grpc::CallbackServerContext* context,
                                               const SignalDirRefreshedParams* request,
                                               EmptyResult* reply) override;
  grpc::ServerUnaryReactor* SetESClientStatus(grpc::CallbackServerContext* context,
                                              const SetESClientStatusParams* request,
                                              EmptyResult* reply) override;
  grpc::ServerUnaryReactor* SetRuntimeId(grpc::CallbackServerContext* context,
                                         const SetRuntimeIdParams* request,
                                         EmptyResult* reply) override;
  grpc::ServerUnaryReactor* NotifySignInAction(grpc::CallbackServerContext* context,
                                               const NotifySignInActionParams* request,
                                               EmptyResult* reply) override;

  // One message per UpdateLogInformation wake-up, none at open.
  grpc::ServerWriteReactor<EmptyResult>* GetUpdateLogInformationStream(
      grpc::CallbackServerContext* context, const EmptyParams* request) override;

  // Asks the domain's File Provider extension.
  grpc::ServerUnaryReactor* FileInfoMac(grpc::CallbackServerContext* context,
                                        const FileInfoMacParams* request,
                                        FileInfoMacResult* reply) override;
};

}  // namespace vx
