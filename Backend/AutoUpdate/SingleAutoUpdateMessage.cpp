/*
 * Turns a pending update into the stream's message; a failure to find the result file's folder
 * passes to the caller, so no half-filled message is returned.
 */
#include "Backend/AutoUpdate/SingleAutoUpdateMessage.h"

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Platform/FileURL.h"

namespace vx {

SingleAutoUpdate singleAutoUpdateMessage(const NewAutoUpdate& update) {
  SingleAutoUpdate message;
  message.set_jwtfile(platform::fileURLString(update.jwtFile));
  message.set_updatefile(platform::fileURLString(update.updateFile));
  message.set_resultjsonfile(Autoupdate::resultFilePath().string());
  return message;
}

}  // namespace vx
