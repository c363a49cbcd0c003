/*
 * Formats a port entry three ways: the closed list, an opened-list line and its tooltip.
 */
#include "window/window_view.h"

namespace velkorin {

std::string EntryShown(const ListEntry& entry) {
  return entry.absent && !entry.note.empty() ? entry.text + " (" + entry.note + ")" : entry.text;
}

std::string EntryLine(const ListEntry& entry) {
  if (entry.note.empty())
    return entry.text;
  // With no newline, find gives npos and the whole note is kept.
  return entry.text + "    " + entry.note.substr(0, entry.note.find('\n'));
}

std::string EntryTip(const ListEntry& entry) {
  return entry.note.empty() ? entry.text : entry.text + "\n" + entry.note;
}

}  // namespace velkorin
