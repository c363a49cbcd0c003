// Runs a program twice, once with its output in a pipe and once in a console of its own, and
// compares what the console shows with what the program wrote to the pipe: a program that writes
// UTF-8 bytes to a console in a legacy code page (949 on a Korean system) shows garbage there,
// while its piped output is right. Prints both texts, as UTF-8, to where this probe's output goes.
// Usage: console_probe.exe PROGRAM [ARGUMENTS...]; exit 0 when they agree and hold Hangul.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32_text.h"

namespace {

std::wstring Quote(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  for (const wchar_t c : argument) {
    if (c == L'"')
      quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

bool Run(std::wstring commandLine, HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                      nullptr, &startup, &process))
    return false;
  if (output != nullptr)
    CloseHandle(output);
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

std::wstring Piped(const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0))
    return L"";
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  std::string bytes;
  if (Run(commandLine, write)) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0)
      bytes.append(buffer, n);
  }
  CloseHandle(read);
  return velkorin::Widen(bytes);
}

std::wstring InConsole(const std::wstring& commandLine) {
  FreeConsole();
  if (!AllocConsole())
    return L"";
  Run(commandLine, nullptr);
  const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info))
    return L"";
  std::wstring text;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::vector<wchar_t> line(static_cast<std::size_t>(info.dwSize.X));
    DWORD n = 0;
    ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()), COORD{0, y},
                                &n);
    text.append(line.data(), n);
  }
  CloseHandle(screen);
  return text;
}

// Only what shows: the console pads and wraps lines, the pipe has line breaks.
std::wstring Visible(const std::wstring& text) {
  std::wstring visible;
  for (const wchar_t c : text) {
    if (c != L' ' && c != L'\r' && c != L'\n' && c != L'\t' && c != 0)
      visible += c;
  }
  return visible;
}

bool HasHangul(const std::wstring& text) {
  for (const wchar_t c : text) {
    if (c >= 0xAC00 && c <= 0xD7A3)
      return true;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: console_probe PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i)
    commandLine += (i > 1 ? L" " : L"") + Quote(argv[i]);
  // This probe's own output, kept before a console of its own replaces it.
  const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
  const auto say = [report](const std::string& text) {
    DWORD n = 0;
    WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  };
  const std::wstring piped = Piped(commandLine);
  const std::wstring shown = InConsole(commandLine);
  say("written: " + velkorin::Narrow(piped) + "\n");
  say("shown:   " + velkorin::Narrow(shown) + "\n");
  if (!HasHangul(piped)) {
    say("FAIL: the program wrote no Korean\n");
    return 1;
  }
  if (Visible(piped) != Visible(shown)) {
    say("FAIL: the console does not show what the program wrote\n");
    return 1;
  }
  say("PASS\n");
  return 0;
}
