/*
 * Lists the testing operations that a domain's file provider offers and runs those a client picks,
 * as two unary calls. Both insist on a domain and then work inside one of that domain's task
 * slots. A listing turns each framework operation into a message and registers the original in
 * TestingOperationHolder; the client gets the holder's id for it. A run trades such ids back for
 * operations, so a listing has to come first. It starts one coroutine per operation, waits for all
 * of them and merges what they report, registering again the operations that may be retried.
 */
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/ServiceTaskQueues.h"
#include "Backend/Service/TestingOperationHolder.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/OneShotContinuation.h"
#include "Platform/CocoaError.h"
#include "Platform/Executors.h"
#include "Platform/FileProviderTestingOperation.h"

namespace vx {

namespace {

namespace asio = boost::asio;
using platform::FileProviderTestingOperation;
using Operations = std::vector<FileProviderTestingOperation>;

// "testingOps": every framework call of the testing mode is one block here;
// the blocks of one run go side by side.
asio::thread_pool& testingOps() {
  // Only the pointer is static, so leaving the process runs no pool destructor from here that
  // would wait for a framework call still going on.
  static auto* pool = platform::newProcessThreadPool(8);
  return *pool;
}

asio::awaitable<Operations> listAvailableTestingOperations(platform::FileProviderManager manager) {
  // The block runs on another thread, so it holds its own copy of the manager instead of a
  // reference into this coroutine.
  auto list = [manager] {
    return manager.listAvailableTestingOperations();
  };
  auto listed = platform::runOn(testingOps().get_executor(), std::move(list));
  co_return co_await std::move(listed);
}

// The awaited value pairs operations with their errors and is empty when all went well. An error
// of the call as a whole arrives as an exception from the co_await instead.
asio::awaitable<platform::FileProviderTestingScripts::Failures> runTestingOps(
    platform::FileProviderManager manager, Operations operations) {
  auto run = [manager, operations = std::move(operations)] {
    return manager.runTestingOperations(operations);
  };
  auto ran = platform::runOn(testingOps().get_executor(), std::move(run));
  co_return co_await std::move(ran);
}

// The side arrives as a plain integer, so values beyond the two cases are possible. An empty
// result makes convertOperation drop the whole operation.
std::optional<TestingOperation::TestingOperationSide> convertSide(std::int64_t side) {
  switch (side) {
    case FileProviderTestingOperation::diskSide:
      return TestingOperation::DISK;
    case FileProviderTestingOperation::fileProviderSide:
      return TestingOperation::FILE_PROVIDER;
  }
  logError("Unknown NSFileProviderTestingOperationSide: " + std::to_string(side));
  return std::nullopt;
}

// Without an item, name and size keep their protobuf defaults. An item of unknown size is sent as
// 0, the same as an empty file.
void setItem(TestingOperation& message, const FileProviderTestingOperation& op) {
  if (!op.item) return;
  message.set_name(op.item->filename);
  message.set_size(op.item->documentSize.value_or(0));
}

// The operation as the test client sees it, with id 0; none for a type or
// side the schema has no value for (the error line is written).
std::optional<TestingOperation> convertOperation(const FileProviderTestingOperation& op) {
  using F = FileProviderTestingOperation;
  TestingOperation message;
  // Modification and collision resolution take their identifier from the item itself, the other
  // types that send one from itemIdentifier. Without an item this is the empty string.
  const std::string itemOwnIdentifier = op.item ? op.item->identifier : std::string();
  switch (op.type) {
    case F::ingestion:
      message.set_type(TestingOperation::INGESTION);
      message.set_identifier(op.itemIdentifier);
      setItem(message, op);
      break;
    case F::lookup:
      message.set_type(TestingOperation::LOOKUP);
      message.set_identifier(op.itemIdentifier);
      break;
    // The one type that sends no identifier: the client gets just the name and size of the item to
    // be created.
    case F::creation:
      message.set_type(TestingOperation::CREATION);
      setItem(message, op);
      break;
    case F::modification:
      message.set_type(TestingOperation::MODIFICATION);
      message.set_identifier(itemOwnIdentifier);
      setItem(message, op);
      message.set_targetidentifier(op.targetItemIdentifier);
      message.set_changedfields(op.changedFields);
      break;
    case F::deletion:
      message.set_type(TestingOperation::DELETION);
      message.set_identifier(op.itemIdentifier);
      message.set_targetidentifier(op.targetItemIdentifier);
      break;
    case F::contentFetch:
      message.set_type(TestingOperation::CONTENT_FETCH);
      message.set_identifier(op.itemIdentifier);
      break;
    case F::childrenEnumeration:
      message.set_type(TestingOperation::CHILDREN_ENUMERATION);
      message.set_identifier(op.itemIdentifier);
      break;
    case F::collisionResolution:
      message.set_type(TestingOperation::COLLISION_RESULTION);
      message.set_identifier(itemOwnIdentifier);
      setItem(message, op);
      break;
    default:
      logError("Unknown NSFileProviderTestingOperation: " + std::to_string(op.type));
      return std::nullopt;
  }
  // The side is checked last, so an operation with both an unknown type and an unknown side writes
  // one error line, the one for its type.
  const auto side = convertSide(op.side);
  if (!side) return std::nullopt;
  message.set_side(*side);
  return message;
}

// Protobuf answers domain() with a default message when the field is unset, so without this check
// the bodies would go on with an empty domain. Presence is all that is tested; the id may still be
// empty.
template <class Request>
void requireDomainSpecified(const Request& request) {
  if (!request.has_domain()) throw HandlerError("Domain not specified");
}

// Runs the body inside one of the domain's task slots, which domain removals
// share.
template <class Reply, class Body>
asio::awaitable<Reply> inDomainSlot(Domain domain, Body body) {
  // The queue is picked by domain id, so listings and runs for one id share its slots. The local
  // keeps hold of the queue until the body has ended.
  const auto queue = domainTaskQueues().queue(domain.id());
  auto running = queue->run(std::move(body));
  co_return co_await std::move(running);
}

asio::awaitable<TestingOperations> listOperations(ListAvailableTestingOperationsParams request) {
  const auto manager = DomainManagers::shared().getManager(request.domain());
  auto list = listAvailableTestingOperations(manager);
  const auto operations = co_await std::move(list);
  TestingOperations reply;
  for (const auto& op : operations) {
    auto message = convertOperation(op);
    // The schema has no value for it: the client could not name it.
    if (!message) continue;
    // Registered only after the conversion succeeded, so the holder gets no entry whose id the
    // client never sees. Of three operations with one unknown type, two are registered and two are
    // sent.
    message->set_id(TestingOperationHolder::shared().registerOperation(op));
    *reply.add_operations() = std::move(*message);
  }
  reply.set_numchanges(0);
  co_return reply;
}

asio::awaitable<TestingOperations> listAvailableTestingOperationsBody(
    ListAvailableTestingOperationsParams request) {
  // Copied before the request is moved into the body below; afterwards request.domain() could no
  // longer be relied on.
  const Domain domain = request.domain();
  auto body = [request = std::move(request)]() {
    // listOperations takes its request by value, so its coroutine owns a copy and does not depend
    // on this lambda staying alive.
    return listOperations(request);
  };
  auto listed = inDomainSlot<TestingOperations>(domain, std::move(body));
  co_return co_await std::move(listed);
}

// The operations behind the ids, each once; unknown ids are skipped.
Operations collectOperations(const RunTestingOperationsParams& request) {
  Operations operations;
  bool hasModification = false;
  for (const auto id : request.ids()) {
    // Taking an id uses it up: for ids 7, 7, 9, with 7 and 9 registered, the second 7 is logged as
    // not found and two operations are returned.
    auto info = TestingOperationHolder::shared().take(id);
    if (!info) {
      logDebug("Testing operation with id " + std::to_string(id) + " not found. Ignoring.");
      continue;
    }
    if (info->op.type == FileProviderTestingOperation::modification) hasModification = true;
    operations.push_back(std::move(info->op));
  }
  if (!operations.empty()) {
    logDebug("Running " + std::to_string(operations.size()) +
             " testing operations. hasModification=" + (hasModification ? "true" : "false"));
  }
  return operations;
}

// A missing file or a broken file tree stays broken however often it is run.
bool mayRetry(const std::exception_ptr& error, const std::string& text) {
  // Rethrowing is the way to look at the type inside an exception_ptr. Errors of other types, and
  // Cocoa errors with other codes, go on to the text check.
  try {
    std::rethrow_exception(error);
  } catch (const platform::CocoaError& cocoa) {
    if (cocoa.code() == platform::CocoaError::fileNoSuchFile) return false;
  } catch (...) {
  }
  return text.find("trevolan.FileTreeError") == std::string::npos;
}

// Passing a list of one ties each reported failure to the operation it came from. A success adds
// nothing to the results, so the client sees it by the missing entry.
asio::awaitable<RunTestingOperationsResults> runOne(platform::FileProviderManager manager,
                                                    FileProviderTestingOperation op) {
  Operations one{op};
  auto run = runTestingOps(std::move(manager), std::move(one));
  const auto failures = co_await std::move(run);
  RunTestingOperationsResults partial;
  for (const auto& [failed, error] : failures) {
    auto& result = *partial.add_results();
    result.set_key(failed.description());
    result.set_error(errorDescription(error));
    result.set_retry(mayRetry(error, result.error()));
    if (result.retry()) {
      // The operation left the holder when the run collected it, so a retry needs it registered
      // again under the id sent here.
      partial.add_retryids(TestingOperationHolder::shared().registerOperation(op));
    }
  }
  co_return partial;
}

// What the children of one run have handed back, in the order they finished.
struct RunChildren {
  // Guards the fields below while children end on different pool threads. Once the count is 0 no
  // child writes any more, so runOperations reads them without the lock.
  std::mutex mutex;
  std::size_t running = 0;
  std::vector<RunTestingOperationsResults> partials;
  std::exception_ptr failure;
  std::shared_ptr<OneShotContinuation<>> allEnded;

