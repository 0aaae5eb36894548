#include "Backend/Handlers/StelvoMacServiceProvider.h"

namespace vx {

StelvoMacServiceProvider::StelvoMacServiceProvider() = default;
StelvoMacServiceProvider::~StelvoMacServiceProvider() = default;

}  // namespace vx
