// MD5 as 32 lower-case hex digits: the digest scheme of the Plenko sign-in.
#pragma once

#include <string>

namespace standin {

std::string Md5Hex(const std::string& bytes);

}  // namespace standin
