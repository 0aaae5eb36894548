/*
 * Drives the running backend through the generated client and checks replies, streams and files on
 * disk together. Most tests open a stream, read its opening message as the starting state, change
 * something with a separate call, and read the stream again to see that change. Where a call is
 * meant to fail or to have no visible result, a later Version call shows that the process still
 * serves. The fixture gives each test its own process and container, so no state passes from one
 * test to the next.
 */
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

using StelvoEndToEndTest = test::StelvoBackendFixture;
using test::setting;
using test::valuesOf;

TEST_F(StelvoEndToEndTest, VersionAnswersOneOnlyForOneInTestMode) {
  for (const int asked : {1, 0, 2}) {
    VersionParams request;
    request.set_version(asked);
    VersionResult reply;
    ASSERT_TRUE(stub_->Version(context().get(), request, &reply).ok());
    // An unsupported version is no error: 0 and 2 both get an OK status with version 0 in the
    // reply.
    EXPECT_EQ(reply.version(), asked == 1 ? 1 : 0);
    EXPECT_TRUE(reply.testmode());
    EXPECT_EQ(reply.logpath(), "");
  }
}

TEST_F(StelvoEndToEndTest, SettingsWrittenOnTheSocketReachTheStreamAndTheReader) {
  GetSettingsParams streamRequest;
  *streamRequest.mutable_domain() = domain_;
  // Kept in a variable because it must outlive the stream. Its ten-second deadline covers the
  // stream's whole life, not each read.
  auto streamContext = context();
  auto stream = stub_->GetSettingsStream(streamContext.get(), streamRequest);
  Settings message;
  // The stream sends the current settings on opening. Reading them first makes the next message
  // the one that the write below causes.
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(valuesOf(message).count(Setting::PROFILENAME), 0u);

  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "user"),
                           setting(Setting::SERVERURL, "https://127.0.0.1:1"),
                           setting(Setting::PASSWORD, "pw")})
                  .ok());
  ASSERT_TRUE(stream->Read(&message));
  // The three settings written in one call arrive in one message, and the whole map is compared,
  // so a further key in it would fail the test.
  EXPECT_EQ(valuesOf(message),
            (std::map<Setting::SettingKey, std::string>{{Setting::PROFILENAME, "user"},
                                                        {Setting::SERVERURL, "https://127.0.0.1:1"},
                                                        {Setting::PASSWORD, "pw"}}));

  GetSettingsParams request;
  *request.mutable_domain() = domain_;
  Settings stored;
  ASSERT_TRUE(stub_->GetSettings(context().get(), request, &stored).ok());
  EXPECT_EQ(valuesOf(stored).at(Setting::SERVERURL), "https://127.0.0.1:1");

  // Reads go on until one returns false, because messages sent before the cancel may still arrive
  // and Finish is meant to follow the last one.
  streamContext->TryCancel();
  while (stream->Read(&message)) {
  }
  EXPECT_EQ(stream->Finish().error_code(), grpc::StatusCode::CANCELLED);
  EXPECT_TRUE(answersVersion());
}

TEST_F(StelvoEndToEndTest, UndecodableBytesGetAStatusAndTheProcessKeepsServing) {
  // The generated stub sends only messages it has serialised itself, so the raw bytes go through a
  // generic stub on the same channel, with the method chosen by its path.
  grpc::GenericStub generic(channel_);
  auto callContext = context();
  grpc::CompletionQueue queue;
  const std::string garbage("\x0a\xff\xff\xff", 4);
  grpc::Slice slice(garbage);
  grpc::ByteBuffer request(&slice, 1);
  grpc::ByteBuffer response;
  auto call = generic.PrepareUnaryCall(callContext.get(), "/Stelvo/SetSettings", request, &queue);
  call->StartCall();
  grpc::Status status;
  // The address of status serves merely as the tag. The call puts this single event on the queue,
  // and status and response are filled in by the time Next returns it.
  call->Finish(&response, &status, &status);
  void* tag = nullptr;
  bool ok = false;
  // Waits at most until the call's deadline, since an expired call completes as well, with an
  // error in status.
  ASSERT_TRUE(queue.Next(&tag, &ok));
  // A completion queue must be shut down and drained before it is destroyed.
  queue.Shutdown();
  while (queue.Next(&tag, &ok)) {
  }
  EXPECT_FALSE(status.ok());
  // An error status alone would also result from a lost connection, so these two checks show that
  // the process outlived the request.
  EXPECT_TRUE(backend_->running());
  EXPECT_TRUE(answersVersion());
}

