#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "stelvo.grpc.pb.h"

namespace vx {

// The backend's provider of the Stelvo service. It keeps no state: what the
// handlers read and change lives in the service core's holders and waiters.
//
// Each area of methods overrides its generated callbacks in a
// StelvoServiceProvider_<Area>.cpp of its own, as a thin mapping on the call
// frame:
// - a unary method that works through the service core returns
//   startUnaryTask (UnaryTask.h) with a body coroutine of the request, which
//   returns the reply or throws; startCheckedUnaryTask adds a check that
//   refuses the request before any task starts;
// - a method answered at once fills its reply and returns
//   finishUnary(context, grpc::Status::OK) (UnaryReplies.h);
// - a server stream returns startStream (StreamCall.h) with a body coroutine
//   that sends through its StreamCall; a long-lived stream runs its passes
//   through runGenerationLoop (GenerationLoop.h).
// A failure ends the call with status 13 and the error's plain description
// (CallStatus.h). Handlers run on gRPC's threads, several at once.
//
// A method not overridden is answered by the generated base with status 12
// (unimplemented) and no message; retrying it on this backend cannot succeed.
class StelvoServiceProvider : public Stelvo::CallbackService {
 public:
  // Out of line: the generated base's constructor registers a handler for
  // every method, and instantiating it in each file that makes a provider cost
  // a minute of compile time and gigabytes of memory per test file.
  StelvoServiceProvider();
  ~StelvoServiceProvider() override;

  // Settings.
  grpc::ServerUnaryReactor* SetSettings(grpc::CallbackServerContext* context,
                                        const SetSettingsParams* request,
                                        EmptyResult* reply) override;
  grpc::ServerUnaryReactor* DelSettings(grpc::CallbackServerContext* context,
                                        const SetSettingsParams* request,
                                        EmptyResult* reply) override;
  grpc::ServerUnaryReactor* GetSettings(grpc::CallbackServerContext* context,
                                        const GetSettingsParams* request, Settings* reply) override;
  grpc::ServerWriteReactor<Settings>* GetSettingsStream(grpc::CallbackServerContext* context,
                                                        const GetSettingsParams* request) override;

  // Transfers.
  grpc::ServerWriteReactor<RpcTransfers>* GetTransfersStream(
      grpc::CallbackServerContext* context, const GetTransfersStreamParams* request) override;
  grpc::ServerUnaryReactor* AddTransfer(grpc::CallbackServerContext* context,
                                        const AddTransferParams* request,
                                        AddTransferResult* reply) override;
  grpc::ServerUnaryReactor* UpdateTransfer(grpc::CallbackServerContext* context,
                                           const UpdateTransferParams* request,
                                           UpdateTransferResult* reply) override;
  grpc::ServerUnaryReactor* RemoveTransfer(grpc::CallbackServerContext* context,
                                           const RemoveTransferParams* request,
                                           EmptyResult* reply) override;
  grpc::ServerUnaryReactor* CancelTransfer(grpc::CallbackServerContext* context,
                                           const CancelTransferParams* request,
                                           EmptyResult* reply) override;

  // Conflicts.
  grpc::ServerWriteReactor<ConflictEntries>* GetConflictsStream(
      grpc::CallbackServerContext* context, const GetConflictsStreamParams* request) override;
  grpc::ServerUnaryReactor* DismissConflict(grpc::CallbackServerContext* context,
                                            const DismissConflictParams* request,
                                            DismissConflictResponse* reply) override;

  // Activities.
  grpc::ServerWriteReactor<Activities>* GetActivitiesStream(
      grpc::CallbackServerContext* context, const GetActivitiesStreamParams* request) override;
  grpc::ServerUnaryReactor* AddActivity(grpc::CallbackServerContext* context,
                                        const AddActivityParams* request,
                                        EmptyResult* reply) override;
  grpc::ServerUnaryReactor* ClearActivities(grpc::CallbackServerContext* context,
                                            const ClearActivitiesParams* request,
                                            EmptyResult* reply) override;

