#pragma once

#include <google/protobuf/descriptor.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "item_identity.pb.h"
#include "rpc_provider.pb.h"
#include "stelvo.pb.h"
#include "stelvo_mac.pb.h"

namespace vx::test {

// The descriptors of the whole schema. A schema file registers itself only when
// its object is linked in; naming the tables of the files that hold the
// services and the identity messages pulls in every file they import.
inline const google::protobuf::DescriptorPool& schemaPool() {
  [[maybe_unused]] static const void* volatile linked = nullptr;
  for (const void* table : {static_cast<const void*>(&descriptor_table_stelvo_2eproto),
                            static_cast<const void*>(&descriptor_table_stelvo_5fmac_2eproto),
                            static_cast<const void*>(&descriptor_table_rpc_5fprovider_2eproto),
                            static_cast<const void*>(&descriptor_table_item_5fidentity_2eproto)}) {
    linked = table;
  }
  return *google::protobuf::DescriptorPool::generated_pool();
}

// Every file of the schema: the four above and all that they import.
inline std::vector<const google::protobuf::FileDescriptor*> schemaFiles() {
  std::vector<const google::protobuf::FileDescriptor*> files;
  std::set<const google::protobuf::FileDescriptor*> seen;
  std::vector<const google::protobuf::FileDescriptor*> pending;
  for (const char* root :
       {"stelvo.proto", "stelvo_mac.proto", "rpc_provider.proto", "item_identity.proto"}) {
    pending.push_back(schemaPool().FindFileByName(root));
  }
  while (!pending.empty()) {
    const google::protobuf::FileDescriptor* file = pending.back();
    pending.pop_back();
    if (file == nullptr || !seen.insert(file).second) continue;
    files.push_back(file);
    for (int i = 0; i < file->dependency_count(); ++i) pending.push_back(file->dependency(i));
  }
  return files;
}

// Every message of the schema, the ones declared inside a message included.
inline std::vector<const google::protobuf::Descriptor*> schemaMessages() {
  std::vector<const google::protobuf::Descriptor*> messages;
  for (const google::protobuf::FileDescriptor* file : schemaFiles()) {
    for (int i = 0; i < file->message_type_count(); ++i) messages.push_back(file->message_type(i));
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    for (int n = 0; n < messages[i]->nested_type_count(); ++n) {
      messages.push_back(messages[i]->nested_type(n));
    }
  }
  return messages;
}

// Every enum of the schema, top-level and declared inside a message.
inline std::vector<const google::protobuf::EnumDescriptor*> schemaEnums() {
  std::vector<const google::protobuf::EnumDescriptor*> enums;
  for (const google::protobuf::FileDescriptor* file : schemaFiles()) {
    for (int i = 0; i < file->enum_type_count(); ++i) enums.push_back(file->enum_type(i));
  }
  for (const google::protobuf::Descriptor* message : schemaMessages()) {
    for (int i = 0; i < message->enum_type_count(); ++i) enums.push_back(message->enum_type(i));
  }
  return enums;
}

inline const google::protobuf::ServiceDescriptor* findService(const std::string& name) {
  return schemaPool().FindServiceByName(name);
}

inline const google::protobuf::FileDescriptor* findFile(const std::string& name) {
  return schemaPool().FindFileByName(name);
}

}  // namespace vx::test