TEST_F(StelvoEndToEndTest, SignalLogoutRemovesTheLogFoldersOfTheOtherProcesses) {
  for (const char* name : {"Vaultrix", "Provider"}) {
    std::filesystem::create_directories(container_ / "Logs" / name);
  }
  // The test did not create this file: the backend has written it by the time it reports its
  // startup. It makes the later check on Info meaningful.
  ASSERT_TRUE(std::filesystem::exists(container_ / "Logs" / "Info" / "VersionInfo.log"));
  EmptyResult reply;
  ASSERT_TRUE(stub_->SignalLogout(context().get(), EmptyParams(), &reply).ok());
  for (const char* name : {"Vaultrix", "Provider", "Info"}) {
    EXPECT_FALSE(std::filesystem::exists(container_ / "Logs" / name)) << name;
  }
  // This folder is not created by the test either; unlike the three above, it has to survive the
  // logout.
  EXPECT_TRUE(std::filesystem::exists(container_ / "Logs" / "CorvexaQuorle"));
}

// An open stream waits for a wake-up that never comes; the orderly stop
// cancels it after its grace time, and the cancel finishes it.
TEST_F(StelvoEndToEndTest, OpenSettingsStreamDoesNotHoldUpTheStop) {
  GetSettingsParams request;
  *request.mutable_domain() = domain_;
  auto streamContext = context();
  auto stream = stub_->GetSettingsStream(streamContext.get(), request);
  Settings message;
  // The opening message proves that the handler is serving the stream before the signal is sent.
  ASSERT_TRUE(stream->Read(&message));
  backend_->sendSignal(SIGTERM);
  // Exit status 0 means that the process ended by itself; a process killed by SIGTERM would not
  // report a normal exit.
  EXPECT_EQ(backend_->waitForExit(std::chrono::seconds(15)), 0);
  EXPECT_FALSE(stream->Read(&message));
  EXPECT_FALSE(stream->Finish().ok());
}