  // Change-notification streams.
  grpc::ServerWriteReactor<GetSyncChangeNotificationsResult>* GetSyncChangeNotifications(
      grpc::CallbackServerContext* context,
      const GetSyncChangeNotificationsParams* request) override;
  grpc::ServerWriteReactor<RefreshedDirsResult>* GetRefreshedDirs(
      grpc::CallbackServerContext* context, const GetRefreshedDirsParams* request) override;

  // ES client status and the configuration document.
  grpc::ServerUnaryReactor* GetESClientStatus(grpc::CallbackServerContext* context,
                                              const GetESClientStatusParams* request,
                                              ESClientStatus* reply) override;
  grpc::ServerWriteReactor<FullDiskAccessRetry>* WaitForFullDiskAccessRetry(
      grpc::CallbackServerContext* context, const EmptyParams* request) override;
  grpc::ServerUnaryReactor* GetXmlConfig(grpc::CallbackServerContext* context,
                                         const GetXmlConfigParams* request,
                                         GetXmlConfigResult* reply) override;

  // The client's settings that SetSettings may store, in their order: all of
  // them while the domain has no settings, else those whose key the current
  // settings do not mark overridden (each refusal logged).
  static std::vector<Setting> filterAllowedSettings(
      const std::vector<Setting>& settings, const std::map<Setting::SettingKey, Setting>& current);

  // Auto-update hand-off: every new pending installer, once per git version.
  grpc::ServerWriteReactor<SingleAutoUpdate>* GetAutoupdates(
      grpc::CallbackServerContext* context, const GetAutoupdatesParams* request) override;

  // Domain list.
  grpc::ServerUnaryReactor* GetDomains(grpc::CallbackServerContext* context,
                                       const GetDomainsParams* request, Domains* reply) override;
  grpc::ServerUnaryReactor* GetDomainByName(grpc::CallbackServerContext* context,
                                            const DomainName* request, Domain* reply) override;
  grpc::ServerWriteReactor<Domains>* GetDomainsStream(grpc::CallbackServerContext* context,
                                                      const GetDomainsParams* request) override;
  grpc::ServerUnaryReactor* AddDomain(grpc::CallbackServerContext* context,
                                      const EmptyParams* request, Domain* reply) override;

  // What a domain stream remembers of a domain it sent.
  struct SentDomain {
    std::string id;
    double created = 0;
    bool operator==(const SentDomain&) const = default;
  };
  // The listed domains not sent yet, in list order.
  static std::vector<Domain> filterUnsentDomains(
      const Domains& listed, const std::function<bool(const SentDomain&)>& wasSent);

  // User-interface events.
  grpc::ServerUnaryReactor* AddEvent(grpc::CallbackServerContext* context,
                                     const SingleUiEvent* request, EmptyResult* reply) override;
  grpc::ServerWriteReactor<SingleUiEvent>* GetEvent(grpc::CallbackServerContext* context,
                                                    const GetEventParams* request) override;
  // An event as its log lines show it: without the two-factor token.
  static std::string eventLogText(const SingleUiEvent& event);

  // Start, session and authentication.
  grpc::ServerUnaryReactor* Start(grpc::CallbackServerContext* context, const StartParams* request,
                                  StartResult* reply) override;
  grpc::ServerUnaryReactor* Reauthenticate(grpc::CallbackServerContext* context,
                                           const ReauthenticateParams* request,
                                           ReauthenticateResult* reply) override;
  grpc::ServerUnaryReactor* SetCookiesFromHTTPHeaders(
      grpc::CallbackServerContext* context, const SetCookiesFromHTTPHeadersParams* request,
      SetCookiesFromHTTPHeadersResult* reply) override;
  grpc::ServerUnaryReactor* ResetServerLatency(grpc::CallbackServerContext* context,
                                               const ResetServerLatencyParams* request,
                                               EmptyResult* reply) override;
  grpc::ServerUnaryReactor* GetAuthInfo(grpc::CallbackServerContext* context,
                                        const GetAuthInfoParams* request,
                                        GetAuthInfoResult* reply) override;
  grpc::ServerUnaryReactor* Select2FAMethod(grpc::CallbackServerContext* context,
                                            const Select2FAMethodParams* request,
                                            Select2FAMethodResult* reply) override;

