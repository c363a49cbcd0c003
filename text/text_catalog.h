#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/link.h"

namespace velkorin {

// The languages every text a person reads exists in.
enum class Language { Korean, English };

// Every text a person reads, by id. The Korean column holds the texts as they have always been
// shown, so scripts that read them keep working; the English column says the same, plainly.
enum class TextId {
  // Message boxes and their CLI counterparts.
  OpenFailed,
  SendFailed,
  ReceiveFailed,
  BadData,
  ReadDone,
  WriteDone,
  EnterIpAddress,
  EnterSubnetMask,
  EnterGateway,
  EnterServerIp,
  EnterServerPort,
  NoGatewayFound,
  // Beside a port in the window's port list.
  PortNoteConsole,
  PortNoteAbsent,
  // The configuration window.
  ConfigCaption,
  WriteButton,
  ReadButton,
  CloseButton,
  PortLabel,
  SettingsGroup,
  IpAddressLabel,
  SubnetMaskLabel,
  GatewayLabel,
  ServerPortLabel,
  BaudRateLabel,
  TimeoutLabel,
  MacAddressLabel,
  ServerPortNote,
  ParityLabel,
  ServerIpLabel,
  MbtAduIdLabel,
  Rs485IdLabel,
  AboutItem,
  FindGatewayItem,
  // The About box.
  AboutCaption,
  AboutVersion,
  AboutOk,
  AboutAudience,
  // The second look before a write; {0}, {1} and {2} stand for addresses.
  FindingNonContiguousMask,
  FindingIpIsNetwork,
  FindingIpIsBroadcast,
  FindingGatewayOutside,
  FindingServerAtOwnIp,
  WriteAnyway,
  // The desktop program's own: its help, its refusals, and the way to a port's permission.
  WindowHelpDescription,
  WindowHelpPort,
  WindowHelpLang,
  LangRefused,
  PortsNotFollowed,
  // velkorin-cli's help: the program, its commands and their options.
  CliAbout,
  CliHelpFlag,
  CliVersionFlag,
  CliVerboseFlag,
  CliLangOption,
  CliReadCommand,
  CliWriteCommand,
  CliDiffCommand,
  CliApplyCommand,
  CliStationCommand,
  CliPortsCommand,
  CliScanCommand,
  CliPortOption,
  CliJsonObjectFlag,
  CliJsonLinesFlag,
  CliJsonArrayFlag,
  CliFromOption,
  CliExpectMacOption,
  CliForceFlag,
  CliForceRowsFlag,
  CliPlanOption,
  CliJobsOption,
  CliReportOption,
  CliAllowOddFlag,
  CliLogOption,
  CliPollMsOption,
  CliScanPortOption,
  CliIpOption,
  CliSubnetOption,
  CliGatewayOption,
  CliServerIpOption,
  CliServerPortOption,
  CliUnitIdOption,
  CliBaudOption,
  CliTimeoutOption,
  CliStationOption,
  CliParityOption,
  // The help's own words around those texts.
  HelpUsage,
  HelpOptions,
  HelpCommands,
  HelpCommandWord,
  HelpOptionsWord,
  HelpRequired,
  HelpText,
  HelpNumber,
  HelpRangeIn,
  // velkorin-cli's messages; {0} to {9} stand for names, numbers and addresses.
  DetailOpenFailed,
  DetailNotSent,
  DetailNoReply,
  DetailMalformedReply,
  DetailBadChecksum,
  DetailSystemError,
  DetailLine,
  HintDialout,
  HintPortsCommand,
  HintCloseOther,
  NoCommands,
  WarningLine,
  CannotBeRead,
  CannotBeWritten,
  StopBeforeWrite,
  StopDuringWriteNothing,
  StopDuringWrite,
  InterruptedWriteFinished,
  LettingWriteFinish,
  Interrupted,
  OtherUnitAnswered,
  OtherUnitMessage,
  PartlyWrittenNothing,
  PartlyWritten,
  AlreadyHoldsEveryValue,
  EchoDiffers,
  DiffSame,
  PortDiscoveryFailed,
  PortConsole,
  PortSerialNumber,
  ScanGateway,
  ScanNoAnswer,
  ScanNotGateway,
  ScanNotOpened,
  ScanSendFailed,
  ScanConsole,
  ResultDone,
  ResultUnchanged,
  ResultOtherUnit,
  ResultFailed,
  ResultPartlyWritten,
  ResultMismatch,
  ResultSkipped,
  ResultInterrupted,
  ResultNoRow,
  UnitAccepted,
  UnitReadBack,
  UnitWanted,
  PlanNothingOpened,
  PlanRowFinding,
  PlanRowWarning,
  PlanRefused,
  StopNoRow,
  StopRows,
  RowOnPort,
  InterruptedNoRow,
  RowLine,
  RowSkipped,
  ApplySummary,
  ApplyCount,
  LogLinesPassedOver,
  PlanChangedSinceLog,
  StationStopped,
  StationWaiting,
  RowNoLongerInPlan,
  NoRowLeftForUnit,
  NoRowLeftUnplug,
  StopWhileSettingUp,
  DetailAccepted,
  ResultNotWritten,
  StationUnitLine,
  CheckedAgain,
  StationDone,
  UnknownCommand,
  UnknownOption,
  DiffNeedsValues,
  ExpectMacNeedsMac,
  NothingSent,
  WriteNeedsValues,
  InvalidValue,
  Expected,
  KeyName,
  ExpectWholeDecimal,
  ExpectWholeNumber,
  ExpectString,
  ExpectDottedQuad,
  ExpectBaudRate,
  ExpectTimeout,
  ExpectParity,
  ExpectMac,
  KeyEmpty,
  UnknownKey,
  ExpectJsonObject,
  OutOfRange,
  NoPortKey,
  NotValidJson,
  AtLine,
  AtEntry,
  QuoteNotClosed,
  UnknownColumn,
  ColumnTwice,
  NoPortColumn,
  CellCount,
  PlanEmpty,
  CliFindingNonContiguousMask,
  CliFindingIpIsNetwork,
  CliFindingIpIsBroadcast,
  CliFindingGatewayOutside,
  CliFindingServerAtOwnIp,
  ConflictSameIp,
  ConflictSameMac,
  WaitingForReply,
  // velkorin-sim's usage and messages.
  SimUsage,
  SimUnknownArgument,
  SimNeedsValue,
  SimNeedsPath,
  SimLangExpected,
  SimBadLineRate,
  SimBadTurnaround,
  SimTerminalGone,
  SimStateNotWritten,
  SimHungUp,
  SimNotRegularFile,
  SimCannotBeRead,
  SimNotSymlink,
  FaultExpectedShape,
  FaultBadLetter,
  FaultUnknownKind,
  FaultNoArgument,
  FaultCount,
  FaultDelay,
  FaultSplit,
  FaultHangup,
  FaultParityLetter,
  FaultParity,
  StateNotJson,
  StateNotObject,
  StateBadMac,
  StateBadAddress,
  StateBadNumber,
  PlanRefusedConflicts,
  EmptyPath,
  InputCannotBeRead,
  InputIsFolder,
  InputNotRegular,
  InputTooLarge,
  RecordCannotOpen,
  RecordInUse,
  RecordInUseUnnamed,
  RecordLineFailed,
  UnitsAlreadyWritten,
  SameFileRefused,
  LogNotLedger,
  LogDamaged,
  LogStartClosed,
  LogStartClosedDetail,
  ResultRecordFailed,
  EarlierWriteFinished,
  UnfinishedWriteFound,
  UnfinishedWriteNote,
  RecordNotWrittenNothingSent,
  RecordNotCleared,
  StopRowsWritten,
  DuplicateKey,
  FindingIpNotUsable,
  FindingMaskZero,
  FindingServerUnusable,
  FindingGatewayIsOwnIp,
  CliFindingIpNotUsable,
  CliFindingMaskZero,
  CliFindingServerUnusable,
  CliFindingGatewayIsOwnIp,
  StoppedDuringUnitWrite,
  SimHolding,
  LinkNameInvalid,
  LinkNotOpen,
  LinkNothingToSend,
  LinkDrainTimedOut,
  LinkNoRoom,
  LinkReplyTimedOut,
  LinkErrorNumber,
  WindowBadOption,
  WriteUnreadValues,
  ServerPortRange,
  ApplySummaryOne,
  StationWaitingOne,
  ReportReplaced,
  CliMacLabel,
  CliIpLabel,
  CliSubnetLabel,
  CliGatewayLabel,
  CliServerIpLabel,
  CliServerPortLabel,
  CliParityNone,
  CliParityEven,
  CliParityOdd,
  HolderNamed,
  LinkNotASerialPort,
  CliPortsVerboseFlag,
  StateBadParity,
  SimStateFolderMissing,
  HungUp,
  DetailHungUp,
  ScanHungUp,
  // Not a text: how many there are. New ids go above it.
  Count,
};

struct CatalogEntry {
  TextId id;
  std::string_view korean;
  std::string_view english;
};

// The whole catalog, in the order of TextId.
std::span<const CatalogEntry> TextCatalog();

std::string_view Text(TextId id, Language language);

// What a person reads about a link failure: the system's own text when the system reported it,
// else the program's reason in `language`; empty when there is nothing to add.
std::string LinkErrorText(const LinkError& error, Language language);

// The text in `language` of the catalog entry whose Korean is `korean`; `korean` itself when no
// entry has it (addresses, numbers and names are the same in every language).
std::string_view Translate(std::string_view korean, Language language);

// The language a person's environment asks for, given the values of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG in that order (nullopt or empty when unset). The first set one decides: Korean for
// "ko" or "ko_KR..." (LANGUAGE may list several, colon-separated: its first entry decides), English
// for any other language, Korean for C and POSIX, as in scripts, and when none is set.
Language LanguageFromEnvironment(std::optional<std::string_view> language,
                                 std::optional<std::string_view> lcAll,
                                 std::optional<std::string_view> lcMessages,
                                 std::optional<std::string_view> lang);

// The language for a Windows user interface language id (LANGID): Korean for the Korean primary
// language, English for any other, Korean for 0 (unknown).
Language LanguageFromWindowsUiLanguage(unsigned short langId);

// "ko" or "en", the values of --lang; nullopt for anything else.
std::optional<Language> ParseLanguage(std::string_view name);

// The value of the first "--lang X" or "--lang=X" among a program's arguments, before anything is
// parsed (the help and the refusals are worded in it); nullopt when there is none.
std::optional<std::string_view> LangArgument(int argc, const char* const* argv);

// The terminal columns `text` (UTF-8) takes: two for a Hangul syllable, one for anything else.
std::size_t TextColumns(std::string_view text);

// `pattern` with each {0} to {9} replaced by that argument; a placeholder past the arguments is
// left as it is.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace velkorin
