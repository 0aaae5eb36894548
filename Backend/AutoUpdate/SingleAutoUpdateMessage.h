#pragma once

#include "Backend/AutoUpdate/NewAutoUpdate.h"
#include "stelvo_testing.pb.h"

namespace vx {

// What the GetAutoupdates stream sends for a pending update: both files as
// file-URL texts, and the plain path of the update result file that the ES
// client is to write. "No AppDir" without a container.
SingleAutoUpdate singleAutoUpdateMessage(const NewAutoUpdate& update);

}  // namespace vx