  // Domain removal and exit.
  grpc::ServerUnaryReactor* RemoveDomain(grpc::CallbackServerContext* context,
                                         const RemoveDomainParams* request,
                                         EmptyResult* reply) override;
  grpc::ServerUnaryReactor* Exit(grpc::CallbackServerContext* context, const EmptyParams* request,
                                 ExitResult* reply) override;

  // Sharing and server information: one call of the domain's client object
  // each, in the frame of SharingTask.h.
  grpc::ServerUnaryReactor* GetShareForPath(grpc::CallbackServerContext* context,
                                            const GetShareForPathParams* request,
                                            GetShareForPathResult* reply) override;
  grpc::ServerUnaryReactor* QuickShare(grpc::CallbackServerContext* context,
                                       const QuickShareParams* request,
                                       QuickShareResult* reply) override;
  grpc::ServerUnaryReactor* DeleteShare(grpc::CallbackServerContext* context,
                                        const DeleteShareParams* request,
                                        DeleteShareResult* reply) override;
  grpc::ServerUnaryReactor* AddGroupToShare(grpc::CallbackServerContext* context,
                                            const AddGroupToShareParams* request,
                                            AddGroupToShareResult* reply) override;
  grpc::ServerUnaryReactor* GetRandomPassword(grpc::CallbackServerContext* context,
                                              const GetRandomPasswordParams* request,
                                              GetRandomPasswordResult* reply) override;
  grpc::ServerUnaryReactor* SetGroupAccessForShare(grpc::CallbackServerContext* context,
                                                   const SetGroupAccessForShareParams* request,
                                                   SetGroupAccessForShareResult* reply) override;
  grpc::ServerUnaryReactor* SetUserAccessForShare(grpc::CallbackServerContext* context,
                                                  const SetUserAccessForShareParams* request,
                                                  SetUserAccessForShareResult* reply) override;
  grpc::ServerUnaryReactor* AddUserToShare(grpc::CallbackServerContext* context,
                                           const AddUserToShareParams* request,
                                           AddUserToShareResult* reply) override;
  grpc::ServerUnaryReactor* SetAllowPublicAccess(grpc::CallbackServerContext* context,
                                                 const SetAllowPublicAccessParams* request,
                                                 SetAllowPublicAccessResult* reply) override;
  grpc::ServerUnaryReactor* UpdateShare(grpc::CallbackServerContext* context,
                                        const UpdateShareParams* request,
                                        UpdateShareResult* reply) override;
  grpc::ServerUnaryReactor* UpdateShareLink(grpc::CallbackServerContext* context,
                                            const UpdateShareLinkParams* request,
                                            UpdateShareLinkResult* reply) override;
  grpc::ServerUnaryReactor* DeleteGroupFromShare(grpc::CallbackServerContext* context,
                                                 const DeleteGroupFromShareParams* request,
                                                 DeleteGroupFromShareResult* reply) override;
  grpc::ServerUnaryReactor* GetSharePassword(grpc::CallbackServerContext* context,
                                             const GetSharePasswordParams* request,
                                             GetSharePasswordResult* reply) override;
  grpc::ServerUnaryReactor* DeleteUserFromShare(grpc::CallbackServerContext* context,
                                                const DeleteUserFromShareParams* request,
                                                DeleteUserFromShareResult* reply) override;
  grpc::ServerUnaryReactor* SearchGroups(grpc::CallbackServerContext* context,
                                         const SearchGroupsParams* request,
                                         SearchGroupsResult* reply) override;
  grpc::ServerUnaryReactor* GetGroupAccessForShare(grpc::CallbackServerContext* context,
                                                   const GetGroupAccessForShareParams* request,
                                                   GetGroupAccessForShareResult* reply) override;
  grpc::ServerUnaryReactor* GetUserAccessForShare(grpc::CallbackServerContext* context,
                                                  const GetUserAccessForShareParams* request,
                                                  GetUserAccessForShareResult* reply) override;
  grpc::ServerUnaryReactor* GetShareActivityForShare(
      grpc::CallbackServerContext* context, const GetShareActivityForShareParams* request,
      GetShareActivityForShareResult* reply) override;
  grpc::ServerUnaryReactor* AddUsersToShare(grpc::CallbackServerContext* context,
                                            const AddUsersToShareParams* request,
                                            AddUsersToShareResult* reply) override;
  grpc::ServerUnaryReactor* GetPathShareWithPermissions(
      grpc::CallbackServerContext* context, const GetPathShareWithPermissionsParams* request,
      GetPathShareWithPermissionsResult* reply) override;
  grpc::ServerUnaryReactor* SendShareToEmail(grpc::CallbackServerContext* context,
                                             const SendShareToEmailParams* request,
                                             SendShareToEmailResult* reply) override;
  grpc::ServerUnaryReactor* GetEmailTemplate(grpc::CallbackServerContext* context,
                                             const GetEmailTemplateParams* request,
                                             GetEmailTemplateResult* reply) override;
  grpc::ServerUnaryReactor* GetEmailSubject(grpc::CallbackServerContext* context,
                                            const GetEmailSubjectParams* request,
                                            GetEmailSubjectResult* reply) override;
  grpc::ServerUnaryReactor* GetProfileSettings(grpc::CallbackServerContext* context,
                                               const GetProfileSettingsParams* request,
                                               GetProfileSettingsResult* reply) override;
  grpc::ServerUnaryReactor* SearchProfiles(grpc::CallbackServerContext* context,
                                           const SearchProfilesParams* request,
                                           SearchProfilesResult* reply) override;
  grpc::ServerUnaryReactor* GetFileInfo(grpc::CallbackServerContext* context,
                                        const GetFileInfoParams* request,
                                        GetFileInfoResult* reply) override;
  grpc::ServerUnaryReactor* GetShareForId(grpc::CallbackServerContext* context,
                                          const GetShareForIdParams* request,
                                          GetShareForIdResult* reply) override;
  grpc::ServerUnaryReactor* GetCustomizationData(grpc::CallbackServerContext* context,
                                                 const GetCustomizationDataParams* request,
                                                 GetCustomizationDataResult* reply) override;
  grpc::ServerUnaryReactor* GetSystemStatus(grpc::CallbackServerContext* context,
                                            const GetSystemStatusParams* request,
                                            GetSystemStatusResult* reply) override;
  grpc::ServerUnaryReactor* GetUploadForm(grpc::CallbackServerContext* context,
                                          const GetUploadFormParams* request,
                                          GetUploadFormResult* reply) override;

