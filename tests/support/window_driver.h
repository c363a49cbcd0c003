#pragma once

// One window under test, driven the way a person drives it, whichever toolkit draws it: the
// window's conformance suite runs the same cases through the Qt window and the Win32 one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/link.h"
#include "settings/settings_store.h"
#include "settings/unfinished_writes.h"
#include "tests/support/scripted_link.h"
#include "text/text_catalog.h"

namespace velkorin::testing {

// A box the window showed, as a person reads it.
struct ShownBox {
  std::string body;               // the message, then after a blank line what the system said
  bool question = false;          // Yes and No
  bool noIsDefault = false;       // a question's default answer is No
  bool error = false;             // the error icon
  bool warning = false;           // the warning icon
  bool linkOpen = false;          // the port was held while the box was up
  bool titledWithTheApp = false;  // its title is the application's name
  bool windowTakesInput = false;  // the window was not shown busy behind it
};

struct WindowSetup {
  WindowSetup() = default;
  WindowSetup(std::vector<std::string> listed, std::string requested = {},
              Language shownIn = Language::Korean)
      : ports(std::move(listed)), requestedPort(std::move(requested)), language(shownIn) {}

  std::vector<std::string> ports{"COM1", "COM3"};
  std::string requestedPort;
  Language language = Language::Korean;
  // Where set, the window keeps its writes in this record until their save is accepted.
  UnfinishedWrites* record = nullptr;
  // Where set, "find the gateway" probes each port over a link from it.
  std::function<std::unique_ptr<Link>()> probeLinks;
};

class WindowDriver {
 public:
  enum class Key { Enter, Escape, F1 };

  virtual ~WindowDriver() = default;

  // Opens the window over the test's store, every exchange over a scripted link that plays the
  // test's link state. Every box is answered: OK, or for a question `answerYes`.
  virtual void Open(const WindowSetup& setup) = 0;
  virtual bool IsOpen() = 0;
  virtual bool IsBusy() = 0;
  // Whether the window takes input and shows no wait cursor.
  virtual bool TakesInput() = 0;

  // Clicks a button and serves the window until it is idle again, or gone.
  virtual void Click(int id) = 0;
  // Clicks a button and returns at once: an exchange goes on running.
  virtual void StartClick(int id) = 0;
  virtual void WaitUntilIdle() = 0;

  // An edit's text, or the text of a list's chosen entry.
  virtual std::string Text(int id) = 0;
  virtual std::vector<std::string> Entries(int id) = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void Choose(int id, int index) = 0;
  virtual std::uint32_t Address(int id) = 0;
  virtual void SetAddress(int id, std::uint32_t address) = 0;
  virtual void ClearAddress(int id) = 0;

  // `key` pressed with the focus on control `id`. An About box that opens is closed again and
  // counted.
  virtual void Press(int id, Key key) = 0;
  // The window's close box (the window manager's close, Alt+F4).
  virtual void CloseBox() = 0;
  // Every way a window is asked to close. The last two are the system's: on Windows taskkill
  // without /f (WM_CLOSE to each of the program's top-level windows) and the session's end
  // (WM_ENDSESSION); for the Qt window the termination signal, which stands for both.
  enum class Way { ExitButton, Escape, CloseBox, EveryWindowOfTheProgram, SessionEnd };
  virtual void CloseBy(Way way) = 0;
  // How many of the lists still have their popup list (a toolkit without one: all six).
  virtual int ListPopups() = 0;
  // The context menu's items as shown, and choosing one (served until idle again).
  virtual std::vector<std::string> ContextMenu() = 0;
  virtual void ChooseFromContextMenu(std::size_t index) = 0;
  virtual int AboutBoxesShown() = 0;
  // Opens list `id`, moves down one entry with the arrow key and presses Enter: true when the
  // list is closed again afterwards.
  virtual bool EnterInOpenList(int id) = 0;

  std::vector<ShownBox> boxes;
  bool answerYes = false;
};

// The driver of the toolkit this test program is built for, over `store` and `link`.
std::unique_ptr<WindowDriver> MakeWindowDriver(SettingsStore& store, LinkScript& link);

}  // namespace velkorin::testing
