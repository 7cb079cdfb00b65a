#pragma once
// The one numbered list of error codes shared by the link, the server
// protocol, the modules, the calibrations and the file readers. A failing
// operation stores its code in the object that failed (TAdam::Err); windows
// turn it into text here. 0 is success, 1..140 are defined, every other value
// is illegal.

#include <cstdint>
#include <string>

inline constexpr int32_t ErrCodeMax = 140;

// The text of `code`; "Illegal error code" for anything outside 0..ErrCodeMax.
std::string ErrorText(int32_t code);