TEST_F(StelvoEndToEndTest, TransfersActivitiesAndConflictsTravelTheSocket) {
  GetTransfersStreamParams transfersRequest;
  *transfersRequest.mutable_domain() = domain_;
  auto transfersContext = context();
  auto transfers = stub_->GetTransfersStream(transfersContext.get(), transfersRequest);
  RpcTransfers transferList;
  ASSERT_TRUE(transfers->Read(&transferList));
  EXPECT_EQ(transferList.transfers_size(), 0);

  AddTransferParams add;
  *add.mutable_domain() = domain_;
  add.set_relpath("docs/a.txt");
  add.set_totalunitcount(10);
  add.set_cancancel(true);
  AddTransferResult added;
  ASSERT_TRUE(stub_->AddTransfer(context().get(), add, &added).ok());
  // The stream sends the full list after a change, not just the new entry, so the size goes from 0
  // to 1.
  ASSERT_TRUE(transfers->Read(&transferList));
  ASSERT_EQ(transferList.transfers_size(), 1);
  EXPECT_EQ(transferList.transfers(0).id(), added.id());
  EXPECT_EQ(transferList.transfers(0).relpath(), "docs/a.txt");

  CancelTransferParams cancel;
  cancel.set_id(added.id());
  EmptyResult empty;
  // Cancelling only marks the transfer. Whoever carries it out learns of it from the canceled flag
  // in the reply to its next update, and the entry stays until RemoveTransfer.
  ASSERT_TRUE(stub_->CancelTransfer(context().get(), cancel, &empty).ok());
  UpdateTransferParams update;
  update.set_id(added.id());
  update.set_completedunitcount(4);
  UpdateTransferResult updated;
  ASSERT_TRUE(stub_->UpdateTransfer(context().get(), update, &updated).ok());
  EXPECT_TRUE(updated.canceled());
  RemoveTransferParams remove;
  remove.set_id(added.id());
  ASSERT_TRUE(stub_->RemoveTransfer(context().get(), remove, &empty).ok());
  // An id that was not handed out here: if AddTransfer returned 7, the update asks for 1007 and
  // the message must name 1007.
  update.set_id(added.id() + 1000);
  const auto missing = stub_->UpdateTransfer(context().get(), update, &updated);
  EXPECT_EQ(missing.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(missing.error_message(),
            "Transfer not found by id " + std::to_string(added.id() + 1000));

  GetActivitiesStreamParams activitiesRequest;
  *activitiesRequest.mutable_domain() = domain_;
  auto activitiesContext = context();
  auto activities = stub_->GetActivitiesStream(activitiesContext.get(), activitiesRequest);
  Activities activityList;
  ASSERT_TRUE(activities->Read(&activityList));
  AddActivityParams activity;
  *activity.mutable_domain() = domain_;
  activity.mutable_activity()->set_type(RpcActivity::NEW_ITEM);
  activity.mutable_activity()->set_relpath1("docs/b.txt");
  ASSERT_TRUE(stub_->AddActivity(context().get(), activity, &empty).ok());
  ASSERT_TRUE(activities->Read(&activityList));
  // Only a lower bound, since the list may hold other activities; the new one is expected at its
  // end.
  ASSERT_GE(activityList.activities_size(), 1);
  EXPECT_EQ(activityList.activities(activityList.activities_size() - 1).relpath1(), "docs/b.txt");

  GetConflictsStreamParams conflictsRequest;
  *conflictsRequest.mutable_domain() = domain_;
  auto conflictsContext = context();
  auto conflicts = stub_->GetConflictsStream(conflictsContext.get(), conflictsRequest);
  ConflictEntries conflictList;
  ASSERT_TRUE(conflicts->Read(&conflictList));
  EXPECT_EQ(conflictList.conflicts_size(), 0);
  DismissConflictParams dismiss;
  *dismiss.mutable_domain() = domain_;
  // The list just read is empty, so no stored conflict can have this id.
  dismiss.set_id(12345);
  DismissConflictResponse dismissed;
  const auto unknown = stub_->DismissConflict(context().get(), dismiss, &dismissed);
  EXPECT_EQ(unknown.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(unknown.error_message(), "Conflict not found");

  // The three streams are still open; cancelling ends their calls now instead of at their
  // deadlines.
  for (auto* open : {transfersContext.get(), activitiesContext.get(), conflictsContext.get()}) {
    open->TryCancel();
  }
}

TEST_F(StelvoEndToEndTest, FileProviderCallsWithoutAManagerAndLocalFileCalls) {
  // The child's File Provider registry does not know the stored domain.
  const std::string noManager = "Could not get manager for domain " + domain_.name();
  ListAvailableTestingOperationsParams list;
  *list.mutable_domain() = domain_;
  TestingOperations operations;
  EXPECT_EQ(
      stub_->ListAvailableTestingOperations(context().get(), list, &operations).error_message(),
      noManager);
  GetPendingOperationsParams pending;
  *pending.mutable_domain() = domain_;
  PendingOperations pendingList;
  EXPECT_EQ(stub_->GetPendingOperations(context().get(), pending, &pendingList).error_message(),
            noManager);

  const auto source = folder_.path() / "source.txt";
  // Neither x nor y exists yet, so the move has to create the parent folders as well.
  const auto destination = folder_.path() / "x" / "y" / "moved.txt";
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the move is requested.
  std::ofstream(source) << "content";
  MoveItemsBetweenDifferentStoragesParams move;
  move.set_srcpath(source.string());
  move.set_dstpath(destination.string());
  EmptyResult empty;
  ASSERT_TRUE(stub_->MoveItemsBetweenDifferentStorages(context().get(), move, &empty).ok());
  EXPECT_FALSE(std::filesystem::exists(source));
  EXPECT_EQ(test::readWholeFile(destination), "content");

  TouchFileParams touch;
  // The touched path is a folder that already holds y/moved.txt, so the check below covers a touch
  // of a folder that is not empty.
  touch.set_path((folder_.path() / "x").string());
  ASSERT_TRUE(stub_->TouchFile(context().get(), touch, &empty).ok());
  EXPECT_EQ(test::readWholeFile(destination), "content") << "the children move along";

  LogMessageParams line;
  line.set_level("error");
  line.set_message("x");
  ASSERT_TRUE(stub_->LogMessage(context().get(), line, &empty).ok());
  EXPECT_TRUE(answersVersion());
}

TEST_F(StelvoEndToEndTest, AConflictEventIsStoredStreamedQueuedAndDismissed) {
  GetConflictsStreamParams conflictsRequest;
  *conflictsRequest.mutable_domain() = domain_;
  test::ClientStream<ConflictEntries> conflicts(
      [&](grpc::ClientContext& c) { return stub_->GetConflictsStream(&c, conflictsRequest); });
  // Takes the opening empty list, so that the next message is due to an event added below.
  ASSERT_EQ(conflicts.next()->conflicts_size(), 0);
  GetEventParams eventsRequest;
  *eventsRequest.mutable_domain() = domain_;
  test::ClientStream<SingleUiEvent> events(
      [&](grpc::ClientContext& c) { return stub_->GetEvent(&c, eventsRequest); });

  EmptyResult empty;
  SingleUiEvent samePaths;
  samePaths.set_eventtype(SingleUiEvent::CONFLICT);
  *samePaths.mutable_domain() = domain_;
  samePaths.set_filepath("docs/a.txt");
  samePaths.set_conflictingfilepath("docs/a.txt");
  // Equal paths are accepted and queued as an event, but no conflict is stored for them.
  ASSERT_TRUE(stub_->AddEvent(context().get(), samePaths, &empty).ok());
  SingleUiEvent conflict = samePaths;
  conflict.set_conflictingfilepath("docs/a (conflict).txt");
  ASSERT_TRUE(stub_->AddEvent(context().get(), conflict, &empty).ok());

  const auto listed = conflicts.next();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->conflicts_size(), 1) << "paths that do not differ store nothing";
  // The event's filepath comes back as file_path, and its conflictingfilepath as original_path.
  EXPECT_EQ(listed->conflicts(0).file_path(), "docs/a.txt");
  EXPECT_EQ(listed->conflicts(0).original_path(), "docs/a (conflict).txt");
  EXPECT_GT(listed->conflicts(0).timestamp(), 0.0);
  // Two events were added and one conflict was stored: the queue takes an event whether or not it
  // led to a conflict.
  for (int queued = 0; queued < 2; ++queued) {
    const auto event = events.next();
    ASSERT_TRUE(event) << "both events are queued";
    EXPECT_EQ(event->eventtype(), SingleUiEvent::CONFLICT);
  }

  DismissConflictParams dismiss;
  *dismiss.mutable_domain() = domain_;
  dismiss.set_id(listed->conflicts(0).id());
  DismissConflictResponse dismissed;
  ASSERT_TRUE(stub_->DismissConflict(context().get(), dismiss, &dismissed).ok());
  EXPECT_TRUE(dismissed.success());
  // The dismissal wakes the stream too, and the list goes from one entry back to none.
  EXPECT_EQ(conflicts.next()->conflicts_size(), 0);
}

TEST_F(StelvoEndToEndTest, XmlConfigIsTheFileInTheWorkingDirectoryElseTheBuiltInDocument) {
  const auto xmlConfig = [&] {
    GetXmlConfigResult reply;
    // EXPECT is needed here: ASSERT returns without a value, which a lambda that returns the data
    // cannot do.
    EXPECT_TRUE(stub_->GetXmlConfig(context().get(), GetXmlConfigParams(), &reply).ok());
    EXPECT_TRUE(reply.ok());
    return reply.data();
  };
  const std::string builtIn = xmlConfig();
  EXPECT_TRUE(builtIn.starts_with("<")) << builtIn;
  // The mixed line ends and the non-ASCII character show that the file is passed on byte for byte;
  // binary mode keeps the write from changing them.
  const std::string file = "<resp>\r\n  <config>\xc3\xbc</config>\n</resp>\n";
  std::ofstream(workingDirectory_ / "config.xml", std::ios::binary) << file;
  EXPECT_EQ(xmlConfig(), file);
  std::filesystem::remove(workingDirectory_ / "config.xml");
  // The backend was not restarted between the three calls, so it must look for the file on each
  // one rather than keep its first answer.
  EXPECT_EQ(xmlConfig(), builtIn);
}

}  // namespace
}  // namespace vx
