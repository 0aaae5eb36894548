#include "Common/Server/Sharing/SetAllowPublicAccess.h"

#include "Common/Server/Http/TargetEncoding.h"
#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

using targetencoding::oneZero;

RequestParameters SetAllowPublicAccess::encodeParameters() const {
  RequestParameters parameters;
  parameters.set("shareid", shareId);
  parameters.set("allowpublicaccess", oneZero(allowPublicAccess));
  parameters.setIfGiven("allowpublicupload", oneZero(allowPublicUpload));
  parameters.setIfGiven("allowpublicviewonly", oneZero(allowPublicViewOnly));
  parameters.setIfGiven("allowpublicuploadonly", oneZero(allowPublicUploadOnly));
  parameters.setIfGiven("sharepassword", sharePassword);
  return parameters;
}

std::string SetAllowPublicAccess::description() const {
  return RecordDescription("SetAllowPublicAccess")
      .text("shareId", shareId)
      .flag("allowPublicAccess", allowPublicAccess)
      .flag("allowPublicUpload", allowPublicUpload)
      .flag("allowPublicViewOnly", allowPublicViewOnly)
      .flag("allowPublicUploadOnly", allowPublicUploadOnly)
      .str();
}

}  // namespace vx
