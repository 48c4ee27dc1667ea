// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ids that tie the menu, the toolbar, the dialogs and the string table together.
// Command ids are the dispatch key: a menu item and a toolbar button with the same id
// run the same command. The help line of command n is string n + 1000.

#include <cstdint>

// Commands of the menu and the toolbar (101..149).
constexpr uint16_t commandNew = 101;
constexpr uint16_t commandOpen = 102;
constexpr uint16_t commandSave = 103;
constexpr uint16_t commandSaveAs = 104;
constexpr uint16_t commandQuit = 106;
constexpr uint16_t commandReadDisk = 110;
constexpr uint16_t commandWriteDisk = 111;
constexpr uint16_t commandFormatAndWriteDisk = 112;
constexpr uint16_t commandCompareDisk = 113;
constexpr uint16_t commandAbout = 117;
constexpr uint16_t commandPreference = 120;
constexpr uint16_t commandFont = 121;
constexpr uint16_t commandCloseImage = 122;
constexpr uint16_t commandSelect = 123;
constexpr uint16_t commandExtract = 124;
constexpr uint16_t commandExtractAs = 125;
constexpr uint16_t commandInject = 126;
constexpr uint16_t commandCreateDirectory = 127;
constexpr uint16_t commandSortByName = 131;
constexpr uint16_t commandSortByType = 132;
constexpr uint16_t commandSortBySize = 133;
constexpr uint16_t commandSortByDate = 134;
constexpr uint16_t commandUseDriveA = 140;
constexpr uint16_t commandUseDriveB = 141;
constexpr uint16_t commandIndex = 149;

constexpr uint16_t firstCommandId = 101;
constexpr uint16_t lastCommandId = 149;

// The sort key of a sort command is its id minus 58: 131 'I' ... 134 'L'.
constexpr uint8_t sortKeyOfCommand(uint16_t command) { return uint8_t(command - 58); }

// Controls of the main window.
constexpr uint16_t controlFileList = 180;
constexpr uint16_t controlLabelEdit = 800;
constexpr uint16_t controlLabelCaption = 801;

// Buttons every dialog shares.
constexpr uint16_t controlOk = 1;
constexpr uint16_t controlCancel = 2;

// About box "ABOUTBOX".
constexpr uint16_t controlAboutIcon = 1005;
constexpr uint16_t controlAboutTitle = 700;
constexpr uint16_t controlAboutBelowRule = 705;
constexpr uint16_t controlAboutMemory = 706;
constexpr uint16_t controlAboutCoprocessor = 707;
constexpr uint16_t controlAboutDiskSpace = 708;

// Capacity dialog "BOXCHFMT": the radio button of DiskFormat row r has id 500 + r.
constexpr uint16_t controlFirstCapacity = 500;
constexpr uint16_t controlLastCapacity = 519;
constexpr uint16_t controlCapacity1440 = 513; // checked when the dialog opens
constexpr uint16_t capacityCancelled = 0xFFF; // what the dialog returns on Cancel

// Progress dialog "DISK".
constexpr uint16_t controlDiskDrive = 303;
constexpr uint16_t controlDiskFormatting = 310;
constexpr uint16_t controlDiskTransfer = 311;
constexpr uint16_t controlDiskVerify = 312;
constexpr uint16_t controlDiskGauge = 306;

// Preferences dialog "PREFBOX" (2000..2007 are its check boxes).
constexpr uint16_t controlIgnoreUnusedOnRead = 2000;
constexpr uint16_t controlIgnoreUnusedOnWrite = 2001;
constexpr uint16_t controlCheckDiskBeforeWrite = 2002;
constexpr uint16_t controlVerifyWrite = 2003;
constexpr uint16_t controlTruncateImage = 2004;
constexpr uint16_t controlConfirmOverwrite = 2005;
constexpr uint16_t controlLongNames = 2006;
constexpr uint16_t controlKeepReadRecord = 2007;

// Shared by "PREFBOX" and "EXTRBOX".
constexpr uint16_t controlExtractPath = 610;
constexpr uint16_t controlBrowse = 655;
constexpr uint16_t controlMethodNone = 651;
constexpr uint16_t controlMethodFlat = 652;
constexpr uint16_t controlMethodCreate = 653;

