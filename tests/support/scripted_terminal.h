// A terminal for tests: keys come from a script, frames are kept. When the script runs out,
// ReadKey throws ScriptEnded, so a test types what it needs and then looks at the screen.
#pragma once

#include <deque>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/terminal.h"

namespace torvex::testing {

struct ScriptEnded {};

class ScriptedTerminal : public Terminal {
 public:
  // A key; typed_ahead keys are already waiting when the program looks for waiting keys.
  ScriptedTerminal& Press(Key key, bool typed_ahead = false);
  ScriptedTerminal& Press(std::initializer_list<Key> keys);
  ScriptedTerminal& Type(std::string_view text);
  // Runs when the program asks for the next key, before it gets it.
  ScriptedTerminal& Then(std::function<void()> action);

  void Present(const Frame& frame) override;
  Key ReadKey() override;
  bool KeyWaiting() override;
  DisplayKind Kind() override { return kind; }
  // Keeps how many keys had been read at each bell.
  void Bell() override { bells.push_back(keys_read); }

  bool Finished() const { return script_.empty(); }
  int keys_read = 0;
  int presents = 0;
  std::vector<int> bells;
  Frame last_frame;
  DisplayKind kind = DisplayKind::kColour;

 private:
  struct Step {
    Key key;
    bool ahead = false;
    std::function<void()> action;
  };
  void RunActions();
  std::deque<Step> script_;
};

}  // namespace torvex::testing
