// torvex-data init, with the creation of torvex.ini replaceable so that tests can make it fail
// (the data files go through the file-system seam, which tests replace as a whole).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "commands/cli.h"
#include "store/store.h"

namespace torvex::cli {

struct InitSteps {
  // Creates the new torvex.ini for writing, never opening one that exists; the descriptor,
  // or -1 with errno set.
  std::function<int(const std::filesystem::path&)> create_ini;
};

// The steps that RunInit uses.
InitSteps RealInitSteps();

// RunInit through the given steps. A run that fails part way removes every file and folder
// it created, and nothing that was there before.
int RunInitWith(const Args& args, const InitSteps& steps);

// Why a title cannot be written to torvex.ini (control codes, more than 72 characters), or "".
std::string TitleProblem(const std::string& title);

// Writes all of text to fd, syncs and closes it; the reason of the first failure, or "".
std::string WriteSyncClose(int fd, const std::string& text);

}  // namespace torvex::cli
