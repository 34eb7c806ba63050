// The pop-up rule over chains of stand-in windows: which windows close after a sequence of clicks
// and switches to another application. The real windows are covered by secondary_window_test.

#include "host/window/pop_up_rule.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A window of the chain: its name, how it was opened, the window its page opened.
class CStandIn final : public IChainedWindow {
 public:
  CStandIn(std::string name, bool modeless, std::vector<std::string>& closers)
      : m_name(std::move(name)), m_modeless(modeless), m_closers(closers) {}

  IChainedWindow* Secondary() override { return m_secondary.get(); }
  bool IsModeless() const override { return m_modeless; }
  void CloseSecondary() override {
    m_closers.push_back(m_name);
    m_secondary.reset();
  }

  std::string m_name;
  bool m_modeless;
  std::vector<std::string>& m_closers;
  std::unique_ptr<CStandIn> m_secondary;
};

// "main > a(pop-up) > b(modal)": the main window, then each secondary window with how it was
// opened.
std::unique_ptr<CStandIn> BuildChain(const std::string& text, std::vector<std::string>& closers) {
  std::istringstream words(text);
  std::string word;
  words >> word;
  auto main = std::make_unique<CStandIn>(word, false, closers);
  CStandIn* last = main.get();
  while (words >> word) {
    if (word == ">") {
      continue;
    }
    const std::size_t open = word.find('(');
    last->m_secondary =
        std::make_unique<CStandIn>(word.substr(0, open), word.substr(open) == "(pop-up)", closers);
    last = last->m_secondary.get();
  }
  return main;
}

std::string Describe(const CStandIn& main) {
  std::string text = main.m_name;
  for (const CStandIn* window = main.m_secondary.get(); window != nullptr;
       window = window->m_secondary.get()) {
    text += " > " + window->m_name + (window->m_modeless ? "(pop-up)" : "(modal)");
  }
  return text;
}

CStandIn* Find(CStandIn& main, const std::string& name) {
  for (CStandIn* window = &main; window != nullptr; window = window->m_secondary.get()) {
    if (window->m_name == name) {
      return window;
    }
  }
  return nullptr;
}

struct Case {
  const char* m_why;
  const char* m_chain;
  // "click NAME" (the user clicks into that window's page) or "switch" (another application is
  // activated).
  std::vector<std::string> m_events;
  const char* m_left;                  // the chain after the events
  std::vector<std::string> m_closers;  // whose CloseSecondary ran, in order
};

const Case kCases[] = {
    {"a click into the opener closes its pop-up",
     "main > a(pop-up)",
     {"click main"},
     "main",
     {"main"}},
    {"a click into the pop-up itself closes nothing",
     "main > a(pop-up)",
     {"click a"},
     "main > a(pop-up)",
     {}},
    {"a modal window is never closed by a click into its opener",
     "main > a(modal)",
     {"click main"},
     "main > a(modal)",
     {}},
    {"a click into a pop-up closes the pop-up it opened, not itself",
     "main > a(pop-up) > b(pop-up)",
     {"click a"},
     "main > a(pop-up)",
     {"a"}},
    {"a click into a modal window closes the pop-up it opened",
     "main > a(modal) > b(pop-up)",
     {"click a"},
     "main > a(modal)",
     {"a"}},
    {"a click acts on the clicked window's own secondary only, not on pop-ups further along",
     "main > a(modal) > b(pop-up)",
     {"click main"},
     "main > a(modal) > b(pop-up)",
     {}},
    {"a pop-up goes with everything it opened, modal windows included",
     "main > a(pop-up) > b(pop-up) > c(modal)",
     {"click main"},
     "main",
     {"main"}},
    {"a switch closes the main window's pop-up", "main > a(pop-up)", {"switch"}, "main", {"main"}},
    {"a switch closes the first pop-up along the chain and the modal window it opened",
     "main > a(pop-up) > b(modal)",
     {"switch"},
     "main",
     {"main"}},
    {"a switch passes over modal windows to the first pop-up",
     "main > a(modal) > b(pop-up) > c(pop-up)",
     {"switch"},
     "main > a(modal)",
     {"a"}},
    {"a switch closes no modal window",
     "main > a(modal) > b(modal)",
     {"switch"},
     "main > a(modal) > b(modal)",
     {}},
    {"a switch without secondary windows closes nothing", "main", {"switch"}, "main", {}},
    {"once the pop-ups are gone, further events close nothing",
     "main > a(modal) > b(pop-up)",
     {"switch", "switch", "click a", "click main"},
     "main > a(modal)",
     {"a"}},
    {"working in the pop-up keeps it; a switch then closes it",
     "main > a(pop-up)",
     {"click a", "click a", "switch"},
     "main",
     {"main"}},
};

TEST(PopUpRule, ClosesWhatTheClicksAndSwitchesCall) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.m_why);
    std::vector<std::string> closers;
    std::unique_ptr<CStandIn> main = BuildChain(c.m_chain, closers);
    ASSERT_EQ(Describe(*main), c.m_chain);
    CPopUpRule rule(*main);
    for (const std::string& event : c.m_events) {
      if (event == "switch") {
        rule.OnAnotherApplicationActivated();
        continue;
      }
      CStandIn* window = Find(*main, event.substr(event.find(' ') + 1));
      ASSERT_NE(window, nullptr) << event;
      rule.OnClickInto(*window);
    }
    EXPECT_EQ(Describe(*main), c.m_left);
    EXPECT_EQ(closers, c.m_closers);
  }
}

}  // namespace
