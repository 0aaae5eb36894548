#pragma once

#include <google/protobuf/descriptor.h>

#include <string>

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

inline const google::protobuf::ServiceDescriptor* findService(const std::string& name) {
  return schemaPool().FindServiceByName(name);
}

inline const google::protobuf::FileDescriptor* findFile(const std::string& name) {
  return schemaPool().FindFileByName(name);
}

}  // namespace vx::test
