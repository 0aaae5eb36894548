#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A reply element that a reader needs and cannot read. The retry loops never
// repeat a call after it: the same reply would fail again.
class XmlReadError : public std::runtime_error {
 public:
  enum class Problem {
    missing,       // no element at some step of the path
    repeated,      // more than one element at some step of the path
    empty,         // a truth value with no text
    notConverted,  // a text that is no value of the type (Int64)
  };

  XmlReadError(Problem problem, std::string path, std::string type = {});

  Problem problem() const { return problem_; }
  // The steps up to the one that failed, such as "shares/share/isdir".
  const std::string& path() const { return path_; }
  // The type of a failed conversion ("Int64"); empty otherwise.
  const std::string& type() const { return type_; }

 private:
  Problem problem_;
  std::string path_;
  std::string type_;
};

}  // namespace vx