  // Answered at once, without a task.
  grpc::ServerUnaryReactor* Version(grpc::CallbackServerContext* context,
                                    const VersionParams* request, VersionResult* reply) override;
  grpc::ServerUnaryReactor* RetryStartESClient(grpc::CallbackServerContext* context,
                                               const EmptyParams* request,
                                               EmptyResult* reply) override;
  grpc::ServerUnaryReactor* UpdateLogInformation(grpc::CallbackServerContext* context,
                                                 const EmptyParams* request,
                                                 EmptyResult* reply) override;
  // Declared for the other processes but served by no backend: both always end
  // with status 12 and their own message.
  grpc::ServerUnaryReactor* DriverIsAvailable(grpc::CallbackServerContext* context,
                                              const EmptyParams* request,
                                              DriverIsAvailableResult* reply) override;
  grpc::ServerUnaryReactor* GetUserAgent(grpc::CallbackServerContext* context,
                                         const EmptyParams* request,
                                         GetUserAgentResult* reply) override;

  // Pinned roots: stored and streamed per domain id; pins go to the domain's
  // File Provider extension.
  grpc::ServerWriteReactor<PinRootItems>* GetPinRootItems(
      grpc::CallbackServerContext* context, const GetPinRootItemsParams* request) override;
  grpc::ServerUnaryReactor* SetPinRootItems(grpc::CallbackServerContext* context,
                                            const SetPinRootItemsParams* request,
                                            EmptyResult* reply) override;
  grpc::ServerUnaryReactor* SetPinRootItem(grpc::CallbackServerContext* context,
                                           const SetPinRootItemParams* request,
                                           EmptyResult* reply) override;
  grpc::ServerUnaryReactor* SignalUnpinAllItems(grpc::CallbackServerContext* context,
                                                const UnpinAllItemsParams* request,
                                                UnpinAllItemsResult* reply) override;

