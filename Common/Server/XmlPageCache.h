#pragma once

namespace vx {

// Makes the XML reader take its memory through a cache of one page per
// thread. Safe to call at any time, also while documents exist: a block is
// still an ordinary heap block, whichever functions allocated it.
void installXmlPageCache();

}  // namespace vx
