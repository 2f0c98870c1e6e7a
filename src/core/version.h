// What both programs say of themselves with --version: the version, the copyright and the
// licence (as LICENSE gives them). The version is the release, and for a build of a commit
// between releases that commit's time and hash after it ("1.1+git20261225.235311.6ed6769");
// the build writes it.
#pragma once

namespace torvex {

extern const char* const kVersionNumber;
inline constexpr const char* kCopyrightLines =
    "Copyright (C) 2026 The TORVEX authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace torvex