  // Removes the log folders of the other processes.
  grpc::ServerUnaryReactor* SignalLogout(grpc::CallbackServerContext* context,
                                         const EmptyParams* request, EmptyResult* reply) override;

  // File Provider items, waits and local files.
  grpc::ServerUnaryReactor* EvictAll(grpc::CallbackServerContext* context,
                                     const EvictAllParams* request, EmptyResult* reply) override;
  grpc::ServerUnaryReactor* DeleteItem(grpc::CallbackServerContext* context,
                                       const DeleteItemParams* request,
                                       EmptyResult* reply) override;
  grpc::ServerUnaryReactor* GetFileIdentifierForPath(
      grpc::CallbackServerContext* context, const GetFileIdentifierForPathParams* request,
      GetFileIdentifierForPathResult* reply) override;
  // Answered at once: the file-system work runs before the handler returns.
  grpc::ServerUnaryReactor* TouchFile(grpc::CallbackServerContext* context,
                                      const TouchFileParams* request, EmptyResult* reply) override;
  grpc::ServerUnaryReactor* MoveItemsBetweenDifferentStorages(
      grpc::CallbackServerContext* context, const MoveItemsBetweenDifferentStoragesParams* request,
      EmptyResult* reply) override;
  grpc::ServerUnaryReactor* WaitForStabilization(grpc::CallbackServerContext* context,
                                                 const WaitForStabilizationParams* request,
                                                 EmptyResult* reply) override;
  grpc::ServerUnaryReactor* GetPendingOperations(grpc::CallbackServerContext* context,
                                                 const GetPendingOperationsParams* request,
                                                 PendingOperations* reply) override;
  grpc::ServerUnaryReactor* WaitForAllPendingOperations(
      grpc::CallbackServerContext* context, const WaitForAllPendingOperationsParams* request,
      EmptyResult* reply) override;

  // File Provider testing mode, inside the domain's task slots.
  grpc::ServerUnaryReactor* ListAvailableTestingOperations(
      grpc::CallbackServerContext* context, const ListAvailableTestingOperationsParams* request,
      TestingOperations* reply) override;
  grpc::ServerUnaryReactor* RunTestingOperations(grpc::CallbackServerContext* context,
                                                 const RunTestingOperationsParams* request,
                                                 RunTestingOperationsResults* reply) override;

  // Diagnostics, answered at once.
  grpc::ServerUnaryReactor* GetGitRevisionAndDate(grpc::CallbackServerContext* context,
                                                  const EmptyParams* request,
                                                  GitResult* reply) override;
  grpc::ServerUnaryReactor* OnTestStarted(grpc::CallbackServerContext* context,
                                          const OnTestStartedParams* request,
                                          EmptyResult* reply) override;
  grpc::ServerUnaryReactor* LogMessage(grpc::CallbackServerContext* context,
                                       const LogMessageParams* request,
                                       EmptyResult* reply) override;

  // Requests passed on: the maker's feedback form, a domain's extension.
  grpc::ServerUnaryReactor* SendUserFeedback(grpc::CallbackServerContext* context,
                                             const SendUserFeedbackParams* request,
                                             EmptyResult* reply) override;
  grpc::ServerUnaryReactor* OpenWebDrmFile(grpc::CallbackServerContext* context,
                                           const OpenWebDrmFileParams* request,
                                           OpenWebDrmFileResult* reply) override;
};

}  // namespace vx
