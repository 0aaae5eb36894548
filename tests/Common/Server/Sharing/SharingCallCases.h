#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx::testing {

// A text that every call sends somewhere: form-reserved characters, blanks, a
// newline and UTF-8 must all arrive as given.
extern const std::string kAwkwardText;

// One sharing call through its queued entry, with what the server must see
// and what the call makes of each kind of reply.
struct SharingCallCase {
  std::string name;
  std::string method;
  std::string path;
  // The fields the server receives, in order: the query of a GET, the form of
  // a POST.
  std::vector<std::pair<std::string, std::string>> fields;
  // A reply the call reads, and the summary of what it returns for it.
  std::string okReply;
  std::string okOutcome;
  SharingCall::BadRequest badRequest = SharingCall::BadRequest::retried;
  std::string fixedText;
  // The error line before what errorFromResponse made; the line before an XML
  // read error (empty: the reader never fails).
  std::string failureLine;
  std::string readErrorLine;
  // Command calls: the failure text before " - result <n>".
  std::string refusal;
  // What a 200 reply that is no XML gives.
  std::string notXmlOutcome;
  // Runs the queued entry; returns the summary of its result.
  std::function<boost::asio::awaitable<std::string>(VaultrixREST&)> run;
  // The reply's command message is a password: no log line shows it.
  bool messageIsSecret = false;
};

// Tests name a case by its call.
void PrintTo(const SharingCallCase& call, std::ostream* out);

// The 28 sharing calls.
const std::vector<SharingCallCase>& sharingCalls();
// Further argument variants of some calls, for their requests only.
const std::vector<SharingCallCase>& sharingRequestVariants();

// "ok <summary>", or the failure: "ServerError <Case>: <text>",
// "CustomError: <text>", "HttpError status <n>", "XmlReadError: <text>".
std::string outcomeOf(const FakeServerClient& client, const SharingCallCase& call);

// The case's name as a test name: letters and digits, each word capitalised.
std::string testNameOf(const std::string& name);

// A command reply with that result and message.
std::string commandReplyWith(const std::string& result, const std::string& message);

}  // namespace vx::testing
