#pragma once

#include <string>

// The address with every byte that may not stand where it is escaped as
// "%" and two hexadecimal digits; existing escapes pass unchanged.
std::string url_encode(const std::string& url);

// Every byte outside the unreserved set of RFC 3986 as "%" and two
// hexadecimal digits: for one query value.
std::string percent_encode(const std::string& value);
