/*
 * Turns the text of one frame into a push, a welcome text or an event, judged by the shape of its
 * "data" member. parseEventJSON() picks the case and, for an event, calls the decode helpers,
 * which hand down the path of the member they are reading. A helper that meets a bad member throws
 * a DecodingError naming that path, such as event.shares[0].can_upload. parseEventJSON() catches
 * it, logs it and returns none, so one bad share discards the whole event.
 */
#include "Common/Server/WebSocket/WebSocketEventsParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Common/Utilities/Log.h"

namespace vx {
namespace {

using Json = nlohmann::json;

// A member that is missing or of the wrong type; the text names its path.
class DecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void keyNotFound(const std::string& path) {
  throw DecodingError("keyNotFound: no value for \"" + path + "\"");
}

[[noreturn]] void typeMismatch(const std::string& path, const char* expected) {
  throw DecodingError("typeMismatch: expected " + std::string(expected) + " at \"" + path + "\"");
}

// The path is the prefix of the parent, either empty or ending in a dot, so the key can be
// appended directly. The result refers into the object and is valid only as long as the object is.
const Json& required(const Json& object, const char* key, const std::string& path) {
  auto member = object.find(key);
  if (member == object.end()) keyNotFound(path + key);
  if (member->is_null()) throw DecodingError("valueNotFound: null at \"" + path + key + "\"");
  return *member;
}

// A member that may be absent or null.
const Json* optional(const Json& object, const char* key) {
  auto member = object.find(key);
  if (member == object.end() || member->is_null()) return nullptr;
  return &*member;
}

std::string string(const Json& value, const std::string& path) {
  if (!value.is_string()) typeMismatch(path, "a string");
  return value.get<std::string>();
}

bool boolean(const Json& value, const std::string& path) {
  if (!value.is_boolean()) typeMismatch(path, "a boolean");
  return value.get<bool>();
}

// The shortest decimal form that reads back as the same value; a whole number
// gets the fraction ".0" (17 gives 17.0). The digits are written out plainly:
// left to choose, the shortest form would put a round timestamp such as
// 1700000000 as 1.7e+09. Only numbers beyond 10^16, or below 10^-4, where
// the plain form runs to many zeros, take an exponent.
std::string timestampText(double number) {
  std::array<char, 64> buffer{};
  const double magnitude = std::fabs(number);
  // Zero is named separately because it lies below the lower bound yet must not take an exponent.
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
  char* const first = buffer.data();
  char* const last = buffer.data() + buffer.size();
  auto [end, error] = plain ? std::to_chars(first, last, number, std::chars_format::fixed)
                            : std::to_chars(first, last, number);
  std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
  // A point, an exponent's e, or the n of inf and nan shows that no fraction is to be added: 17
  // becomes 17.0, but 1e+16 stays as it is.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// All three members are required here, unlike the path and shares of an event.
ShareDetails decodeShare(const Json& value, const std::string& path) {
  if (!value.is_object()) typeMismatch(path, "an object");
  const std::string prefix = path + ".";
  ShareDetails share;
  share.shared_path = string(required(value, "shared_path", prefix), prefix + "shared_path");
  share.can_download = boolean(required(value, "can_download", prefix), prefix + "can_download");
  share.can_upload = boolean(required(value, "can_upload", prefix), prefix + "can_upload");
  return share;
}

EventDetails decodeEvent(const Json& value) {
  using Keys = EventDetails::CodingKeys;
  const std::string prefix = "event.";
  if (!value.is_object()) typeMismatch("event", "an object");
  EventDetails event;
  event.event_id = string(required(value, Keys::event_id, prefix), prefix + Keys::event_id);
  const Json& timestamp = required(value, Keys::event_timestamp, prefix);
  // Integers are read as doubles too, so 17 and 17.0 in the JSON give the same text. A timestamp
  // that is neither a number nor a string is a type mismatch.
  if (timestamp.is_number()) {
    event.event_timestamp = timestampText(timestamp.get<double>());
  } else {
    event.event_timestamp = string(timestamp, prefix + Keys::event_timestamp);
  }
  if (const Json* path = optional(value, Keys::path)) {
    event.path = string(*path, prefix + Keys::path);
  }
  if (const Json* shares = optional(value, Keys::shares)) {
    const std::string sharesPath = prefix + Keys::shares;
    if (!shares->is_array()) typeMismatch(sharesPath, "an array");
    // Creating the list before the loop keeps an empty array apart from an absent or null member:
    // the first gives an empty list, the others no list.
    event.shares.emplace();
    for (std::size_t i = 0; i < shares->size(); ++i) {
      event.shares->push_back(
          decodeShare((*shares)[i], sharesPath + "[" + std::to_string(i) + "]"));
    }
  }
  return event;
}

// A push has a pingid and nothing but string members. {"pingid": "7"} is one; with an "event"
// object beside the pingid the data is decoded as an event instead, and {"pingid": 7} fails there
// for want of an "event".
bool isPush(const Json& data) {
  if (!data.contains("pingid")) return false;
  for (const auto& member : data.items()) {
    if (!member.value().is_string()) return false;
  }
  return true;
}

}  // namespace

std::optional<ResponseType> parseEventJSON(std::string_view responseData) {
  Json envelope;
  try {
    envelope = Json::parse(responseData);
    // Only an object or an array may stand at the top level.
    if (!envelope.is_object() && !envelope.is_array()) {
      throw DecodingError("JSON text did not start with array or object");
    }
  } catch (const std::exception& error) {
    logError(std::string("Failed to parse ws response: ") + error.what());
    return std::nullopt;
  }
  // An array is valid JSON but holds no message, so it gives none without a log entry, as does an
  // object whose "data" is missing or is neither a string nor an object.
  if (!envelope.is_object()) return std::nullopt;
  auto data = envelope.find("data");
  if (data == envelope.end()) return std::nullopt;
  // The index selects the welcome text among the alternatives of ResponseType, so their order
  // there matters.
  if (data->is_string()) return ResponseType(std::in_place_index<1>, data->get<std::string>());
  if (!data->is_object()) return std::nullopt;
  if (isPush(*data)) return PushResponseData{data->at("pingid").get<std::string>()};
  try {
    // The empty prefix makes a missing member read as "event" in the log.
    return EventResponseData{decodeEvent(required(*data, "event", ""))};
  } catch (const std::exception& error) {
    logError(std::string("Failed to parse ws response: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace vx
