/*
 * Fetches the customization data in three layers: one attempt, a retry wrapper around it, and a
 * foreground queue entry that runs the wrapper. The retries thus happen inside a single queued
 * operation.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CustomizationRecord> VaultrixREST::getCustomizationData() {
  const SharingCall call(
      "getCustomizationData", "getCustomizationData: ", "Failed getCustomizationData. Error: ",
      "Failed to deserialize getCustomizationData xml: ",
      SharingCall::BadRequest::messageElseFixedText, "Unable to search get customization data");
  VaultrixTargets target = VaultrixTargets::getCustomizationData();
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  // The lookup and required run inside the reader, so a missing customdata element is logged as a
  // read error before it is passed on.
  co_return call.read(
      [&] { return parseCustomizationData(XmlLookup(*reply)["xml"]["customdata"].required()); });
}

boost::asio::awaitable<CustomizationRecord> VaultrixREST::getCustomizationDataWithRetry() {
  std::function<boost::asio::awaitable<CustomizationRecord>()> attempt = [this]() {
    return getCustomizationData();
  };
  co_return co_await retryLimitedSharing<CustomizationRecord>(std::move(attempt));
}

boost::asio::awaitable<CustomizationRecord> VaultrixREST::queuedGetCustomizationData() {
  // Holds a shared owner while the operation runs, since the function below captures a bare this;
  // lock gives null, without throwing, if no shared_ptr owns the object.
  auto self = weak_from_this().lock();
  std::function<boost::asio::awaitable<CustomizationRecord>()> operation = [this]() {
    return getCustomizationDataWithRetry();
  };
  co_return co_await queuedForeground<CustomizationRecord>(std::move(operation));
}

}  // namespace vx
