// Whether a command that a settings file names (the price fetcher, a printer pipe) may run as
// the user: only when the file and the folder that holds it belong to the user or to root and
// no one else can write either, as ssh and git treat their configuration. Whoever can write a
// shared folder's torvex.ini could otherwise have the user run anything at all. A file that its
// group may write passes only when that group has no member but the file's owner (the group of
// one that a user's own group is).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "store/settings.h"

namespace torvex {

// The users in a group: those whose own group it is and its listed members.
using GroupMembers = std::function<std::vector<uid_t>(gid_t)>;
GroupMembers SystemGroupMembers();

// What lets someone else write the file (or its folder), in words ("torvex.ini belongs to
// user bob, not to you"), or "" when no one else can; mend, when given, learns how that is
// mended ("chmod go-w torvex.ini mends it"). user is the user running TORVEX.
std::string OthersCanWrite(const SettingsSource& source, uid_t user, const GroupMembers& members,
                           std::string* mend = nullptr);

enum class CommandSetting { kFetch, kPrinter };

// Why the fetch line or the printer pipe of settings may not run, with how to mend it; "" when
// it may (or when it names no command).
std::string CommandRefusal(const Settings& settings, CommandSetting which,
                           const GroupMembers& members = SystemGroupMembers());

// One line for the start and for check when torvex.ini or the data folder can be written by
// anyone: anyone could change the settings (and the record). "" when neither can.
std::string SettingsWarning(const Settings& settings, const std::filesystem::path& dir);

}  // namespace torvex