  void childEnded(std::exception_ptr error, RunTestingOperationsResults partial) {
    std::shared_ptr<OneShotContinuation<>> last;
    {
      std::lock_guard lock(mutex);
      // The first error is kept and later ones are dropped. A child that failed brings only a
      // default-made partial, which is left out.
      if (error && !failure) failure = error;
      if (!error) partials.push_back(std::move(partial));
      if (--running == 0) last = allEnded;
    }
    // Resumed outside the lock, so the waiting run never continues while this thread still holds
    // the mutex.
    if (last) last->resume();
  }
};

// One child per operation, side by side. Every block is queued at once and
// none can be stopped once started, so the run waits for all of them.
asio::awaitable<void> runChildren(platform::FileProviderManager manager, Operations operations,
                                  std::shared_ptr<RunChildren> children) {
  auto start = [manager, operations = std::move(operations),
                children](std::shared_ptr<OneShotContinuation<>> allEnded) {
    {
      std::lock_guard lock(children->mutex);
      // The full count is set before the first child starts. Counted one by one, a quick first
      // child could go from 1 to 0 and wake the run while others had yet to start.
      children->running = operations.size();
      children->allEnded = std::move(allEnded);
    }
    for (const auto& op : operations) {
      // runOne takes the manager and the operation by value, so the child outlives this loop
      // without harm. The completion handler's copy of children keeps the shared state alive until
      // the last child has reported.
      asio::co_spawn(platform::poolExecutor(), runOne(manager, op),
                     [children](std::exception_ptr error, RunTestingOperationsResults partial) {
                       children->childEnded(std::move(error), std::move(partial));
                     });
    }
  };
  auto ended = awaitContinuation<>(std::move(start), "The testing operations");
  co_await std::move(ended);
}

asio::awaitable<RunTestingOperationsResults> runOperations(RunTestingOperationsParams request) {
  const auto manager = DomainManagers::shared().getManager(request.domain());
  const auto operations = collectOperations(request);
  RunTestingOperationsResults reply;
  // This return is also what runChildren relies on: with no operations no child would ever end,
  // and the wait would not be resumed.
  if (operations.empty()) co_return reply;
  const auto children = std::make_shared<RunChildren>();
  auto run = runChildren(manager, operations, children);
  co_await std::move(run);
  // One child that threw discards the results of the others too: if one of three throws, the reply
  // has three retry ids and no results.
  if (children->failure) {
    logError("Error running testing operations: " + errorDescription(children->failure));
    // Nothing is known of the run: every operation may be offered again.
    for (const auto& op : operations) {
      reply.add_retryids(TestingOperationHolder::shared().registerOperation(op));
    }
    co_return reply;
  }
  // The partials come in the order the children finished, so results need not follow the order of
  // the requested ids.
  for (const auto& partial : children->partials) {
    reply.mutable_results()->MergeFrom(partial.results());
    reply.mutable_retryids()->MergeFrom(partial.retryids());
  }
  co_return reply;
}

asio::awaitable<RunTestingOperationsResults> runTestingOperationsBody(
    RunTestingOperationsParams request) {
  const Domain domain = request.domain();
  auto body = [request = std::move(request)]() {
    return runOperations(request);
  };
  auto ran = inDomainSlot<RunTestingOperationsResults>(domain, std::move(body));
  co_return co_await std::move(ran);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::ListAvailableTestingOperations(
    grpc::CallbackServerContext* context, const ListAvailableTestingOperationsParams* request,
    TestingOperations* reply) {
  // The check is a function template, so it has to be named with its request type before it can be
  // passed as a callable.
  return startCheckedUnaryTask(context, request, reply,
                               requireDomainSpecified<ListAvailableTestingOperationsParams>,
                               FailureLine{}, listAvailableTestingOperationsBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::RunTestingOperations(
    grpc::CallbackServerContext* context, const RunTestingOperationsParams* request,
    RunTestingOperationsResults* reply) {
  return startCheckedUnaryTask(context, request, reply,
                               requireDomainSpecified<RunTestingOperationsParams>, FailureLine{},
                               runTestingOperationsBody);
}

}  // namespace vx
