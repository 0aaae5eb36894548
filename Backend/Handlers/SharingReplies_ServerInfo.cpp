#include <charconv>
#include <cmath>
#include <system_error>

#include "Backend/Handlers/SharingReplies.h"
#include "Common/Utilities/FileFlags.h"

namespace vx::sharingReplies {
namespace {

const char* oneIf(bool condition) {
  return condition ? "1" : "0";
}

// The number of CustomizationData's integer field; every other field is a text.
constexpr int communityEditionField = 68;

}  // namespace

GetFileInfoResult fileInfoReply(const std::string& path, const ProviderFileExtraInfo& record) {
  const FileFlags flags = record.flags;
  GetFileInfoResult reply;
  auto* entry = reply.mutable_entry();
  entry->set_path(path);
  entry->set_name(record.name);
  entry->set_fullsize(std::to_string(record.size));
  entry->set_type(flags.contains(FileFlags::Directory) ? "dir" : "file");
  entry->set_modifiedepochutc(modifiedEpochText(record.lastmodified));
  entry->set_isshareable(oneIf(flags.contains(FileFlags::IsShareable)));
  entry->set_issyncable(oneIf(!flags.contains(FileFlags::NonSyncableItem)));
  entry->set_canrename(oneIf(!flags.contains(FileFlags::RenameDenied)));
  entry->set_canupload(oneIf(!flags.contains(FileFlags::WriteDenied)));
  entry->set_candownload(
      oneIf(!flags.contains(FileFlags::ReadDenied) && !flags.contains(FileFlags::IsDLPProtected)));
  entry->set_cansetacls(oneIf(flags.contains(FileFlags::CanSetAcl)));
  entry->set_lastmodifiedby(record.lastmodifiedby);
  return reply;
}

std::string modifiedEpochText(double seconds) {
  char buffer[400];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  std::string text(buffer, written.ptr);
  if (std::isfinite(seconds) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

GetCustomizationDataResult customizationReply(const CustomizationRecord& record) {
  GetCustomizationDataResult reply;
  CustomizationData* data = reply.mutable_data();
  const auto* descriptor = data->GetDescriptor();
  const auto* reflection = data->GetReflection();
  // Field k of the message takes the k-th value of the record.
  std::size_t text = 0;
  for (int number = 1; number <= descriptor->field_count(); ++number) {
    if (number == communityEditionField) {
      data->set_communityedition(record.communityedition.value_or(0));
      continue;
    }
    const auto* field = descriptor->FindFieldByNumber(number);
    const auto& value = record.*(CustomizationRecord::textFields[text++].field);
    reflection->SetString(data, field, value.value_or(""));
  }
  return reply;
}

std::int64_t apiLevelNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a minus sign but no plus sign.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin == end || *begin == '-') return 0;
  }
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end || begin == end) return 0;
  return value;
}

GetSystemStatusResult systemStatusReply(const VXSystemStatus& status) {
  GetSystemStatusResult reply;
  auto* data = reply.mutable_systemstatus();
  data->set_apilevel(apiLevelNumber(status.apiLevel));
  data->set_calendartype(status.calendarType);
  data->set_dateformat(status.dateFormat);
  data->set_realtimeenabled(status.realTimeEnabled);
  data->set_teamfolderaccount(status.teamFolderAccount);
  data->set_teamfolderenabled(status.teamFolderEnabled);
  data->set_teamfoldername(status.teamFolderName);
  data->set_timeformat(status.timeFormat);
  data->set_networkfoldername(status.networkFolderName);
  data->set_sharemode(status.shareMode);
  data->set_sharecount(status.shareCount);
  data->set_createaccountonshareinvite(status.createAccountOnShareInvite);
  data->set_drmviewer(status.drmWebViewer);
  data->set_drmviewermaxfilesizemb(status.drmViewerMaxFileSizeMb);
  data->set_cansearchotherusers(status.canSearchOtherUsers);
  data->set_newinvitations(status.newInvitations);
  data->set_mandatorypasswordprotectedshare(status.mandatoryPasswordProtectedShare);
  return reply;
}

}  // namespace vx::sharingReplies