// Pattern selection "SELECTBOX".
constexpr uint16_t controlSelectButton = 601;
constexpr uint16_t controlDeselectButton = 602;
constexpr uint16_t controlPattern = 603;

// Directory creation "CREATEDIRBOX".
constexpr uint16_t controlCreateDirTop = 101;
constexpr uint16_t controlCreateDirName = 660;
constexpr uint16_t controlCreateDirBottom = 104;
constexpr uint16_t controlCreateDirHelp = 254;

// Directory browser "IDD_DDLIST".
constexpr uint16_t controlBrowserPath = 1088;
constexpr uint16_t controlBrowserDrives = 100;
constexpr uint16_t controlBrowserFolders = 101;
constexpr uint16_t controlBrowserScratch = 102;
constexpr uint16_t controlBrowserMake = 656;
constexpr uint16_t controlBrowserNetwork = 658;

// Dialog template names (resource names compare without regard to case).
constexpr const char* dialogAboutBox = "ABOUTBOX";
constexpr const char* dialogCapacity = "BOXCHFMT";
constexpr const char* dialogDisk = "DISK";
constexpr const char* dialogPreference = "PREFBOX";
constexpr const char* dialogSelect = "SELECTBOX";
constexpr const char* dialogExtract = "EXTRBOX";
constexpr const char* dialogCreateDirectory = "CREATEDIRBOX";
constexpr const char* dialogBrowser = "IDD_DDLIST";

// Other resource names.
constexpr const char* menuResourceName = "QUORVANMENU";

// Strings (1001..1149).
constexpr uint32_t stringOpenImageFilter = 1001;
constexpr uint32_t stringDiskError = 1003;
constexpr uint32_t stringPercentCompleted = 1010;
constexpr uint32_t stringBytesFree = 1011;
constexpr uint32_t stringDriveLetter = 1013;
constexpr uint32_t stringTitleNoImage = 1014;
constexpr uint32_t stringTitleUntitled = 1015;
constexpr uint32_t stringTitleWithFile = 1016;
constexpr uint32_t stringCannotInject = 1018;
constexpr uint32_t stringCannotCreateDirectory = 1019;
constexpr uint32_t stringCannotChangeLabel = 1021;
constexpr uint32_t stringSaveBeforeClosing = 1022;
constexpr uint32_t stringSaveBeforeClosingCaption = 1023;
constexpr uint32_t stringAlreadyExists = 1024;
constexpr uint32_t stringEnhancedMode = 1030;
constexpr uint32_t stringStandardMode = 1031;
constexpr uint32_t stringNtMode = 1032;
constexpr uint32_t stringPresent = 1033;
constexpr uint32_t stringNone = 1034;
constexpr uint32_t stringKilobytesFreeUnused = 1035;
constexpr uint32_t stringKilobytesFree = 1036;
constexpr uint32_t stringDifferentFormat = 1037;
constexpr uint32_t stringDiskNotEmpty = 1038;
constexpr uint32_t stringInjectTitle = 1039;
constexpr uint32_t stringErrorReadingFile = 1040;
constexpr uint32_t stringErrorWritingFile = 1041;
constexpr uint32_t stringKilobytes = 1042;
constexpr uint32_t stringMegabytes = 1043;
constexpr uint32_t stringFileTotals = 1044;
constexpr uint32_t stringSelectedTotals = 1045;
constexpr uint32_t stringNeedImage = 1046;
constexpr uint32_t stringHelpFileName = 1047;
constexpr uint32_t stringNoApplication = 1049;
constexpr uint32_t stringInjectFilter = 1050;
constexpr uint32_t stringSaveImageFilter = 1051;
constexpr uint32_t stringReading = 1142;
constexpr uint32_t stringWriting = 1143;
constexpr uint32_t stringFormatting = 1145;
constexpr uint32_t stringVerify = 1146;
constexpr uint32_t stringReadingDiskCaption = 1147;
constexpr uint32_t stringWritingDiskCaption = 1148;
// The compare's line and caption, in place of "Writing" and an empty caption.
constexpr uint32_t stringComparing = 1151;
constexpr uint32_t stringComparingDiskCaption = 1152;
// Shown for a highlighted menu separator; the table has no such row, so the line is empty.
constexpr uint32_t stringSeparatorHelp = 1300;

// The help line of a command.
constexpr uint32_t helpStringOf(uint16_t command) { return uint32_t(command) + 1000; }
