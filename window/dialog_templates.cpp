/*
 * Holds the three windows' layouts as constant tables, one row per control giving its id, kind,
 * place and size in dialog units, styles, optional text id and edit length limit, and hands each
 * table out by reference. Row order is creation order and Tab order, so the configuration window
 * tabs from its three buttons to the port list, the four address fields, the server port, the
 * lists and then the six MAC edits; the statics come last and carry no Tab stop. The About box's
 * version line is the one text built at run time.
 */
#include "window/dialog_templates.h"

#include <array>

namespace velkorin {
namespace {

// Every drop-down list scrolls and is a Tab stop; the MAC edits add kReadOnly to the border,
// upper-case and scroll styles the server port edit also has, and leave out kDigitsOnly.
constexpr std::uint32_t kListStyles = kVScroll | kTabStop;
constexpr std::uint32_t kMacStyles = kBorder | kTabStop | kReadOnly | kUpperCase | kAutoHScroll;
// Each label and note starts a group; in the rows below the MAC edits take at most 2 characters,
// one byte in hexadecimal, and a list's height counts its opened list, which is why the port
// list's is far taller than its box.
constexpr std::uint32_t kLabelStyles = kGroup;

// clang-format off
constexpr std::array<DialogItem, 34> kConfigItems{{
    {kWriteButton,         ItemKind::PushButton,  79, 274,  51,  21, kTabStop, TextId::WriteButton},
    {kReadButton,          ItemKind::PushButton, 139, 274,  51,  21, kTabStop, TextId::ReadButton},
    {kIdCancel,            ItemKind::PushButton, 199, 274,  51,  21, kTabStop, TextId::CloseButton},
    {kPortList,            ItemKind::ComboBox,    96,   7,  73, 116, kListStyles, {}},
    {kIpAddressCtrl,       ItemKind::IpAddress,   96,  61, 100,  15, kTabStop, {}},
    {kSubnetMaskCtrl,      ItemKind::IpAddress,   96,  78, 100,  15, kTabStop, {}},
    {kGatewayAddressCtrl,  ItemKind::IpAddress,   96,  95, 100,  15, kTabStop, {}},
    {kServerIpAddressCtrl, ItemKind::IpAddress,   96, 112, 100,  15, kTabStop, {}},
    {kServerPortEdit,      ItemKind::Edit,        96, 129,  73,  14,
     kBorder | kTabStop | kDigitsOnly | kUpperCase | kAutoHScroll, {}},
    {kMbtAduIdList,        ItemKind::ComboBox,    96, 145,  73,  76, kListStyles, {}},
    {kBaudRateList,        ItemKind::ComboBox,    96, 193,  73,  76, kListStyles, {}},
    {kParityList,          ItemKind::ComboBox,    96, 209,  73, 110, kListStyles, {}},
    {kTimeoutList,         ItemKind::ComboBox,    96, 225,  73, 110, kListStyles, {}},
    {kRs485IdList,         ItemKind::ComboBox,    96, 241,  73,  76, kListStyles, {}},
    {kMacEdit1,            ItemKind::Edit,        96,  45,  20,  14, kMacStyles, {}, 2},
    {kMacEdit1 + 1,        ItemKind::Edit,       117,  45,  20,  14, kMacStyles, {}, 2},
    {kMacEdit1 + 2,        ItemKind::Edit,       138,  45,  20,  14, kMacStyles, {}, 2},
    {kMacEdit1 + 3,        ItemKind::Edit,       159,  45,  20,  14, kMacStyles, {}, 2},
    {kMacEdit1 + 4,        ItemKind::Edit,       180,  45,  20,  14, kMacStyles, {}, 2},
    {kMacEdit1 + 5,        ItemKind::Edit,       201,  45,  20,  14, kMacStyles, {}, 2},
    {kNoItemId, ItemKind::Label,     14,   7,  73,  12, kLabelStyles, TextId::PortLabel},
    {kNoItemId, ItemKind::GroupBox,   7,  29, 245, 238, 0,
     TextId::SettingsGroup},
    {kNoItemId, ItemKind::Label,     14,  61,  73,  15, kLabelStyles, TextId::IpAddressLabel},
    {kNoItemId, ItemKind::Label,     14,  78,  73,  15, kLabelStyles, TextId::SubnetMaskLabel},
    {kNoItemId, ItemKind::Label,     14,  95,  73,  15, kLabelStyles, TextId::GatewayLabel},
    {kNoItemId, ItemKind::Label,     14, 129,  73,  14, kLabelStyles, TextId::ServerPortLabel},
    {kNoItemId, ItemKind::Label,     14, 193,  66,  12, kLabelStyles, TextId::BaudRateLabel},
    {kNoItemId, ItemKind::Label,     14, 225,  28,  12, kLabelStyles, TextId::TimeoutLabel},
    {kNoItemId, ItemKind::Label,     14,  45,  73,  14, kLabelStyles, TextId::MacAddressLabel},
    {kNoItemId, ItemKind::Note,      14, 165, 190,   8, kGroup,
     TextId::ServerPortNote},
    {kNoItemId, ItemKind::Label,     14, 209,  38,  12, kLabelStyles, TextId::ParityLabel},
    {kNoItemId, ItemKind::Label,     14, 112,  73,  15, kLabelStyles, TextId::ServerIpLabel},
    {kNoItemId, ItemKind::Label,     14, 145,  73,  12, kLabelStyles, TextId::MbtAduIdLabel},
    {kNoItemId, ItemKind::Label,     14, 241,  73,  12, kLabelStyles, TextId::Rs485IdLabel},
}};

// The About box: the icon, two fixed notes, the default OK button and the kAboutProgramVersion
// note that AboutProgramVersionText fills; kNoPrefix keeps any ampersand in the version lines as
// written.
constexpr std::array<DialogItem, 5> kAboutItems{{
    {kNoItemId, ItemKind::Icon,              11, 17,  20, 21, 0, {}},
    {kNoItemId, ItemKind::Note,              40, 10, 149,  8, kNoPrefix | kGroup,
     TextId::AboutVersion},
    {kIdOk,     ItemKind::DefaultPushButton, 194, 7,  50, 14, kGroup | kTabStop, TextId::AboutOk},
    {kNoItemId, ItemKind::Note,              40, 23, 152,  8, kGroup,
     TextId::AboutAudience},
    {kAboutProgramVersion, ItemKind::Note,   40, 36, 149,  8, kNoPrefix | kGroup,
     TextId::AboutProgramVersion},
}};

// The box asking for a port behind a device server: its edit takes up to 300 characters, OK shows
// the About box's OK text, and Cancel has a text id of its own.
constexpr std::array<DialogItem, 4> kNetworkPortItems{{
    {kNoItemId,        ItemKind::Note,               7,  7, 226, 16, kGroup, TextId::NetworkPortPrompt},
    {kNetworkPortEdit, ItemKind::Edit,               7, 27, 226, 12,
     kTabStop | kAutoHScroll | kBorder | kGroup, {}, 300},
    {kIdOk,            ItemKind::DefaultPushButton, 129, 45,  50, 14, kGroup | kTabStop,
     TextId::AboutOk},
    {kIdCancel,        ItemKind::PushButton,        183, 45,  50, 14, kTabStop,
     TextId::NetworkPortCancel},
}};
// clang-format on

constexpr DialogTemplate kConfigTemplate{
    TextId::ConfigCaption, "굴림", 9, 259, 303, kConfigItems};
// Like the configuration window, each box uses the same font family at 9 points, with width and
// height in dialog units like its rows.
constexpr DialogTemplate kAboutTemplate{
    TextId::AboutCaption, "굴림", 9, 251, 64, kAboutItems};
constexpr DialogTemplate kNetworkPortTemplate{
    TextId::NetworkPortCaption, "굴림", 9, 240, 66, kNetworkPortItems};

}  // namespace

// The references point at namespace-scope constexpr tables that live for the whole run, so the
// item spans inside them stay valid for any caller.
const DialogTemplate& ConfigDialogTemplate() {
  return kConfigTemplate;
}
const DialogTemplate& AboutDialogTemplate() {
  return kAboutTemplate;
}
const DialogTemplate& NetworkPortDialogTemplate() {
  return kNetworkPortTemplate;
}

// The catalog's version text for `language` gets VELKORIN_PROGRAM_VERSION, the build's macro,
// filled in through FormatText.
std::string AboutProgramVersionText(Language language) {
  return FormatText(Text(TextId::AboutProgramVersion, language), {VELKORIN_PROGRAM_VERSION});
}

}  // namespace velkorin
