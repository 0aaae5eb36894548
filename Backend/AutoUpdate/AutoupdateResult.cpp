/*
 * Converts the update result record from and to JSON; both directions must use the same keys and
 * the same 2001 origin, or a written time would read back shifted.
 */
#include "Backend/AutoUpdate/AutoupdateResult.h"

#include <nlohmann/json.hpp>

#include "Backend/AutoUpdate/JsonFields.h"
#include "Backend/AutoUpdate/NumericDate.h"

namespace vx {

AutoupdateResult AutoupdateResult::fromJson(const nlohmann::json& object) {
  JsonFields fields(object, "Update result");
  AutoupdateResult result;
  result.success = fields.boolean("success");
  result.failureMsg = fields.text("failureMsg");
  result.updateTime = fields.date("updateTime", referenceDate2001);
  return result;
}

std::string AutoupdateResult::jsonText() const {
  nlohmann::json object;
  object["success"] = success;
  object["failureMsg"] = failureMsg;
  // One minute past the origin is written as 60.0.
  object["updateTime"] = secondsOfDate(updateTime, referenceDate2001);
  return object.dump();
}

}  // namespace vx
