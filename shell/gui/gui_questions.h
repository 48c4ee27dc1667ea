#pragma once
// The core's questions answered with message boxes over a window.

#include "image/user_questions.h"

class QWidget;

class MessageBoxQuestions : public UserQuestions {
  public:
    explicit MessageBoxQuestions(QWidget* owner) : owner(owner) {}
    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override;

  private:
    QWidget* owner;
};
