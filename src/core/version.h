// What both programs say of themselves with --version: the version, the copyright and the
// licence (as LICENSE gives them).
#pragma once

namespace torvex {

inline constexpr const char* kVersionNumber = "1.1";
inline constexpr const char* kCopyrightLines =
    "Copyright (C) 2026 The TORVEX authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace torvex
