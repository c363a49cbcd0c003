/*
 * Stores the window's settings as registry values under HKEY_CURRENT_USER, one subkey per section
 * below the program's own key. Each read or write opens its section's key afresh through
 * RegistryKey, which closes the handle when it leaves scope; no handle is kept between calls.
 * Reads open without creating, so a missing key or value just gives the caller's default, while
 * writes create the whole key path on demand. Text is kept as REG_SZ and numbers as REG_DWORD.
 */
#include "settings/registry_settings_store_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace velkorin {
namespace {

// Owns one open key handle. Copying is deleted so the destructor closes each handle exactly once.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  // Hands the open call the address to fill. Each caller passes a fresh, empty RegistryKey, so no
  // open handle is overwritten.
  HKEY* Receive() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Opening for reading never creates the key: a first run leaves no trace until the first save.
bool OpenForReading(const std::string& path, RegistryKey& key) {
  return ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) ==
         ERROR_SUCCESS;
}

// Creates any missing keys along the path, so a first save builds the program's key and the
// section's key in one call. KEY_SET_VALUE is all the setters need.
bool OpenForWriting(const std::string& path, RegistryKey& key) {
  return ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE, nullptr, key.Receive(), nullptr) == ERROR_SUCCESS;
}

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettingsStore(const std::string& applicationName) {
  return std::make_unique<RegistrySettingsStore>(applicationName);
}

RegistrySettingsStore::RegistrySettingsStore(std::string_view applicationName)
    : keyPath_("Software\\Ovrenta\\" + std::string(applicationName)) {}

// For example, section "Tessamor" gives keyPath_ followed by "\Tessamor".
std::string RegistrySettingsStore::SectionPath(std::string_view section) const {
  return keyPath_ + '\\' + std::string(section);
}

std::string RegistrySettingsStore::GetText(std::string_view section, std::string_view entry,
                                           std::string_view defaultValue) {
  RegistryKey key;
  if (!OpenForReading(SectionPath(section), key)) {
    return std::string(defaultValue);
  }
  const std::string name(entry);
  // The value can change size between the two calls (another program writing it); ask again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
      return std::string(defaultValue);
    }
    // The extra byte leaves room for a terminating NUL when the stored data has none.
    std::string text(size + 1, '\0');
    DWORD got = size + 1;
    const LONG result = ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(text.data()), &got);
    // The value grew after the size query. After four such tries the default is returned.
    if (result == ERROR_MORE_DATA) {
      continue;
    }
    if (result != ERROR_SUCCESS || type != REG_SZ) {
      return std::string(defaultValue);
    }
    // REG_SZ data need not end in a NUL, and may hold more than one; the text ends at the first.
    text.resize(std::min<std::size_t>(got, text.size()));
    // For example, 10 bytes "COM3\0junk\0" are first kept whole, then cut to "COM3".
    text.resize(std::strlen(text.c_str()));
    return text;
  }
  return std::string(defaultValue);
}

std::uint32_t RegistrySettingsStore::GetNumber(std::string_view section, std::string_view entry,
                                               std::uint32_t defaultValue) {
  RegistryKey key;
  if (!OpenForReading(SectionPath(section), key)) {
    return defaultValue;
  }
  const std::string name(entry);
  DWORD type = 0;
  DWORD number = 0;
  DWORD size = sizeof number;
  // Any type other than REG_DWORD, or any size other than four bytes, reads as missing and gives
  // the default.
  if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number),
                         &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof number) {
    return defaultValue;
  }
  return number;
}

bool RegistrySettingsStore::SetText(std::string_view section, std::string_view entry,
                                    std::string_view value) {
  RegistryKey key;
  if (!OpenForWriting(SectionPath(section), key)) {
    return false;
  }
  const std::string name(entry);
  const std::string text(value);
  // The size counts the terminating NUL. Text holding an embedded NUL reads back only up to that
  // NUL.
  return ::RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool RegistrySettingsStore::SetNumber(std::string_view section, std::string_view entry,
                                      std::uint32_t value) {
  RegistryKey key;
  if (!OpenForWriting(SectionPath(section), key)) {
    return false;
  }
  const std::string name(entry);
  // DWORD is 32 bits wide, so the value is stored unchanged.
  const DWORD number = value;
  return ::RegSetValueExA(key.Get(), name.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&number), sizeof number) == ERROR_SUCCESS;
}

}  // namespace velkorin
