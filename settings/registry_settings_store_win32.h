#pragma once

#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace velkorin {

// The values under HKEY_CURRENT_USER\Software\Ovrenta\<applicationName>\<section>: REG_SZ for
// text, REG_DWORD for numbers. A value of any other type reads as missing. Writes go straight to
// the registry, so Commit() has nothing left to do.
class RegistrySettingsStore final : public SettingsStore {
 public:
  explicit RegistrySettingsStore(std::string_view applicationName);

  std::string GetText(std::string_view section, std::string_view entry,
                      std::string_view defaultValue) override;
  std::uint32_t GetNumber(std::string_view section, std::string_view entry,
                          std::uint32_t defaultValue) override;
  bool SetText(std::string_view section, std::string_view entry, std::string_view value) override;
  bool SetNumber(std::string_view section, std::string_view entry, std::uint32_t value) override;

  // Below HKEY_CURRENT_USER: "Software\Ovrenta\<applicationName>".
  const std::string& KeyPath() const { return keyPath_; }

 private:
  std::string SectionPath(std::string_view section) const;

  std::string keyPath_;
};

}  // namespace velkorin
