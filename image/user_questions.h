// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The core never shows anything itself. Where it must tell the user something or ask a
// question (a message box of the original program), it calls this interface: the GUI
// answers with real dialogs, the command-line tool with a terminal prompt or flags, the
// tests with scripted answers.

#include <cstdint>
#include <string>

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore };
enum class MessageAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class UserQuestions {
  public:
    virtual ~UserQuestions() = default;
    // Shows the text (string table entry stringId, already formatted, in UTF-8) with the
    // buttons and returns the button chosen.
    virtual MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                                      MessageButtons buttons) = 0;
};
