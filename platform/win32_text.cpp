/*
 * Converts text between UTF-8 and UTF-16, turns Windows error codes into trimmed UTF-8 text, and
 * reads the command line as UTF-8. Both conversions ask the system twice: once with no output for
 * the length, then again to fill a string of exactly that size. Error texts come from a
 * replaceable lookup function and a program-wide language, both kept in atomics so that workers
 * can read them while another thread sets them.
 */
#include "platform/win32_text.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>

namespace velkorin {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty())
    return {};
  // A null output buffer makes the call return the number of UTF-16 units needed rather than
  // convert.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty())
    return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

namespace {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address through
// the buffer argument, hence the cast; LocalFree releases it.
SystemMessage FormatSystemMessage(unsigned long code, unsigned short langId) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), langId, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  SystemMessage message;
  if (length > 0 && text != nullptr)
    message.text.assign(text, length);
  else
    message.error = GetLastError();
  if (text != nullptr)
    LocalFree(text);
  return message;
}

// The lookup SystemErrorText calls; SetSystemMessageLookup swaps it.
std::atomic<SystemMessageLookup> lookup{FormatSystemMessage};
std::atomic<unsigned short> errorLanguage{0};

}  // namespace

void SetSystemErrorLanguage(unsigned short langId) {
  errorLanguage = langId;
}

SystemMessageLookup SetSystemMessageLookup(SystemMessageLookup replacement) {
  // A null replacement puts the system lookup back, so the stored lookup is never null.
  return lookup.exchange(replacement != nullptr ? replacement : FormatSystemMessage);
}

std::string SystemErrorText(unsigned long code) {
  // Read once, so the language checked and the language asked are the same.
  const unsigned short language = errorLanguage;
  std::wstring message;
  if (language != 0)
    message = lookup.load()(code, language).text;
  // No text in that language (ERROR_RESOURCE_LANG_NOT_FOUND, or none at all): the system's own.
  if (message.empty())
    message = lookup.load()(code, 0).text;
  // A text ending in ".\r\n" loses all three characters.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  // With nothing left, code 5 reads "error 5".
  return message.empty() ? "error " + std::to_string(code) : Narrow(message);
}

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return arguments;
  for (int i = 0; i < count; ++i)
    arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace velkorin
