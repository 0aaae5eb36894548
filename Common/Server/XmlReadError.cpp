#include "Common/Server/XmlReadError.h"

namespace vx {
namespace {

std::string describe(XmlReadError::Problem problem, const std::string& path,
                     const std::string& type) {
  switch (problem) {
    case XmlReadError::Problem::missing:
      return "XML element " + path + " is missing";
    case XmlReadError::Problem::repeated:
      return "XML element " + path + " is repeated";
    case XmlReadError::Problem::empty:
      return "XML element " + path + " has no value";
    case XmlReadError::Problem::notConverted:
      break;
  }
  return "XML element " + path + " cannot be converted to " + type;
}

}  // namespace

XmlReadError::XmlReadError(Problem problem, std::string path, std::string type)
    : std::runtime_error(describe(problem, path, type)),
      problem_(problem),
      path_(std::move(path)),
      type_(std::move(type)) {}

}  // namespace vx
