// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The core's questions answered with message boxes over a window.

#include "image/user_questions.h"

class QWidget;

class MessageBoxQuestions : public UserQuestions {
  public:
    explicit MessageBoxQuestions(QWidget* owner) : owner(owner) {}
    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override;
    // The boxes belong to this window and stand beside it, so that it stays in sight
    // (the progress of a transfer); null: over the owner, as at first.
    void keepInSight(QWidget* window) { beside = window; }

  private:
    QWidget* owner;
    QWidget* beside = nullptr;
};
