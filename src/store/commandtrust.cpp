#include "store/commandtrust.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/shellword.h"

namespace torvex {

namespace {

std::string UserName(uid_t uid) {
  const passwd* pw = getpwuid(uid);
  return pw != nullptr ? std::string("user ") + pw->pw_name : "user id " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* gr = getgrgid(gid);
  return gr != nullptr ? std::string("group ") + gr->gr_name : "group id " + std::to_string(gid);
}

std::string Mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What lets another user write one thing (the file, or its folder) named as shown.
std::string OthersCanWriteOne(const struct stat& st, const std::string& shown, uid_t user,
                              const GroupMembers& members) {
  if (st.st_uid != user && st.st_uid != 0) {
    return shown + " belongs to " + UserName(st.st_uid) + ", not to you";
  }
  if ((st.st_mode & S_IWOTH) != 0) {
    return shown + " can be written by anyone (mode " + Mode(st.st_mode) + ")";
  }
  if ((st.st_mode & S_IWGRP) != 0) {
    const std::vector<uid_t> in = members(st.st_gid);
    const bool alone =
        !in.empty() && std::all_of(in.begin(), in.end(), [&](uid_t u) { return u == st.st_uid; });
    if (!alone) {
      return shown + " can be written by the members of " + GroupName(st.st_gid) + " (mode " +
             Mode(st.st_mode) + ")";
    }
  }
  return "";
}

}  // namespace

GroupMembers SystemGroupMembers() {
  return [](gid_t gid) {
    std::vector<uid_t> in;
    setpwent();
    while (const passwd* pw = getpwent()) {
      if (pw->pw_gid == gid) in.push_back(pw->pw_uid);
    }
    endpwent();
    if (const group* gr = getgrgid(gid)) {
      for (char** name = gr->gr_mem; *name != nullptr; ++name) {
        const passwd* pw = getpwnam(*name);
        // A member the system does not know could be anyone.
        in.push_back(pw != nullptr ? pw->pw_uid : static_cast<uid_t>(-1));
      }
    }
    return in;
  };
}

std::string OthersCanWrite(const SettingsSource& source, uid_t user, const GroupMembers& members,
                           std::string* mend) {
  if (!source.read) return "";
  std::string why = OthersCanWriteOne(source.file, source.shown, user, members);
  std::string target = source.folder_shown == "." ? source.shown
                                                  : (std::filesystem::path(source.folder_shown) /
                                                     std::filesystem::path(source.shown).filename())
                                                        .string();
  if (why.empty()) {
    target = source.folder_shown;
    why = OthersCanWriteOne(source.folder, "its folder " + ShellWord(target), user, members);
  }
  if (mend != nullptr && !why.empty()) {
    *mend = why.find(" belongs to ") != std::string::npos
                ? "only its owner can change that"
                : "chmod go-w " + ShellWord(target) + " mends it";
  }
  return why;
}

std::string CommandRefusal(const Settings& settings, CommandSetting which,
                           const GroupMembers& members) {
  const bool fetch = which == CommandSetting::kFetch;
  if (fetch ? settings.fetch.empty() : settings.printer.empty() || settings.printer[0] != '|') {
    return "";
  }
  const bool own = fetch ? settings.fetch_own : settings.printer_own;
  const SettingsSource& source = own ? settings.own_source : settings.source;
  std::string mend;
  const std::string why = OthersCanWrite(source, geteuid(), members, &mend);
  if (why.empty()) return "";
  const char* what = fetch ? "fetch" : "printer";
  const int line = fetch ? settings.fetch_line : settings.printer_line;
  const std::filesystem::path own_file = OwnSettingsPath();
  std::string text = source.shown + ": line " + std::to_string(line) + ": the " + what +
                     " command is not run: " + why +
                     ", so it may be someone else's command. TORVEX runs a command only from a "
                     "file that no one else can write (" +
                     mend + ")";
  if (!own && !own_file.empty()) {
    text += ", such as your own " + own_file.string() + ", whose " + what +
            " line no data folder's settings override";
  }
  return text + ".";
}

std::string SettingsWarning(const Settings& settings, const std::filesystem::path& dir) {
  const SettingsSource& s = settings.source;
  if (s.read && (s.file.st_mode & S_IWOTH) != 0) {
    return "torvex.ini can be written by anyone (mode " + Mode(s.file.st_mode) +
           "): anyone could change these settings, and TORVEX runs no command it names "
           "(chmod o-w torvex.ini mends it).";
  }
  struct stat folder {};
  const struct stat* st = s.read ? &s.folder : nullptr;
  if (st == nullptr && ::stat(dir.c_str(), &folder) == 0) st = &folder;
  if (st != nullptr && (st->st_mode & S_IWOTH) != 0) {
    return "This folder can be written by anyone (mode " + Mode(st->st_mode) +
           "): anyone could change torvex.ini and the record (chmod o-w on the folder mends "
           "it).";
  }
  return "";
}

}  // namespace torvex
