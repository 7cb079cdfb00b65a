#pragma once
// The start-up offer to copy the instrument's configuration files
// (VANTOR.CFG, SDET.CFG, RFL.CAL) into the user folder.

#include <functional>
#include <string>

// The question of the transfer prompt.
inline constexpr const char* FileTransfQuestion =
    "Transfer the measurement system\r\nconfiguration files into your PC?";

// The window that asks ("Transfer of System Files": No by default, Yes,
// Help), returning mrYes or mrNo. Without it the prompt layer asks the same
// question with the buttons Yes, No and Help.
extern std::function<int()> FileTransfPromptHook;

// Asks; on Yes fetches the three files under the "System Busy" notice. When
// the link fails the user is asked whether to retry; when files are missing
// on the instrument the transfer report is shown. True when the user
// accepted and the fetch went through.
bool OfferFileTransfer();
