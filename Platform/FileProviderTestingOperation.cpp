/*
 * Builds a one-line text in which the type and side always appear and the other parts only when
 * set; a default operation reads "<FileProviderTestingOperation type=0 side=0>".
 */
#include "Platform/FileProviderTestingOperation.h"

namespace vx::platform {

std::string FileProviderTestingOperation::description() const {
  std::string text = "<FileProviderTestingOperation type=" + std::to_string(type) +
                     " side=" + std::to_string(side);
  if (!itemIdentifier.empty()) text += " item=" + itemIdentifier;
  if (item) text += " itemName=" + item->filename;
  if (!targetItemIdentifier.empty()) text += " target=" + targetItemIdentifier;
  if (changedFields != 0) text += " changedFields=" + std::to_string(changedFields);
  return text + ">";
}

}  // namespace vx::platform
