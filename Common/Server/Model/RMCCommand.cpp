#include "Common/Server/Model/RMCCommand.h"

#include "Common/Server/ReplyText.h"

namespace vx {

std::vector<RMCCommand> RMCCommand::listFromReply(const pugi::xml_document& reply) {
  std::vector<RMCCommand> commands;
  for (const auto& record : replytext::childRecords(reply, "/xml/rmc_command")) {
    RMCCommand command;
    const auto take = [&record](const char* key, std::string& field) {
      if (const auto value = replytext::optionalText(record, key)) field = *value;
    };
    take("rid", command.rid);
    take("remote_command_id", command.remote_command_id);
    take("remote_client_id", command.remote_client_id);
    take("userid", command.userid);
    take("message", command.message);
    take("payload", command.payload);
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace vx
