#include "support/scripted_terminal.h"

namespace torvex::testing {

ScriptedTerminal& ScriptedTerminal::Press(Key key, bool typed_ahead) {
  script_.push_back({key, typed_ahead, nullptr});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Press(std::initializer_list<Key> keys) {
  for (Key k : keys) Press(k);
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Type(std::string_view text) {
  for (char c : text) Press(keys::Char(c));
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Then(std::function<void()> action) {
  script_.push_back({Key{}, false, std::move(action)});
  return *this;
}

void ScriptedTerminal::Present(const Frame& frame) {
  last_frame = frame;
  ++presents;
}

void ScriptedTerminal::RunActions() {
  while (!script_.empty() && script_.front().action) {
    auto action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
}

Key ScriptedTerminal::ReadKey() {
  RunActions();
  if (script_.empty()) throw ScriptEnded{};
  Key key = script_.front().key;
  script_.pop_front();
  ++keys_read;
  return key;
}

bool ScriptedTerminal::KeyWaiting() {
  // Actions wait for the next real read; a key typed ahead is only waiting when it is next.
  return !script_.empty() && !script_.front().action && script_.front().ahead;
}

}  // namespace torvex::testing
